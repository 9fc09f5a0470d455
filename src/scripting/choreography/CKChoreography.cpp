/*
 * Loads, saves and steps a looping list of choreography keys. Load gathers the whole record in
 * locals and hands it to the members only once every check has passed. Advance adds the frame time
 * to the time spent in the current key and, at its duration, moves the index on. The taken flags
 * live in the key objects, so Advance copies them from the key it leaves to the key it enters.
 */
#include "scripting/choreography/CKChoreography.h"

#include <algorithm>
#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "scripting/choreography/CKChoreoKey.h"

K_REGISTER_CLASS(CKChoreography);

namespace {

constexpr const char* kChoreographyRecord = "choreography";

bool ChoreographyIsSavePass(int a_iKind) { return a_iKind >= 4 && a_iKind <= 6; }

}  // namespace

CKChoreography::CKChoreography() { m_Keys.reserve(1); }

int CKChoreography::Notify(int a_iCode) {
    if (!ChoreographyIsSavePass(a_iCode))
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKChoreography::Load(CKStream* a_pStream, int a_iKind) {
    if (ChoreographyIsSavePass(a_iKind)) return 1;
    const float fTime = a_pStream->ReadF32();
    const uint8_t ui8Current = a_pStream->ReadU8();
    const uint8_t ui8Count = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kChoreographyRecord, "the record ends before its keys");
    if (!std::isfinite(fTime))
        return RefuseRecord(a_pStream, kChoreographyRecord, "its time is not a finite number of seconds");
    // Checked at 4 bytes a key before any reference is read, so 10 keys call for 40 bytes.
    if (!a_pStream->CheckCount(ui8Count, 4))
        return RefuseRecord(a_pStream, kChoreographyRecord, "%u keys do not fit in what is left of the stream", ui8Count);
    // With no keys the index is not checked: whatever it holds, GetCurrentKey finds it past the
    // end and answers null.
    if (ui8Count != 0 && ui8Current >= ui8Count)
        return RefuseRecord(a_pStream, kChoreographyRecord, "its current key %u is past its %u keys", ui8Current,
                            ui8Count);
    // A refusal inside the loop drops only this local list.
    std::vector<CKChoreoKey*> keys;
    keys.reserve(std::max<size_t>(ui8Count, 1));
    for (uint32_t i = 0; i < ui8Count; ++i) {
        CKObject* pObject = nullptr;
        StreamReadObjectRef(a_pStream, &pObject);
        if (!pObject)
            return RefuseRecord(a_pStream, kChoreographyRecord, "key %u of %u names no object", i,
                                static_cast<uint32_t>(ui8Count));
        // The static_cast below relies on this test.
        if (!pObject->IsKindOf(CKChoreoKey::kClassId))
            return RefuseRecord(a_pStream, kChoreographyRecord, "key %u of %u names an object of category %u, class %u",
                                i, static_cast<uint32_t>(ui8Count), pObject->GetCategory(), pObject->GetClassIndex());
        keys.push_back(static_cast<CKChoreoKey*>(pObject));
    }
    m_fTime = fTime;
    m_ui8CurrentKey = ui8Current;
    // The old list goes away with the local vector; it holds plain pointers, so no key object is
    // destroyed.
    m_Keys.swap(keys);
    return 1;
}

int CKChoreography::Save(CKStream* a_pStream, int a_iKind) {
    if (ChoreographyIsSavePass(a_iKind)) return 1;
    a_pStream->WriteF32(m_fTime);
    a_pStream->WriteU8(m_ui8CurrentKey);
    a_pStream->WriteU8(static_cast<uint8_t>(m_Keys.size()));
    for (CKChoreoKey* pKey : m_Keys) StreamWriteObjectRef(a_pStream, pKey);
    return 1;
}

CKChoreoKey* CKChoreography::GetCurrentKey() const {
    return m_ui8CurrentKey < m_Keys.size() ? m_Keys[m_ui8CurrentKey] : nullptr;
}

bool CKChoreography::Advance(CKTimer* a_pFrame) { return a_pFrame && Advance(a_pFrame->GetDelta(0)); }

bool CKChoreography::Advance(float a_fFrameTime) {
    CKChoreoKey* pKey = GetCurrentKey();
    // A NaN would stay in m_fTime, and as it never compares below the duration, a key would pass
    // on every call.
    if (!pKey || !std::isfinite(a_fFrameTime)) return false;
    // With a duration of 2.0, a time of 1.9 and a frame of 0.3 give 2.2, so the next key starts at
    // 0.2.
    m_fTime += a_fFrameTime;
    if (m_fTime < pKey->m_fDuration) return false;
    // One key per frame: the surplus stays in the time.
    m_fTime -= pKey->m_fDuration;
    if (m_Keys.size() < 2) return true;
    // Three keys run 0, 1, 2, 0.
    m_ui8CurrentKey = static_cast<uint8_t>(m_ui8CurrentKey + 1u < m_Keys.size() ? m_ui8CurrentKey + 1u : 0u);
    CKChoreoKey* pNext = m_Keys[m_ui8CurrentKey];
    // A key listed twice in a row keeps its places.
    if (pNext == pKey) return true;
    // The copy below reaches only the places both keys have. Going from 3 places to 5, places 3
    // and 4 must start free.
    pNext->ClearTaken();
    const size_t common = std::min(pKey->m_Entries.size(), pNext->m_Entries.size());
    for (size_t i = 0; i < common; ++i) pNext->m_Entries[i].m_ui8Taken = pKey->m_Entries[i].m_ui8Taken;
    return true;
}

void CKChoreography::Reset() {
    m_ui8CurrentKey = 0;
    m_fTime = 0.0f;
    // Only the first key needs clearing: Advance clears each other key as it enters it.
    if (!m_Keys.empty()) m_Keys[0]->ClearTaken();
}
