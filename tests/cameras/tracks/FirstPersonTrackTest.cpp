// The first-person track: the eye at the followed point, the look direction chosen at
// activation, turned and tilted by the camera stick, the tilt held within 85 degrees.
#include "cameras/tracks/CKCameraFirstPersonTrack.h"

#include "cameras/tracks/FollowedTrackRig.h"
#include "core/math/MathConstants.h"

using namespace tracktest;

namespace {

// Fixture with the followed point at (2, 0, 3) and an eye height of 1.5, so the eye belongs at (2,
// 1.5, 3). A full stick for 0.1 s may tilt the view by 6 degrees, and for 1 s may turn it by 90.
class FirstPersonTrackTest : public FollowedTrackRig {
protected:
    void SetUp() override {
        FollowedTrackRig::SetUp();
        m_Track.m_fEyeHeight = 1.5f;
        m_Track.m_fTurnSpeed = 90.0f;
        m_Track.m_fTiltSpeed = 60.0f;
        Follow({2.0f, 0.0f, 3.0f});
        // The view vector is (3, -5, 4). Activation is expected to drop the -5 and normalise the
        // rest by its length of 5, so the look starts level although the view points down.
        View({0.0f, 5.0f, 0.0f}, {3.0f, 0.0f, 4.0f});  // looks along (0.6, 0, 0.8)
    }
    // The result is not normalised, so comparing it with a unit vector also checks that the target
    // lies one unit from the eye.
    CVector3 Look() const {
        CVector3 look;
        Vector3Subtract(&look, &m_Track.m_Target, &m_Track.m_Position);
        return look;
    }
    // Degrees above the horizontal.
    float Elevation() const {
        const CVector3 look = Look();
        return std::atan2(look.y, std::sqrt(look.x * look.x + look.z * look.z)) * kRadToDeg;
    }

    // Records the avoidance calls, so a test can check that the track asks for none.
    Avoiding<CKCameraFirstPersonTrack> m_Track;
};

TEST_F(FirstPersonTrackTest, ActivationLooksOnFromTheStartOrAlongTheView) {
    const CVector3 eye{2.0f, 1.5f, 3.0f};
    const CVector3 start{5.0f, 9.0f, 7.0f};  // the eye is (-3, ., -4) from it
    // From the start to the eye is (-3, -7.5, -4). Without its height that is 5 long, which gives
    // (-0.6, 0, -0.8): the camera looks on, away from the start.
    m_Track.Activate(&start);
    ExpectNear(m_Track.m_Position, eye);
    ExpectNear(Look(), {-0.6f, 0.0f, -0.8f});

    m_Track.Activate(nullptr);
    ExpectNear(Look(), {0.6f, 0.0f, 0.8f});

    const CVector3 above{2.0f, 10.0f, 3.0f};  // straight above: no heading from it
    // The horizontal difference is zero and cannot be normalised, so the heading of the service's
    // view is expected instead, as with a null start.
    m_Track.Activate(&above);
    ExpectNear(Look(), {0.6f, 0.0f, 0.8f});
}

TEST_F(FirstPersonTrackTest, WithoutTurnAndTiltSpeedsItKeepsTheDirectionOfActivation) {
    m_Track.m_fTurnSpeed = m_Track.m_fTiltSpeed = 0.0f;
    m_Track.Activate(nullptr);
    for (int i = 0; i < 4; ++i) Press(i);
    for (const CVector3& followed : {CVector3{0.0f, 0.0f, 0.0f}, CVector3{-5.0f, 2.0f, 1.0f}}) {
        Follow(followed);
        m_Track.Update(0.1f);
        // One short update must bring the eye all the way to the new point: the position is set,
        // not eased, while the look keeps its heading.
        ExpectNear(m_Track.m_Position, {followed.x, followed.y + 1.5f, followed.z});
        ExpectNear(Look(), {0.6f, 0.0f, 0.8f});
    }
    EXPECT_TRUE(m_Track.m_Calls.empty());
}

// One stick action with the inversion setting, and the signed elevation where the view has to
// stop.
struct TiltCase {
    const char* name;
    int action;
    bool inverted;
    float limit;  // degrees above the horizontal where the view stops
};

TEST_F(FirstPersonTrackTest, HoldingTheTiltStopsTheView85DegreesUpOrDown) {
    const TiltCase cases[] = {
        {"up action tilts down", 0, false, -85.0f},
        {"down action tilts up", 1, false, 85.0f},
        {"up action inverted tilts up", 0, true, 85.0f},
        {"down action inverted tilts down", 1, true, -85.0f},
    };
    for (const TiltCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseAll();
        m_Game.m_bVerticalInverted = c.inverted;
        // Activation levels the look again, so each case starts at 0 degrees and fPrevious may
        // start at 0.
        m_Track.Activate(nullptr);
        Press(c.action);
        float fPrevious = 0.0f;
        // 40 frames of 6 degrees ask for 240 degrees. The limit of 85 is reached in the 15th
        // frame, and the remaining frames check that the view stays there.
        for (int i = 0; i < 40; ++i) {
            m_Track.Update(0.1f);
            const float fElevation = Elevation();
            ASSERT_LE(std::fabs(fElevation), 85.0f + 1e-3f) << "frame " << i;
            EXPECT_LE(std::fabs(fElevation - fPrevious), 6.0f + 1e-3f) << "60 degrees a second";
            fPrevious = fElevation;
        }
        EXPECT_NEAR(Elevation(), c.limit, 1e-3f);
        // The tilt keeps the heading.
        const CVector3 look = Look();
        // At 85 degrees the flat part is only about 0.087 of the look. Dividing by it recovers the
        // heading, and the limit short of 90 keeps it above zero.
        const float fFlat = std::sqrt(look.x * look.x + look.z * look.z);
        EXPECT_NEAR(look.x / fFlat, 0.6f, 1e-4f);
        EXPECT_NEAR(look.z / fFlat, 0.8f, 1e-4f);
        // And it comes back the other way.
        ReleaseAll();
        // 1 - action picks the opposite action. One frame back gives 85 - 6 = 79 degrees; a tilt
        // that kept adding up behind the limit would still stand at 85 here.
        Press(1 - c.action);
        m_Track.Update(0.1f);
        EXPECT_NEAR(std::fabs(Elevation()), 79.0f, 1e-2f);
    }
}

TEST_F(FirstPersonTrackTest, TheTurnKeepsTheViewLevelAndTheTwoDirectionsOppose) {
    CVector3 aTurned[2];
    for (int i = 0; i < 2; ++i) {
        ReleaseAll();
        m_Track.Activate(nullptr);
        // Actions 2 and 3 are the two turn directions, each tried from a fresh activation so that
        // the second does not start from the first one's result.
        Press(2 + i);
        m_Track.Update(1.0f);  // 90 degrees
        aTurned[i] = Look();
        EXPECT_NEAR(aTurned[i].y, 0.0f, 1e-5f);
        // The dot product with the starting heading is zero only at a right angle. It does not
        // tell the two sides apart, which the checks after the loop do.
        EXPECT_NEAR(aTurned[i].x * 0.6f + aTurned[i].z * 0.8f, 0.0f, 1e-4f) << "a quarter turn";
    }
    ExpectNear(aTurned[0], {-aTurned[1].x, 0.0f, -aTurned[1].z});
    // Fixes which side action 2 turns to. The check before it would also pass with both directions
    // swapped.
    ExpectNear(aTurned[0], {0.8f, 0.0f, -0.6f});
}

TEST_F(FirstPersonTrackTest, TheStickCountsOnlyUnderCameraControlAndMarksTheTurn) {
    m_Track.Activate(nullptr);
    Press(3, 128);
    // Takes away the control flag that SetUp gave, so the half-pressed stick must neither turn the
    // look nor set the flag that marks a turn.
    m_Service.m_ui32Flags = 0;
    m_Track.Update(0.5f);
    ExpectNear(Look(), {0.6f, 0.0f, 0.8f});
    EXPECT_EQ(m_Service.m_ui32Flags & CKSrvCamera::kStickTurned, 0u);

    // The plain assignment leaves kStickTurned clear, so finding it afterwards proves that this
    // update set it.
    m_Service.m_ui32Flags = CKSrvCamera::kCameraControl;
    m_Track.Update(0.5f);
    EXPECT_GT(std::fabs(Look().x - 0.6f), 0.1f);
    EXPECT_NE(m_Service.m_ui32Flags & CKSrvCamera::kStickTurned, 0u);
}

TEST_F(FirstPersonTrackTest, ItStaysOutOfTheServiceCorrectionsAndItsRecordRoundTrips) {
    EXPECT_TRUE(m_Track.HasGroundCollision());
    EXPECT_FALSE(m_Track.AllowsViewCorrection());
    EXPECT_FALSE(m_Track.AllowsBeaconFocus());
    EXPECT_FALSE(m_Track.LooksAtFocus());

    testdata::FirstPersonTrackSpec spec;
    spec.eyeHeight = 1.75f;
    spec.tiltSpeed = 45.0f;
    CKCameraFirstPersonTrack track, copy;
    ASSERT_TRUE(Load(&track, Record(spec, testdata::WriteFirstPersonTrackFields))) << LastRecordError();
    EXPECT_EQ(track.m_fEyeHeight, 1.75f);
    // The test never sets the turn speed, so 120 is the default of the record spec.
    EXPECT_EQ(track.m_fTurnSpeed, 120.0f);
    EXPECT_EQ(track.m_fTiltSpeed, 45.0f);
    // Compares the saved bytes of both tracks. The field check after it guards against a value
    // missing from both records alike.
    RoundTrip(track, copy);
    EXPECT_EQ(copy.m_fTiltSpeed, 45.0f);
}

}  // namespace
