/*
 * Reads, writes and resets a choreography key: a list of entries followed by a duration and a
 * 16-bit value. Load builds the whole record in locals and takes it over only once it is complete
 * and accepted, so a refused record leaves the key unchanged. Save writes the same fields in the
 * same order, and the two must change together. The taken marks are working state outside the
 * record, cleared by ClearTaken.
 */
#include "scripting/choreography/CKChoreoKey.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CKChoreoKey);

namespace {

constexpr const char* kChoreoKeyRecord = "choreography key";
constexpr size_t kChoreoKeyEntryStep = 5;

// Kinds 4 to 6 are the save passes: Load and Save then return 1 without touching the stream, and
// Notify does not register the key.
bool ChoreoKeyIsSavePass(int a_iKind) { return a_iKind >= 4 && a_iKind <= 6; }

CVector3 ChoreoKeyReadVector(CKStream* a_pStream) {
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}

void ChoreoKeyWriteVector(CKStream* a_pStream, const CVector3& a_V) {
    a_pStream->WriteF32(a_V.x);
    a_pStream->WriteF32(a_V.y);
    a_pStream->WriteF32(a_V.z);
}

}  // namespace

// Only sets capacity aside; the list is still empty.
CKChoreoKey::CKChoreoKey() { m_Entries.reserve(kChoreoKeyEntryStep); }

void CKChoreoKey::Release() {
    m_Entries.clear();
    // clear alone keeps the capacity, so this asks for the memory to be given back as well.
    m_Entries.shrink_to_fit();
}

int CKChoreoKey::Notify(int a_iCode) {
    if (!ChoreoKeyIsSavePass(a_iCode))
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

void CKChoreoKey::ClearTaken() {
    for (CKChoreoEntry& entry : m_Entries) entry.m_ui8Taken = 0;
}

int CKChoreoKey::Load(CKStream* a_pStream, int a_iKind) {
    if (ChoreoKeyIsSavePass(a_iKind)) return 1;
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kChoreoKeyRecord, "the record ends before its entries");
    // The duration and the value follow the entries.
    if (ui32Count > kMaxEntries || !a_pStream->CheckCount(static_cast<uint64_t>(ui32Count) * kEntryBytes + 6, 1))
        return RefuseRecord(a_pStream, kChoreoKeyRecord, "%u entries do not fit in what is left of the stream", ui32Count);
    std::vector<CKChoreoEntry> entries(ui32Count);
    for (CKChoreoEntry& entry : entries) {
        entry.m_First = ChoreoKeyReadVector(a_pStream);
        entry.m_Second = ChoreoKeyReadVector(a_pStream);
        entry.m_ui8Kind = a_pStream->ReadU8();
        entry.m_ui8Member = a_pStream->ReadU8();
    }
    const float fDuration = a_pStream->ReadF32();
    const uint16_t ui16Value = a_pStream->ReadU16();
    // One test after the loop is enough, because nothing read so far has left the locals.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kChoreoKeyRecord, "the record ends in its entries");
    // NaN is tested by itself because it compares false with zero; a duration of 0 is accepted.
    if (std::isnan(fDuration) || fDuration < 0.0f)
        return RefuseRecord(a_pStream, kChoreoKeyRecord, "its duration %g s is not a time",
                            static_cast<double>(fDuration));
    // The swap hands the old entries to the local vector, which frees them on return.
    m_Entries.swap(entries);
    m_fDuration = fDuration;
    m_ui16Value = ui16Value;
    return 1;
}

int CKChoreoKey::Save(CKStream* a_pStream, int a_iKind) {
    if (ChoreoKeyIsSavePass(a_iKind)) return 1;
    a_pStream->WriteU32(static_cast<uint32_t>(m_Entries.size()));
    for (const CKChoreoEntry& entry : m_Entries) {
        ChoreoKeyWriteVector(a_pStream, entry.m_First);
        ChoreoKeyWriteVector(a_pStream, entry.m_Second);
        a_pStream->WriteU8(entry.m_ui8Kind);
        a_pStream->WriteU8(entry.m_ui8Member);
    }
    a_pStream->WriteF32(m_fDuration);
    a_pStream->WriteU16(m_ui16Value);
    return 1;
}
