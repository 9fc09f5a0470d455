/*
 * Holds the stops along a path as an ascending list of distances and counts those inside a
 * stretch. Load fills the list from a record; WalkPath then asks CountStepsInRange about each step
 * it takes.
 */
#include "gameplay/characters/CKPathStepCpnt.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKHeapObject.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKPathStepCpnt);

CKPathStepCpnt::~CKPathStepCpnt() { Release(); }

void CKPathStepCpnt::Release() {
    MemFree(m_pfDistances);
    m_pfDistances = nullptr;
    m_i32Count = 0;
}

int CKPathStepCpnt::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds are accepted without reading anything.
    if (a_iKind != 0) return 1;
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "path step", "short read");
    if (i32Count < 0) return RefuseRecord(a_pStream, "path step", "a stop count of %d", i32Count);
    // The count is checked against the record before it sizes an allocation.
    if (!a_pStream->CheckCount(static_cast<uint64_t>(i32Count), 4))
        return RefuseRecord(a_pStream, "path step", "%d stops are more than the record holds", i32Count);
    float* pfDistances = nullptr;
    if (i32Count > 0) {
        pfDistances = static_cast<float*>(MemAlloc(sizeof(float) * static_cast<size_t>(i32Count)));
        if (!pfDistances) return RefuseRecord(a_pStream, "path step", "no memory for %d stops", i32Count);
    }
    // Values go into a separate buffer, so a refused record leaves the present list untouched.
    for (int32_t i = 0; i < i32Count; ++i) {
        pfDistances[i] = a_pStream->ReadF32();
        // The walkers count stops by range: an unordered list would count them wrongly.
        if (!std::isfinite(pfDistances[i]) || (i > 0 && pfDistances[i] < pfDistances[i - 1])) {
            MemFree(pfDistances);
            return RefuseRecord(a_pStream, "path step", "stop %d is not finite or not in ascending order", i);
        }
    }
    if (a_pStream->HasReadError()) {
        MemFree(pfDistances);
        return RefuseRecord(a_pStream, "path step", "short read");
    }
    // The old list is released only after the whole record has passed.
    Release();
    m_pfDistances = pfDistances;
    m_i32Count = i32Count;
    return 1;
}

// The start is included and the end is not, so adjoining ranges count a stop once: 5.0 belongs to
// 5 to 6, not 4 to 5.
int32_t CKPathStepCpnt::CountStepsInRange(float a_fFrom, float a_fTo) const {
    int32_t i32Count = 0;
    for (int32_t i = 0; i < m_i32Count; ++i)
        if (m_pfDistances[i] >= a_fFrom && m_pfDistances[i] < a_fTo) ++i32Count;
    return i32Count;
}
