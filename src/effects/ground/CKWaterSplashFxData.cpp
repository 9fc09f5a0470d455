#include "effects/ground/CKWaterSplashFxData.h"

#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKHeapObject.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKWaterSplashFxData);

namespace {

constexpr const char* kWaterSplashDataRecord = "water splash data";

// Reads one curve into a_pOut; false after refusing the record.
bool ReadSplashCurve(CKStream* a_pStream, const char* a_szName, CKSplashCurve* a_pOut) {
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kWaterSplashDataRecord, "the record ends before the %s curve's key count", a_szName);
        return false;
    }
    if (i32Count <= 0 || i32Count > CKWaterSplashFxData::kMaxKeys) {
        RefuseRecord(a_pStream, kWaterSplashDataRecord, "the %s curve has %d keys, not 1 to %d", a_szName,
                     int(i32Count), int(CKWaterSplashFxData::kMaxKeys));
        return false;
    }
    if (a_pStream->Remaining() < int64_t(i32Count) * 8) {
        RefuseRecord(a_pStream, kWaterSplashDataRecord, "the %s curve's %d keys run past the record", a_szName,
                     int(i32Count));
        return false;
    }
    auto* pKeys = static_cast<CKSplashKey*>(MemAlloc(size_t(i32Count) * sizeof(CKSplashKey)));
    if (!pKeys) {
        RefuseRecord(a_pStream, kWaterSplashDataRecord, "no memory for the %s curve's %d keys", a_szName, int(i32Count));
        return false;
    }
    for (int32_t i = 0; i < i32Count; ++i) {
        pKeys[i].m_fTime = a_pStream->ReadF32();
        pKeys[i].m_fValue = a_pStream->ReadF32();
    }
    if (a_pStream->HasReadError()) {
        MemFree(pKeys);
        RefuseRecord(a_pStream, kWaterSplashDataRecord, "the %s curve is cut short", a_szName);
        return false;
    }
    a_pOut->m_pKeys = pKeys;
    a_pOut->m_i32Count = i32Count;
    return true;
}

void WriteSplashCurve(CKStream* a_pStream, const CKSplashCurve& a_Curve) {
    a_pStream->WriteI32(a_Curve.m_i32Count);
    for (int32_t i = 0; i < a_Curve.m_i32Count; ++i) {
        a_pStream->WriteF32(a_Curve.m_pKeys[i].m_fTime);
        a_pStream->WriteF32(a_Curve.m_pKeys[i].m_fValue);
    }
}

}  // namespace

float CKSplashCurve::Evaluate(float a_fTime) const {
    if (m_i32Count <= 0 || !m_pKeys) return 0.0f;
    for (int32_t i = 0; i + 1 < m_i32Count; ++i) {
        const CKSplashKey& key = m_pKeys[i];
        const CKSplashKey& next = m_pKeys[i + 1];
        // The pair encloses the time, so the span is above 0.
        if (key.m_fTime <= a_fTime && a_fTime < next.m_fTime)
            return key.m_fValue + (next.m_fValue - key.m_fValue) * (a_fTime - key.m_fTime) / (next.m_fTime - key.m_fTime);
    }
    return m_pKeys[m_i32Count - 1].m_fValue;
}

void CKSplashCurve::Free() {
    if (m_pKeys) MemFree(m_pKeys);
    m_pKeys = nullptr;
    m_i32Count = 0;
}

CKWaterSplashFxData::~CKWaterSplashFxData() { FreeCurves(); }

void CKWaterSplashFxData::FreeCurves() {
    m_lWidthKeys.Free();
    m_lHeightKeysB.Free();
    m_lHeightKeysA.Free();
    m_lAlphaKeys.Free();
}

void CKWaterSplashFxData::Release() {
    FreeCurves();
    CKFxData::Release();
}

bool CKWaterSplashFxData::LoadFields(CKStream* a_pStream) {
    const float fDuration = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kWaterSplashDataRecord, "the record ends before its duration");
        return false;
    }
    // Read into new curves: a refused record leaves the old ones.
    CKSplashCurve aCurves[4];
    static const char* const kNames[4] = {"width", "second height", "first height", "alpha"};
    for (int i = 0; i < 4; ++i)
        if (!ReadSplashCurve(a_pStream, kNames[i], &aCurves[i])) {
            for (CKSplashCurve& curve : aCurves) curve.Free();
            return false;
        }
    FreeCurves();
    m_f32Duration = fDuration;
    m_lWidthKeys = aCurves[0];
    m_lHeightKeysB = aCurves[1];
    m_lHeightKeysA = aCurves[2];
    m_lAlphaKeys = aCurves[3];
    return true;
}

void CKWaterSplashFxData::SaveFields(CKStream* a_pStream) {
    a_pStream->WriteF32(m_f32Duration);
    WriteSplashCurve(a_pStream, m_lWidthKeys);
    WriteSplashCurve(a_pStream, m_lHeightKeysB);
    WriteSplashCurve(a_pStream, m_lHeightKeysA);
    WriteSplashCurve(a_pStream, m_lAlphaKeys);
}
