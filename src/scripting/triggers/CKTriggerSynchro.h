#pragma once
// Switches trigger domains from outside the script: one entry per key (the level's sector
// index, or a game module's done state), each holding the domains it switches.
#include <cstdint>
#include <vector>

#include "core/interfaces/CKTriggerSynchroInterface.h"
#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

class CKTriggerDomain;

class CKTriggerSynchroEntry : public CKTriggerSynchroEntryInterface {
public:
    // Stores the state, then sets each domain's active bit to it and activates or
    // deactivates the domain's conditions; the previous state is not consulted.
    void SetActive(uint8_t a_ui8State) override;

    std::vector<CKTriggerDomain*> m_Domains;
    uint32_t m_ui32Key = 0;
    uint8_t m_ui8Active = 0;
};

class CKTriggerSynchro : public CKObject, public CKTriggerSynchroInterface {
    K_DECLARE_CLASS(CKTriggerSynchro, CKObject)
public:
    CKTriggerSynchro() = default;

    void Release() override;
    // Code 0 registers the synchro with the saving manager.
    int Notify(int a_iCode) override;
    // Kind 0: what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: an entry count; per entry a domain count, the domains' references and the
    // key; then the link. A count the stream cannot hold, or a null or mistyped domain,
    // refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;

    // The first entry of the key.
    CKTriggerSynchroEntryInterface* FindEntry(int32_t a_i32Key) override;
    CKObject* GetLinkedModule() override { return m_pLink; }

    std::vector<CKTriggerSynchroEntry> m_Entries;
    CKObject* m_pLink = nullptr;
};
