/*
 * Reads, checks and writes the settings of an electric arc, and evaluates its offset curve. One
 * visitor, ArcDataFields, fixes the field order for loading, checking and saving, so the three
 * cannot drift apart. LoadFields works on local copies and touches the object only after the last
 * check has passed; a refused record leaves the earlier settings whole. The key table follows the
 * fields only when the curve flag is set, and CurveAt reads it under the same flag.
 */
#include "effects/arcs/CKElectricArcFxData.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKElectricArcFxData);

namespace {

constexpr const char* kArcDataRecord = "electric arc effect";

// The fields in file order before the key table.
struct ArcDataValues {
    float m_fLife, m_fHalfWidth, m_fJitter, m_fReshapeInterval, m_fBranchLength, m_fBranchWidth, m_fBranchJitter,
        m_fLifeVariation;
    uint8_t m_ui8Frame;
    float m_fFadeInSpeed, m_fFadeOutSpeed;
    uint8_t m_ui8DataFlags;
};

// The visitor is a template over the values so that it serves both mutable and const ones. The
// order of these calls is the record layout: eight floats, a byte, two floats and a byte, 42 bytes
// in all. Moving a line changes the format for loading and saving alike.
template <class Values, class Visit>
void ArcDataFields(Values& a_Values, Visit&& a_fVisit) {
    a_fVisit(a_Values.m_fLife);
    a_fVisit(a_Values.m_fHalfWidth);
    a_fVisit(a_Values.m_fJitter);
    a_fVisit(a_Values.m_fReshapeInterval);
    a_fVisit(a_Values.m_fBranchLength);
    a_fVisit(a_Values.m_fBranchWidth);
    a_fVisit(a_Values.m_fBranchJitter);
    a_fVisit(a_Values.m_fLifeVariation);
    a_fVisit(a_Values.m_ui8Frame);
    a_fVisit(a_Values.m_fFadeInSpeed);
    a_fVisit(a_Values.m_fFadeOutSpeed);
    a_fVisit(a_Values.m_ui8DataFlags);
}

bool ArcDataAllFinite(const ArcDataValues& a_Values) {
    bool bFinite = true;
    ArcDataFields(a_Values, [&bFinite](const auto& a_rField) {
        // Fields of four bytes are the floats; the two byte fields have nothing to test.
        if constexpr (sizeof(a_rField) == 4) bFinite = bFinite && std::isfinite(a_rField);
    });
    return bFinite;
}

}  // namespace

void CKElectricArcFxData::Release() {
    FreeArrayStorage(m_aJitterKeys);
    // With the count at 0, CurveAt answers 0 after a release even if the curve flag is still set.
    // The destructor calls this too, so it can run twice on one object.
    m_aJitterKeys.m_ui32Capacity = m_aJitterKeys.m_ui32Count = 0;
}

float CKElectricArcFxData::CurveAt(float a_fT) const {
    const uint32_t ui32Count = m_aJitterKeys.Count();
    if (!(m_ui8DataFlags & kFlagJitterCurve) || ui32Count == 0) return 0.0f;
    // With keys (0, 2) and (0.5, 4), t = 0.25 gives 2 + 2 * 0.25 / 0.5 = 3. A single key skips the
    // loop, and a time before the first key also falls through to the last key's value.
    for (uint32_t i = 0; i + 1 < ui32Count; ++i) {
        const SKey& a = m_aJitterKeys[i];
        const SKey& b = m_aJitterKeys[i + 1];
        // Keys of one time enclose nothing: no division by their gap.
        if (a.m_fTime <= a_fT && a_fT < b.m_fTime)
            return a.m_fValue + (b.m_fValue - a.m_fValue) * (a_fT - a.m_fTime) / (b.m_fTime - a.m_fTime);
    }
    return m_aJitterKeys[ui32Count - 1].m_fValue;
}

bool CKElectricArcFxData::LoadFields(CKStream* a_pStream) {
    ArcDataValues values{};
    ArcDataFields(values, [a_pStream](auto& a_rField) {
        if constexpr (sizeof(a_rField) == 1)
            a_rField = a_pStream->ReadU8();
        else
            a_rField = a_pStream->ReadF32();
    });
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kArcDataRecord, "the record ends inside its fields");
        return false;
    }
    const char* szFault = nullptr;
    // This test has to come first: comparisons with a value that is no number are false, so the
    // speed tests below would let it pass.
    if (!ArcDataAllFinite(values))
        szFault = "a value that is no number";
    else if (values.m_ui8Frame == 0)
        szFault = "texture frame 0 (frames count from 1)";
    else if (values.m_fFadeInSpeed < 0.0f || values.m_fFadeOutSpeed <= 0.0f)
        szFault = "a fade speed below 0, or a fade-out speed of 0";
    if (szFault) {
        RefuseRecord(a_pStream, kArcDataRecord, "%s", szFault);
        return false;
    }
    // Read aside, so that a refused table leaves the record as it was.
    CKArray<SKey> keys;
    if (values.m_ui8DataFlags & kFlagJitterCurve) {
        const int32_t i32Count = a_pStream->ReadI32();
        // The sign is tested before the cast, since -1 would turn into 4294967295. The count is
        // also held against the record before any memory is asked for.
        if (a_pStream->HasReadError() || i32Count <= 0 ||
            !a_pStream->CheckCount(static_cast<uint32_t>(i32Count), sizeof(SKey))) {
            // The curve answers its last key's value past its keys: it needs one.
            RefuseRecord(a_pStream, kArcDataRecord, "%d offset keys do not fit the record", i32Count);
            return false;
        }
        const uint32_t ui32Count = static_cast<uint32_t>(i32Count);
        // A key is two floats side by side, so the table is read as one run of twice as many
        // floats.
        if (!keys.Allocate(ui32Count) || !a_pStream->ReadF32s(&keys.Data()->m_fTime, ui32Count * 2)) {
            RefuseRecord(a_pStream, kArcDataRecord, "%u offset keys could not be read", ui32Count);
            return false;
        }
        keys.m_ui32Count = ui32Count;
        for (const SKey& key : keys)
            if (!std::isfinite(key.m_fTime) || !std::isfinite(key.m_fValue)) {
                RefuseRecord(a_pStream, kArcDataRecord, "an offset key that is no number");
                return false;
            }
    }
    // Nothing from here on can refuse the record, so all fields change together.
    m_fLife = values.m_fLife;
    m_fHalfWidth = values.m_fHalfWidth;
    m_fJitter = values.m_fJitter;
    m_fReshapeInterval = values.m_fReshapeInterval;
    m_fBranchLength = values.m_fBranchLength;
    m_fBranchWidth = values.m_fBranchWidth;
    m_fBranchJitter = values.m_fBranchJitter;
    m_fLifeVariation = values.m_fLifeVariation;
    m_ui8Frame = values.m_ui8Frame;
    m_fFadeInSpeed = values.m_fFadeInSpeed;
    m_fFadeOutSpeed = values.m_fFadeOutSpeed;
    m_ui8DataFlags = values.m_ui8DataFlags;
    // Without the curve flag keys is still empty, which keeps the table and the flag in step.
    MoveArrayStorage(m_aJitterKeys, keys);
    return true;
}

void CKElectricArcFxData::SaveFields(CKStream* a_pStream) {
    // The initialiser is positional and follows ArcDataValues, not the order of the class members.
    ArcDataValues values{m_fLife,          m_fHalfWidth,    m_fJitter,    m_fReshapeInterval,
                         m_fBranchLength,  m_fBranchWidth,  m_fBranchJitter, m_fLifeVariation,
                         m_ui8Frame,       m_fFadeInSpeed,  m_fFadeOutSpeed, m_ui8DataFlags};
    ArcDataFields(values, [a_pStream](const auto& a_rField) {
        if constexpr (sizeof(a_rField) == 1)
            a_pStream->WriteU8(a_rField);
        else
            a_pStream->WriteF32(a_rField);
    });
    if (!(m_ui8DataFlags & kFlagJitterCurve)) return;
    // Written as a signed 32-bit count followed by time and value pairs, just as LoadFields takes
    // them.
    a_pStream->WriteI32(static_cast<int32_t>(m_aJitterKeys.Count()));
    for (const SKey& key : m_aJitterKeys) {
        a_pStream->WriteF32(key.m_fTime);
        a_pStream->WriteF32(key.m_fValue);
    }
}
