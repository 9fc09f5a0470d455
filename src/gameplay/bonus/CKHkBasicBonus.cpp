/*
 * Carries one bonus through its life: launched, placed or thrown, moved a step per Update while
 * free, then brought to its collector, handed over through the pool and hidden. A null
 * m_pCollector sends Update to UpdateFree, a set one to UpdateCollected, which ends in Arrive or
 * straight in Expire. Launch and PlaceAt reset the times, the collector and the modes, so one of
 * them has to begin a new life before the bonus is updated or collected again. The modes come from
 * the component through SetModes; Throw and a landing override the free motion until the next
 * reset. Lifetime, pick-up delay and collection animation share the clock m_fElapsed, which is why
 * a pick-up sets it back to zero.
 */
#include "gameplay/bonus/CKHkBasicBonus.h"

#include <algorithm>
#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "gameplay/CKHook.h"
#include "gameplay/beacons/CKSrvBeacon.h"
#include "gameplay/interfaces/CKBonusCpntInterface.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKHkBasicBonus);

namespace {

const CVector3 kUp{0.0f, 1.0f, 0.0f};

// The ground query filters: a throw looks 2 units up and down, a falling bonus only down.
constexpr CKCollisionFilter kThrowFilter{2.0f, 2.0f, 1u, 8u};
constexpr CKCollisionFilter kFallFilter{0.0f, 0.0f, 1u, 8u};

// A null object passes and gives a null result, so an absent reference is valid. An object of
// another kind returns false and leaves the output untouched; the static_cast is reached only
// after the kind check.
template <class T>
bool TakeRef(CKObject* a_pObject, T** a_ppOut, uint32_t a_ui32ClassId) {
    if (a_pObject && !StreamObjectIsKindOf(a_pObject, a_ui32ClassId)) return false;
    *a_ppOut = static_cast<T*>(a_pObject);
    return true;
}

// The world position of a collector: the hero's when it is one of the heroes, else its
// node's; false when it has neither.
bool CollectorPosition(CKHookRoot* a_pCollector, CVector3* a_pOut) {
    if (CKHeroGroupInterface* pHeroes = GetHeroGroupInterface()) {
        if (CKHeroInterface* const* ppHeroes = pHeroes->GetHeroes()) {
            // The hero array ends with a null pointer; there is no separate count.
            for (; *ppHeroes; ++ppHeroes) {
                if ((*ppHeroes)->GetHeroHook() != a_pCollector) continue;
                const CVector3* pPosition = (*ppHeroes)->GetPosition();
                // A hero without a position is not a failure yet: the search stops and the
                // collector's own node is tried below.
                if (!pPosition) break;
                *a_pOut = *pPosition;
                return true;
            }
        }
    }
    if (!a_pCollector->m_pNode) return false;
    // A node without a parent has its modelling matrix as its world placement; under a parent the
    // world matrix is needed, and it is brought up to date first.
    CNode* pNode = a_pCollector->m_pNode;
    pNode->UpdateWorldMatrix();
    *a_pOut = pNode->m_pParent ? pNode->GetWorldMatrix()->m_Pos : pNode->GetModellingMatrix()->m_Pos;
    return true;
}

}  // namespace

CKHkBasicBonus::CKHkBasicBonus() { m_Contact.Reset(); }

CNode* CKHkBasicBonus::GetNode() const { return m_pNode; }

// The node's frozen state is the hidden state: Hide sets it, Launch and PlaceAt clear it. A bonus
// without a node counts as hidden.
bool CKHkBasicBonus::IsHidden() const { return !m_pNode || m_pNode->IsFrozen(); }

// Copies the pool's component pointer as it is now, so the pool's component has to be set before
// this call; a later change in the pool is not seen here until SetPool runs again.
void CKHkBasicBonus::SetPool(CKGrpBonusPool* a_pPool) {
    m_pPool = a_pPool;
    m_pComponent = a_pPool ? a_pPool->m_pComponent : nullptr;
    m_pCpnt = AsBonusCpnt(m_pComponent);
}

int CKHkBasicBonus::Notify(int a_iCode) {
    // Codes 4 to 6 go to the node without registering the bonus for saving; other codes register
    // it first, if there is a saving manager.
    if (a_iCode < 4 || a_iCode > 6) {
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    }
    return CKHook::NotifyNode(this, a_iCode);
}

// The order of references and floats is the record format: Load reads them back by position, so a
// change here needs the same change there. The ground contact and m_aui16Beacon are not written by
// this method.
int CKHkBasicBonus::Save(CKStream* a_pStream, int a_iKind) {
    CKHkBonusBase::Save(a_pStream, a_iKind);
    CKObject* apRefs[3] = {m_pPool, m_pComponent, m_pCollector};
    StreamWriteObjectRefs(a_pStream, apRefs, 3);
    a_pStream->WriteF32(m_fLifetime);
    a_pStream->WriteF32(m_fHeight);
    a_pStream->WriteF32(m_fElapsed);
    a_pStream->WriteF32(m_fPickupDelay);
    a_pStream->WriteF32(m_Velocity.x);
    a_pStream->WriteF32(m_Velocity.y);
    a_pStream->WriteF32(m_Velocity.z);
    return 1;
}

int CKHkBasicBonus::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds carry nothing for this class, so they succeed without touching the stream.
    if (a_iKind != 0) return 1;
    if (CKHook::LoadHookRecord(this, a_pStream, a_iKind) != 1) return kSceneLoadFailed;
    LoadPoolLink(a_pStream);
    CKGrpBonusPool* pPool = nullptr;
    CKObject* pComponent = nullptr;
    CKHookRoot* pCollector = nullptr;
    CKObject* apRefs[3] = {nullptr, nullptr, nullptr};
    StreamReadObjectRefs(a_pStream, apRefs, 3);
    // A wrong kind is noted as a read error rather than returned at once, so the one check after
    // the floats covers short reads and bad references alike. The results stay in locals until
    // then, and a refused record leaves the fields assigned below unchanged.
    if (!TakeRef(apRefs[0], &pPool, CKGrpBonusPool::kClassId) ||
        !TakeRef(apRefs[1], &pComponent, class_ids::CKBonusCpntBase.Id()) ||
        !TakeRef(apRefs[2], &pCollector, CKHookRoot::kClassId))
        a_pStream->SetReadError();
    float afValues[7];
    a_pStream->ReadF32s(afValues, 7);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "bonus",
                            "short read, or a pool, component, collector or pool link of another kind");
    m_pPool = pPool;
    m_pComponent = pComponent;
    m_pCpnt = AsBonusCpnt(pComponent);
    m_pCollector = pCollector;
    m_fLifetime = afValues[0];
    m_fHeight = afValues[1];
    m_fElapsed = afValues[2];
    m_fPickupDelay = afValues[3];
    m_Velocity = {afValues[4], afValues[5], afValues[6]};
    m_Contact.Reset();
    return 1;
}

void CKHkBasicBonus::InitCollisionFilter(CKCollisionFilter* a_pFilter) {
    a_pFilter->m_ui32IncludeMask = 1;
    a_pFilter->m_ui32ExcludeMask = 8;
}

// Repacks the component's behaviour bits into this class's own layout: bit 2 to spin, bits 0-1 to
// free motion, 3-4 to scale, 5-6 to collect motion, 7-8 to collect orientation. For example 0x2E
// gives spin, free motion 2, scale 1 and collect motion 1, which is 0x468. The placed and attached
// bits lie outside the cleared mask and survive. Without a component the five modes become 0.
void CKHkBasicBonus::SetModes() {
    const uint32_t f = m_pCpnt ? m_pCpnt->m_ui32Flags : 0;
    uint32_t ui32Modes = ((f >> 2) & 1u) << 3;
    ui32Modes |= (f & 3u) << kFreeMotionShift;
    ui32Modes |= ((f >> 3) & 3u) << kScaleModeShift;
    ui32Modes |= ((f >> 7) & 3u) << kCollectOrientShift;
    ui32Modes |= ((f >> 5) & 3u) << kCollectMotionShift;
    m_ui32Flags = (m_ui32Flags & ~(kSpinBit | (0xFFu << kFreeMotionShift))) | ui32Modes;
}

// Overrides the component's choice for the current life; the next SetModes, called by Launch and
// PlaceAt, brings the component's value back.
void CKHkBasicBonus::SetFreeMotion(uint32_t a_ui32Motion) {
    m_ui32Flags = (m_ui32Flags & ~(3u << kFreeMotionShift)) | ((a_ui32Motion & 3u) << kFreeMotionShift);
}

void CKHkBasicBonus::GetWorldPosition(CVector3* a_pOut) const {
    if (!m_pNode) {
        *a_pOut = CVector3::Zero;
        return;
    }
    const CVector3& local = m_pNode->GetModellingMatrix()->m_Pos;
    if (!m_pNode->m_pParent) {
        *a_pOut = local;
        return;
    }
    // Works from the parent's refreshed matrix and the local position, so the result is right even
    // when the node was moved this frame and its own world matrix is stale.
    m_pNode->m_pParent->UpdateWorldMatrix();
    m_pNode->m_pParent->GetWorldMatrix()->TransformPoints(a_pOut, &local, 1);
}

// A lifetime of zero or less means the bonus does not expire by age, since Update tests only
// positive ones. The attached bit is cleared without moving the node to another parent, so a bonus
// that rode a ground must have gone through Hide or DetachFromGround before.
void CKHkBasicBonus::Launch(const CVector3* a_pPosition, float a_fLifetime) {
    m_fLifetime = a_fLifetime;
    m_fElapsed = 0.0f;
    m_fPickupDelay = kLaunchPickupDelay;
    const float fHover = m_pCpnt ? m_pCpnt->m_fHeightOffset : 0.0f;
    // The height starts equal to the offset added to the position, so floating later adds just the
    // difference to the shared height and the bonus does not jump by the whole offset.
    m_fHeight = fHover;
    if (m_pNode) {
        m_pNode->ResetMatrix();
        CVector3 position;
        Vector3AddScaled(&position, a_pPosition, &kUp, fHover);
        m_pNode->GetModellingMatrix()->m_Pos = position;
        m_pNode->SetFrozen(false);
        m_pNode->MarkChanged();
    }
    m_Velocity = CVector3::Zero;
    m_pCollector = nullptr;
    m_ui32Flags &= ~(kPlacedBit | kAttachedBit);
    SetModes();
}

// The position is used as given, so the caller must have added the hover offset already, as
// PlaceAtBeacon does.
void CKHkBasicBonus::PlaceAt(const CVector3* a_pPosition) {
    if (m_pNode) {
        m_pNode->GetModellingMatrix()->m_Pos = *a_pPosition;
        m_pNode->SetFrozen(false);
        m_pNode->MarkChanged();
    }
    m_fLifetime = -1.0f;
    // With the clock at 0 and a delay of -1, the test in Collect (0 > -1) passes at once: a placed
    // bonus can be picked up in the frame it appears.
    m_fPickupDelay = -1.0f;
    m_fElapsed = 0.0f;
    m_pCollector = nullptr;
    m_fHeight = m_pCpnt ? m_pCpnt->m_fHeightOffset : 0.0f;
    m_ui32Flags = (m_ui32Flags | kPlacedBit) & ~kAttachedBit;
    SetModes();
}

void CKHkBasicBonus::PlaceAtBeacon(const uint16_t* a_pBeacon) {
    CKSrvBeacon* pBeacons = CKSrvBeacon::GetService();
    const uint8_t* pRecord = pBeacons && a_pBeacon ? pBeacons->GetBeaconRecord(CKBeaconHandle::FromWords(a_pBeacon)) : nullptr;
    // Without a service, a handle or a record the bonus stays exactly as it was, neither moved nor
    // shown.
    if (!pRecord) return;
    CVector3 position;
    CKBeaconSet::GetBeaconPosition(pRecord, &position.x, &position.y, &position.z);
    Vector3AddScaledInPlace(&position, &kUp, m_pCpnt ? m_pCpnt->m_fHeightOffset : 0.0f);
    PlaceAt(&position);
}

// Skips what Collect does besides: the pick-up delay is not tested, no beacon is marked, no
// pick-up chime is counted, and the node stays under its present parent.
void CKHkBasicBonus::SetCollected(const CVector3* a_pVelocity, CKHookRoot* a_pCollector) {
    m_pCollector = a_pCollector;
    m_Velocity = *a_pVelocity;
    m_fElapsed = 0.0f;
}

void CKHkBasicBonus::DetachFromGround() {
    if (!(m_ui32Flags & kAttachedBit)) return;
    m_ui32Flags &= ~kAttachedBit;
    if (!m_pNode) return;
    if (CSGBranch* pScene = CSGBranch::GetCommonSectorScene()) {
        pScene->AddChildKeepWorld(m_pNode);
        return;
    }
    // No scene to go to: the node stands alone at its world position.
    CVector3 world;
    // The world position goes through the parent, so it has to be read before the node is removed
    // from it.
    GetWorldPosition(&world);
    if (m_pNode->m_pParent) m_pNode->m_pParent->RemoveChild(m_pNode);
    m_pNode->GetModellingMatrix()->m_Pos = world;
    m_pNode->MarkChanged();
}

// Refuses silently until more than the pick-up delay has passed; after Launch that is 0.3 seconds.
// Arrive calls this too when it hands the bonus to a relay collector, so the same test applies
// there.
void CKHkBasicBonus::Collect(CKHookRoot* a_pCollector, const uint16_t* a_pBeacon) {
    if (!(m_fElapsed > m_fPickupDelay)) return;
    m_pCollector = a_pCollector;
    m_Velocity = {0.0f, m_pCpnt ? m_pCpnt->m_fCollectKickSpeed : 0.0f, 0.0f};
    // From here the clock counts the time since pick-up, which drives the homing speed, the spin
    // angle, the growth and the end of the rise.
    m_fElapsed = 0.0f;
    m_ui32Flags &= ~kPlacedBit;
    // Must come before the flight: homing adds a world direction to the node's local position,
    // which would go wrong in the frame of a moving ground.
    DetachFromGround();
    for (int i = 0; i < 4; ++i) m_aui16Beacon[i] = a_pBeacon ? a_pBeacon[i] : kNoBeacon;
    // The beacon stays empty until the pool's respawn rule clears its mark.
    if (CKSrvBeacon* pBeacons = a_pBeacon ? CKSrvBeacon::GetService() : nullptr)
        pBeacons->SetStateBit(CKBeaconHandle::FromWords(a_pBeacon), 0, true);
    // The component's bit decides when the chime is counted: here at pick-up, or at the hand-over
    // in Arrive and COLLECT_GIVE when the bit is clear.
    if (m_pCpnt && (m_pCpnt->m_ui32Flags & CKBonusCpntInterface::kChimeAtPickUpBit) && m_pPool) m_pPool->AddChime();
}

// Does not touch m_pCollector or the pool's lists. A node that rode a ground goes back under the
// common scene without keeping its world position, because Launch or PlaceAt writes a new one
// before it is shown again.
void CKHkBasicBonus::Hide() {
    if (!m_pNode) return;
    m_pNode->SetFrozen(true);
    if (!(m_ui32Flags & kAttachedBit)) return;
    m_ui32Flags &= ~kAttachedBit;
    if (m_pNode->m_pParent) m_pNode->m_pParent->RemoveChild(m_pNode);
    if (CSGBranch* pScene = CSGBranch::GetCommonSectorScene()) pScene->AddChild(m_pNode);
}

void CKHkBasicBonus::ResetGroundContact() {
    m_Contact.Reset();
    // A bonus riding a ground cannot stay where it is once the contact is forgotten, so it is
    // taken off the ground and hidden.
    if (m_ui32Flags & kAttachedBit) Hide();
}

// Ends a life both by age and after a hand-over. The vanish point is taken before Hide, which may
// change the parent and with it the world position. When the emitter has no room the point is
// dropped, but the burst still starts for the points already there.
void CKHkBasicBonus::Expire() {
    if (CKParticlesNodeInterface* pVanish = m_pPool ? m_pPool->GetVanishEmitter() : nullptr) {
        if (pVanish->GetEmissionPointCount() < CKParticlesNodeInterface::kMaxEmissionPoints) {
            CVector3 world;
            GetWorldPosition(&world);
            pVanish->AddEmissionPoint(&world, &CVector3::Zero);
        }
        pVanish->SetFlags(CKParticlesNodeInterface::kFlagBurst);
        pVanish->SetEmitting(true);
    }
    Hide();
}

// Finds the ground under the landing point, then solves for the flight time so that the horizontal
// speed covers the asked distance just as the bonus comes down to rest height. The node's local
// position is taken as the world start, so the bonus must not be riding a ground already.
void CKHkBasicBonus::Throw(const CVector3* a_pThrow, const CKGroundContact* a_pContact) {
    if (!m_pNode) return;
    CVector3 start = m_pNode->GetModellingMatrix()->m_Pos;
    CVector3 target{start.x + a_pThrow->x, start.y, start.z + a_pThrow->z};
    CVector3 throwVector = *a_pThrow;
    if (a_pContact) m_Contact = *a_pContact;
    srv_collision::FindGround(&kThrowFilter, &m_Contact, &target, 1);
    // Reads m_Contact anew at each call, so it judges the result of the latest ground query.
    // Without a pool any ground will do.
    auto accepts = [this] { return m_pPool ? m_pPool->AcceptsGround(m_Contact.m_pGround) : m_Contact.m_pGround != nullptr; };
    if (m_Contact.m_i32State == CKGroundContact::STATE_NO_GROUND || !accepts()) {
        // Straight below the start instead.
        target = start;
        // The flight becomes straight up and down; the upward part of the throw is kept.
        throwVector.x = throwVector.z = 0.0f;
        srv_collision::FindGround(&kThrowFilter, &m_Contact, &target, 1);
        if (m_Contact.m_i32State != CKGroundContact::STATE_ON_OR_ABOVE || !accepts()) {
            // No usable ground in either place: the bonus floats where it is instead of falling.
            // With a height of 0, its first floating step lifts it by the full shared height.
            m_Velocity = CVector3::Zero;
            SetFreeMotion(MOTION_FLOAT);
            m_fHeight = 0.0f;
            m_fPickupDelay = 0.0f;
            return;
        }
    }
    CKGroundObject* pGround = m_Contact.m_pGround;
    if (pGround->IsDynamicGround()) {
        // Takes the throw as a plain starting velocity, not solved for a landing point; the
        // ballistic motion queries the ground each frame instead.
        if (pGround->GetGroundCollisionFlags() & kFallOntoGroundBit) {
            m_Velocity = *a_pThrow;
            SetFreeMotion(MOTION_BALLISTIC);
            m_fHeight = 0.0f;
            m_fPickupDelay = 0.0f;
            return;
        }
        // Ride the ground: the rest of the flight is in its frame.
        if (const CMatrix* pInverse = pGround->GetInverseMovingMatrix()) {
            CVector3 local;
            pInverse->TransformPoints(&local, &start, 1);
            start = local;
        }
        m_pNode->GetModellingMatrix()->m_Pos = start;
        m_pNode->MarkChanged();
        CKObject* pRide = pGround->GetRideNode();
        CSGBranch* pParent = nullptr;
        // A leaf cannot hold children, so a bonus riding one is hung under the leaf's parent
        // branch.
        if (pRide && pRide->IsKindOf(CSGBranch::kClassId))
            pParent = static_cast<CSGBranch*>(pRide);
        else if (pRide && pRide->IsKindOf(CSGLeaf::kClassId))
            pParent = static_cast<CSGLeaf*>(pRide)->m_pParent;
        if (m_pNode->m_pParent) m_pNode->m_pParent->RemoveChild(m_pNode);
        if (pParent) pParent->AddChild(m_pNode);
        m_ui32Flags |= kAttachedBit;
    }
    const float fRest = m_pCpnt ? m_pCpnt->m_fScale * m_pCpnt->m_fHalfHeight : 0.0f;
    const float h = m_Contact.m_Point.y;
    m_fHeight = start.y - h;
    // A start already below rest height is its own landing height, which makes the drop 0 rather
    // than negative.
    const float fLanding = h + std::min(start.y - h, fRest);
    const float fDrop = std::max(0.0f, start.y - fLanding);
    SetFreeMotion(MOTION_SETTLE);
    // Positive root of the fall equation with gravity 12. With ground at 0, a start at 3.5 and a
    // rest height of 0.5, the drop is 3; a throw speed of 3 up gives (3 + sqrt(9 + 72)) / 12 = 1
    // second, so an x throw of 4 becomes a speed of 4.
    float t = (throwVector.y + std::sqrt(throwVector.y * throwVector.y + 2.0f * kGravity * fDrop)) * (1.0f / kGravity);
    // With no drop and no upward speed the time is 0; the minimum keeps the divisions below
    // finite.
    t = std::max(t, kMinFlightTime);
    m_Velocity = {throwVector.x / t, throwVector.y, throwVector.z / t};
}

void CKHkBasicBonus::AddTrailPoint() {
    CKParticlesNodeInterface* pTrail = m_pPool ? m_pPool->GetTrailEmitter() : nullptr;
    if (!pTrail || !m_pNode || pTrail->GetEmissionPointCount() >= CKParticlesNodeInterface::kMaxEmissionPoints) return;
    CVector3 point = m_pNode->GetModellingMatrix()->m_Pos;
    // The local position serves as the world one unless the bonus rides a ground, whose frame it
    // is then expressed in.
    if (m_ui32Flags & kAttachedBit) GetWorldPosition(&point);
    pTrail->AddEmissionPoint(&point, &CVector3::Zero);
}

void CKHkBasicBonus::Update(CKTimer* a_pFrame) {
    CKBonusCpntInterface* pCpnt = m_pCpnt;
    if (!pCpnt || !m_pNode || !a_pFrame) return;
    const float dt = a_pFrame->GetDelta();
    // A frozen pool stops the clock of free bonuses, and with it both their ageing and their
    // pick-up delay, while their motion goes on. Collected ones keep counting, or their flight
    // would never gain speed.
    if (m_pCollector || !(m_pPool && m_pPool->IsFrozen())) m_fElapsed += dt;
    // Both update methods rebuild the node's matrix, which would lose the position, so they work
    // on this copy and it is written back at the end.
    CVector3 position = m_pNode->GetModellingMatrix()->m_Pos;
    if (!m_pCollector) {
        if (m_fLifetime > 0.0f && m_fElapsed >= m_fLifetime) {
            Expire();
            return;
        }
        UpdateFree(a_pFrame, pCpnt, &position);
    } else {
        UpdateCollected(a_pFrame, pCpnt, &position);
    }
    m_pNode->GetModellingMatrix()->m_Pos = position;
    m_pNode->MarkChanged();
    AddTrailPoint();
}

// Rebuilds the orientation and scale from the component every frame, then moves the position
// according to the free motion mode.
void CKHkBasicBonus::UpdateFree(CKTimer* a_pFrame, CKBonusCpntInterface* a_pCpnt, CVector3* a_pPosition) {
    const float dt = a_pFrame->GetDelta();
    CMatrix* pMatrix = m_pNode->GetModellingMatrix();
    const bool bScaleFlag = a_pCpnt->HasScaleFlag();
    if ((m_ui32Flags & kSpinBit) && a_pCpnt->m_pSharedMatrix)
        pMatrix->Copy(a_pCpnt->m_pSharedMatrix);
    else if (bScaleFlag)
        m_pNode->SetUniformScale(a_pCpnt->m_fScale);
    else
        m_pNode->ResetMatrix();
    const uint32_t ui32ScaleMode = GetScaleMode();
    // Scale modes 0 and 2 show a free bonus at its plain size: with a component scale of 2, k is
    // 0.5 and cancels it. A scale of 0 is left alone, as it has no inverse.
    if ((ui32ScaleMode == 0 || ui32ScaleMode == 2) && bScaleFlag && a_pCpnt->m_fScale != 0.0f) {
        const float k = 1.0f / a_pCpnt->m_fScale;
        m_pNode->ScaleXYZ(k, k, k);
    }
    // The orientation keeps the bonus where it was.
    pMatrix->m_Pos = *a_pPosition;
    const float fRest = a_pCpnt->m_fScale * a_pCpnt->m_fHalfHeight;
    switch (GetFreeMotion()) {
        case MOTION_STILL:
            break;
        case MOTION_FLOAT: {
            // Moves by the change of the shared height since last frame: from 0.5 to 0.7 the bonus
            // rises 0.2. Without a shared matrix the difference is 0 and it stands still.
            const float fShared = a_pCpnt->m_pSharedMatrix ? a_pCpnt->m_pSharedMatrix->m_Pos.y : m_fHeight;
            m_Velocity = CVector3::Zero;
            a_pPosition->y += fShared - m_fHeight;
            m_fHeight = fShared;
            break;
        }
        case MOTION_SETTLE:
            // Reaching rest height ends the horizontal flight and sends the bonus up again at the
            // bounce speed, so it keeps hopping on the spot. No ground is queried here: m_fHeight
            // and the position take the same vertical step, which keeps the height true to the
            // ground found at the start.
            if (m_fHeight <= fRest)
                m_Velocity = {0.0f, a_pCpnt->m_fBounceSpeed, 0.0f};
            else
                m_Velocity.y -= kGravity * dt;
            m_fHeight += dt * m_Velocity.y;
            Vector3AddScaledInPlace(a_pPosition, &m_Velocity, dt);
            break;
        case MOTION_BALLISTIC: {
            // Kept because the wall test needs the whole segment crossed in this frame.
            const CVector3 previous = *a_pPosition;
            Vector3AddScaledInPlace(a_pPosition, &m_Velocity, dt);
            m_Velocity.y -= kGravity * dt;
            srv_collision::FindGround(&kFallFilter, &m_Contact, a_pPosition, 1);
            if (m_Contact.m_i32State == CKGroundContact::STATE_ON_OR_ABOVE) {
                m_Velocity.y -= kGravity * dt;
                // Only a ground that is not dynamic can end the fall. At rest height the bonus
                // switches to settling, with m_fHeight already measured from this ground as that
                // mode requires.
                if (m_Contact.m_pGround && !m_Contact.m_pGround->IsDynamicGround()) {
                    m_fHeight = a_pPosition->y - m_Contact.m_Point.y;
                    if (m_fHeight <= fRest) {
                        m_Velocity = {0.0f, a_pCpnt->m_fBounceSpeed, 0.0f};
                        SetFreeMotion(MOTION_SETTLE);
                    }
                }
            } else if (m_Contact.m_i32State == CKGroundContact::STATE_CLIMB) {
                CVector3 normal;
                // The factor 1.5 turns the speed into the wall into half that speed away from it:
                // with normal (1, 0, 0) and an x speed of -4 the dot product is -4, 6 is added and
                // x becomes 2. Speed along the wall is unchanged. If the ray finds no wall, the
                // bonus has nowhere to go and expires.
                if (srv_collision::RayCastWalls(&previous, a_pPosition, &normal))
                    Vector3AddScaledInPlace(&m_Velocity, &normal, -1.5f * Vector3Dot(&normal, &m_Velocity));
                else
                    Expire();
            } else {
                Expire();
            }
            break;
        }
    }
}

// Sets orientation, then scale, then restores the position the matrix changes overwrote, and last
// runs the collect motion, which may end the life.
void CKHkBasicBonus::UpdateCollected(CKTimer* a_pFrame, CKBonusCpntInterface* a_pCpnt, CVector3* a_pPosition) {
    const float dt = a_pFrame->GetDelta();
    CMatrix* pMatrix = m_pNode->GetModellingMatrix();
    const bool bScaleFlag = a_pCpnt->HasScaleFlag();
    switch (GetCollectOrientation()) {
        case 0:
            if (bScaleFlag)
                m_pNode->SetUniformScale(a_pCpnt->m_fScale);
            else
                m_pNode->ResetMatrix();
            break;
        case 1:
            if (a_pCpnt->m_pSharedMatrix) pMatrix->Copy(a_pCpnt->m_pSharedMatrix);
            break;
        case 2:
            if (a_pCpnt->m_pSharedMatrix) pMatrix->Copy(a_pCpnt->m_pSharedMatrix);
            // The angle is the whole turn since pick-up, not one frame's step, because the shared
            // matrix has just replaced last frame's rotation.
            m_pNode->Rotate(&kUp, a_pCpnt->m_fCollectSpinSpeed * m_fElapsed);
            break;
        default:
            break;
    }
    switch (GetScaleMode()) {
        case 0:
            if (bScaleFlag && a_pCpnt->m_fScale != 0.0f) {
                const float k = 1.0f / a_pCpnt->m_fScale;
                m_pNode->ScaleXYZ(k, k, k);
            }
            break;
        case 2: {
            const float fScale = a_pCpnt->m_fScale, fDuration = a_pCpnt->m_fAnimDuration;
            float s = 1.0f;
            // Without the scale flag the factor runs from 1 towards the component's scale: scale 3
            // and duration 2 give 2 after one second. It is not clamped, so it keeps changing if
            // the flight outlasts the duration. A duration of 0 leaves it at 1.
            if (fDuration != 0.0f) {
                s = bScaleFlag && fScale != 0.0f ? (fScale - 1.0f) * m_fElapsed / (fDuration * fScale) + 1.0f
                                                 : (fScale - 1.0f) * (m_fElapsed / fDuration) + 1.0f;
            }
            Vector3ScaleInPlace(&pMatrix->m_Right, s);
            Vector3ScaleInPlace(&pMatrix->m_Up, s);
            Vector3ScaleInPlace(&pMatrix->m_At, s);
            // The axes were written directly, so the matrix's stored type and identity marks no
            // longer hold and must be cleared.
            pMatrix->m_ui32Flags &= ~(CMatrix::kTypeMask | CMatrix::kFlagIdentity);
            break;
        }
        default:
            break;
    }
    pMatrix->m_Pos = *a_pPosition;
    switch (GetCollectMotion()) {
        case COLLECT_GIVE:
            if (m_pPool) {
                m_pPool->GiveBonus(m_pCollector, this);
                if (!(a_pCpnt->m_ui32Flags & CKBonusCpntInterface::kChimeAtPickUpBit)) m_pPool->AddChime();
            }
            Expire();
            break;
        case COLLECT_HOME: {
            CVector3 aim;
            // A collector without a hero position or node cannot be chased, so the bonus counts as
            // arrived rather than flying on forever.
            if (!CollectorPosition(m_pCollector, &aim)) {
                Arrive(a_pCpnt);
                break;
            }
            aim.y += kAimHeight;
            CVector3 world;
            GetWorldPosition(&world);
            CVector3 direction;
            Vector3Subtract(&direction, &aim, &world);
            const float fDistance = Vector3Length(&direction);
            // At distance 0 the direction stays zero instead of being divided by zero.
            if (fDistance != 0.0f) Vector3ScaleInPlace(&direction, 1.0f / fDistance);
            // The wanted speed grows with the time since pick-up, so the bonus catches up with a
            // moving collector in the end. An acceleration of 20 gives 10 after half a second;
            // with a frame of 0.02 seconds it arrives once within 0.2.
            const float fSpeed = a_pCpnt->m_fAttractAcceleration * m_fElapsed;
            if (fDistance > fSpeed * dt) {
                CVector3 steer;
                Vector3Scale(&steer, &direction, fSpeed);
                // Turns the wanted velocity into the difference from the present one, of which
                // m_fSteering is the share applied per frame. A small share lets the upward kick
                // from Collect fade gradually; 1 would follow the aim at once.
                Vector3SubtractInPlace(&steer, &m_Velocity);
                Vector3AddScaledInPlace(&m_Velocity, &steer, a_pCpnt->m_fSteering);
                Vector3AddScaledInPlace(a_pPosition, &m_Velocity, dt);
            } else {
                Arrive(a_pCpnt);
            }
            break;
        }
        case COLLECT_RISE:
            if (m_fElapsed <= a_pCpnt->m_fAnimDuration)
                a_pPosition->y += dt * a_pCpnt->m_fCollectKickSpeed;
            else
                Arrive(a_pCpnt);
            break;
        case COLLECT_GIVE_SILENTLY:
            if (m_pPool) m_pPool->GiveBonus(m_pCollector, this);
            Expire();
            break;
    }
}

void CKHkBasicBonus::Arrive(CKBonusCpntInterface* a_pCpnt) {
    CKHookRoot* pRelay = m_pPool ? m_pPool->GetRelayCollector(m_pCollector) : nullptr;
    // The second test stops a collector that relays to itself from restarting the flight without
    // end.
    if (pRelay && pRelay != m_pCollector) {
        // Starts a second collection from the present place, with no beacon because the first
        // pick-up already marked it. If the pick-up delay has not yet passed, Collect changes
        // nothing and the arrival is tried again in a later frame.
        Collect(pRelay, nullptr);
        return;
    }
    if (m_pPool) {
        m_pPool->GiveBonus(m_pCollector, this);
        if (!(a_pCpnt->m_ui32Flags & CKBonusCpntInterface::kChimeAtPickUpBit)) m_pPool->AddChime();
    }
    // Follows the hand-over, so GiveBonus still sees the bonus in place and visible. m_pCollector
    // stays set until the next Launch or PlaceAt clears it.
    Expire();
}
