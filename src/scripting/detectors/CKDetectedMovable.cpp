/*
 * Keeps a linked list of watched movables and the two positions, previous and current, that
 * detectors compare. Entries come from Load, become present through EnableSector, and are tested
 * while they are tracked as well. In a frame, ReadPositions must come before the detectors and
 * StorePositions after them, so that each crossing segment starts where the last one ended. The
 * movables are only referred to; the block of entries is what this object owns and frees.
 */
#include "scripting/detectors/CKDetectedMovable.h"

#include <vector>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKHookRoot.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CKDetectedMovable);

namespace {

constexpr const char* kMovablesRecord = "detected movables";
// Movable reference, sector key, tracked byte.
constexpr uint32_t kEntryBytes = 9;

}  // namespace

CKDetectedMovable::~CKDetectedMovable() { FreeEntries(); }

// One call frees all entries, since they share a block. Clearing the pointers and count leaves a
// valid empty list, so Release followed by the destructor does not free the block twice.
void CKDetectedMovable::FreeEntries() {
    MemFree(m_pEntries);
    m_pEntries = nullptr;
    m_pFirst = nullptr;
    m_ui32Count = 0;
}

void CKDetectedMovable::Release() { FreeEntries(); }

bool CKDetectedMovable::IsMovable(const CKObject* a_pObject) {
    return a_pObject && (a_pObject->IsKindOf(CKHookRoot::kClassId) || a_pObject->IsKindOf(CSGMovable::kClassId));
}

// On false a_pOut is not written. EnableSector, StorePositions and EnableMovable ignore the answer
// and rely on this to keep the old position when a movable has no place.
bool CKDetectedMovable::GetMovablePosition(const CKObject* a_pMovable, CVector3* a_pOut) {
    const CSGMovable* pNode = nullptr;
    if (!a_pMovable) return false;
    if (a_pMovable->IsKindOf(CSGMovable::kClassId))
        pNode = static_cast<const CSGMovable*>(a_pMovable);
    else if (a_pMovable->IsKindOf(CKHookRoot::kClassId))
        pNode = static_cast<const CKHookRoot*>(a_pMovable)->m_pNode;
    if (!pNode || !pNode->GetFrame()) return false;
    // Brought up to date here: a node off screen is not synced by the renderer, and a
    // movable that moved it would cross no gate.
    const KitMatrix* pWorld = KitFrameGetLTM(pNode->GetFrame());
    *a_pOut = reinterpret_cast<const CMatrix*>(pWorld)->m_Pos;
    return true;
}

int CKDetectedMovable::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint32_t ui32Count = a_pStream->ReadU32();
    // An entry takes 4 bytes of reference, 4 of sector key and 1 of tracking, so 3 entries need 27
    // bytes. Checking first keeps a damaged count from sizing the array below.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, kEntryBytes))
        return RefuseRecord(a_pStream, kMovablesRecord, "%u entries do not fit in what is left of the stream", ui32Count);
    std::vector<Entry> entries(ui32Count);
    for (uint32_t i = 0; i < ui32Count; ++i) {
        Entry& entry = entries[i];
        // Loaded entries start absent, unplaced and at the origin; they take no part until
        // EnableSector gives them a real previous position.
        entry = Entry{nullptr, {0.0f, 0.0f, 0.0f}, 0, 0, 0, nullptr, {0.0f, 0.0f, 0.0f}, 0};
        StreamReadObjectRef(a_pStream, &entry.m_pMovable);
        entry.m_ui32SectorKey = a_pStream->ReadU32();
        // Any nonzero byte is taken as 1, so Save writes back 0 or 1.
        entry.m_bTracked = a_pStream->ReadU8() ? 1 : 0;
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, kMovablesRecord, "the record ends in entry %u of %u", i, ui32Count);
        if (!entry.m_pMovable)
            return RefuseRecord(a_pStream, kMovablesRecord, "entry %u of %u names no movable", i, ui32Count);
        if (!IsMovable(entry.m_pMovable))
            return RefuseRecord(a_pStream, kMovablesRecord, "entry %u of %u names an object of category %u, class %u",
                                i, ui32Count, entry.m_pMovable->GetCategory(), entry.m_pMovable->GetClassIndex());
    }
    Entry* pBlock = nullptr;
    if (ui32Count) {
        // The new block is obtained before the old one is freed, so a failed allocation still
        // leaves the old list in place.
        pBlock = static_cast<Entry*>(MemCalloc(ui32Count, sizeof(Entry)));
        if (!pBlock) return RefuseRecord(a_pStream, kMovablesRecord, "no room for %u entries", ui32Count);
    }
    FreeEntries();
    for (uint32_t i = 0; i < ui32Count; ++i) {
        pBlock[i] = entries[i];
        // Links are made here, to addresses in the final block, because the local array goes away
        // on return. The last entry ends the list with null.
        pBlock[i].m_pNext = i + 1 < ui32Count ? &pBlock[i + 1] : nullptr;
    }
    m_pEntries = pBlock;
    m_pFirst = pBlock;
    m_ui32Count = ui32Count;
    return 1;
}

int CKDetectedMovable::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The count is written from the field and the entries from the links, so the two must agree or
    // Load would misread the record. Presence and positions are not saved.
    a_pStream->WriteU32(m_ui32Count);
    for (const Entry* p = m_pFirst; p; p = p->m_pNext) {
        StreamWriteObjectRef(a_pStream, p->m_pMovable);
        a_pStream->WriteU32(p->m_ui32SectorKey);
        a_pStream->WriteU8(p->m_bTracked);
    }
    return 1;
}

void CKDetectedMovable::EnableSector(uint32_t a_ui32Sector) {
    for (Entry* p = m_pFirst; p; p = p->m_pNext) {
        if (p->m_ui32SectorKey != a_ui32Sector) continue;
        p->m_bPresent = 1;
        // Without this the first crossing segment would run from the origin or from wherever the
        // movable stood when the sector was last active.
        GetMovablePosition(p->m_pMovable, &p->m_Previous);
    }
}

void CKDetectedMovable::DisableSector(uint32_t a_ui32Sector) {
    // The tracked byte is kept, so a tracked entry is tested again as soon as its sector returns.
    for (Entry* p = m_pFirst; p; p = p->m_pNext)
        if (p->m_ui32SectorKey == a_ui32Sector) p->m_bPresent = 0;
}

void CKDetectedMovable::ReadPositions() {
    // An entry that is skipped or has no place keeps an outdated m_Current, so readers must look
    // at m_bPlaced first.
    for (Entry* p = m_pFirst; p; p = p->m_pNext)
        p->m_bPlaced = p->IsTested() && GetMovablePosition(p->m_pMovable, &p->m_Current) ? 1 : 0;
}

void CKDetectedMovable::StorePositions() {
    // If a movable went from x = 1 to x = 3 through a gate at x = 2, storing 3 here makes the next
    // segment start beyond the gate, and the crossing is not seen twice.
    for (Entry* p = m_pFirst; p; p = p->m_pNext)
        if (p->IsTested()) GetMovablePosition(p->m_pMovable, &p->m_Previous);
}

void CKDetectedMovable::ResetPosition(const CKObject* a_pMovable, const CVector3& a_Position) {
    // Tracking is not required, and the loop runs on after a match because one movable may stand
    // in several entries.
    for (Entry* p = m_pFirst; p; p = p->m_pNext)
        if (p->m_bPresent && p->m_pMovable == a_pMovable) p->m_Previous = a_Position;
}

void CKDetectedMovable::EnableMovable(const CKObject* a_pMovable) {
    if (!a_pMovable) return;
    for (Entry* p = m_pFirst; p; p = p->m_pNext) {
        // Entries already tracked are passed over: rewriting their previous position would cut
        // short the segment under way and could hide a crossing.
        if (!p->m_bPresent || p->m_bTracked || p->m_pMovable != a_pMovable) continue;
        p->m_bTracked = 1;
        GetMovablePosition(p->m_pMovable, &p->m_Previous);
    }
}

void CKDetectedMovable::DisableMovable(const CKObject* a_pMovable) {
    if (!a_pMovable) return;
    // Only present entries change; an absent one keeps its tracked byte for when its sector is
    // enabled.
    for (Entry* p = m_pFirst; p; p = p->m_pNext)
        if (p->m_bPresent && p->m_pMovable == a_pMovable) p->m_bTracked = 0;
}
