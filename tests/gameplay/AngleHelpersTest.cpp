// Angles in the horizontal plane and directions turned about the vertical axis.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/MathConstants.h"
#include "gameplay/AngleHelpers.h"

namespace anglehelpers {

// Tables of inputs and expected results drive the wrapping, heading and rotation helpers, while
// the arc builder is run on one circle whose points can be worked out by hand. Angles are in
// radians, and a positive turn leads from +x towards +z. Comparisons allow a small tolerance where
// the arithmetic rounds and are exact where one particular float has to come out.
struct WrapCase {
    float angle, wrapped, signedWrapped;
};

TEST(AngleHelpers, WrapIntoAFullTurn) {
    for (const WrapCase& c : {WrapCase{-0.5f, kTwoPi - 0.5f, -0.5f}, WrapCase{kTwoPi, 0.0f, 0.0f},
                              WrapCase{kPi, kPi, -kPi}, WrapCase{-kPi, kPi, -kPi}, WrapCase{0.0f, 0.0f, 0.0f},
                              WrapCase{3 * kTwoPi + 1.0f, 1.0f, 1.0f}, WrapCase{-2 * kTwoPi - 1.0f, kTwoPi - 1.0f, -1.0f}}) {
        // Floats near 3 * kTwoPi + 1, about 19.85, lie some 1.9e-6 apart, so the input itself is
        // already rounded and the tolerance has to cover that.
        EXPECT_NEAR(WrapAngle(c.angle), c.wrapped, 2e-6f) << c.angle;
        EXPECT_NEAR(WrapAngleSigned(c.angle), c.signedWrapped, 2e-6f) << c.angle;
    }
    // Both ranges are half-open, so the upper end must give exactly the lower one; the tolerance
    // above would also accept a value slightly off it.
    EXPECT_EQ(WrapAngle(kTwoPi), 0.0f);
    EXPECT_EQ(WrapAngleSigned(kPi), -kPi);
}

TEST(AngleHelpers, WrapEndsOnAnyFloat) {
    // At 1e30 neighbouring floats are much further apart than a full turn, so taking off one turn
    // at a time would change nothing and never finish. Only the range is checked, and a NaN result
    // would fail it because its comparisons are false.
    for (float f : {1e30f, -1e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), 1e7f}) {
        const float fWrapped = WrapAngle(f);
        EXPECT_GE(fWrapped, 0.0f) << f;
        EXPECT_LT(fWrapped, kTwoPi) << f;
        const float fSigned = WrapAngleSigned(f);
        EXPECT_GE(fSigned, -kPi) << f;
        EXPECT_LT(fSigned, kPi) << f;
    }
}

TEST(AngleHelpers, HeadingDeltaTurnsFromAToB) {
    const CVector3 east{1, 0, 0}, south{0, 5, 1}, west{-2, 0, 0};
    EXPECT_NEAR(HeadingDelta(&east, &south), kPi / 2, 1e-5f);
    // The way back is three quarters of a turn, not minus one quarter. The height of 5 in south
    // and the length of 2 in west have no influence.
    EXPECT_NEAR(HeadingDelta(&south, &east), 3 * kPi / 2, 1e-5f);
    EXPECT_NEAR(HeadingDelta(&east, &west), kPi, 1e-5f);
    EXPECT_EQ(HeadingDelta(&west, &west), 0.0f);
}

struct RotateCase {
    const char* name;
    CVector3 direction;
    float angle;
    CVector3 result;
};

TEST(AngleHelpers, RotateAboutVerticalGivesAHorizontalUnitDirection) {
    // {2, 7, 0} appears twice: a quarter turn drops its height and scales it to length 1, but
    // angle 0 hands it back untouched. Straight up has no horizontal part to normalise, so it has
    // to become zero.
    for (const RotateCase& c : {RotateCase{"quarter turn", {1, 0, 0}, kPi / 2, {0, 0, 1}},
                                RotateCase{"half turn, normalised", {0, 0, 3}, kPi, {0, 0, -1}},
                                RotateCase{"height dropped", {2, 7, 0}, kPi / 2, {0, 0, 1}},
                                RotateCase{"straight up", {0, 1, 0}, 0.3f, {0, 0, 0}},
                                RotateCase{"angle 0 keeps all", {2, 7, 0}, 0.0f, {2, 7, 0}},
                                RotateCase{"null vector", {0, 0, 0}, 1.0f, {0, 0, 0}}}) {
        CVector3 v = c.direction;
        RotateAboutVertical(&v, c.angle);
        EXPECT_NEAR(v.x, c.result.x, 1e-5f) << c.name;
        EXPECT_EQ(v.y, c.result.y) << c.name;
        EXPECT_NEAR(v.z, c.result.z, 1e-5f) << c.name;
    }
}

TEST(AngleHelpers, ArcPointsStartOneStepAway) {
    const CVector3 centre{10, 3, 20};
    const CVector3 start{2, 0, 0};
    CVector3 aPoints[5];
    for (CVector3& p : aPoints) p = CVector3{-1, -1, -1};
    CVector3 last{};
    // The first point is already one step on: +x turned by a quarter is +z, times radius 2 from
    // the centre gives (10, 3, 22). The fourth step comes back round to +x at (12, 3, 20).
    BuildArcPoints(&centre, &start, kPi / 2, 2.0f, aPoints, 4, &last);
    const CVector3 aExpected[4] = {{10, 3, 22}, {8, 3, 20}, {10, 3, 18}, {12, 3, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(aPoints[i].x, aExpected[i].x, 1e-4f) << i;
        EXPECT_EQ(aPoints[i].y, 3.0f) << i;
        EXPECT_NEAR(aPoints[i].z, aExpected[i].z, 1e-4f) << i;
    }
    // The fifth element lies beyond the count of 4 and must keep its marker. The last direction
    // comes back with length 1, although start has length 2.
    EXPECT_EQ(aPoints[4].x, -1.0f);
    EXPECT_NEAR(last.x, 1.0f, 1e-5f);
    EXPECT_NEAR(last.z, 0.0f, 1e-5f);

    // With a count of 0 no point is written, and the last direction is start as given, still of
    // length 2.
    BuildArcPoints(&centre, &start, kPi / 2, 2.0f, aPoints + 4, 0, &last);
    EXPECT_EQ(aPoints[4].x, -1.0f);
    EXPECT_EQ(last.x, 2.0f);
    EXPECT_EQ(last.z, 0.0f);
    // The last direction is optional, so null has to be accepted.
    BuildArcPoints(&centre, &start, kPi / 2, 2.0f, aPoints, 1, nullptr);
}

}  // namespace anglehelpers
