/*
 * Runs a pool of bonuses of one kind, held on three chains that share the m_pPoolLink field: free,
 * active and placed. A bonus must therefore be on one chain at a time. TakeBonus moves one from
 * free to active, and PlaceOnBeacons moves them from free to placed. UpdatePool moves collected
 * placed bonuses to active, returns hidden active ones to free, then takes back the other placed
 * ones and places again from the camera. The sector messages change the beacon state bits that
 * decide where a bonus may be placed.
 */
#include "gameplay/bonus/CKGrpBonusPool.h"

#include <algorithm>
#include <vector>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "devices/sound/CKSound.h"
#include "core/loading/CKLevel.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "gameplay/beacons/CKSrvBeacon.h"
#include "gameplay/interfaces/CKBonusCpntInterface.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKGrpBonusPool);

namespace {

constexpr uint32_t kSoundPlay = 0x0100;

// The sound of the component's list at the index, placed at the position (2D without
// one), then played.
void PlaySound(CKBonusCpntInterface* a_pCpnt, uint32_t a_ui32Index, const CVector3* a_pPosition) {
    CKSound* pSound = a_pCpnt ? a_pCpnt->GetSound(a_ui32Index) : nullptr;
    if (!pSound) return;
    if (a_pPosition)
        pSound->SetPosition(*a_pPosition);
    else
        pSound->Set2D(true);
    pSound->HandleMessage(kSoundPlay, nullptr);
}

}  // namespace

uint32_t CKGrpBonusPool::CountList(const CKHkBonusBase* a_pFirst) {
    uint32_t n = 0;
    for (const CKHkBonusBase* p = a_pFirst; p; p = p->m_pPoolLink) ++n;
    return n;
}

// The object and its bonus interface are kept side by side and must change together: Notify goes
// through the object, while sounds, lifetime and pickup radius come through the interface.
void CKGrpBonusPool::SetComponent(CKObject* a_pComponent) {
    m_pComponent = a_pComponent;
    m_pCpnt = AsBonusCpnt(a_pComponent);
}

void CKGrpBonusPool::SetEmitters(CKObject* a_pTrail, CKObject* a_pVanish) {
    m_pTrailObject = a_pTrail;
    m_pVanishObject = a_pVanish;
    m_pTrail = dynamic_cast<CKParticlesNodeInterface*>(a_pTrail);
    m_pVanish = dynamic_cast<CKParticlesNodeInterface*>(a_pVanish);
}

void CKGrpBonusPool::Release() {
    CKGroup::Release();
    // Only the heads are cleared; the links inside the bonuses keep their old values.
    m_pActive = m_pPlaced = m_pFree = nullptr;
}

bool CKGrpBonusPool::CanAccept(CKObject* a_pMember) {
    return a_pMember && a_pMember->IsKindOf(CKHkBonusBase::kClassId);
}

int CKGrpBonusPool::Notify(int a_iCode) {
    if (a_iCode < 4 || a_iCode > 6) {
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    }
    NotifyMembers(a_iCode);
    for (CKObject* p : {m_pComponent, m_pTrailObject, m_pVanishObject})
        if (p) p->Notify(a_iCode);
    return 1;
}

int CKGrpBonusPool::Load(CKStream* a_pStream, int a_iKind) {
    LoadFields(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    const int32_t i32Kind = a_pStream->ReadI32();
    const int32_t i32BeaconKind = a_pStream->ReadI32();
    const uint32_t ui32Limit = a_pStream->ReadU32();
    const float fRadius = a_pStream->ReadF32();
    const uint8_t ui8Value = a_pStream->ReadU8();
    // In file order: the heads of the active, placed and free lists, the component, then the trail
    // and vanish emitters.
    CKObject* apRefs[6] = {};
    StreamReadObjectRefs(a_pStream, apRefs, 6);
    // All checks come before the first assignment below, so a refused record leaves the pool's own
    // fields as they were. The group fields have already been read by then.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "bonus pool", "short read");
    for (int i = 0; i < 3; ++i)
        if (apRefs[i] && !StreamObjectIsKindOf(apRefs[i], CKHkBonusBase::kClassId))
            return RefuseRecord(a_pStream, "bonus pool", "list head %d is not a bonus", i);
    if (apRefs[3] && !AsBonusCpnt(apRefs[3]))
        return RefuseRecord(a_pStream, "bonus pool", "its component is not a bonus component");
    for (int i = 4; i < 6; ++i)
        if (apRefs[i] && !dynamic_cast<CKParticlesNodeInterface*>(apRefs[i]))
            return RefuseRecord(a_pStream, "bonus pool", "its %s emitter is not a particle node",
                                i == 4 ? "trail" : "vanish");
    m_i32BonusKind = i32Kind;
    m_i32BeaconKind = i32BeaconKind;
    m_ui32PlacementLimit = ui32Limit;
    m_fPlacementRadius = fRadius;
    m_ui8Value = ui8Value;
    m_pActive = static_cast<CKHkBonusBase*>(apRefs[0]);
    m_pPlaced = static_cast<CKHkBonusBase*>(apRefs[1]);
    m_pFree = static_cast<CKHkBonusBase*>(apRefs[2]);
    SetComponent(apRefs[3]);
    SetEmitters(apRefs[4], apRefs[5]);
    return 1;
}

int CKGrpBonusPool::AfterLoad(int a_iKind) {
    CKEntity::AfterLoad(a_iKind);
    if (a_iKind != 0) return 1;
    // The lists come from the file: each hook once, on one list, and a member of the pool.
    const char* szFault = nullptr;
    // Sorted by address, the members show duplicates as neighbours and can be searched by
    // bisection for each listed bonus.
    std::vector<CKEntity*> members;
    if (ChainLoops(m_pMembers)) {
        szFault = "its member list loops";
    } else {
        for (CKEntity* p = m_pMembers; p; p = p->m_pNextInGroup) members.push_back(p);
        std::sort(members.begin(), members.end());
        if (std::adjacent_find(members.begin(), members.end()) != members.end()) szFault = "a member is listed twice";
    }
    std::vector<CKEntity*> listed;
    for (CKHkBonusBase* pHead : {m_pActive, m_pPlaced, m_pFree}) {
        // The count of listed bonuses also ends a looping list: with 3 members, the fourth bonus
        // visited is a fault. Once a fault is set, the remaining lists are not walked.
        for (CKHkBonusBase* p = pHead; p && !szFault; p = p->m_pPoolLink) {
            if (!std::binary_search(members.begin(), members.end(), static_cast<CKEntity*>(p))) {
                szFault = "a list names a bonus that is not a member";
            } else if (listed.size() >= members.size()) {
                szFault = "its lists hold more bonuses than it has members (a list loops)";
            } else {
                listed.push_back(p);
            }
        }
    }
    if (!szFault) {
        std::sort(listed.begin(), listed.end());
        if (std::adjacent_find(listed.begin(), listed.end()) != listed.end()) szFault = "a bonus is on two lists";
    }
    if (szFault) {
        ReportRecordFault("bonus pool", "%s; every member goes back to the free list", szFault);
        // A looping member list is dropped before the reset, which then leaves the free list
        // empty.
        if (ChainLoops(m_pMembers)) m_pMembers = nullptr;
        ResetPool();
    }
    return 1;
}

int CKGrpBonusPool::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // The sector messages carry their number in the pointer value itself, while the disable
    // message points to a byte.
    const auto ui32Parameter = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a_pParam));
    switch (a_ui16Message) {
        case MSG_SET_DISABLED: {
            if (!a_pParam) return 1;
            const bool bDisabled = *static_cast<const uint8_t*>(a_pParam) != 0;
            m_ui32Flags = bDisabled ? (m_ui32Flags | kDisabledBit) : (m_ui32Flags & ~kDisabledBit);
            return 0;
        }
        case MSG_SECTOR_BONUSES_BACK:
        case MSG_SECTOR_BONUSES_TAKEN: {
            CKLevel* pLevel = CKYellowPages::GetLevel();
            // A negative index means there is no current sector; the message is still answered
            // with 0.
            if (pLevel && pLevel->GetCurrentSector() >= 0)
                SetSectorCollected(static_cast<uint32_t>(pLevel->GetCurrentSector()),
                                   a_ui16Message == MSG_SECTOR_BONUSES_TAKEN);
            return 0;
        }
        case MSG_SAVE_BEACONS:
        case MSG_LOAD_BEACONS:
            return TransferBeacons(a_ui16Message == MSG_LOAD_BEACONS, a_pParam);
        case MSG_SECTOR_FRESH:
            OnSectorFresh(ui32Parameter);
            return 0;
        case MSG_SECTOR_RETURN:
            OnSectorReturn(ui32Parameter);
            return 0;
        case MSG_SECTOR_LEFT:
            // Placed bonuses are hidden and freed first; the contact reset then covers the members
            // on every list.
            RecyclePlaced();
            ResetGroundContacts();
            return 0;
        default:
            return 1;
    }
}

// Builds the free list from the members in their order, ignoring the old lists, because AfterLoad
// calls this when those lists are faulty. It does not hide the bonuses.
void CKGrpBonusPool::ResetPool() {
    m_pActive = m_pPlaced = nullptr;
    m_pFree = nullptr;
    CKHkBonusBase** ppTail = &m_pFree;
    if (!ChainLoops(m_pMembers)) {
        for (CKEntity* p = m_pMembers; p; p = p->m_pNextInGroup) {
            if (!p->IsKindOf(CKHkBonusBase::kClassId)) continue;
            auto* pBonus = static_cast<CKHkBonusBase*>(p);
            *ppTail = pBonus;
            // The tail is the address of the link to fill next, so the first bonus needs no
            // special case, and the final null ends the list even when no bonus was found.
            ppTail = &pBonus->m_pPoolLink;
        }
    }
    *ppTail = nullptr;
    m_ui32Flags &= ~(kFrozenBit | kDisabledBit);
    m_fChimeTimer = 0.0f;
    m_i32ChimeCount = 0;
}

// Hides the placed and active bonuses and joins them in front of the free list: placed A, B,
// active C and free D become A, B, C, D. Each write goes to the link of the bonus before p, so p's
// own link is still intact when the loop follows it.
void CKGrpBonusPool::RecycleAll() {
    CKHkBonusBase* pFirst = nullptr;
    CKHkBonusBase** ppTail = &pFirst;
    for (CKHkBonusBase* pHead : {m_pPlaced, m_pActive}) {
        for (CKHkBonusBase* p = pHead; p; p = p->m_pPoolLink) {
            p->Hide();
            *ppTail = p;
            ppTail = &p->m_pPoolLink;
        }
    }
    *ppTail = m_pFree;
    m_pFree = pFirst;
    m_pActive = m_pPlaced = nullptr;
}

void CKGrpBonusPool::StopPool() { RecycleAll(); }

void CKGrpBonusPool::RestartPool() {
    // Recycling comes first so that the bonuses in play are already on the free list when the
    // freeze is lifted.
    RecycleAll();
    SetFrozen(false);
}

// Hides each placed bonus, then hooks the whole chain in front of the free list through its last
// link, so these bonuses are the next to be reused.
void CKGrpBonusPool::RecyclePlaced() {
    if (!m_pPlaced) return;
    CKHkBonusBase* pLast = m_pPlaced;
    for (CKHkBonusBase* p = m_pPlaced; p; p = p->m_pPoolLink) {
        p->Hide();
        pLast = p;
    }
    pLast->m_pPoolLink = m_pFree;
    m_pFree = m_pPlaced;
    m_pPlaced = nullptr;
}

void CKGrpBonusPool::OnSectorFresh(uint32_t a_ui32Parameter) {
    // Rules 1 and 2 both bring a sector's bonuses back when it is fresh; only rule 2 does so on a
    // return. The sector is the low byte of the parameter, so 0x0103 means sector 3.
    const uint32_t ui32Rule = GetRespawnRule();
    if (ui32Rule == 1 || ui32Rule == 2) SetSectorCollected(a_ui32Parameter & 0xFF, false);
}

void CKGrpBonusPool::OnSectorReturn(uint32_t a_ui32Parameter) {
    if (GetRespawnRule() == 2) SetSectorCollected(a_ui32Parameter & 0xFF, false);
}

void CKGrpBonusPool::ResetGroundContacts() {
    // The walk goes over the members, not the three lists, to reach free bonuses as well; a
    // looping member list is left alone because the walk would not end.
    if (ChainLoops(m_pMembers)) return;
    for (CKEntity* p = m_pMembers; p; p = p->m_pNextInGroup)
        if (p->IsKindOf(CKHkBonusBase::kClassId)) static_cast<CKHkBonusBase*>(p)->ResetGroundContact();
}

CKHkBonusBase* CKGrpBonusPool::TakeBonus(const CVector3* a_pPosition, bool a_bPlaySound) {
    CKHkBonusBase* pBonus = m_pFree;
    if (!pBonus) return nullptr;
    // The free head must move on before the link is overwritten, or the rest of the free list
    // would be lost.
    m_pFree = pBonus->m_pPoolLink;
    pBonus->m_pPoolLink = m_pActive;
    m_pActive = pBonus;
    // The bonus is already on the active list when it is launched; without a component its
    // lifetime is passed as 0.
    pBonus->Launch(a_pPosition, m_pCpnt ? m_pCpnt->m_fLifetime : 0.0f);
    if (a_bPlaySound) PlaySound(m_pCpnt, CKBonusCpntInterface::kSpawnSound, a_pPosition);
    return pBonus;
}

void CKGrpBonusPool::PlayChime() { PlaySound(m_pCpnt, CKBonusCpntInterface::kCollectSound, nullptr); }

void CKGrpBonusPool::TestHeroes(CKHkBonusBase* a_pBonus, const CVector3* a_pPosition, const uint16_t* a_pBeacon) {
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface();
    CKHeroInterface* const* ppHeroes = pGroup ? pGroup->GetHeroes() : nullptr;
    if (!ppHeroes || !m_pCpnt) return;
    // The hero array ends with a null pointer. The first hero who may collect and is in range
    // takes the bonus, and the return keeps a second hero from collecting it too.
    for (; *ppHeroes; ++ppHeroes) {
        CKHookRoot* pHook = (*ppHeroes)->GetHeroHook();
        const CVector3* pPosition = (*ppHeroes)->GetPosition();
        if (!pPosition || !CanCollect(pHook)) continue;
        CVector3 d;
        Vector3Subtract(&d, pPosition, a_pPosition);
        // Squared lengths are compared, and a hero exactly at the pickup radius still collects.
        if (Vector3LengthSquared(&d) > m_pCpnt->m_fPickupRadiusSq) continue;
        a_pBonus->Collect(pHook, a_pBeacon);
        return;
    }
}

void CKGrpBonusPool::UpdatePool(CKTimer* a_pFrame) {
    if (!a_pFrame) return;
    const float dt = a_pFrame->GetDelta();
    if (m_fChimeTimer > 0.0f) m_fChimeTimer -= dt;
    // At most one chime plays per frame. With three waiting and the timer run out, one plays now
    // and the others follow, each after a further kChimeInterval.
    if (m_i32ChimeCount > 0 && !(m_fChimeTimer > 0.0f)) {
        PlayChime();
        m_fChimeTimer = kChimeInterval;
        --m_i32ChimeCount;
    }
    if (m_pComponent && m_pComponent->IsKindOf(class_ids::CKBonusCpnt.Id()) && m_pCpnt)
        m_pCpnt->UpdateSharedMatrix(a_pFrame);

    // Placed bonuses a collector took become active.
    for (CKHkBonusBase** ppLink = &m_pPlaced; *ppLink;) {
        // The walk holds the address of the link that leads to p, so a bonus can be taken out
        // without tracking the one before it. This pass must come before RecyclePlaced, which
        // would hide the collected bonuses; it also lets them be updated as active in this same
        // frame.
        CKHkBonusBase* p = *ppLink;
        if (!p->IsBeingCollected()) {
            ppLink = &p->m_pPoolLink;
            continue;
        }
        *ppLink = p->m_pPoolLink;
        p->m_pPoolLink = m_pActive;
        m_pActive = p;
    }
    for (CKHkBonusBase** ppLink = &m_pActive; *ppLink;) {
        CKHkBonusBase* p = *ppLink;
        p->Update(a_pFrame);
        // A bonus that vanished in its update is not offered to the heroes.
        bool bHidden = !p->m_pNode || p->m_pNode->IsFrozen();
        // Only basic bonuses not yet being collected are tested here. They get a null beacon,
        // since they came from no beacon.
        if (!bHidden && !p->IsBeingCollected() && p->IsKindOf(CKHkBasicBonus::kClassId)) {
            CVector3 position;
            static_cast<CKHkBasicBonus*>(p)->GetWorldPosition(&position);
            TestHeroes(p, &position, nullptr);
            // Collecting may have frozen the node, so the hidden state is read again before
            // deciding whether the bonus goes back to the free list.
            bHidden = !p->m_pNode || p->m_pNode->IsFrozen();
        }
        if (!bHidden) {
            ppLink = &p->m_pPoolLink;
            continue;
        }
        *ppLink = p->m_pPoolLink;
        p->m_pPoolLink = m_pFree;
        m_pFree = p;
    }
    // Placed bonuses last one frame: the rest go back here and are placed afresh for the current
    // camera. A disabled pool still takes them back but puts none out.
    RecyclePlaced();
    if (!IsDisabled()) PlaceOnBeacons(a_pFrame);
}

void CKGrpBonusPool::SetSectorCollected(uint32_t a_ui32Sector, bool a_bCollected) {
    CKSrvBeacon* pBeacons = CKSrvBeacon::GetService();
    if (!pBeacons) return;
    CKBeaconSet* pList = pBeacons->GetSectorSets(static_cast<uint8_t>(m_i32BeaconKind), static_cast<int32_t>(a_ui32Sector));
    // State bit 0 marks a beacon as collected, and PlaceOnBeacons skips beacons that have it set.
    while (CKBeaconSet* pSet = CKSrvBeacon::PopSet(&pList))
        for (uint32_t i = 0; i < pSet->m_ui32Count; ++i) pBeacons->SetStateBit(pSet, i, 0, a_bCollected);
}

void CKGrpBonusPool::PlaceOnBeacons(CKTimer* a_pFrame) {
    CKSrvBeacon* pBeacons = CKSrvBeacon::GetService();
    if (!pBeacons) return;
    const CVector3* pCamera = srv_camera::GetCameraPosition();
    // With no camera position, distances are measured from the zero vector.
    const CVector3 camera = pCamera ? *pCamera : CVector3::Zero;
    const float fRadiusSq = m_fPlacementRadius * m_fPlacementRadius;
    uint32_t ui32Placed = 0;
    CKBeaconSet* pList = pBeacons->QuerySets(static_cast<uint8_t>(m_i32BeaconKind),
                                             CKSrvBeacon::kInViewOnly | CKSrvBeacon::kSortByDistance, nullptr, nullptr);
    while (CKBeaconSet* pSet = CKSrvBeacon::PopSet(&pList)) {
        CKBeaconIterator iterator;
        CKBeaconSet::InitIterator(pSet, &iterator);
        for (uint32_t i = 0; i < pSet->m_ui32Count; ++i) {
            CKBeaconHandle handle;
            uint8_t* pRecord = nullptr;
            // The iterator must advance for every index, even for beacons skipped below, so that i
            // and the record stay on the same beacon.
            CKBeaconSet::NextBeacon(pSet, &handle, &iterator, &pRecord);
            if (!pRecord || pBeacons->GetStateBit(pSet, i, 0)) continue;
            CVector3 position, d;
            CKBeaconSet::GetBeaconPosition(pRecord, &position.x, &position.y, &position.z);
            Vector3Subtract(&d, &position, &camera);
            // Any of these limits ends the whole pass, not just this beacon; the sets were
            // requested sorted by distance. A negative radius switches the distance limit off.
            // With radius 10, a beacon at a squared distance of 100 already stops it, and radius 0
            // places nothing.
            if (!m_pFree || ui32Placed >= m_ui32PlacementLimit ||
                (m_fPlacementRadius >= 0.0f && fRadiusSq <= Vector3LengthSquared(&d)))
                return;
            ++ui32Placed;
            CKHkBonusBase* pBonus = m_pFree;
            m_pFree = pBonus->m_pPoolLink;
            pBonus->m_pPoolLink = m_pPlaced;
            m_pPlaced = pBonus;
            // The same four values go to the bonus and to the hero test, which hands them to
            // Collect so that it knows the beacon.
            const uint16_t aui16Handle[4] = {handle.m_ui16Sector, handle.m_ui16Container, handle.m_ui16KindMapIndex,
                                             handle.m_ui16Beacon};
            pBonus->PlaceAtBeacon(aui16Handle);
            // Updated here because UpdatePool's own loop covers only the active list.
            pBonus->Update(a_pFrame);
            // A bonus collected here stays on the placed list until the next UpdatePool moves it
            // to the active one.
            TestHeroes(pBonus, &position, aui16Handle);
        }
    }
}

int CKGrpBonusPool::TransferBeacons(bool a_bRead, void* a_pParam) {
    auto* pTransfer = static_cast<CKBeaconTransfer*>(a_pParam);
    // An incomplete transfer is skipped but still answered with 0, the same result as a completed
    // one.
    if (!pTransfer || !pTransfer->m_pStream || !pTransfer->m_pSet) return 0;
    if (CKSrvBeacon::CheckTransfer(pTransfer, a_bRead, "bonus pool beacons"))
        CKSrvBeacon::TransferWhole(pTransfer, a_bRead, "bonus pool beacons");
    return 0;
}
