// The view volume the camera service builds after writing the view, and the sphere, point
// and plane queries other modules ask of it.
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/service/ViewFixture.h"

namespace cameratest {

// Builds the volume of the straight view once per test. The planes are numbered 0 near, 1 far, 2
// right, 3 left, 4 top and 5 bottom, and their normals point out of the volume. Both margins are
// set before the build so that the planes and the queries work with the same values.
class ViewPlanesTest : public ViewFixture {
protected:
    void SetUp() override {
        m_Service.m_fNearPlaneMargin = 0.5f;
        m_Service.m_fFarPlaneMargin = 90.0f;
        m_Service.UpdateViewPlanes();
    }
};

TEST_F(ViewPlanesTest, ASphereIsTestedAgainstThePlanesDownFromTheLastOneAsked) {
    struct Case {
        const char* what;
        CVector3 centre;
        float radius;
        // The highest plane index to test; the planes from it down to 0 are tested and the others
        // have no say.
        uint32_t lastPlane;
        uint8_t expected;
    };
    // The answer is 2 for inside, 1 for crossing and 0 for outside. A sphere of radius 1 at z = 99
    // just reaches the far plane at 100 and is inside; at 99.5 it sticks out by 0.5 and crosses.
    // At x = 1000 only a side plane can reject it, so testing planes 0 and 1 alone still answers
    // 2.
    const Case cases[] = {
        {"well inside", {0, 0, 50}, 1, 5, 2},
        {"touching the far plane from inside counts as inside", {0, 0, 99}, 1, 5, 2},
        {"crossing the far plane", {0, 0, 99.5f}, 1, 5, 1},
        {"behind the camera: the near plane alone says outside", {0, 0, -10}, 1, 0, 0},
        {"behind the camera, whole volume", {0, 0, -10}, 1, 5, 0},
        {"right of the view, whole volume", {1000, 0, 50}, 1, 5, 0},
        {"right of the view, near and far planes only", {1000, 0, 50}, 1, 1, 2},
        {"right of the view, a plane index past the six", {1000, 0, 50}, 1, 99, 0},
        {"beyond the far plane, near plane only", {0, 0, 200}, 1, 0, 2},
        {"beyond the far plane, near and far planes", {0, 0, 200}, 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Service.ClassifySphere(c.centre, c.radius, c.lastPlane), c.expected) << c.what;
}

TEST_F(ViewPlanesTest, APointSetsTheLowBitWithinTheToleranceAndBothBitsClearlyOutside) {
    struct Case {
        const char* what;
        CVector3 point;
        uint32_t expected;
    };
    // Bit n stands for plane n and bit n + 6 for lying beyond it by more than the tolerance. At
    // depth 50 the right plane is at x = 50, so x = 60 lies about 7.07 outside and sets bits 2 and
    // 8.
    const Case cases[] = {
        {"inside", {0, 0, 50}, 0},
        {"on the right side plane", {50, 0, 50}, 1u << 2},
        {"clearly right of the view", {60, 0, 50}, (1u << 2) | (1u << 8)},
        // Inside the near distance (0.1) but not the near margin (0.5).
        {"between the lens and the near margin", {0, 0, 0.3f}, (1u << 0) | (1u << 6)},
        {"within the tolerance of the far margin", {0, 0, 90.05f}, 1u << 1},
        // Inside the far distance (100) but past the far margin (90).
        {"past the far margin", {0, 0, 95}, (1u << 1) | (1u << 7)},
        {"above the view", {0, 60, 50}, (1u << 4) | (1u << 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Service.ClassifyPoint(c.point.x, c.point.y, c.point.z, 0.1f), c.expected) << c.what;
}

TEST_F(ViewPlanesTest, TheViewExtentsLieOnTheSidePlanes) {
    float fHalfWidth = 0.0f, fHalfHeight = 0.0f;
    // Half the width is 40 x tan(45 degrees) = 40, and 4:3 makes half the height 30.
    m_Service.GetViewExtents(90.0f, 40.0f, &fHalfWidth, &fHalfHeight);
    EXPECT_FLOAT_EQ(fHalfWidth, 40.0f) << "without a display the view is 4:3";
    EXPECT_FLOAT_EQ(fHalfHeight, 30.0f);
    EXPECT_FLOAT_EQ(m_Service.GetAspectFactor(), 1.0f);
    // A single low bit means the point is on this plane, not clearly outside it, and away from the
    // other five.
    EXPECT_EQ(m_Service.ClassifyPoint(fHalfWidth, 0, 40, 0.01f), 1u << 2) << "the right plane";
    EXPECT_EQ(m_Service.ClassifyPoint(-fHalfWidth, 0, 40, 0.01f), 1u << 3) << "the left plane";
    EXPECT_EQ(m_Service.ClassifyPoint(0, fHalfHeight, 40, 0.01f), 1u << 4) << "the top plane";
    EXPECT_EQ(m_Service.ClassifyPoint(0, -fHalfHeight, 40, 0.01f), 1u << 5) << "the bottom plane";
}

TEST_F(ViewPlanesTest, PlanesAreAnsweredOnlyOnceBuiltAndSideDirectionsAreFlat) {
    CKSrvCamera unbuilt;
    CVector3 normal{9, 9, 9};
    float fDistance = 9.0f;
    // UpdateViewPlanes has not run on this service, so even a valid index is refused.
    EXPECT_FALSE(unbuilt.GetViewPlane(1, &normal, &fDistance));
    ASSERT_TRUE(m_Service.GetViewPlane(1, &normal, &fDistance));
    EXPECT_FLOAT_EQ(normal.z, 1.0f);
    // A point p is on the plane when normal . p + distance is 0: at z = 100 that is 100 - 100. The
    // far margin of 90 plays no part here.
    EXPECT_FLOAT_EQ(fDistance, -100.0f) << "the far plane lies at the far distance";
    EXPECT_FALSE(m_Service.GetViewPlane(6, &normal, &fDistance));

    CVector3 direction;
    m_Service.GetPlaneDirection(&direction, 4);
    EXPECT_FLOAT_EQ(direction.y, 0.8f) << "the top plane's own normal";
    EXPECT_FLOAT_EQ(direction.z, -0.6f);
    // The normal (0, -0.8, -0.6) loses its y and is brought back to length 1, which gives (0, 0,
    // -1).
    m_Service.GetPlaneDirection(&direction, 5);
    EXPECT_EQ(direction.y, 0.0f) << "the bottom plane's normal, flattened";
    EXPECT_FLOAT_EQ(direction.z, -1.0f);
    m_Service.GetPlaneDirection(&direction, 2);
    // The right plane's normal has no y to lose, so it comes back as it is.
    EXPECT_NEAR(direction.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(direction.z, -std::sqrt(0.5f), 1e-6f);
}

}  // namespace cameratest
