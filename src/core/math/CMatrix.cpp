/*
 * Builds, combines, inverts and streams affine matrices held as three axis rows and a position.
 * Points are row vectors: the result is x * Right + y * Up + z * At + Pos. The flag word records
 * what is known about the rows, and SetInverse and SetProduct pick shortcuts from it, so code that
 * edits a matrix must keep the flags true. The concatenating and rotating methods about an axis go
 * through SetProduct, which builds its result aside and so accepts the destination as a source.
 */
#include "core/math/CMatrix.h"

#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/math/MathConstants.h"
#include "core/memory/CKMemoryManager.h"
#include "core/runtime/CoreUtilities.h"

namespace {
// Rotations about an arbitrary axis take the factor to full float precision.
constexpr float kAxisDegToRad = 0.017453292f;
// Below this squared cross length the axis and the reference are taken as parallel.
constexpr float kParallelLimit = 0.0175f;
// The bits that a change to an axis row can make untrue.
constexpr uint32_t kRowBits = CMatrix::kTypeMask | CMatrix::kFlagIdentity;

// Leaves the position out; callers that transform points add it afterwards. The components come by
// value, so the output may be the vector they were taken from.
inline void Combine(CVector3* a_pOut, float a_fX, float a_fY, float a_fZ, const CMatrix* a_pM) {
    a_pOut->x = a_fX * a_pM->m_Right.x + a_fY * a_pM->m_Up.x + a_fZ * a_pM->m_At.x;
    a_pOut->y = a_fX * a_pM->m_Right.y + a_fY * a_pM->m_Up.y + a_fZ * a_pM->m_At.y;
    a_pOut->z = a_fX * a_pM->m_Right.z + a_fY * a_pM->m_Up.z + a_fZ * a_pM->m_At.z;
}

// Rows of the rotation by a_fRadians about the unit axis n (Rodrigues): the image of
// each base vector, turning counter-clockwise seen from the tip of n.
void RotationRows(CMatrix* a_pOut, const CVector3* a_pAxis, float a_fRadians) {
    CVector3 n = *a_pAxis;
    float fLengthSq = Vector3LengthSquared(&n);
    // An axis of no length cannot be normalised; it gives unrotated rows instead of a division by
    // zero.
    if (fLengthSq == 0.0f) {
        a_pOut->m_Right = CVector3::XAxis;
        a_pOut->m_Up = CVector3::YAxis;
        a_pOut->m_At = CVector3::ZAxis;
        return;
    }
    Vector3ScaleInPlace(&n, 1.0f / std::sqrt(fLengthSq));
    float c = std::cos(a_fRadians), s = std::sin(a_fRadians), t = 1.0f - c;
    // A check on the signs: 90 degrees about Z gives Right = (0, 1, 0) and Up = (-1, 0, 0).
    a_pOut->m_Right = {t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y};
    a_pOut->m_Up = {t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x};
    a_pOut->m_At = {t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c};
}

void MakeRotation(CMatrix* a_pOut, const CVector3* a_pAxis, float a_fDegrees) {
    RotationRows(a_pOut, a_pAxis, a_fDegrees * kAxisDegToRad);
    a_pOut->m_Pos = CVector3::Zero;
    // The identity bit stays off even for 0 degrees, which merely costs a full product later.
    a_pOut->m_ui32Flags = CMatrix::kTypeOrthonormal;
    a_pOut->m_ui32Pad1 = a_pOut->m_ui32Pad2 = a_pOut->m_ui32Pad3 = 0;
}

// Has no test for zero length; the callers rule out tiny vectors first.
inline float FastNormalizeInPlace(CVector3* a_pV) {
    float fInv = FastInvSqrt(Vector3LengthSquared(a_pV));
    Vector3ScaleInPlace(a_pV, fInv);
    return fInv;
}

// Shared by the five frame builders: fixed = v, cross = normalised (a x b), third = c x d.
// The caller checks parallelism on the raw cross product first.
bool BuildFrame(CMatrix* a_pM, CVector3* a_pFixed, CVector3* a_pCross, CVector3* a_pThird, const CVector3* a_pV,
                const CVector3* a_pCrossA, const CVector3* a_pCrossB, bool a_bThirdIsCrossFirst) {
    // Worked out in a local before any row is written, so a refusal leaves the matrix untouched
    // and the inputs may be its own rows.
    CVector3 cross;
    Vector3Cross(&cross, a_pCrossA, a_pCrossB);
    // For unit inputs this is the squared sine of the angle between them, so directions within
    // about 7.6 degrees of parallel or opposite are refused. Longer or shorter inputs shift that
    // angle.
    if (Vector3LengthSquared(&cross) < kParallelLimit) return false;
    FastNormalizeInPlace(&cross);
    *a_pFixed = *a_pV;
    *a_pCross = cross;
    // Each builder picks the order that keeps the frame right-handed, with Right x Up = At.
    if (a_bThirdIsCrossFirst)
        Vector3Cross(a_pThird, a_pCross, a_pFixed);
    else
        Vector3Cross(a_pThird, a_pFixed, a_pCross);
    // Holds only for a unit a_pV, because the fixed row is copied without normalising. The
    // position is left alone.
    a_pM->m_ui32Flags = CMatrix::kTypeOrthonormal;
    return true;
}

// Lowest byte first whatever the host's byte order, so streamed matrices are portable.
inline void PutU32(uint8_t* a_p, uint32_t a_ui32) {
    a_p[0] = static_cast<uint8_t>(a_ui32);
    a_p[1] = static_cast<uint8_t>(a_ui32 >> 8);
    a_p[2] = static_cast<uint8_t>(a_ui32 >> 16);
    a_p[3] = static_cast<uint8_t>(a_ui32 >> 24);
}

inline uint32_t GetU32(const uint8_t* a_p) {
    // Widened before shifting: a byte of 128 or more moved up 24 places would overflow a signed
    // int.
    return static_cast<uint32_t>(a_p[0]) | static_cast<uint32_t>(a_p[1]) << 8 | static_cast<uint32_t>(a_p[2]) << 16 |
           static_cast<uint32_t>(a_p[3]) << 24;
}

inline void PutF32(uint8_t* a_p, float a_f) {
    uint32_t ui32;
    // Copies the bit pattern; reading the float through an integer pointer would break the
    // aliasing rules.
    std::memcpy(&ui32, &a_f, sizeof(ui32));
    PutU32(a_p, ui32);
}

inline float GetF32(const uint8_t* a_p) {
    uint32_t ui32 = GetU32(a_p);
    float f;
    std::memcpy(&f, &ui32, sizeof(f));
    return f;
}

// One streamed row takes 16 bytes: three floats, then a 32-bit word.
inline void PutRow(uint8_t* a_p, const CVector3* a_pV, uint32_t a_ui32Word) {
    PutF32(a_p, a_pV->x);
    PutF32(a_p + 4, a_pV->y);
    PutF32(a_p + 8, a_pV->z);
    PutU32(a_p + 12, a_ui32Word);
}

inline void GetRow(const uint8_t* a_p, CVector3* a_pV, uint32_t* a_pWord) {
    a_pV->x = GetF32(a_p);
    a_pV->y = GetF32(a_p + 4);
    a_pV->z = GetF32(a_p + 8);
    *a_pWord = GetU32(a_p + 12);
}
}  // namespace

CMatrix* CMatrix::Create() {
    CMatrix* pMatrix = static_cast<CMatrix*>(MemAlloc(sizeof(CMatrix)));
    // The allocation is raw memory, so this gives the fields their first values. Without memory
    // the answer is null.
    if (pMatrix) pMatrix->SetIdentity();
    return pMatrix;
}

void CMatrix::Destroy(CMatrix* a_pMatrix) { MemFree(a_pMatrix); }

void CMatrix::SetIdentity() {
    m_Right = CVector3::XAxis;
    m_Up = CVector3::YAxis;
    m_At = CVector3::ZAxis;
    m_Pos = CVector3::Zero;
    m_ui32Flags = kTypeOrthonormal | kFlagIdentity;
    m_ui32Pad1 = m_ui32Pad2 = m_ui32Pad3 = 0;
}

// Takes radians, unlike the methods whose parameter is in degrees. Axis 0 turns about Z, 1 about Y
// and any other value about X. The position keeps its value.
void CMatrix::SetRotation(int a_iAxis, float a_fAngle) {
    float c = std::cos(a_fAngle), s = std::sin(a_fAngle);
    switch (a_iAxis) {
    case 0:
        m_Right = {c, s, 0.0f};
        m_Up = {-s, c, 0.0f};
        m_At = {0.0f, 0.0f, 1.0f};
        break;
    case 1:
        m_Right = {c, 0.0f, -s};
        m_Up = {0.0f, 1.0f, 0.0f};
        m_At = {s, 0.0f, c};
        break;
    default:
        m_Right = {1.0f, 0.0f, 0.0f};
        m_Up = {0.0f, c, s};
        m_At = {0.0f, -s, c};
        break;
    }
    m_ui32Flags = kTypeOrthonormal;
}

// At comes from a_pV x a_pRef and Up completes the frame: X with reference Y gives the identity
// axes.
bool CMatrix::BuildRightFixed(const CVector3* a_pV, const CVector3* a_pRef) {
    return BuildFrame(this, &m_Right, &m_At, &m_Up, a_pV, a_pV, a_pRef, true);
}

// At comes from a_pRef x a_pV: Y with reference X gives the identity axes.
bool CMatrix::BuildUpFixedAtFromCross(const CVector3* a_pV, const CVector3* a_pRef) {
    return BuildFrame(this, &m_Up, &m_At, &m_Right, a_pV, a_pRef, a_pV, false);
}

// Right comes from a_pV x a_pRef: Y with reference Z gives the identity axes.
bool CMatrix::BuildUpFixedRightFromCross(const CVector3* a_pV, const CVector3* a_pRef) {
    return BuildFrame(this, &m_Up, &m_Right, &m_At, a_pV, a_pV, a_pRef, true);
}

// Up comes from a_pV x a_pRef: Z with reference X gives the identity axes.
bool CMatrix::BuildAtFixedUpFromCross(const CVector3* a_pV, const CVector3* a_pRef) {
    return BuildFrame(this, &m_At, &m_Up, &m_Right, a_pV, a_pV, a_pRef, true);
}

// Right comes from a_pRef x a_pV: Z with reference Y gives the identity axes.
bool CMatrix::BuildAtFixedRightFromCross(const CVector3* a_pV, const CVector3* a_pRef) {
    return BuildFrame(this, &m_At, &m_Right, &m_Up, a_pV, a_pRef, a_pV, false);
}

// Strides count bytes, so vectors embedded in larger records can be walked. With equal strides the
// output may be the input; a count of zero or less does nothing.
void CMatrix::TransformPointsStrided(CVector3* a_pOut, int32_t a_i32OutStride, const CVector3* a_pIn,
                                     int32_t a_i32InStride, int32_t a_i32Count) const {
    char* pOut = reinterpret_cast<char*>(a_pOut);
    const char* pIn = reinterpret_cast<const char*>(a_pIn);
    for (int32_t i = 0; i < a_i32Count; ++i, pOut += a_i32OutStride, pIn += a_i32InStride) {
        const CVector3* pV = reinterpret_cast<const CVector3*>(pIn);
        CVector3 result;
        Combine(&result, pV->x, pV->y, pV->z, this);
        Vector3AddInPlace(&result, &m_Pos);
        *reinterpret_cast<CVector3*>(pOut) = result;
    }
}

// For directions: the same walk without adding the position.
void CMatrix::TransformVectorsStrided(CVector3* a_pOut, int32_t a_i32OutStride, const CVector3* a_pIn,
                                      int32_t a_i32InStride, int32_t a_i32Count) const {
    char* pOut = reinterpret_cast<char*>(a_pOut);
    const char* pIn = reinterpret_cast<const char*>(a_pIn);
    for (int32_t i = 0; i < a_i32Count; ++i, pOut += a_i32OutStride, pIn += a_i32InStride) {
        const CVector3* pV = reinterpret_cast<const CVector3*>(pIn);
        CVector3 result;
        Combine(&result, pV->x, pV->y, pV->z, this);
        *reinterpret_cast<CVector3*>(pOut) = result;
    }
}

void CMatrix::TransformPoints(CVector3* a_pOut, const CVector3* a_pIn, int32_t a_i32Count) const {
    TransformPointsStrided(a_pOut, sizeof(CVector3), a_pIn, sizeof(CVector3), a_i32Count);
}

void CMatrix::TransformVectors(CVector3* a_pOut, const CVector3* a_pIn, int32_t a_i32Count) const {
    TransformVectorsStrided(a_pOut, sizeof(CVector3), a_pIn, sizeof(CVector3), a_i32Count);
}

// Multiplies by the transpose, which undoes the rotation only while the rows are orthonormal. With
// an axis of length 2, a local 1 becomes 2 and comes back as 4.
void CMatrix::InverseRotateVectors(CVector3* a_pOut, const CVector3* a_pIn, int32_t a_i32Count) const {
    for (int32_t i = 0; i < a_i32Count; ++i) {
        CVector3 v = a_pIn[i];
        a_pOut[i] = {Vector3Dot(&v, &m_Right), Vector3Dot(&v, &m_Up), Vector3Dot(&v, &m_At)};
    }
}

void CMatrix::InverseTransformPoints(CVector3* a_pOut, const CVector3* a_pIn, int32_t a_i32Count) const {
    for (int32_t i = 0; i < a_i32Count; ++i) {
        CVector3 v;
        // The position comes off before rotating back, the reverse of the forward order. The same
        // need for orthonormal rows applies.
        Vector3Subtract(&v, &a_pIn[i], &m_Pos);
        a_pOut[i] = {Vector3Dot(&v, &m_Right), Vector3Dot(&v, &m_Up), Vector3Dot(&v, &m_At)};
    }
}

// Adds component by component, position included, so the result is in general no rotation: two
// identities give axes of length 2.
void CMatrix::SetSum(const CMatrix* a_pA, const CMatrix* a_pB) {
    Vector3Add(&m_Right, &a_pA->m_Right, &a_pB->m_Right);
    Vector3Add(&m_Up, &a_pA->m_Up, &a_pB->m_Up);
    Vector3Add(&m_At, &a_pA->m_At, &a_pB->m_At);
    Vector3Add(&m_Pos, &a_pA->m_Pos, &a_pB->m_Pos);
    m_ui32Flags &= ~(kFlagIdentity | kTypeNormal);
}

void CMatrix::ScaleAxes(float a_fScaleX, float a_fScaleY, float a_fScaleZ) {
    Vector3ScaleInPlace(&m_Right, a_fScaleX);
    Vector3ScaleInPlace(&m_Up, a_fScaleY);
    Vector3ScaleInPlace(&m_At, a_fScaleZ);
    // Scaling rows leaves right angles alone but not lengths, so the normal bit goes and
    // SetInverse then takes its general path.
    m_ui32Flags &= ~(kFlagIdentity | kTypeNormal);
}

void CMatrix::RotateAroundLocalAt(float a_fDegrees) {
    float fAngle = a_fDegrees * kDegToRad;
    float c = std::cos(fAngle), s = std::sin(fAngle);
    // Both old rows are needed for both new ones, hence the copies. At 90 degrees Up becomes the
    // old Right and Right the negated old Up.
    CVector3 right = m_Right, up = m_Up;
    m_Up = {c * up.x + s * right.x, c * up.y + s * right.y, c * up.z + s * right.z};
    m_Right = {c * right.x - s * up.x, c * right.y - s * up.y, c * right.z - s * up.z};
    m_ui32Flags &= ~kFlagIdentity;
}

void CMatrix::RotateAroundLocalUp(float a_fDegrees) {
    float fAngle = a_fDegrees * kDegToRad;
    float c = std::cos(fAngle), s = std::sin(fAngle);
    // At 90 degrees At becomes the old Right and Right the negated old At, the same sense as
    // SetRotation with axis 1.
    CVector3 right = m_Right, at = m_At;
    m_At = {c * at.x + s * right.x, c * at.y + s * right.y, c * at.z + s * right.z};
    m_Right = {c * right.x - s * at.x, c * right.y - s * at.y, c * right.z - s * at.z};
    m_ui32Flags &= ~kFlagIdentity;
}

bool CMatrix::SetInverse(const CMatrix* a_pSource) {
    if (a_pSource->m_ui32Flags & kFlagIdentity) {
        if (a_pSource != this) *this = *a_pSource;
        return true;
    }
    // A copy, because the source may be this matrix and its rows are read after the first ones are
    // written.
    const CMatrix src = *a_pSource;
    if ((src.m_ui32Flags & kTypeMask) == kTypeOrthonormal) {
        // Rotation by the transpose, position rotated back and negated.
        m_Right = {src.m_Right.x, src.m_Up.x, src.m_At.x};
        m_Up = {src.m_Right.y, src.m_Up.y, src.m_At.y};
        m_At = {src.m_Right.z, src.m_Up.z, src.m_At.z};
        m_Pos = {-Vector3Dot(&src.m_Pos, &src.m_Right), -Vector3Dot(&src.m_Pos, &src.m_Up),
                 -Vector3Dot(&src.m_Pos, &src.m_At)};
        // The transpose of a rotation is again a rotation, so the flags carry over.
        m_ui32Flags = src.m_ui32Flags;
        return true;
    }
    // General case: the columns of the inverse are the cross products of the rows
    // divided by the determinant.
    CVector3 c0, c1, c2;
    Vector3Cross(&c0, &src.m_Up, &src.m_At);
    Vector3Cross(&c1, &src.m_At, &src.m_Right);
    Vector3Cross(&c2, &src.m_Right, &src.m_Up);
    float fDet = Vector3Dot(&src.m_Right, &c0);
    // Rows without volume have no inverse. Nothing has been written yet, so the matrix keeps its
    // value on failure.
    if (fDet == 0.0f || !std::isfinite(fDet)) return false;
    float fInv = 1.0f / fDet;
    // With all axes scaled by 2, c0.x is 4 and the determinant 8, giving 0.5; a position x of 6
    // becomes -3.
    m_Right = {c0.x * fInv, c1.x * fInv, c2.x * fInv};
    m_Up = {c0.y * fInv, c1.y * fInv, c2.y * fInv};
    m_At = {c0.z * fInv, c1.z * fInv, c2.z * fInv};
    m_Pos = {-Vector3Dot(&src.m_Pos, &c0) * fInv, -Vector3Dot(&src.m_Pos, &c1) * fInv,
             -Vector3Dot(&src.m_Pos, &c2) * fInv};
    // Nothing is claimed about the new rows; UpdateTypeFlags can establish the bits again.
    m_ui32Flags = src.m_ui32Flags & ~kRowBits;
    return true;
}

// Applies a_pA first, then a_pB. The identity bit is believed without looking at the rows, so a
// stale one would make the product drop that factor.
void CMatrix::SetProduct(const CMatrix* a_pA, const CMatrix* a_pB) {
    if (a_pA->m_ui32Flags & kFlagIdentity) {
        if (a_pB != this) *this = *a_pB;
        return;
    }
    if (a_pB->m_ui32Flags & kFlagIdentity) {
        if (a_pA != this) *this = *a_pA;
        return;
    }
    // Either factor may be this matrix, so the result is completed before it is stored.
    CMatrix result;
    Combine(&result.m_Right, a_pA->m_Right.x, a_pA->m_Right.y, a_pA->m_Right.z, a_pB);
    Combine(&result.m_Up, a_pA->m_Up.x, a_pA->m_Up.y, a_pA->m_Up.z, a_pB);
    Combine(&result.m_At, a_pA->m_At.x, a_pA->m_At.y, a_pA->m_At.z, a_pB);
    // The first position is carried by the second matrix and then shifted: (1, 0, 0) through 90
    // degrees about Z with position (5, 0, 0) ends at (5, 1, 0).
    Combine(&result.m_Pos, a_pA->m_Pos.x, a_pA->m_Pos.y, a_pA->m_Pos.z, a_pB);
    Vector3AddInPlace(&result.m_Pos, &a_pB->m_Pos);
    // Bits survive when both factors have them: two rotations stay orthonormal, while a factor
    // with scaled axes takes the normal bit away.
    result.m_ui32Flags = a_pA->m_ui32Flags & a_pB->m_ui32Flags;
    result.m_ui32Pad1 = m_ui32Pad1;
    result.m_ui32Pad2 = m_ui32Pad2;
    result.m_ui32Pad3 = m_ui32Pad3;
    *this = result;
}

// The transform acts after this matrix, in the outer space.
void CMatrix::PostConcat(const CMatrix* a_pTransform) { SetProduct(this, a_pTransform); }

// The transform acts before this matrix, in its local space.
void CMatrix::PreConcat(const CMatrix* a_pTransform) { SetProduct(a_pTransform, this); }

void CMatrix::SetRotationAxisAngle(const CVector3* a_pAxis, float a_fDegrees) {
    // MakeRotation zeroes the pad words, so they are saved and put back. The position does become
    // zero.
    uint32_t ui32Pad1 = m_ui32Pad1, ui32Pad2 = m_ui32Pad2, ui32Pad3 = m_ui32Pad3;
    MakeRotation(this, a_pAxis, a_fDegrees);
    m_ui32Pad1 = ui32Pad1;
    m_ui32Pad2 = ui32Pad2;
    m_ui32Pad3 = ui32Pad3;
}

void CMatrix::RotateKeepPosition(const CVector3* a_pAxis, float a_fDegrees) {
    CMatrix rotation;
    MakeRotation(&rotation, a_pAxis, a_fDegrees);
    // The product would swing the position about the origin, so it is restored afterwards. The
    // axis is given in the outer space.
    CVector3 pos = m_Pos;
    PostConcat(&rotation);
    m_Pos = pos;
    m_ui32Flags &= ~kFlagIdentity;
}

void CMatrix::RotateAroundPoint(const CVector3* a_pPivot, const CVector3* a_pAxis, float a_fDegrees) {
    CVector3 pivot = *a_pPivot;  // the pivot may be this matrix's own position
    Vector3SubtractInPlace(&m_Pos, &pivot);
    // Must come before the product: with the identity bit still set, SetProduct would copy the
    // rotation and lose the shifted position.
    m_ui32Flags &= ~kFlagIdentity;
    CMatrix rotation;
    MakeRotation(&rotation, a_pAxis, a_fDegrees);
    PostConcat(&rotation);
    // Position (3, 0, 0) about pivot (1, 0, 0) by 90 degrees about Z goes (2, 0, 0), (0, 2, 0),
    // then (1, 2, 0).
    Vector3AddInPlace(&m_Pos, &pivot);
}

// At has priority and keeps its direction; Right is made perpendicular to it and Up is rebuilt
// from both. Collapsed rows fall back step by step, so a usable frame results even from zero axes.
void CMatrix::Orthonormalize() {
    constexpr float kTiny = 1e-12f;
    CVector3 at = m_At;
    if (Vector3LengthSquared(&at) < kTiny) Vector3Cross(&at, &m_Right, &m_Up);
    if (Vector3LengthSquared(&at) < kTiny) at = CVector3::ZAxis;
    FastNormalizeInPlace(&at);

    CVector3 right;
    Vector3Cross(&right, &m_Up, &at);
    if (Vector3LengthSquared(&right) < kTiny) {
        // Up lies along at: keep what the old right has across at.
        Vector3AddScaled(&right, &m_Right, &at, -Vector3Dot(&m_Right, &at));
        if (Vector3LengthSquared(&right) < kTiny) {
            // Picks a base axis well away from at: if the x part is 0.9 or more, the y part of a
            // unit vector is below 0.44.
            const CVector3* pAny = std::fabs(at.x) < 0.9f ? &CVector3::XAxis : &CVector3::YAxis;
            Vector3AddScaled(&right, pAny, &at, -Vector3Dot(pAny, &at));
        }
    }
    FastNormalizeInPlace(&right);
    m_At = at;
    m_Right = right;
    // Needs no normalising, since the cross product of two perpendicular unit vectors has unit
    // length.
    Vector3Cross(&m_Up, &at, &right);
    m_ui32Flags = (m_ui32Flags & ~kFlagIdentity) | kTypeOrthonormal;
}

void CMatrix::UpdateTypeFlags(float a_fTolerance) {
    auto near = [a_fTolerance](float a_fValue, float a_fExpected) {
        return std::fabs(a_fValue - a_fExpected) <= a_fTolerance;
    };
    // Compares squared lengths, so the tolerance bites about twice as hard: an axis of length 1.01
    // is off by 0.0201.
    bool bNormal = near(Vector3LengthSquared(&m_Right), 1.0f) && near(Vector3LengthSquared(&m_Up), 1.0f) &&
                   near(Vector3LengthSquared(&m_At), 1.0f);
    bool bOrthogonal = near(Vector3Dot(&m_Right, &m_Up), 0.0f) && near(Vector3Dot(&m_Up, &m_At), 0.0f) &&
                       near(Vector3Dot(&m_At, &m_Right), 0.0f);
    // Testing the diagonal is enough, because a unit row with one component near 1 has little left
    // for the others.
    bool bIdentity = bNormal && bOrthogonal && near(m_Right.x, 1.0f) && near(m_Up.y, 1.0f) && near(m_At.z, 1.0f) &&
                     near(m_Pos.x, 0.0f) && near(m_Pos.y, 0.0f) && near(m_Pos.z, 0.0f);
    uint32_t ui32Flags = m_ui32Flags & ~kRowBits;
    if (bNormal) ui32Flags |= kTypeNormal;
    if (bOrthogonal) ui32Flags |= kTypeOrthogonal;
    if (bIdentity) ui32Flags |= kFlagIdentity;
    m_ui32Flags = ui32Flags;
}

int32_t CMatrix::Write(CKStream* a_pStream) {
    // Refreshes the row bits before they are stored, which is why writing changes the matrix.
    UpdateTypeFlags();
    uint8_t aBytes[kStreamSize];
    PutRow(aBytes, &m_Right, m_ui32Flags);
    PutRow(aBytes + 16, &m_Up, m_ui32Pad1);
    PutRow(aBytes + 32, &m_At, m_ui32Pad2);
    PutRow(aBytes + 48, &m_Pos, m_ui32Pad3);
    return a_pStream->Write(aBytes, kStreamSize);
}

bool CMatrix::Read(CKStream* a_pStream) {
    uint8_t aBytes[kStreamSize];
    // The whole block is read before any field is set, so a short stream leaves the matrix as it
    // was.
    if (!a_pStream->ReadExact(aBytes, kStreamSize)) return false;
    // The flags are taken as stored, without checking them against the rows.
    GetRow(aBytes, &m_Right, &m_ui32Flags);
    GetRow(aBytes + 16, &m_Up, &m_ui32Pad1);
    GetRow(aBytes + 32, &m_At, &m_ui32Pad2);
    GetRow(aBytes + 48, &m_Pos, &m_ui32Pad3);
    return true;
}

void MatrixSetRight(CMatrix* a_pMatrix, const CVector3* a_pV) {
    a_pMatrix->m_Right = *a_pV;
    // A new row may have any length or direction, so nothing known about the axes still holds.
    a_pMatrix->m_ui32Flags &= ~kRowBits;
}

void MatrixSetUp(CMatrix* a_pMatrix, const CVector3* a_pV) {
    a_pMatrix->m_Up = *a_pV;
    a_pMatrix->m_ui32Flags &= ~kRowBits;
}

void MatrixSetAt(CMatrix* a_pMatrix, const CVector3* a_pV) {
    a_pMatrix->m_At = *a_pV;
    a_pMatrix->m_ui32Flags &= ~kRowBits;
}

void MatrixSetPos(CMatrix* a_pMatrix, const CVector3* a_pV) {
    a_pMatrix->m_Pos = *a_pV;
    // The type bits describe the axes alone and survive a move; identity also requires a zero
    // position.
    a_pMatrix->m_ui32Flags &= ~CMatrix::kFlagIdentity;
}
