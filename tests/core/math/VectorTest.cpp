#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "MathExpect.h"
#include "core/math/CVector2.h"
#include "core/math/CVector3.h"
#include "core/math/MathConstants.h"

namespace vectortest {
namespace {

TEST(VectorConstants, HaveTheirValues) {
    struct Case {
        const CVector3* m_pConstant;
        CVector3 m_Expected;
    } aCases[] = {
        {&CVector3::Zero, {0, 0, 0}},     {&CVector3::One, {1, 1, 1}},       {&CVector3::XAxis, {1, 0, 0}},
        {&CVector3::YAxis, {0, 1, 0}},    {&CVector3::ZAxis, {0, 0, 1}},     {&CVector3::NegXAxis, {-1, 0, 0}},
        {&CVector3::NegYAxis, {0, -1, 0}}, {&CVector3::NegZAxis, {0, 0, -1}},
    };
    for (const Case& c : aCases) EXPECT_FALSE(VectorsDiffer(c.m_pConstant, &c.m_Expected));
    EXPECT_EQ(Vector2Zero.x, 0.0f);
    EXPECT_EQ(Vector2Zero.y, 0.0f);
    EXPECT_EQ(Vector2Lowest.x, -FLT_MAX);
    EXPECT_EQ(Vector2Lowest.y, -FLT_MAX);
    EXPECT_EQ(Vector2Highest.x, FLT_MAX);
    EXPECT_EQ(Vector2Highest.y, FLT_MAX);
    CVector2 copy = {7, 8};
    Vector2Copy(&copy, &Vector2Highest);
    EXPECT_EQ(copy.x, FLT_MAX);
    EXPECT_EQ(copy.y, FLT_MAX);
}

TEST(VectorHelpers, ArithmeticAndTheirAnswers) {
    CVector3 a = {1, 2, 3}, b = {4, -5, 6}, out = {};
    EXPECT_EQ(Vector3Add(&out, &a, &b), &a);  // answers the first operand, not the output
    EXPECT_TRUE(VectorNear(out, {5, -3, 9}));
    Vector3Subtract(&out, &a, &b);
    EXPECT_TRUE(VectorNear(out, {-3, 7, -3}));
    Vector3Scale(&out, &a, -2);
    EXPECT_TRUE(VectorNear(out, {-2, -4, -6}));
    Vector3AddScaled(&out, &a, &b, 0.5f);
    EXPECT_TRUE(VectorNear(out, {3, -0.5f, 6}));
    EXPECT_EQ(Vector3Negate(&a, &out), &out);
    EXPECT_TRUE(VectorNear(out, {-1, -2, -3}));
    EXPECT_FLOAT_EQ(Vector3Dot(&a, &b), 4 - 10 + 18);
    EXPECT_FLOAT_EQ(Vector3LengthSquared(&a), 14);

    CVector3 c = a;
    EXPECT_EQ(Vector3AddInPlace(&c, &b), &c);
    EXPECT_TRUE(VectorNear(c, {5, -3, 9}));
    EXPECT_EQ(Vector3SubtractInPlace(&c, &b), &c);
    EXPECT_TRUE(VectorNear(c, a));
    EXPECT_EQ(Vector3ScaleInPlace(&c, 3), &c);
    EXPECT_TRUE(VectorNear(c, {3, 6, 9}));
    Vector3AddScaledInPlace(&c, &b, -1);
    EXPECT_TRUE(VectorNear(c, {-1, 11, 3}));
    Vector3Copy(&out, &c);
    EXPECT_FALSE(VectorsDiffer(&out, &c));
}

TEST(VectorHelpers, VectorsDifferOnAnyComponent) {
    CVector3 a = {1, 2, 3};
    CVector3 aOthers[] = {{0, 2, 3}, {1, 0, 3}, {1, 2, 0}};
    for (const CVector3& other : aOthers) EXPECT_TRUE(VectorsDiffer(&a, &other));
    EXPECT_FALSE(VectorsDiffer(&a, &a));
}

TEST(VectorHelpers, CrossIsRightHandedAndMayOverwriteAnOperand) {
    CVector3 out;
    Vector3Cross(&out, &CVector3::XAxis, &CVector3::YAxis);
    EXPECT_TRUE(VectorNear(out, CVector3::ZAxis));
    Vector3Cross(&out, &CVector3::ZAxis, &CVector3::XAxis);
    EXPECT_TRUE(VectorNear(out, CVector3::YAxis));
    CVector3 a = {1, 2, 3}, b = {4, 5, 6};
    Vector3Cross(&a, &a, &b);
    EXPECT_TRUE(VectorNear(a, {2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4}));
}

TEST(VectorHelpers, LengthAndNormalize) {
    CVector3 v = {3, 0, 4};
    EXPECT_NEAR(Vector3Length(&v), 5.0f, 1e-5f);
    EXPECT_NEAR(Vector3Normalize(&v), 5.0f, 1e-5f);
    EXPECT_TRUE(VectorNear(v, {0.6f, 0, 0.8f}));

    CVector3 zero = CVector3::Zero;
    EXPECT_EQ(Vector3Normalize(&zero), 0.0f);
    EXPECT_FALSE(VectorsDiffer(&zero, &CVector3::Zero));
}

struct DistanceCase {
    CVector3 m_A, m_B;
    float m_fRadius;
    bool m_bWithin, m_bWithinXZ;
};

TEST(VectorDistance, AllFourTestsAgreeOnTheTable) {
    const DistanceCase aCases[] = {
        // Each difference below the radius, yet the distance above it.
        {{0, 0, 0}, {0.8f, 0, 0.8f}, 1, false, false},
        {{0, 0, 0}, {0.6f, 0, 0.8f}, 1, true, true},  // exactly on the sphere
        {{0, 0, 0}, {0, 5, 0}, 1, false, true},       // height counts only in 3D
        {{0, 0.6f, 0}, {0.5f, 0, 0.5f}, 1, true, true},
        {{0, 0.8f, 0}, {0.5f, 0, 0.5f}, 1, false, true},
        {{10, 0, 0}, {0, 0, 0}, 1, false, false},
        {{0, 0, -3}, {0, 0, -2}, 0.5f, false, false},
        {{1, 2, 3}, {1, 2, 3}, 0, true, true},
    };
    for (const DistanceCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.m_fRadius << " to (" << c.m_B.x << ", " << c.m_B.y << ", "
                                        << c.m_B.z << ")");
        float fSq = c.m_fRadius * c.m_fRadius;
        EXPECT_EQ(c.m_A.IsWithinDistance(&c.m_B, c.m_fRadius), c.m_bWithin);
        EXPECT_EQ(c.m_A.IsWithinDistanceSq(&c.m_B, c.m_fRadius, fSq), c.m_bWithin);
        EXPECT_EQ(c.m_A.IsWithinDistanceXZ(&c.m_B, c.m_fRadius), c.m_bWithinXZ);
        EXPECT_EQ(c.m_A.IsWithinDistanceXZSq(&c.m_B, c.m_fRadius, fSq), c.m_bWithinXZ);
    }
}

TEST(VectorDistance, SquaredFormsUseTheCallersSquare) {
    CVector3 a = {0, 0, 0}, b = {0.5f, 0, 0};
    // The radius only rejects per axis; the square decides.
    EXPECT_FALSE(a.IsWithinDistanceSq(&b, 1.0f, 0.2f));
    EXPECT_TRUE(a.IsWithinDistanceSq(&b, 1.0f, 0.25f));
    EXPECT_FALSE(a.IsWithinDistanceXZSq(&b, 1.0f, 0.2f));
    EXPECT_FALSE(a.IsWithinDistanceSq(&b, 0.4f, 100.0f));  // the per-axis rejection
}

struct AngleCase {
    CVector3 m_V;
    float m_fAroundX, m_fAroundY, m_fAroundYFromZ, m_fAroundZ;
};

TEST(VectorAngles, TableOfDirections) {
    const float h = kPi / 2, t = 3 * kPi / 2;
    const AngleCase aCases[] = {
        {{0, 0, 0}, 0, 0, 0, 0},
        {{1, 0, 0}, h, 0, h, 0},
        {{-1, 0, 0}, h, kPi, t, kPi},
        {{0, 0, 1}, h, h, 0, h},
        {{0, 0, -1}, t, t, kPi, h},
        {{0, 5, 0}, 0, h, h, h},
        {{0, -2, 0}, kPi, h, h, t},
        {{1, 0, 1}, h, kPi / 4, kPi / 4, 0},
        {{1, -1, -1}, 5 * kPi / 4, 7 * kPi / 4, 3 * kPi / 4, 7 * kPi / 4},
    };
    for (const AngleCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << "(" << c.m_V.x << ", " << c.m_V.y << ", " << c.m_V.z << ")");
        EXPECT_NEAR(c.m_V.GetAngleAroundX(), c.m_fAroundX, 1e-5f);
        EXPECT_NEAR(c.m_V.GetAngleAroundY(), c.m_fAroundY, 1e-5f);
        EXPECT_NEAR(c.m_V.GetAngleAroundYFromZ(), c.m_fAroundYFromZ, 1e-5f);
        EXPECT_NEAR(c.m_V.GetAngleAroundZ(), c.m_fAroundZ, 1e-5f);
    }
}

TEST(VectorAngles, JustUnderTheAxisSnapsToTheAxisNotToTwoPi) {
    // The normalised a rounds to +-1: the answer is the axis itself, never 2*pi.
    CVector3 v = {1, 0, -1e-6f};
    EXPECT_EQ(v.GetAngleAroundY(), 0.0f);
    CVector3 w = {-1, 0, -1e-6f};
    EXPECT_EQ(w.GetAngleAroundY(), kPi);
    CVector3 u = {1, 0, -1e-2f};
    EXPECT_LT(u.GetAngleAroundY(), kTwoPi);
    EXPECT_GT(u.GetAngleAroundY(), kTwoPi - 0.02f);
}
}  // namespace
}  // namespace vectortest
