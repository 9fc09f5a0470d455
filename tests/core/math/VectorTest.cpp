/*
 * Pins down the exact behaviour of the vector code in its two styles: helpers that work through
 * pointers and operators or functions that work on values. Early tests mostly allow a small
 * tolerance; later ones compare bit patterns, because the two styles round differently in places
 * and callers may depend on either result. Much of the rest fixes the edge cases: vectors too
 * short to have a length, signed zeros, NaN, bounds that are included, and outputs that share
 * storage with an input.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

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
    // Starts from values other than the expected ones, so a copy that skipped a component would
    // show.
    CVector2 copy = {7, 8};
    Vector2Copy(&copy, &Vector2Highest);
    EXPECT_EQ(copy.x, FLT_MAX);
    EXPECT_EQ(copy.y, FLT_MAX);
}

TEST(VectorHelpers, ArithmeticAndTheirAnswers) {
    CVector3 a = {1, 2, 3}, b = {4, -5, 6}, out = {};
    // The sum lands in out, yet the returned pointer is a's. Chaining calls on the return value
    // would therefore go on with the operand.
    EXPECT_EQ(Vector3Add(&out, &a, &b), &a);  // answers the first operand, not the output
    EXPECT_TRUE(VectorNear(out, {5, -3, 9}));
    Vector3Subtract(&out, &a, &b);
    EXPECT_TRUE(VectorNear(out, {-3, 7, -3}));
    Vector3Scale(&out, &a, -2);
    EXPECT_TRUE(VectorNear(out, {-2, -4, -6}));
    // Only b is scaled: 1 + 4 * 0.5 = 3, 2 - 5 * 0.5 = -0.5, 3 + 6 * 0.5 = 6.
    Vector3AddScaled(&out, &a, &b, 0.5f);
    EXPECT_TRUE(VectorNear(out, {3, -0.5f, 6}));
    // Here the input comes first and the output second, the reverse of the helpers above, and the
    // output is what comes back.
    EXPECT_EQ(Vector3Negate(&a, &out), &out);
    EXPECT_TRUE(VectorNear(out, {-1, -2, -3}));
    EXPECT_FLOAT_EQ(Vector3Dot(&a, &b), 4 - 10 + 18);
    EXPECT_FLOAT_EQ(Vector3LengthSquared(&a), 14);

    // The steps below share c, so each expected value builds on the one before. The last is (3, 6,
    // 9) minus b, giving (-1, 11, 3); inserting a step changes all that follow.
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
    // Each vector differs from a in a single component, so a comparison that leaves one out fails
    // on its row.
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
    // The output is also the first operand, so all inputs must be read before anything is written.
    // The right y is 3 * 4 - 1 * 6 = 6; with x already overwritten by -3 it would come out as 3 *
    // 4 + 3 * 6 = 30.
    Vector3Cross(&a, &a, &b);
    EXPECT_TRUE(VectorNear(a, {2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4}));
}

TEST(VectorHelpers, LengthAndNormalize) {
    CVector3 v = {3, 0, 4};
    EXPECT_NEAR(Vector3Length(&v), 5.0f, 1e-5f);
    // The return value is the length before scaling, while v itself becomes the unit vector.
    EXPECT_NEAR(Vector3Normalize(&v), 5.0f, 1e-5f);
    EXPECT_TRUE(VectorNear(v, {0.6f, 0, 0.8f}));

    CVector3 zero = CVector3::Zero;
    // A zero vector has no direction: the answer is 0 and the vector stays as it was, with no
    // division by zero turning it into NaN.
    EXPECT_EQ(Vector3Normalize(&zero), 0.0f);
    EXPECT_FALSE(VectorsDiffer(&zero, &CVector3::Zero));
}

struct DistanceCase {
    CVector3 m_A, m_B;
    float m_fRadius;
    // The XZ answer leaves out the y difference, so it can be true where the 3D answer is false,
    // but not the other way round.
    bool m_bWithin, m_bWithinXZ;
};

TEST(VectorDistance, AllFourTestsAgreeOnTheTable) {
    // The bound is included, which is why radius 0 accepts a point's own position. In the rows
    // with offsets of 0.5 in x and z, the height decides: 0.25 + 0.36 + 0.25 = 0.86 lies within 1,
    // while 0.25 + 0.64 + 0.25 = 1.14 does not.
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
        // The Sq forms take the radius and its square together. With a matching square they have
        // to answer the same as the plain forms.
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
    // The squared distance is 0.5 * 0.5 = 0.25, equal to the given square, and equality counts as
    // within. The 0.2 above falls short although the radius of 1 would have accepted the point.
    EXPECT_TRUE(a.IsWithinDistanceSq(&b, 1.0f, 0.25f));
    EXPECT_FALSE(a.IsWithinDistanceXZSq(&b, 1.0f, 0.2f));
    // The x difference of 0.5 exceeds the radius of 0.4, so the point is rejected however large
    // the square is.
    EXPECT_FALSE(a.IsWithinDistanceSq(&b, 0.4f, 100.0f));  // the per-axis rejection
}

struct AngleCase {
    CVector3 m_V;
    // Angles run from 0 up to 2 * pi. Around X they go from +Y towards +Z, around Y from +X
    // towards +Z, the FromZ form from +Z towards +X, and around Z from +X towards +Y.
    float m_fAroundX, m_fAroundY, m_fAroundYFromZ, m_fAroundZ;
};

TEST(VectorAngles, TableOfDirections) {
    const float h = kPi / 2, t = 3 * kPi / 2;
    // A vector lying along the rotation axis has no angle around it, yet the answer is pi / 2, as
    // for (1, 0, 0) around X. Only the zero vector gives 0 for all four. The last row puts each
    // angle in a different quadrant or measures it from a different axis, so swapped components
    // show up.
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
    // The same rounding on the negative side has to give exactly pi, not a value slightly above
    // it.
    CVector3 w = {-1, 0, -1e-6f};
    EXPECT_EQ(w.GetAngleAroundY(), kPi);
    // This offset is large enough to survive the rounding: the angle is about 0.01 below a full
    // turn, so it must stay under 2 * pi yet within 0.02 of it.
    CVector3 u = {1, 0, -1e-2f};
    EXPECT_LT(u.GetAngleAroundY(), kTwoPi);
    EXPECT_GT(u.GetAngleAroundY(), kTwoPi - 0.02f);
}

// ---- value operators and functions

static_assert(std::is_aggregate_v<CVector3> && std::is_standard_layout_v<CVector3> &&
                  std::is_trivially_copyable_v<CVector3> && sizeof(CVector3) == 3 * sizeof(float),
              "the kit takes vectors as three floats");

// Bit for bit, so that -0 and 0, or two roundings, are told apart.
testing::AssertionResult SameBits(const CVector3& a_Actual, const CVector3& a_Expected) {
    // The failure text carries both vectors and the first component that differs, because a plain
    // true or false would not say which value of a table row is off.
    const float afA[3] = {a_Actual.x, a_Actual.y, a_Actual.z}, afE[3] = {a_Expected.x, a_Expected.y, a_Expected.z};
    for (int i = 0; i < 3; ++i)
        if (std::bit_cast<uint32_t>(afA[i]) != std::bit_cast<uint32_t>(afE[i]))
            return testing::AssertionFailure() << "(" << a_Actual.x << ", " << a_Actual.y << ", " << a_Actual.z
                                               << ") differs from (" << a_Expected.x << ", " << a_Expected.y << ", "
                                               << a_Expected.z << ") on component " << i;
    return testing::AssertionSuccess();
}

TEST(VectorOperators, TableOfResults) {
    // Components are small whole numbers or simple binary fractions, so the results are exact and
    // can be held to the last bit.
    const CVector3 a = {1, 2, 3}, b = {4, -5, 0.5f};
    // The compound operators run on a temporary copy, CVector3(a), so a and b keep their values
    // for the later rows. The last two rows fix the sign of zero: -0 - 0 stays -0, and 0 times a
    // negative number is -0.
    struct Case {
        const char* m_szName;
        CVector3 m_Got;
        CVector3 m_Want;
    } aCases[] = {
        {"a + b", a + b, {5, -3, 3.5f}},
        {"a - b", a - b, {-3, 7, 2.5f}},
        {"-a", -a, {-1, -2, -3}},
        {"a * 2", a * 2.0f, {2, 4, 6}},
        {"2 * a", 2.0f * a, {2, 4, 6}},
        {"b / 2", b / 2.0f, {2, -2.5f, 0.25f}},
        {"a += b", CVector3(a) += b, {5, -3, 3.5f}},
        {"a -= b", CVector3(a) -= b, {-3, 7, 2.5f}},
        {"a *= -1", CVector3(a) *= -1.0f, {-1, -2, -3}},
        {"b /= 4", CVector3(b) /= 4.0f, {1, -1.25f, 0.125f}},
        {"Cross(x, y)", Cross(CVector3::XAxis, CVector3::YAxis), CVector3::ZAxis},
        {"Cross(a, b)", Cross(a, b), {2 * 0.5f - 3 * -5, 3 * 4 - 1 * 0.5f, 1 * -5 - 2 * 4}},
        {"Lerp(a, b, 0)", Lerp(a, b, 0.0f), a},
        {"Lerp(a, b, 0.5)", Lerp(a, b, 0.5f), {2.5f, -1.5f, 1.75f}},
        {"FlatXZ(a)", FlatXZ(a), {1, 0, 3}},
        {"-0 - 0", CVector3{-0.0f, 0, 0} - CVector3{0, 0, 0}, {-0.0f, 0, 0}},
        {"0 * -a", 0.0f * -a, {-0.0f, -0.0f, -0.0f}},
    };
    for (const Case& c : aCases) EXPECT_TRUE(SameBits(c.m_Got, c.m_Want)) << c.m_szName;
}

TEST(VectorOperators, DivisionDividesAndDoesNotMultiplyByTheReciprocal) {
    // 3 / 7 and 3 * (1 / 7) round to different floats.
    const float fSeven = 7.0f;
    // Guards the test itself: if both forms rounded alike for these numbers, the checks below
    // would pass with either one.
    ASSERT_NE(3.0f / fSeven, 3.0f * (1.0f / fSeven));
    const CVector3 v = {2, 3, 6};
    EXPECT_EQ((v / fSeven).y, 3.0f / fSeven);
    EXPECT_EQ((CVector3(v) /= fSeven).y, 3.0f / fSeven);
}

TEST(VectorOperators, EqualityIsExactPerComponent) {
    // Zeros of either sign are equal, and NaN is unequal even to itself. 3.0000005f is two float
    // steps above 3, so the third row fails any comparison that allows a tolerance.
    struct Case {
        CVector3 m_A, m_B;
        bool m_bEqual;
    } aCases[] = {
        {{1, 2, 3}, {1, 2, 3}, true},
        {{-0.0f, 0, 0}, {0, -0.0f, 0}, true},
        {{1, 2, 3}, {1, 2, 3.0000005f}, false},
        {{1, 2, 3}, {0, 2, 3}, false},
        {{1, 2, 3}, {1, 0, 3}, false},
        {{std::nanf(""), 0, 0}, {std::nanf(""), 0, 0}, false},
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(c.m_A == c.m_B, c.m_bEqual) << c.m_A.x << " " << c.m_A.y << " " << c.m_A.z;
        EXPECT_EQ(c.m_A != c.m_B, !c.m_bEqual);
        // The pointer helper has to agree with the operators on signed zeros and NaN too, which a
        // comparison of raw bytes would not do.
        EXPECT_EQ(VectorsDiffer(&c.m_A, &c.m_B), !c.m_bEqual);
    }
}

TEST(VectorFunctions, DotSumsLeftToRight) {
    // (1 + 1e8) - 1e8 is 0 in floats; 1 + (1e8 - 1e8) would be 1.
    const CVector3 a = {1.0f, 1e8f, -1e8f}, ones = {1, 1, 1};
    // Near 1e8 neighbouring floats are 8 apart, so adding 1 there is lost. Regrouping the sum
    // would change results in the last digits, or entirely as here.
    EXPECT_EQ(Dot(a, ones), 0.0f);
    EXPECT_EQ(Dot(a, ones), Vector3Dot(&a, &ones));
    EXPECT_EQ(LengthSquared(CVector3{1, 2, 3}), 14.0f);
}

TEST(VectorFunctions, LengthsAndDistances) {
    // All lengths here come from whole-number triples, 9 + 144 + 16 = 169 and 9 + 16 = 25, so the
    // square roots are exact and EXPECT_EQ is fair.
    const CVector3 a = {1, 5, 2}, b = {4, -7, 6};  // 3, 12, 4 apart: 13 in space, 5 seen from above
    struct Case {
        const char* m_szName;
        float m_fGot, m_fWant;
    } aCases[] = {
        {"Length", Length(CVector3{3, 12, 4}), 13},
        {"Length zero", Length(CVector3::Zero), 0},
        {"Distance", Distance(a, b), 13},
        {"DistanceSquared", DistanceSquared(a, b), 169},
        {"LengthXZ", LengthXZ(CVector3{3, 100, 4}), 5},
        {"LengthSquaredXZ", LengthSquaredXZ(CVector3{3, 100, 4}), 25},
        {"DistanceXZ", DistanceXZ(a, b), 5},
        {"DistanceXZ member", a.DistanceXZ(&b), 5},
        {"DistanceSquaredXZ", DistanceSquaredXZ(a, b), 25},
        {"DistanceSquaredXZ swapped", DistanceSquaredXZ(b, a), 25},
    };
    for (const Case& c : aCases) EXPECT_EQ(c.m_fGot, c.m_fWant) << c.m_szName;
    // These components have no exact float form, so equality here means the value form and the
    // pointer form round the same way.
    const CVector3 v = {0.1f, 0.7f, -0.3f};
    EXPECT_EQ(Length(v), Vector3Length(&v));
}

TEST(VectorFunctions, NormalizedMultipliesByTheReciprocal) {
    const CVector3 v = {2, 3, 6};  // length 7
    // As in the division test, this makes sure the chosen numbers can tell the two ways of
    // rounding apart.
    ASSERT_NE(3.0f * (1.0f / 7.0f), 3.0f / 7.0f);
    const CVector3 want = {2.0f * (1.0f / 7.0f), 3.0f * (1.0f / 7.0f), 6.0f * (1.0f / 7.0f)};
    EXPECT_TRUE(SameBits(Normalized(v), want));
    EXPECT_TRUE(SameBits(NormalizedOrUnchanged(v), want));
    CVector3 out = {9, 9, 9};
    EXPECT_TRUE(TryNormalize(v, &out));
    EXPECT_TRUE(SameBits(out, want));
    // The pointer helper divides: the two forms are not interchangeable.
    CVector3 divided = v;
    Vector3Normalize(&divided);
    // For the same input this y differs in its bits from want.y. Replacing one form by the other
    // would shift results slightly.
    EXPECT_EQ(divided.y, 3.0f / 7.0f);
}

TEST(VectorFunctions, VectorsWithoutALength) {
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // The third vector is not zero, but its square of 1e-60 is below the smallest float and
    // becomes 0. The NaN row needs care in the length test: NaN == 0 is false, so a check for
    // equality with zero would let it through.
    const CVector3 aNoLength[] = {{0, 0, 0}, {-0.0f, 0, -0.0f}, {1e-30f, 0, 0}, {fNaN, 1, 1}};
    for (const CVector3& v : aNoLength) {
        SCOPED_TRACE(testing::Message() << "(" << v.x << ", " << v.y << ", " << v.z << ")");
        // The three functions treat a missing length differently: this one answers a zero vector
        // with positive zeros, the next returns its input, and TryNormalize reports false.
        EXPECT_TRUE(SameBits(Normalized(v), CVector3{0, 0, 0}));
        const CVector3 kept = NormalizedOrUnchanged(v);
        // Comparing bytes is needed because NaN never equals itself and -0 equals 0. It works
        // since the vector is three floats without padding.
        EXPECT_EQ(std::memcmp(&kept, &v, sizeof v), 0);  // signs, tiny values and NaN as they were
        // Recognisable values show that a refused call leaves the output alone, so a caller can
        // put its fallback there beforehand.
        CVector3 out = {7, 8, 9};
        EXPECT_FALSE(TryNormalize(v, &out));
        EXPECT_TRUE(SameBits(out, {7, 8, 9}));
    }
}

TEST(VectorFunctions, TryNormalizeMayWriteOverItsInput) {
    CVector3 v = {0, 3, 4};
    // The input is taken by the same object that receives the result, so the length has to be
    // known before the first component is written.
    EXPECT_TRUE(TryNormalize(v, &v));
    EXPECT_TRUE(SameBits(v, {0, 3.0f * (1.0f / 5.0f), 4.0f * (1.0f / 5.0f)}));
    CVector3 w = {12, 7, 5};
    EXPECT_TRUE(TryNormalizeXZ(w, &w));
    // The length is that of x and z only, sqrt(144 + 25) = 13, and the height of 7 is replaced by
    // 0. Each component is divided by 13, unlike the 3D form above, which multiplies by the
    // reciprocal.
    EXPECT_TRUE(SameBits(w, {12.0f / 13.0f, 0, 5.0f / 13.0f}));
}

TEST(VectorFunctions, HorizontalDirectionsDivideByTheFlatLength) {
    // 12 / 13 and 12 * (1 / 13) round to different floats.
    ASSERT_NE(12.0f / 13.0f, 12.0f * (1.0f / 13.0f));
    // The triple 5, 12, 13 makes the flat length exact. The DirectionXZ row reaches it by
    // subtraction, first point from second: 6 - 1 = 5 and 13 - 1 = 12, with the height dropped.
    const CVector3 want = {5.0f / 13.0f, 0, 12.0f / 13.0f};
    // Without a flat length the two functions part ways: NormalizedXZ answers zero, while
    // DirectionXZ hands back the small difference with its height cleared, even keeping -0.
    struct Case {
        const char* m_szName;
        CVector3 m_Got, m_Want;
    } aCases[] = {
        {"NormalizedXZ", NormalizedXZ(CVector3{5, -40, 12}), want},
        {"NormalizedXZ vertical", NormalizedXZ(CVector3{0, 5, 0}), {0, 0, 0}},
        {"NormalizedXZ zero", NormalizedXZ(CVector3::Zero), {0, 0, 0}},
        {"DirectionXZ", DirectionXZ(CVector3{1, 2, 1}, CVector3{6, -9, 13}), want},
        {"DirectionXZ same point", DirectionXZ(CVector3{1, 2, 3}, CVector3{1, 2, 3}), {0, 0, 0}},
        // No length: the horizontal difference comes back as it is.
        {"DirectionXZ above", DirectionXZ(CVector3{0, 0, 0}, CVector3{-0.0f, 9, 0}), {-0.0f, 0, 0}},
        {"DirectionXZ tiny", DirectionXZ(CVector3{0, 0, 0}, CVector3{1e-30f, 4, 0}), {1e-30f, 0, 0}},
    };
    for (const Case& c : aCases) EXPECT_TRUE(SameBits(c.m_Got, c.m_Want)) << c.m_szName;

    CVector3 out = {7, 8, 9};
    // A purely vertical vector has a 3D length but no horizontal one, so this form refuses it.
    EXPECT_FALSE(TryNormalizeXZ(CVector3{0, 5, 0}, &out));
    EXPECT_TRUE(SameBits(out, {7, 8, 9}));
    EXPECT_TRUE(TryNormalizeXZ(CVector3{5, 1, 12}, &out));
    EXPECT_TRUE(SameBits(out, want));
}

TEST(VectorFunctions, LerpStartsExactlyAtItsFirstPoint) {
    const CVector3 a = {0.1f, -3.7f, 1e6f}, b = {2.9f, 0.3f, -1e-3f};
    // Values of t above 1 are not clamped: 1.5 goes on past b by half the distance.
    const float afT[] = {0.0f, 0.25f, 1.0f, 1.5f};
    for (float t : afT) {
        // The form a + (b - a) * t is exact at 0 but not always at 1. In z, -0.001 - 1e6 rounds to
        // -1e6, so t = 1 gives 0 instead of -0.001. Code that must land on b has to assign it.
        const CVector3 want = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        EXPECT_TRUE(SameBits(Lerp(a, b, t), want)) << t;
    }
    EXPECT_TRUE(SameBits(Lerp(a, b, 0.0f), a));
}

TEST(VectorFunctions, PredicatesOnEachComponent) {
    const float fInf = std::numeric_limits<float>::infinity(), fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        CVector3 m_V;
        bool m_bZero, m_bFinite;
    } aCases[] = {
        {{0, 0, 0}, true, true},          {{-0.0f, -0.0f, 0}, true, true}, {{1e-30f, 0, 0}, false, true},
        {{0, 0, 1}, false, true},         {{fInf, 0, 0}, false, false},    {{0, -fInf, 0}, false, false},
        {{0, 0, fNaN}, false, false},     {{FLT_MAX, 1, 1}, false, true},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(testing::Message() << "(" << c.m_V.x << ", " << c.m_V.y << ", " << c.m_V.z << ")");
        EXPECT_EQ(IsZero(c.m_V), c.m_bZero);
        EXPECT_EQ(IsFinite(c.m_V), c.m_bFinite);
    }
}

TEST(VectorFunctions, NearlyEqualIncludesItsBounds) {
    const CVector3 a = {1, 2, 3};
    // The tolerance applies to each component separately. The second row is 0.5 off on all three,
    // about 0.87 away in space, and still counts as near. 0.5 has an exact float form, so that row
    // lies on the bound without rounding; NaN is near nothing.
    struct Case {
        CVector3 m_B;
        bool m_bNear;
    } aCases[] = {
        {{1, 2, 3}, true},       {{1.5f, 2.5f, 2.5f}, true},  // each exactly at the tolerance
        {{1.51f, 2, 3}, false},  {{1, 1.49f, 3}, false},      {{1, 2, 3.51f}, false},
        {{std::nanf(""), 2, 3}, false},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(NearlyEqual(a, c.m_B, 0.5f), c.m_bNear) << c.m_B.x << " " << c.m_B.y << " " << c.m_B.z;
}
}  // namespace
}  // namespace vectortest
