// The orientable mirror among the real heroes: who may take the crank and when, the reach of
// the prompt, turning in rate mode, its light, and its record's refusals.
#include <algorithm>
#include <iterator>
#include <string>

#include "cameras/camera/CKCamera.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKYellowPages.h"
#include "core/objects/CKQueryBinding.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "puzzles/light/CKHkLightRay.h"
#include "puzzles/light/CKHkOrientableMirror.h"
#include "puzzles/light/CKLightMecaCpnt.h"
#include "puzzles/stones/StoneFixture.h"
#include "support/gameplay/FakeCameraService.h"
#include "writers/puzzles/LightRecords.h"
#include "support/gameplay/RecordingFxData.h"

namespace {

using stonetest::StoneFixture;

// Wires one mirror, its ray and their component into the stone heroes' world, with every reference
// resolved to a member of the fixture. SetUp places the nodes and loads the component; a test then
// adjusts Spec(), calls Start to load and activate ray and mirror, and drives the mirror through
// Use, Crank, Stick and RunMirror. No frame of the mirror runs by itself, so state changes between
// two calls come from messages or from ChangeState. The aim fixture further down reuses all of
// this with another component record and a turntable between mirror and ray.
class OrientableMirrorTest : public StoneFixture {
protected:
    // The six spots take 210 to 215, because SetUp registers REF_SPOTS + i for each of them, so a
    // new reference must stay clear of that run. REF_OPERAND is inherited.
    enum : int32_t {
        REF_COMPONENT = 200,
        REF_MIRROR = 201,
        REF_MIRROR_NODE = 202,
        REF_RAY = 203,
        REF_RAY_NODE = 204,
        REF_SPOTS = 210,  // the hot spot, the emit spot, the crank spot, the heroes' spots
        REF_MARKER = 220,
        REF_PIVOT = 221,
        REF_CAMERA = 222,
    };
    static constexpr float kAt[3] = {4.5f, 0.0f, 4.5f};

    void SetUp() override {
        StoneFixture::SetUp();
        m_Resolver.m_Objects[REF_COMPONENT] = &m_Component;
        m_Resolver.m_Objects[REF_MIRROR] = &m_Mirror;
        m_Resolver.m_Objects[REF_MIRROR_NODE] = &m_MirrorNode;
        m_Resolver.m_Objects[REF_RAY] = &m_Ray;
        m_Resolver.m_Objects[REF_RAY_NODE] = &m_RayNode;
        PlaceNode(m_MirrorNode, kAt[0], kAt[1], kAt[2]);
        // The ray's node hangs under the mirror's, so the beam turns with the mirror. The aim
        // fixture undoes this link and puts the turntable in between.
        m_MirrorNode.AddChild(&m_RayNode);
        for (int i = 0; i < kSpots; ++i) {
            m_aSpots[i].m_pTarget = &m_MirrorNode;
            m_Resolver.m_Objects[REF_SPOTS + i] = &m_aSpots[i];
        }
        m_aSpots[2].m_Position = {0, 0, -1};  // the crank spot, behind the mirror
        m_Resolver.m_Objects[REF_MARKER] = &m_Marker;
        m_Resolver.m_Objects[REF_PIVOT] = &m_Pivot;
        testdata::LightCpntSpec component;
        // This flag selects the rate mode, in which the stick gives a turning speed. The aim
        // fixture loads the component again without setting it, to get the absolute mode.
        component.directCrankInput = 1;
        component.aimMarker = REF_MARKER;
        // The marker has to be in the resolver by now, since the component's record names it by
        // reference.
        ASSERT_TRUE(Load(m_Component, testdata::LightCpntRecord(component)));
        m_Component.AfterLoad(0);
    }
    void TearDown() override {
        // The hooks are released before the nodes they were loaded with, and the base world goes
        // last.
        m_Mirror.Release();
        m_Ray.Release();
        m_Component.Release();
        m_MirrorNode.Release();
        m_Pivot.Release();
        m_Marker.Release();
        StoneFixture::TearDown();
    }
    // A valid record that each test bends to its need. The ranges are full widths, so the angles
    // run to half of them either way: 200 gives yaw -100 to 100 and 60 gives pitch -30 to 30. The
    // turn rates are degrees per second. Spots and animations are per hero and are kept at the
    // same length, here three. Each event list names one operand, and the tests count the firings
    // by list through m_Triggers.
    testdata::OrientableMirrorSpec Spec() const {
        testdata::OrientableMirrorSpec spec;
        spec.base.hook.node = REF_MIRROR_NODE;
        spec.base.component = REF_COMPONENT;
        spec.base.hotSpot = REF_SPOTS;
        spec.base.emitHotSpot = REF_SPOTS + 1;
        spec.base.onActivated.refs = {REF_OPERAND};
        spec.base.onDeactivated.refs = {REF_OPERAND};
        for (testdata::LightEventsSpec* pList : {&spec.onTargetLocked, &spec.onTargetLost, &spec.onGrab, &spec.onRelease})
            pList->refs = {REF_OPERAND};
        spec.ray = REF_RAY;
        spec.crankSpot = REF_SPOTS + 2;
        spec.heroSpots = {REF_SPOTS + 3, REF_SPOTS + 4, REF_SPOTS + 5};
        spec.heroAnims = {testdata::kNoRef, testdata::kNoRef, testdata::kNoRef};
        spec.yawRange = 200.0f;
        spec.pitchRange = 60.0f;
        spec.minTurnRate = 10.0f;
        spec.maxTurnRate = 90.0f;
        return spec;
    }
    // Ray and mirror name each other, the ray as its source and the mirror as its ray, so both are
    // loaded before either gets AfterLoad. A failed ASSERT in here ends this helper but not the
    // test that called it.
    void Start(const testdata::OrientableMirrorSpec& a_Spec) {
        testdata::LightRaySpec ray;
        ray.base.hook.node = REF_RAY_NODE;
        ray.base.component = REF_COMPONENT;
        ray.base.source = REF_MIRROR;
        ASSERT_TRUE(Load(m_Ray, testdata::LightRayRecord(ray)));
        ASSERT_TRUE(Load(m_Mirror, testdata::OrientableMirrorRecord(a_Spec)));
        // The casts give both pointers one type, without which the braced list could not be
        // deduced. The ray goes through all three calls before the mirror does.
        for (CKHkLightBase* pHook : {static_cast<CKHkLightBase*>(&m_Ray), static_cast<CKHkLightBase*>(&m_Mirror)}) {
            pHook->AfterLoad(0);
            pHook->ResetToInitial();
            pHook->ActivateIf(0);
        }
        ASSERT_EQ(m_Mirror.GetState(), CKHkOrientableMirror::STATE_IDLE);
    }
    // The result does not tell whether the hero was taken: a refused hero gets 0 as well. Tests
    // look at m_pUser and GetHolder for that.
    int Use(CKHkY6Hero& a_Hero) {
        CKObjectParam param(&a_Hero);
        return m_Mirror.HandleMessage(CKHkOrientableMirror::MSG_USE_OBJECT_BEGIN, &param);
    }
    // The hero at the crank, its stick held as given.
    void Crank(CKHkY6Hero& a_Hero) {
        ASSERT_EQ(Use(a_Hero), 0);
        ASSERT_EQ(m_Mirror.m_pUser, &a_Hero);
        // The states are stepped by hand, so the hero is at the crank at once, with no frames
        // spent on the approach or the grab.
        m_Mirror.ChangeState(CKHkOrientableMirror::STATE_GRAB);
        m_Mirror.ChangeState(CKHkOrientableMirror::STATE_CRANK);
    }
    // Keeps the pad's speed class in step with the axes: 2 for any deflection, even the -20 that
    // lies within the dead zone, and 0 when both are centred.
    void Stick(CKHkY6Hero& a_Hero, int16_t a_i16X, int16_t a_i16Y) {
        a_Hero.m_i16StickX = a_i16X;
        a_Hero.m_i16StickY = a_i16Y;
        a_Hero.m_ui8PadSpeedClass = (a_i16X || a_i16Y) ? 2 : 0;
    }
    void RunMirror(float a_fSeconds) {
        // The small tolerance keeps rounding in the summed steps from adding one frame too many. A
        // call with kStep runs exactly one frame.
        for (float t = 0; t < a_fSeconds - 1e-4f; t += kStep) m_Mirror.Update(NextFrame());
    }

    // Half a second at the top rate, then the hero leaves the crank.
    void TurnAndLeave(uint8_t a_ui8Reset) {
        testdata::OrientableMirrorSpec spec = Spec();
        spec.resetOnRelease = a_ui8Reset;
        // The speed of the swing back, apart from the cranking rate: 45 degrees at 45 a second
        // take one second, which the tests that follow rely on.
        spec.maxTurnSpeed = 45.0f;
        Start(spec);
        Crank(m_aHeroes[0]);
        Stick(m_aHeroes[0], 255, 0);
        RunMirror(0.5f);
        // 90 degrees a second for half a second gives 45.
        ASSERT_NEAR(m_Mirror.m_YawApproach.m_fValue, 45.0f, 1e-3f);
        Stick(m_aHeroes[0], 0, 0);
        EXPECT_EQ(m_Mirror.HandleMessage(CKHkOrientableMirror::MSG_LEAVE_CRANK, nullptr), 0);
        EXPECT_EQ(m_Mirror.GetState(), CKHkOrientableMirror::STATE_RELEASE);
        // Leaving starts the release but does not finish it. The event is due when the mirror
        // comes to rest, which ExpectLetGo checks.
        EXPECT_EQ(m_Triggers.Count(&m_Mirror.m_OnRelease), 0);
    }
    // Back at rest the hero is let go.
    void ExpectLetGo() {
        EXPECT_EQ(m_Mirror.GetState(), CKHkOrientableMirror::STATE_IDLE);
        EXPECT_EQ(m_Mirror.m_pUser, nullptr);
        EXPECT_EQ(m_aHeroes[0].GetHolder(), nullptr);
        // TurnAndLeave saw a count of 0, so exactly 1 here means the event fired once, during the
        // frames run since.
        EXPECT_EQ(m_Triggers.Count(&m_Mirror.m_OnRelease), 1);
    }

    // Must stand before m_aSpots, whose size it gives, and must cover the highest spot that Spec()
    // names, REF_SPOTS + 5.
    static constexpr int kSpots = 6;
    CKLightMecaCpnt m_Component;
    CNode m_Pivot;
    CKHkOrientableMirror m_Mirror;
    CKHkLightRay m_Ray;
    CNode m_MirrorNode;
    CNode m_RayNode;
    CNode m_Marker;
    CSGHotSpot m_aSpots[kSpots];
};

}  // namespace

TEST_F(OrientableMirrorTest, ASecondHeroCannotTakeTheCrankFromTheFirstInAnyUseState) {
    Start(Spec());
    CKHkY6Hero& first = m_aHeroes[0];
    CKHkY6Hero& second = m_aHeroes[1];
    ASSERT_EQ(Use(first), 0);
    ASSERT_EQ(first.GetHolder(), &m_Mirror);
    // STATE_CRANK comes last, so the message that ends the use is sent from the crank.
    for (uint8_t ui8State : {CKHkOrientableMirror::STATE_APPROACH, CKHkOrientableMirror::STATE_GRAB,
                             CKHkOrientableMirror::STATE_RELEASE, CKHkOrientableMirror::STATE_CRANK}) {
        SCOPED_TRACE(int(ui8State));
        // A state is forced only when the mirror is not in it yet, so that none is entered a
        // second time.
        if (m_Mirror.GetState() != ui8State) m_Mirror.ChangeState(ui8State);
        EXPECT_EQ(Use(second), 0);
        EXPECT_EQ(m_Mirror.GetState(), ui8State);
        EXPECT_EQ(m_Mirror.m_pUser, &first);
        EXPECT_EQ(first.GetHolder(), &m_Mirror) << "the first hero is still held";
        EXPECT_EQ(second.GetHolder(), nullptr);
    }
    // Letting go ends the hold of the one held.
    CKObjectParam param(&first);
    // No frame is run after this message: the hold ends and the mirror is idle again as soon as it
    // is handled, and the next hero can be taken at once.
    EXPECT_EQ(m_Mirror.HandleMessage(CKHkOrientableMirror::MSG_USE_OBJECT_END, &param), 0);
    EXPECT_EQ(first.GetHolder(), nullptr);
    EXPECT_EQ(m_Mirror.GetState(), CKHkOrientableMirror::STATE_IDLE);
    EXPECT_EQ(Use(second), 0);
    EXPECT_EQ(m_Mirror.m_pUser, &second);
}

TEST_F(OrientableMirrorTest, AHeroPastThePerHeroArraysIsNotTaken) {
    testdata::OrientableMirrorSpec spec = Spec();
    // One entry in each array leaves room for hero index 0 alone. Hero 1 is one past the end, and
    // taking it would read beyond both arrays.
    spec.heroSpots = {REF_SPOTS + 3};
    spec.heroAnims = {testdata::kNoRef};
    Start(spec);
    ASSERT_EQ(m_aHeroes[1].GetHeroIndex(), 1);
    EXPECT_EQ(Use(m_aHeroes[1]), 0);
    EXPECT_EQ(m_Mirror.m_pUser, nullptr);
    EXPECT_EQ(m_aHeroes[1].GetHolder(), nullptr);
    // The refusal must leave the mirror free, so the hero that does have a slot is still taken.
    EXPECT_EQ(Use(m_aHeroes[0]), 0);
    EXPECT_EQ(m_Mirror.m_pUser, &m_aHeroes[0]);
}

TEST_F(OrientableMirrorTest, TheStickAtFullDeflectionTurnsByTheMaximumRateUpToHalfTheRange) {
    Start(Spec());
    CKHkY6Hero& leader = m_aHeroes[0];
    ASSERT_TRUE(leader.IsLeader());
    Crank(leader);
    const struct {
        int16_t x, y;
        float seconds, yaw, pitch;
    } moves[] = {
        {255, 0, 1.0f, 90.0f, 0.0f},     // one second at the top rate
        {255, 0, 1.0f, 100.0f, 0.0f},    // stopped at half the yaw range
        {0, -255, 0.2f, 100.0f, 18.0f},  // the stick up raises the pitch
        {0, -255, 1.0f, 100.0f, 30.0f},  // to half the pitch range
        {-20, 0, 1.0f, 90.0f, 30.0f},    // within the dead zone: the least rate
        {0, 0, 1.0f, 90.0f, 30.0f},      // at rest nothing turns
    };
    // The rows build on each other, each starting from the angles the one before left. The second
    // would reach 180 but stops at 100; the fifth goes back from 100 at 10 degrees a second to 90.
    for (const auto& move : moves) {
        SCOPED_TRACE(std::to_string(move.x) + " " + std::to_string(move.y));
        Stick(leader, move.x, move.y);
        RunMirror(move.seconds);
        EXPECT_NEAR(m_Mirror.m_YawApproach.m_fValue, move.yaw, 1e-3f);
        // In rate mode the target moves along with the value, so nothing is left to turn once the
        // stick is let go.
        EXPECT_NEAR(m_Mirror.m_YawApproach.m_fTarget, move.yaw, 1e-3f);
        EXPECT_NEAR(m_Mirror.m_PitchApproach.m_fValue, move.pitch, 1e-3f);
        EXPECT_EQ(m_Mirror.GetState(), CKHkOrientableMirror::STATE_CRANK);
    }
    // Half-way out of the dead zone: half-way between the two rates.
    m_Mirror.m_YawApproach = {0, 0, 0};
    // The stick is at 20 + 117 = 137. That is 117/235 of the way from the dead zone to full
    // deflection, so the rate is 10 + 0.498 * 80, about 49.8. The integer halving costs that bit
    // against 50, hence the wide tolerance of 0.2.
    Stick(leader, int16_t(20 + (255 - 20) / 2), 0);
    RunMirror(1.0f);
    EXPECT_NEAR(m_Mirror.m_YawApproach.m_fValue, 10.0f + 0.5f * 80.0f, 0.2f);
}

// The pairs of points bracket the limits: 0.5 up or down is still in and 0.51 is out; 1.5 behind
// is in and 1.6 is out. The point 1.2 to the side is accepted though it lies about 1.56 from the
// crank spot, while the refused one at 1.6 behind lies just 0.6 from it, so closeness to that spot
// does not decide.
TEST_F(OrientableMirrorTest, TheCrankIsInReachUpToHalfAUnitAboveOrBelow) {
    Start(Spec());
    // The mirror faces +z: heroes come from behind it.
    const struct {
        float x, y, z;
        bool reach;
    } points[] = {{0, 0.5f, -1, true},  {0, 0.51f, -1, false}, {0, -0.5f, -1, true}, {0, -0.51f, -1, false},
                  {0, 0, -1.5f, true},  {0, 0, -1.6f, false},  {1.2f, 0, 0, true},   {0, 0, 1, false}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z));
        EXPECT_EQ(m_Mirror.InReach({kAt[0] + p.x, kAt[1] + p.y, kAt[2] + p.z}), p.reach);
    }
}

TEST_F(OrientableMirrorTest, SettledLightSwitchesItsRayWhichNeverAsksToForceIt) {
    Start(Spec());
    testdata::RecordingFxData lit, beam;  // note where the mirror asks them to play
    m_Mirror.m_pLitFxData = &lit;
    m_Mirror.m_pBeamFxData = &beam;
    CKHkLightRay* pIncoming = &m_Ray;  // any light hook will do as the sender
    // The sender's light is made to end at the mirror's hot spot before the contact is sent; the
    // marker test prepares its contact in the same way.
    pIncoming->m_vLightEnd = m_Mirror.HotSpotPosition();
    EXPECT_EQ(CKHkLightBase::SendContact(&m_Mirror, CKLightContact::ARRIVED, pIncoming), 0);
    // SendContact gives 0 for a contact that is accepted and 1 for one that is refused. The
    // accepted one takes effect at once, with no frame run in between.
    EXPECT_TRUE(m_Ray.IsEmitting());
    EXPECT_TRUE(m_Mirror.IsActivated());
    EXPECT_TRUE(m_Mirror.IsEmitting());
    EXPECT_EQ(m_Triggers.Count(&m_Mirror.m_OnActivated), 1);
    // Its lit effect plays at the hot spot, its beam's on the ray's node.
    const CVector3 hot = m_Mirror.HotSpotPosition();
    EXPECT_EQ(lit.m_iPlaced, 1);
    EXPECT_TRUE(lit.m_At.IsWithinDistance(&hot, 1e-5f));
    EXPECT_EQ(beam.m_pTarget, static_cast<CKObject*>(&m_RayNode));
    // The ray is already on: more light is not accepted, forced or not.
    EXPECT_EQ(CKHkLightBase::SendContact(&m_Mirror, CKLightContact::ARRIVED, pIncoming), 1);
    EXPECT_EQ(CKHkLightBase::SendContact(&m_Mirror, CKLightContact::FORCED, pIncoming), 1);
    // Its ray reaching something: the mirror does not object, so its rays are never forced on.
    CVector3 point{0, 0, 0};
    // A reach carries a pointer to the point that was hit. With a null pointer it reports that the
    // target was lost, as the locking test uses it.
    CKLightReach reach(&point);
    EXPECT_EQ(m_Mirror.HandleMessage(CKHkLightBase::MSG_LIGHT_REACH, &reach), 0);
    EXPECT_EQ(CKHkLightBase::SendContact(&m_Mirror, CKLightContact::LEFT, pIncoming), 0);
    EXPECT_FALSE(m_Ray.IsEmitting());
    EXPECT_FALSE(m_Mirror.IsActivated());
    EXPECT_EQ(m_Triggers.Count(&m_Mirror.m_OnDeactivated), 1);
    // Both recorders are locals and end with this test body, while the mirror is released later in
    // TearDown, so it must not keep pointing at them.
    m_Mirror.m_pLitFxData = m_Mirror.m_pBeamFxData = nullptr;
}

TEST_F(OrientableMirrorTest, TheQueriesAnswerTheHeldHeroAndItsIndex) {
    Start(Spec());
    CKQueryBinding held, index;
    // The ids have to be set before BindQuery, which goes by them.
    held.m_ui32QueryId = CKHkOrientableMirror::QUERY_HELD;
    index.m_ui32QueryId = CKHkOrientableMirror::QUERY_HERO_INDEX;
    ASSERT_EQ(m_Mirror.BindQuery(&held, 0), 0);
    ASSERT_EQ(m_Mirror.BindQuery(&index, 0), 0);
    EXPECT_FALSE(held.Evaluate(&m_Mirror, 0));
    EXPECT_EQ(index.GetInt(&m_Mirror, 0), -1);
    // Hero 1 is used rather than hero 0, so that its index differs from a plain zero as well as
    // from the -1 given when nobody is held.
    ASSERT_EQ(Use(m_aHeroes[1]), 0);
    EXPECT_TRUE(held.Evaluate(&m_Mirror, 0));
    EXPECT_EQ(index.GetInt(&m_Mirror, 0), 1);
}

TEST_F(OrientableMirrorTest, BadMirrorRecordsAreRefused) {
    // Each case spoils one thing in an otherwise valid record. The shapes capture nothing, which
    // lets them convert to plain function pointers. The dead zone of 255 is refused because the
    // rate is spread over 255 minus the dead zone: that is 235 for a zone of 20 but 0 here.
    const struct {
        const char* what;
        void (*shape)(testdata::OrientableMirrorSpec*);
        const char* message;
    } cases[] = {
        {"more heroes than slots",
         [](testdata::OrientableMirrorSpec* s) {
             // Both arrays grow together, so it is the number of heroes that is refused and not a
             // difference between the two lengths.
             s->heroSpots.assign(13, REF_SPOTS + 3);
             s->heroAnims.assign(13, testdata::kNoRef);
         },
         "more heroes"},
        {"a count past the arrays", [](testdata::OrientableMirrorSpec* s) { s->heroCount = 200; }, "more heroes"},
        {"a dead zone with no travel", [](testdata::OrientableMirrorSpec* s) { s->deadZone = 255; }, "dead zone"},
        {"a glow curve without period",
         [](testdata::OrientableMirrorSpec* s) {
             s->glowCurve = {{0.0f, 1.0f}};
             s->glowPeriod = 0.0f;
         },
         "period"},
        {"a curve longer than the record", [](testdata::OrientableMirrorSpec* s) { s->curveCount = 50000; },
         "glow curve"},
        {"a negative range", [](testdata::OrientableMirrorSpec* s) { s->yawRange = -1.0f; }, "negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this an earlier message could pass for this case's own: the first two cases both
        // look for "more heroes".
        ClearLastRecordError();
        testdata::OrientableMirrorSpec spec = Spec();
        c.shape(&spec);
        // A new mirror for each case, so the empty fields checked below cannot come from, or be
        // hidden by, another load.
        CKHkOrientableMirror mirror;
        EXPECT_FALSE(Load(mirror, testdata::OrientableMirrorRecord(spec)));
        EXPECT_NE(std::string(LastRecordError()).find(c.message), std::string::npos) << LastRecordError();
        // A refused record must leave nothing half loaded: no hero count, no array and no node.
        EXPECT_EQ(mirror.m_ui8HeroCount, 0u);
        EXPECT_EQ(mirror.m_ppHeroSpots, nullptr);
        EXPECT_EQ(mirror.GetNode(), nullptr);
    }
}

TEST_F(OrientableMirrorTest, LeavingTheCrankSwingsBackAtTheApproachSpeedWhenTheMirrorResetsOnRelease) {
    TurnAndLeave(1);
    RunMirror(0.5f);
    // Half a second at 45 degrees a second takes 22.5 off the 45.
    EXPECT_NEAR(m_Mirror.m_YawApproach.m_fValue, 22.5f, 1e-3f);
    EXPECT_EQ(m_Mirror.GetState(), CKHkOrientableMirror::STATE_RELEASE) << "the hero waits for the swing";
    // The swing needs one full second in all; the extra frame gives the mirror time to see that it
    // is at rest and let the hero go.
    RunMirror(0.5f + kStep);
    EXPECT_NEAR(m_Mirror.m_YawApproach.m_fValue, 0.0f, 1e-3f);
    ExpectLetGo();
}

TEST_F(OrientableMirrorTest, LeavingTheCrankKeepsTheAnglesOtherwise) {
    TurnAndLeave(0);
    // With no swing to wait for, the release still ends by itself and the angle stays where the
    // hero left it.
    RunMirror(1.0f);
    EXPECT_NEAR(m_Mirror.m_YawApproach.m_fValue, 45.0f, 1e-3f);
    ExpectLetGo();
}

TEST_F(OrientableMirrorTest, TheAimMarkerShowsOnlyForTheLeaderAtTheCrankAndNeverPastItsReach) {
    testdata::OrientableMirrorSpec spec = Spec();
    spec.markerReach = 8.0f;
    spec.markerBack = 0.5f;
    Start(spec);
    // Frozen means hidden here. Starting from that state, an unfrozen marker later on can be put
    // down to the mirror.
    m_Marker.SetFrozen(true);
    m_Ray.m_vLightEnd = m_Mirror.HotSpotPosition();
    ASSERT_EQ(CKHkLightBase::SendContact(&m_Mirror, CKLightContact::ARRIVED, &m_Ray), 0);
    // One timer serves both hooks in each frame, the mirror first and then its ray. Calling
    // NextFrame for each would advance the time twice.
    auto frames = [&](int a_iCount) {
        for (int i = 0; i < a_iCount; ++i) {
            CKTimer* pFrame = NextFrame();
            m_Mirror.Update(pFrame);
            m_Ray.Update(pFrame);
        }
    };
    frames(3);
    EXPECT_TRUE(m_Marker.IsFrozen()) << "nobody cranks: no marker";
    Crank(m_aHeroes[0]);
    frames(3);
    ASSERT_FALSE(m_Marker.IsFrozen());
    CVector3 origin{}, up{};
    ASSERT_TRUE(m_Ray.BeamOrigin(&origin, &up));
    // The beam runs its full range of 20: the marker stops at its reach.
    const CVector3 at = m_Marker.GetModellingMatrix()->m_Pos;
    // The marker stands 8 units along the beam's up axis from its origin. The markerBack of 0.5 is
    // not taken off the reach: the distance is 8 and not 7.5.
    EXPECT_NEAR(at.x, origin.x + 8.0f * up.x, 1e-3f);
    EXPECT_NEAR(at.y, origin.y + 8.0f * up.y, 1e-3f);
    EXPECT_NEAR(at.z, origin.z + 8.0f * up.z, 1e-3f);
    EXPECT_EQ(m_Component.m_pAimMarkerOwner, &m_Mirror);
    // The hero leaves: the marker goes.
    CKObjectParam param(&m_aHeroes[0]);
    m_Mirror.HandleMessage(CKHkOrientableMirror::MSG_USE_OBJECT_END, &param);
    // The marker is checked after one more frame of mirror and ray, not straight after the
    // message.
    frames(1);
    EXPECT_TRUE(m_Marker.IsFrozen());
}

TEST_F(OrientableMirrorTest, ItsRayReachingATargetLocksItWhileCrankedAndLosingItIsTold) {
    Start(Spec());
    CVector3 point{1, 2, 3};
    CKLightReach reach(&point), lost(nullptr);
    // Nobody at the crank: nothing to lock.
    EXPECT_EQ(m_Mirror.HandleMessage(CKHkLightBase::MSG_LIGHT_REACH, &reach), 0);
    EXPECT_EQ(m_Triggers.Count(&m_Mirror.m_OnTargetLocked), 0);
    Crank(m_aHeroes[0]);
    // The ray reports its target again and again while it stays on it. The kLocked flag remembers
    // the first report, so the event fires on the change and not on each message.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_Mirror.HandleMessage(CKHkLightBase::MSG_LIGHT_REACH, &reach), 0);
    EXPECT_EQ(m_Triggers.Count(&m_Mirror.m_OnTargetLocked), 1) << "locked once while the target stays";
    EXPECT_TRUE(m_Mirror.m_ui8CrankFlags & CKHkOrientableMirror::kLocked);
    EXPECT_EQ(m_Mirror.HandleMessage(CKHkLightBase::MSG_LIGHT_REACH, &lost), 0);
    EXPECT_EQ(m_Triggers.Count(&m_Mirror.m_OnTargetLost), 1);
    EXPECT_FALSE(m_Mirror.m_ui8CrankFlags & CKHkOrientableMirror::kLocked);
    // The same holds for the loss: with the flag already cleared, a second loss is accepted but
    // fires nothing.
    EXPECT_EQ(m_Mirror.HandleMessage(CKHkLightBase::MSG_LIGHT_REACH, &lost), 0);
    EXPECT_EQ(m_Triggers.Count(&m_Mirror.m_OnTargetLost), 1);
}

// The absolute mode: the crank's actions set the angles the mirror turns to, and a target its
// ray reaches holds the aim and draws the mirror onto it.
class OrientableMirrorAimTest : public OrientableMirrorTest {
protected:
    // A game whose crank actions the test holds down.
    class CrankGame : public stonetest::Game {
    public:
        // Actions 10 to 13 map to entries 0 to 3: left, right, up and down, in the order that
        // Actions fills them. The value is the depth of the press, up to 255, and any other action
        // reads as not pressed.
        uint8_t IsActionDown(int32_t a_i32Action, int) override {
            return a_i32Action >= 10 && a_i32Action <= 13 ? m_aui8Down[a_i32Action - 10] : 0;
        }
        bool WasActionTriggered(int32_t a_i32Action, int) override {
            return a_i32Action >= 10 && a_i32Action <= 13 && m_abTriggered[a_i32Action - 10];
        }
        bool IsAxisYInverted() override { return m_bInvertY; }
        uint8_t m_aui8Down[4] = {};
        bool m_abTriggered[4] = {};
        bool m_bInvertY = false;
    };

    void SetUp() override {
        OrientableMirrorTest::SetUp();
        // The heroes, enemies and mechanisms that the base SetUp gave to m_Game are shared by
        // pointer, so this has to come after that call and before the game manager is switched.
        m_Crank.m_pHeroes = m_Game.m_pHeroes;
        m_Crank.m_pEnemies = m_Game.m_pEnemies;
        m_Crank.m_pMeca = m_Game.m_pMeca;
        CKYellowPages::SetGameManager(&m_Crank);
        // The actions drive it; its ray turns with a turntable, level and at first along -z.
        testdata::LightCpntSpec component;
        component.aimMarker = REF_MARKER;
        // This second load replaces the component record of the base fixture, and with it the
        // direct crank input.
        ASSERT_TRUE(Load(m_Component, testdata::LightCpntRecord(component)));
        m_Component.AfterLoad(0);
        // The chain becomes mirror, turntable, ray node, so yaw applied to the turntable carries
        // the beam while the mirror's own node can stay still.
        m_MirrorNode.RemoveChild(&m_RayNode);
        m_MirrorNode.AddChild(&m_Pivot);
        m_Pivot.AddChild(&m_RayNode);
        m_aSpots[1].m_pTarget = &m_Pivot;
        // A quarter turn back about x (0.7071 is the sine and cosine of half of 90 degrees). It
        // lays the up axis, along which the beam runs, down onto -z.
        m_aSpots[1].m_Rotation = CQuaternion{-0.70710678f, 0.0f, 0.0f, 0.70710678f};
    }
    void TearDown() override {
        // The base TearDown must find its own game in place again, and m_Crank ends with this
        // fixture.
        CKYellowPages::SetGameManager(&m_Game);
        OrientableMirrorTest::TearDown();
    }
    testdata::OrientableMirrorSpec AimSpec() const {
        testdata::OrientableMirrorSpec spec = Spec();
        spec.yawPivot = REF_PIVOT;
        return spec;
    }
    void Actions(uint8_t a_ui8Left, uint8_t a_ui8Right, uint8_t a_ui8Up, uint8_t a_ui8Down) {
        const uint8_t aui8Down[4] = {a_ui8Left, a_ui8Right, a_ui8Up, a_ui8Down};
        std::copy(std::begin(aui8Down), std::end(aui8Down), m_Crank.m_aui8Down);
    }
    // How far the point lies across from the mirror's beam, seen from above (the beam starts a
    // little over the turntable, which the aim's elevation does not take in).
    float MissBy(const CVector3& a_Point) {
        // The mirror may have turned since the matrices were last worked out, and the beam's
        // origin and direction are read through its nodes.
        m_MirrorNode.UpdateWorldMatrix();
        CVector3 origin{}, up{};
        // An EXPECT, because ASSERT needs a function that returns nothing.
        EXPECT_TRUE(m_Ray.BeamOrigin(&origin, &up));
        up.y = 0.0f;
        // Dropping the height shortens the direction, and the dot product below gives a distance
        // along the beam only with a unit vector. The beam must not be vertical, or nothing would
        // be left to normalise.
        Vector3Normalize(&up);
        CVector3 to;
        Vector3Subtract(&to, &a_Point, &origin);
        to.y = 0.0f;
        // Raising the origin to the point's height makes the final distance purely horizontal. A
        // point 3 along the beam and 1 beside it has its closest point at 3 and misses by 1.
        origin.y = a_Point.y;
        CVector3 closest;
        Vector3AddScaled(&closest, &origin, &up, Vector3Dot(&to, &up));
        Vector3Subtract(&to, &a_Point, &closest);
        return Vector3Length(&to);
    }

    CrankGame m_Crank;
};

TEST_F(OrientableMirrorAimTest, TheCrankActionsSetTheTargetAnglesBeyondTheThreshold) {
    Start(AimSpec());
    Crank(m_aHeroes[0]);
    // Half ranges: yaw 100, pitch 30; the input threshold 1 degree.
    const struct {
        uint8_t left, right, up, down;
        bool triggered, invertY;
        float yaw, pitch;
    } cases[] = {
        {255, 0, 0, 0, false, false, 100.0f, 0.0f},
        {255, 0, 0, 0, true, false, 100.0f, 0.0f},  // a fresh press counts its trigger off both sides
        {0, 51, 0, 0, false, false, -20.0f, 0.0f},
        {0, 52, 0, 0, false, false, -20.0f, 0.0f},  // less than a degree away: kept
        {0, 0, 255, 0, false, false, 0.0f, -30.0f},
        {0, 0, 0, 255, false, false, 0.0f, 30.0f},
        {0, 0, 0, 255, false, true, 0.0f, -30.0f},  // the pitch axis inverted
    };
    // The targets carry over from row to row. A press of 51 is 51/255 of 100, so 20 degrees; 52
    // would be about 20.4, less than the threshold of 1 away from the -20 already set, so -20
    // stays. Left and down count as positive, and inverting the axis turns the sign of the pitch.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right) + " " + std::to_string(c.up) + " " +
                     std::to_string(c.down));
        Actions(c.left, c.right, c.up, c.down);
        m_Crank.m_abTriggered[0] = c.triggered;
        m_Crank.m_bInvertY = c.invertY;
        // One frame is enough, as the targets are checked and not the angles that follow them.
        RunMirror(kStep);
        EXPECT_NEAR(m_Mirror.m_YawApproach.m_fTarget, c.yaw, 1e-3f);
        EXPECT_NEAR(m_Mirror.m_PitchApproach.m_fTarget, c.pitch, 1e-3f);
    }
}

TEST_F(OrientableMirrorAimTest, ATargetTheRayReachesHoldsTheAimAndTheMirrorTurnsOntoIt) {
    Start(AimSpec());
    Crank(m_aHeroes[0]);
    RunMirror(kStep);
    CVector3 origin{}, up{};
    ASSERT_TRUE(m_Ray.BeamOrigin(&origin, &up));
    ASSERT_NEAR(up.y, 0.0f, 1e-4f) << "a level beam";
    // A target 6 units off, turned 40 degrees from the beam at rest, at the beam's height.
    CMatrix turn;
    turn.SetIdentity();
    turn.m_Up = up;
    // The beam's direction is carried as the up axis of a matrix that starts as the identity, so
    // turning the matrix about y swings that direction by 40 degrees and keeps it level.
    turn.RotateAroundPoint(&CVector3::Zero, &CVector3::YAxis, 40.0f);
    CVector3 point;
    Vector3AddScaled(&point, &origin, &turn.m_Up, 6.0f);
    // At 6 units and 40 degrees the miss is about 6 * sin 40 = 3.9.
    ASSERT_GT(MissBy(point), 1.0f) << "not on the beam at rest";

    CNode target;
    PlaceNode(target, point.x, point.y, point.z);
    CSGHotSpot hot;
    hot.m_pTarget = &target;
    CKHkLightRay candidate;
    // The candidate is never loaded from a record; its hot spot and capture radius are set by
    // hand.
    candidate.m_pHotSpot = &hot;
    candidate.m_fCaptureRadius = 0.5f;
    CKLightReach reach(&point);
    EXPECT_EQ(m_Mirror.HandleMessage(CKHkLightBase::MSG_LIGHT_REACH, &reach), 0);
    // In this mode the first reach does not lock yet, unlike in rate mode: the mirror has still to
    // turn onto the target.
    EXPECT_TRUE(m_Mirror.m_ui8CrankFlags & CKHkOrientableMirror::kSnapPending);
    EXPECT_FALSE(m_Mirror.m_ui8CrankFlags & CKHkOrientableMirror::kLocked);

    // Input that keeps the beam on the target is held there: the mirror turns onto it.
    m_Ray.m_pCandidate = &candidate;
    // 255 * 41 / 100 is 104, which asks for 104/255 of 100, about 40.8 degrees. At 6 units that
    // passes some 0.08 from the target: inside the capture radius of 0.5 but outside the 0.05
    // checked below. So the check holds only if the mirror turned onto the target and did not just
    // follow the input.
    Actions(uint8_t(255 * 41 / 100), 0, 0, 0);
    RunMirror(1.5f);
    EXPECT_LT(MissBy(point), 0.05f) << "turned onto the target";
    EXPECT_EQ(m_Mirror.HandleMessage(CKHkLightBase::MSG_LIGHT_REACH, &reach), 0);
    EXPECT_TRUE(m_Mirror.m_ui8CrankFlags & CKHkOrientableMirror::kLocked);
    EXPECT_EQ(m_Triggers.Count(&m_Mirror.m_OnTargetLocked), 1);

    // Input that turns the beam off it is taken.
    Actions(0, 255, 0, 0);
    RunMirror(kStep);
    // Full right asks for -100, and the target angle jumps there within one frame: the hold on the
    // aim has ended.
    EXPECT_NEAR(m_Mirror.m_YawApproach.m_fTarget, -100.0f, 1e-3f);
    // m_Ray outlives the candidate, a local of this test, and is released in TearDown, so the link
    // is cut by hand.
    m_Ray.m_pCandidate = nullptr;
    candidate.m_pHotSpot = nullptr;
}

TEST_F(OrientableMirrorTest, WhileTheLeaderCranksItsCurrentCameraIsDrawnAlongTheBeam) {
    CKCamera camera;
    testdata::FakeCameraService service;
    CKYellowPages::SetSrvCamera(&service);
    m_Resolver.m_Objects[REF_CAMERA] = &camera;
    testdata::OrientableMirrorSpec spec = Spec();
    spec.camera = REF_CAMERA;
    spec.cameraReach = 10.0f;
    Start(spec);
    // The beam runs 30 units along -z from the mirror: the camera is drawn to 10 along it.
    m_Ray.m_vLightEnd = CVector3{kAt[0], kAt[1], kAt[2] - 30.0f};
    const CVector3 start{kAt[0] + 6.0f, kAt[1], kAt[2] - 10.0f};
    camera.m_Position = start;
    const CVector3 target{kAt[0], kAt[1], kAt[2] - 10.0f};
    Crank(m_aHeroes[0]);
    RunMirror(0.5f);
    // The camera named in the record is not moved unless the camera service reports it as the
    // current one.
    EXPECT_EQ(camera.m_Position.x, start.x) << "not the current camera: left alone";
    service.m_pCurrentCamera = &camera;
    RunMirror(kStep);
    EXPECT_NEAR(camera.m_Position.x, start.x - 20.0f * kStep, 1e-3f) << "20 units a second";
    // Half a second at 20 units a second covers 10, more than the rest of the 6 units, so this
    // also shows that the camera stops at its place and does not run past it.
    RunMirror(0.5f);
    EXPECT_NEAR(camera.m_Position.x, target.x, 1e-3f);
    EXPECT_NEAR(camera.m_Position.z, target.z, 1e-3f);
    // Nobody at the crank: it stays.
    CKObjectParam param(&m_aHeroes[0]);
    m_Mirror.HandleMessage(CKHkOrientableMirror::MSG_USE_OBJECT_END, &param);
    camera.m_Position = start;
    RunMirror(0.5f);
    EXPECT_EQ(camera.m_Position.x, start.x);
    // The service is a local, so the global pointer to it must be cleared before it ends.
    CKYellowPages::SetSrvCamera(nullptr);
}
