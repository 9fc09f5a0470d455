/*
 * Holds the bodies of the linear pointer search and the uniform axis scaling.
 */
#include "enemies/EnemyHelpers.h"

#include "core/math/CMatrix.h"

bool CKPtrArray4::Find(const void* a_pItem, uint32_t* a_pui32Index) const {
    const uint32_t ui32Count = m_ui32Count < kCapacity ? m_ui32Count : kCapacity;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        if (m_apItems[i] != a_pItem) continue;
        if (a_pui32Index) *a_pui32Index = i;
        return true;
    }
    // On a miss the caller's index stays unwritten.
    return false;
}

void ScaleMatrixAxes(CMatrix* a_pMatrix, float a_fScale) { a_pMatrix->ScaleAxes(a_fScale, a_fScale, a_fScale); }
