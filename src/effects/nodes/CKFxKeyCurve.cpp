/*
 * Evaluates, frees, reads and writes a curve of time and value keys. Read fills a separate array
 * and hands it to the curve only when complete, so a failed read leaves the curve untouched. Write
 * puts out the same layout that Read takes in.
 */
#include "effects/nodes/CKFxKeyCurve.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"

float CKFxKeyCurve::Evaluate(float a_fTime) const {
    if (m_i32Count <= 0 || !m_pKeys) return 0.0f;
    // With keys {0, 10} and {2, 20}, time 0.5 gives 10 + 10 * 0.5 / 2 = 12.5. Time -1 lies in no
    // pair and so gives 20, the last value, just as time 2 does.
    for (int32_t i = 0; i + 1 < m_i32Count; ++i) {
        const CKFxCurveKey& key = m_pKeys[i];
        const CKFxCurveKey& next = m_pKeys[i + 1];
        // The pair encloses the time, so the span is above 0.
        if (key.m_fTime <= a_fTime && a_fTime < next.m_fTime)
            return key.m_fValue + (next.m_fValue - key.m_fValue) * (a_fTime - key.m_fTime) / (next.m_fTime - key.m_fTime);
    }
    return m_pKeys[m_i32Count - 1].m_fValue;
}

void CKFxKeyCurve::Free() {
    if (m_pKeys) MemFree(m_pKeys);
    m_pKeys = nullptr;
    m_i32Count = 0;
}

bool CKFxKeyCurve::Read(CKStream* a_pStream, const char* a_szRecord, const char* a_szName) {
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, a_szRecord, "the record ends before the %s curve's key count", a_szName);
        return false;
    }
    if (i32Count < 1 || i32Count > kMaxKeys) {
        RefuseRecord(a_pStream, a_szRecord, "the %s curve has %d keys, not 1 to %d", a_szName, int(i32Count),
                     int(kMaxKeys));
        return false;
    }
    // A key takes 8 bytes in the stream, so 3 keys need 24 remaining bytes. Checking first avoids
    // allocating for keys the record cannot hold.
    if (a_pStream->Remaining() < int64_t(i32Count) * 8) {
        RefuseRecord(a_pStream, a_szRecord, "the %s curve's %d keys run past the record", a_szName, int(i32Count));
        return false;
    }
    auto* pKeys = static_cast<CKFxCurveKey*>(MemAlloc(size_t(i32Count) * sizeof(CKFxCurveKey)));
    if (!pKeys) {
        RefuseRecord(a_pStream, a_szRecord, "no memory for the %s curve's %d keys", a_szName, int(i32Count));
        return false;
    }
    for (int32_t i = 0; i < i32Count; ++i) {
        pKeys[i].m_fTime = a_pStream->ReadF32();
        pKeys[i].m_fValue = a_pStream->ReadF32();
    }
    if (a_pStream->HasReadError()) {
        MemFree(pKeys);
        RefuseRecord(a_pStream, a_szRecord, "the %s curve is cut short", a_szName);
        return false;
    }
    // The old pointer is overwritten, not freed, so a curve that already holds keys needs Free
    // first.
    m_pKeys = pKeys;
    m_i32Count = i32Count;
    return true;
}

void CKFxKeyCurve::Write(CKStream* a_pStream) const {
    a_pStream->WriteI32(m_i32Count);
    for (int32_t i = 0; i < m_i32Count; ++i) {
        a_pStream->WriteF32(m_pKeys[i].m_fTime);
        a_pStream->WriteF32(m_pKeys[i].m_fValue);
    }
}
