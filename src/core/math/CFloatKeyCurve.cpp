/*
 * Loads, saves and evaluates key-frame curves. Both stream readers pass the key count through
 * CountFits before they size or fill storage, and mark the stream when it is refused. Evaluation
 * scans neighbouring pairs and relies on keys in ascending time order.
 */
#include "core/math/CFloatKeyCurve.h"

#include "core/io/CKStream.h"

bool CFloatKeyCurve::CountFits(CKStream* a_pStream, int32_t a_i32Count) {
    // The sign is tested before the cast, which would turn a negative count into a huge one.
    if (a_pStream->HasReadError() || a_i32Count < 0 || static_cast<uint32_t>(a_i32Count) > kMaxKeys) return false;
    const int32_t i32Left = a_pStream->GetSize() - a_pStream->Tell();
    // Each key takes 8 bytes: with 20 bytes left, 2 keys fit and 3 are refused.
    return i32Left >= 0 && static_cast<int64_t>(a_i32Count) * 8 <= i32Left;
}

void CFloatKeyCurve::Write(CKStream* a_pStream) const {
    a_pStream->WriteI32(1);
    a_pStream->WriteI32(static_cast<int32_t>(m_Keys.Count()));
    for (const SCurveKey& key : m_Keys) {
        a_pStream->WriteF32(key.m_fTime);
        a_pStream->WriteF32(key.m_fValue);
    }
}

int CFloatKeyCurve::Read(CKStream* a_pStream) {
    // A zero counts as an absent curve only if the stream shows no error.
    if (a_pStream->ReadI32() == 0) return a_pStream->HasReadError() ? 0 : 1;
    const int32_t i32Count = a_pStream->ReadI32();
    if (!CountFits(a_pStream, i32Count)) {
        a_pStream->SetReadError();
        return 0;
    }
    const uint32_t ui32Count = static_cast<uint32_t>(i32Count);
    // Rounds up to the next step above the count: 45 keys reserve 60, and so do exactly 40.
    if (m_Keys.Capacity() < ui32Count && !m_Keys.Reserve(ui32Count / kCapacityStep * kCapacityStep + kCapacityStep))
        return 0;
    // Read into the storage only once the whole block is known to be there.
    SCurveKey* pKeys = m_Keys.Data();
    for (uint32_t i = 0; i < ui32Count; ++i) {
        pKeys[i].m_fTime = a_pStream->ReadF32();
        pKeys[i].m_fValue = a_pStream->ReadF32();
    }
    // The keys went straight into the storage, so the count has to be set by hand.
    m_Keys.m_ui32Count = ui32Count;
    return a_pStream->HasReadError() ? 0 : 1;
}

int CFloatKeyCurve::ReadRaw(CKStream* a_pStream) {
    a_pStream->ReadI32();
    const int32_t i32Count = a_pStream->ReadI32();
    if (i32Count == 0 && !a_pStream->HasReadError()) return 1;
    if (!CountFits(a_pStream, i32Count)) {
        a_pStream->SetReadError();
        return 0;
    }
    // Filled apart from m_Keys, so a failed allocation or read leaves the curve as it was.
    CKArray<SCurveKey, kCapacityStep> keys;
    if (!keys.Allocate(static_cast<uint32_t>(i32Count))) return 0;
    if (!a_pStream->ReadBytes(keys.Data(), static_cast<uint32_t>(i32Count) * 8)) return 0;
    keys.m_ui32Count = static_cast<uint32_t>(i32Count);
    // The old storage is released before its pointer is overwritten by the new one.
    FreeArrayStorage(m_Keys);
    m_Keys.m_pData = keys.m_pData;
    m_Keys.m_ui32Capacity = keys.m_ui32Capacity;
    m_Keys.m_ui32Count = keys.m_ui32Count;
    // Ownership has passed to m_Keys; the local array must not keep pointing at the same storage.
    keys.m_pData = nullptr;
    return 1;
}

float CFloatKeyCurve::Evaluate(float a_fTime) const {
    const uint32_t n = m_Keys.Count();
    if (n == 0) return 0.0f;
    const SCurveKey* k = m_Keys.Data();
    if (n == 1 || a_fTime < k[0].m_fTime) return k[0].m_fValue;
    if (a_fTime > k[n - 1].m_fTime) return k[n - 1].m_fValue;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (a_fTime == k[i].m_fTime) return k[i].m_fValue;
        if (a_fTime == k[i + 1].m_fTime) return k[i + 1].m_fValue;
        if (a_fTime > k[i].m_fTime && a_fTime < k[i + 1].m_fTime) {
            const float u = (a_fTime - k[i].m_fTime) / (k[i + 1].m_fTime - k[i].m_fTime);
            // Keys (0, 10) and (2, 20) at time 0.5 give u = 0.25 and the value 12.5.
            return (1.0f - u) * k[i].m_fValue + u * k[i + 1].m_fValue;
        }
    }
    return 0.0f;
}
