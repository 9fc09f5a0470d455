#pragma once
// Rotations as unit quaternions: x, y, z the vector part, w the scalar part.

struct CVector3;
struct CMatrix;

struct CQuaternion {
    float x, y, z, w;

    void SetIdentity() { x = y = z = 0.0f, w = 1.0f; }
    // Unit length through FastInvSqrt; a quaternion of squared length up to 0.001
    // becomes the identity.
    void Normalize();
    // Hamilton product a (x) b: b's rotation first, then a's. Either operand may be this.
    void SetProduct(const CQuaternion* a_pA, const CQuaternion* a_pB);
    // Along the shorter arc; the result is not normalised.
    void Slerp(const CQuaternion* a_pFrom, const CQuaternion* a_pTo, float a_fT);
    // Angles about x, y and z in degrees, applied in that order.
    void SetFromEulerDegrees(const CVector3* a_pAngles);
    // Angles about x, y and z in degrees: x turns first, then y, then z. At the poles
    // (y = +-90) z is 0 and x carries the whole turn.
    void ToEulerDegrees(CVector3* a_pOut) const;
    // Rotation rows for a unit quaternion; position zero, flags 3.
    void ToMatrixUnit(CMatrix* a_pOut) const;
    // The same for a quaternion of any non-zero length.
    void ToMatrix(CMatrix* a_pOut) const;
    // The rotation part of the matrix, whose rows should be orthonormal.
    void SetFromMatrix(const CMatrix* a_pMatrix);
    void SetFromMatrixNormalized(const CMatrix* a_pMatrix);
    // This = this (x) rotation: the new rotation is applied before this one.
    void Rotate(const CVector3* a_pAxis, float a_fDegrees);
    // Unit axis and angle in [0, 360] degrees; the X axis when there is no rotation.
    void GetAxisAngle(CVector3* a_pAxis, float* a_pDegrees) const;
};
