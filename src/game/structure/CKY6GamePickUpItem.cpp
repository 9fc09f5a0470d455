/*
 * Ties an item's taken bit to the beacon it stands on and reads the lists that hold such items. A
 * level record gives the item its beacon and event list; Take then sets the bit and fires the
 * list, while this class passes the bit to the beacon service only when ApplyProgress runs. The
 * bit itself is the object's done bit, so SetDoneBit changes what IsTaken and the bound query
 * answer.
 */
#include "game/structure/CKY6GamePickUpItem.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKQueryBinding.h"
#include "game/structure/CKY6GameBirdlime.h"
#include "game/structure/CKY6GameShield.h"
#include "game/structure/CKY6GameTalc.h"
#include "gameplay/beacons/CKSrvBeacon.h"

int CKY6GamePickUpItem::Load(CKStream* a_pStream, int a_iKind) {
    CKGameLevelItem::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return 1;
    // Read into a local first, so a failed read leaves the beacon as it was.
    uint16_t aui16Words[4];
    if (!a_pStream->ReadU16s(aui16Words, 4)) return 1;
    m_Beacon = CKBeaconHandle::FromWords(aui16Words);
    m_OnTaken.Load(a_pStream, 0);
    return 1;
}

namespace {
bool IsItemTaken(CKObject* a_pItem, uint32_t) { return static_cast<CKY6GamePickUpItem*>(a_pItem)->IsTaken(); }
}  // namespace

// Answers 0 when the query was bound, 1 when it is not the taken query or the flag is not 0.
int CKY6GamePickUpItem::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || a_pBinding->m_ui32QueryId != kTakenQuery) return 1;
    CKQueryBinding::Bind(a_pBinding, &IsItemTaken);
    a_pBinding->m_pObject = this;
    return 0;
}

void CKY6GamePickUpItem::ResetGlobalPart() {
    CKIdentifiedObject::ResetGlobalPart();
    SetDoneBit(false);
}

void CKY6GamePickUpItem::ApplyProgress() {
    if (m_Beacon.IsNone()) return;
    if (CKSrvBeacon* pBeacons = CKSrvBeacon::GetService()) pBeacons->SetStateBit(m_Beacon, 0, IsTaken());
}

void CKY6GamePickUpItem::Take() {
    // Set before the signal, so that whatever the event list sets off already finds the item
    // taken.
    SetDoneBit(true);
    m_OnTaken.Signal(this);
}

bool CKY6GamePickUpItem::IsPickUpItem(const CKObject* a_pObject) {
    return a_pObject && (a_pObject->IsKindOf(CKY6GameBirdlime::kClassId) || a_pObject->IsKindOf(CKY6GameShield::kClassId) ||
                         a_pObject->IsKindOf(CKY6GameTalc::kClassId));
}

uint32_t CKY6GamePickUpItem::ReadList(CKStream* a_pStream, CKArray<CKY6GamePickUpItem*, 8>& a_List,
                                      const char* a_szRecord) {
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 4))
        return RefuseRecord(a_pStream, a_szRecord, "an item count of %u runs past the record", ui32Count), 0;
    const bool bResolved = a_pStream->GetReferenceResolver() != nullptr;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKObject* pEntry = nullptr;
        StreamReadRef(a_pStream, &pEntry);
        if (a_pStream->HasReadError()) return i;
        // Without a resolver the references are still read, to move the stream past them, but
        // nothing is appended and the full count is answered.
        if (!bResolved) continue;
        if (!IsPickUpItem(pEntry))
            return RefuseRecord(a_pStream, a_szRecord, "item %u of %u names no pick-up item", i, ui32Count), i;
        if (!a_List.Append(static_cast<CKY6GamePickUpItem*>(pEntry)))
            return RefuseRecord(a_pStream, a_szRecord, "no memory for %u items", ui32Count), i;
    }
    return ui32Count;
}

void CKY6GamePickUpItem::ReadLists(CKStream* a_pStream, CKArray<CKY6GamePickUpItem*, 8>* const (&a_apLists)[3],
                                   uint32_t* const (&a_apCounts)[3], const char* a_szRecord) {
    // Once a list is refused, its counter holds the entries read before the refusal and the later
    // counters are not written.
    for (uint32_t i = 0; i < 3 && !a_pStream->HasReadError(); ++i)
        *a_apCounts[i] = ReadList(a_pStream, *a_apLists[i], a_szRecord);
}

CKY6GamePickUpItem* CKY6GamePickUpItem::FindOnBeacon(const CKArray<CKY6GamePickUpItem*, 8>& a_List,
                                                     const CKBeaconHandle& a_Beacon) {
    for (uint32_t i = a_List.Count(); i-- > 0;)
        if (a_List[i]->m_Beacon == a_Beacon) return a_List[i];
    return nullptr;
}
