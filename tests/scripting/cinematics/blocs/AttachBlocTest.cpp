// The attach bloc: a node hung under the actor, a target node, a bone or a hot spot while
// the bloc runs, and where it goes back to when the bloc is stopped or reset, with and
// without the restore option; and its record.
#include <gtest/gtest.h>

#include <limits>

#include "graphics/AnimatedNodeFixture.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "scripting/cinematics/blocs/ActorWorld.h"
#include "scripting/cinematics/blocs/CKAttachObjectsCinematicBloc.h"

namespace actorbloctest {
// Each file's own names: the suite builds its files in batches.
namespace attach {

using Bloc = CKAttachObjectsCinematicBloc;
using testdata::AttachBlocSpec;

// The actor stands at (10, 0, 0); the child at (1, 2, 3) under a root branch at the origin.
class AttachTest : public scenetest::AnimatedNodeFixture, protected ActorWorld {
protected:
    // The order matters. InstallWorld assigns the reference table afresh with the scene and the
    // actor record, so a reference added before it would be lost. The child is added after it and
    // becomes reference 2. UpdateTransform runs before m_Start is taken, so the copy holds the
    // child's settled matrix, including its 30 degree turn.
    void SetUp() override {
        AnimatedNodeFixture::SetUp();
        InstallWorld();
        m_pRoot = Make<CNode>();
        m_pChild = Make<CNode>();
        m_pActorNode = Make<CNode>();
        m_pRoot->AddChild(m_pChild);
        m_pRoot->AddChild(m_pActorNode);
        m_pChild->GetModellingMatrix()->m_Pos = {1.0f, 2.0f, 3.0f};
        m_pChild->GetModellingMatrix()->RotateAroundLocalUp(30.0f);
        m_pActorNode->GetModellingMatrix()->m_Pos = {10.0f, 0.0f, 0.0f};
        m_Actor.m_pNode = m_pActorNode;
        m_pRoot->UpdateTransform(true);
        m_Start = *m_pChild->GetModellingMatrix();
        m_i32ChildRef = AddRef(m_pChild);
    }
    // Undoes SetUp in reverse. RemoveWorld puts the previous services back and clears the actor's
    // node pointer before the fixture that made the nodes tears down.
    void TearDown() override {
        RemoveWorld();
        AnimatedNodeFixture::TearDown();
    }

    // The smallest bloc that works: the child hung on the actor, one unit above it, with no option
    // switched on here. With the actor at (10, 0, 0) the child is expected at (10, 1, 0). Tests
    // change only the fields they are about.
    AttachBlocSpec Spec() {
        AttachBlocSpec spec;
        spec.head = Head();
        spec.child = m_i32ChildRef;
        spec.attachPosition = {0.0f, 1.0f, 0.0f};
        return spec;
    }
    // Loads the bloc through m_Refs, so objects the spec names must have been given to AddRef
    // before this call. A failed load is reported with EXPECT because ASSERT can't be used in a
    // function that returns a value; the test then goes on with the bloc as the load left it.
    Bloc* MakeBloc(const AttachBlocSpec& a_Spec) {
        Bloc* pBloc = Make<Bloc>();
        EXPECT_TRUE(LoadInto(pBloc, testdata::AttachBlocRecord(a_Spec))) << LastRecordError();
        return pBloc;
    }
    // Refreshes the transforms from the root down before reading, so the result is current only
    // while the child hangs somewhere under m_pRoot. For a child under another root, read its own
    // matrix instead.
    CVector3 ChildWorld() {
        m_pRoot->UpdateTransform(true);
        return m_pChild->GetWorldMatrix()->m_Pos;
    }

    CNode* m_pRoot = nullptr;
    CNode* m_pChild = nullptr;
    CNode* m_pActorNode = nullptr;
    // The child's matrix before a bloc touches it, kept to check that a restore brings back its
    // direction as well as its position.
    CMatrix m_Start{};
    int32_t m_i32ChildRef = -1;
};

TEST_F(AttachTest, TheChildRidesWithTheActorAndComesBackWithTheRestoreOption) {
    AttachBlocSpec spec = Spec();
    spec.restoreOption = 1;
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    ASSERT_TRUE(pBloc->IsActive());
    EXPECT_EQ(m_pChild->m_pParent, m_pActorNode);
    ExpectNear(ChildWorld(), {10.0f, 1.0f, 0.0f}, "at the attach position under the actor");
    // The matrix is written in place, so MarkChanged has to follow it to tell the node of the
    // change. The child's own matrix is left alone: its new place, (20, 0, 0) plus (0, 1, 0), must
    // come from its parent.
    m_pActorNode->GetModellingMatrix()->m_Pos = {20.0f, 0.0f, 0.0f};
    m_pActorNode->MarkChanged();
    for (int i = 0; i < 5; ++i) Step(pBloc, 0.1f);
    EXPECT_TRUE(pBloc->IsActive()) << "it holds the child until stopped";
    ExpectNear(ChildWorld(), {20.0f, 1.0f, 0.0f}, "moved with the actor");

    // Stops the bloc through the message path, where the other tests call Stop directly. The child
    // must return to its old parent either way.
    EXPECT_EQ(pBloc->HandleMessage(CKCinematicNode::kMsgStop, nullptr), 0);
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_EQ(m_pChild->m_pParent, m_pRoot);
    // The root stands at the origin, so the child's local position under it and its world position
    // are the same numbers. Checking both shows that the local matrix was restored and that the
    // world one follows from it.
    const CMatrix* pMatrix = m_pChild->GetModellingMatrix();
    ExpectNear(pMatrix->m_Pos, {1.0f, 2.0f, 3.0f}, "back where it started");
    ExpectNear(pMatrix->m_At, m_Start.m_At, "turned as it started");
    ExpectNear(ChildWorld(), {1.0f, 2.0f, 3.0f}, "in the world too");
}

TEST_F(AttachTest, WithoutTheRestoreOptionTheChildKeepsItsPlaceInTheWorld) {
    Bloc* pBloc = MakeBloc(Spec());
    pBloc->Start();
    m_pActorNode->GetModellingMatrix()->m_Pos = {20.0f, 0.0f, 5.0f};
    m_pActorNode->MarkChanged();
    // World matrices are refreshed before the stop, so the child's world position at that moment
    // is the actor's (20, 0, 5) plus the attach offset (0, 1, 0). The stop has to turn that into a
    // local position under the root, giving (20, 1, 5).
    m_pRoot->UpdateTransform(true);
    pBloc->Stop();
    EXPECT_EQ(m_pChild->m_pParent, m_pRoot);
    ExpectNear(m_pChild->GetModellingMatrix()->m_Pos, {20.0f, 1.0f, 5.0f}, "under the root where it was dropped");
    ExpectNear(ChildWorld(), {20.0f, 1.0f, 5.0f}, "in the world");
    // A second stop has nothing to give back.
    pBloc->Stop();
    EXPECT_EQ(m_pChild->m_pParent, m_pRoot);
}

TEST_F(AttachTest, AResetOfTheSceneGivesTheChildBack) {
    AttachBlocSpec spec = Spec();
    spec.restoreOption = 1;
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    ASSERT_EQ(m_pChild->m_pParent, m_pActorNode);
    // Reset takes the place of Stop here: it must both end the bloc and honour the restore option,
    // or a scene played again would start with the child still under the actor.
    pBloc->Reset();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_EQ(m_pChild->m_pParent, m_pRoot);
    ExpectNear(m_pChild->GetModellingMatrix()->m_Pos, {1.0f, 2.0f, 3.0f}, "restored");
}

TEST_F(AttachTest, WithoutAnActorRecordTheTargetNodeHoldsIt) {
    CNode* pTarget = Make<CNode>();
    m_pRoot->AddChild(pTarget);
    pTarget->GetModellingMatrix()->m_Pos = {0.0f, 0.0f, -4.0f};
    AttachBlocSpec spec = Spec();
    // With no actor record in the head, the bloc falls back to the target node. The attach
    // position still applies, so (0, 0, -4) plus (0, 1, 0) gives (0, 1, -4).
    spec.head.actor = testdata::kNoRef;
    spec.targetNode = AddRef(pTarget);
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    EXPECT_EQ(m_pChild->m_pParent, pTarget);
    ExpectNear(ChildWorld(), {0.0f, 1.0f, -4.0f}, "under the target");
    pBloc->Stop();
    EXPECT_EQ(m_pChild->m_pParent, m_pRoot);
}

TEST_F(AttachTest, TheBoneOptionHangsTheChildOnABoneAtTheBonePlacement) {
    // An animated actor of three bones.
    CAnimatedNode* pAnimated = Make<CAnimatedNode>();
    auto* pController = Make<CKAnmKeyFrameController>();
    testdata::AnimatedNodeSpec node;
    node.node.flags = CAnimatedNode::MODE_CONTROLLER << CAnimatedNode::kModeShift;
    node.skeleton = testdata::ChainSkeletonChunk(3);
    node.mask = {7, 0, 0, 0};
    // The controller gets its reference before the node is loaded, because the node's record names
    // it and the load has to find it.
    node.controller = Add(pController);
    ASSERT_TRUE(Load(pAnimated, testdata::AnimatedNodeRecord(node))) << LastRecordError();
    pAnimated->AfterLoad(0);
    m_pRoot->AddChild(pAnimated);
    m_Actor.m_pNode = pAnimated;

    AttachBlocSpec spec = Spec();
    spec.boneOption = 1;
    spec.bone = 2;
    // Four rows of three: right (0, 0, -1), up, at, then the position (0.5, 0.25, 0). The spec
    // still holds the attach position (0, 1, 0), so the checks below also show that the bone
    // placement is used in its place.
    spec.bonePlacement = {0, 0, -1, 0, 1, 0, 1, 0, 0, 0.5f, 0.25f, 0};
    spec.bonePlacementFlags = 3;
    spec.restoreOption = 1;
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    EXPECT_EQ(m_pChild->m_pParent, pAnimated);
    EXPECT_EQ(m_pChild->m_ui8BoneIndex, 2);
    EXPECT_EQ(m_pRoot->m_pFirstChild == m_pChild, false);
    const CMatrix* pMatrix = m_pChild->GetModellingMatrix();
    ExpectNear(pMatrix->m_Pos, {0.5f, 0.25f, 0.0f}, "the bone placement's position");
    ExpectNear(pMatrix->m_Right, {0.0f, 0.0f, -1.0f}, "the bone placement's right");
    pBloc->Stop();
    EXPECT_EQ(m_pChild->m_pParent, m_pRoot);
    // The bone index lives on the child, not on the bloc, so giving the child back must clear it
    // too. Otherwise it would carry bone 2 into a parent that has no such bone.
    EXPECT_EQ(m_pChild->m_ui8BoneIndex, CSGLeaf::kNoBone);
    ExpectNear(m_pChild->GetModellingMatrix()->m_Pos, {1.0f, 2.0f, 3.0f}, "restored");
    m_Actor.m_pNode = m_pActorNode;
}

TEST_F(AttachTest, TheHotSpotOptionHangsTheChildOnTheHotSpot) {
    CSGHotSpot hotSpot;
    // The hot spot belongs to the actor's node and has no bone, so the child is parented to that
    // node and takes the hot spot's position: (10, 0, 0) plus (0, 0, 2) is (10, 0, 2). Adding the
    // attach position would have given a height of 1.
    hotSpot.m_pTarget = m_pActorNode;
    hotSpot.m_ui8BoneIndex = CSGHotSpot::kNoBone;
    hotSpot.m_Position = {0.0f, 0.0f, 2.0f};
    AttachBlocSpec spec = Spec();
    spec.hotSpotOption = 1;
    spec.hotSpot = AddRef(&hotSpot);
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    EXPECT_EQ(m_pChild->m_pParent, m_pActorNode);
    ExpectNear(ChildWorld(), {10.0f, 0.0f, 2.0f}, "at the hot spot, not the attach position");
    pBloc->Stop();
    EXPECT_EQ(m_pChild->m_pParent, m_pRoot);
    ExpectNear(ChildWorld(), {10.0f, 0.0f, 2.0f}, "kept in the world");
}

TEST_F(AttachTest, AChildWithoutParentGoesToTheCommonSectorScene) {
    m_pRoot->RemoveChild(m_pChild);
    // Set again once the child is detached, so the test doesn't depend on what RemoveChild leaves
    // in the matrix.
    m_pChild->GetModellingMatrix()->m_Pos = {1.0f, 2.0f, 3.0f};
    CNode* pCommon = Make<CNode>();
    // The common sector scene is global, so the previous one is kept and put back at the end. The
    // checks in between are EXPECTs, which don't leave the test early and skip that step.
    CKObject* pPrevious = CKYellowPages::GetCommonSectorScene();
    CKYellowPages::SetCommonSectorScene(pCommon);
    Bloc* pBloc = MakeBloc(Spec());
    pBloc->Start();
    EXPECT_EQ(pBloc->m_i32SectorIndex, Bloc::kNoSector);
    EXPECT_EQ(m_pChild->m_pParent, m_pActorNode);
    pBloc->Stop();
    EXPECT_EQ(m_pChild->m_pParent, pCommon);
    // Read from the child's own matrix because pCommon isn't under m_pRoot, and ChildWorld would
    // not refresh it.
    ExpectNear(m_pChild->GetModellingMatrix()->m_Pos, {10.0f, 1.0f, 0.0f}, "where it was in the world");
    CKYellowPages::SetCommonSectorScene(pPrevious);
}

TEST_F(AttachTest, NothingToHangOrNowhereToHangItFinishesAtOnce) {
    struct Case {
        const char* what;
        bool child;
        bool actor;
    };
    // The second case differs from the target node test only in that no target is named, so
    // neither holder is there. In both cases the bloc must finish inside Start, without a frame
    // being run.
    const Case cases[] = {{"no child", false, true}, {"no actor record nor target node", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AttachBlocSpec spec = Spec();
        if (!c.child) spec.child = testdata::kNoRef;
        if (!c.actor) spec.head.actor = testdata::kNoRef;
        Bloc* pBloc = MakeBloc(spec);
        pBloc->Start();
        EXPECT_TRUE(Finished(pBloc));
        EXPECT_EQ(m_pChild->m_pParent, m_pRoot);
        pBloc->Stop();
        EXPECT_EQ(m_pChild->m_pParent, m_pRoot) << "a stop gives back only what it took";
    }
}

TEST_F(AttachTest, ABlocRefusedByTheOnceRuleTakesNothing) {
    AttachBlocSpec spec = Spec();
    spec.head.flags |= testdata::kNodeOnce;
    Bloc* pBloc = MakeBloc(spec);
    pBloc->Start();
    // The first run uses up the one the once flag allows. No Reset comes between the two starts,
    // so the second must be refused before the child is moved.
    pBloc->Stop();
    ASSERT_EQ(m_pChild->m_pParent, m_pRoot);
    pBloc->Start();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_EQ(m_pChild->m_pParent, m_pRoot);
}

TEST_F(AttachTest, SavesWhatItLoads) {
    CSGHotSpot hotSpot;
    AttachBlocSpec spec = Spec();
    spec.previousParent = AddRef(m_pRoot);
    spec.targetNode = AddRef(m_pActorNode);
    spec.boneOption = 1;
    spec.bone = 7;
    spec.attachPosition = {1.5f, -2.0f, 3.0f};
    spec.previousPosition = {4.0f, 5.0f, 6.0f};
    spec.restoreOption = 1;
    spec.hotSpotOption = 1;
    spec.bonePlacement = {0, 1, 0, -1, 0, 0, 0, 0, 1, 7, 8, 9};
    spec.bonePlacementFlags = 3;
    spec.hotSpot = AddRef(&hotSpot);
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::AttachBlocRecord(spec));
    Bloc bloc;
    ASSERT_TRUE(scenetest::LoadRecord(&bloc, bytes, &m_Refs)) << LastRecordError();
    EXPECT_EQ(bloc.m_pChild, m_pChild);
    EXPECT_EQ(bloc.m_pPreviousParent, m_pRoot);
    EXPECT_EQ(bloc.m_pTargetNode, m_pActorNode);
    EXPECT_EQ(bloc.m_pHotSpot, &hotSpot);
    EXPECT_EQ(bloc.m_ui32Bone, 7u);
    ExpectNear(bloc.m_PreviousPosition, {4.0f, 5.0f, 6.0f}, "previous position");
    ExpectNear(bloc.m_BonePlacement.m_Pos, {7.0f, 8.0f, 9.0f}, "bone placement");
    // The saved placement is working state that the spec above does not set, so a freshly loaded
    // bloc must hold it as identity.
    EXPECT_EQ(bloc.m_SavedPlacement.m_ui32Flags & CMatrix::kFlagIdentity, CMatrix::kFlagIdentity);
    // The writer turns pointers back into numbers using the same table the load read from, so
    // equal bytes mean that the references survived as well as the plain values.
    EXPECT_EQ(Saved(&bloc), bytes);
}

TEST_F(AttachTest, RefusesBadRecordsAndKeepsWhatItHad) {
    CSGHotSpot hotSpot;
    const int32_t i32HotSpot = AddRef(&hotSpot);
    struct Case {
        const char* what;
        AttachBlocSpec spec;
        bool cut;
        const char* fault;
    };
    // Builds a good spec and changes one thing in it, so a refusal can only come from that field.
    auto with = [this](auto change) {
        AttachBlocSpec s = Spec();
        change(s);
        return s;
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The wrong references name real objects of another class, so the load must check the kind and
    // not just that something was found. Bone 300 is past 255, the largest value the child's 8-bit
    // bone index can hold.
    const Case cases[] = {
        {"cut short", Spec(), true, "ends early"},
        {"child that is no scene node", with([](auto& s) { s.child = kRecordRef; }), false, "another class"},
        {"parent that is a hot spot", with([&](auto& s) { s.previousParent = i32HotSpot; }), false, "another class"},
        {"target that is the scene", with([](auto& s) { s.targetNode = kSceneRef; }), false, "another class"},
        {"hot spot that is a node", with([this](auto& s) { s.hotSpot = m_i32ChildRef; }), false, "another class"},
        {"bone past a byte", with([](auto& s) { s.bone = 300; }), false, "bone 300"},
        {"position not a number", with([&](auto& s) { s.attachPosition[1] = kNaN; }), false, "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bloc bloc;
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::AttachBlocRecord(c.spec));
        if (c.cut) bytes.pop_back();
        ExpectRefused(&bloc, bytes, "attach cinematic bloc", c.fault);
        // A new bloc starts with null pointers, so they must still be null. The cut record tests
        // this hardest: its references are good and only the last byte is gone, yet nothing read
        // before the fault may be kept.
        EXPECT_EQ(bloc.m_pActor, nullptr);
        EXPECT_EQ(bloc.m_pChild, nullptr);
        EXPECT_EQ(bloc.m_pHotSpot, nullptr);
    }
}

}  // namespace attach
}  // namespace actorbloctest
