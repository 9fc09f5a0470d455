// The camera base's wall and ground avoidance on a small collision level: the spring that
// brings the camera back after a wall, the sweeps that stop it, the near plane kept out of
// walls and the margin kept above grounds.
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/camera/CameraFixture.h"

namespace cameratest {
namespace {

using testdata::GroundSpec;
using testdata::HeightWallSpec;
using walltest::Rectangle;

constexpr uint8_t kSpring = CKCameraAvoidance::kSpringActive;
constexpr uint8_t kHold = CKCameraAvoidance::kHoldHeight;

// The followed point; the profile raises it by 1 to (1, 1, 0).
const CVector3 kFollowed{1.0f, 0.0f, 0.0f};

// Sets up the wall and spring states the cases start from; the cases then call the camera's
// avoidance directly and read the results from the position and the service.
class CameraAvoidanceTest : public CameraWorld {
protected:
    // A floor over x in [-10, -1] whose edge x = -1 carries a wall met from +x: free (no
    // top) or 3 high.
    void AddWall(bool a_bWithTop, uint16_t a_ui16Flags) {
        GroundSpec floor = Rectangle(-10, -10, -1, 10, 0);
        if (a_bWithTop)
            floor.heightWalls = {HeightWallSpec{1, 2, 3, 3}};
        else
            floor.freeEdges = {{1, 2}};
        floor.mesh.collisionFlags = a_ui16Flags;
        // A failed assertion leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        ASSERT_NE(AddGround(floor), nullptr);
    }

    void SetSpring(float a_fCurrentX, float a_fTargetX, float a_fSpeed) {
        CKCameraAvoidance& a = m_Service.m_Avoidance;
        // This assignment clears the other avoidance bits, so a test that wants more of them must
        // set them after calling SetSpring.
        a.m_ui8Bits = kSpring;
        // Both z values are 0, which makes the spring's distance simply the difference in x.
        a.m_fSpringCurrentX = a_fCurrentX, a.m_fSpringCurrentZ = 0.0f;
        a.m_fSpringTargetX = a_fTargetX, a.m_fSpringTargetZ = 0.0f;
        a.m_fSpeed = a_fSpeed;
    }
};

TEST_F(CameraAvoidanceTest, WithoutWallCollisionThePositionStaysAndTheSpringIsDropped) {
    // These three flags must survive the call, while the two push flags added below must be gone
    // after it.
    const uint32_t ui32Kept = CKSrvCamera::kHold | CKSrvCamera::kPlaneValid | CKSrvCamera::kGroundValid;
    m_Service.m_ui32Flags = ui32Kept | CKSrvCamera::kPushReceived | CKSrvCamera::kPushPrevious;
    m_Service.m_ContactPush = {5.0f, 0.0f, 0.0f};
    SetSpring(9.0f, 9.5f, 1.0f);
    m_Service.m_Avoidance.m_ui8Bits = kSpring | kHold | CKCameraAvoidance::kCylinderContact;
    CVector3 position{3.0f, 4.0f, 5.0f};
    m_Camera.AvoidWalls(0.1f, kFollowed, position);
    EXPECT_EQ(position.x, 3.0f);
    EXPECT_EQ(position.y, 4.0f);
    EXPECT_EQ(position.z, 5.0f);
    EXPECT_EQ(m_Service.m_Avoidance.m_ui8Bits, 0);
    EXPECT_EQ(m_Service.m_ui32Flags, ui32Kept);

    // The next camera with wall collision starts without the spring: nothing moves it.
    m_Camera.m_ui32Flags = CKCameraBase::kFlagWallCollision;
    // With the reference at the camera itself, a sweep has no way to go, so a leftover spring near
    // x = 9 would be what shows as movement.
    m_Service.m_ReferencePosition = position;
    m_Camera.AvoidWalls(0.1f, kFollowed, position);
    EXPECT_EQ(position.x, 3.0f);
    EXPECT_EQ(position.z, 5.0f);
}

TEST_F(CameraAvoidanceTest, TheSpringStepsTowardItsTargetAndStaysWithinItsRange) {
    struct Case {
        const char* name;
        float current, target, speed, stiffness, dt;
        float x, distance, newSpeed;  // the camera's x, the spring's distance and speed after
    };
    // The expected values fit one step in which the speed changes first and the distance follows.
    // In the first case the speed becomes -100 x 1 x 0.01 = -1, the distance 1 - 0.01 = 0.99, and
    // x is the target less that distance, 0.01. In the second the distance falls from 0.3 to
    // 0.192, under 0.2, so x is the target itself. In the last a damping of 2 x sqrt(4) = 4 takes
    // the speed from 1 to 0.6.
    const Case cases[] = {
        {"a step", 0.0f, 1.0f, 0.0f, 100.0f, 0.01f, 0.01f, 0.99f, -1.0f},
        {"within 0.2 it snaps onto the target", 0.0f, 0.3f, 0.0f, 100.0f, 0.06f, 0.3f, 0.192f, -1.8f},
        {"an overshoot stops at distance 0", 0.0f, 1.0f, 0.0f, 10000.0f, 0.1f, 1.0f, 0.0f, -1000.0f},
        {"the distance stops at 10000", 0.0f, 1.0f, 2.0e6f, 0.0f, 0.01f, -9999.0f, 10000.0f, 2.0e6f},
        {"at rest on its target nothing moves", 2.0f, 2.0f, 0.0f, 100.0f, 0.1f, 2.0f, 0.0f, 0.0f},
        {"on its target with a speed: damped, no direction", 2.0f, 2.0f, 1.0f, 4.0f, 0.1f, 2.0f, 0.06f, 0.6f},
    };
    m_Camera.m_ui32Flags = CKCameraBase::kFlagWallCollision;
    for (const Case& c : cases) {
        m_Service.m_aCollisionProfiles[0].m_fStiffness = c.stiffness;
        // The reference starts where the spring does, in open space, so no wall affects the
        // numbers.
        m_Service.m_ReferencePosition = {c.current, 1.0f, 0.0f};
        SetSpring(c.current, c.target, c.speed);
        // The position passed in lies far off the spring's line, so the expected x and a z of 0
        // show that the result comes from the spring and not from the input.
        CVector3 position{50.0f, 1.0f, 50.0f};
        m_Camera.AvoidWalls(c.dt, kFollowed, position);
        const CKCameraAvoidance& a = m_Service.m_Avoidance;
        EXPECT_NEAR(position.x, c.x, 1e-4f) << c.name;
        EXPECT_EQ(position.z, 0.0f) << c.name;
        EXPECT_NEAR(a.m_fCurrentDistance, c.distance, 1e-4f) << c.name;
        EXPECT_NEAR(a.m_fSpeed, c.newSpeed, 1e-3f) << c.name;
        EXPECT_FALSE(a.m_ui8Bits & kSpring) << c.name << ": nothing in the way, the spring ends";
    }
}

TEST_F(CameraAvoidanceTest, ASnappedSpringSkipsTheSweepThatWouldStopTheCamera) {
    ASSERT_NO_FATAL_FAILURE(AddWall(false, 1));
    m_Camera.m_ui32Flags = CKCameraBase::kFlagWallCollision;
    // The camera and the reference stand at x = 2, on the open side of the wall at x = -1, and the
    // spring's target at -3 lies beyond it, so a sweep to the target has to meet the wall.
    m_Camera.m_Position = {2.0f, 1.0f, 0.0f};
    struct Case {
        const char* name;
        float current, dt;
        bool snaps;
    };
    // The first spring starts 0.3 from its target and takes the longer step, which brings it
    // within the snapping range of 0.2; the second starts 1.0 away and takes a shorter step, so it
    // stays outside.
    for (const Case& c : {Case{"snaps", -2.7f, 0.06f, true}, Case{"does not snap", -2.0f, 0.01f, false}}) {
        m_Service.m_ReferencePosition = {2.0f, 1.0f, 0.0f};
        SetSpring(c.current, -3.0f, 0.0f);
        CVector3 position{2.0f, 1.0f, 0.0f};
        m_Camera.AvoidWalls(c.dt, kFollowed, position);
        if (c.snaps)
            EXPECT_EQ(position.x, -3.0f) << c.name;
        else
            EXPECT_GT(position.x, -1.0f) << c.name << ": the sweep from the reference stops at the wall";
    }
}

TEST_F(CameraAvoidanceTest, FarFromTheFollowedPointTheCameraIsNeitherSweptNorRestarted) {
    ASSERT_NO_FATAL_FAILURE(AddWall(false, 1));
    m_Camera.m_ui32Flags = CKCameraBase::kFlagWallCollision;
    // The raised followed point is at x = 1, so the stored camera is 1 away in the first pass and
    // 29 in the second. The 21 below only tells the two passes apart; the test does not pin down
    // the exact limit.
    for (const float fStoredX : {2.0f, 30.0f}) {
        const bool bFar = fStoredX > 21.0f;
        m_Camera.m_Position = {fStoredX, 1.0f, 0.0f};
        m_Service.m_ReferencePosition = {2.0f, 1.0f, 0.0f};
        // A fresh state for each pass keeps the spring of the first from reaching the second.
        m_Service.m_Avoidance = CKCameraAvoidance{};
        // A marker that no position here uses: finding it unchanged shows that the spring's
        // current point was not rewritten.
        m_Service.m_Avoidance.m_fSpringCurrentX = 77.0f;
        // The wanted position is behind the wall, so the near pass must stop short of it and the
        // far pass must leave it as it is.
        CVector3 position{-3.0f, 1.0f, 0.0f};
        m_Camera.AvoidWalls(0.05f, kFollowed, position);
        const CKCameraAvoidance& a = m_Service.m_Avoidance;
        if (bFar) {
            EXPECT_EQ(position.x, -3.0f) << "not swept";
            EXPECT_EQ(a.m_fSpringCurrentX, 77.0f) << "the spring is aimed, not restarted";
            EXPECT_TRUE(a.m_ui8Bits & kSpring);
            EXPECT_GT(a.m_fSpringTargetX, -1.0f) << "aimed in front of the wall";
        } else {
            EXPECT_GT(position.x, -1.0f) << "swept from the reference to the wall";
        }
    }
}

TEST_F(CameraAvoidanceTest, TheNearPlaneGoesUnderAWallWithoutATop) {
    struct Case {
        const char* name;
        bool top;
        float y;
        bool held;
    };
    // Half height at distance 1 for 70 degrees: 0.75 x tan(35 degrees).
    const float fHalfHeight = 0.75f * std::tan(35.0f * 0.01745329f);
    // The half height is about 0.525, so the camera is expected near y = -0.505, where y plus the
    // half height is 0.02. With a top on the wall, y stays at 1.
    const Case cases[] = {{"no top", false, 0.02f - fHalfHeight, true}, {"a top", true, 1.0f, false}};
    for (const Case& c : cases) {
        // Both walls stand in the same place, so each case starts over; the first wall must not
        // remain for the second.
        Close();
        Open();
        // Flag 8: the near plane's rays see the wall, the final sweep does not.
        ASSERT_NO_FATAL_FAILURE(AddWall(c.top, 1 | 8));
        m_Camera.m_ui32Flags = CKCameraBase::kFlagWallCollision;
        m_Camera.m_Position = {-3.0f, 1.0f, 0.0f};
        // Reference, stored position and wanted position coincide, so the sweep has no length and
        // a change in y comes from the near plane alone.
        m_Service.m_ReferencePosition = {-3.0f, 1.0f, 0.0f};
        m_Service.m_Avoidance = CKCameraAvoidance{};
        CVector3 position{-3.0f, 1.0f, 0.0f};
        m_Camera.AvoidWalls(0.05f, kFollowed, position);
        EXPECT_NEAR(position.x, -3.0f, 1e-4f) << c.name;
        EXPECT_NEAR(position.y, c.y, 1e-4f) << c.name;
        EXPECT_EQ((m_Service.m_Avoidance.m_ui8Bits & kHold) != 0, c.held) << c.name;
    }
}

TEST_F(CameraAvoidanceTest, AboveAGroundTheMarginIsTheClearanceButAtLeastOneHundredth) {
    GroundSpec floor = Rectangle(-10, -10, 10, 10, 0);
    ASSERT_NE(AddGround(floor), nullptr);
    m_Camera.m_ui32Flags = CKCameraBase::kFlagGroundCollision;
    struct Case {
        float clearance, height, y;
        bool raised;
    };
    // Contact points lie 0.001 above the surface.
    const Case cases[] = {{0.0f, 0.005f, 0.011f, true},
                          {0.004f, 0.005f, 0.011f, true},
                          {0.3f, 0.005f, 0.301f, true},
                          {0.3f, 2.0f, 2.0f, false}};
    for (const Case& c : cases) {
        m_Camera.m_fClearance = c.clearance;
        m_Camera.m_Position = {0.0f, c.height, 0.0f};
        // The flags start as the opposite of what is expected, so the call has to set them in the
        // raised cases and clear them in the other one.
        m_Service.m_ui32Flags = c.raised ? 0u : CKSrvCamera::kHeightKept | CKSrvCamera::kGroundValid;
        CVector3 position = m_Camera.m_Position;
        m_Camera.AvoidGround({0.0f, 1.0f, 10.0f}, position);
        EXPECT_NEAR(position.y, c.y, 1e-6f) << c.clearance << " at " << c.height;
        const uint32_t ui32Bits = CKSrvCamera::kHeightKept | CKSrvCamera::kGroundValid;
        EXPECT_EQ(m_Service.m_ui32Flags & ui32Bits, c.raised ? ui32Bits : 0u) << c.clearance << " at " << c.height;
    }

    // The clearance is still 0.3 from the last case, so with the flag set this height would rise
    // to 0.301; an unchanged y shows that the flag decides.
    m_Camera.m_ui32Flags = 0;
    CVector3 position{0.0f, 0.005f, 0.0f};
    m_Camera.AvoidGround({0.0f, 1.0f, 10.0f}, position);
    EXPECT_EQ(position.y, 0.005f) << "without ground collision";
}

}  // namespace
}  // namespace cameratest
