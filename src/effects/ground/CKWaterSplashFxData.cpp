/*
 * Loads, saves and frees the timing data of a splash: a duration and four key curves. Loading
 * builds a complete new set beside the current one and swaps it in only when every part has been
 * read. Reading and writing share one order, width, second height, first height, alpha, which has
 * to change on both sides together.
 */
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

}  // namespace

CKWaterSplashFxData::~CKWaterSplashFxData() { FreeCurves(); }

// Shared by the destructor, Release and a successful load, so it can run on curves that were
// already freed.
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
    CKFxKeyCurve aCurves[4];
    static const char* const kNames[4] = {"width", "second height", "first height", "alpha"};
    for (int i = 0; i < 4; ++i)
        if (!aCurves[i].Read(a_pStream, kWaterSplashDataRecord, kNames[i])) {
            // Frees all four, including the curve that failed and those not yet read.
            for (CKFxKeyCurve& curve : aCurves) curve.Free();
            return false;
        }
    // The old keys must go before the members are overwritten. The local curves are not freed on
    // this path, unlike on the refusal above.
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
    m_lWidthKeys.Write(a_pStream);
    m_lHeightKeysB.Write(a_pStream);
    m_lHeightKeysA.Write(a_pStream);
    m_lAlphaKeys.Write(a_pStream);
}
