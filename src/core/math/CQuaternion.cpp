/*
 * Builds rotations from products, Euler angles, axes and matrices, and turns them back. A product
 * applies its second operand first, and matrix rows act on row vectors. Both matrix writers share
 * one row builder and differ only in the factor they pass. SetProduct, Slerp and Rotate do not
 * normalise, so length error builds up until Normalize runs, while ToMatrixUnit relies on unit
 * length.
 */
#include "core/math/CQuaternion.h"

#include <cmath>

#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "core/math/CVector3.h"
#include "core/runtime/CoreUtilities.h"

namespace {
// Below this squared length a quaternion carries no usable rotation.
constexpr float kNormalizeLimit = 0.001f;
constexpr float kSlerpLinearLimit = 0.9999f;
constexpr float kPoleLimit = 0.9999f;

// a_fTwo is 2 over the squared length, which cancels any scale in the products. With z = w =
// 0.7071 and factor 2, right becomes (0, 1, 0): x turned onto y. The flag word is replaced whole,
// so the identity bit stays clear even for an identity rotation.
void WriteRows(const CQuaternion* a_pQ, float a_fTwo, CMatrix* a_pOut) {
    float x = a_pQ->x, y = a_pQ->y, z = a_pQ->z, w = a_pQ->w;
    a_pOut->m_Right = {1.0f - a_fTwo * (y * y + z * z), a_fTwo * (x * y + z * w), a_fTwo * (x * z - y * w)};
    a_pOut->m_Up = {a_fTwo * (x * y - z * w), 1.0f - a_fTwo * (x * x + z * z), a_fTwo * (y * z + x * w)};
    a_pOut->m_At = {a_fTwo * (x * z + y * w), a_fTwo * (y * z - x * w), 1.0f - a_fTwo * (x * x + y * y)};
    a_pOut->m_Pos = CVector3::Zero;
    a_pOut->m_ui32Flags = CMatrix::kTypeOrthonormal;
}
}  // namespace

void CQuaternion::Normalize() {
    float fLengthSq = x * x + y * y + z * z + w * w;
    if (fLengthSq > kNormalizeLimit) {
        float fInv = FastInvSqrt(fLengthSq);
        x *= fInv;
        y *= fInv;
        z *= fInv;
        w *= fInv;
    } else {
        SetIdentity();
    }
}

void CQuaternion::SetProduct(const CQuaternion* a_pA, const CQuaternion* a_pB) {
    // Copied because x is overwritten while the later lines still need the old operands.
    const CQuaternion a = *a_pA, b = *a_pB;
    x = a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y);
    y = a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z);
    z = a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x);
    w = a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z);
}

void CQuaternion::Slerp(const CQuaternion* a_pFrom, const CQuaternion* a_pTo, float a_fT) {
    const CQuaternion from = *a_pFrom;
    CQuaternion to = *a_pTo;
    float fCos = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    // q and -q are the same rotation; negating one end picks the shorter arc.
    if (fCos < 0.0f) {
        fCos = -fCos;
        to = {-to.x, -to.y, -to.z, -to.w};
    }
    float fFromWeight, fToWeight;
    // Nearly equal ends would divide by a sine close to 0, and rounding can lift the cosine past
    // 1, outside acos; both cases blend linearly. A cosine of 0 at t = 0.5 gives weights of 0.7071
    // each.
    if (fCos < kSlerpLinearLimit) {
        float fTheta = std::acos(fCos);
        float fInvSin = 1.0f / std::sin(fTheta);
        fFromWeight = std::sin((1.0f - a_fT) * fTheta) * fInvSin;
        fToWeight = std::sin(a_fT * fTheta) * fInvSin;
    } else {
        fFromWeight = 1.0f - a_fT;
        fToWeight = a_fT;
    }
    x = fFromWeight * from.x + fToWeight * to.x;
    y = fFromWeight * from.y + fToWeight * to.y;
    z = fFromWeight * from.z + fToWeight * to.z;
    w = fFromWeight * from.w + fToWeight * to.w;
}

void CQuaternion::SetFromEulerDegrees(const CVector3* a_pAngles) {
    float hx = a_pAngles->x * kDegToRad * 0.5f;
    float hy = a_pAngles->y * kDegToRad * 0.5f;
    float hz = a_pAngles->z * kDegToRad * 0.5f;
    float cx = std::cos(hx), sx = std::sin(hx);
    float cy = std::cos(hy), sy = std::sin(hy);
    float cz = std::cos(hz), sz = std::sin(hz);
    // The product z (x) y (x) x written out in half angles. A y angle of 90 alone gives (0,
    // 0.7071, 0, 0.7071).
    x = cz * sx * cy - sy * sz * cx;
    y = cy * sx * sz + sy * cz * cx;
    z = cy * sz * cx - sy * cz * sx;
    w = cy * cz * cx + sy * sx * sz;
}

void CQuaternion::ToEulerDegrees(CVector3* a_pOut) const {
    // The sine of the y angle; k below is its cosine. The limit sends angles within about 0.8
    // degrees of a pole to the last branch, since k nears 0 there.
    float s = 2.0f * (w * y - x * z);
    if (s > -kPoleLimit && s < kPoleLimit) {
        float k = FastSqrt(1.0f - s * s);
        a_pOut->y = std::atan2(s, k) * kRadToDeg;
        a_pOut->x = std::atan2((2.0f * x * w + 2.0f * y * z) / k, (1.0f - 2.0f * x * x - 2.0f * y * y) / k) * kRadToDeg;
        a_pOut->z = std::atan2((2.0f * z * w + 2.0f * x * y) / k, (1.0f - 2.0f * y * y - 2.0f * z * z) / k) * kRadToDeg;
        return;
    }
    // Gimbal lock: only x - z (or x + z) is defined; z is taken as 0. The same x formula
    // holds at both poles.
    a_pOut->y = s > 0.0f ? 90.0f : -90.0f;
    // For example, angles (30, 90, 10) come back as (20, 90, 0), the same rotation.
    a_pOut->x = std::atan2(2.0f * x * w - 2.0f * y * z, 1.0f - 2.0f * x * x - 2.0f * z * z) * kRadToDeg;
    a_pOut->z = 0.0f;
}

void CQuaternion::ToMatrixUnit(CMatrix* a_pOut) const { WriteRows(this, 2.0f, a_pOut); }

void CQuaternion::ToMatrix(CMatrix* a_pOut) const {
    float fLengthSq = x * x + y * y + z * z + w * w;
    // A zero quaternion gets factor 0, which yields identity rows instead of a division by zero.
    WriteRows(this, fLengthSq > 0.0f ? 2.0f / fLengthSq : 0.0f, a_pOut);
}

void CQuaternion::SetFromMatrix(const CMatrix* a_pMatrix) {
    const CVector3& r = a_pMatrix->m_Right;
    const CVector3& u = a_pMatrix->m_Up;
    const CVector3& a = a_pMatrix->m_At;
    float fTrace = r.x + u.y + a.z;
    // Start from the largest of the four components so the divisions stay well away
    // from zero.
    if (fTrace > 0.0f) {
        // For orthonormal rows the trace is 4w*w - 1, so w exceeds 0.5 here and fRoot is 2w. Each
        // difference is 4w times a component, which fInv = 1 / (4w) undoes. Identity: trace 3,
        // root 2, w = 1.
        float fRoot = std::sqrt(fTrace + 1.0f);
        w = 0.5f * fRoot;
        float fInv = 0.5f / fRoot;
        x = (u.z - a.y) * fInv;
        y = (a.x - r.z) * fInv;
        z = (r.y - u.x) * fInv;
    } else if (r.x >= u.y && r.x >= a.z) {
        // A half turn about x has the diagonal (1, -1, -1): root 2, x = 1, w = 0. The next two
        // branches do the same for y and z.
        float fRoot = std::sqrt(1.0f + r.x - u.y - a.z);
        x = 0.5f * fRoot;
        float fInv = 0.5f / fRoot;
        w = (u.z - a.y) * fInv;
        y = (r.y + u.x) * fInv;
        z = (r.z + a.x) * fInv;
    } else if (u.y >= a.z) {
        float fRoot = std::sqrt(1.0f - r.x + u.y - a.z);
        y = 0.5f * fRoot;
        float fInv = 0.5f / fRoot;
        w = (a.x - r.z) * fInv;
        x = (r.y + u.x) * fInv;
        z = (u.z + a.y) * fInv;
    } else {
        float fRoot = std::sqrt(1.0f - r.x - u.y + a.z);
        z = 0.5f * fRoot;
        float fInv = 0.5f / fRoot;
        w = (r.y - u.x) * fInv;
        x = (r.z + a.x) * fInv;
        y = (u.z + a.y) * fInv;
    }
}

void CQuaternion::SetFromMatrixNormalized(const CMatrix* a_pMatrix) {
    SetFromMatrix(a_pMatrix);
    Normalize();
}

void CQuaternion::Rotate(const CVector3* a_pAxis, float a_fDegrees) {
    float fLengthSq = Vector3LengthSquared(a_pAxis);
    if (fLengthSq == 0.0f) return;
    float fHalf = a_fDegrees * kDegToRad * 0.5f;
    // Dividing by the axis length here lets callers pass an axis of any non-zero length.
    float fScale = std::sin(fHalf) / std::sqrt(fLengthSq);
    CQuaternion rotation = {a_pAxis->x * fScale, a_pAxis->y * fScale, a_pAxis->z * fScale, std::cos(fHalf)};
    SetProduct(this, &rotation);
}

void CQuaternion::GetAxisAngle(CVector3* a_pAxis, float* a_pDegrees) const {
    float fSin = std::sqrt(x * x + y * y + z * z);
    // fSin is not negative, so atan2 gives 0 to 180 degrees before doubling; a negative w yields
    // an angle above 180.
    if (fSin == 0.0f) {
        *a_pAxis = CVector3::XAxis;
        *a_pDegrees = 0.0f;
        return;
    }
    *a_pAxis = {x / fSin, y / fSin, z / fSin};
    *a_pDegrees = 2.0f * std::atan2(fSin, w) * kRadToDeg;
}
