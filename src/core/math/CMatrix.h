#pragma once
// core/math: vectors, matrices, quaternions, colours, boxes, segments and approaches.
//
// The rendering kit's matrix layout (64 bytes, also the stream form): right, flags, up,
// reserved, at, reserved, position, reserved. Row vectors: a point becomes
// x*right + y*up + z*at + position. Rotation frames are right-handed (right x up = at).
#include <cstdint>

#include "core/math/CVector3.h"

class CKStream;

struct CMatrix {
    CVector3 m_Right;
    uint32_t m_ui32Flags;
    CVector3 m_Up;
    uint32_t m_ui32Pad1;
    CVector3 m_At;
    uint32_t m_ui32Pad2;
    CVector3 m_Pos;
    uint32_t m_ui32Pad3;

    // Bits 0-1 of the flag word: the type of the rotation rows.
    static constexpr uint32_t kTypeNormal = 1;       // rows of unit length
    static constexpr uint32_t kTypeOrthogonal = 2;   // rows perpendicular
    static constexpr uint32_t kTypeOrthonormal = 3;  // both
    static constexpr uint32_t kTypeMask = 3;
    static constexpr uint32_t kFlagIdentity = 0x20000;
    // Tolerance of the type re-derivation done before a matrix is written.
    static constexpr float kDefaultTolerance = 0.01f;
    static constexpr uint32_t kStreamSize = 64;

    // A matrix owned by the engine heap, set to the identity. Null when the heap is full.
    static CMatrix* Create();
    static void Destroy(CMatrix* a_pMatrix);

    void Copy(const CMatrix* a_pSource) { *this = *a_pSource; }
    void SetIdentity();

    // Axis 0 about z, 1 about y, 2 about x; radians. Flags become 3, the position stays.
    void SetRotation(int a_iAxis, float a_fAngle);

    // Frames from a fixed axis a_pV (copied as it is) and a reference a_pRef. False, and
    // the matrix untouched, when the two are nearly parallel. The position stays.
    bool BuildRightFixed(const CVector3* a_pV, const CVector3* a_pRef);
    bool BuildUpFixedAtFromCross(const CVector3* a_pV, const CVector3* a_pRef);
    bool BuildUpFixedRightFromCross(const CVector3* a_pV, const CVector3* a_pRef);
    bool BuildAtFixedUpFromCross(const CVector3* a_pV, const CVector3* a_pRef);
    bool BuildAtFixedRightFromCross(const CVector3* a_pV, const CVector3* a_pRef);

    // Strides in bytes. Input and output may be the same array.
    void TransformPointsStrided(CVector3* a_pOut, int32_t a_i32OutStride, const CVector3* a_pIn,
                                int32_t a_i32InStride, int32_t a_i32Count) const;
    void TransformVectorsStrided(CVector3* a_pOut, int32_t a_i32OutStride, const CVector3* a_pIn,
                                 int32_t a_i32InStride, int32_t a_i32Count) const;
    void TransformPoints(CVector3* a_pOut, const CVector3* a_pIn, int32_t a_i32Count) const;
    void TransformVectors(CVector3* a_pOut, const CVector3* a_pIn, int32_t a_i32Count) const;
    // Each v becomes (v.right, v.up, v.at): the inverse for orthonormal rows.
    void InverseRotateVectors(CVector3* a_pOut, const CVector3* a_pIn, int32_t a_i32Count) const;
    void InverseTransformPoints(CVector3* a_pOut, const CVector3* a_pIn, int32_t a_i32Count) const;

    void SetSum(const CMatrix* a_pA, const CMatrix* a_pB);
    void ScaleAxes(float a_fScaleX, float a_fScaleY, float a_fScaleZ);
    void RotateAroundLocalAt(float a_fDegrees);
    void RotateAroundLocalUp(float a_fDegrees);

    // Identity copied; orthonormal by transpose; otherwise the general inverse. False,
    // and the matrix untouched, when the source is singular.
    bool SetInverse(const CMatrix* a_pSource);
    // This = a then b. Either operand may be this matrix.
    void SetProduct(const CMatrix* a_pA, const CMatrix* a_pB);
    // This = this then t.
    void PostConcat(const CMatrix* a_pTransform);
    // This = t then this.
    void PreConcat(const CMatrix* a_pTransform);
    // A pure rotation about the axis (normalised here), position zero.
    void SetRotationAxisAngle(const CVector3* a_pAxis, float a_fDegrees);
    // Rotates the rows about the axis; the position stays where it was.
    void RotateKeepPosition(const CVector3* a_pAxis, float a_fDegrees);
    void RotateAroundPoint(const CVector3* a_pPivot, const CVector3* a_pAxis, float a_fDegrees);
    // Keeps the at direction and the plane of at and up.
    void Orthonormalize();
    // Re-derives the type and identity bits within the tolerance; other bits stay.
    void UpdateTypeFlags(float a_fTolerance = kDefaultTolerance);

    // Re-derives the type flags, then writes the 64 bytes little-endian. Answers the
    // bytes the stream took.
    int32_t Write(CKStream* a_pStream);
    // Reads 64 bytes; on a short read the stream is marked, the matrix stays as it was
    // and the answer is false.
    bool Read(CKStream* a_pStream);
};
static_assert(sizeof(CMatrix) == 64, "the kit's matrix layout");

// Row setters: a new rotation row drops the type and identity bits, a new position the
// identity bit.
void MatrixSetRight(CMatrix* a_pMatrix, const CVector3* a_pV);
void MatrixSetUp(CMatrix* a_pMatrix, const CVector3* a_pV);
void MatrixSetAt(CMatrix* a_pMatrix, const CVector3* a_pV);
void MatrixSetPos(CMatrix* a_pMatrix, const CVector3* a_pV);
