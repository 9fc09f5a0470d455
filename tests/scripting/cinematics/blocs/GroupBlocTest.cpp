// The group bloc: it runs its inner graph from the entry node and ends with its exit node,
// a stop ends the inner graph where it stands, and groups that name each other end.
#include <gtest/gtest.h>

#include "scripting/cinematics/blocs/BlocsRig.h"
#include "scripting/cinematics/blocs/CKGroupBlocCinematicBloc.h"

namespace cinematictest {
namespace {

using Group = CKGroupBlocCinematicBloc;

// Links: 0 the exit (the entry's successor), 1 the group's own successor.
class GroupBlocTest : public BlocsRig {
protected:
    void SetUp() override {
        BlocsRig::SetUp();
        m_pExit = Add<TestBloc>();
        // The first argument is the index of the node's first link in the list given to Link, the
        // last one how many it has. The order of that list therefore decides who follows whom.
        m_pEntry = Add<TestBloc>(0, kNone, 1);
        m_pAfter = Add<TestBloc>();
        m_pGroup = Add<Group>(1, kNone, 1);
        Link({m_pExit, m_pAfter});
        SetChildren(m_pGroup, {m_pEntry, m_pExit});
        m_pGroup->m_pEntry = m_pEntry;
        m_pGroup->m_pExit = m_pExit;
        // The level leaves the children's propagation to the group.
        m_pEntry->m_ui32Flags &= ~CKCinematicNode::kFlagPropagates;
        m_pExit->m_ui32Flags &= ~CKCinematicNode::kFlagPropagates;
    }
    // The group's child array is allocated with new[], so a later call can delete the old one; on
    // a null pointer delete[] does nothing. Just the pointers are copied, the nodes stay with
    // whoever made them.
    static void SetChildren(Group* a_pGroup, std::vector<CKCinematicNode*> a_Children) {
        delete[] a_pGroup->m_ppChildren;
        a_pGroup->m_ppChildren = new CKCinematicNode*[a_Children.size()];
        for (size_t i = 0; i < a_Children.size(); ++i) a_pGroup->m_ppChildren[i] = a_Children[i];
        a_pGroup->m_ui32ChildCount = uint32_t(a_Children.size());
    }
    static bool Propagates(const CKCinematicNode* a_pNode) {
        return (a_pNode->m_ui32Flags & CKCinematicNode::kFlagPropagates) != 0;
    }

    TestBloc* m_pEntry = nullptr;
    TestBloc* m_pExit = nullptr;
    // Follows the group and is not one of its children, so its start count tells whether the group
    // handed on.
    TestBloc* m_pAfter = nullptr;
    Group* m_pGroup = nullptr;
};

TEST_F(GroupBlocTest, RunsItsInnerGraphAndEndsTheUpdateAfterItsExit) {
    // If Start left this flag set, the first update would take the exit as ended and finish the
    // group before its entry had run.
    m_pExit->m_ui32Flags |= CKCinematicNode::kFlagFinished;  // from a previous play
    m_pGroup->Start();
    ASSERT_TRUE(m_pGroup->IsActive());
    EXPECT_EQ(m_pEntry->m_iStarts, 1);
    EXPECT_TRUE(m_pEntry->IsActive());
    EXPECT_FALSE(Finished(m_pExit)) << "the exit's old end does not count";
    // SetUp switched both off, so it is the group's Start that switched them on. Without that the
    // entry's end would not start the exit.
    EXPECT_TRUE(Propagates(m_pEntry) && Propagates(m_pExit));

    Run(0.1f);
    EXPECT_TRUE(m_pGroup->IsActive());
    m_pEntry->Finish();
    EXPECT_TRUE(m_pExit->IsActive());
    Run(0.1f);
    EXPECT_TRUE(m_pGroup->IsActive());
    m_pExit->Finish();
    // The exit's end is noticed by the group's own update, so nothing past the group starts until
    // the next Run.
    EXPECT_EQ(m_pAfter->m_iStarts, 0);
    Run(0.1f);
    EXPECT_FALSE(m_pGroup->IsActive());
    EXPECT_TRUE(Finished(m_pGroup));
    EXPECT_EQ(m_pAfter->m_iStarts, 1);
    EXPECT_TRUE(Propagates(m_pEntry) && Propagates(m_pExit)) << "on after a normal end";
}

TEST_F(GroupBlocTest, AStopEndsTheInnerGraphWithoutItsSuccessors) {
    m_pGroup->Start();
    ASSERT_TRUE(m_pEntry->IsActive());
    EXPECT_EQ(m_pGroup->HandleMessage(CKCinematicNode::kMsgStop, nullptr), 0);
    EXPECT_FALSE(m_pGroup->IsActive());
    EXPECT_EQ(m_pEntry->m_iStops, 1);
    EXPECT_FALSE(m_pEntry->IsActive());
    EXPECT_EQ(m_pExit->m_iStarts, 0) << "the stopped child does not hand on";
    // Propagation has to be off before the child is stopped, or its end would start the exit in
    // the middle of the stop. The exit was not active, so its flag is left on.
    EXPECT_FALSE(Propagates(m_pEntry)) << "off for the children it stopped";
    EXPECT_TRUE(Propagates(m_pExit));
    EXPECT_EQ(m_pAfter->m_iStarts, 1) << "the group itself hands on as any stopped bloc";
    EXPECT_FALSE(m_Scene.IsInActiveList(m_pEntry));
    EXPECT_FALSE(m_Scene.IsInActiveList(m_pGroup));
}

TEST_F(GroupBlocTest, TheStopMessageReachesTheChildrenOfAGroupThatIsNotRunning) {
    // The entry is started directly and the group stays idle, so its propagation is still off from
    // SetUp.
    m_pEntry->Start();
    ASSERT_TRUE(m_pEntry->IsActive());
    m_pGroup->HandleMessage(CKCinematicNode::kMsgStop, nullptr);
    EXPECT_EQ(m_pEntry->m_iStops, 1);
    EXPECT_EQ(m_pExit->m_iStarts, 0);
    EXPECT_EQ(m_pAfter->m_iStarts, 0) << "a group that did not run does not hand on";
}

TEST_F(GroupBlocTest, AnExitWithSuccessorsNeverEndsTheGroup) {
    // The exit is an end door that hands on to a node past the group.
    TestBloc* pBeyond = Add<TestBloc>();
    CKEndDoor* pDoor = Add<CKEndDoor>(2, kNone, 1);
    // Link 0 is now the door, so the entry leads to it; link 2 is the door's own successor.
    Link({pDoor, m_pAfter, pBeyond});
    SetChildren(m_pGroup, {m_pEntry, pDoor});
    m_pGroup->m_pExit = pDoor;
    m_pGroup->Start();
    m_pEntry->Finish();
    ASSERT_TRUE(pDoor->IsActive());
    // Ten updates are enough for the door to finish and start pBeyond, so the group has had its
    // chance to end and did not.
    for (int i = 0; i < 10; ++i) Run(0.1f);
    EXPECT_TRUE(Finished(pDoor));
    EXPECT_EQ(pBeyond->m_iStarts, 1);
    EXPECT_TRUE(m_pGroup->IsActive()) << "its exit has successors";
    EXPECT_EQ(m_pAfter->m_iStarts, 0);
}

TEST_F(GroupBlocTest, AGroupEndingLeavesNoChildInTheScene) {
    // A second branch inside the group still runs when the exit ends.
    TestBloc* pSide = Add<TestBloc>();
    // No link leads to pSide, so starting the group does not start it; the test does that by hand.
    SetChildren(m_pGroup, {m_pEntry, m_pExit, pSide});
    m_pGroup->Start();
    pSide->Start();
    m_pEntry->Finish();
    m_pExit->Finish();
    Run(0.1f);
    EXPECT_FALSE(m_pGroup->IsActive());
    EXPECT_FALSE(pSide->IsActive());
    EXPECT_EQ(pSide->m_iStops, 0) << "reset, not stopped";
    EXPECT_FALSE(m_Scene.IsInActiveList(pSide));
    EXPECT_EQ(ActiveCount(), 1u) << "only the group's successor: the scene can run out of nodes";
    EXPECT_TRUE(m_pAfter->IsActive());
}

TEST_F(GroupBlocTest, AResetForgetsTheGroupAndItsChildren) {
    m_pGroup->Start();
    // Cleared by hand after the start had set it, to show that the reset switches it on again.
    m_pEntry->m_ui32Flags &= ~CKCinematicNode::kFlagPropagates;
    m_pGroup->Reset();
    EXPECT_FALSE(m_pGroup->IsActive());
    EXPECT_FALSE(m_pEntry->IsActive());
    EXPECT_EQ(m_pEntry->m_iStops, 0);
    EXPECT_TRUE(Propagates(m_pEntry));
    EXPECT_EQ(m_pAfter->m_iStarts, 0);
}

TEST_F(GroupBlocTest, PrepareReachesTheEntry) {
    m_pGroup->Prepare();
    EXPECT_EQ(m_pEntry->m_iPrepares, 1);
}

TEST_F(GroupBlocTest, GroupsThatNameEachOtherEnd) {
    Group* pOther = Add<Group>();
    // Marked as run once and already finished, both groups refuse a new start and pass it on to
    // their entry, which is the other group.
    for (Group* p : {m_pGroup, pOther}) p->m_ui32Flags |= CKCinematicNode::kFlagOnce | CKCinematicNode::kFlagFinished;
    m_pGroup->m_pEntry = pOther;
    pOther->m_pEntry = m_pGroup;
    // Each is also the other's child, so a call handed down to the children comes back to where it
    // began.
    SetChildren(m_pGroup, {pOther});
    SetChildren(pOther, {m_pGroup});
    m_pGroup->Prepare();
    m_pGroup->Notify(0);
    // Refused by the once rule, each starts the other's entry: the scene cuts the chain.
    m_pGroup->Start();
    EXPECT_NE(std::string(LastRecordError()).find("restart each other"), std::string::npos) << LastRecordError();
    EXPECT_FALSE(m_pGroup->IsActive());
    // Nothing is checked after these two calls: the test passes if they return instead of going
    // round the two groups without end.
    m_pGroup->HandleMessage(CKCinematicNode::kMsgStop, nullptr);
    m_pGroup->Reset();
}

}  // namespace
}  // namespace cinematictest
