#pragma once
// The level's mechanism group: it holds the registry of active mechanisms, a table that
// hooks enter when their sector becomes active and leave when it is deactivated, and
// drives the mechanism components (reset, stop and a tick every frame).
#include "core/memory/CKArray.h"
#include "core/objects/CKGroup.h"
#include "gameplay/GameplayClassIds.h"

class CKHook;
class CKMecaCpntBase;

class CKGrpMecaBase : public CKGroup {
public:
    // Declared by hand: the kind test also answers the group family.
    static constexpr CKClassIdentity kIdentity = class_ids::CKGrpMecaBase;
    static constexpr uint32_t kClassId = kIdentity.Id();
    // The table always ends with an empty entry: at most 299 hooks are registered.
    static constexpr uint32_t kRegistrySize = 300;
    static constexpr uint32_t kDefaultComponentCapacity = 10;
    static constexpr uint32_t kPriority = 0x80000027;

    CKGrpMecaBase();
    ~CKGrpMecaBase() override;

    bool IsKindOf(uint32_t a_ui32ClassId) const override;
    void Release() override;
    int Notify(int a_iCode) override { return NotifyMembers(a_iCode); }
    int Save(CKStream*, int) override { return 1; }
    // The group record, then the component count (16 bits) and the components.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Makes the empty registry.
    int AfterLoad(int a_iKind) override;
    void ResetToInitial() override;
    void StopRunning() override;
    void Update(CKTimer* a_pFrame) override;

    // Writes the hook into the first empty entry and answers null; a hook already listed
    // is answered and nothing changes. A full table refuses the hook (reported).
    CKHook* RegisterActive(CKHook* a_pHook);
    // Closes the gap of the hook's entry; an absent hook changes nothing.
    void UnregisterActive(CKHook* a_pHook);
    // The registry: read up to the first null entry. Null before AfterLoad.
    CKHook* const* GetRegistry() const { return m_ppRegistry; }

    CKHook** m_ppRegistry;
    CKArray<CKMecaCpntBase*, kDefaultComponentCapacity> m_Components;
};
