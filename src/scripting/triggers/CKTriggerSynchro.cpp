/*
 * Switches groups of trigger domains by key and moves those groups to and from a stream. A caller
 * finds an entry with FindEntry and sets its state through SetActive, which writes straight into
 * the domains the entry points to. Save and Load use the same order of fields, so a change to one
 * needs the same change in the other. An entry's state is not written, so a loaded entry stands at
 * 0 until it is next set.
 */
#include "scripting/triggers/CKTriggerSynchro.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "scripting/conditions/ScriptRefs.h"
#include "scripting/triggers/CKTriggerDomain.h"

K_REGISTER_CLASS(CKTriggerSynchro);

namespace {
constexpr const char* kSynchroRecord = "trigger synchro";
constexpr size_t kSynchroEntryCapacity = 4;
}  // namespace

void CKTriggerSynchroEntry::SetActive(uint8_t a_ui8State) {
    m_ui8Active = a_ui8State;
    for (CKTriggerDomain* pDomain : m_Domains) {
        // Only the listed domain's bit changes, but the call on its conditions goes on into its
        // child domains. A state other than 0 counts as on.
        pDomain->SetActive(a_ui8State != 0);
        if (a_ui8State)
            pDomain->ActivateConditions();
        else
            pDomain->DeactivateConditions();
    }
}

void CKTriggerSynchro::Release() {
    m_Entries.clear();
    m_Entries.shrink_to_fit();
}

int CKTriggerSynchro::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKTriggerSynchro::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(static_cast<uint32_t>(m_Entries.size()));
    for (const CKTriggerSynchroEntry& entry : m_Entries) {
        a_pStream->WriteU32(static_cast<uint32_t>(entry.m_Domains.size()));
        // The writer is given an array of CKObject pointers, so the domain pointers are converted
        // one by one rather than the array being cast.
        std::vector<CKObject*> domains(entry.m_Domains.begin(), entry.m_Domains.end());
        StreamWriteObjectRefs(a_pStream, domains.data(), static_cast<uint32_t>(domains.size()));
        a_pStream->WriteU32(entry.m_ui32Key);
    }
    StreamWriteObjectRef(a_pStream, m_pLink);
    return 1;
}

int CKTriggerSynchro::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    Release();
    m_pLink = nullptr;
    const uint32_t ui32Entries = a_pStream->ReadU32();
    // An entry takes its domain count and key at least.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Entries, 8))
        return RefuseRecord(a_pStream, kSynchroRecord, "%u entries do not fit in what is left of the stream", ui32Entries);
    // Entries are built aside and moved in at the end. A refusal on the way leaves the synchro
    // empty, not half filled, because Release has already run.
    std::vector<CKTriggerSynchroEntry> entries(ui32Entries);
    for (uint32_t i = 0; i < ui32Entries; ++i) {
        CKTriggerSynchroEntry& entry = entries[i];
        const uint32_t ui32Domains = a_pStream->ReadU32();
        if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Domains, 4))
            return RefuseRecord(a_pStream, kSynchroRecord, "entry %u: %u domains do not fit in what is left of the stream",
                                i, ui32Domains);
        // Room for at least four: 1 domain reserves 4, 6 domains reserve 6.
        entry.m_Domains.reserve(ui32Domains > kSynchroEntryCapacity ? ui32Domains : kSynchroEntryCapacity);
        for (uint32_t j = 0; j < ui32Domains; ++j) {
            CKObject* pObject = StreamReadResolvedRef(a_pStream);
            if (ScriptRefIsMissing(a_pStream, pObject))
                return RefuseRecord(a_pStream, kSynchroRecord, "entry %u: domain %u of %u is null", i, j, ui32Domains);
            if (pObject && !pObject->IsKindOf(CKTriggerDomain::kClassId))
                return RefuseRecord(a_pStream, kSynchroRecord, "entry %u: domain %u of %u is no trigger domain", i, j,
                                    ui32Domains);
            if (pObject) entry.m_Domains.push_back(static_cast<CKTriggerDomain*>(pObject));
        }
        entry.m_ui32Key = a_pStream->ReadU32();
    }
    CKObject* pLink = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSynchroRecord, "the record ends before its link");
    m_Entries = std::move(entries);
    m_pLink = pLink;
    return 1;
}

CKTriggerSynchroEntryInterface* CKTriggerSynchro::FindEntry(int32_t a_i32Key) {
    // With a repeated key the first entry wins, and a key of -1 matches a stored 0xFFFFFFFF. The
    // pointer leads into m_Entries, so it must not be kept across a Load or Release.
    for (CKTriggerSynchroEntry& entry : m_Entries)
        if (entry.m_ui32Key == static_cast<uint32_t>(a_i32Key)) return &entry;
    return nullptr;
}
