// The scene graph seen from outside: what the two passes do to world matrices, stamps and
// render lists, what the load records build, and which bad links a level file cannot
// bring in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/runtime/CoreUtilities.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGRootNode.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/scene/KitScene.h"
#include "graphics/SceneFixture.h"

using namespace scenetest;

namespace {

// A parent with bones: bone k sits k units up its y axis.
class BonyNode : public CNode {
public:
    // The one member is overwritten on every call, so the returned matrix is valid just until the
    // next bone is asked for. Bone 3 gives a pure translation of (0, 3, 0).
    const CMatrix* GetBoneMatrix(uint8_t a_ui8Bone) override {
        m_Bone = Translation(0, static_cast<float>(a_ui8Bone), 0);
        return &m_Bone;
    }
    CMatrix m_Bone;
};

// Replaces the whole modelling matrix with a pure translation, so an earlier rotation or scale is
// lost. It goes through SetMatrix and not straight into the matrix, because the tests that move a
// node and then call UpdateTransform(false) need the frame marked as changed.
void Place(CSGMovable* a_pNode, float a_fX, float a_fY, float a_fZ) {
    CMatrix m = Translation(a_fX, a_fY, a_fZ);
    a_pNode->SetMatrix(&m);
}

// Looks at the translation alone; the axes and the flag word of the matrix are not compared. The
// checks don't abort, so a wrong x still lets y and z be reported.
void ExpectPos(const CMatrix* a_pMatrix, float a_fX, float a_fY, float a_fZ) {
    EXPECT_FLOAT_EQ(a_pMatrix->m_Pos.x, a_fX);
    EXPECT_FLOAT_EQ(a_pMatrix->m_Pos.y, a_fY);
    EXPECT_FLOAT_EQ(a_pMatrix->m_Pos.z, a_fZ);
}

class SceneGraph : public SceneFixture {
protected:
    // The position is relative to whatever parent the node gets later. Tests that read the world
    // matrix run a transform pass or UpdateWorldMatrix first.
    CNode* MakeNode(float a_fX, float a_fY, float a_fZ) {
        CNode* p = Make<CNode>();
        Place(p, a_fX, a_fY, a_fZ);
        return p;
    }
};

}  // namespace

TEST_F(SceneGraph, ChangeMarkerSetsTheRootsAndTheFramesBits) {
    CNode* pRoot = MakeNode(0, 0, 0);
    CNode* pChild = MakeNode(1, 0, 0);
    pRoot->AddChild(pChild);
    // Building and linking the nodes may have left bits behind. Clearing both frames makes the
    // values below the result of the one MarkFrameDirty call.
    pRoot->m_pFrame->m_ui8Private = 0;
    pChild->m_pFrame->m_ui8Private = 0;
    EXPECT_EQ(MarkFrameDirty(pChild->m_pFrame), pChild->m_pFrame);
    // Marking a child touches two frames: the low pair of bits (0x3) goes on the root of the
    // hierarchy, the high pair (0xC) on the frame that changed. Comparing the whole byte also
    // catches a bit set on the wrong frame.
    EXPECT_EQ(pRoot->m_pFrame->m_ui8Private, 0x3);
    EXPECT_EQ(pChild->m_pFrame->m_ui8Private, 0xC);
}

TEST_F(SceneGraph, FrozenBranchIsSkippedByTheCollectPassButItsWorldMatricesFollow) {
    CSGRootNode* pRoot = Make<CSGRootNode>();
    CNode* pBranch = MakeNode(10, 0, 0);
    CNode* pLeaf = MakeNode(0, 5, 0);
    pRoot->AddChild(pBranch);
    pBranch->AddChild(pLeaf);
    CGeometry* pGeometry = MakeGeometry(0, 0, 0, 1);
    AddRenderable(pLeaf, pGeometry);
    // The culling mode is a field inside the flag word. OR can only set bits, so this yields
    // CULL_NEVER as long as the field was zero before, as the tests expect of a new node.
    pLeaf->m_ui32Flags |= CNode::CULL_NEVER << CSGLeaf::kCullModeShift;

    // Freezing comes before the first pass, so a stamp of 0 further down means the node was not
    // stamped at all, not that it kept an older stamp.
    pBranch->SetFrozen(true);
    // The frame number must differ from 0, the stamp of a node no pass has reached; otherwise the
    // stamp checks could not tell the two apart.
    m_pRenderer->SetFrameNumber(7);
    // The two passes run in frame order: UpdateTransform brings the world matrices up to date,
    // then Update stamps and queues. Freezing holds back just the second.
    pRoot->UpdateTransform(false);
    pRoot->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);

    EXPECT_EQ(pRoot->m_ui16FrameStamp, 7);
    EXPECT_EQ(pBranch->m_ui16FrameStamp, 0) << "a frozen node is not stamped";
    EXPECT_EQ(pLeaf->m_ui16FrameStamp, 0) << "nor anything below it";
    EXPECT_EQ(m_Lists.Total(), 0u) << "nothing of a frozen subtree is queued";
    // The leaf's world position is the sum along the chain: 10 from the branch and 5 on y from its
    // own matrix.
    ExpectPos(pLeaf->GetWorldMatrix(), 10, 5, 0);

    // Moving the frozen branch marks its frame, and the unforced pass must still carry the new x =
    // 20 down to the leaf.
    Place(pBranch, 20, 0, 0);
    pRoot->UpdateTransform(false);
    ExpectPos(pLeaf->GetWorldMatrix(), 20, 5, 0);

    pBranch->SetFrozen(false);
    NextFrame();
    pRoot->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    // NextFrame moved the number from 7 to 8, so the leaf carries the stamp of the first frame
    // after thawing.
    EXPECT_EQ(pLeaf->m_ui16FrameStamp, 8);
    EXPECT_EQ(m_Lists.ListOf(pGeometry), 0) << "queued in the list its flags name";
}

TEST_F(SceneGraph, TransformPassLeavesCleanSubtreesAlone) {
    CNode* pRoot = MakeNode(1, 0, 0);
    CNode* pChild = MakeNode(0, 1, 0);
    pRoot->AddChild(pChild);
    // The argument false asks for marked frames alone to be recomputed; the result tells whether
    // there was anything to do.
    EXPECT_TRUE(pRoot->UpdateTransform(false));
    ExpectPos(pChild->GetWorldMatrix(), 1, 1, 0);
    // 0x5 picks one bit of the root pair (0x1) and one of the changed-frame pair (0x4), the two
    // the transform pass clears. The partners 0x2 and 0x8 are deliberately outside this check.
    EXPECT_EQ(pRoot->m_pFrame->m_ui8Private & 0x5, 0);
    EXPECT_EQ(pChild->m_pFrame->m_ui8Private & 0x5, 0);
    // A world matrix nobody marked stays as it is.
    pChild->GetWorldMatrix()->m_Pos.z = 99;
    // The value 99 was written straight into the world matrix, past any marking. It survives this
    // pass, which proves that the matrix was not recomputed.
    EXPECT_FALSE(pRoot->UpdateTransform(false));
    EXPECT_FLOAT_EQ(pChild->GetWorldMatrix()->m_Pos.z, 99);
    // With true the pass recomputes regardless of marks: z goes back from 99 to 0 + 0, and the
    // position is (1, 1, 0) again.
    EXPECT_TRUE(pRoot->UpdateTransform(true));
    ExpectPos(pChild->GetWorldMatrix(), 1, 1, 0);
}

TEST_F(SceneGraph, WorldMatrixOnDemandWalksUpToTheRoot) {
    CNode* pRoot = MakeNode(1, 0, 0);
    CNode* pMiddle = MakeNode(0, 2, 0);
    CNode* pLeaf = MakeNode(0, 0, 3);
    pRoot->AddChild(pMiddle);
    pMiddle->AddChild(pLeaf);
    // The root moves after the links are made and no transform pass runs, so the stored world
    // matrices of the nodes below it are out of date at this point.
    Place(pRoot, 5, 0, 0);
    // Asking for the leaf alone has to refresh its ancestors first. The middle node comes out as
    // (5, 2, 0) although it was not asked for, and the leaf adds its own z of 3.
    pLeaf->UpdateWorldMatrix();
    ExpectPos(pMiddle->GetWorldMatrix(), 5, 2, 0);
    ExpectPos(pLeaf->GetWorldMatrix(), 5, 2, 3);
}

TEST_F(SceneGraph, NodeOnABoneIsNotLinkedIntoTheKitHierarchyAndFollowsTheBoneOnceTheParentIsStamped) {
    BonyNode* pParent = Make<BonyNode>();
    Place(pParent, 100, 0, 0);
    CNode* pChild = Make<CNode>();
    TableResolver resolver;
    // A reference in a record is an index into this table, so a parent of 0 means pParent.
    resolver.m_Objects = {pParent, pChild};
    NodeFields fields;
    fields.m_Matrix = Translation(1, 0, 0);
    fields.m_i32Parent = 0;
    // A node that hangs on no bone has the index 255, the value RemoveChild puts back; 3 ties this
    // child to the parent's bone 3.
    fields.m_ui8Bone = 3;
    ASSERT_TRUE(LoadRecord(pChild, NodeRecord(fields), &resolver));
    // Only the child comes from a record, so the parent's side of the link is set by hand. Without
    // it the parent's transform pass would have no child to walk to.
    pParent->m_pFirstChild = pChild;
    pParent->AfterLoad(0);
    pChild->AfterLoad(0);
    // The scene link and the frame link are separate: m_pParent still names the parent, while the
    // frames stay unconnected in both directions. The child's world matrix therefore has to come
    // from the scene graph's own pass.
    EXPECT_EQ(pChild->m_pFrame->m_pParent, nullptr) << "a bone child stays out of the kit hierarchy";
    EXPECT_EQ(pParent->m_pFrame->m_pChild, nullptr);
    EXPECT_EQ(pChild->m_pParent, pParent);

    pParent->UpdateTransform(true);
    ExpectPos(pChild->GetWorldMatrix(), 101, 0, 0);  // the bone counts only once the parent was stamped
    // Setting the stamp by hand takes the place of a collect pass that reached the parent. The
    // forced pass then includes bone 3: x = 100 + 1, y = 0 + 3.
    pParent->m_ui16FrameStamp = 1;
    pParent->UpdateTransform(true);
    ExpectPos(pChild->GetWorldMatrix(), 101, 3, 0);
}

TEST_F(SceneGraph, LoadedNodeIsLinkedUnderItsParentsFrame) {
    CNode* pParent = MakeNode(0, 0, 0);
    CNode* pChild = Make<CNode>();
    TableResolver resolver;
    resolver.m_Objects = {pParent, pChild};
    NodeFields fields;
    fields.m_i32Parent = 0;
    fields.m_ui32Flags = 0x1234000;
    fields.m_fMaxDistanceSq = 25.0f;
    int32_t i32End = 0;
    ASSERT_TRUE(LoadRecord(pChild, NodeRecord(fields), &resolver, 0, &i32End));
    // The record is packed without padding: the 64 byte matrix, six fields of 4 bytes and a single
    // byte for the bone index, 89 bytes in all. The end position shows that the loader consumed
    // exactly that.
    EXPECT_EQ(i32End, 64 + 4 + 4 + 1 + 4 + 4 + 4 + 4);
    EXPECT_EQ(pChild->m_ui32Flags, 0x1234000u) << "the flag word travels as loaded";
    EXPECT_EQ(pChild->m_fMaxDistanceSq, 25.0f);
    pParent->m_pFirstChild = pChild;
    // AfterLoad on the child alone makes the frame link in both directions, from m_pParent, which
    // the record filled in.
    pChild->AfterLoad(0);
    EXPECT_EQ(pChild->m_pFrame->m_pParent, pParent->m_pFrame);
    EXPECT_EQ(pParent->m_pFrame->m_pChild, pChild->m_pFrame);
    // The parent has no parent itself, so its frame is the root that the child's frame must now
    // name.
    EXPECT_EQ(pChild->m_pFrame->m_pRoot, pParent->m_pFrame);
    // The 0x3 pair belongs to the root of a hierarchy. The child's frame stopped being a root when
    // it was linked, so it may not keep those bits.
    EXPECT_EQ(pChild->m_pFrame->m_ui8Private & 0x3, 0);
}

TEST_F(SceneGraph, CullingModeOnePreparesOnceAndStillTestsEveryFrame) {
    CNode* pNode = MakeNode(0, 0, 0);
    pNode->m_ui32Flags |= CNode::CULL_PREPARE_ONCE << CSGLeaf::kCullModeShift;
    CountingGeometry* pGeometry = MakeGeometry<CountingGeometry>(0, 0, 0, 1);
    AddRenderable(pNode, pGeometry);
    // The lists are not cleared between the three frames, so the entries add up and can be counted
    // at the end.
    for (int i = 0; i < 3; ++i) {
        pNode->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
        NextFrame();
    }
    // One preparation against three entries in the list: the first frame does the preparing, and
    // the later ones still queue the geometry. No camera is passed here; what the mode does with
    // one is tested in CameraScene.
    EXPECT_EQ(pGeometry->m_iPrepared, 1);
    int iTimes = 0;
    EXPECT_EQ(m_Lists.ListOf(pGeometry, &iTimes), 0);
    EXPECT_EQ(iTimes, 3);
}

TEST_F(SceneGraph, NoCullingOnModeOneDrawsNothing) {
    CNode* pNode = MakeNode(0, 0, 0);
    pNode->m_ui32Flags |= CNode::CULL_PREPARE_ONCE << CSGLeaf::kCullModeShift;
    // Both distance bits are set beforehand, so the check on IsDistanceCulled shows that
    // SetNoCulling really turned something off.
    pNode->m_ui32Flags |= CSGLeaf::kFlagDistanceCullA | CSGLeaf::kFlagDistanceCullB;
    AddRenderable(pNode, MakeGeometry(0, 0, 0, 1));
    pNode->SetNoCulling(true);
    // The result depends on the mode the node was in. Starting from CULL_PREPARE_ONCE,
    // SetNoCulling ends in CULL_DRAW_NOTHING, not in CULL_NEVER, so a caller can't use it to force
    // such a node into view.
    EXPECT_EQ(pNode->GetCullMode(), uint32_t(CNode::CULL_DRAW_NOTHING));
    EXPECT_FALSE(pNode->IsDistanceCulled()) << "switching culling off switches distance culling off";
    EXPECT_EQ(pNode->m_fMaxDistanceSq, 1.0f);
    pNode->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    EXPECT_EQ(m_Lists.Total(), 0u);
    // The node is not stamped either, so code that goes by the stamp takes it as unseen.
    EXPECT_EQ(pNode->m_ui16FrameStamp, 0);
}

TEST_F(SceneGraph, LookAtLeavesTheMatrixAloneForDegenerateVectors) {
    const CVector3 up = CVector3::YAxis;
    struct Case {
        const char* m_szName;
        CVector3 m_Target;
        bool m_bChanges;
    } cases[] = {
        {"target closer than 1e-5", {1.0f, 2.0f, 3.000005f}, false},
        {"target along the up vector", {1.0f, 12.0f, 3.0f}, false},
        {"target ahead on x", {11.0f, 2.0f, 3.0f}, true},
    };
    for (const Case& c : cases) {
        CNode* pNode = MakeNode(1, 2, 3);
        pNode->m_pFrame->m_ui8Private = 0;
        // A copy is needed here: GetModellingMatrix returns a pointer to the live matrix, which
        // LookAt may rewrite.
        CMatrix before = *pNode->GetModellingMatrix();
        pNode->LookAt(&c.m_Target, &up);
        const CMatrix* pAfter = pNode->GetModellingMatrix();
        if (!c.m_bChanges) {
            // The comparison is bit for bit and takes in the flag word, so even rewriting the
            // matrix with nearly equal numbers would fail.
            EXPECT_EQ(std::memcmp(&before, pAfter, sizeof(CMatrix)), 0) << c.m_szName;
            EXPECT_EQ(pNode->m_pFrame->m_ui8Private, 0) << c.m_szName << ": nothing marked";
            continue;
        }
        EXPECT_NEAR(pAfter->m_At.x, 1.0f, 1e-3f) << c.m_szName;
        EXPECT_NEAR(pAfter->m_Right.z, -1.0f, 1e-3f) << c.m_szName << ": right = up x at";
        EXPECT_NEAR(pAfter->m_Up.y, 1.0f, 1e-3f) << c.m_szName;
        // LookAt turns the node in place; the position must come through unchanged.
        ExpectPos(pAfter, 1, 2, 3);
        EXPECT_EQ(pAfter->m_ui32Flags, CMatrix::kTypeOrthonormal) << c.m_szName;
        // The node has no parent, so its frame is also the root of its hierarchy and can carry the
        // 0x3 pair as well. The mask leaves that pair out.
        EXPECT_EQ(pNode->m_pFrame->m_ui8Private & 0xC, 0xC) << c.m_szName << ": the change is marked";
    }
}

TEST_F(SceneGraph, SectorIndexIsMinusTwoOutsideAnySectorAndZeroUnderARootNode) {
    CNode* pLoose = MakeNode(0, 0, 0);
    CNode* pLooseChild = MakeNode(0, 0, 0);
    pLoose->AddChild(pLooseChild);
    // The question is put to the child, not to the node that gets attached, so the answer has to
    // come from further up the parent chain.
    EXPECT_EQ(pLooseChild->GetSectorIndex(), -2);
    CSGRootNode* pRoot = Make<CSGRootNode>();
    // Attaching links the top node alone, yet the child below it changes from -2 to 0 and back
    // again after the detach.
    pRoot->AttachSectorScene(pLoose);
    EXPECT_TRUE(pRoot->IsSectorSceneAttached(pLoose));
    EXPECT_EQ(pLooseChild->GetSectorIndex(), 0);
    pRoot->DetachSectorScene(pLoose);
    EXPECT_FALSE(pRoot->IsSectorSceneAttached(pLoose));
    EXPECT_EQ(pLooseChild->GetSectorIndex(), -2);
    // Detaching must undo the frame link too, or the loose scene would go on following the root's
    // frame.
    EXPECT_EQ(pLoose->m_pFrame->m_pParent, nullptr);
}

TEST_F(SceneGraph, ChildLinksAddRemoveAndMarkedChildren) {
    CNode* pParent = MakeNode(10, 0, 0);
    CNode* pA = MakeNode(0, 0, 0);
    CNode* pB = MakeNode(0, 0, 0);
    CNode* pStranger = MakeNode(0, 0, 0);
    pParent->AddChild(pA);
    pParent->AddChild(pB);
    EXPECT_EQ(pParent->m_pFirstChild, pB) << "newest first";
    pA->m_ui32Flags |= CSGLeaf::kFlagMarked;
    pB->m_ui32Flags |= CSGLeaf::kFlagMarked;
    CSGLeaf* apOut[4] = {};
    // With room for one, the walk stops at the limit and returns the number written, not the
    // number of marked children. B is at the head of the list, so it is the one found.
    EXPECT_EQ(pParent->CollectMarkedChildren(apOut, 1), 1);
    EXPECT_EQ(apOut[0], pB);
    EXPECT_EQ(pParent->CollectMarkedChildren(apOut, 4), 2);

    // The stranger gets a bone index and a link to A, which is in the list, so that both effects
    // of RemoveChild on a node that isn't a child can be seen: the bone index is reset, the link
    // is left.
    pStranger->m_ui8BoneIndex = 4;
    pStranger->m_pNext = pA;
    pParent->RemoveChild(pStranger);
    EXPECT_EQ(pStranger->m_ui8BoneIndex, 255);
    EXPECT_EQ(pStranger->m_pNext, pA) << "a node not in the list keeps its link";
    EXPECT_EQ(pParent->m_pFirstChild, pB);

    // B is the head of the list, so removing it has to move the parent's first-child pointer on to
    // A, besides clearing B's own parent and frame links.
    pParent->RemoveChild(pB);
    EXPECT_EQ(pParent->m_pFirstChild, pA);
    EXPECT_EQ(pB->m_pParent, nullptr);
    EXPECT_EQ(pB->m_pFrame->m_pParent, nullptr);

    // Keeping the world placement: a node at world x = 3 under a parent at x = 10.
    pParent->UpdateTransform(true);
    Place(pB, 3, 0, 0);
    pB->UpdateTransform(true);
    pParent->AddChildKeepWorld(pB);
    // The new local position is the world position seen from the parent: 3 - 10 = -7. The next
    // pass gives 10 - 7 = 3 again.
    ExpectPos(pB->GetModellingMatrix(), -7, 0, 0);
    pParent->UpdateTransform(true);
    ExpectPos(pB->GetWorldMatrix(), 3, 0, 0);
}

TEST_F(SceneGraph, WorldBoundingSphereScalesByTheLongestAxis) {
    CNode* pNode = MakeNode(0, 0, 0);
    CMatrix m = Translation(1, 2, 3);
    // The scale acts before the translation: the centre's x becomes 1 * 2 + 1 = 3 and its y 0 * 3
    // + 2 = 2. The other order would give (1 + 1) * 2 = 4 for x.
    m.ScaleAxes(2, 3, 1);
    pNode->SetMatrix(&m);
    pNode->UpdateTransform(true);
    CVector3 centre = {1, 0, 0}, out;
    float fRadius = 0;
    pNode->GetWorldBoundingSphere(&out, &fRadius, &centre, 2.0f);
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    // A sphere can't be stretched along one axis, so the radius takes the largest scale, 2 * 3 =
    // 6, and still encloses the scaled shape.
    EXPECT_NEAR(fRadius, 6.0f, 1e-3f);
}

TEST_F(SceneGraph, SaveWritesTheMatrixAndTheBranchsFirstChildButNothingForANode) {
    struct Case {
        CSGMovable* m_pNode;
        // The three kinds differ in what they save: the matrix alone (64), the matrix and a 4 byte
        // reference (68), or nothing. The node's 0 holds although it has a matrix like the others.
        uint32_t m_ui32Bytes;
    } cases[] = {{Make<CSGLeaf>(), 64}, {Make<CSGBranch>(), 68}, {Make<CNode>(), 0}};
    for (const Case& c : cases) {
        Place(c.m_pNode, 1, 2, 3);
        CKMemoryBuffer buffer;
        ASSERT_TRUE(buffer.Create(16, 32));
        CKMemoryStream writer;
        writer.SetAccess(CKStream::ACCESS_WRITE);
        ASSERT_TRUE(writer.Open(&buffer, 0, 0));
        // Save reports success with 1 even for the node, which writes no bytes; the size is what
        // tells the cases apart.
        EXPECT_EQ(c.m_pNode->Save(&writer, 0), 1);
        // The writer is closed before the buffer is measured, so the size is taken after the
        // stream has finished with it.
        writer.Close();
        ASSERT_EQ(buffer.GetSize(), c.m_ui32Bytes);
        if (c.m_ui32Bytes >= 64) {
            CMatrix written;
            // The bytes are copied into a real matrix because the buffer is plain storage with no
            // promise about type or alignment.
            std::memcpy(&written, buffer.GetData(), 64);
            ExpectPos(&written, 1, 2, 3);
        }
        if (c.m_ui32Bytes == 68) {
            uint32_t ui32Ref;
            std::memcpy(&ui32Ref, buffer.GetData() + 64, 4);
            EXPECT_EQ(ui32Ref, 0xFFFFFFFFu) << "no first child";
        }
    }
}

// ---------------------------------------------------------------- bad links

TEST_F(SceneGraph, AReferenceToTheWrongKindOfObjectIsRefused) {
    CNode* pChild = Make<CNode>();
    CGeometry* pGeometry = Make<CGeometry>();
    TableResolver resolver;
    // Index 0 exists but is a geometry, so the reference resolves and must be refused for its
    // kind, not for being out of range.
    resolver.m_Objects = {pGeometry};
    NodeFields fields;
    fields.m_i32Parent = 0;
    // The last error outlives the call that set it. Clearing it first ensures that the text read
    // below comes from this load.
    ClearLastRecordError();
    EXPECT_FALSE(LoadRecord(pChild, NodeRecord(fields), &resolver));
    EXPECT_EQ(pChild->m_pParent, nullptr);
    std::string text = LastRecordError();
    // rfind with start position 0 can match at the very beginning alone, so this is a prefix test;
    // the rest of the message is free to change.
    EXPECT_EQ(text.rfind("K_Err: scene node record at offset 68: the parent reference", 0), 0u) << text;
}

TEST_F(SceneGraph, LoopsInTheLoadedLinksAreCutBeforeAnyPassWalksThem) {
    CNode* pA = Make<CNode>();
    CNode* pB = Make<CNode>();
    CNode* pC = Make<CNode>();
    TableResolver resolver;
    resolver.m_Objects = {pA, pB, pC};
    // A and B name each other as parent and child; C's children loop through its siblings.
    NodeFields a, b, c;
    // Indices follow the table: 0 is A, 1 is B. Each record is valid by itself, so loading accepts
    // both, and the loop exists just in the combination.
    a.m_i32Parent = 1, a.m_i32FirstChild = 1;
    b.m_i32Parent = 0, b.m_i32FirstChild = 0;
    ASSERT_TRUE(LoadRecord(pA, NodeRecord(a), &resolver));
    ASSERT_TRUE(LoadRecord(pB, NodeRecord(b), &resolver));
    ASSERT_TRUE(LoadRecord(pC, NodeRecord(c), &resolver));
    CNode* pD = MakeNode(0, 0, 0);
    CNode* pE = MakeNode(0, 0, 0);
    // D and E are linked by hand and not by records: C leads to D, D to E and E back to D, so a
    // plain walk over C's children would not end.
    pD->m_pParent = pC, pE->m_pParent = pC;
    pC->m_pFirstChild = pD, pD->m_pNext = pE, pE->m_pNext = pD;

    ClearLastRecordError();
    // AfterLoad runs on all three loaded nodes before any pass. It is the step that cuts the
    // loops, so a pass started earlier could go round without end.
    pA->AfterLoad(0);
    pB->AfterLoad(0);
    pC->AfterLoad(0);
    EXPECT_NE(std::string(LastRecordError()).find("K_Err: "), std::string::npos);
    // Every walk ends now.
    pA->UpdateTransform(true);
    pB->UpdateTransform(true);
    pC->UpdateTransform(true);
    pC->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    // Either of the two parent links may be the one that is dropped; the test asks that they don't
    // both remain.
    EXPECT_TRUE(pA->m_pParent == nullptr || pB->m_pParent == nullptr);
    // The cut falls on the link that returns to a node already visited, E's, so the list keeps
    // both children and ends after E.
    EXPECT_EQ(pE->m_pNext, nullptr);
    // Looking up the sector walks the parent links, so these calls would hang if a loop were left.
    // With no root node above, the answer is -2.
    EXPECT_EQ(pC->GetSectorIndex(), -2);
    EXPECT_EQ(pB->GetSectorIndex(), -2);
}

TEST_F(SceneGraph, ARenderableListThatLoopsIsCut) {
    CNode* pNode = MakeNode(0, 0, 0);
    CGeometry* pFirst = MakeGeometry(0, 0, 0, 1);
    CGeometry* pSecond = MakeGeometry(0, 0, 0, 1);
    // The list is built by hand as node, first, second and back to first. AfterLoad has to cut it
    // at the second geometry's link.
    pNode->m_pFirstRenderable = pFirst;
    pFirst->m_pNextGeometry = pSecond;
    pSecond->m_pNextGeometry = pFirst;
    pNode->AfterLoad(0);
    EXPECT_EQ(pSecond->m_pNextGeometry, nullptr);
    EXPECT_EQ(pFirst->GetAtomic()->m_pFrame, pNode->m_pFrame) << "the atomics move onto the node's frame";
    pNode->m_ui32Flags |= CNode::CULL_NEVER << CSGLeaf::kCullModeShift;
    pNode->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0);
    // Two entries for two geometries: the cut lost neither of them and neither is queued twice.
    EXPECT_EQ(m_Lists.Total(), 2u);
}

// ---------------------------------------------------------------- culling against a camera

namespace {

// A camera at the origin looking along +z (its frame's at vector), near 0.05, far 10.
class CameraScene : public SceneGraph {
protected:
    // The fixture's own SetUp comes first and its TearDown last, so the camera and its frame live
    // entirely inside the scene's lifetime.
    void SetUp() override {
        SceneGraph::SetUp();
        m_pCamera = KitCameraCreate();
        m_pCameraFrame = KitFrameCreate();
        KitCameraSetFrame(m_pCamera, m_pCameraFrame);
    }
    void TearDown() override {
        // The camera lets go of its frame before either is destroyed, so neither is left pointing
        // at the other.
        KitCameraSetFrame(m_pCamera, nullptr);
        KitCameraDestroy(m_pCamera);
        KitFrameDestroyHierarchy(m_pCameraFrame);
        SceneGraph::TearDown();
    }
    // Negating two axes makes a half turn about y; negating at alone would mirror the view. The
    // fields are written directly, so the frame has to be marked by hand or the change would go
    // unnoticed.
    void TurnCameraAround() {
        m_pCameraFrame->m_Modelling.m_afAt[2] = -1.0f;
        m_pCameraFrame->m_Modelling.m_afRight[0] = -1.0f;
        MarkFrameDirty(m_pCameraFrame);
    }

    KitCamera* m_pCamera = nullptr;
    KitFrame* m_pCameraFrame = nullptr;
};

}  // namespace

TEST_F(CameraScene, ModeZeroPreparesAndTestsEveryFrameAndStampsOnlyWhatIsSeen) {
    CNode* pNode = MakeNode(0, 0, 5);
    // The culling test needs the node's world position. At z = 5 the node lies between the near
    // plane at 0.05 and the far plane at 10.
    pNode->UpdateTransform(true);
    CountingGeometry* pGeometry = MakeGeometry<CountingGeometry>(0, 0, 0, 1);
    AddRenderable(pNode, pGeometry);
    m_pRenderer->SetFrameNumber(3);
    pNode->Update(m_Lists.Get(), &m_Timer, m_pCamera, 0, 0);
    EXPECT_EQ(m_Lists.ListOf(pGeometry), 0);
    EXPECT_EQ(pNode->m_ui16FrameStamp, 3);
    // The collect pass clears this bit, as the transform pass clears its own two.
    EXPECT_EQ(pNode->m_pFrame->m_ui8Private & CSGMovable::kSubtreeObjectsDirty, 0);

    TurnCameraAround();
    // Without clearing, the entry from the first frame would still be there and hide whether the
    // second frame queued anything.
    m_Lists.Clear();
    NextFrame();
    pNode->Update(m_Lists.Get(), &m_Timer, m_pCamera, 0, 0);
    EXPECT_EQ(m_Lists.Total(), 0u) << "behind the camera";
    EXPECT_EQ(pNode->m_ui16FrameStamp, 3) << "a node with nothing visible keeps its stamp";
    // The second frame prepares the geometry although it then rejects it: in this mode preparing
    // comes before the test.
    EXPECT_EQ(pGeometry->m_iPrepared, 2);
}

TEST_F(CameraScene, ModeOneTestsThePreparedSphereEveryFrame) {
    CNode* pNode = MakeNode(0, 0, 5);
    pNode->UpdateTransform(true);
    pNode->m_ui32Flags |= CNode::CULL_PREPARE_ONCE << CSGLeaf::kCullModeShift;
    CountingGeometry* pGeometry = MakeGeometry<CountingGeometry>(0, 0, 0, 1);
    AddRenderable(pNode, pGeometry);
    pNode->Update(m_Lists.Get(), &m_Timer, m_pCamera, 0, 0);
    EXPECT_EQ(m_Lists.ListOf(pGeometry), 0);
    TurnCameraAround();
    m_Lists.Clear();
    NextFrame();
    pNode->Update(m_Lists.Get(), &m_Timer, m_pCamera, 0, 0);
    // The geometry was prepared while the camera faced it. The rejection after the turn shows that
    // the stored sphere is tested against the present camera, not that the first answer is reused.
    EXPECT_EQ(m_Lists.Total(), 0u);
    EXPECT_EQ(pGeometry->m_iPrepared, 1);
}
