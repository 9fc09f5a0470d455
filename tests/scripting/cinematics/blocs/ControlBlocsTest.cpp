// The pause, start-event, camera and lock-unlock blocs.
#include <gtest/gtest.h>

#include <memory>

#include "cameras/service/CKSrvCamera.h"
#include "scripting/cinematics/blocs/BlocsRig.h"
#include "scripting/cinematics/blocs/CKControlCinematicBlocs.h"

namespace cinematictest {
namespace {

using Pause = CKPauseCinematicBloc;
using StartEvent = CKStartEventCinematicBloc;
using ManageCamera = CKManageCameraCinematicBloc;
using LockUnlock = CKLockUnlockCinematicBloc;

// ---------------------------------------------------------------- pause

class PauseBlocTest : public BlocsRig {};

// The expected counts fit a bloc that looks at the time left before it takes the frame off. With
// 0.25 s and frames of 0.1 s the time left goes 0.15, 0.05, -0.05, and the fourth update finds it
// used up and ends. A duration of 0 or below is used up from the start, yet the bloc still stays
// active until one update has run.
TEST_F(PauseBlocTest, EndsOnTheUpdateAfterItsTimeHasRunOut) {
    struct Case {
        float duration;
        int updates;  // the update that ends it, at 0.1 s a frame
    };
    for (const Case& c : {Case{0.0f, 1}, Case{0.25f, 4}, Case{-1.0f, 1}}) {
        SCOPED_TRACE(c.duration);
        TestBloc* pNext = Add<TestBloc>();
        Pause* pBloc = Add<Pause>(0, kNone, 1);
        Link({pNext});
        pBloc->m_fDuration = c.duration;
        pBloc->Start();
        // The cap of 10 lies well above the largest expected count, 4, so a bloc that did not end
        // would fail the count below instead of hanging the test.
        int n = 0;
        while (pBloc->IsActive() && n < 10) Tick(pBloc, 0.1f), ++n;
        EXPECT_EQ(n, c.updates);
        EXPECT_EQ(pNext->m_iStarts, 1);
        EXPECT_FLOAT_EQ(pBloc->m_fRemaining, c.duration) << "ready for the next start";
    }
}

TEST_F(PauseBlocTest, ARefusedStartStillSetsTheTime) {
    // Once and finished together make Start refuse. The time left is seeded with 0.5 so that the
    // 2.0 checked below has to come from Start, which therefore refills the time even when it does
    // not activate the bloc.
    Pause* pBloc = Add<Pause>(kNone, kNone, 0, kRuns | CKCinematicNode::kFlagOnce | CKCinematicNode::kFlagFinished);
    pBloc->m_fDuration = 2.0f;
    pBloc->m_fRemaining = 0.5f;
    pBloc->Start();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_FLOAT_EQ(pBloc->m_fRemaining, 2.0f);
}

// ---------------------------------------------------------------- start event

class StartEventBlocTest : public BlocsRig {
protected:
    StartEvent* MakeBloc() {
        StartEvent* p = Add<StartEvent>();
        // The list is a view of one pool slot in the trigger service. The operand it points at is
        // a fixture member, so it stays alive as long as the blocs that may signal it.
        CKObject** ppSlice = m_Events.ReservePoolSlice(1);
        ppSlice[0] = &m_Operand;
        // The bloc's m_Events is its own event list, while the fixture's m_Events is the recording
        // trigger service; the tests below use both names side by side.
        p->m_Events = CKEventList{ppSlice, 1};
        return p;
    }
    Thing m_Operand;
};

TEST_F(StartEventBlocTest, FiresItsListOncePerStartOnTheFirstUpdate) {
    StartEvent* pBloc = MakeBloc();
    pBloc->Start();
    EXPECT_TRUE(m_Events.m_Signals.empty()) << "not before the first update";
    Run(0.1f);
    EXPECT_EQ(m_Events.Count(pBloc->m_Events), 1);
    EXPECT_EQ(m_Events.m_Signals.back().sender, pBloc);
    EXPECT_FALSE(pBloc->IsActive());
    for (int i = 0; i < 3; ++i) Run(0.1f);
    EXPECT_EQ(m_Events.Count(pBloc->m_Events), 1);

    // The bloc has ended by now, so the scene is put back into its playing state by hand before
    // the start message. The two frames that follow then run in a playing scene, whatever the
    // earlier frames made of its state.
    m_Scene.m_ui16State = CKCinematicScene::kStatePlaying;
    pBloc->HandleMessage(CKCinematicNode::kMsgStart, nullptr);
    Run(0.1f);
    // The frame before this one fires; this one must add nothing, so the total is 2 and not 3.
    Run(0.1f);
    EXPECT_EQ(m_Events.Count(pBloc->m_Events), 2) << "once more for the second start";
}

// Start only arms the bloc and the signal belongs to the first update, so a stop in between drops
// it. The frame goes through the scene, as it would in play.
TEST_F(StartEventBlocTest, AStopBeforeTheUpdateFiresNothing) {
    StartEvent* pBloc = MakeBloc();
    pBloc->Start();
    pBloc->Stop();
    Run(0.1f);
    EXPECT_TRUE(m_Events.m_Signals.empty());
}

// ---------------------------------------------------------------- camera

class CameraBlocTest : public BlocsRig {
protected:
    void SetUp() override {
        BlocsRig::SetUp();
        // The registered service is read before the new one is built. SetUp has no call that
        // registers the new one, so a read after the construction could return the test's own
        // service, and TearDown would then restore a deleted object.
        m_pSavedCameras = CKYellowPages::GetSrvCamera();
        m_pCameras = std::make_unique<CKSrvCamera>();
    }
    // The base goes first because it destroys the blocs, which may still reach for the camera
    // service. After that the service can go, and the earlier pointer is put back last.
    void TearDown() override {
        BlocsRig::TearDown();
        m_pCameras.reset();
        CKYellowPages::SetSrvCamera(m_pSavedCameras);
    }
    // Fills in the values of a hand-over so that a test can recognise them in the service: a blend
    // of 0.5 s, the cosine curve and a target node to follow. The duration has an effect only
    // together with kFlagTimed.
    ManageCamera* MakeBloc(uint32_t a_ui32Flags, float a_fDuration = 1.0f) {
        m_pNext = Add<TestBloc>();
        ManageCamera* p = Add<ManageCamera>(0, kNone, 1, a_ui32Flags);
        Link({m_pNext});
        p->m_pCamera = &m_Camera;
        p->m_fBlendTime = 0.5f;
        p->m_ui8BlendCurve = CKSrvCamera::kCurveCosine;
        p->m_pTargetNode = &m_Target;
        p->m_fDuration = a_fDuration;
        return p;
    }
    // A frame whose time scale is 0: only the unscaled time moves.
    void FrozenTick(CKCinematicNode* a_pNode, float a_fRealDt) {
        // Slot 1 of the deltas holds the unscaled time and is written after Set, in the same order
        // as in Advance. m_fNow is left where it is, so the scaled clock really stands still.
        m_Timer.Set(m_fNow, 0.0f);
        m_Timer.m_afDelta[1] = a_fRealDt;
        a_pNode->Update(&m_Timer);
    }

    std::unique_ptr<CKSrvCamera> m_pCameras;
    TestCamera m_Camera;
    CNode m_Target;
    TestBloc* m_pNext = nullptr;

private:
    CKService* m_pSavedCameras = nullptr;
};

TEST_F(CameraBlocTest, HandsTheCameraOverOnceOnItsFirstUpdate) {
    // The flag is raised beforehand so that the check below can see the hand-over clear it.
    m_pCameras->m_ui32Flags |= CKSrvCamera::kTestBlendAngle;
    ManageCamera* pBloc = MakeBloc(kRuns);
    pBloc->Start();
    EXPECT_EQ(m_pCameras->m_pPendingCamera, nullptr) << "not before the first update";
    EXPECT_EQ(m_Camera.m_iRewinds, 0);
    Tick(pBloc, 0.1f);
    EXPECT_EQ(m_pCameras->m_pPendingCamera, &m_Camera);
    EXPECT_FLOAT_EQ(m_pCameras->m_fRequestedBlendTime, 0.5f);
    EXPECT_EQ(m_pCameras->m_ui8RequestedCurve, CKSrvCamera::kCurveCosine);
    EXPECT_FALSE(m_pCameras->m_ui32Flags & CKSrvCamera::kTestBlendAngle);
    EXPECT_EQ(m_pCameras->m_pFollowed, &m_Target) << "no actor: the target node is followed";
    EXPECT_EQ(m_Camera.m_iRewinds, 1);

    // No test line updates the camera service, so the request would stay pending. Clearing it by
    // hand makes a second request visible during the next five updates.
    m_pCameras->m_pPendingCamera = nullptr;
    for (int i = 0; i < 5; ++i) Tick(pBloc, 0.1f);
    EXPECT_EQ(m_pCameras->m_pPendingCamera, nullptr) << "handed over once";
    EXPECT_EQ(m_Camera.m_iRewinds, 1);
    EXPECT_TRUE(pBloc->IsActive()) << "neither timed nor waiting: it runs until stopped";
}

TEST_F(CameraBlocTest, ACurrentCameraIsNotAskedForAgainAndTheActorIsFollowed) {
    m_pCameras->m_pCurrentCamera = &m_Camera;
    TestActor actor;
    CNode actorNode;
    actor.m_pNode = &actorNode;
    // The actor is reached through the scene's record, and its node wins over the target node that
    // MakeBloc has set. The camera is already current, so no request is made, but the follow
    // target and the rewind still happen.
    CKCinematicSceneData record;
    record.m_pActor = &actor;
    ManageCamera* pBloc = MakeBloc(kRuns);
    pBloc->m_pActor = &record;
    pBloc->Start();
    Tick(pBloc, 0.1f);
    EXPECT_EQ(m_pCameras->m_pPendingCamera, nullptr);
    EXPECT_EQ(m_pCameras->m_pFollowed, &actorNode);
    EXPECT_EQ(m_Camera.m_iRewinds, 1);
    // The actor, its node and the record are locals, gone before TearDown runs, so the bloc is
    // stopped while they still exist.
    pBloc->Stop();
    m_pCameras->m_pCurrentCamera = nullptr;
}

// The first update does the hand-over and takes no time off. The next five bring 1.0 down through
// 0.75, 0.5, 0.25 and 0 to -0.25, and the sixth finds it below 0 and ends. Quarters are exact in
// floating point, so the step at exactly 0 is reliable. The scaled delta is 0 throughout; a
// countdown on it would not end.
TEST_F(CameraBlocTest, ATimedBlocCountsUnscaledTime) {
    ManageCamera* pBloc = MakeBloc(kRuns | ManageCamera::kFlagTimed, 1.0f);
    pBloc->Start();
    FrozenTick(pBloc, 0.25f);  // the hand-over
    for (int i = 0; i < 5; ++i) {
        FrozenTick(pBloc, 0.25f);
        ASSERT_TRUE(pBloc->IsActive()) << i;
    }
    FrozenTick(pBloc, 0.25f);
    EXPECT_FALSE(pBloc->IsActive()) << "once the time is below 0";
    EXPECT_EQ(m_pNext->m_iStarts, 1);
    EXPECT_EQ(m_pCameras->m_pPendingCamera, &m_Camera) << "the camera stays the service's";
}

// The camera's own answer decides here, not the clock: five updates pass with IsFinished false,
// and the first one after it turns true ends the bloc and starts the successor.
TEST_F(CameraBlocTest, ABlocWaitingForItsCameraEndsWhenTheCameraHasFinished) {
    ManageCamera* pBloc = MakeBloc(kRuns | ManageCamera::kFlagUntilCameraFinished);
    pBloc->Start();
    for (int i = 0; i < 5; ++i) Tick(pBloc, 0.1f);
    EXPECT_TRUE(pBloc->IsActive());
    m_Camera.m_bFinished = true;
    Tick(pBloc, 0.1f);
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_EQ(m_pNext->m_iStarts, 1);
}

TEST_F(CameraBlocTest, WithoutACameraATimedBlocOnlyWaits) {
    ManageCamera* pBloc = MakeBloc(kRuns | ManageCamera::kFlagTimed, 0.2f);
    pBloc->m_pCamera = nullptr;
    pBloc->Start();
    int n = 0;
    while (pBloc->IsActive() && n < 20) Tick(pBloc, 0.1f), ++n;
    // The first update still counts as the hand-over although there is no camera. The next three
    // take 0.2 to 0.1, 0 and -0.1, and the fifth finds it below 0.
    EXPECT_EQ(n, 5);
    EXPECT_EQ(m_pCameras->m_pPendingCamera, nullptr);
    EXPECT_EQ(m_pCameras->m_pFollowed, nullptr);
}

// No update has run, so the single rewind comes from Reset and not from a hand-over.
TEST_F(CameraBlocTest, AResetRewindsAndANotificationReachesTheCamera) {
    ManageCamera* pBloc = MakeBloc(kRuns);
    pBloc->Start();
    pBloc->Reset();
    EXPECT_FALSE(pBloc->IsActive());
    EXPECT_EQ(m_Camera.m_iRewinds, 1);
    pBloc->Notify(0);
    EXPECT_EQ(m_Camera.m_Notified, std::vector<int>{0});
}

// ---------------------------------------------------------------- lock and unlock

// An actor whose shadow component the scene keeps.
class ShadowedActor : public TestActor {
public:
    // The lookup answers for one class id and returns null for others, so the shadow checked below
    // must have been asked for under 1158.
    CKObject* GetComponent(uint32_t a_ui32ClassId) override { return a_ui32ClassId == 1158 ? &m_Shadow : nullptr; }
    Thing m_Shadow;
};

class LockBlocTest : public BlocsRig {
protected:
    void SetUp() override {
        BlocsRig::SetUp();
        m_Record.m_pActor = &m_Actor;
        m_OtherRecord.m_pActor = &m_Other;
        // The actor begins enabled, which makes the first run of the bloc a disable.
        m_Actor.m_ui32Flags = CKEntity::kEnabledBit;
    }
    // Starts a bloc that holds the record's actor. The exclusive mark is set after Start, so the
    // start itself runs with the mark at its default.
    TestBloc* Claim(CKCinematicSceneData* a_pRecord, bool a_bExclusive) {
        TestBloc* p = Add<TestBloc>();
        p->m_pActor = a_pRecord;
        p->Start();
        p->m_bExclusive = a_bExclusive;
        return p;
    }
    ShadowedActor m_Actor;
    TestActor m_Other;
    CKCinematicSceneData m_Record, m_OtherRecord;
};

// The bloc has no direction of its own: it flips the enabled bit it finds. On the disable it stops
// just the exclusive claim on the same record; the shared claim on that record and the exclusive
// one on the other record go on.
TEST_F(LockBlocTest, TwiceDisablesThenEnablesAndTheDisableStopsTheClaimsOnTheActor) {
    TestBloc* pClaim = Claim(&m_Record, true);
    TestBloc* pShared = Claim(&m_Record, false);
    TestBloc* pElsewhere = Claim(&m_OtherRecord, true);
    LockUnlock* pLock = Add<LockUnlock>();
    pLock->m_pActor = &m_Record;
    pLock->Start();
    ASSERT_TRUE(pLock->IsActive());
    Tick(pLock, 0.1f);
    EXPECT_FALSE(m_Actor.m_ui32Flags & CKEntity::kEnabledBit);
    EXPECT_FALSE(pLock->IsActive());
    EXPECT_EQ(pClaim->m_iStops, 1);
    EXPECT_FALSE(pClaim->IsActive());
    EXPECT_TRUE(pShared->IsActive());
    EXPECT_TRUE(pElsewhere->IsActive());
    EXPECT_EQ(m_Record.m_pShadow, nullptr);

    // The same bloc is started again with nothing changed by hand, so the enable follows from the
    // bit that the first run cleared.
    pLock->Start();
    Tick(pLock, 0.1f);
    EXPECT_TRUE(m_Actor.m_ui32Flags & CKEntity::kEnabledBit);
    EXPECT_EQ(m_Record.m_pShadow, &m_Actor.m_Shadow) << "enabled: the shadow is taken again";
    EXPECT_FALSE(pLock->IsActive());
    EXPECT_TRUE(pShared->IsActive());
}

TEST_F(LockBlocTest, TheLinkedEntityIsSwitchedInsteadOfTheActor) {
    Prop owner;
    // The owner begins disabled and the actor enabled. One run must set the owner's bit, and had
    // it flipped the actor instead, the actor would have lost its own.
    owner.m_ui32Flags = 0;
    m_Actor.m_pOwner = &owner;
    LockUnlock* pLock = Add<LockUnlock>();
    pLock->m_pActor = &m_Record;
    pLock->Start();
    Tick(pLock, 0.1f);
    EXPECT_TRUE(owner.m_ui32Flags & CKEntity::kEnabledBit);
    EXPECT_TRUE(m_Actor.m_ui32Flags & CKEntity::kEnabledBit) << "the actor itself is left alone";
    // The owner is a local and the actor a fixture member, so the link is cut before the owner
    // goes out of scope.
    m_Actor.m_pOwner = nullptr;
}

// The missing actor does not make Start refuse. The bloc becomes active, and its first update
// finds nothing to switch, ends it and starts the successor.
TEST_F(LockBlocTest, WithoutAnActorItEndsOnItsFirstUpdate) {
    TestBloc* pNext = Add<TestBloc>();
    LockUnlock* pLock = Add<LockUnlock>(0, kNone, 1);
    Link({pNext});
    pLock->Start();
    EXPECT_TRUE(pLock->IsActive());
    Tick(pLock, 0.1f);
    EXPECT_FALSE(pLock->IsActive());
    EXPECT_EQ(pNext->m_iStarts, 1);
}

}  // namespace
}  // namespace cinematictest
