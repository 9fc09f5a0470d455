// The scene's graph: successor slices in the link array, the active list, how a reached
// node is started, and the after-load check that refuses slices past the array and loops
// of doors that pass at once.
#include <gtest/gtest.h>

#include <string>

#include "scripting/cinematics/nodes/GraphRig.h"

namespace cinematictest {
namespace {

// Checks how a scene finds a node's successors, keeps its active nodes and judges a loaded graph.
// GetSuccessors turns a node's first start, first stop and total count (a, b and n here) into a
// pointer into the link array, with kind 1 asking for starts and 2 for stops. Active nodes are
// chained through m_pNextActive. CheckGraph needs the links and the start door set beforehand, and
// on a fault it clears the start door and the link count.
struct SliceCase {
    const char* name;
    uint16_t a, b, n;
    uint32_t kind;
    int first;  // -1: none
    uint16_t count;
};

class SceneGraphTest : public GraphRig {};

TEST_F(SceneGraphTest, SlicesOfTheLinkArray) {
    // With 3, 5, 4 the node covers links 3 to 6: starts are 3 and 4, stops are 5 and 6. When one
    // first index is kNone, the whole count belongs to the other kind. A slice that is reversed,
    // too long or empty gives null and a count of 0.
    const SliceCase cases[] = {
        {"starts before stops", 3, 5, 4, 1, 3, 2},
        {"stops after starts", 3, 5, 4, 2, 5, 2},
        {"no starts", kNone, 2, 2, 1, -1, 0},
        {"stops alone", kNone, 2, 2, 2, 2, 2},
        {"starts alone", 1, kNone, 3, 1, 1, 3},
        {"no stops", 1, kNone, 3, 2, -1, 0},
        {"first stop below first start", 5, 3, 4, 1, -1, 0},
        {"first stop below first start, stops", 5, 3, 4, 2, -1, 0},
        {"starts longer than the count", 0, 5, 2, 1, -1, 0},
        {"past the link array", 6, kNone, 3, 1, -1, 0},
        {"other kind", 3, 5, 4, 3, -1, 0},
        {"empty slice", 2, 2, 0, 1, -1, 0},
    };
    // The lookup compares positions and the entries are not used, so null links will do. Eight of
    // them put 6 + 3 = 9 past the end.
    Link(std::vector<CKCinematicNode*>(8, nullptr));
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestBloc* pNode = Add<TestBloc>(c.a, c.b, c.n);
        // The odd start value shows that the count is written even when there is no slice.
        uint16_t ui16Count = 99;
        CKCinematicNode** pp = m_Scene.GetSuccessors(c.kind, pNode, &ui16Count);
        if (c.first < 0) {
            EXPECT_EQ(pp, nullptr);
            EXPECT_EQ(ui16Count, 0);
        } else {
            EXPECT_EQ(pp, m_Scene.m_ppLinks + c.first);
            EXPECT_EQ(ui16Count, c.count);
        }
    }
}

TEST_F(SceneGraphTest, ActiveListHoldsANodeOnce) {
    TestBloc* pA = Add<TestBloc>();
    TestBloc* pB = Add<TestBloc>();
    m_Scene.AddActiveNode(pA);
    m_Scene.AddActiveNode(pB);
    m_Scene.AddActiveNode(pA);
    // New nodes go to the front, and adding pA again neither duplicates it nor moves it ahead of
    // pB.
    EXPECT_EQ(m_Scene.m_pActiveList, pB);
    EXPECT_EQ(ActiveCount(), 2u);
    EXPECT_TRUE(m_Scene.IsInActiveList(pA));
    m_Scene.RemoveActiveNode(pA);
    EXPECT_FALSE(m_Scene.IsInActiveList(pA));
    // Removal must clear the node's own link as well as its predecessor's; the list was pB, then
    // pA.
    EXPECT_EQ(pA->m_pNextActive, nullptr);
    EXPECT_EQ(pB->m_pNextActive, nullptr);
    // Removing a node that is not listed changes nothing.
    m_Scene.RemoveActiveNode(pA);
    EXPECT_EQ(ActiveCount(), 1u);
    m_Scene.RemoveActiveNode(pB);
    EXPECT_EQ(m_Scene.m_pActiveList, nullptr);
}

TEST_F(SceneGraphTest, ReachedBlocStartsOnlyWhenIdleAndADoorEveryTime) {
    TestBloc* pBloc = Add<TestBloc>();
    CKEndDoor* pDoor = Add<CKEndDoor>();
    m_Service.StartSuccessor(pBloc);
    m_Service.StartSuccessor(pBloc);
    EXPECT_EQ(pBloc->m_iStarts, 1);
    // This path leaves Prepare out; a start door or a start message calls it.
    EXPECT_EQ(pBloc->m_iPrepares, 0);
    m_Service.StartSuccessor(pDoor);
    m_Service.StartSuccessor(pDoor);
    EXPECT_EQ(pDoor->m_ui32Arrivals, 2u);
    EXPECT_TRUE(pDoor->IsActive());
}

TEST_F(SceneGraphTest, AfterLoadKeepsASoundGraph) {
    TestBloc* pBloc = Add<TestBloc>(kNone, kNone, 0);
    // The start door leads to link 0, this Or, which leads to link 1, the bloc, where the path
    // ends.
    CKLogicalOr* pOr = Add<CKLogicalOr>(1, kNone, 1);
    CKStartDoor* pStart = Add<CKStartDoor>(0, kNone, 1);
    Link({pOr, pBloc});
    m_Scene.m_pStartDoor = pStart;
    EXPECT_TRUE(m_Scene.CheckGraph());
    EXPECT_EQ(m_Scene.m_pStartDoor, pStart);
    EXPECT_EQ(m_Scene.m_ui32LinkCount, 2u);
    EXPECT_STREQ(LastRecordError(), "");
}

// Each case lays out a graph over links 0..2: an Or at 0, a second door at 1, a bloc at 2.
struct GraphCase {
    const char* name;
    uint16_t orFirst, orCount;        // the Or's start successors
    uint16_t otherFirst, otherStop, otherCount;
    int other;  // 0 an Or, 1 an And needing 2, 2 an Or that does not propagate, 3 an end door
    // Whether CheckGraph accepts the layout; if not, fault is a part of the expected error text.
    bool stands;
    const char* fault;
};

TEST_F(SceneGraphTest, AfterLoadRefusesBadSlicesAndInstantDoorLoops) {
    // In the second case the other door claims links 2 and 3 of a three-entry array. In the loop
    // cases the Or starts link 1 and the other door starts link 0. That is refused when both pass
    // at once, and stands when the second waits for another arrival, does not propagate, or holds
    // until its update.
    const GraphCase cases[] = {
        {"chain", 1, 1, 2, kNone, 1, 0, true, ""},
        {"slice past the array", 1, 1, 2, kNone, 2, 0, false, "past the link array"},
        {"first stop below first start", 1, 1, 2, 1, 1, 0, false, "first stop"},
        {"two Ors start each other", 1, 1, 0, kNone, 1, 0, false, "loop"},
        {"an Or starts itself", 0, 1, 2, kNone, 1, 0, false, "loop"},
        {"an And that waits breaks the loop", 1, 1, 0, kNone, 1, 1, true, ""},
        {"a door that does not propagate breaks it", 1, 1, 0, kNone, 1, 2, true, ""},
        {"an end door waits a frame", 1, 1, 0, kNone, 1, 3, true, ""},
    };
    for (const GraphCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLastRecordError();
        // This frees the previous case's nodes while the scene still points at them, so Link and
        // the new start door must be set before CheckGraph runs.
        m_Nodes.clear();
        CKCinematicNode* pOr = Add<CKLogicalOr>(c.orFirst, kNone, c.orCount);
        CKCinematicNode* pOther = nullptr;
        switch (c.other) {
            case 0: pOther = Add<CKLogicalOr>(c.otherFirst, c.otherStop, c.otherCount); break;
            case 1:
                pOther = Add<CKLogicalAnd>(c.otherFirst, c.otherStop, c.otherCount);
                static_cast<CKLogicalAnd*>(pOther)->m_ui32RequiredArrivals = 2;
                break;
            // The fourth argument replaces the default flags, leaving out kFlagPropagates.
            case 2: pOther = Add<CKLogicalOr>(c.otherFirst, c.otherStop, c.otherCount, CKCinematicNode::kFlagUpdated); break;
            default: pOther = Add<CKEndDoor>(c.otherFirst, c.otherStop, c.otherCount); break;
        }
        CKCinematicNode* pBloc = Add<TestBloc>();
        // The start door is not in the link array itself; it enters the graph at link 0.
        CKStartDoor* pStart = Add<CKStartDoor>(0, kNone, 1);
        Link({pOr, pOther, pBloc});
        m_Scene.m_pStartDoor = pStart;
        EXPECT_EQ(m_Scene.CheckGraph(), c.stands);
        if (c.stands) {
            EXPECT_EQ(m_Scene.m_pStartDoor, pStart);
            EXPECT_EQ(m_Scene.m_ui32LinkCount, 3u);
            EXPECT_STREQ(LastRecordError(), "");
        } else {
            // Cut off: the scene starts nothing and no slice reaches the array.
            EXPECT_EQ(m_Scene.m_pStartDoor, nullptr);
            EXPECT_EQ(m_Scene.m_ui32LinkCount, 0u);
            EXPECT_NE(std::string(LastRecordError()).find(c.fault), std::string::npos) << LastRecordError();
            EXPECT_NE(std::string(LastRecordError()).find("cinematic scene"), std::string::npos);
        }
    }
}

TEST_F(SceneGraphTest, AfterLoadRefusesAStartDoorReachedAgain) {
    CKStartDoor* pStart = Add<CKStartDoor>(0, kNone, 1);
    CKLogicalOr* pOr = Add<CKLogicalOr>(1, kNone, 1);
    // The start door sits at link 1, which the Or starts, so the path runs from the door to the Or
    // and back to the door without any wait.
    Link({pOr, pStart});
    m_Scene.m_pStartDoor = pStart;
    EXPECT_FALSE(m_Scene.CheckGraph());
    EXPECT_EQ(m_Scene.m_pStartDoor, nullptr);
}

}  // namespace
}  // namespace cinematictest
