/*
 * Loads references to mechanism components, passes reset, stop and ticks on to them in list order,
 * and keeps a packed table of active hooks that ends at its first null entry. AfterLoad creates
 * the table and Release frees it; while there is none, registering and unregistering do nothing.
 * Hooks are only pointed at, so one must be unregistered before it is destroyed.
 */
#include "gameplay/CKGrpMecaBase.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "gameplay/CKHook.h"
#include "gameplay/CKMecaCpntBase.h"

CKGrpMecaBase::CKGrpMecaBase() : m_ppRegistry(nullptr) {
    m_ui32Priority = kPriority;
    m_Components.Allocate(kDefaultComponentCapacity);
}

CKGrpMecaBase::~CKGrpMecaBase() { MemFree(m_ppRegistry); }

bool CKGrpMecaBase::IsKindOf(uint32_t a_ui32ClassId) const {
    return a_ui32ClassId == kClassId || a_ui32ClassId == class_ids::GroupFamily.Id() || CKGroup::IsKindOf(a_ui32ClassId);
}

void CKGrpMecaBase::Release() {
    m_pSubGroups = nullptr;
    m_pMembers = nullptr;
    MemFree(m_ppRegistry);
    m_ppRegistry = nullptr;
}

int CKGrpMecaBase::Load(CKStream* a_pStream, int a_iKind) {
    LoadFields(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    const uint16_t ui16Count = a_pStream->ReadU16();
    // Checked before the count is used to size the array, so a damaged count does not lead to a
    // large allocation.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui16Count, 4))
        return RefuseRecord(a_pStream, "mechanism group", "short read, or %u components that the record cannot hold",
                            ui16Count);
    // Read into a new array, kept only when every entry is a mechanism component.
    CKArray<CKMecaCpntBase*, kDefaultComponentCapacity> components;
    if (!components.Allocate(ui16Count ? ui16Count : kDefaultComponentCapacity))
        return RefuseRecord(a_pStream, "mechanism group", "no memory for %u components", ui16Count);
    const bool bResolved = a_pStream->GetReferenceResolver() != nullptr;
    for (uint32_t i = 0; i < ui16Count; ++i) {
        CKMecaCpntBase* pComponent = nullptr;
        StreamReadRef(a_pStream, &pComponent);
        // Without a resolver the references are still read, to move the stream past them, but no
        // component is kept and the list ends up empty.
        if (!bResolved) continue;
        if (a_pStream->HasReadError() || !pComponent)
            return RefuseRecord(a_pStream, "mechanism group", "component %u of %u is not a mechanism component", i,
                                ui16Count);
        components.Append(pComponent);
    }
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "mechanism group", "short read of the components");
    MoveArrayStorage(m_Components, components);
    return 1;
}

int CKGrpMecaBase::AfterLoad(int a_iKind) {
    CKEntity::AfterLoad(a_iKind);
    // A second call keeps the existing table and the hooks in it.
    if (!m_ppRegistry) m_ppRegistry = static_cast<CKHook**>(MemCalloc(kRegistrySize, sizeof(CKHook*)));
    return 1;
}

void CKGrpMecaBase::ResetToInitial() {
    for (CKMecaCpntBase* p : m_Components) p->Reset();
}

void CKGrpMecaBase::StopRunning() {
    for (CKMecaCpntBase* p : m_Components) p->Stop();
}

void CKGrpMecaBase::Update(CKTimer* a_pFrame) {
    for (CKMecaCpntBase* p : m_Components) p->Tick(a_pFrame);
}

CKHook* CKGrpMecaBase::RegisterActive(CKHook* a_pHook) {
    if (!m_ppRegistry || !a_pHook) return nullptr;
    uint32_t i = 0;
    // One pass finds both a duplicate and the first free entry; as the table has no gaps, no hook
    // can stand beyond the first null.
    for (; i < kRegistrySize && m_ppRegistry[i]; ++i)
        if (m_ppRegistry[i] == a_pHook) return a_pHook;
    // Index 298 is the last one filled. Entry 299 stays null because readers stop only at a null
    // entry.
    if (i >= kRegistrySize - 1) {
        ReportRecordFault("registry of active mechanisms", "full with %u hooks; a further hook is not listed",
                            kRegistrySize - 1);
        return nullptr;
    }
    m_ppRegistry[i] = a_pHook;
    return nullptr;
}

void CKGrpMecaBase::UnregisterActive(CKHook* a_pHook) {
    if (!m_ppRegistry || !a_pHook) return;
    uint32_t i = 0;
    while (i < kRegistrySize && m_ppRegistry[i] && m_ppRegistry[i] != a_pHook) ++i;
    if (i == kRegistrySize || !m_ppRegistry[i]) return;
    // Shifts the later hooks down one place and keeps their order: removing B from A, B, C, null
    // gives A, C, null. A gap left in place would hide the hooks after it.
    for (; i + 1 < kRegistrySize && m_ppRegistry[i]; ++i) m_ppRegistry[i] = m_ppRegistry[i + 1];
    m_ppRegistry[kRegistrySize - 1] = nullptr;
}
