/*
 * Gives the math tests tolerant comparisons for vectors and matrices, a ready identity matrix and
 * a way to make sure the engine heap exists. MatrixNear runs VectorNear on each row and passes its
 * message on, so a failure names the row and shows both vectors.
 */
#pragma once
// Comparisons shared by the math tests.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/memory/CKMemoryManager.h"

inline testing::AssertionResult VectorNear(const CVector3& a_Actual, const CVector3& a_Expected,
                                           float a_fTolerance = 1e-5f) {
    // The bound is inclusive, so tolerance 0 asks for equal components. A NaN fails each
    // comparison and therefore never counts as near.
    if (std::fabs(a_Actual.x - a_Expected.x) <= a_fTolerance && std::fabs(a_Actual.y - a_Expected.y) <= a_fTolerance &&
        std::fabs(a_Actual.z - a_Expected.z) <= a_fTolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a_Actual.x << ", " << a_Actual.y << ", " << a_Actual.z
                                       << ") is not near (" << a_Expected.x << ", " << a_Expected.y << ", "
                                       << a_Expected.z << ")";
}

// Rows and position, not the flag word.
inline testing::AssertionResult MatrixNear(const CMatrix& a_Actual, const CMatrix& a_Expected,
                                           float a_fTolerance = 1e-5f) {
    const CVector3* aActual[4] = {&a_Actual.m_Right, &a_Actual.m_Up, &a_Actual.m_At, &a_Actual.m_Pos};
    const CVector3* aExpected[4] = {&a_Expected.m_Right, &a_Expected.m_Up, &a_Expected.m_At, &a_Expected.m_Pos};
    static const char* s_aNames[4] = {"right", "up", "at", "pos"};
    for (int i = 0; i < 4; ++i) {
        testing::AssertionResult result = VectorNear(*aActual[i], *aExpected[i], a_fTolerance);
        // Stops at the first row that differs; later rows are not reported.
        if (!result) return testing::AssertionFailure() << s_aNames[i] << ": " << result.message();
    }
    return testing::AssertionSuccess();
}

inline CMatrix IdentityMatrix() {
    CMatrix m;
    m.SetIdentity();
    return m;
}

// The engine heap stays for the rest of the run, as the other suites leave it.
inline void EnsureEngineHeap() {
    // The manager must exist before its heap can be queried. Both steps are skipped when already
    // done, so repeated calls neither create nor reserve twice.
    if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
    if (!CKMemoryManager::GetInstance()->IsReserved())
        CKMemoryManager::GetInstance()->Reserve(CKMemoryManager::kDefaultHeapSize);
}
