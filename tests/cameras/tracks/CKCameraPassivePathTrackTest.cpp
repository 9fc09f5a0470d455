// The passive path track: the glides that scripts steer by message, the loop's seam, the
// spring's coasting and rest rules, the constant-speed offset mode, and its level record.
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/tracks/CKCameraPassivePathTrack.h"
#include "cameras/tracks/FollowTrackFixture.h"
#include "core/loading/RecordErrors.h"

namespace followtracktest {

using testdata::PassivePathTrackRecord;
using testdata::PassivePathTrackSpec;
using Track = CKCameraPassivePathTrack;

// Moves the camera along paths whose distances are easy to work out: a line of length 20 on which
// distance equals x, and a closed square of length 40. SetUp loads both, fills the tuning and one
// approach preset, hands the line to the track and then calls AfterLoad. The motion tests choose
// flags, initial values or path before Activate, which starts the glides from the initial values
// and sets the distance from the followed point. Speeds and gaps that a test needs in mid-motion
// are written after it, and Update carries the state on from there.
class PassivePathTest : public FollowTrackFixture {
protected:
    void SetUp() override {
        FollowTrackFixture::SetUp();
        // A straight path along x, and a square loop of length 40 that ends where it starts.
        ASSERT_TRUE(LoadSpline(&m_Line, {{0, 0, 0}, {20, 0, 0}}, 21));
        ASSERT_TRUE(LoadSpline(&m_Loop, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 0}}, 41));
        m_Service.m_aApproachPresets[3] = {5.0f, 7.0f, 9.0f};
        Tune(PassivePathTrackSpec{});
        m_Track.m_pCameraPath = &m_Line;
        m_Track.AfterLoad(0);
    }

    // The record's values, as a load would leave them.
    void Tune(const PassivePathTrackSpec& a_Spec) {
        for (uint32_t i = 0; i < Track::kGlideCount; ++i) m_Track.m_afInitialValues[i] = a_Spec.initialValues[i];
        m_Track.m_fInnerRadiusSquared = a_Spec.innerRadiusSquared;
        m_Track.m_fStiffness = a_Spec.stiffness;
        m_Track.m_fDamping = a_Spec.damping;
        m_Track.m_fMaxSpringSpeed = a_Spec.maxSpringSpeed;
        m_Track.m_fHeightBand = a_Spec.heightBand;
        m_Track.m_fLeadGain = a_Spec.leadGain;
        m_Track.m_fLeadRate = a_Spec.leadRate;
        m_Track.m_ui16Flags = a_Spec.flags;
        m_Track.m_fPathOffsetSpeed = a_Spec.pathOffsetSpeed;
    }

    void Step(int a_iFrames, float a_fDt) {
        for (int i = 0; i < a_iFrames; ++i) m_Track.Update(a_fDt);
    }

    // Declared before the track, which keeps pointers to them: members are destroyed in reverse
    // order, so the splines outlive it.
    CKSpline4L m_Line;
    CKSpline4L m_Loop;
    Track m_Track;
};

TEST_F(PassivePathTest, MessagesSteerOneGlideEachAndTheOthersKeepTheirStart) {
    struct Case {
        const char* name;
        uint16_t presetMessage, valueMessage;
        uint8_t glide;
    };
    // The messages come in pairs from 0x600: the even one picks a preset, the odd one after it
    // sets the target value, and the pair's place gives the glide, so 0x602 and 0x603 belong to
    // glide 1.
    const Case cases[] = {
        {"aim lead", 0x600, 0x601, Track::GLIDE_AIM_LEAD},
        {"aim height", 0x602, 0x603, Track::GLIDE_AIM_HEIGHT},
        {"camera height", 0x604, 0x605, Track::GLIDE_CAMERA_HEIGHT},
        {"chase radius", 0x606, 0x607, Track::GLIDE_RADIUS},
    };
    for (const Case& c : cases) {
        SetFollowed({10.0f, 0.0f, 3.0f});
        // Activate puts the glides back on their initial values; a 6.5 left from the case before
        // would fail the loop at the end.
        m_Track.Activate(nullptr);
        uint32_t ui32Preset = 3;
        float fValue = 6.5f;
        EXPECT_EQ(m_Track.HandleMessage(c.presetMessage, &ui32Preset), 0) << c.name;
        EXPECT_EQ(m_Track.m_aui32PresetIndices[c.glide], 3u) << c.name;
        EXPECT_EQ(m_Track.HandleMessage(c.valueMessage, &fValue), 0) << c.name;
        const CBrakingApproach& glide = m_Track.m_aGlides[c.glide];
        EXPECT_FLOAT_EQ(glide.m_fDeceleration, 5.0f) << c.name << ": the preset's first value";
        EXPECT_FLOAT_EQ(glide.m_fAcceleration, 9.0f) << c.name << ": its third value";
        EXPECT_FLOAT_EQ(glide.m_fMaxSpeed, 9.0f) << c.name << ": its third value";
        EXPECT_FLOAT_EQ(glide.m_fTarget, 6.5f) << c.name;
        Step(400, 0.02f);
        for (uint8_t i = 0; i < Track::kGlideCount; ++i)
            EXPECT_FLOAT_EQ(m_Track.GetGlide(i), i == c.glide ? 6.5f : m_Track.m_afInitialValues[i])
                << c.name << ", glide " << int(i);
    }
}

TEST_F(PassivePathTest, GlideMessagesWithoutAUsableParameterAreRefused) {
    // The count itself is the first index out of range. Answer 2 means a glide message with an
    // unusable parameter, 1 a message that is not for the glides, and 0 one that was handled.
    uint32_t ui32Past = Track::kApproachPresetCount;
    float fValue = 1.0f;
    EXPECT_EQ(m_Track.HandleMessage(0x602, &ui32Past), 2) << "past the service's ten presets";
    EXPECT_EQ(m_Track.m_aui32PresetIndices[1], 0u);
    EXPECT_EQ(m_Track.HandleMessage(0x603, nullptr), 2) << "no value";
    EXPECT_EQ(m_Track.HandleMessage(0x608, &fValue), 1) << "not a glide message";
    EXPECT_EQ(m_Track.HandleMessage(0x5FF, &fValue), 1) << "not a glide message";
}

TEST_F(PassivePathTest, OnALoopATargetJustPastTheSeamIsReachedThroughIt) {
    struct Case {
        const char* name;
        uint16_t mode;
        bool loop;
        float dt;
        int frames;
        bool throughSeam;
    };
    // From 39 to 1 is 2 through the seam but 38 back along the path. At speed 2 the first case can
    // cover 2 x 4 s = 8, enough only for the short way; the last has 25 s, or 50, which covers the
    // long way.
    const Case cases[] = {
        {"offset mode, loop", Track::MODE_OFFSET, true, 0.1f, 40, true},
        {"offset spring, loop", Track::MODE_OFFSET_SPRING, true, 0.02f, 600, true},
        {"offset mode, no loop: back along the path", Track::MODE_OFFSET, false, 0.1f, 250, false},
    };
    for (const Case& c : cases) {
        m_Track.m_pCameraPath = &m_Loop;
        m_Track.m_afInitialValues[Track::GLIDE_RADIUS] = 0.0f;  // no offset: the nearest point itself
        m_Track.m_fPathOffsetSpeed = 2.0f;
        m_Track.m_ui16Flags = static_cast<uint16_t>(c.mode | (c.loop ? Track::kFlagLoop : 0) | (1u << 8));
        SetFollowed({0.0f, 0.0f, 1.0f});  // 1 before the end of the loop
        m_Track.Activate(nullptr);
        ASSERT_NEAR(m_Track.m_fDistance, 39.0f, 1e-4f) << c.name;
        SetFollowed({1.0f, 0.0f, 0.0f});  // 1 past its start
        bool bMiddle = false;
        for (int i = 0; i < c.frames; ++i) {
            m_Track.Update(c.dt);
            // Remembers whether the distance was ever between 2 and 38: the way through the seam
            // stays outside that span, the way back has to cross it.
            bMiddle = bMiddle || (m_Track.m_fDistance > 2.0f && m_Track.m_fDistance < 38.0f);
        }
        EXPECT_NEAR(m_Track.m_fDistance, 1.0f, 0.05f) << c.name;
        EXPECT_EQ(bMiddle, !c.throughSeam) << c.name;
    }
}

TEST_F(PassivePathTest, InsideTheRingTheCameraCoastsAndStopsBelowASpeedOfAFifth) {
    struct Case {
        const char* name;
        float speed;
        float speedAfterOneFrame;
    };
    // No stiffness: only the damping slows the coast (speed x 0.6 per frame of 0.02 s).
    const Case cases[] = {{"slow: stops at once", -0.25f, 0.0f}, {"faster: coasts on", -0.5f, -0.3f}};
    // After one frame -0.25 becomes -0.15, which is under 0.2 in size and is set to 0, while -0.5
    // becomes -0.3 and goes on. A second frame brings that to -0.18, so the five frames below are
    // enough to stop it too.
    for (const Case& c : cases) {
        m_Track.m_fStiffness = 0.0f;
        SetFollowed({10.0f, 0.0f, 3.0f});  // 3 from the path: between the radii 1 and 4
        m_Track.Activate(nullptr);
        // A negative speed shrinks the gap, which here carries the camera forward along the line,
        // beyond its distance of 10.
        m_Track.m_fSpringSpeed = c.speed;
        m_Track.m_fGap = 1.0f;
        Step(1, 0.02f);
        EXPECT_NEAR(m_Track.m_fSpringSpeed, c.speedAfterOneFrame, 1e-5f) << c.name;
        EXPECT_GT(m_Track.m_fDistance, 10.0f) << c.name << ": the coast moved it";
        Step(5, 0.02f);
        EXPECT_EQ(m_Track.m_fSpringSpeed, 0.0f) << c.name;
        const float fStopped = m_Track.m_fDistance;
        Step(50, 0.02f);
        EXPECT_EQ(m_Track.m_fDistance, fStopped) << c.name << ": once stopped it stays";
    }
}

TEST_F(PassivePathTest, ASpringStepThatShrinksTheGapByATinyAmountLeavesTheSpringAtRest) {
    struct Case {
        const char* name;
        float gap;
        bool atRest;
    };
    // A step from rest shrinks the gap by stiffness x gap x dt^2 = 0.02 x gap.
    const Case cases[] = {{"gap 0.0004: a step of 0.000008", 0.0004f, true}, {"gap 0.01: a step of 0.0002", 0.01f, false}};
    for (const Case& c : cases) {
        m_Track.m_ui16Flags = Track::MODE_OFFSET_SPRING | (1u << 8);
        m_Track.m_afInitialValues[Track::GLIDE_RADIUS] = 0.0f;
        SetFollowed({10.0f, 0.0f, 0.0f});
        m_Track.Activate(nullptr);
        // Sets the camera just short of its goal at 10, since radius 0 makes the nearest point the
        // goal. Floats near 10 are about 0.000001 apart, so even the step of 0.000008 shows in the
        // last check.
        m_Track.m_fDistance = 10.0f - c.gap;
        Step(1, 0.02f);
        EXPECT_EQ(m_Track.m_fSpringSpeed == 0.0f, c.atRest) << c.name;
        EXPECT_GT(m_Track.m_fDistance, 10.0f - c.gap) << c.name << ": the step itself still moves";
    }
}

TEST_F(PassivePathTest, TheOffsetModeMovesAtThePathOffsetSpeedAndNotAtAllAtZero) {
    struct Case {
        const char* name;
        float speed;
        float distance;  // after 5 s
    };
    // The goal moves from 10 + 2 = 12 to 4 + 2 = 6. At speed 2 those 6 units take 3 s of the 5 s,
    // and the 6 at the end also shows that the camera does not run past its goal.
    const Case cases[] = {{"speed 0", 0.0f, 12.0f}, {"speed 2", 2.0f, 6.0f}};
    for (const Case& c : cases) {
        m_Track.m_ui16Flags = Track::MODE_OFFSET | (1u << 8);  // forward from the nearest point
        m_Track.m_afInitialValues[Track::GLIDE_RADIUS] = 2.0f;
        m_Track.m_fPathOffsetSpeed = c.speed;
        SetFollowed({10.0f, 0.0f, 0.0f});
        m_Track.Activate(nullptr);
        ASSERT_FLOAT_EQ(m_Track.m_fDistance, 12.0f) << c.name;
        SetFollowed({4.0f, 0.0f, 0.0f});
        Step(50, 0.1f);
        EXPECT_FLOAT_EQ(m_Track.m_fDistance, c.distance) << c.name;
        EXPECT_FLOAT_EQ(m_Track.m_Position.x, c.distance) << c.name;
    }
}

TEST_F(PassivePathTest, TheRecordReadsBackAsItWasWrittenAndBadOnesAreRefused) {
    CKCameraFogDatas fog;
    testdata::TableResolver resolver;
    resolver.m_Objects = {&fog, &m_Line, &m_Loop};
    PassivePathTrackSpec spec;
    spec.camera.fogDatas = 0;
    spec.cameraPath = 2;
    spec.aimPath = 1;
    spec.initialValues[2] = 3.25f;
    spec.stiffness = 35.0f;
    spec.roll = 12.0f;
    // Mode, option flags and a number from bit 8 up share one field, so GetMode must return the
    // mode without the rest.
    spec.flags = Track::MODE_OFFSET_SPRING | Track::kFlagLead | Track::kFlagLoop | (2u << 8);
    spec.pathOffsetSpeed = 1.5f;

    Track track;
    int32_t i32End = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&track, testdata::RecordData(PassivePathTrackRecord(spec)), &resolver, 0, &i32End))
        << LastRecordError();
    EXPECT_EQ(i32End, static_cast<int32_t>(CKCameraBase::kBlockBytes + Track::kOwnBytes));
    EXPECT_EQ(track.m_pCameraPath, &m_Loop);
    EXPECT_EQ(track.m_pAimPath, &m_Line);
    EXPECT_FLOAT_EQ(track.m_afInitialValues[2], 3.25f);
    EXPECT_FLOAT_EQ(track.m_fStiffness, 35.0f);
    EXPECT_FLOAT_EQ(track.GetRoll(), 12.0f);
    EXPECT_EQ(track.GetMode(), Track::MODE_OFFSET_SPRING);
    EXPECT_FLOAT_EQ(track.m_fPathOffsetSpeed, 1.5f);
    scenetest::TableWriter writer(resolver.m_Objects);
    EXPECT_EQ(scenetest::SavedRecord(&track, &writer), testdata::RecordData(PassivePathTrackRecord(spec)));

    struct Bad {
        const char* name;
        PassivePathTrackSpec spec;
        const char* what;
    };
    std::vector<Bad> bad;
    const auto add = [&](const char* a_szName, auto a_fnChange, const char* a_szWhat) {
        PassivePathTrackSpec changed = spec;
        a_fnChange(changed);
        bad.push_back({a_szName, changed, a_szWhat});
    };
    // Index 0 resolves to an object, but not to a spline, so the type is what has to be refused.
    add("a camera path that is fog data", [](PassivePathTrackSpec& s) { s.cameraPath = 0; }, "camera path");
    add("an aim path that is fog data", [](PassivePathTrackSpec& s) { s.aimPath = 0; }, "aim path");
    add("mode 5", [](PassivePathTrackSpec& s) { s.flags = 5; }, "mode");
    add("a damping that is not a number", [](PassivePathTrackSpec& s) { s.damping = std::nanf(""); }, "finite");
    for (const Bad& b : bad) {
        Track refused;
        // Cleared so that an error text from the case before cannot satisfy the search below.
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&refused, testdata::RecordData(PassivePathTrackRecord(b.spec)), &resolver))
            << b.name;
        EXPECT_NE(std::string(LastRecordError()).find(b.what), std::string::npos) << b.name << ": " << LastRecordError();
        EXPECT_EQ(refused.m_pCameraPath, nullptr) << b.name << ": nothing kept";
        EXPECT_FLOAT_EQ(refused.m_fStiffness, 50.0f) << b.name << ": nothing kept";
    }
    std::vector<uint8_t> cut = testdata::RecordData(PassivePathTrackRecord(spec));
    cut.resize(cut.size() - 2);
    Track shortRecord;
    // A record two bytes short fails as a whole: the camera path it names must not be left in the
    // track.
    EXPECT_FALSE(scenetest::LoadRecord(&shortRecord, cut, &resolver));
    EXPECT_EQ(shortRecord.m_pCameraPath, nullptr);
}

}  // namespace followtracktest
