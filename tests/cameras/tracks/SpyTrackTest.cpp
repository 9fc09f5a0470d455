// The spy track: the overhead point, the two heights (action 5 before 6 before the pan
// before the recentre before following), the pan that stops the glides, and the glides
// with their braking zone.
#include "cameras/tracks/CKCameraSpyTrack.h"

#include "cameras/tracks/FollowedTrackRig.h"

using namespace tracktest;

namespace {

class SpyTrackTest : public FollowedTrackRig {
protected:
    void SetUp() override {
        FollowedTrackRig::SetUp();
        m_Track.m_fHeightA = 8.0f;
        m_Track.m_fHeightB = 14.0f;
        m_Track.m_fAimSpeed = 2.0f;
        m_Track.m_fCameraSpeed = 6.0f;
        Follow(CVector3::Zero);
        View({0.0f, 8.0f, -1.0f}, CVector3::Zero);
        m_Track.Activate(nullptr);
    }
    // Updates the way the service does: the view follows the camera.
    void Step(float a_fDt) {
        m_Track.Update(a_fDt);
        View(m_Track.m_Position, m_Track.m_Target);
    }

    Avoiding<CKCameraSpyTrack> m_Track;
};

struct OverheadCase {
    float tilt;
    CVector3 ground;
    float height;
    CVector3 point;
};

TEST_F(SpyTrackTest, TheOverheadPointIsRaisedAndTurnedByTheTilt) {
    const OverheadCase cases[] = {
        {0.0f, {1.0f, 2.0f, 3.0f}, 4.0f, {1.0f, 6.0f, 3.0f}},
        // y' = cos 30 x 6 + sin 30 x 3; z = cos 30 x 3 - sin 30 x y'.
        {30.0f, {1.0f, 2.0f, 3.0f}, 4.0f, {1.0f, 6.6961524f, -0.7500000f}},
        {90.0f, {0.0f, 0.0f, 2.0f}, 5.0f, {0.0f, 2.0f, -2.0f}},
    };
    for (const OverheadCase& c : cases) {
        SCOPED_TRACE(c.tilt);
        m_Track.m_fTiltAngle = c.tilt;
        ExpectNear(m_Track.GetOverheadPoint(c.ground, c.height), c.point);
    }
}

TEST_F(SpyTrackTest, ActivationHangsAboveTheViewTargetAtHeightA) {
    View({0.0f, 3.0f, -9.0f}, {4.0f, 1.0f, 2.0f});
    m_Track.Activate(nullptr);
    ExpectNear(m_Track.m_Target, {4.0f, 1.0f, 2.0f});
    ExpectNear(m_Track.m_Position, {4.0f, 9.0f, 2.0f});
    EXPECT_EQ(m_Track.m_Height.m_fValue, 8.0f);
    EXPECT_EQ(m_Track.m_Height.m_fTarget, 8.0f);
    // Nothing moved: no glide starts, and the view the service made of it stays.
    View(m_Track.m_Position, m_Track.m_Target);
    Step(0.1f);
    ExpectNear(m_Track.m_Target, {4.0f, 1.0f, 2.0f});
    ExpectNear(m_Track.m_Position, {4.0f, 9.0f, 2.0f});
    EXPECT_TRUE(m_Track.m_Calls.empty());
}

struct HeightCase {
    const char* name;
    std::vector<int> pressed;
    float height;  // after one step from 11
};

TEST_F(SpyTrackTest, ActionFiveWinsOverSixAndSixOverThePan) {
    const HeightCase cases[] = {
        {"5 and 6", {5, 6}, 11.6f},
        {"5 and a pan", {5, 3}, 11.6f},
        {"6 and a pan", {6, 0}, 10.4f},
        {"5, 6, a pan and the recentre", {4, 6, 5, 1}, 11.6f},
    };
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseAll();
        m_Track.Activate(nullptr);
        m_Track.m_Height.m_fValue = 11.0f;
        m_Track.m_AimGlide.m_fSpeed = m_Track.m_CameraGlide.m_fSpeed = 3.0f;
        for (int iAction : c.pressed) Press(iAction);
        Step(0.1f);
        EXPECT_NEAR(m_Track.m_Height.m_fValue, c.height, 1e-5f);
        ExpectNear(m_Track.m_Target, CVector3::Zero);  // no pan
        ExpectNear(m_Track.m_Position, {0.0f, c.height, 0.0f});
        EXPECT_EQ(m_Track.m_AimGlide.m_fSpeed, 0.0f);
        EXPECT_EQ(m_Track.m_CameraGlide.m_fSpeed, 0.0f);
    }
}

TEST_F(SpyTrackTest, PanningStopsTheGlidesUntilTheFollowedNodeMovesOrTheRecentre) {
    Follow({10.0f, 0.0f, 0.0f});
    Step(0.5f);
    ExpectNear(m_Track.m_Target, {1.0f, 0.0f, 0.0f});  // gliding at the aim speed

    Press(3, 51);  // a fifth of the way right: 6 x 0.2 x 0.5 = 0.6
    Press(1, 255);  // and down: 3 along +z
    Step(0.5f);
    ExpectNear(m_Track.m_Target, {1.6f, 0.0f, 3.0f});
    EXPECT_NE(m_Service.m_ui32Flags & CKSrvCamera::kStickTurned, 0u);
    const CVector3 panned = m_Track.m_Position;

    ReleaseAll();
    for (int i = 0; i < 3; ++i) Step(0.5f);
    ExpectNear(m_Track.m_Target, {1.6f, 0.0f, 3.0f});
    ExpectNear(m_Track.m_Position, panned);

    Press(4);
    Step(0.5f);
    ReleaseAll();
    for (int i = 0; i < 20; ++i) Step(0.5f);
    ExpectNear(m_Track.m_Target, {10.0f, 0.0f, 0.0f});
    ExpectNear(m_Track.m_Position, {10.0f, 8.0f, 0.0f});

    // Panned again; this time the followed node moves and the glides start from the panned view.
    Press(0, 255);
    Step(0.5f);
    ExpectNear(m_Track.m_Target, {10.0f, 0.0f, -3.0f});
    ReleaseAll();
    Follow({10.0f, 0.0f, 5.0f});
    Step(0.5f);
    ExpectNear(m_Track.m_Target, {10.0f, 0.0f, -2.0f});
}

TEST_F(SpyTrackTest, WithoutCameraControlTheStickDoesNotPan) {
    m_Service.m_ui32Flags = 0;
    Press(2);
    Step(0.5f);
    ExpectNear(m_Track.m_Target, CVector3::Zero);
    EXPECT_EQ(m_Service.m_ui32Flags, 0u);
}

TEST_F(SpyTrackTest, AGlideWithoutBrakingZoneRunsAtFullSpeedUntilItLands) {
    m_Track.m_fBrakingZone = 0.0f;
    Follow({3.0f, 0.0f, 4.0f});  // 5 away: 1 a half second at the aim speed
    for (int i = 1; i <= 5; ++i) {
        Step(0.5f);
        ExpectNear(m_Track.m_Target, {0.6f * float(i), 0.0f, 0.8f * float(i)});
    }
    EXPECT_EQ(m_Track.m_AimGlide.m_fSpeed, 2.0f);
    Step(0.5f);
    ExpectNear(m_Track.m_Target, {3.0f, 0.0f, 4.0f});
    // The camera glide went from (0, 8, -1) to above the node at 6 a second.
    ExpectNear(m_Track.m_Position, {3.0f, 8.0f, 4.0f});
}

TEST_F(SpyTrackTest, InsideTheBrakingZoneTheGlideSlowsDown) {
    m_Track.m_fBrakingZone = 50.0f;
    Follow({0.0f, 0.0f, 10.0f});
    std::vector<float> steps;
    float fLast = 0.0f;
    for (int i = 0; i < 8; ++i) {
        Step(0.5f);
        steps.push_back(m_Track.m_Target.z - fLast);
        fLast = m_Track.m_Target.z;
    }
    EXPECT_NEAR(steps[0], 1.0f, 1e-5f) << "full speed outside the zone";
    EXPECT_NEAR(m_Track.m_AimGlide.m_fBrakingZone, 5.0f, 1e-5f);
    for (size_t i = 5; i < steps.size(); ++i) EXPECT_LT(steps[i], steps[i - 1]) << i;
    EXPECT_LT(m_Track.m_AimGlide.m_fSpeed, 2.0f);
}

TEST_F(SpyTrackTest, RecordReadsItsFieldsAndWritesThemBack) {
    testdata::SpyTrackSpec spec;
    spec.heightB = 20.0f;
    spec.tiltAngle = 15.0f;
    CKCameraSpyTrack track, copy;
    ASSERT_TRUE(Load(&track, Record(spec, testdata::WriteSpyTrackFields))) << LastRecordError();
    EXPECT_EQ(track.m_fHeightA, 8.0f);
    EXPECT_EQ(track.m_fHeightB, 20.0f);
    EXPECT_EQ(track.m_fBrakingZone, 30.0f);
    EXPECT_EQ(track.m_fTiltAngle, 15.0f);
    RoundTrip(track, copy);
    EXPECT_EQ(copy.m_fHeightB, 20.0f);

    std::vector<uint8_t> bytes = Record(spec, testdata::WriteSpyTrackFields);
    bytes.resize(bytes.size() - 4);
    CKCameraSpyTrack cut;
    EXPECT_FALSE(Load(&cut, bytes));
    EXPECT_EQ(cut.m_fHeightA, 0.0f);
}

}  // namespace
