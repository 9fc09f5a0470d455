/*
 * Steps the approach records by chosen frame times and checks how value and speed move toward a
 * target. The records are filled by position, so the order of the numbers in an initialiser
 * carries their meaning, and that order differs between the kinds. Update takes seconds, advances
 * the record and returns its value; the state stays in the record, so successive calls in a test
 * build on one another. Exact comparisons stand where a record must land on the target itself,
 * tolerant ones where rounding enters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/CAccelApproach.h"
#include "core/math/CBrakingAngleApproach.h"
#include "core/math/CBrakingApproach.h"
#include "core/math/CLinearAngleApproach.h"
#include "core/math/CLinearApproach.h"
#include "core/math/MathConstants.h"

namespace {

TEST(LinearApproach, StopsExactlyOnTheTargetFromEitherSide) {
    CLinearApproach up = {1.0f, 2.0f, 0.0f};
    EXPECT_EQ(up.Update(0.6f), 1.0f);
    EXPECT_EQ(up.Update(0.6f), 1.0f);

    // The order is target, speed, value: from 5 toward 2 at speed 1, one-second steps give 4, 3
    // and 2, then the value stays.
    CLinearApproach down = {2.0f, 1.0f, 5.0f};
    const float aExpected[] = {4.0f, 3.0f, 2.0f, 2.0f};
    for (float fExpected : aExpected) EXPECT_FLOAT_EQ(down.Update(1.0f), fExpected);
    EXPECT_EQ(down.m_fValue, 2.0f);

    CLinearApproach partial = {1.0f, 2.0f, 0.0f};
    EXPECT_FLOAT_EQ(partial.Update(0.1f), 0.2f);
}

TEST(LinearAngleApproach, TurnsUpThroughTwoPiTheShortWay) {
    CLinearAngleApproach a = {0.1f, 0.1f, 6.2f};  // d is about 0.183
    // A step of 0.1 leaves about 0.083 to go, less than the next step, so the second call has to
    // land instead of passing 0.1.
    float fFirst = a.Update(1.0f);
    EXPECT_NEAR(fFirst, 6.3f - kTwoPi, 1e-5f);  // wrapped past 2*pi
    EXPECT_EQ(a.Update(1.0f), 0.1f);          // lands on the target
    EXPECT_EQ(a.Update(1.0f), 0.1f);
}

TEST(LinearAngleApproach, TurnsDownThroughZeroTheShortWay) {
    CLinearAngleApproach a = {6.2f, 0.05f, 0.1f};
    // Covering about 0.183 in steps of 0.05 takes four calls. The limit of 10 ends the loop if the
    // angle never lands, and the check after it then fails.
    for (int i = 0; i < 10 && a.m_fAngle != 6.2f; ++i) {
        float fAngle = a.Update(1.0f);
        EXPECT_TRUE(fAngle <= 0.1f || fAngle >= 6.2f) << fAngle;  // never across the long side
        EXPECT_GE(fAngle, 0.0f);
        EXPECT_LT(fAngle, kTwoPi);
    }
    EXPECT_EQ(a.m_fAngle, 6.2f);
}

TEST(LinearAngleApproach, HalfTurnGoesUpAndBigStepsLand) {
    CLinearAngleApproach half = {3.1415927f, 0.5f, 0.0f};  // d = pi turns up
    EXPECT_FLOAT_EQ(half.Update(1.0f), 0.5f);
    CLinearAngleApproach big = {1.0f, 10.0f, 4.0f};  // d = 2*pi - 3: turns down, step past it
    EXPECT_EQ(big.Update(1.0f), 1.0f);
}

TEST(AccelApproach, SpeedDiesDownAtTheTargetAndNeverGoesNegative) {
    // The order is target, maximum speed, speed, acceleration, value. The value starts on the
    // target, so just the speed changes: 3 - 10 * 0.1 = 2, then 1, then 0, where it is held.
    CAccelApproach a = {5.0f, 4.0f, 3.0f, 10.0f, 5.0f};
    const float aSpeeds[] = {2.0f, 1.0f, 0.0f, 0.0f};
    for (float fSpeed : aSpeeds) {
        EXPECT_EQ(a.Update(0.1f), 5.0f);
        EXPECT_NEAR(a.m_fSpeed, fSpeed, 1e-6f);
        EXPECT_GE(a.m_fSpeed, 0.0f);
    }
}

TEST(AccelApproach, SpeedsUpToTheMaximumAndStopsOnTheTarget) {
    CAccelApproach a = {10.0f, 4.0f, 0.0f, 2.0f, 0.0f};
    EXPECT_FLOAT_EQ(a.Update(0.5f), 0.5f);  // speed 1 first, then the move
    for (int i = 0; i < 100; ++i) {
        float fValue = a.Update(0.5f);
        EXPECT_LE(fValue, 10.0f);
        EXPECT_LE(a.m_fSpeed, 4.0f);
    }
    EXPECT_EQ(a.m_fValue, 10.0f);

    CAccelApproach fast = {-10.0f, 4.0f, 6.0f, 1.0f, 0.0f};  // above the maximum: slows toward it
    EXPECT_FLOAT_EQ(fast.Update(1.0f), -5.0f);
    EXPECT_FLOAT_EQ(fast.m_fSpeed, 5.0f);
    // Slowing at 1 for 3 seconds would give 5 - 3 = 2, but the speed stops falling at the maximum,
    // 4.
    fast.Update(3.0f);
    EXPECT_FLOAT_EQ(fast.m_fSpeed, 4.0f);
}

struct BrakingCase {
    float m_fStart, m_fTarget;
};

TEST(BrakingApproach, RisesWithoutOvershootAndRestsAtASmallSpeed) {
    const BrakingCase aCases[] = {{0.0f, 10.0f}, {-3.0f, 0.5f}};
    for (const BrakingCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.m_fStart << " to " << c.m_fTarget);
        const float b = 5.0f;
        // The order is acceleration, deceleration, maximum speed, value, speed, target, end speed.
        CBrakingApproach a = {8.0f, b, 4.0f, c.m_fStart, 0.0f, c.m_fTarget, 0.0f};
        for (int i = 0; i < 60 * 20; ++i) {
            float fValue = a.Update(1.0f / 60);
            ASSERT_GE(fValue, c.m_fStart);
            ASSERT_LE(fValue, c.m_fTarget);
            ASSERT_LE(std::fabs(a.m_fSpeed), 4.0f);
        }
        EXPECT_EQ(a.m_fValue, c.m_fTarget);
        // Even with an end speed of 0 the speed settles at a hundredth of the deceleration, 0.05
        // here, so arrival cannot be detected by waiting for speed 0.
        EXPECT_NEAR(a.m_fSpeed, 0.01f * b, 1e-4f);
    }
}

TEST(BrakingApproach, FallsToTheTargetAndSettlesOnIt) {
    // On the target the record counts the target as above, so the last downward step
    // can dip below it by at most one frame's travel before the value comes back.
    const float b = 5.0f, fDt = 1.0f / 60;
    CBrakingApproach a = {8.0f, b, 4.0f, 10.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 60 * 20; ++i) {
        float fValue = a.Update(fDt);
        ASSERT_LE(fValue, 10.0f);
        ASSERT_GE(fValue, -4.0f * fDt);
        ASSERT_LE(std::fabs(a.m_fSpeed), 4.0f);
    }
    EXPECT_EQ(a.m_fValue, 0.0f);
    EXPECT_NEAR(std::fabs(a.m_fSpeed), 0.01f * b, 1e-4f);
}

TEST(BrakingApproach, BrakesBeforeTheTarget) {
    // Full speed right next to the target: the braking branch takes the speed down.
    CBrakingApproach a = {8.0f, 5.0f, 4.0f, 9.5f, 4.0f, 10.0f, 0.0f};
    a.Update(0.1f);
    EXPECT_FLOAT_EQ(a.m_fSpeed, 3.5f);  // sqrt(2 * 5 * 0.5) + 0.05 is below, so 4 - 0.1 * 5
    EXPECT_FLOAT_EQ(a.m_fValue, 9.85f);
}

TEST(BrakingApproach, MovingAwayTurnsBackWithTheDeceleration) {
    // Deceleration 2 acts while the value moves away: -3 + 2 * 0.5 = -2, then 0 - 2 * 0.5 = -1.
    // Acceleration 8 would already have turned the speed to +1.
    CBrakingApproach a = {8.0f, 2.0f, 4.0f, 0.0f, -3.0f, 10.0f, 0.0f};
    a.Update(0.5f);
    EXPECT_FLOAT_EQ(a.m_fSpeed, -2.0f);
    EXPECT_FLOAT_EQ(a.m_fValue, -1.0f);
}

TEST(BrakingApproach, RestingRecordIsLeftAlone) {
    CBrakingApproach a = {8.0f, 5.0f, 4.0f, 3.0f, 0.0f, 3.0f, 0.0f};
    EXPECT_EQ(a.Update(1.0f), 3.0f);
    EXPECT_EQ(a.m_fSpeed, 0.0f);
    // With an end speed the record keeps moving the speed even on the target.
    CBrakingApproach b = {8.0f, 5.0f, 4.0f, 3.0f, 0.0f, 3.0f, 1.0f};
    b.Update(0.1f);
    EXPECT_GT(b.m_fSpeed, 0.0f);
    EXPECT_EQ(b.m_fValue, 3.0f);
}

TEST(BrakingAngleApproach, CrossesTwoPiTheShortWayAndLandsOnTheWrappedTarget) {
    CBrakingAngleApproach a = {4.0f, 4.0f, 2.0f, 6.0f, 0.0f, 0.3f, 0.0f};
    bool bLanded = false;
    for (int i = 0; i < 60 * 10; ++i) {
        float fAngle = a.Update(1.0f / 60);
        // Folding first lets an angle counted past 2*pi pass the range check. The allowed arc runs
        // from 6.0 up through zero to 0.3, about 0.583 long.
        float fWrapped = std::fmod(fAngle, kTwoPi);
        ASSERT_TRUE(fWrapped >= 6.0f - 1e-5f || fWrapped <= 0.3f + 1e-5f) << fAngle;
        ASSERT_GE(a.m_fSpeed, 0.0f);  // always turning up
        // Exact equality asks for the target as given, not 0.3 + 2*pi.
        if (fAngle == 0.3f) {
            bLanded = true;
            break;
        }
    }
    EXPECT_TRUE(bLanded);
}

TEST(BrakingAngleApproach, TurnsDownWhenThatIsShorter) {
    // Down is 0.2 + 2*pi - 5.9, about 0.583; up would be 5.7.
    CBrakingAngleApproach a = {4.0f, 4.0f, 2.0f, 0.2f, 0.0f, 5.9f, 0.0f};
    a.Update(0.1f);
    EXPECT_LT(a.m_fSpeed, 0.0f);
    EXPECT_LT(a.m_fAngle, 0.2f);
}

TEST(BrakingAngleApproach, RestingAnswersTheWrappedAngleWithoutStoringIt) {
    const float fAngle = 0.5f + 2 * kTwoPi;
    // The target comes from the same fmod as the expected answer, so both match bit for bit; a
    // literal 0.5f could differ through rounding.
    const float fWrapped = std::fmod(fAngle, kTwoPi);
    CBrakingAngleApproach a = {4.0f, 4.0f, 2.0f, fAngle, 0.0f, fWrapped, 0.0f};
    EXPECT_EQ(a.Update(0.1f), fWrapped);
    EXPECT_EQ(a.m_fAngle, fAngle);
    EXPECT_EQ(a.m_fSpeed, 0.0f);

    // A target given below zero is the same angle.
    CBrakingAngleApproach b = {4.0f, 4.0f, 2.0f, 1.0f, 0.0f, 1.2f - kTwoPi, 0.0f};
    b.Update(0.1f);
    EXPECT_GT(b.m_fSpeed, 0.0f);
    EXPECT_GT(b.m_fAngle, 1.0f);
}
}  // namespace
