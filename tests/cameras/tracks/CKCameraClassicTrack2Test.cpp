// The classic follow track: where it starts, how the stick turns it, the wrap of its
// heading, the glide back to the default framing once the heroes rest, the manual hold,
// and its level record.
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/tracks/CKCameraClassicTrack2.h"
#include "cameras/tracks/FollowTrackFixture.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"

namespace followtracktest {

using testdata::ClassicTrackRecord;
using testdata::ClassicTrackSpec;

// Drives the follow track frame by frame with a made-up stick, service flags and followed point,
// and compares its speeds, framing and frame with values worked out by hand. SetUp fills the
// tuning fields directly, runs AfterLoad as a load would and only then sets the followed point.
// Activate is the common starting point of the motion tests: it puts the track at the default
// framing with its idle timer disarmed. Flags, stick axes and ground contacts live in the service
// and game objects, so the table-driven tests set what they need again for each case.
class ClassicTrackTest : public FollowTrackFixture {
protected:
    static constexpr float kDt = 0.1f;

    void SetUp() override {
        FollowTrackFixture::SetUp();
        Tune(&m_Track, ClassicTrackSpec{});
        m_Track.AfterLoad(0);
        SetFollowed({10.0f, 0.0f, 5.0f});
    }

    // The record's tuning, as a load would leave it.
    static void Tune(CKCameraClassicTrack2* a_pTrack, const ClassicTrackSpec& a_Spec) {
        a_pTrack->m_fMaxTiltSpeed = a_Spec.maxTiltSpeed;
        a_pTrack->m_fTiltAcceleration = a_Spec.tiltAcceleration;
        a_pTrack->m_fMaxTurnSpeed = a_Spec.maxTurnSpeed;
        a_pTrack->m_fTurnAcceleration = a_Spec.turnAcceleration;
        // The three arrays run in parallel: one index picks the aim height, distance and height of
        // one framing, which GetPreset hands back together.
        for (int i = 0; i < CKCameraClassicTrack2::PRESET_COUNT; ++i) {
            a_pTrack->m_afPresetAimHeight[i] = a_Spec.aimHeights[i];
            a_pTrack->m_afPresetDistance[i] = a_Spec.distances[i];
            a_pTrack->m_afPresetHeight[i] = a_Spec.heights[i];
        }
        a_pTrack->m_fLeadGain = a_Spec.leadGain;
        a_pTrack->m_fLeadRate = a_Spec.leadRate;
        a_pTrack->m_fMaxCorrectionSpeed = a_Spec.maxCorrectionSpeed;
        a_pTrack->m_fClearance = a_Spec.clearance;
        a_pTrack->m_fManualHoldTime = a_Spec.manualHoldTime;
        a_pTrack->m_fIdleDelay = a_Spec.idleDelay;
        a_pTrack->m_fOverrideOffsetFactor = a_Spec.overrideOffsetFactor;
        a_pTrack->m_fOverrideDistance = a_Spec.overrideDistance;
        a_pTrack->m_fOverrideMaxAdvance = a_Spec.overrideMaxAdvance;
        a_pTrack->m_fOverrideFallRate = a_Spec.overrideFallRate;
        a_pTrack->m_fOverrideRiseRate = a_Spec.overrideRiseRate;
    }

    void Step(int a_iFrames) {
        for (int i = 0; i < a_iFrames; ++i) m_Track.Update(kDt);
    }
    void ExpectFraming(uint8_t a_ui8Preset, const char* a_szWhat) {
        const CKCameraClassicTrack2::Framing preset = m_Track.GetPreset(a_ui8Preset);
        EXPECT_FLOAT_EQ(m_Track.m_fDistance, preset.m_fDistance) << a_szWhat;
        EXPECT_FLOAT_EQ(m_Track.m_fHeight, preset.m_fHeight) << a_szWhat;
        EXPECT_FLOAT_EQ(m_Track.m_fAimHeight, preset.m_fAimHeight) << a_szWhat;
    }

    CKCameraClassicTrack2 m_Track;
};

TEST_F(ClassicTrackTest, ActivationStandsBehindTheHeroesAtTheDefaultFraming) {
    struct Case {
        const char* name;
        bool start;
        CVector3 startPosition;
        CVector3 viewAt;
        CVector3 expected;
    };
    // Default framing: distance 6, height 2.5, aim height 1; the heroes at (10, 0, 5).
    const Case cases[] = {
        {"no start: along the view, its slope dropped", false, {}, {0.6f, -0.5f, 0.8f}, {6.4f, 2.5f, 0.2f}},
        {"a start: on the line from it to the heroes", true, {10.0f, 7.0f, -5.0f}, {1.0f, 0.0f, 0.0f},
         {10.0f, 2.5f, -1.0f}},
    };
    // The first view direction without its slope is (0.6, 0, 0.8), already of length 1, so the
    // camera stands at x = 10 - 6 x 0.6 = 6.4 and z = 5 - 6 x 0.8 = 0.2. In the second case the
    // start lies straight along z from the heroes, giving z = 5 - 6 = -1; following the view
    // instead would give x = 4, and the start's height of 7 plays no part.
    for (const Case& c : cases) {
        m_Service.m_Output.m_At = c.viewAt;
        m_Track.Activate(c.start ? &c.startPosition : nullptr);
        EXPECT_NEAR(m_Track.m_Position.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(m_Track.m_Position.y, c.expected.y, 1e-4f) << c.name;
        EXPECT_NEAR(m_Track.m_Position.z, c.expected.z, 1e-4f) << c.name;
        EXPECT_FLOAT_EQ(m_Track.m_Target.y, 1.0f) << c.name << ": aimed at the default aim height";
        ExpectFraming(CKCameraClassicTrack2::PRESET_DEFAULT, c.name);
        EXPECT_EQ(m_Track.m_fIdleTimer, CKCameraClassicTrack2::kDisarmed) << c.name;
        EXPECT_EQ(m_Track.m_StateMachine.m_ui8Current, 0) << c.name;
    }
}

TEST_F(ClassicTrackTest, StickTurnsWithASquaredInputOnlyUnderCameraControl) {
    struct Case {
        const char* name;
        uint8_t left, right;
        bool inverted;
        uint32_t serviceFlags;
        float speed;  // after one frame: input x 480 x 0.1, within input x 120
    };
    // An axis runs from 0 to 255 and its fraction is squared: 128 gives about 0.252, so one frame
    // reaches about 12.1, well under the limit of 0.252 x 120 = 30.2.
    const float fHalf = (128.0f / 255.0f) * (128.0f / 255.0f);
    const Case cases[] = {
        {"full right", 0, 255, false, CKSrvCamera::kCameraControl, 48.0f},
        {"full left", 255, 0, false, CKSrvCamera::kCameraControl, -48.0f},
        {"full right, inverted", 0, 255, true, CKSrvCamera::kCameraControl, -48.0f},
        {"half right, squared", 0, 128, false, CKSrvCamera::kCameraControl, fHalf * 48.0f},
        {"while the view is corrected", 0, 255, false, CKSrvCamera::kCameraControl | CKSrvCamera::kCorrected, 0.0f},
        {"without camera control", 0, 255, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // Activate has to clear the turn speed left by the case before. The third case turns the
        // same way as the second, so a speed kept from it would end at -96 instead of -48.
        m_Track.Activate(nullptr);
        m_Service.m_ui32Flags = c.serviceFlags;
        m_Game.m_aui8Axes[2] = c.left;
        m_Game.m_aui8Axes[3] = c.right;
        m_Game.m_bHorizontalInverted = c.inverted;
        Step(1);
        EXPECT_NEAR(m_Track.m_fTurnSpeed, c.speed, 1e-4f) << c.name;
        const bool bTurned = c.speed != 0.0f;
        EXPECT_EQ((m_Service.m_ui32Flags & CKSrvCamera::kStickTurned) != 0, bTurned) << c.name;
        EXPECT_EQ((m_Track.m_ui32Flags & CKCameraBase::kFlagRestraint) != 0, bTurned)
            << c.name << ": the walls hold back while the player steers";
    }
}

TEST_F(ClassicTrackTest, AReversedTurnStartsFromRestInsteadOfBraking) {
    m_Track.Activate(nullptr);
    m_Game.m_aui8Axes[3] = 255;
    Step(2);
    EXPECT_FLOAT_EQ(m_Track.m_fTurnSpeed, 96.0f);
    // Without this the right axis would stay at 255 and pull against the left one.
    m_Game.ClearStick();
    m_Game.m_aui8Axes[2] = 255;
    Step(1);
    EXPECT_FLOAT_EQ(m_Track.m_fTurnSpeed, -48.0f) << "braking from 96 would still turn right at 48";
    Step(1);
    EXPECT_FLOAT_EQ(m_Track.m_fTurnSpeed, -96.0f);
}

TEST_F(ClassicTrackTest, TheHeadingWrapsAt360Degrees) {
    // One frame of full stick at a turn speed that makes the angle given.
    const auto turn = [&](float a_fDegrees) {
        // The acceleration allows 1e6 x 0.1 = 100000 degrees per second after one frame, far above
        // the highest limit used here, 450 / 0.1 = 4500. The speed therefore lands on the limit at
        // once and the frame turns by the angle asked for.
        m_Track.m_fMaxTurnSpeed = a_fDegrees / kDt;
        m_Track.m_fTurnAcceleration = 1.0e6f;
        m_Track.Activate(nullptr);
        m_Game.m_aui8Axes[3] = a_fDegrees > 0.0f ? 255 : 0;
        Step(1);
        // Returned by value: the copy keeps this frame's matrix while later calls move the track.
        return *m_Track.m_pFrame;
    };
    // Compares without tolerance, so a wrapped angle has to give the very same matrix and not just
    // a close one.
    const auto same = [](const CMatrix& a_A, const CMatrix& a_B) {
        const auto equal = [](const CVector3& a, const CVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        return equal(a_A.m_Right, a_B.m_Right) && equal(a_A.m_Up, a_B.m_Up) && equal(a_A.m_At, a_B.m_At) &&
               equal(a_A.m_Pos, a_B.m_Pos);
    };
    const CMatrix still = turn(0.0f);
    const CMatrix quarter = turn(90.0f);
    EXPECT_FALSE(same(quarter, still)) << "a quarter turn moves the camera";
    EXPECT_TRUE(same(turn(360.0f), still)) << "a full turn is no turn";
    EXPECT_TRUE(same(turn(450.0f), quarter)) << "450 degrees is the quarter turn";
}

TEST_F(ClassicTrackTest, RestingHeroesBringTheDefaultFramingBackAfterTheIdleDelay) {
    struct Case {
        const char* name;
        void (*hold)(CKSrvCamera*);  // what keeps the camera where it is, if anything
        bool returns;
    };
    const Case cases[] = {
        {"nothing holds it", [](CKSrvCamera*) {}, true},
        {"the view is corrected", [](CKSrvCamera* s) { s->m_ui32Flags |= CKSrvCamera::kCorrected; }, false},
        {"a ground keeps the height", [](CKSrvCamera* s) { s->m_ui32Flags |= CKSrvCamera::kHeightKept; }, false},
        {"the camera is inside a ground",
         [](CKSrvCamera* s) { s->m_aGroundContacts[0].m_i32State = CKGroundContact::STATE_CLIMB; }, false},
    };
    for (const Case& c : cases) {
        // Undoes what the hold of the previous case left in the service; otherwise a corrected
        // view would also block the cases after it.
        m_Service.m_ui32Flags = CKSrvCamera::kCameraControl;
        m_Service.m_aGroundContacts[0].m_i32State = CKGroundContact::STATE_NO_GROUND;
        m_Track.Activate(nullptr);
        m_Track.SetFraming(m_Track.GetPreset(CKCameraClassicTrack2::PRESET_FAR));
        // Arms the countdown by hand, and after Activate, which leaves the timer disarmed.
        m_Track.m_fIdleTimer = m_Track.m_fIdleDelay;
        c.hold(&m_Service);
        Step(19);  // 1.9 s of the 2 s delay
        ExpectFraming(CKCameraClassicTrack2::PRESET_FAR, c.name);
        // Ten more seconds cover the last 0.1 s of the delay and the glide to the default framing.
        // The held cases must still show the far framing after that, and their timer must be
        // dropped, not merely paused.
        Step(100);
        if (c.returns) {
            ExpectFraming(CKCameraClassicTrack2::PRESET_DEFAULT, c.name);
        } else {
            ExpectFraming(CKCameraClassicTrack2::PRESET_FAR, c.name);
            EXPECT_EQ(m_Track.m_fIdleTimer, CKCameraClassicTrack2::kDisarmed) << c.name;
        }
    }
}

TEST_F(ClassicTrackTest, ATiltKeepsTheAutomaticFramingOffForTheManualHoldTime) {
    m_Track.Activate(nullptr);
    m_Game.m_aui8Axes[1] = 255;  // down: toward the near framing
    // One frame of tilt only, so the distance stops between the near framing and the default 6 and
    // can still move either way afterwards.
    Step(1);
    const float fTilted = m_Track.m_fDistance;
    ASSERT_LT(fTilted, 6.0f) << "the tilt drew the camera in";
    ASSERT_GT(fTilted, m_Track.m_afPresetDistance[CKCameraClassicTrack2::PRESET_NEAR]);
    m_Game.ClearStick();

    // The heroes walk away from the camera, which would draw it back to the default.
    CVector3 followed = m_Service.m_FollowedPoint;
    const auto walk = [&](int a_iFrames) {
        // The followed point advances 0.05 per frame, or 0.5 per second, and keeps its place
        // between calls, since the lambda holds it by reference.
        for (int i = 0; i < a_iFrames; ++i) {
            followed.z += 0.05f;
            SetFollowed(followed);
            Step(1);
        }
    };
    walk(14);  // 1.4 s of the 1.5 s hold
    EXPECT_FLOAT_EQ(m_Track.m_fDistance, fTilted) << "held";
    EXPECT_FLOAT_EQ(m_Track.m_fTiltSpeed, 0.0f) << "no tilt speed without the stick";
    walk(3);
    EXPECT_GT(m_Track.m_fDistance, fTilted) << "the hold is over: back toward the default distance";
}

TEST_F(ClassicTrackTest, TheRecordReadsBackAsItWasWritten) {
    CKCameraFogDatas fog;
    testdata::TableResolver resolver;
    resolver.m_Objects = {&fog};
    ClassicTrackSpec spec;
    // Object references are indices into the resolver's table, where 0 is the fog data.
    spec.camera.fogDatas = 0;
    spec.maxTurnSpeed = 95.0f;
    spec.distances[4] = 7.5f;
    spec.heights[5] = 6.25f;
    spec.aimHeights[3] = 0.75f;
    spec.idleDelay = 3.5f;
    spec.overrideRiseRate = 1.75f;

    CKCameraClassicTrack2 track;
    int32_t i32End = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&track, testdata::RecordData(ClassicTrackRecord(spec)), &resolver, 0, &i32End))
        << LastRecordError();
    // The read must end right behind the base block and the track's own fields; a skipped or extra
    // field would move the end.
    EXPECT_EQ(i32End, static_cast<int32_t>(CKCameraBase::kBlockBytes + CKCameraClassicTrack2::kOwnBytes));
    EXPECT_FLOAT_EQ(track.m_fMaxTurnSpeed, 95.0f);
    EXPECT_FLOAT_EQ(track.m_afPresetDistance[4], 7.5f);
    EXPECT_FLOAT_EQ(track.m_afPresetHeight[5], 6.25f);
    EXPECT_FLOAT_EQ(track.m_afPresetAimHeight[3], 0.75f);
    EXPECT_FLOAT_EQ(track.m_fIdleDelay, 3.5f);
    EXPECT_FLOAT_EQ(track.m_fOverrideRiseRate, 1.75f);
    scenetest::TableWriter writer(resolver.m_Objects);
    EXPECT_EQ(scenetest::SavedRecord(&track, &writer), testdata::RecordData(ClassicTrackRecord(spec)));

    // Refused records leave the track as it was.
    std::vector<uint8_t> cut = testdata::RecordData(ClassicTrackRecord(spec));
    cut.resize(cut.size() - 4);
    ClassicTrackSpec notFinite = spec;
    notFinite.leadGain = std::nanf("");
    // One record is too short, the other complete but with a NaN inside. Each loads into a fresh
    // track, where a max turn speed of 0 rather than 95 shows that the record's value was not
    // kept.
    for (const auto& bytes : {cut, testdata::RecordData(ClassicTrackRecord(notFinite))}) {
        CKCameraClassicTrack2 refused;
        EXPECT_FALSE(scenetest::LoadRecord(&refused, bytes, &resolver));
        EXPECT_FLOAT_EQ(refused.m_fMaxTurnSpeed, 0.0f);
        EXPECT_FLOAT_EQ(refused.m_fLeadGain, 0.0f);
    }
}

}  // namespace followtracktest
