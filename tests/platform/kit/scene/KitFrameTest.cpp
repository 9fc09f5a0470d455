// Kit frames: world matrices from the hierarchy, the dirty bits on the root and on the
// frames, and the objects that hang on them.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// Builds small frame trees, writes modelling matrices straight into them and checks the world
// matrices, dirty bits and attached objects that follow. After a write, KitFrameUpdateObjects
// marks the frame or one above it, because the sync works only through marked subtrees. World
// matrices are then read in two ways: KitFrameGetLTM works one out on demand, while
// KitFrameSyncHierarchy brings the tree up to date, runs the objects' callbacks and clears the
// bits. The last test checks matrix inversion without any frames.
KitMatrix Translation(float x, float y, float z) {
    KitMatrix m;
    m.m_ui32Flags = KIT_MATRIX_ORTHONORMAL;
    m.m_afPos[0] = x;
    m.m_afPos[1] = y;
    m.m_afPos[2] = z;
    return m;
}

// A quarter turn about z: right becomes y, up becomes -x.
KitMatrix QuarterTurnZ() {
    // Writes only the four entries that differ from the identity a new KitMatrix starts as.
    KitMatrix m;
    m.m_ui32Flags = KIT_MATRIX_ORTHONORMAL;
    m.m_afRight[0] = 0;
    m.m_afRight[1] = 1;
    m.m_afUp[0] = -1;
    m.m_afUp[1] = 0;
    return m;
}

void ExpectPos(const KitMatrix* a_pMatrix, float x, float y, float z) {
    EXPECT_NEAR(a_pMatrix->m_afPos[0], x, 1e-5f);
    EXPECT_NEAR(a_pMatrix->m_afPos[1], y, 1e-5f);
    EXPECT_NEAR(a_pMatrix->m_afPos[2], z, 1e-5f);
}

// Counts how often a frame syncs its object. The link holds this object's own address, so a
// Counter must not be copied or moved, nor go out of scope while attached.
struct Counter {
    KitObjectLink m_Link;
    int m_iSyncs = 0;
    Counter() {
        m_Link.m_pOwner = this;
        m_Link.m_pfnSync = [](void* a_pOwner) { ++static_cast<Counter*>(a_pOwner)->m_iSyncs; };
    }
};

class KitFrameTest : public testing::Test {
protected:
    void SetUp() override {
        m_pRoot = KitFrameCreate();
        m_pChild = KitFrameCreate();
        m_pGrandChild = KitFrameCreate();
        m_pSibling = KitFrameCreate();
        KitFrameAddChild(m_pRoot, m_pChild);
        KitFrameAddChild(m_pChild, m_pGrandChild);
        KitFrameAddChild(m_pRoot, m_pSibling);
    }
    // Reaches only what still hangs under the root; a test that cuts a branch off has to destroy
    // it itself.
    void TearDown() override { KitFrameDestroyHierarchy(m_pRoot); }

    KitFrame* m_pRoot = nullptr;
    KitFrame* m_pChild = nullptr;
    KitFrame* m_pGrandChild = nullptr;
    KitFrame* m_pSibling = nullptr;
};

TEST_F(KitFrameTest, WorldMatricesChainChildThenParentInRowVectorOrder) {
    m_pRoot->m_Modelling = Translation(10, 0, 0);
    m_pChild->m_Modelling = QuarterTurnZ();
    m_pGrandChild->m_Modelling = Translation(1, 0, 0);
    // Marking the root covers the two changed frames below it as well. Chained the other way
    // round, the grandchild would land at (1, 10, 0).
    KitFrameUpdateObjects(m_pRoot);
    // The grandchild's offset along x turns to y under its parent, then moves with the root.
    ExpectPos(KitFrameGetLTM(m_pGrandChild), 10, 1, 0);
    EXPECT_EQ(KitFrameGetLTM(m_pGrandChild)->m_ui32Flags & KIT_MATRIX_ORTHONORMAL, uint32_t(KIT_MATRIX_ORTHONORMAL));
    // Asking leaves the bits for the sync, which also reaches the frames off the path.
    EXPECT_TRUE(m_pRoot->m_ui8Private & KIT_FRAME_HIERARCHY_UPDATE);
    KitFrameSyncHierarchy(m_pRoot);
    EXPECT_EQ(m_pRoot->m_ui8Private, 0);
    // Read from the stored matrix, since the getter could work it out by itself and hide a frame
    // the sync had skipped.
    ExpectPos(&m_pSibling->m_Ltm, 10, 0, 0);
    ExpectPos(&m_pGrandChild->m_Ltm, 10, 1, 0);
}

TEST_F(KitFrameTest, TheSyncRunsTheObjectsOfDirtySubtreesOnly) {
    // Clears what building the tree left marked, so the exact bit checks below see one change
    // only.
    KitFrameSyncHierarchy(m_pRoot);
    Counter onGrandChild, onSibling;
    KitFrameAttachObject(m_pGrandChild, &onGrandChild.m_Link);
    KitFrameAttachObject(m_pSibling, &onSibling.m_Link);
    EXPECT_EQ(onGrandChild.m_iSyncs, 1) << "attaching syncs once";
    m_pChild->m_Modelling = Translation(0, 5, 0);
    KitFrameUpdateObjects(m_pChild);
    // The changed frame carries the subtree bits and the root the hierarchy bits, which is how a
    // sync started at the root learns that there is work below.
    EXPECT_EQ(m_pChild->m_ui8Private, KIT_FRAME_SUBTREE_UPDATE | KIT_FRAME_SUBTREE_OBJECTS);
    EXPECT_EQ(m_pRoot->m_ui8Private, KIT_FRAME_HIERARCHY_UPDATE | KIT_FRAME_HIERARCHY_OBJECTS);
    KitFrameSyncHierarchy(m_pRoot);
    // The grandchild's own matrix did not change, but its parent's did, so its object runs; the
    // sibling is off that branch and stays at 1.
    EXPECT_EQ(onGrandChild.m_iSyncs, 2);
    EXPECT_EQ(onSibling.m_iSyncs, 1);
    ExpectPos(&m_pGrandChild->m_Ltm, 0, 5, 0);
    EXPECT_EQ(m_pChild->m_ui8Private, 0);
    // Nothing dirty: nothing runs.
    KitFrameSyncHierarchy(m_pRoot);
    EXPECT_EQ(onGrandChild.m_iSyncs, 2);
    // Runs the frame's objects directly, with no dirty bit needed.
    KitFrameSyncObjects(m_pSibling);
    EXPECT_EQ(onSibling.m_iSyncs, 2);
    // The counters die at the end of the test, before TearDown destroys the frames that would
    // still link to them.
    KitFrameDetachObject(&onGrandChild.m_Link);
    KitFrameDetachObject(&onSibling.m_Link);
    KitFrameDetachObject(&onSibling.m_Link);  // twice is harmless
    EXPECT_EQ(m_pSibling->m_Objects.m_pNext, nullptr);
}

TEST_F(KitFrameTest, MovingASubtreeGivesItItsNewRoot) {
    EXPECT_EQ(m_pGrandChild->m_pRoot, m_pRoot);
    KitFrameRemoveChild(m_pChild);
    EXPECT_EQ(m_pChild->m_pRoot, m_pChild);
    EXPECT_EQ(m_pGrandChild->m_pRoot, m_pChild);
    // The root itself and the sibling.
    EXPECT_EQ(KitFrameCount(m_pRoot), 2u);
    KitFrame* pOther = KitFrameCreate();
    pOther->m_Modelling = Translation(0, 0, 7);
    KitFrameUpdateObjects(pOther);
    KitFrameAddChild(pOther, m_pChild);
    EXPECT_EQ(m_pGrandChild->m_pRoot, pOther);
    EXPECT_EQ(m_pChild->m_ui8Private & (KIT_FRAME_HIERARCHY_UPDATE | KIT_FRAME_HIERARCHY_OBJECTS), 0)
        << "root bits live on the root only";
    ExpectPos(KitFrameGetLTM(m_pGrandChild), 0, 0, 7);
    // Takes the child and grandchild with it, so TearDown does not meet them again.
    KitFrameDestroyHierarchy(pOther);
}

TEST_F(KitFrameTest, ADestroyedFrameLeavesItsAtomicAndCameraWithoutAFrame) {
    KitAtomic* pAtomic = KitAtomicCreate();
    KitCamera* pCamera = KitCameraCreate();
    KitAtomicSetFrame(pAtomic, m_pSibling);
    KitCameraSetFrame(pCamera, m_pSibling);
    EXPECT_EQ(KitCameraGetFrame(pCamera), m_pSibling);
    // Cut off first, or TearDown would destroy the sibling a second time through the root.
    KitFrameRemoveChild(m_pSibling);
    KitFrameDestroyHierarchy(m_pSibling);
    m_pSibling = nullptr;
    EXPECT_EQ(pAtomic->m_pFrame, nullptr);
    EXPECT_EQ(KitCameraGetFrame(pCamera), nullptr);
    KitAtomicDestroy(pAtomic);
    KitCameraDestroy(pCamera);
}

TEST_F(KitFrameTest, AtomicWorldSphereFollowsItsFrameAndScale) {
    KitAtomic* pAtomic = KitAtomicCreate();
    const float afLocal[4] = {1, 0, 0, 2};
    for (int i = 0; i < 4; ++i) pAtomic->m_afBoundingSphere[i] = afLocal[i];
    KitAtomicSetFrame(pAtomic, m_pGrandChild);
    m_pRoot->m_Modelling = Translation(0, 0, 3);
    KitFrameUpdateObjects(m_pRoot);
    // Asked for before the sync, and the root's move already shows: the centre (1, 0, 0) goes to
    // (1, 0, 3) and the radius stays 2.
    const float* pSphere = KitAtomicGetWorldBoundingSphere(pAtomic);
    EXPECT_NEAR(pSphere[0], 1, 1e-5f);
    EXPECT_NEAR(pSphere[2], 3, 1e-5f);
    EXPECT_NEAR(pSphere[3], 2, 1e-5f);
    KitFrameSyncHierarchy(m_pRoot);
    EXPECT_TRUE(pAtomic->m_ui8Private & KIT_ATOMIC_WORLD_BOUNDS_DIRTY) << "the sync marks it";
    // Called only for its effect: working out the sphere clears the mark.
    KitAtomicGetWorldBoundingSphere(pAtomic);
    EXPECT_FALSE(pAtomic->m_ui8Private & KIT_ATOMIC_WORLD_BOUNDS_DIRTY);
    // A frame scaled by 3 in one axis grows the radius by 3.
    m_pGrandChild->m_Modelling.m_afUp[1] = 3;
    // A row of length 3 is no longer orthonormal, so the flag has to change along with it. The
    // radius becomes 2 * 3 = 6.
    m_pGrandChild->m_Modelling.m_ui32Flags = KIT_MATRIX_GENERAL;
    KitFrameUpdateObjects(m_pGrandChild);
    KitFrameSyncHierarchy(m_pRoot);
    EXPECT_NEAR(KitAtomicGetWorldBoundingSphere(pAtomic)[3], 6, 1e-5f);
    KitAtomicDestroy(pAtomic);
}

TEST(KitMatrixTest, InverseUndoesGeneralAndOrthonormalMatrices) {
    KitMatrix general;
    const float afRows[4][3] = {{2, 0, 1}, {0, 3, 0}, {1, 0, 4}, {5, -6, 7}};
    // Lets the loops treat the four named rows as a 4 x 3 table.
    float* apRows[4] = {general.m_afRight, general.m_afUp, general.m_afAt, general.m_afPos};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) apRows[r][c] = afRows[r][c];
    KitMatrix turned = QuarterTurnZ();
    turned.m_afPos[0] = 4;
    for (const KitMatrix* pMatrix : {&general, &turned}) {
        KitMatrix inverse, product;
        ASSERT_TRUE(KitMatrixInvert(&inverse, pMatrix));
        KitMatrixMultiply(&product, pMatrix, &inverse);
        const float* apProduct[4] = {product.m_afRight, product.m_afUp, product.m_afAt, product.m_afPos};
        // Row 3 is the position, where r never equals c, so zeros are expected there.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(apProduct[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
    }
    KitMatrix singular;
    // Leaves the at row all zero, so the determinant is zero and no inverse exists.
    singular.m_afAt[2] = 0;
    KitMatrix untouched = Translation(1, 2, 3);
    EXPECT_FALSE(KitMatrixInvert(&untouched, &singular));
    // A failed inversion must leave its output as it was.
    EXPECT_EQ(untouched.m_afPos[1], 2.0f);
}

}  // namespace
