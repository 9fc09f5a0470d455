/*
 * Pins down the quaternion class against the matrix class and against hand-worked values. Most
 * rotations are built from an axis and degrees, then either compared component by component or
 * turned into a matrix and applied to a point. Two conventions run through the tests: a quaternion
 * product applies its second operand first, the reverse of the matrix product, and a quaternion
 * and its negative count as one rotation. Normalisation, interpolation, Euler angles and matrix
 * conversion are each tried at the inputs where their method has to switch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MathExpect.h"
#include "core/math/CMatrix.h"
#include "core/math/CQuaternion.h"

namespace {
// The axis need not have unit length, since Rotate normalises it. Starting from the identity makes
// the result just that one turn.
CQuaternion AxisAngle(CVector3 a_Axis, float a_fDegrees) {
    CQuaternion q;
    q.SetIdentity();
    q.Rotate(&a_Axis, a_fDegrees);
    return q;
}

testing::AssertionResult QuaternionNear(const CQuaternion& a_Q, const CQuaternion& a_Expected,
                                        float a_fTolerance = 1e-5f) {
    // The test asks for differences within the tolerance, so a NaN component fails the comparison.
    if (std::fabs(a_Q.x - a_Expected.x) <= a_fTolerance && std::fabs(a_Q.y - a_Expected.y) <= a_fTolerance &&
        std::fabs(a_Q.z - a_Expected.z) <= a_fTolerance && std::fabs(a_Q.w - a_Expected.w) <= a_fTolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a_Q.x << ", " << a_Q.y << ", " << a_Q.z << ", " << a_Q.w
                                       << ") is not near (" << a_Expected.x << ", " << a_Expected.y << ", "
                                       << a_Expected.z << ", " << a_Expected.w << ")";
}

// q and -q are the same rotation.
testing::AssertionResult SameRotation(const CQuaternion& a_Q, const CQuaternion& a_Expected) {
    CQuaternion negated = {-a_Expected.x, -a_Expected.y, -a_Expected.z, -a_Expected.w};
    if (QuaternionNear(a_Q, a_Expected, 1e-4f) || QuaternionNear(a_Q, negated, 1e-4f))
        return testing::AssertionSuccess();
    // Neither sign matched, so this repeats the direct comparison to return its message with the
    // values.
    return QuaternionNear(a_Q, a_Expected, 1e-4f);
}

CVector3 Apply(const CQuaternion& a_Q, CVector3 a_P) {
    CMatrix m;
    // This conversion expects a unit quaternion. It also zeroes the position, so the point is
    // rotated without being moved.
    a_Q.ToMatrixUnit(&m);
    CVector3 out;
    m.TransformPoints(&out, &a_P, 1);
    return out;
}

TEST(QuaternionNormalize, TinyBecomesIdentityOthersUnit) {
    // The cases bracket the cut-off by squared length: 0.0008 becomes the identity, while 0.0016
    // is still scaled up to unit length. An all-zero quaternion falls on the identity side, which
    // avoids dividing by zero.
    struct Case {
        CQuaternion m_In, m_Out;
    } aCases[] = {
        {{0, 0, 0, 0.01f}, {0, 0, 0, 1}},
        {{0, 0, 0, 0}, {0, 0, 0, 1}},
        {{0.02f, 0, 0, -0.02f}, {0, 0, 0, 1}},  // squared length 0.0008
        {{0.04f, 0, 0, 0}, {1, 0, 0, 0}},       // squared length 0.0016
        {{0, 0, 3, 4}, {0, 0, 0.6f, 0.8f}},
        {{-2, 2, -2, 2}, {-0.5f, 0.5f, -0.5f, 0.5f}},
    };
    for (const Case& c : aCases) {
        CQuaternion q = c.m_In;
        q.Normalize();
        EXPECT_TRUE(QuaternionNear(q, c.m_Out, 1e-4f));
    }
}

TEST(QuaternionProduct, IsTheHamiltonProductAndComposesLikeMatrices) {
    CQuaternion i = {1, 0, 0, 0}, j = {0, 1, 0, 0}, q;
    q.SetProduct(&i, &j);
    EXPECT_TRUE(QuaternionNear(q, {0, 0, 1, 0}));
    q.SetProduct(&j, &i);
    EXPECT_TRUE(QuaternionNear(q, {0, 0, -1, 0}));

    // a (x) b turns by b first: its matrix is b's matrix then a's.
    CQuaternion a = AxisAngle({1, 2, 3}, 40), b = AxisAngle({-1, 0, 2}, 75);
    CQuaternion ab;
    ab.SetProduct(&a, &b);
    CMatrix ma, mb, mab, expected;
    a.ToMatrixUnit(&ma);
    b.ToMatrixUnit(&mb);
    ab.ToMatrixUnit(&mab);
    // The operands are swapped against the quaternion product above, because the matrix product
    // applies its first operand first.
    expected.SetProduct(&mb, &ma);
    EXPECT_TRUE(MatrixNear(mab, expected, 1e-5f));

    // The output may be an operand.
    CQuaternion self = a;
    self.SetProduct(&self, &b);
    EXPECT_TRUE(QuaternionNear(self, ab, 0));
}

TEST(QuaternionSlerp, TakesTheShorterArc) {
    CQuaternion q = AxisAngle({0, 1, 0}, 50);
    CQuaternion minusQ = {-q.x, -q.y, -q.z, -q.w};
    CQuaternion r;
    // The dot product of the two ends is -1. Without flipping one of them, the halfway blend would
    // cancel to zero instead of giving q.
    r.Slerp(&q, &minusQ, 0.5f);
    EXPECT_TRUE(QuaternionNear(r, q));

    CQuaternion id = {0, 0, 0, 1}, quarter = AxisAngle({0, 0, 1}, 90);
    r.Slerp(&id, &quarter, 0.5f);
    EXPECT_TRUE(QuaternionNear(r, AxisAngle({0, 0, 1}, 45)));
    r.Slerp(&id, &quarter, 0.0f);
    EXPECT_TRUE(QuaternionNear(r, id));
    r.Slerp(&id, &quarter, 1.0f);
    EXPECT_TRUE(QuaternionNear(r, quarter));

    // 300 degrees one way is 60 the other: halfway is 30 degrees back.
    CQuaternion far = AxisAngle({0, 0, 1}, 300);
    // At 300 degrees w is cos 150, about -0.866, so the dot product with the identity is negative
    // and one end is negated. The sign of the result is left open, hence SameRotation.
    r.Slerp(&id, &far, 0.5f);
    EXPECT_TRUE(SameRotation(r, AxisAngle({0, 0, 1}, -30)));
}

TEST(QuaternionSlerp, NearlyEqualEndsBlendLinearlyWithoutNormalising) {
    CQuaternion a = {0, 0, 0, 1}, b = {0.01f, 0, 0, 1};  // cos above 0.9999, b not unit
    CQuaternion r;
    r.Slerp(&a, &b, 0.25f);
    // A quarter of 0.01 is 0.0025. Normalising would lower w by about 0.000003, which the
    // tolerance of 1e-7 would catch.
    EXPECT_TRUE(QuaternionNear(r, {0.0025f, 0, 0, 1}, 1e-7f));
}

struct EulerCase {
    CVector3 m_Degrees;
    CVector3 m_In, m_Out;
};

TEST(QuaternionEuler, SingleAxisAnglesTurnLikeTheMatrices) {
    const EulerCase aCases[] = {
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -90, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const EulerCase& c : aCases) {
        CQuaternion q;
        q.SetFromEulerDegrees(&c.m_Degrees);
        EXPECT_TRUE(VectorNear(Apply(q, c.m_In), c.m_Out, 1e-5f));
    }
}

TEST(QuaternionEuler, XTurnsFirstThenYThenZ) {
    CVector3 angles = {30, 40, 50};
    CQuaternion q;
    q.SetFromEulerDegrees(&angles);
    CQuaternion qx = AxisAngle(CVector3::XAxis, 30), qy = AxisAngle(CVector3::YAxis, 40),
                qz = AxisAngle(CVector3::ZAxis, 50), expected;
    // The second operand turns first, so x goes innermost, then y, then z. The next line also
    // reuses its destination as an operand.
    expected.SetProduct(&qy, &qx);
    expected.SetProduct(&qz, &expected);
    EXPECT_TRUE(QuaternionNear(q, expected, 1e-5f));
}

TEST(QuaternionEuler, RoundTripsIncludingBothPoles) {
    // With y at 90 or -90 the x and z turns share an axis, so just their combination can be
    // recovered. The pole cases have z at 0, so the whole turn has to come back in x.
    const CVector3 aCases[] = {
        {0, 0, 0}, {10, 20, 30}, {-45, 60, 170}, {120, -30, -100}, {30, 90, 0}, {-70, -90, 0},
    };
    for (const CVector3& angles : aCases) {
        SCOPED_TRACE(testing::Message() << angles.x << ", " << angles.y << ", " << angles.z);
        CQuaternion q;
        q.SetFromEulerDegrees(&angles);
        CVector3 out;
        q.ToEulerDegrees(&out);
        EXPECT_TRUE(VectorNear(out, angles, 0.05f));
    }
}

TEST(QuaternionMatrix, ScaledQuaternionGivesTheSameRotation) {
    CQuaternion q = AxisAngle({1, -2, 0.5f}, 123);
    // Tripling the components multiplies their products by 9. ToMatrix has to divide that out,
    // while the unit form takes the products as they are.
    CQuaternion scaled = {q.x * 3, q.y * 3, q.z * 3, q.w * 3};
    CMatrix unit, general;
    unit.SetIdentity();
    // A non-zero position shows that both conversions clear it.
    unit.m_Pos = {1, 2, 3};
    general = unit;
    q.ToMatrixUnit(&unit);
    scaled.ToMatrix(&general);
    EXPECT_TRUE(MatrixNear(general, unit, 1e-5f));
    EXPECT_TRUE(VectorNear(unit.m_Pos, CVector3::Zero, 0));
    EXPECT_EQ(unit.m_ui32Flags, 3u);
    EXPECT_EQ(general.m_ui32Flags, 3u);

    // The unit form applied to a non-unit quaternion is not a rotation.
    CMatrix wrong;
    scaled.ToMatrixUnit(&wrong);
    EXPECT_FALSE(MatrixNear(wrong, unit, 1e-2f));
}

TEST(QuaternionMatrix, FromMatrixRoundTripsOnEveryBranch) {
    // At 180 degrees w is zero and the trace is -1, so w cannot serve as the divisor and the
    // largest diagonal entry must choose the component to start from.
    const CQuaternion aCases[] = {
        AxisAngle({1, 2, 3}, 40),    // positive trace
        AxisAngle({1, 0, 0}, 180),   // right.x largest
        AxisAngle({0, 1, 0}, 180),   // up.y largest
        AxisAngle({0, 0, 1}, 180),   // at.z largest
        AxisAngle({1, 2, 3}, 170),   // negative trace, tilted
        AxisAngle({-3, 1, 1}, 200),
    };
    for (const CQuaternion& q : aCases) {
        CMatrix m;
        q.ToMatrixUnit(&m);
        CQuaternion back;
        back.SetFromMatrix(&m);
        EXPECT_TRUE(SameRotation(back, q));
    }
}

TEST(QuaternionMatrix, FromMatrixNormalizedGivesUnitLength) {
    CMatrix m;
    m.SetIdentity();
    m.SetRotation(1, 0.7f);
    // The uneven scale leaves rows slightly off unit length, so the quaternion taken from them
    // needs the final normalisation.
    m.ScaleAxes(1.01f, 0.99f, 1.0f);
    CQuaternion q;
    q.SetFromMatrixNormalized(&m);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    // Still a turn about y, near the unscaled one.
    EXPECT_TRUE(QuaternionNear(q, AxisAngle(CVector3::YAxis, 0.7f * 57.29578f), 0.01f));
    // Scaling whole rows keeps the zeros of a turn about y, so x and z come from differences of
    // zeros and can be compared exactly.
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
}

TEST(QuaternionRotate, NewRotationHappensFirst) {
    CQuaternion q = AxisAngle(CVector3::ZAxis, 90);
    // In the other order y would first go to -x, which the turn about x then keeps, so the check
    // below tells the two orders apart.
    q.Rotate(&CVector3::XAxis, 90);
    // About x first: y goes to z, which the turn about z keeps.
    EXPECT_TRUE(VectorNear(Apply(q, CVector3::YAxis), CVector3::ZAxis, 1e-5f));
    // A zero axis changes nothing.
    CQuaternion before = q;
    q.Rotate(&CVector3::Zero, 45);
    EXPECT_TRUE(QuaternionNear(q, before, 0));
}

TEST(QuaternionAxisAngle, GivesUnitAxisAndDegrees) {
    struct Case {
        CVector3 m_Axis;
        float m_fDegrees;
        CVector3 m_ExpectedAxis;
    } aCases[] = {
        {{0, 0, 2}, 60, {0, 0, 1}},
        {{0, 3, 0}, 270, {0, 1, 0}},
        {{1, 1, 0}, 180, {0.70710677f, 0.70710677f, 0}},
    };
    for (const Case& c : aCases) {
        CQuaternion q = AxisAngle(c.m_Axis, c.m_fDegrees);
        CVector3 axis;
        float fDegrees;
        q.GetAxisAngle(&axis, &fDegrees);
        EXPECT_TRUE(VectorNear(axis, c.m_ExpectedAxis, 1e-5f));
        EXPECT_NEAR(fDegrees, c.m_fDegrees, 1e-3f);
    }
    CQuaternion id = {0, 0, 0, 1};
    CVector3 axis;
    // The starting value of -1 proves that the call writes an angle even when there is no turn.
    float fDegrees = -1;
    id.GetAxisAngle(&axis, &fDegrees);
    EXPECT_EQ(fDegrees, 0.0f);
    // The identity has no axis of its own, so the test asks for unit length and leaves the
    // direction open.
    EXPECT_NEAR(Vector3Length(&axis), 1.0f, 1e-6f);
}
}  // namespace
