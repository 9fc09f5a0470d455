/*
 * Pins down the behaviour of the matrix class: memory layout, rotation and frame builders, point
 * and vector transforms, inverse, product, orthonormalisation and heap creation. Points are
 * treated as rows, so a product applies its first operand first and the position acts after the
 * rotation. Much of the checking concerns the flags word, which records whether rows are unit
 * length, perpendicular or an exact identity, and which the operations must keep in step with the
 * rows. Tests often start from nonsense rows or stale bits to prove that a call overwrites them,
 * and use whole-object comparison where nothing may change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "MathExpect.h"

namespace {
// SetRotation takes radians, while the local, axis-angle and around-point rotations take degrees.
constexpr float kHalfPi = 1.5707964f;
constexpr uint32_t kIdentityFlags = CMatrix::kTypeOrthonormal | CMatrix::kFlagIdentity;

// The flags are stored as given and not derived from the rows, so a test can plant stale bits or
// claim nothing about the rows.
CMatrix MakeMatrix(CVector3 a_Right, CVector3 a_Up, CVector3 a_At, CVector3 a_Pos, uint32_t a_ui32Flags) {
    CMatrix m;
    m.m_Right = a_Right;
    m.m_Up = a_Up;
    m.m_At = a_At;
    m.m_Pos = a_Pos;
    m.m_ui32Flags = a_ui32Flags;
    // Several tests compare whole matrices with memcmp, so the filler words need defined values
    // too.
    m.m_ui32Pad1 = m.m_ui32Pad2 = m.m_ui32Pad3 = 0;
    return m;
}

// A rotation about z by 90 degrees, moved to (10, 20, 30).
CMatrix TurnedAndMoved() {
    CMatrix m = IdentityMatrix();
    m.SetRotation(0, kHalfPi);
    // Assigning the position directly does not touch the flags. That works here because
    // SetRotation has already dropped the identity bit.
    m.m_Pos = {10, 20, 30};
    return m;
}

// Rows of unit length, perpendicular, and right x up = at.
testing::AssertionResult IsRightHandedFrame(const CMatrix& a_M) {
    // No dot products are needed: if right, up and their cross product all have length one, the
    // sine of the angle between right and up is one, so they are perpendicular.
    CVector3 cross;
    Vector3Cross(&cross, &a_M.m_Right, &a_M.m_Up);
    if (!VectorNear(cross, a_M.m_At, 1e-4f)) return testing::AssertionFailure() << "right x up is not at";
    const CVector3* aRows[3] = {&a_M.m_Right, &a_M.m_Up, &a_M.m_At};
    for (const CVector3* pRow : aRows)
        if (std::fabs(Vector3Length(pRow) - 1.0f) > 1e-4f) return testing::AssertionFailure() << "row not unit";
    return testing::AssertionSuccess();
}

TEST(MatrixLayout, IsTheKitsSixtyFourBytes) {
    // Each row is a 12-byte vector followed by a 32-bit word, which puts the row starts 16 bytes
    // apart and the flags at offset 12.
    EXPECT_EQ(sizeof(CMatrix), 64u);
    EXPECT_EQ(offsetof(CMatrix, m_ui32Flags), 12u);
    EXPECT_EQ(offsetof(CMatrix, m_Up), 16u);
    EXPECT_EQ(offsetof(CMatrix, m_At), 32u);
    EXPECT_EQ(offsetof(CMatrix, m_Pos), 48u);
}

// The axis numbers run z, y, x: 0 turns x into y, 1 turns z into x, and 2 turns y into z.
struct RotationCase {
    int m_iAxis;
    CVector3 m_In, m_Out;
};

TEST(MatrixSetRotation, QuarterTurnsMapTheAxes) {
    const RotationCase aCases[] = {
        {0, {1, 0, 0}, {0, 1, 0}},  {0, {0, 1, 0}, {-1, 0, 0}}, {0, {0, 0, 1}, {0, 0, 1}},
        {1, {1, 0, 0}, {0, 0, -1}}, {1, {0, 0, 1}, {1, 0, 0}},  {1, {0, 1, 0}, {0, 1, 0}},
        {2, {0, 1, 0}, {0, 0, 1}},  {2, {0, 0, 1}, {0, -1, 0}}, {2, {1, 0, 0}, {1, 0, 0}},
    };
    for (const RotationCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.m_iAxis);
        // The rows and flags start out wrong on purpose. SetRotation has to replace the whole
        // flags word, so even the unrelated 0x100 bit disappears and exactly 3 remains.
        CMatrix m = MakeMatrix({9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {0, 0, 0}, 0x20000 | 0x100);
        m.SetRotation(c.m_iAxis, kHalfPi);
        EXPECT_EQ(m.m_ui32Flags, 3u);
        CVector3 out;
        m.TransformPoints(&out, &c.m_In, 1);
        EXPECT_TRUE(VectorNear(out, c.m_Out));
        EXPECT_TRUE(IsRightHandedFrame(m));
    }
}

TEST(MatrixSetRotation, KeepsThePosition) {
    CMatrix m = IdentityMatrix();
    m.m_Pos = {1, 2, 3};
    m.SetRotation(1, 0.3f);
    EXPECT_TRUE(VectorNear(m.m_Pos, {1, 2, 3}, 0));
}

using Builder = bool (CMatrix::*)(const CVector3*, const CVector3*);

// Member pointers let one loop drive each builder and then look at the row that builder is meant
// to copy from its first argument.
struct BuilderCase {
    const char* m_szName;
    Builder m_pBuilder;
    CVector3 CMatrix::*m_pFixedRow;
    CVector3 m_V;    // the fixed axis
    CVector3 m_Ref;  // a reference that gives the identity frame
};

// The part of the reference along the fixed axis drops out of the cross product. For up (0,1,0)
// and reference (0,3,2) the cross is (2,0,0), which normalises to right (1,0,0). Where the other
// order is needed to stay right-handed, as with up (0,1,0) and reference (2,3,0), reference x up
// gives (0,0,2), hence at (0,0,1).
const BuilderCase kBuilders[] = {
    {"BuildRightFixed", &CMatrix::BuildRightFixed, &CMatrix::m_Right, {1, 0, 0}, {3, 2, 0}},
    {"BuildUpFixedAtFromCross", &CMatrix::BuildUpFixedAtFromCross, &CMatrix::m_Up, {0, 1, 0}, {2, 3, 0}},
    {"BuildUpFixedRightFromCross", &CMatrix::BuildUpFixedRightFromCross, &CMatrix::m_Up, {0, 1, 0}, {0, 3, 2}},
    {"BuildAtFixedUpFromCross", &CMatrix::BuildAtFixedUpFromCross, &CMatrix::m_At, {0, 0, 1}, {2, 0, 3}},
    {"BuildAtFixedRightFromCross", &CMatrix::BuildAtFixedRightFromCross, &CMatrix::m_At, {0, 0, 1}, {0, 2, 3}},
};

TEST(MatrixFrameBuilders, BuildTheRightHandedFrameAndKeepThePosition) {
    for (const BuilderCase& c : kBuilders) {
        SCOPED_TRACE(c.m_szName);
        CMatrix m = MakeMatrix({5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {1, 2, 3}, 0x20000 | 0x100);
        EXPECT_TRUE((m.*c.m_pBuilder)(&c.m_V, &c.m_Ref));
        EXPECT_EQ(m.m_ui32Flags, 3u);
        // The expected matrix carries flags 0 while the result holds 3, so MatrixNear compares
        // rows and position but not flags. That is why the flags get their own check.
        EXPECT_TRUE(MatrixNear(m, MakeMatrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, 0)));
    }
}

TEST(MatrixFrameBuilders, CopyTheFixedAxisWithoutNormalising) {
    for (const BuilderCase& c : kBuilders) {
        SCOPED_TRACE(c.m_szName);
        CMatrix m = IdentityMatrix();
        CVector3 v;
        // The fixed row comes back with length 2.5, so a caller who wants an orthonormal frame
        // must pass a unit axis.
        Vector3Scale(&v, &c.m_V, 2.5f);
        ASSERT_TRUE((m.*c.m_pBuilder)(&v, &c.m_Ref));
        EXPECT_FALSE(VectorsDiffer(&(m.*c.m_pFixedRow), &v));
    }
}

TEST(MatrixFrameBuilders, TiltedInputGivesAnOrthonormalFrame) {
    // The axis has unit length (0.36 + 0.64), as the builders copy it unchanged. The reference is
    // neither unit nor perpendicular to it, so the other two rows have to be worked out and
    // normalised.
    CVector3 v = {0.6f, 0.0f, -0.8f}, ref = {0.2f, 1.0f, 0.3f};
    for (const BuilderCase& c : kBuilders) {
        SCOPED_TRACE(c.m_szName);
        CMatrix m = IdentityMatrix();
        ASSERT_TRUE((m.*c.m_pBuilder)(&v, &ref));
        EXPECT_TRUE(IsRightHandedFrame(m));
    }
}

TEST(MatrixFrameBuilders, NearlyParallelInputLeavesEveryByteUntouched) {
    // |v x ref|^2 = 0.01, below the limit.
    CVector3 v = {0, 1, 0}, ref = {0, 2, 0.1f};
    // These pairs repeat the same near-parallel case for x and z: (1,0,0) x (2,0.1,0) is
    // (0,0,0.1), again 0.01 when squared.
    CVector3 vx = {1, 0, 0}, refx = {2, 0.1f, 0};
    CVector3 vz = {0, 0, 1}, refz = {0.1f, 0, 2};
    for (const BuilderCase& c : kBuilders) {
        SCOPED_TRACE(c.m_szName);
        // Odd flags and a marked filler word make the byte comparison notice a builder that writes
        // before it has tested its input.
        CMatrix m = MakeMatrix({5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {1, 2, 3}, 0x20000 | 0x123);
        m.m_ui32Pad1 = 11;
        CMatrix before = m;
        const CVector3* pV = c.m_V.x != 0 ? &vx : (c.m_V.y != 0 ? &v : &vz);
        const CVector3* pRef = c.m_V.x != 0 ? &refx : (c.m_V.y != 0 ? &ref : &refz);
        EXPECT_FALSE((m.*c.m_pBuilder)(pV, pRef));
        EXPECT_EQ(std::memcmp(&m, &before, sizeof(CMatrix)), 0);
    }
}

TEST(MatrixTransform, StridedPointsAndVectors) {
    // The extra float makes the input stride 16 bytes against 12 for the output, so a transform
    // that ignored either stride would take 42 as a coordinate or misplace the second result.
    struct Padded {
        CVector3 m_P;
        float m_fExtra;
    };
    Padded aIn[2] = {{{1, 0, 0}, 42}, {{0, 2, 5}, 43}};
    CVector3 aOut[2];
    CMatrix m = TurnedAndMoved();
    m.TransformPointsStrided(aOut, sizeof(CVector3), &aIn[0].m_P, sizeof(Padded), 2);
    EXPECT_TRUE(VectorNear(aOut[0], {10, 21, 30}));
    // The quarter turn takes (0,2,5) to (-2,0,5), and adding (10,20,30) gives (8,20,35). The
    // vector form below stops before the addition.
    EXPECT_TRUE(VectorNear(aOut[1], {8, 20, 35}));
    m.TransformVectorsStrided(aOut, sizeof(CVector3), &aIn[0].m_P, sizeof(Padded), 2);
    EXPECT_TRUE(VectorNear(aOut[0], {0, 1, 0}));
    EXPECT_TRUE(VectorNear(aOut[1], {-2, 0, 5}));
    EXPECT_EQ(aIn[1].m_fExtra, 43.0f);
}

TEST(MatrixTransform, InPlaceAndInverseUndoIt) {
    CMatrix m = TurnedAndMoved();
    m.RotateAroundLocalUp(30);
    CVector3 aPoints[3] = {{1, 2, 3}, {-4, 0, 0.5f}, {0, 0, 0}};
    CVector3 aOriginal[3] = {aPoints[0], aPoints[1], aPoints[2]};
    m.TransformPoints(aPoints, aPoints, 3);
    // Without this check, a pair of calls that did nothing would pass the round trip.
    EXPECT_TRUE(VectorsDiffer(&aPoints[0], &aOriginal[0]));
    m.InverseTransformPoints(aPoints, aPoints, 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(VectorNear(aPoints[i], aOriginal[i], 1e-4f));

    // The points are back near their originals here, so the rotation-only pair can be tested
    // against the same values.
    m.TransformVectors(aPoints, aPoints, 3);
    m.InverseRotateVectors(aPoints, aPoints, 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(VectorNear(aPoints[i], aOriginal[i], 1e-4f));
}

TEST(MatrixRows, SettersDropTheFlagsTheyInvalidate) {
    using Setter = void (*)(CMatrix*, const CVector3*);
    struct Case {
        Setter m_pSetter;
        CVector3 CMatrix::*m_pRow;
        // A new right, up or at row may break unit length, perpendicularity and identity, so
        // 0x20003 goes. A new position can only break identity, so 0x20000 goes and the row bits
        // stay. The unrelated 0x100 survives both.
        uint32_t m_ui32Cleared;
    } aCases[] = {
        {&MatrixSetRight, &CMatrix::m_Right, 0x20003},
        {&MatrixSetUp, &CMatrix::m_Up, 0x20003},
        {&MatrixSetAt, &CMatrix::m_At, 0x20003},
        {&MatrixSetPos, &CMatrix::m_Pos, 0x20000},
    };
    CVector3 v = {4, 5, 6};
    for (const Case& c : aCases) {
        CMatrix m = IdentityMatrix();
        m.m_ui32Flags |= 0x100;
        c.m_pSetter(&m, &v);
        EXPECT_FALSE(VectorsDiffer(&(m.*c.m_pRow), &v));
        EXPECT_EQ(m.m_ui32Flags, (kIdentityFlags | 0x100) & ~c.m_ui32Cleared);
    }
    CMatrix a = TurnedAndMoved(), b;
    b.Copy(&a);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(CMatrix)), 0);
}

TEST(MatrixRows, SumAndAxisScaleKeepOnlyThePerpendicularBit) {
    CMatrix m = IdentityMatrix();
    m.m_ui32Flags |= 0x100;
    CMatrix t = TurnedAndMoved();
    // The destination is also the first operand. Rows add one by one: (1,0,0) + (0,1,0) is (1,1,0)
    // and (0,1,0) + (-1,0,0) is (-1,1,0), which are still perpendicular but no longer unit, hence
    // 0x102.
    m.SetSum(&m, &t);
    EXPECT_TRUE(MatrixNear(m, MakeMatrix({1, 1, 0}, {-1, 1, 0}, {0, 0, 2}, {10, 20, 30}, 0)));
    EXPECT_EQ(m.m_ui32Flags, 0x102u);

    CMatrix s = IdentityMatrix();
    s.ScaleAxes(2, 3, 4);
    EXPECT_TRUE(MatrixNear(s, MakeMatrix({2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 0}, 0)));
    EXPECT_EQ(s.m_ui32Flags, 2u);
}

TEST(MatrixRows, LocalRotationsTurnTwoRowsAndDropTheIdentityBit) {
    CMatrix m = IdentityMatrix();
    m.m_Pos = {1, 2, 3};
    // A positive angle here turns the opposite way from SetRotation about axis 0: right goes to
    // (0,-1,0), not (0,1,0).
    m.RotateAroundLocalAt(90);
    EXPECT_TRUE(MatrixNear(m, MakeMatrix({0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 2, 3}, 0), 1e-5f));
    EXPECT_EQ(m.m_ui32Flags, 3u);

    CMatrix n = IdentityMatrix();
    // About up the sense agrees with SetRotation about axis 1, with right going to (0,0,-1).
    n.RotateAroundLocalUp(90);
    EXPECT_TRUE(MatrixNear(n, MakeMatrix({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, 0), 1e-5f));
    EXPECT_EQ(n.m_ui32Flags, 3u);
}

TEST(MatrixInverse, IdentityIsCopied) {
    CMatrix source = IdentityMatrix();
    // The extra bit has to arrive in the destination, which shows that the source is copied whole.
    source.m_ui32Flags |= 0x100;
    CMatrix m = TurnedAndMoved();
    ASSERT_TRUE(m.SetInverse(&source));
    EXPECT_EQ(std::memcmp(&m, &source, sizeof(CMatrix)), 0);
}

TEST(MatrixInverse, OrthonormalAndGeneralRoundTripsGiveTheIdentity) {
    CMatrix rigid = TurnedAndMoved();
    rigid.RotateAroundLocalAt(25);
    rigid.RotateAroundLocalUp(-70);
    // The determinant is 24.5, so an inverse exists, and the flags claim neither unit nor
    // perpendicular rows.
    CMatrix general = MakeMatrix({2, 0, 0.5f}, {1, 3, 0}, {0, 1, 4}, {1, 2, 3}, 0x100);
    struct Case {
        const CMatrix* m_pSource;
        uint32_t m_ui32Flags;  // orthonormal flags are kept, a general inverse drops the row bits
    } aCases[] = {{&rigid, 3}, {&general, 0x100}};
    for (const Case& c : aCases) {
        const CMatrix* pSource = c.m_pSource;
        CMatrix inverse = IdentityMatrix();
        ASSERT_TRUE(inverse.SetInverse(pSource));
        EXPECT_EQ(inverse.m_ui32Flags, c.m_ui32Flags);
        CMatrix there, back;
        // Both orders are multiplied, since each must give the identity for a true inverse.
        there.SetProduct(pSource, &inverse);
        back.SetProduct(&inverse, pSource);
        EXPECT_TRUE(MatrixNear(there, IdentityMatrix(), 1e-5f));
        EXPECT_TRUE(MatrixNear(back, IdentityMatrix(), 1e-5f));

        // In place gives the same.
        CMatrix self = *pSource;
        // Source and destination are the same object, so the result must not depend on rows that
        // have already been overwritten.
        ASSERT_TRUE(self.SetInverse(&self));
        EXPECT_TRUE(MatrixNear(self, inverse, 1e-6f));
    }
}

TEST(MatrixInverse, SingularSourceFailsAndLeavesTheMatrix) {
    // The at row is the sum of right and up, which makes the determinant zero. Flags of 0 keep the
    // matrix from passing as a rigid one.
    CMatrix flat = MakeMatrix({1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, 0);
    CMatrix m = TurnedAndMoved(), before = m;
    EXPECT_FALSE(m.SetInverse(&flat));
    EXPECT_EQ(std::memcmp(&m, &before, sizeof(CMatrix)), 0);
}

TEST(MatrixProduct, AppliesTheFirstOperandFirst) {
    CMatrix move = IdentityMatrix();
    // The setter matters here because it clears the identity bit. With that bit left on, the
    // product could take this matrix for an identity and lose the move.
    MatrixSetPos(&move, &CVector3::XAxis);
    CMatrix turn = IdentityMatrix();
    turn.SetRotation(0, kHalfPi);
    turn.m_ui32Flags |= 0x100;
    CVector3 out;

    CMatrix moveThenTurn;
    moveThenTurn.SetProduct(&move, &turn);
    // The origin moves to (1,0,0) and then turns to (0,1,0). With the operands swapped, the turn
    // leaves the origin alone and the move ends at (1,0,0).
    moveThenTurn.TransformPoints(&out, &CVector3::Zero, 1);
    EXPECT_TRUE(VectorNear(out, {0, 1, 0}));
    // A bit survives a product only when both operands have it: 0x3 and 0x103 give 0x3, so 0x100
    // is lost.
    EXPECT_EQ(moveThenTurn.m_ui32Flags, move.m_ui32Flags & turn.m_ui32Flags);

    CMatrix turnThenMove;
    turnThenMove.SetProduct(&turn, &move);
    turnThenMove.TransformPoints(&out, &CVector3::Zero, 1);
    EXPECT_TRUE(VectorNear(out, {1, 0, 0}));

    // Transforming by the product is transforming twice.
    CMatrix a = TurnedAndMoved();
    a.RotateAroundLocalUp(40);
    CMatrix b = MakeMatrix({1, 0.5f, 0}, {0, 2, 0}, {0.3f, 0, 1}, {-1, 4, 2}, 0);
    CMatrix ab;
    ab.SetProduct(&a, &b);
    CVector3 p = {0.5f, -2, 7}, twice, once;
    a.TransformPoints(&twice, &p, 1);
    b.TransformPoints(&twice, &twice, 1);
    ab.TransformPoints(&once, &p, 1);
    EXPECT_TRUE(VectorNear(once, twice, 1e-4f));
}

TEST(MatrixProduct, IdentityOperandCopiesTheOther) {
    CMatrix id = IdentityMatrix();
    // Multiplying would combine the flags 0x140 with those of the identity and leave 0, so equal
    // bytes prove that the operand was copied.
    CMatrix other = MakeMatrix({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}, 0x140);
    CMatrix m;
    m.SetProduct(&id, &other);
    EXPECT_EQ(std::memcmp(&m, &other, sizeof(CMatrix)), 0);
    m.SetProduct(&other, &id);
    EXPECT_EQ(std::memcmp(&m, &other, sizeof(CMatrix)), 0);
}

TEST(MatrixProduct, ConcatenationsAndAliasing) {
    CMatrix m = TurnedAndMoved();
    CMatrix t = MakeMatrix({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {3, 0, 0}, 3);
    CMatrix expected;

    expected.SetProduct(&m, &t);
    CMatrix post = m;
    // PostConcat applies its argument after the matrix, and PreConcat applies it before. Zero
    // tolerance demands the same numbers as the plain product.
    post.PostConcat(&t);
    EXPECT_TRUE(MatrixNear(post, expected, 0));

    expected.SetProduct(&t, &m);
    CMatrix pre = m;
    pre.PreConcat(&t);
    EXPECT_TRUE(MatrixNear(pre, expected, 0));

    CMatrix squared;
    squared.SetProduct(&m, &m);
    CMatrix self = m;
    // Here both operands and the destination are one object, the hardest aliasing case.
    self.SetProduct(&self, &self);
    EXPECT_TRUE(MatrixNear(self, squared, 0));
}

TEST(MatrixAxisRotation, ReplacesWithAPureRotation) {
    CMatrix m = TurnedAndMoved();
    // The axis has length 5, so it must be normalised internally for the result to match
    // SetRotation. The old position (10,20,30) must also be gone.
    CVector3 longZ = {0, 0, 5};
    m.SetRotationAxisAngle(&longZ, 90);
    CMatrix expected = IdentityMatrix();
    expected.SetRotation(0, kHalfPi);
    EXPECT_TRUE(MatrixNear(m, expected, 1e-6f));
    EXPECT_EQ(m.m_ui32Flags, 3u);

    // A third of a turn about the diagonal cycles the axes.
    CVector3 diagonal = {1, 1, 1};
    m.SetRotationAxisAngle(&diagonal, 120);
    EXPECT_TRUE(MatrixNear(m, MakeMatrix({0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, 0), 1e-5f));
}

TEST(MatrixAxisRotation, KeepPositionAndAroundPoint) {
    CMatrix m = IdentityMatrix();
    CVector3 pos = {5, 6, 7};
    MatrixSetPos(&m, &pos);
    m.RotateKeepPosition(&CVector3::ZAxis, 90);
    EXPECT_TRUE(MatrixNear(m, MakeMatrix({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 6, 7}, 0), 1e-5f));
    EXPECT_EQ(m.m_ui32Flags & CMatrix::kFlagIdentity, 0u);

    CMatrix n = IdentityMatrix();
    pos = {2, 0, 0};
    MatrixSetPos(&n, &pos);
    CVector3 pivot = {1, 0, 0};
    // Relative to the pivot the position is (1,0,0). It turns to (0,1,0), and adding the pivot
    // back gives (1,1,0).
    n.RotateAroundPoint(&pivot, &CVector3::ZAxis, 90);
    EXPECT_TRUE(MatrixNear(n, MakeMatrix({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 1, 0}, 0), 1e-5f));
    EXPECT_EQ(n.m_ui32Flags & CMatrix::kFlagIdentity, 0u);

    // Turning about its own position leaves the position where it is.
    n.RotateAroundPoint(&n.m_Pos, &CVector3::YAxis, 33);
    EXPECT_TRUE(VectorNear(n.m_Pos, {1, 1, 0}, 1e-5f));
}

TEST(MatrixOrthonormalize, KeepsAtAndTheUpPlane) {
    // At is only normalised. Up loses its part along at, leaving (0.3,1,0), or about
    // (0.287,0.958,0) at unit length, and right is rebuilt from the two, so the old length of 5
    // has no effect.
    CMatrix m = MakeMatrix({5, 0.1f, 0}, {0.3f, 1, 0.2f}, {0, 0, 2}, {4, 4, 4}, 0x20000 | 0x100);
    m.Orthonormalize();
    EXPECT_TRUE(IsRightHandedFrame(m));
    EXPECT_TRUE(VectorNear(m.m_At, {0, 0, 1}));
    EXPECT_GT(m.m_Up.y, 0.9f);
    EXPECT_GT(m.m_Up.x, 0.0f);
    EXPECT_TRUE(VectorNear(m.m_Pos, {4, 4, 4}, 0));
    EXPECT_EQ(m.m_ui32Flags, 0x103u);

    // Up along at: the old right decides.
    CMatrix d = MakeMatrix({1, 0, 0}, {0, 0, 3}, {0, 0, 1}, {0, 0, 0}, 0);
    d.Orthonormalize();
    EXPECT_TRUE(IsRightHandedFrame(d));
    EXPECT_TRUE(VectorNear(d.m_Right, {1, 0, 0}));
}

struct FlagsCase {
    const char* m_szName;
    CMatrix m_M;
    uint32_t m_ui32Expected;
};

TEST(MatrixTypeFlags, AreDerivedWithinTheTolerance) {
    // Bit 1 stands for unit rows, bit 2 for perpendicular rows and 0x20000 for identity, which
    // also needs a zero position. In the sheared case (0.6,0.8,0) has length 1 but a dot product
    // of 0.6 with right, so just bit 1 is set. Other bits pass through: 0x20143 becomes 0x140.
    const FlagsCase aCases[] = {
        {"identity", MakeMatrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 0), 0x20003},
        {"near identity", MakeMatrix({1.002f, 0, 0}, {0, 1, 0.001f}, {0, 0, 1}, {0.001f, 0, 0}, 0), 0x20003},
        {"moved", MakeMatrix({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, 0x20003), 3},
        {"scaled", MakeMatrix({2, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 0x20003), 2},
        {"sheared", MakeMatrix({1, 0, 0}, {0.6f, 0.8f, 0}, {0, 0, 1}, {0, 0, 0}, 0), 1},
        {"other bits kept", MakeMatrix({2, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, 0x20143), 0x140},
    };
    for (const FlagsCase& c : aCases) {
        SCOPED_TRACE(c.m_szName);
        CMatrix m = c.m_M;
        m.UpdateTypeFlags();
        EXPECT_EQ(m.m_ui32Flags, c.m_ui32Expected);
    }
}

TEST(MatrixHeap, CreateGivesAnIdentityFromTheEngineHeap) {
    EnsureEngineHeap();
    CKMemoryPool& pool = CKMemoryManager::GetInstance()->GetPool(0);
    // The count is compared with a starting value because the pool may already hold other blocks.
    uint32_t ui32Blocks = pool.GetBlocksInUse();
    CMatrix* pMatrix = CMatrix::Create();
    ASSERT_NE(pMatrix, nullptr);
    EXPECT_TRUE(pool.Contains(pMatrix));
    EXPECT_EQ(pool.GetBlocksInUse(), ui32Blocks + 1);
    EXPECT_TRUE(MatrixNear(*pMatrix, IdentityMatrix(), 0));
    EXPECT_EQ(pMatrix->m_ui32Flags, kIdentityFlags);
    CMatrix::Destroy(pMatrix);
    EXPECT_EQ(pool.GetBlocksInUse(), ui32Blocks);
}
}  // namespace
