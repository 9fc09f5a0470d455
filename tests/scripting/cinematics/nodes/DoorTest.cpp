// The doors of a scene's graph: how each counts arrivals and passes them on, the chain
// bound on doors restarting each other, the node messages, and the doors' records.
#include <gtest/gtest.h>

#include <string>

#include "core/io/CKStream.h"
#include "graphics/SceneTestSupport.h"
#include "scripting/cinematics/nodes/GraphRig.h"
#include "support/core/MapResolver.h"
#include "writers/scripting/CinematicNodeRecords.h"

namespace cinematictest {
namespace {

// Drives doors by hand and reads the outcome from TestBloc's counters, the doors' own arrival
// counts and the scene's active list. A test adds nodes whose successor indices point into one
// link array, hands that array to Link, and then calls Start, Update, the service or a message.
// The rig owns the nodes, puts the scene in its playing state and clears the last record error
// first, so an empty error text later means that nothing was reported. The record tests further
// down build bytes from a spec and load them through a resolver.
class DoorTest : public GraphRig {};

TEST_F(DoorTest, AndPassesOnTheRequiredArrivalAndCountsAgain) {
    TestBloc* pNext = Add<TestBloc>();
    // The arguments are first start, first stop and successor count: 0, kNone, 1 means link 0 is
    // started and nothing is stopped.
    CKLogicalAnd* pAnd = Add<CKLogicalAnd>(0, kNone, 1);
    pAnd->m_ui32RequiredArrivals = 3;
    Link({pNext});
    for (int iRound = 1; iRound <= 2; ++iRound) {
        SCOPED_TRACE(iRound);
        // A started bloc stays active, and an active bloc is not started again when a door reaches
        // it. Without these two lines the second round would leave m_iStarts at 1 instead of 2.
        pNext->m_ui32Flags &= ~CKCinematicNode::kFlagActive;
        m_Scene.RemoveActiveNode(pNext);
        pAnd->Start();
        pAnd->Start();
        // Two of the three arrivals are in, so the door must hold its count and stay listed while
        // it waits.
        EXPECT_EQ(pAnd->m_ui32Arrivals, 2u);
        EXPECT_TRUE(pAnd->IsActive());
        EXPECT_TRUE(m_Scene.IsInActiveList(pAnd));
        EXPECT_EQ(pNext->m_iStarts, iRound - 1);
        pAnd->Update(nullptr);
        EXPECT_EQ(pNext->m_iStarts, iRound - 1) << "an update alone does not pass";
        pAnd->Start();
        EXPECT_EQ(pNext->m_iStarts, iRound);
        // The count falls back to zero on passing, which is why round two again needs three
        // starts.
        EXPECT_EQ(pAnd->m_ui32Arrivals, 0u);
        EXPECT_FALSE(pAnd->IsActive());
        EXPECT_FALSE(m_Scene.IsInActiveList(pAnd));
        EXPECT_TRUE(Finished(pAnd));
    }
}

TEST_F(DoorTest, AndNeedingNoArrivalPassesEveryOne) {
    // An end door counts an arrival even while it is active, so it can show 1, 2, 3 where a bloc
    // would stop at one start.
    CKEndDoor* pNext = Add<CKEndDoor>();
    CKLogicalAnd* pAnd = Add<CKLogicalAnd>(0, kNone, 1);
    Link({pNext});
    for (uint32_t i = 1; i <= 3; ++i) {
        pAnd->Start();
        EXPECT_EQ(pNext->m_ui32Arrivals, i);
        EXPECT_FALSE(pAnd->IsActive());
    }
}

TEST_F(DoorTest, OrPassesBothArrivalsOfAFrame) {
    TestBloc* pBloc = Add<TestBloc>();
    // With no successors and no Update call, this door just accumulates, and its count shows how
    // often the Or passed.
    CKEndDoor* pDoor = Add<CKEndDoor>(kNone, kNone, 0, 0);
    CKLogicalOr* pOr = Add<CKLogicalOr>(0, kNone, 2);
    Link({pBloc, pDoor});
    m_Service.StartSuccessor(pOr);
    m_Service.StartSuccessor(pOr);
    // The bloc is already active at the second pass; the door counts it.
    EXPECT_EQ(pBloc->m_iStarts, 1);
    EXPECT_TRUE(pBloc->m_bEntered);
    EXPECT_EQ(pDoor->m_ui32Arrivals, 2u);
    EXPECT_EQ(pOr->m_ui32Arrivals, 0u);
    EXPECT_FALSE(m_Scene.IsInActiveList(pOr));
    EXPECT_TRUE(Finished(pOr));
}

TEST_F(DoorTest, EndDoorWaitsForItsUpdate) {
    TestBloc* pNext = Add<TestBloc>();
    TestBloc* pStopped = Add<TestBloc>();
    // First start 0, first stop 1, count 2: link 0 is started and link 1 is stopped.
    CKEndDoor* pEnd = Add<CKEndDoor>(0, 1, 2);
    Link({pNext, pStopped});
    // The bloc has to be active beforehand, or finding it inactive at the end would prove nothing.
    pStopped->Start();
    ASSERT_TRUE(pStopped->IsActive());
    pEnd->Start();
    EXPECT_TRUE(m_Scene.IsInActiveList(pEnd));
    // Start merely lists the door; its successors are touched in Update.
    EXPECT_EQ(pNext->m_iStarts, 0);
    pEnd->Update(nullptr);
    EXPECT_EQ(pNext->m_iStarts, 1);
    EXPECT_EQ(pStopped->m_iStops, 1);
    EXPECT_FALSE(pStopped->IsActive());
    EXPECT_FALSE(m_Scene.IsInActiveList(pEnd));
}

TEST_F(DoorTest, StartDoorPreparesAndStartsItsSuccessorsOnly) {
    TestBloc* pFirst = Add<TestBloc>();
    TestBloc* pSecond = Add<TestBloc>();
    TestBloc* pNotStopped = Add<TestBloc>();
    // The stop slice is valid here (first stop 2, count 3, so link 2), which makes the zero stop
    // count below meaningful. The flags are 0, so the start door passes on even without
    // kFlagPropagates.
    CKStartDoor* pStart = Add<CKStartDoor>(0, 2, 3, 0);
    Link({pFirst, pSecond, pNotStopped});
    pNotStopped->Start();
    pStart->Start();
    // A start door calls Prepare as well as Start, whereas StartSuccessor on the service starts a
    // bloc without preparing it.
    EXPECT_EQ(pFirst->m_iPrepares, 1);
    EXPECT_EQ(pFirst->m_iStarts, 1);
    EXPECT_EQ(pSecond->m_iPrepares, 1);
    EXPECT_EQ(pNotStopped->m_iStops, 0);
    EXPECT_FALSE(m_Scene.IsInActiveList(pStart));
    EXPECT_FALSE(pStart->IsActive());
}

TEST_F(DoorTest, ResetForgetsArrivals) {
    CKLogicalAnd* pAnd = Add<CKLogicalAnd>();
    // Needing two arrivals leaves the door active with a count of one, so Reset has something to
    // clear.
    pAnd->m_ui32RequiredArrivals = 2;
    pAnd->Start();
    pAnd->Reset();
    EXPECT_FALSE(pAnd->IsActive());
    EXPECT_EQ(pAnd->m_ui32Arrivals, 0u);
}

TEST_F(DoorTest, OrsRestartingEachOtherEnd) {
    // Or 0 starts Or 1 twice, Or 1 starts Or 0: without a bound the chain doubles forever.
    CKLogicalOr* pA = Add<CKLogicalOr>(0, kNone, 2);
    CKLogicalOr* pB = Add<CKLogicalOr>(2, kNone, 1);
    Link({nullptr, nullptr, pA});
    // Writing the elements in place keeps the scene's pointer into m_Links valid.
    m_Links[0] = m_Links[1] = pB;
    pA->Start();
    EXPECT_NE(std::string(LastRecordError()).find("restart each other"), std::string::npos) << LastRecordError();
    // Both counters must return to zero when the chain unwinds, or the next chain would begin with
    // part of its bound used up.
    EXPECT_EQ(m_Scene.m_ui32CascadeDepth, 0u);
    EXPECT_EQ(m_Scene.m_ui32CascadeStarts, 0u);
    EXPECT_EQ(pA->m_ui32Arrivals, 0u);
    EXPECT_EQ(pB->m_ui32Arrivals, 0u);

    // The bound holds for one chain: the next one runs in full.
    ClearLastRecordError();
    TestBloc* pBloc = Add<TestBloc>();
    CKLogicalOr* pC = Add<CKLogicalOr>(3, kNone, 1);
    m_Links.push_back(pBloc);
    // push_back may move the vector's storage, so Link runs again to refresh the scene's pointer
    // and raise its count from 3 to 4, which makes link 3, the bloc, reachable.
    Link(m_Links);
    pC->Start();
    EXPECT_EQ(pBloc->m_iStarts, 1);
    EXPECT_STREQ(LastRecordError(), "");
}

TEST_F(DoorTest, ALongChainOfDoorsRunsThrough) {
    // 200 Ors in a row, each passing straight on to the next, then a bloc.
    constexpr uint16_t kDoors = 200;
    std::vector<CKCinematicNode*> links;
    // Or i starts link i + 1, so the last one, 199, starts link 200, where the bloc goes.
    for (uint16_t i = 0; i < kDoors; ++i) links.push_back(Add<CKLogicalOr>(static_cast<uint16_t>(i + 1), kNone, 1));
    TestBloc* pBloc = Add<TestBloc>();
    links.push_back(pBloc);
    Link(links);
    links[0]->Start();
    EXPECT_EQ(pBloc->m_iStarts, 1);
    EXPECT_TRUE(Finished(links[kDoors - 1]));
    EXPECT_STREQ(LastRecordError(), "");
}

TEST_F(DoorTest, MessagesStartOnlyInAPlayingScene) {
    TestBloc* pBloc = Add<TestBloc>();
    m_Scene.m_ui16State = 0;
    // The return value does not tell whether the node acted: an ignored start gives 0 too, while
    // 0x502 below gives 1.
    EXPECT_EQ(pBloc->HandleMessage(CKCinematicNode::kMsgStart, nullptr), 0);
    EXPECT_EQ(pBloc->m_iStarts, 0);
    EXPECT_EQ(pBloc->m_iPrepares, 0);
    EXPECT_EQ(pBloc->HandleMessage(CKCinematicNode::kMsgStop, nullptr), 0);
    EXPECT_EQ(pBloc->m_iStops, 0);

    m_Scene.m_ui16State = CKCinematicScene::kStatePlaying;
    EXPECT_EQ(pBloc->HandleMessage(CKCinematicNode::kMsgStart, nullptr), 0);
    EXPECT_EQ(pBloc->m_iPrepares, 1);
    EXPECT_EQ(pBloc->m_iStarts, 1);
    EXPECT_EQ(pBloc->HandleMessage(CKCinematicNode::kMsgStart, nullptr), 0);
    EXPECT_EQ(pBloc->m_iStarts, 1) << "an active node is not started again";

    // A stop reaches an active node whether or not its scene still plays.
    m_Scene.m_ui16State = 0;
    EXPECT_EQ(pBloc->HandleMessage(CKCinematicNode::kMsgStop, nullptr), 0);
    EXPECT_EQ(pBloc->m_iStops, 1);
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_EQ(pBloc->HandleMessage(0x502, nullptr), 1);
}

// References: 1 the scene, 2 a kept object, 3 an object that is no scene.
class DoorRecordTest : public GraphRig {
protected:
    void SetUp() override {
        GraphRig::SetUp();
        // References 2 and 3 both give the bloc; 3 is used in the scene slot, where a resolved
        // object of the wrong type must be refused.
        m_Resolver.m_Objects = {{1, &m_Scene}, {2, &m_Kept}, {3, &m_Kept}};
    }
    bool Load(CKObject* a_pObject, const testdata::CinematicDoorSpec& a_Spec, int a_iKind = 0) {
        return scenetest::LoadRecord(a_pObject, testdata::RecordData(testdata::CinematicDoorRecord(a_Spec)),
                                     &m_Resolver, a_iKind);
    }
    testdata::MapResolver m_Resolver;
    TestBloc m_Kept;
};

TEST_F(DoorRecordTest, LoadsTheRecordAndForgetsRunTimeState) {
    CKLogicalAnd door;
    CKCinematicSceneData actor;
    // The run-time fields are filled beforehand, so finding them empty afterwards shows that the
    // load cleared them.
    door.m_ui32Arrivals = 4;
    door.m_pActor = &actor;
    testdata::CinematicDoorSpec spec;
    spec.requiredArrivals = 3;
    // The count spans both slices: 4 + 5 ends at 9, giving starts 4 and 5 and stops 6 to 8.
    // Nothing is linked here, so the load does not hold these indices against the link array.
    spec.firstStart = 4, spec.firstStop = 6, spec.successorCount = 5;
    spec.flags = 0x1FF;
    spec.kept = 2, spec.scene = 1;
    ASSERT_TRUE(Load(&door, spec));
    EXPECT_EQ(door.m_ui32RequiredArrivals, 3u);
    EXPECT_EQ(door.m_ui16FirstStartSuccessor, 4);
    EXPECT_EQ(door.m_ui16FirstStopSuccessor, 6);
    EXPECT_EQ(door.m_ui16SuccessorCount, 5);
    // Bit 0 is dropped on loading and the other eight bits are kept.
    EXPECT_EQ(door.m_ui32Flags, 0x1FEu);
    EXPECT_EQ(door.m_pKept, &m_Kept);
    EXPECT_EQ(door.m_pScene, &m_Scene);
    EXPECT_EQ(door.m_ui32Arrivals, 0u);
    EXPECT_EQ(door.m_pActor, nullptr);
    EXPECT_EQ(scenetest::SavedRecord(&door).size(), 0u);
}

TEST_F(DoorRecordTest, OtherKindsReadNothing) {
    CKLogicalOr door;
    door.m_ui32Flags = CKCinematicNode::kFlagActive | kRuns;
    door.m_ui32Arrivals = 2;
    // Starting from -1 shows that the 0 below was reported by the load, with none of the four
    // bytes consumed.
    int32_t i32Position = -1;
    EXPECT_TRUE(scenetest::LoadRecord(&door, {1, 2, 3, 4}, &m_Resolver, 4, &i32Position));
    EXPECT_EQ(i32Position, 0);
    EXPECT_EQ(door.m_ui32Flags, kRuns);
    EXPECT_EQ(door.m_ui32Arrivals, 0u);
}

TEST_F(DoorRecordTest, RefusesBadRecordsAndKeepsWhatItHad) {
    using Spec = testdata::CinematicDoorSpec;
    Spec good;
    good.scene = 1;
    const RefusalCase<Spec> cases[] = {
        {"ends early", good, true, "ends early"},
        {"no scene", With(good, [](Spec& s) { s.scene = testdata::kNoRef; }), false, "no cinematic scene"},
        {"scene of another kind", With(good, [](Spec& s) { s.scene = 3; }), false, "no cinematic scene"},
        {"stops before starts", With(good, [](Spec& s) { s.firstStart = 3, s.firstStop = 1, s.successorCount = 4; }),
         false, "first stop 1"},
        {"starts past the count", With(good, [](Spec& s) { s.firstStart = 0, s.firstStop = 5, s.successorCount = 4; }),
         false, "count 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKEndDoor door;
        // These values reveal a load that writes fields before it has finished checking the
        // record.
        door.m_ui16FirstStartSuccessor = 7;
        door.m_ui32RequiredArrivals = 9;
        ExpectRefused(&door, testdata::RecordData(testdata::CinematicDoorRecord(c.spec)), c.cut, &m_Resolver,
                      "cinematic door", c.fault);
        EXPECT_EQ(door.m_ui16FirstStartSuccessor, 7);
        EXPECT_EQ(door.m_ui32RequiredArrivals, 9u);
        // The scene stays null even in the cases whose scene reference is good, so a refusal
        // leaves nothing half applied.
        EXPECT_EQ(door.m_pScene, nullptr);
    }
}

}  // namespace
}  // namespace cinematictest
