#pragma once
// The kit's matrix: three axes and a position, each padded to 16 bytes, and the type bits.
#include <cstdint>

struct KitMatrix {
    float m_afRight[3] = {1, 0, 0};
    uint32_t m_ui32Flags = 0;  // bit 0 normal, bit 1 orthogonal
    float m_afUp[3] = {0, 1, 0};
    uint32_t m_ui32Pad1 = 0;
    float m_afAt[3] = {0, 0, 1};
    uint32_t m_ui32Pad2 = 0;
    float m_afPos[3] = {0, 0, 0};
    uint32_t m_ui32Pad3 = 0;
};

// Row-vector products (a point becomes x right + y up + z at + pos): a_pOut = a_pA then
// a_pB. a_pOut may be either operand. The product of orthonormal matrices stays marked so.
void KitMatrixMultiply(KitMatrix* a_pOut, const KitMatrix* a_pA, const KitMatrix* a_pB);
// The inverse (transpose for an orthonormal matrix); false, with a_pOut untouched, when singular.
bool KitMatrixInvert(KitMatrix* a_pOut, const KitMatrix* a_pIn);
void KitMatrixTransformPoint(const KitMatrix* a_pMatrix, const float a_afIn[3], float a_afOut[3]);
void KitMatrixTransformVector(const KitMatrix* a_pMatrix, const float a_afIn[3], float a_afOut[3]);
