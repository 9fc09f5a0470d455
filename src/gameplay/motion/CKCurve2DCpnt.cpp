/*
 * Loads and frees the keys of a two-dimensional curve, replacing the old keys only once the whole
 * new block has been read.
 */
#include "gameplay/motion/CKCurve2DCpnt.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKCurve2DCpnt);

int CKCurve2DCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int32_t i32Kind = a_pStream->ReadI32();
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "2D curve", "short read");
    if (i32Count < 0 || static_cast<uint32_t>(i32Count) > CFloatKeyCurve::kMaxKeys ||
        !a_pStream->CheckCount(static_cast<uint32_t>(i32Count), sizeof(SCurveKey)))
        return RefuseRecord(a_pStream, "2D curve", "%d keys do not fit the record", i32Count);
    const uint32_t ui32Count = static_cast<uint32_t>(i32Count);
    CKArray<SCurveKey, CFloatKeyCurve::kCapacityStep>& keys = m_Curve.m_Curve.m_Keys;
    // Read aside, so that a short block leaves the keys as they were.
    CKArray<SCurveKey, CFloatKeyCurve::kCapacityStep> loaded;
    if (ui32Count) {
        // An existing capacity that suffices is kept; otherwise the count goes up to the next
        // multiple of the step, and a full multiple gains a whole step. With a step of 10, both 20
        // and 25 keys would get room for 30.
        const uint32_t ui32Step = CFloatKeyCurve::kCapacityStep;
        const uint32_t ui32Capacity =
            keys.Capacity() >= ui32Count ? keys.Capacity() : ui32Count / ui32Step * ui32Step + ui32Step;
        if (!loaded.Allocate(ui32Capacity) || !a_pStream->ReadBytes(loaded.Data(), ui32Count * 8))
            return RefuseRecord(a_pStream, "2D curve", "%u keys could not be read", ui32Count);
        loaded.m_ui32Count = ui32Count;
    }
    // No refusal can follow, so the kind and the keys change together. A count of zero arrives
    // here with an empty array.
    m_Curve.m_ui32Mode = static_cast<uint32_t>(i32Kind);
    MoveArrayStorage(keys, loaded);
    return 1;
}

void CKCurve2DCpnt::Release() {
    FreeArrayStorage(m_Curve.m_Curve.m_Keys);
    m_Curve.m_Curve.m_Keys.m_ui32Count = 0;
    CKComponent::Release();
}
