/*
 * Reads, writes and evaluates a curve of time and value keys. Read accepts only keys whose times
 * do not decrease, and Interpolate relies on that order. The count is not part of what Write puts
 * out; whoever calls it stores the count.
 */
#include "effects/screen/CKFxTimeKeys.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"

bool CKFxTimeKeys::Read(CKStream* a_pStream, uint32_t a_ui32Count, const char* a_szRecord) {
    // Checked before allocating, so a count too large for the record is refused without asking for
    // its memory.
    if (!a_pStream->CheckCount(a_ui32Count, sizeof(CKFxTimeKey))) {
        RefuseRecord(a_pStream, a_szRecord, "%u curve keys do not fit the record", a_ui32Count);
        return false;
    }
    // Read aside, so that a refused curve leaves the old one.
    CKArray<CKFxTimeKey> keys;
    // Fills the keys as one run of floats, two per key, so CKFxTimeKey must stay exactly two
    // floats.
    if (a_ui32Count && (!keys.Allocate(a_ui32Count) || !a_pStream->ReadF32s(&keys.Data()->m_f32Time, a_ui32Count * 2))) {
        RefuseRecord(a_pStream, a_szRecord, "%u curve keys could not be read", a_ui32Count);
        return false;
    }
    keys.m_ui32Count = a_ui32Count;
    for (uint32_t i = 1; i < a_ui32Count; ++i)
        if (keys[i].m_f32Time < keys[i - 1].m_f32Time) {
            RefuseRecord(a_pStream, a_szRecord, "curve key %u goes back in time", i);
            return false;
        }
    MoveArrayStorage(*this, keys);
    return true;
}

void CKFxTimeKeys::Write(CKStream* a_pStream) const {
    for (const CKFxTimeKey& key : *this) {
        a_pStream->WriteF32(key.m_f32Time);
        a_pStream->WriteF32(key.m_f32Value);
    }
}

void CKFxTimeKeys::Free() {
    FreeArrayStorage(*this);
    m_ui32Capacity = m_ui32Count = 0;
}

// With keys {0, 1} and {2, 5}, a time of 0.5 gives 1 + 4 * 0.5 / 2 = 2. Two keys at the same time
// never match, which avoids dividing by zero and makes a jump.
bool CKFxTimeKeys::Interpolate(float a_fTime, float* a_pfValue) const {
    for (uint32_t i = 0; i + 1 < m_ui32Count; ++i) {
        const CKFxTimeKey& a = m_pData[i];
        const CKFxTimeKey& b = m_pData[i + 1];
        if (a.m_f32Time <= a_fTime && a_fTime < b.m_f32Time) {
            *a_pfValue = a.m_f32Value + (b.m_f32Value - a.m_f32Value) * (a_fTime - a.m_f32Time) / (b.m_f32Time - a.m_f32Time);
            return true;
        }
    }
    return false;
}
