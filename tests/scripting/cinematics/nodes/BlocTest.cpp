// What every bloc shares: its common start (the disabled actor, the once rule, the
// exclusive claim on its actor), its finish and stop with their propagation, and the head
// of its record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/io/CKStream.h"
#include "core/math/CMatrix.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/scene/CNode.h"
#include "scripting/CKScriptTrace.h"
#include "scripting/cinematics/nodes/GraphRig.h"
#include "scripting/sequences/CKSekensItem.h"
#include "support/core/MapResolver.h"
#include "writers/scripting/CinematicNodeRecords.h"

namespace cinematictest {
namespace {

// Adds to the graph rig an actor record with an enabled actor. Tests that need an actor point
// their blocs at m_Record; the disabled case clears the bit on m_Actor.
class BlocTest : public GraphRig {
protected:
    void SetUp() override {
        GraphRig::SetUp();
        m_Record.m_pActor = &m_Actor;
        m_Actor.m_ui32Flags = CKEntity::kEnabledBit;
    }
    TestActor m_Actor;
    CKCinematicSceneData m_Record;
};

// The numbers given to Add are the first start successor, the first stop successor and the count
// over both. With 0, 1, 2 the linked entry 0 is started at the finish and entry 1 is stopped.
TEST_F(BlocTest, FinishStartsAndStopsTheSuccessors) {
    TestBloc* pStarted = Add<TestBloc>();
    TestBloc* pStopped = Add<TestBloc>();
    TestBloc* pBloc = Add<TestBloc>(0, 1, 2);
    Link({pStarted, pStopped});
    // Started beforehand so that the finish has a running bloc to stop.
    pStopped->Start();
    pBloc->Start();
    ASSERT_TRUE(pBloc->m_bEntered);
    EXPECT_TRUE(m_Scene.IsInActiveList(pBloc));
    pBloc->Finish();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_FALSE(m_Scene.IsInActiveList(pBloc));
    EXPECT_EQ(pStarted->m_iStarts, 1);
    EXPECT_EQ(pStopped->m_iStops, 1);
    // An idle bloc's finish does nothing.
    pBloc->Finish();
    EXPECT_EQ(pStarted->m_iStarts, 1);
}

TEST_F(BlocTest, WithoutThePropagatesBitItEndsAlone) {
    TestBloc* pNext = Add<TestBloc>();
    // Has the updated bit but not the propagates bit, so the linked successor must stay untouched
    // although the bloc itself counts as finished.
    TestBloc* pBloc = Add<TestBloc>(0, kNone, 1, CKCinematicNode::kFlagUpdated);
    Link({pNext});
    pBloc->Start();
    pBloc->Finish();
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_EQ(pNext->m_iStarts, 0);
}

// The first stop meets an idle bloc and must not start the successor; the second meets a running
// one and propagates just as a finish does.
TEST_F(BlocTest, AStopPropagatesOnlyForAnActiveBloc) {
    TestBloc* pNext = Add<TestBloc>();
    TestBloc* pBloc = Add<TestBloc>(0, kNone, 1);
    Link({pNext});
    pBloc->Stop();
    EXPECT_EQ(pNext->m_iStarts, 0);
    pBloc->Start();
    pBloc->Stop();
    EXPECT_EQ(pNext->m_iStarts, 1);
    EXPECT_TRUE(Finished(pBloc));
    pBloc->Reset();
    EXPECT_FALSE(pBloc->IsActive());
}

// The script's observer hears a bloc begin when it enters its scene's active list and end
// when it finishes or is stopped, never for a start refused by the once rule, an idle
// bloc's stop or a reset.
TEST_F(BlocTest, TheScriptTraceHearsEachBlocBeginAndEnd) {
    // Notes each call in order, with true for a begin and false for an end, so the whole history
    // can be compared in one go.
    struct Heard : CKScriptTrace {
        std::vector<std::pair<CKObject*, bool>> events;
        void OnBloc(CKObject* a_pBloc, bool a_bStarted) override { events.emplace_back(a_pBloc, a_bStarted); }
    } heard;
    CKScriptTrace::Set(&heard);
    // Takes the observer away however the test is left. It is declared after heard and therefore
    // destroyed before it, so the trace never points at a dead observer.
    struct Unset {
        ~Unset() { CKScriptTrace::Set(nullptr); }
    } unset;
    TestBloc* pFinished = Add<TestBloc>(kNone, kNone, 0, kRuns | CKCinematicNode::kFlagOnce);
    TestBloc* pStopped = Add<TestBloc>();
    TestBloc* pReset = Add<TestBloc>();
    pStopped->Stop();
    pFinished->Start();
    pFinished->Finish();
    pFinished->Start();  // refused: once
    pStopped->Start();
    pStopped->Stop();
    pReset->Start();
    pReset->Reset();
    // The idle stop and the refused second start add nothing, and the bloc that was reset has a
    // begin without an end.
    const std::vector<std::pair<CKObject*, bool>> expected = {
        {pFinished, true}, {pFinished, false}, {pStopped, true}, {pStopped, false}, {pReset, true}};
    EXPECT_EQ(heard.events, expected);
}

TEST_F(BlocTest, OnceBitRefusesARestartInTheSamePlay) {
    TestBloc* pNext = Add<TestBloc>();
    TestBloc* pBloc = Add<TestBloc>(0, kNone, 1, kRuns | CKCinematicNode::kFlagOnce);
    Link({pNext});
    pBloc->Start();
    ASSERT_TRUE(pBloc->m_bEntered);
    pBloc->Finish();
    ASSERT_EQ(pNext->m_iStarts, 1);
    // The bloc still carries its finished mark, and together with the once bit that refuses the
    // start: it is not entered, not listed, and its successor is not started a second time.
    pBloc->Start();
    EXPECT_FALSE(pBloc->m_bEntered);
    EXPECT_FALSE(m_Scene.IsInActiveList(pBloc));
    EXPECT_EQ(pNext->m_iStarts, 1);
    // Once the scene has forgotten the finish, the bloc runs again.
    pBloc->m_ui32Flags &= ~CKCinematicNode::kFlagFinished;
    pBloc->Start();
    EXPECT_TRUE(pBloc->m_bEntered);
}

// A disabled actor does not refuse the start silently: the bloc is marked finished and starts its
// successors without ever being entered, so the script runs on past it.
TEST_F(BlocTest, DisabledActorEndsTheBlocAtOnce) {
    TestBloc* pNext = Add<TestBloc>();
    TestBloc* pBloc = Add<TestBloc>(0, kNone, 1);
    pBloc->m_pActor = &m_Record;
    pBloc->m_bNeedsEnabledActor = true;
    Link({pNext});
    m_Actor.m_ui32Flags = 0;
    pBloc->Start();
    EXPECT_FALSE(pBloc->m_bEntered);
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_FALSE(m_Scene.IsInActiveList(pBloc));
    EXPECT_TRUE(Finished(pBloc));
    EXPECT_EQ(pNext->m_iStarts, 1);

    // An enabled actor, or a bloc that does not need one, starts as usual.
    pBloc->m_ui32Flags &= ~CKCinematicNode::kFlagFinished;
    m_Actor.m_ui32Flags = CKEntity::kEnabledBit;
    pBloc->Start();
    EXPECT_TRUE(pBloc->m_bEntered);
    pBloc->Reset();
    // The test takes the reset bloc out of the active list itself before starting it again.
    m_Scene.RemoveActiveNode(pBloc);
    m_Actor.m_ui32Flags = 0;
    pBloc->m_bNeedsEnabledActor = false;
    pBloc->Start();
    EXPECT_TRUE(pBloc->m_bEntered);
    // Still the one start from the disabled case: blocs that are merely running have not
    // propagated yet.
    EXPECT_EQ(pNext->m_iStarts, 1);
}

// A claim is on the actor, not on the record naming it, so a rival that reaches the same actor
// through another record is stopped too. Blocs that are not exclusive, or that hold another actor,
// keep running.
TEST_F(BlocTest, ExclusiveStartStopsTheOtherClaimsOnItsActorButNotItsStarter) {
    CKCinematicSceneData otherRecordSameActor, otherActorRecord;
    TestActor otherActor;
    otherRecordSameActor.m_pActor = &m_Actor;
    otherActorRecord.m_pActor = &otherActor;

    TestBloc* pClaimant = Add<TestBloc>();
    TestBloc* pStarter = Add<TestBloc>(0, kNone, 1);
    Link({pClaimant});
    TestBloc* pRival = Add<TestBloc>();
    TestBloc* pRivalByOtherRecord = Add<TestBloc>();
    TestBloc* pShared = Add<TestBloc>();
    TestBloc* pElsewhere = Add<TestBloc>();
    // One running bloc: the record it acts through, whether it claims its actor, and how many
    // stops the claim must bring it.
    struct Setup {
        TestBloc* bloc;
        CKCinematicSceneData* record;
        bool exclusive;
        int stops;
    };
    const Setup setups[] = {
        {pStarter, &m_Record, true, 0},
        {pRival, &m_Record, true, 1},
        {pRivalByOtherRecord, &otherRecordSameActor, true, 1},
        {pShared, &m_Record, false, 0},
        {pElsewhere, &otherActorRecord, true, 0},
    };
    // Started side by side first: each exclusive start would stop the ones before it.
    for (const Setup& s : setups) {
        s.bloc->m_pActor = s.record;
        s.bloc->Start();
        ASSERT_TRUE(s.bloc->m_bEntered);
    }
    // Exclusiveness is switched on only now, when all are running, so the claimant's start is the
    // first claim made.
    for (const Setup& s : setups) s.bloc->m_bExclusive = s.exclusive;
    pClaimant->m_pActor = &m_Record;
    pClaimant->m_bExclusive = true;
    // The finish starts the claimant as its successor, and that start makes the claim.
    pStarter->Finish();
    EXPECT_TRUE(pClaimant->m_bEntered);
    // The starter finished by itself; the others are as the table says.
    for (const Setup& s : setups) {
        // Its row says no stops, which the check below would read as still active, but its own
        // finish has already ended it.
        if (s.bloc == pStarter) continue;
        EXPECT_EQ(s.bloc->m_iStops, s.stops);
        EXPECT_EQ(s.bloc->IsActive(), s.stops == 0);
    }
    // The mark is set only while the others are being stopped; left standing, it would refuse
    // later exclusive starts.
    EXPECT_FALSE(m_Service.IsClaimInProgress());
}

// Here the claimant is started directly while the starter still runs. The starter is exclusive on
// the same actor, as the stopped rivals above were, and is spared because the claimant is among
// its successors.
TEST_F(BlocTest, StarterStillActiveKeepsRunning) {
    TestBloc* pClaimant = Add<TestBloc>();
    TestBloc* pStarter = Add<TestBloc>(0, kNone, 1);
    Link({pClaimant});
    for (TestBloc* p : {pClaimant, pStarter}) {
        p->m_pActor = &m_Record;
        p->m_bExclusive = true;
    }
    pStarter->Start();
    pClaimant->Start();
    EXPECT_TRUE(pClaimant->m_bEntered);
    EXPECT_EQ(pStarter->m_iStops, 0);
    EXPECT_TRUE(pStarter->IsActive());
}

// The mark stands for a claim that is still stopping its rivals, during which another exclusive
// start may not break in. Unlike the start with a disabled actor, this refusal starts no
// successors.
TEST_F(BlocTest, ExclusiveStartDuringAClaimIsRefused) {
    TestBloc* pNext = Add<TestBloc>();
    TestBloc* pBloc = Add<TestBloc>(0, kNone, 1);
    Link({pNext});
    pBloc->m_pActor = &m_Record;
    pBloc->m_bExclusive = true;
    m_Service.SetClaimInProgress(true);
    pBloc->Start();
    EXPECT_FALSE(pBloc->m_bEntered);
    EXPECT_FALSE(m_Scene.IsInActiveList(pBloc));
    EXPECT_EQ(pNext->m_iStarts, 0);
    // The refused start must leave the mark alone, since it belongs to the claim already under
    // way.
    EXPECT_TRUE(m_Service.IsClaimInProgress());
    m_Service.SetClaimInProgress(false);
}

// The scale is the length of each matrix row, not its diagonal: up is (0, 0, 3) and at is (0, 0.5,
// 0), whose diagonal entries are both 0, yet y must be 3 and z 0.5.
TEST_F(BlocTest, StartTakesTheActorNodesScale) {
    CNode node;
    CMatrix* pMatrix = node.GetModellingMatrix();
    ASSERT_NE(pMatrix, nullptr);
    pMatrix->m_Right = CVector3{2.0f, 0.0f, 0.0f};
    pMatrix->m_Up = CVector3{0.0f, 0.0f, 3.0f};
    pMatrix->m_At = CVector3{0.0f, 0.5f, 0.0f};
    m_Actor.m_pNode = &node;
    TestBloc* pBloc = Add<TestBloc>();
    pBloc->m_pActor = &m_Record;
    pBloc->Start();
    EXPECT_FLOAT_EQ(pBloc->m_ActorScale.x, 2.0f);
    EXPECT_FLOAT_EQ(pBloc->m_ActorScale.y, 3.0f);
    EXPECT_FLOAT_EQ(pBloc->m_ActorScale.z, 0.5f);
    // Without a node the next start must set the scale to 1 again instead of keeping the values of
    // the earlier run.
    m_Actor.m_pNode = nullptr;
    pBloc->Reset();
    m_Scene.RemoveActiveNode(pBloc);
    pBloc->Start();
    EXPECT_FLOAT_EQ(pBloc->m_ActorScale.x, 1.0f);
    EXPECT_FLOAT_EQ(pBloc->m_ActorScale.y, 1.0f);
}

// References: 1 the scene, 2 the actor record, 3 a kept object, 4 a sequence item.
class BlocRecordTest : public GraphRig {
protected:
    void SetUp() override {
        GraphRig::SetUp();
        m_Resolver.m_Objects = {{1, &m_Scene}, {2, &m_Record}, {3, &m_Kept}, {4, &m_Item}};
    }
    testdata::MapResolver m_Resolver;
    CKCinematicSceneData m_Record;
    TestBloc m_Kept;
    CKSekensMarker m_Item;
};

TEST_F(BlocRecordTest, ReadsAndWritesTheHead) {
    testdata::CinematicBlocHeadSpec spec;
    // Successors 2 and 3 are started and successor 4 is stopped: the starts end where the stops
    // begin, and the count of 3 covers both.
    spec.firstStart = 2, spec.firstStop = 4, spec.successorCount = 3;
    spec.actor = 2, spec.kept = 3, spec.sequenceItem = 4, spec.scene = 1;
    // 0xA7 has bits 0 and 2 set, which the load must drop as the active and finished bits: 0xA7
    // without 0x05 is the 0xA2 expected below. A loaded bloc thus never begins as running or done.
    spec.flags = 0xA7;
    spec.blendTime = 0.25f;
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::CinematicBlocHeadRecord(spec));
    TestBloc bloc;
    ASSERT_TRUE(scenetest::LoadRecord(&bloc, bytes, &m_Resolver));
    EXPECT_EQ(bloc.m_ui16FirstStartSuccessor, 2);
    EXPECT_EQ(bloc.m_ui16FirstStopSuccessor, 4);
    EXPECT_EQ(bloc.m_ui16SuccessorCount, 3);
    EXPECT_EQ(bloc.m_pActor, &m_Record);
    EXPECT_EQ(bloc.m_pKept, &m_Kept);
    EXPECT_EQ(bloc.m_pSequenceItem, &m_Item);
    EXPECT_EQ(bloc.m_pScene, &m_Scene);
    EXPECT_FLOAT_EQ(bloc.m_fBlendTime, 0.25f);
    // Loaded without the active and finished bits; saved as it now stands.
    EXPECT_EQ(bloc.m_ui32Flags, 0xA2u);
    testdata::MapRefWriter writer(m_Resolver);
    spec.flags = 0xA2;
    EXPECT_EQ(scenetest::SavedRecord(&bloc, &writer), testdata::RecordData(testdata::CinematicBlocHeadRecord(spec)));
}

TEST_F(BlocRecordTest, RefusesBadHeadsAndKeepsWhatItHad) {
    using Spec = testdata::CinematicBlocHeadSpec;
    // A spec that would load. Each case spoils one thing in it, or cuts the record short, so the
    // fault named must be due to that change.
    Spec good;
    good.scene = 1;
    good.actor = 2;
    // The wrong kinds are real references: 3 is a bloc, neither an actor record nor a sequence
    // item, and 2 is an actor record, not a scene. A reference that resolves is therefore not
    // enough; its type must fit as well.
    const RefusalCase<Spec> cases[] = {
        {"ends early", good, true, "ends early"},
        {"actor of another kind", With(good, [](Spec& s) { s.actor = 3; }), false, "no actor record"},
        {"item of another kind", With(good, [](Spec& s) { s.sequenceItem = 3; }), false, "no sequence item"},
        {"no scene", With(good, [](Spec& s) { s.scene = testdata::kNoRef; }), false, "no cinematic scene"},
        {"scene of another kind", With(good, [](Spec& s) { s.scene = 2; }), false, "no cinematic scene"},
        {"stops before starts", With(good, [](Spec& s) { s.firstStart = 2, s.firstStop = 1, s.successorCount = 3; }),
         false, "first stop 1"},
        {"negative blend", With(good, [](Spec& s) { s.blendTime = -1.0f; }), false, "blend time"},
        {"blend not a number", With(good, [](Spec& s) { s.blendTime = std::numeric_limits<float>::quiet_NaN(); }),
         false, "blend time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBloc bloc;
        // Values that no case's spec sets, so finding them again after the refusal shows that the
        // head was not partly taken over.
        bloc.m_ui16SuccessorCount = 7;
        bloc.m_fBlendTime = 2.0f;
        ExpectRefused(&bloc, testdata::RecordData(testdata::CinematicBlocHeadRecord(c.spec)), c.cut, &m_Resolver,
                      "cinematic bloc", c.fault);
        EXPECT_EQ(bloc.m_ui16SuccessorCount, 7);
        EXPECT_FLOAT_EQ(bloc.m_fBlendTime, 2.0f);
        EXPECT_EQ(bloc.m_pActor, nullptr);
    }
}

}  // namespace
}  // namespace cinematictest
