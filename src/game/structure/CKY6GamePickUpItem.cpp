#include "game/structure/CKY6GamePickUpItem.h"

#include "core/io/CKStream.h"
#include "core/objects/CKQueryBinding.h"
#include "gameplay/beacons/CKSrvBeacon.h"

int CKY6GamePickUpItem::Load(CKStream* a_pStream, int a_iKind) {
    CKGameLevelItem::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return 1;
    uint16_t aui16Words[4];
    if (!a_pStream->ReadU16s(aui16Words, 4)) return 1;
    m_Beacon = CKBeaconHandle::FromWords(aui16Words);
    m_OnTaken.Load(a_pStream, 0);
    return 1;
}

namespace {
bool IsItemTaken(CKObject* a_pItem) { return static_cast<CKY6GamePickUpItem*>(a_pItem)->IsTaken(); }
}  // namespace

int CKY6GamePickUpItem::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || a_pBinding->m_ui32QueryId != kTakenQuery) return 1;
    CKQueryBinding::Bind(a_pBinding, &IsItemTaken);
    a_pBinding->m_pObject = this;
    return 0;
}

void CKY6GamePickUpItem::Reset() {
    CKIdentifiedObject::Reset();
    SetDoneBit(false);
}

void CKY6GamePickUpItem::ApplyProgress() {
    if (m_Beacon.IsNone()) return;
    if (CKSrvBeacon* pBeacons = CKSrvBeacon::GetService()) pBeacons->SetStateBit(m_Beacon, 0, IsTaken());
}

void CKY6GamePickUpItem::Take() {
    SetDoneBit(true);
    m_OnTaken.Signal(this);
}
