// Hot spots on plain and animated nodes: what Attach, AttachKeepWorld and Detach do to the
// node hung on them, and the world position and matrix they report with and without a
// bone, with the bone's matrices current or not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/AnimatedNodeFixture.h"
#include "graphics/GraphicsErrors.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "writers/graphics/AnimationRecords.h"

using namespace scenetest;
using graphicstest::LastReportIsGraphicsError;

namespace hotspottest {

// The sine and cosine of 45 degrees. A quaternion holds half its angle, so (0, 0, kRoot2, kRoot2)
// in x, y, z, w order is a turn of 90 degrees about z.
constexpr float kRoot2 = 0.70710678f;

// Compares each component with an absolute tolerance of 1e-4, enough to absorb float rounding in
// chained matrix products. The checks are EXPECT, so one wrong component does not hide the others
// or end the test.
void ExpectNear(const CVector3& a_Got, float a_fX, float a_fY, float a_fZ, const std::string& a_Why) {
    EXPECT_NEAR(a_Got.x, a_fX, 1e-4f) << a_Why;
    EXPECT_NEAR(a_Got.y, a_fY, 1e-4f) << a_Why;
    EXPECT_NEAR(a_Got.z, a_fZ, 1e-4f) << a_Why;
}

// Compares the three axes and the position only. The matrix flags are left out, so two matrices
// that hold the same numbers under different flags count as the same.
void ExpectSameMatrix(const CMatrix& a_A, const CMatrix& a_B, const std::string& a_Why) {
    ExpectNear(a_A.m_Right, a_B.m_Right.x, a_B.m_Right.y, a_B.m_Right.z, a_Why + ": right");
    ExpectNear(a_A.m_Up, a_B.m_Up.x, a_B.m_Up.y, a_B.m_Up.z, a_Why + ": up");
    ExpectNear(a_A.m_At, a_B.m_At.x, a_B.m_At.y, a_B.m_At.z, a_Why + ": at");
    ExpectNear(a_A.m_Pos, a_B.m_Pos.x, a_B.m_Pos.y, a_B.m_Pos.z, a_Why + ": position");
}

// A 3-bone animated node at (10, 0, 0) playing "turn" and a plain node at (0, 5, 0).
class HotSpotTest : public AnimatedNodeFixture {
protected:
    // The animated node and its controller name each other in their records, so both objects are
    // made before either record is loaded. The error text is cleared at the end so that a test
    // sees only the reports it causes itself.
    void SetUp() override {
        AnimatedNodeFixture::SetUp();
        m_pAnimated = Make<CAnimatedNode>();
        auto* pController = Make<CKAnmKeyFrameController>();
        testdata::AnimatedNodeSpec spec;
        spec.node.matrix = testdata::NodeMatrix::At(10, 0, 0);
        spec.node.flags = CAnimatedNode::kFlagStoredAnimation | (CAnimatedNode::MODE_CONTROLLER << 9);
        spec.animation = CAnimationManager::MakeHandle(0, kTurn);
        spec.skeleton = testdata::ChainSkeletonChunk(3);
        // 7 has bits 0 to 2 set, matching the three bones of the chain; the controller's mask
        // below is the same.
        spec.mask = {7, 0, 0, 0};
        spec.controller = Add(pController);
        ASSERT_TRUE(Load(m_pAnimated, testdata::AnimatedNodeRecord(spec))) << LastRecordError();
        testdata::ControllerSpec controller;
        controller.node = Add(m_pAnimated);
        controller.boneCount = 3;
        controller.mask = {7, 0, 0, 0};
        ASSERT_TRUE(Load(pController, testdata::KeyFrameControllerRecord(controller)));
        pController->AfterLoad(0);
        AddRenderable(m_pAnimated, MakeGeometry(0, 0, 0, 1));
        m_pAnimated->AfterLoad(0);
        m_pAnimated->UpdateTransform(true);
        m_pPlain = Make<CNode>();
        m_pPlain->GetModellingMatrix()->m_Pos = {0, 5, 0};
        // The position was written straight into the modelling matrix, so the world matrix has to
        // be brought up to date before a hot spot can report through it.
        m_pPlain->UpdateTransform(true);
        ClearLastRecordError();
    }
    // A hot spot at (1, 2, 3) turned 90 degrees about z.
    CSGHotSpot* HotSpot(CNode* a_pTarget, uint8_t a_ui8Bone) {
        auto* p = Make<CSGHotSpot>();
        testdata::HotSpotSpec spec;
        // A null target is written as "no reference", which still loads; the hot spot then simply
        // has no node.
        spec.target = a_pTarget ? Add(a_pTarget) : testdata::kNoRef;
        spec.bone = a_ui8Bone;
        spec.position = {1, 2, 3};
        spec.rotation = {0, 0, kRoot2, kRoot2};
        // The load does not check the bone against the target, which is what lets a later test
        // build hot spots with bones their targets lack. EXPECT is used because an ASSERT cannot
        // stand in a function that returns a value.
        EXPECT_TRUE(LoadRecord(p, testdata::RecordData(testdata::HotSpotRecord(spec)), &m_Resolver));
        return p;
    }

    CAnimatedNode* m_pAnimated = nullptr;
    CNode* m_pPlain = nullptr;
};

TEST_F(HotSpotTest, WithoutATargetNothingHappens) {
    CSGHotSpot* pHotSpot = HotSpot(nullptr, CSGHotSpot::kNoBone);
    CSGLeaf* pNode = Make<CSGLeaf>();
    pNode->GetModellingMatrix()->m_Pos = {7, 8, 9};
    // The values -1 and the identity flag are markers: a call that fails must leave its output
    // alone, and a write would show up against them.
    CVector3 position{-1, -1, -1};
    CMatrix matrix;
    matrix.SetIdentity();
    EXPECT_FALSE(pHotSpot->Attach(pNode));
    EXPECT_FALSE(pHotSpot->AttachKeepWorld(pNode));
    EXPECT_FALSE(pHotSpot->Detach(pNode));
    EXPECT_FALSE(pHotSpot->GetWorldPosition(&position));
    EXPECT_FALSE(pHotSpot->GetWorldMatrix(&matrix));
    EXPECT_EQ(pNode->m_pParent, nullptr);
    ExpectNear(pNode->GetModellingMatrix()->m_Pos, 7, 8, 9, "the node stays where it is");
    ExpectNear(position, -1, -1, -1, "nothing written");
    EXPECT_TRUE(matrix.m_ui32Flags & CMatrix::kFlagIdentity) << "nothing written";
}

TEST_F(HotSpotTest, OnANodeItPlacesAndReportsInTheNodesSpace) {
    CSGHotSpot* pHotSpot = HotSpot(m_pPlain, CSGHotSpot::kNoBone);
    CVector3 position;
    ASSERT_TRUE(pHotSpot->GetWorldPosition(&position));
    // The hot spot's (1, 2, 3) plus the node's (0, 5, 0) gives (1, 7, 3); the node itself is not
    // turned.
    ExpectNear(position, 1, 7, 3, "the node's world matrix moves it");
    CMatrix world;
    ASSERT_TRUE(pHotSpot->GetWorldMatrix(&world));
    ExpectNear(world.m_Pos, 1, 7, 3, "matrix position");
    // A quarter turn about z lays the right axis along y. The absolute value accepts either
    // direction of turn, so only the amount is checked here.
    EXPECT_NEAR(std::fabs(world.m_Right.y), 1.0f, 1e-4f) << "turned a quarter about z";

    CSGLeaf* pNode = Make<CSGLeaf>();
    ASSERT_TRUE(pHotSpot->Attach(pNode));
    EXPECT_EQ(pNode->m_pParent, m_pPlain);
    EXPECT_FALSE(pNode->GetModellingMatrix()->m_ui32Flags & CMatrix::kFlagIdentity);
    // Attach sets the node's modelling matrix; its world matrix follows when the parent's update
    // reaches its children. The result is compared with the matrix reported before the node was
    // attached.
    m_pPlain->UpdateTransform(true);
    ExpectSameMatrix(*pNode->GetWorldMatrix(), world, "a node attached sits on the hot spot");

    ASSERT_TRUE(pHotSpot->Detach(pNode));
    // Both ends of the link are checked: the node must forget its parent, and the parent must drop
    // the node from its child list.
    EXPECT_EQ(pNode->m_pParent, nullptr);
    EXPECT_EQ(m_pPlain->m_pFirstChild, nullptr);

    CSGLeaf* pKept = Make<CSGLeaf>();
    pKept->GetModellingMatrix()->m_Pos = {3, 4, 5};
    // With no parent yet, this makes the world position (3, 4, 5). To keep it under a parent at
    // (0, 5, 0), the node's own position has to become (3, -1, 5).
    pKept->UpdateTransform(true);
    ASSERT_TRUE(pHotSpot->AttachKeepWorld(pKept));
    EXPECT_EQ(pKept->m_pParent, m_pPlain);
    m_pPlain->UpdateTransform(true);
    ExpectNear(pKept->GetWorldMatrix()->m_Pos, 3, 4, 5, "kept in the world");
}

TEST_F(HotSpotTest, OnABoneItFollowsTheBoneOnlyWhileTheBonesAreCurrent) {
    CSGHotSpot* pHotSpot = HotSpot(m_pAnimated, 2);
    // Half way through "turn": bone 2 at (10 + 1 + r2, 1 + r2, 0), turned 135 degrees.
    Frame(m_pAnimated, 0.5f);
    ASSERT_NE(m_pAnimated->m_ui16FrameStamp, 0);
    // Copied, not kept as a pointer, so the expected value stays that of this frame whatever
    // happens to the bones later.
    const CMatrix bone = *m_pAnimated->GetBoneMatrix(2);
    CVector3 expected;
    bone.TransformPoints(&expected, &pHotSpot->m_Position, 1);
    CVector3 position;
    ASSERT_TRUE(pHotSpot->GetWorldPosition(&position));
    ExpectNear(position, expected.x, expected.y, expected.z, "stamped this frame: on the bone");
    // Through the node alone x would be 10 + 1 = 11. A clear distance from that shows the bone's
    // matrix was really used.
    EXPECT_GT(std::fabs(position.x - 11.0f), 0.1f) << "the bone moved it away from the node's placement";

    CSGLeaf* pNode = Make<CSGLeaf>();
    ASSERT_TRUE(pHotSpot->Attach(pNode));
    // A node hung on a bone goes into the animated node's separate bone child list and carries the
    // bone's index, so its world matrix is worked out through UpdateChildWorldMatrix.
    EXPECT_EQ(m_pAnimated->m_pFirstBoneChild, pNode);
    EXPECT_EQ(pNode->m_ui8BoneIndex, 2);
    CMatrix world;
    ASSERT_TRUE(pHotSpot->GetWorldMatrix(&world));
    m_pAnimated->UpdateChildWorldMatrix(pNode);
    ExpectSameMatrix(*pNode->GetWorldMatrix(), world, "a node attached to the bone sits on the hot spot");
    ASSERT_TRUE(pHotSpot->Detach(pNode));
    EXPECT_EQ(m_pAnimated->m_pFirstBoneChild, nullptr);

    // The next frame, without an update (not visible, no bit 13): the node alone places it.
    NextFrame();
    // The call still succeeds: stale bones lead to the node's own placement, (10 + 1, 0 + 2, 0 +
    // 3), not to a failure.
    ASSERT_TRUE(pHotSpot->GetWorldPosition(&position));
    ExpectNear(position, 11, 2, 3, "not stamped this frame: the bone is ignored");
    // Bit 13 keeps the bones current whether seen or not.
    m_pAnimated->m_ui32Flags |= CAnimatedNode::kFlagAlwaysAnimate;
    // No update has run since the flag was set, so the bone matrices are still those of the
    // half-way frame and the first expected position holds again.
    ASSERT_TRUE(pHotSpot->GetWorldPosition(&position));
    ExpectNear(position, expected.x, expected.y, expected.z, "bit 13: on the bone");

    CSGLeaf* pKept = Make<CSGLeaf>();
    // Only the world matrix is set here, so AttachKeepWorld has to start from it and not from the
    // modelling matrix. Bit 13 is still on, so the bone takes part.
    pKept->GetWorldMatrix()->m_Pos = {3, 4, 5};
    ASSERT_TRUE(pHotSpot->AttachKeepWorld(pKept));
    EXPECT_EQ(pKept->m_ui8BoneIndex, 2);
    m_pAnimated->UpdateChildWorldMatrix(pKept);
    ExpectNear(pKept->GetWorldMatrix()->m_Pos, 3, 4, 5, "kept in the world on the bone");
}

TEST_F(HotSpotTest, ABoneTheTargetLacksIsRefusedWhereItIsUsed) {
    // Three bones are numbered 0 to 2, so 3 is the first index past the end. On the plain node
    // even bone 0 is refused, since only kNoBone fits a node without bones.
    struct Case {
        const char* what;
        CNode* target;
        uint8_t bone;
    } cases[] = {{"a bone past the skeleton", nullptr, 3}, {"a bone on a node without bones", nullptr, 0}};
    cases[0].target = m_pAnimated;
    cases[1].target = m_pPlain;
    for (const Case& c : cases) {
        CSGHotSpot* pHotSpot = HotSpot(c.target, c.bone);
        CSGLeaf* pNode = Make<CSGLeaf>();
        CVector3 position{-1, -1, -1};
        CMatrix matrix;
        // Cleared after the hot spot is loaded, so the report checked below comes from
        // GetWorldPosition in this very case.
        ClearLastRecordError();
        EXPECT_FALSE(pHotSpot->GetWorldPosition(&position)) << c.what;
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.what;
        EXPECT_FALSE(pHotSpot->GetWorldMatrix(&matrix)) << c.what;
        EXPECT_FALSE(pHotSpot->Attach(pNode)) << c.what;
        EXPECT_FALSE(pHotSpot->AttachKeepWorld(pNode)) << c.what;
        EXPECT_EQ(pNode->m_pParent, nullptr) << c.what;
        ExpectNear(position, -1, -1, -1, c.what);
    }
}

}  // namespace hotspottest
