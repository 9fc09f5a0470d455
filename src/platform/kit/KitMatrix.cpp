/*
 * Multiplies and inverts the kit's matrices and carries points and vectors through them, with rows
 * as axes and vectors on the left. Multiply and invert both build on the two transform functions,
 * so the row convention is set there. Results are gathered in locals and stored last, which lets
 * an output share memory with an input.
 */
#include "platform/kit/KitMatrix.h"

#include <cmath>

namespace {

// Both type bits together; one bit alone does not select the transpose in KitMatrixInvert.
constexpr uint32_t kOrthonormal = 3;

void Rows(const KitMatrix* a_pM, const float* a_apRows[4]) {
    a_apRows[0] = a_pM->m_afRight;
    a_apRows[1] = a_pM->m_afUp;
    a_apRows[2] = a_pM->m_afAt;
    a_apRows[3] = a_pM->m_afPos;
}

}  // namespace

void KitMatrixTransformPoint(const KitMatrix* a_pMatrix, const float a_afIn[3], float a_afOut[3]) {
    float afResult[3];
    for (int i = 0; i < 3; ++i)
        afResult[i] = a_afIn[0] * a_pMatrix->m_afRight[i] + a_afIn[1] * a_pMatrix->m_afUp[i] +
                      a_afIn[2] * a_pMatrix->m_afAt[i] + a_pMatrix->m_afPos[i];
    for (int i = 0; i < 3; ++i) a_afOut[i] = afResult[i];
}

// Leaves the position out, as suits directions and axes.
void KitMatrixTransformVector(const KitMatrix* a_pMatrix, const float a_afIn[3], float a_afOut[3]) {
    float afResult[3];
    for (int i = 0; i < 3; ++i)
        afResult[i] = a_afIn[0] * a_pMatrix->m_afRight[i] + a_afIn[1] * a_pMatrix->m_afUp[i] +
                      a_afIn[2] * a_pMatrix->m_afAt[i];
    for (int i = 0; i < 3; ++i) a_afOut[i] = afResult[i];
}

void KitMatrixMultiply(KitMatrix* a_pOut, const KitMatrix* a_pA, const KitMatrix* a_pB) {
    KitMatrix result;
    const float* apA[4];
    Rows(a_pA, apA);
    float* apOut[4] = {result.m_afRight, result.m_afUp, result.m_afAt, result.m_afPos};
    // The axes of A go through B as vectors and its position as a point, so B's translation enters
    // once. With A at (1, 0, 0) and B scaling by 2 at (0, 0, 5), the product sits at (2, 0, 5).
    for (int r = 0; r < 3; ++r) KitMatrixTransformVector(a_pB, apA[r], apOut[r]);
    KitMatrixTransformPoint(a_pB, apA[3], apOut[3]);
    result.m_ui32Flags = ((a_pA->m_ui32Flags & kOrthonormal) == kOrthonormal &&
                          (a_pB->m_ui32Flags & kOrthonormal) == kOrthonormal)
                             ? kOrthonormal
                             : 0;
    *a_pOut = result;
}

bool KitMatrixInvert(KitMatrix* a_pOut, const KitMatrix* a_pIn) {
    const KitMatrix& m = *a_pIn;
    KitMatrix result;
    result.m_ui32Flags = m.m_ui32Flags & kOrthonormal;
    // The flags are believed without a look at the axes, so a scaled matrix must not carry both
    // bits. A default KitMatrix has neither and takes the cofactor path.
    if ((m.m_ui32Flags & kOrthonormal) == kOrthonormal) {
        const float* apRows[4];
        Rows(a_pIn, apRows);
        float* apOut[3] = {result.m_afRight, result.m_afUp, result.m_afAt};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) apOut[r][c] = apRows[c][r];
    } else {
        // The 3x3 inverse by cofactors.
        const float* r = m.m_afRight;
        const float* u = m.m_afUp;
        const float* a = m.m_afAt;
        float afC0[3] = {u[1] * a[2] - u[2] * a[1], u[2] * a[0] - u[0] * a[2], u[0] * a[1] - u[1] * a[0]};
        float fDet = r[0] * afC0[0] + r[1] * afC0[1] + r[2] * afC0[2];
        // A NaN determinant fails the first comparison, so the finite test is what catches it.
        // Uniform scale 1e-7 gives about 1e-21 and counts as singular.
        if (std::fabs(fDet) < 1e-20f || !std::isfinite(fDet)) return false;
        float fInv = 1.0f / fDet;
        float afC1[3] = {a[1] * r[2] - a[2] * r[1], a[2] * r[0] - a[0] * r[2], a[0] * r[1] - a[1] * r[0]};
        float afC2[3] = {r[1] * u[2] - r[2] * u[1], r[2] * u[0] - r[0] * u[2], r[0] * u[1] - r[1] * u[0]};
        for (int i = 0; i < 3; ++i) {
            result.m_afRight[i] = afC0[i] * fInv;
            result.m_afUp[i] = afC1[i] * fInv;
            result.m_afAt[i] = afC2[i] * fInv;
        }
        // Rows of the inverse are the columns of the cofactor matrix: transpose.
        float afT[3][3] = {{result.m_afRight[0], result.m_afUp[0], result.m_afAt[0]},
                           {result.m_afRight[1], result.m_afUp[1], result.m_afAt[1]},
                           {result.m_afRight[2], result.m_afUp[2], result.m_afAt[2]}};
        for (int i = 0; i < 3; ++i) {
            result.m_afRight[i] = afT[0][i];
            result.m_afUp[i] = afT[1][i];
            result.m_afAt[i] = afT[2][i];
        }
    }
    // Undoing p M + t means (p - t) times the inverse, so the new position is -t through the
    // inverted axes. Uniform scale 2 at (4, 0, 0) inverts to scale 0.5 at (-2, 0, 0).
    float afPos[3];
    KitMatrixTransformVector(&result, m.m_afPos, afPos);
    for (int i = 0; i < 3; ++i) result.m_afPos[i] = -afPos[i];
    *a_pOut = result;
    return true;
}
