/*
 * Keeps pools of effect nodes grouped by class and variant, a list of global nodes and the
 * particle components. Load builds these tables from the record, and AfterLoad must follow it to
 * flatten the pools into m_ppNodes, which the update, suspend, reset and deactivate passes walk;
 * FindFxNodes searches the grouped table instead. The service owns the arrays, not the nodes and
 * components they point to. The accessor at the end holds a single component reference that
 * callers can fetch and replace.
 */
#include "effects/service/CKSrvFx.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "effects/nodes/CKNodeFx.h"
#include "effects/particles/CKParticlesCpnt.h"

K_REGISTER_CLASS(CKSrvFx);
K_REGISTER_CLASS(CKSrvFxParticlesAccessor);

namespace {
constexpr const char* kSrvFxRecord = "CKSrvFx";
constexpr const char* kSrvFxAccessorRecord = "CKSrvFxParticlesAccessor";

// Smallest sizes in the record: a class entry holds its variant count and class id, a
// variant entry its node count and variant byte.
constexpr uint64_t kSrvFxClassEntryBytes = 5;
constexpr uint64_t kSrvFxVariantEntryBytes = 2;

// Frees the arrays from the innermost level outward and leaves the nodes alone, since the tables
// only point to them. Each m_pVariants must be null or hold m_ui8VariantCount entries.
void SrvFxFreeClassEntries(CKFxClassEntry* a_pEntries, uint32_t a_ui32Count) {
    if (!a_pEntries) return;
    for (uint32_t c = 0; c < a_ui32Count; ++c) {
        CKFxClassEntry& entry = a_pEntries[c];
        if (entry.m_pVariants)
            for (uint32_t v = 0; v < entry.m_ui8VariantCount; ++v) delete[] entry.m_pVariants[v].m_ppNodes;
        delete[] entry.m_pVariants;
    }
    delete[] a_pEntries;
}

// What Load builds before it replaces the service's tables; freed when the record is refused.
struct SrvFxStagedTables {
    CKFxClassEntry* pClasses = nullptr;
    uint32_t ui32Classes = 0;  // entries allocated, filled or not
    CKParticlesCpnt** ppCpnts = nullptr;
    CKFxNodeInterface** ppGlobals = nullptr;

    SrvFxStagedTables() = default;
    // A copy would free the same arrays a second time in its destructor.
    SrvFxStagedTables(const SrvFxStagedTables&) = delete;
    SrvFxStagedTables& operator=(const SrvFxStagedTables&) = delete;
    ~SrvFxStagedTables() {
        SrvFxFreeClassEntries(pClasses, ui32Classes);
        delete[] ppCpnts;
        delete[] ppGlobals;
    }
};

// Reads one reference that must name an object of kind a_ui32ClassId; answers null after
// refusing the record otherwise (a cut record, no resolver to name it, none, another kind).
CKObject* SrvFxReadKindRef(CKStream* a_pStream, uint32_t a_ui32ClassId, const char* a_szRecord, const char* a_szWhat,
                           uint32_t a_ui32Index) {
    // The cut record and the absent resolver are tested before the null pointer, so that the
    // message gives the cause rather than just saying that the reference names nothing.
    CKObject* pObject = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, a_szRecord, "%s %u: the record is cut short", a_szWhat, a_ui32Index);
        return nullptr;
    }
    if (!a_pStream->GetReferenceResolver()) {
        RefuseRecord(a_pStream, a_szRecord, "%s %u: no reference resolver names it", a_szWhat, a_ui32Index);
        return nullptr;
    }
    if (!pObject) {
        RefuseRecord(a_pStream, a_szRecord, "%s %u: the reference names nothing", a_szWhat, a_ui32Index);
        return nullptr;
    }
    if (!pObject->IsKindOf(a_ui32ClassId)) {
        RefuseRecord(a_pStream, a_szRecord, "%s %u names an object of category %u, class %u, not of class %u", a_szWhat,
                     a_ui32Index, pObject->GetCategory(), pObject->GetClassIndex(), a_ui32ClassId);
        return nullptr;
    }
    return pObject;
}

// Every node of the tables is an effect node (Load checks it). A cross-cast: the node
// interface may be a virtual base of the node classes. Used at load and save only.
CKNodeFx* SrvFxNode(CKFxNodeInterface* a_pNode) { return dynamic_cast<CKNodeFx*>(a_pNode); }

// Drops the reservation, ends the node if it is playing and marks it idle. The flags are read
// again after End because End may have changed them; reusing the first value would undo that.
void SrvFxResetNode(CKFxNodeInterface* a_pNode) {
    CKFxNodeInterface& node = *a_pNode;
    node.SetFxFlags(node.GetFxFlags() & ~CKFxNodeInterface::kOwned);
    if (!node.IsIdle()) node.End();
    node.SetFxFlags(node.GetFxFlags() | CKFxNodeInterface::kIdle);
}

// A node can be idle and still reserved by an owner. Suspend and Unsuspend reach such a node too,
// whereas Update skips whatever is idle.
bool SrvFxPlaysOrReserved(const CKFxNodeInterface* a_pNode) { return !a_pNode->IsIdle() || a_pNode->IsOwned(); }
}  // namespace

// ---------------------------------------------------------------- CKSrvFx

CKSrvFx::CKSrvFx() { CKYellowPages::SetSrvFx(this); }

CKSrvFx::~CKSrvFx() {
    Release();
    // Another service may have registered itself since this one was built; its registration must
    // survive.
    if (CKYellowPages::GetSrvFx() == this) CKYellowPages::SetSrvFx(nullptr);
}

CKSrvFx* CKSrvFx::GetService() {
    CKService* pService = CKYellowPages::GetSrvFx();
    // The kind check is what makes the static_cast valid, as the registered service is only known
    // as a CKService.
    return pService && pService->IsKindOf(kClassId) ? static_cast<CKSrvFx*>(pService) : nullptr;
}

void CKSrvFx::FreeFlatNodes() {
    delete[] m_ppNodes;
    m_ppNodes = nullptr;
    m_ui32NodeCount = 0;
}

// Used by the destructor and by Load before it installs new tables. The class count must be reset
// after the entries are freed, since freeing walks by it; zeroed counts then keep the other passes
// off the freed arrays and make a second call harmless.
void CKSrvFx::Release() {
    SrvFxFreeClassEntries(m_pClassEntries, m_ui8ClassCount);
    m_pClassEntries = nullptr;
    m_ui8ClassCount = 0;
    FreeFlatNodes();
    delete[] m_ppGlobalNodes;
    m_ppGlobalNodes = nullptr;
    m_ui8GlobalCount = 0;
    delete[] m_ppParticleCpnts;
    m_ppParticleCpnts = nullptr;
    m_i32ParticleCpntCount = 0;
}

// Only code 0 has an effect: it registers the service for saving and is passed on to the pooled
// and global nodes. The particle components are not notified from here.
int CKSrvFx::Notify(int a_iCode) {
    if (a_iCode != 0) return 1;
    RegisterForSavingOn(this, a_iCode);
    // The table rather than the flattened array: it holds the pools before AfterLoad too.
    for (uint32_t c = 0; c < m_ui8ClassCount; ++c) {
        const CKFxClassEntry& entry = m_pClassEntries[c];
        for (uint32_t v = 0; v < entry.m_ui8VariantCount; ++v) {
            const CKFxVariantEntry& variant = entry.m_pVariants[v];
            for (uint32_t n = 0; n < variant.m_ui8NodeCount; ++n) SrvFxNode(variant.m_ppNodes[n])->Notify(0);
        }
    }
    for (uint32_t g = 0; g < m_ui8GlobalCount; ++g) SrvFxNode(m_ppGlobalNodes[g])->Notify(0);
    return 1;
}

// Writes nothing for any kind; Load likewise reads nothing for a kind other than 0.
int CKSrvFx::Save(CKStream*, int) { return 1; }

// Reads the class entries with their variants and node references, then the particle components,
// then the global nodes. Every refusal returns before the old tables are released, so the service
// keeps what it had and the destructor of staged frees the partial arrays.
int CKSrvFx::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SrvFxStagedTables staged;

    const uint8_t ui8Classes = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSrvFxRecord, "the record is cut short");
    // The count is checked against the bytes left before anything is allocated: 10 class entries
    // need at least 50 bytes, 5 for each.
    if (!a_pStream->CheckCount(ui8Classes, kSrvFxClassEntryBytes))
        return RefuseRecord(a_pStream, kSrvFxRecord, "%u class entries are past the end of the record", ui8Classes);
    if (ui8Classes) {
        staged.pClasses = new CKFxClassEntry[ui8Classes];
        // Set along with the allocation, not at the end, so that a refusal halfway through still
        // frees the arrays of the entries already filled.
        staged.ui32Classes = ui8Classes;
    }
    for (uint32_t c = 0; c < ui8Classes; ++c) {
        CKFxClassEntry& entry = staged.pClasses[c];
        const uint8_t ui8Variants = a_pStream->ReadU8();
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, kSrvFxRecord, "class entry %u: the record is cut short", c);
        if (!a_pStream->CheckCount(ui8Variants, kSrvFxVariantEntryBytes))
            return RefuseRecord(a_pStream, kSrvFxRecord, "class entry %u: %u variant entries are past the end of the record",
                                c, ui8Variants);
        if (ui8Variants) entry.m_pVariants = new CKFxVariantEntry[ui8Variants];
        // Follows the allocation directly, because cleanup walks m_pVariants by this count.
        entry.m_ui8VariantCount = ui8Variants;
        for (uint32_t v = 0; v < ui8Variants; ++v) {
            CKFxVariantEntry& variant = entry.m_pVariants[v];
            const uint8_t ui8Nodes = a_pStream->ReadU8();
            const uint8_t ui8Variant = a_pStream->ReadU8();
            if (a_pStream->HasReadError())
                return RefuseRecord(a_pStream, kSrvFxRecord, "class entry %u, variant entry %u: the record is cut short", c,
                                    v);
            if (!a_pStream->CheckCount(ui8Nodes, 4))
                return RefuseRecord(a_pStream, kSrvFxRecord,
                                    "class entry %u, variant entry %u: %u nodes are past the end of the record", c, v,
                                    ui8Nodes);
            variant.m_ui8Variant = ui8Variant;
            if (ui8Nodes) variant.m_ppNodes = new CKFxNodeInterface*[ui8Nodes]();
            variant.m_ui8NodeCount = ui8Nodes;
            for (uint32_t n = 0; n < ui8Nodes; ++n) {
                CKObject* pNode = SrvFxReadKindRef(a_pStream, CKNodeFx::kClassId, kSrvFxRecord, "pooled node", n);
                // SrvFxReadKindRef has already refused the record with its own message, so only
                // the result code is left to return.
                if (!pNode) return kSceneLoadFailed;
                // The kind was checked, so the downcast holds. Going through CKNodeFx lets the
                // compiler adjust the pointer to its CKFxNodeInterface base, which a cast straight
                // from CKObject could not do statically.
                variant.m_ppNodes[n] = static_cast<CKNodeFx*>(pNode);
            }
        }
        // The class id comes after the variants in the record, so the nodes can be compared with
        // it only now, in a second pass over the entry.
        entry.m_i32ClassId = a_pStream->ReadI32();
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, kSrvFxRecord, "class entry %u: the record is cut short", c);
        // The node that a data object borrows by this class is handed that class's data.
        for (uint32_t v = 0; v < ui8Variants; ++v) {
            const CKFxVariantEntry& variant = entry.m_pVariants[v];
            for (uint32_t n = 0; n < variant.m_ui8NodeCount; ++n) {
                const CKNodeFx* pNode = SrvFxNode(variant.m_ppNodes[n]);
                if (!pNode->IsKindOf(static_cast<uint32_t>(entry.m_i32ClassId)))
                    return RefuseRecord(a_pStream, kSrvFxRecord,
                                        "class entry %u (class %d), variant entry %u: node %u is of class %d", c,
                                        entry.m_i32ClassId, v, n, pNode->GetFxClassId());
            }
        }
    }

    const int32_t i32Cpnts = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSrvFxRecord, "the record is cut short");
    // The sign is tested before the cast, which would turn -1 into 4294967295. Each reference
    // takes 4 bytes, so 100 components need 400 bytes left.
    if (i32Cpnts < 0 || !a_pStream->CheckCount(static_cast<uint32_t>(i32Cpnts), 4))
        return RefuseRecord(a_pStream, kSrvFxRecord, "%d particle components are past the end of the record", i32Cpnts);
    if (i32Cpnts) staged.ppCpnts = new CKParticlesCpnt*[static_cast<uint32_t>(i32Cpnts)]();
    for (uint32_t p = 0; p < static_cast<uint32_t>(i32Cpnts); ++p) {
        CKObject* pCpnt = SrvFxReadKindRef(a_pStream, CKParticlesCpnt::kClassId, kSrvFxRecord, "particle component", p);
        if (!pCpnt) return kSceneLoadFailed;
        staged.ppCpnts[p] = static_cast<CKParticlesCpnt*>(pCpnt);
    }

    const uint8_t ui8Globals = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSrvFxRecord, "the record is cut short");
    if (!a_pStream->CheckCount(ui8Globals, 4))
        return RefuseRecord(a_pStream, kSrvFxRecord, "%u global nodes are past the end of the record", ui8Globals);
    if (ui8Globals) {
        // The count is a single byte, so 255 slots hold the largest list a record can announce.
        CKObject* apGlobals[255] = {};
        StreamReadObjectRefs(a_pStream, apGlobals, ui8Globals);
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSrvFxRecord, "global nodes: the record is cut short");
        if (!a_pStream->GetReferenceResolver())
            return RefuseRecord(a_pStream, kSrvFxRecord, "global nodes: no reference resolver names them");
        staged.ppGlobals = new CKFxNodeInterface*[ui8Globals]();
        for (uint32_t g = 0; g < ui8Globals; ++g) {
            CKObject* pGlobal = apGlobals[g];
            // An empty slot is refused as well, because the passes over the global nodes call each
            // one without a null test.
            if (!pGlobal || !pGlobal->IsKindOf(CKNodeFx::kClassId))
                return RefuseRecord(a_pStream, kSrvFxRecord, "global node %u names %s", g,
                                    pGlobal ? "an object that is no effect node" : "nothing");
            staged.ppGlobals[g] = static_cast<CKNodeFx*>(pGlobal);
        }
    }

    // Everything read: the staged tables replace the old ones.
    Release();
    m_pClassEntries = staged.pClasses;
    m_ui8ClassCount = ui8Classes;
    m_ppParticleCpnts = staged.ppCpnts;
    m_i32ParticleCpntCount = i32Cpnts;
    m_ppGlobalNodes = staged.ppGlobals;
    m_ui8GlobalCount = ui8Globals;
    // The service owns the arrays from here on. If these pointers were kept, the destructor of
    // staged would free the tables just installed.
    staged.pClasses = nullptr;
    staged.ui32Classes = 0;
    staged.ppCpnts = nullptr;
    staged.ppGlobals = nullptr;
    return 1;
}

int CKSrvFx::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return CKSrvFxInterface::AfterLoad(a_iKind);
    // Counted in 32 bits: each pool holds at most 255 nodes, but their sum can be far larger.
    uint32_t ui32Total = 0;
    for (uint32_t c = 0; c < m_ui8ClassCount; ++c)
        for (uint32_t v = 0; v < m_pClassEntries[c].m_ui8VariantCount; ++v)
            ui32Total += m_pClassEntries[c].m_pVariants[v].m_ui8NodeCount;
    FreeFlatNodes();
    if (ui32Total) m_ppNodes = new CKFxNodeInterface*[ui32Total];
    for (uint32_t c = 0; c < m_ui8ClassCount; ++c) {
        const CKFxClassEntry& entry = m_pClassEntries[c];
        for (uint32_t v = 0; v < entry.m_ui8VariantCount; ++v) {
            const CKFxVariantEntry& variant = entry.m_pVariants[v];
            // m_ui32NodeCount serves as the write index and starts at 0 because FreeFlatNodes
            // cleared it. With pools of 3, 2 and 4 nodes the array has 9 slots, and the third pool
            // fills slots 5 to 8.
            for (uint32_t n = 0; n < variant.m_ui8NodeCount; ++n) m_ppNodes[m_ui32NodeCount++] = variant.m_ppNodes[n];
        }
    }
    // Unlike SrvFxResetNode this does not call End: it only sets the flags to idle and unreserved
    // and clears the owner.
    auto Reset = [](CKFxNodeInterface* a_pNode) {
        a_pNode->SetFxFlags((a_pNode->GetFxFlags() & ~CKFxNodeInterface::kOwned) | CKFxNodeInterface::kIdle);
        a_pNode->SetOwner(nullptr);
    };
    for (uint32_t i = 0; i < m_ui32NodeCount; ++i) Reset(m_ppNodes[i]);
    for (uint32_t g = 0; g < m_ui8GlobalCount; ++g) Reset(m_ppGlobalNodes[g]);
    return CKSrvFxInterface::AfterLoad(a_iKind);
}

void CKSrvFx::ResetToInitial() {
    for (int32_t p = 0; p < m_i32ParticleCpntCount; ++p) m_ppParticleCpnts[p]->CaptureDefaults();
}

// Nodes that are playing get their End call here, and the requests waiting in the particle
// components are dropped too.
void CKSrvFx::ResetNodesAndRequests() {
    for (uint32_t i = 0; i < m_ui32NodeCount; ++i) SrvFxResetNode(m_ppNodes[i]);
    for (uint32_t g = 0; g < m_ui8GlobalCount; ++g) SrvFxResetNode(m_ppGlobalNodes[g]);
    for (int32_t p = 0; p < m_i32ParticleCpntCount; ++p) m_ppParticleCpnts[p]->ClearRequests();
}

void CKSrvFx::Suspend() {
    for (uint32_t i = 0; i < m_ui32NodeCount; ++i)
        if (SrvFxPlaysOrReserved(m_ppNodes[i])) m_ppNodes[i]->Suspend();
    for (uint32_t g = 0; g < m_ui8GlobalCount; ++g)
        if (SrvFxPlaysOrReserved(m_ppGlobalNodes[g])) m_ppGlobalNodes[g]->Suspend();
}

void CKSrvFx::Unsuspend() {
    for (uint32_t i = 0; i < m_ui32NodeCount; ++i)
        if (SrvFxPlaysOrReserved(m_ppNodes[i])) m_ppNodes[i]->Unsuspend();
    for (uint32_t g = 0; g < m_ui8GlobalCount; ++g)
        if (SrvFxPlaysOrReserved(m_ppGlobalNodes[g])) m_ppGlobalNodes[g]->Unsuspend();
}

void CKSrvFx::Update(CKTimer* a_pFrame) {
    // Without a running timer nothing advances, and the particle requests are not processed
    // either.
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING) return;
    for (uint32_t i = 0; i < m_ui32NodeCount; ++i)
        if (!m_ppNodes[i]->IsIdle()) m_ppNodes[i]->Update(a_pFrame);
    for (uint32_t g = 0; g < m_ui8GlobalCount; ++g)
        if (!m_ppGlobalNodes[g]->IsIdle()) m_ppGlobalNodes[g]->Update(a_pFrame);
    // Comes after both node passes, so a request that a node makes during its Update is already
    // there to be processed in the same call.
    for (int32_t p = 0; p < m_i32ParticleCpntCount; ++p) m_ppParticleCpnts[p]->ProcessRequests();
}

// Idle nodes are asked as well, and what to do about the sector is left to each node. The particle
// requests are cleared whatever the sector is.
void CKSrvFx::DeactivateIf(int a_iSector) {
    for (uint32_t i = 0; i < m_ui32NodeCount; ++i) m_ppNodes[i]->DeactivateIf(a_iSector);
    for (uint32_t g = 0; g < m_ui8GlobalCount; ++g) m_ppGlobalNodes[g]->DeactivateIf(a_iSector);
    for (int32_t p = 0; p < m_i32ParticleCpntCount; ++p) m_ppParticleCpnts[p]->ClearRequests();
}

// The first entry with both the class and the variant decides, even if its pool is empty. Null
// therefore stands for an unknown class, an unknown variant or an empty pool, with the count at 0
// in each case. The array remains the service's and is freed by Release, so it must not be kept
// across a load.
CKFxNodeInterface* const* CKSrvFx::FindFxNodes(const int32_t& a_i32NodeClassId, uint8_t* a_pui8Count,
                                                uint8_t a_ui8Variant) {
    // A class may have several entries: one without the variant does not end the search.
    for (uint32_t c = 0; c < m_ui8ClassCount; ++c) {
        const CKFxClassEntry& entry = m_pClassEntries[c];
        if (entry.m_i32ClassId != a_i32NodeClassId) continue;
        for (uint32_t v = 0; v < entry.m_ui8VariantCount; ++v) {
            const CKFxVariantEntry& variant = entry.m_pVariants[v];
            if (variant.m_ui8Variant != a_ui8Variant) continue;
            if (a_pui8Count) *a_pui8Count = variant.m_ui8NodeCount;
            return variant.m_ui8NodeCount ? variant.m_ppNodes : nullptr;
        }
    }
    if (a_pui8Count) *a_pui8Count = 0;
    return nullptr;
}

// The array can be null when the count is 0, and like the pools it is replaced by Load.
CKFxNodeInterface* const* CKSrvFx::GetGlobalNodes(uint8_t* a_pui8Count) {
    if (a_pui8Count) *a_pui8Count = m_ui8GlobalCount;
    return m_ppGlobalNodes;
}

// Compares the node's own class id exactly, so a node of a derived class with another id is not
// found, although the pool check in Load goes by kind. With several nodes of the class the first
// one in the list is answered.
CKFxNodeInterface* CKSrvFx::FindGlobalNode(int32_t a_i32NodeClassId) {
    for (uint32_t g = 0; g < m_ui8GlobalCount; ++g)
        if (m_ppGlobalNodes[g]->GetFxClassId() == a_i32NodeClassId) return m_ppGlobalNodes[g];
    return nullptr;
}

CKFxNodeInterface* CKSrvFx::Play(CKFxDataInterface* a_pData, void* a_pOwner) {
    return BorrowFxNodeFrom(this, a_pData, a_pOwner, false);
}

// ---------------------------------------------------------------- CKSrvFxParticlesAccessor

int CKSrvFxParticlesAccessor::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKObject* pCpnt = nullptr;
    StreamReadObjectRef(a_pStream, &pCpnt);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSrvFxAccessorRecord, "the record is cut short");
    // A null reference is accepted here, unlike in the service's tables, and leaves the accessor
    // empty. An object of another kind refuses the record before the member changes.
    if (pCpnt && !pCpnt->IsKindOf(CKParticlesCpnt::kClassId))
        return RefuseRecord(a_pStream, kSrvFxAccessorRecord,
                            "the component reference names an object of category %u, class %u, not a particle component",
                            pCpnt->GetCategory(), pCpnt->GetClassIndex());
    m_pParticlesCpnt = static_cast<CKParticlesCpnt*>(pCpnt);
    return 1;
}

int CKSrvFxParticlesAccessor::Save(CKStream*, int) { return 1; }

int CKSrvFxParticlesAccessor::Notify(int a_iCode) { return RegisterForSavingOn(this, a_iCode); }

// The target must be the address of a CKObject pointer. The component is converted to CKObject on
// assignment, so the caller has to read it back as that type.
void CKSrvFxParticlesAccessor::Access(void* a_pTarget) {
    if (a_pTarget) *static_cast<CKObject**>(a_pTarget) = m_pParticlesCpnt;
}

void CKSrvFxParticlesAccessor::Leave(void* a_pTarget) {
    if (!a_pTarget) return;
    CKObject* pObject = *static_cast<CKObject**>(a_pTarget);
    // Null clears the reference, while an object of another kind is ignored and the former
    // component stays.
    if (!pObject || pObject->IsKindOf(CKParticlesCpnt::kClassId)) m_pParticlesCpnt = static_cast<CKParticlesCpnt*>(pObject);
}
