// What touched the enemy this frame (pushes, hits taken, strikes landed, throws reaching
// their target), the strike spheres it hits with, its weapon trails, its particle bursts
// and pooled effects, and its sounds.
#include <bit>
#include <cmath>

#include "collision/service/CCollisionQuery.h"
#include "collision/service/CKSrvCollision.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "collision/volumes/CKDynBSphereProjectile.h"
#include "core/math/CKRandom15.h"
#include "core/objects/CKYellowPages.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "enemies/hook/EnemyHookLinks.h"
#include "enemies/interfaces/CKEnemyTargetInterface.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "graphics/scene/CSGBranch.h"
#include "heroes/hero/CKHeroMessages.h"

using namespace enemy_links;

namespace {

// Bits tested in a volume's m_ui16HitFlags. A push needs kContactBodyPushes on the other volume.
// kContactFullPush is read on both sides: on the other volume it makes this enemy take the whole
// push, on its own volume it makes it take none.
constexpr uint16_t kContactBodyPushes = 1u << 4;
constexpr uint16_t kContactAttack = 1u << 5;
constexpr uint16_t kContactDeadly = 1u << 6;
constexpr uint16_t kContactFullPush = 1u << 13;
constexpr uint8_t kContactSolidKind = 3;
constexpr uint16_t kContactHitRecordMessage = 0x1304;
// The cosine of 45 degrees. It splits the hit directions into a front and a back quarter, with the
// two sides between them.
constexpr float kContactDiagonal = 0.70710677f;

// The hero's hit record becomes the enemy's: the knock-back values are floats stored in
// the hero's record words.
void ContactTakeRecord(const CKHitInfo& a_Info, CKEnemyHitRecord* a_pRecord) {
    // m_pTarget is not written here, so the value the caller put there stays.
    a_pRecord->m_pAttacker = a_Info.m_pAttacker;
    a_pRecord->m_fStunAdded = a_Info.m_fForce;
    // The bits are reinterpreted, not converted: the word 0x3F800000 becomes 1.0, where a numeric
    // cast would give 1065353216.
    a_pRecord->m_fKnockBackDistance = std::bit_cast<float>(a_Info.m_ui32ValueA);
    a_pRecord->m_fKnockBackSpeed = std::bit_cast<float>(a_Info.m_ui32ValueB);
    a_pRecord->m_i32HitKind = a_Info.m_i32AttackType;
    a_pRecord->m_i32DirectionKind = a_Info.m_ui8SubKind;
    a_pRecord->m_ui16Damage = a_Info.m_ui16Points;
}

// Turned about the up axis by a quarter turn, toward +x from +z (or back).
CVector3 ContactQuarterTurn(const CVector3& a_V, bool a_bPositive) {
    // With true, +x goes to -z; with false, +x goes to +z. The height and the length are kept, so
    // a unit vector can still be compared with kContactDiagonal.
    return a_bPositive ? CVector3{a_V.z, a_V.y, -a_V.x} : CVector3{-a_V.z, a_V.y, a_V.x};
}

// Null for an index past the count, a missing array, an empty slot or an object of another class,
// so callers need to test only the result.
CKDynBSphereProjectile* ContactSphere(const CKHkY6EnemyBase* a_pEnemy, uint32_t a_ui32Index) {
    if (a_ui32Index >= a_pEnemy->m_ui8StrikeSphereCount || !a_pEnemy->m_ppStrikeSpheres) return nullptr;
    return dynamic_cast<CKDynBSphereProjectile*>(a_pEnemy->m_ppStrikeSpheres[a_ui32Index]);
}

// Also null for a node index past the trail's own count; StartTrail relies on that to end its
// search.
CKTrailNodeInterface* ContactTrailNode(const CKHkY6EnemyBase* a_pEnemy, uint32_t a_ui32Trail, uint32_t a_ui32Node) {
    if (a_ui32Trail >= a_pEnemy->m_ui8TrailCount || !a_pEnemy->m_ppTrails) return nullptr;
    auto* pTrail = dynamic_cast<CKTrailInterface*>(a_pEnemy->m_ppTrails[a_ui32Trail]);
    return pTrail && a_ui32Node < pTrail->GetTrailNodeCount() ? pTrail->GetTrailNode(a_ui32Node) : nullptr;
}

// The first free pooled node of the reference's pool plays it at the position for the enemy.
void ContactFireEffect(CKHkY6Enemy* a_pEnemy, CKObject* a_pReference, const CVector3& a_Position) {
    auto* pData = dynamic_cast<CKFxDataInterface*>(a_pReference);
    CKSrvFxInterface* pService = GetSrvFxInterface();
    if (!pData || !pService) return;
    uint8_t ui8Count = 0;
    // The reference is not played itself: it supplies the class id and the variant that select the
    // pool, and is then handed to the chosen node as its data.
    const int32_t i32Class = pData->GetNodeFxClassId();
    CKFxNodeInterface* const* ppNodes = pService->FindFxNodes(i32Class, &ui8Count, pData->GetVariant());
    for (uint8_t i = 0; ppNodes && i < ui8Count; ++i) {
        CKFxNodeInterface* pNode = ppNodes[i];
        // Busy nodes are passed over. When none is free the loop runs out and the effect is
        // dropped without a word to the caller.
        if (!pNode || !pNode->IsFree()) continue;
        pNode->SetFxFlags(static_cast<uint8_t>(pNode->GetFxFlags() | CKFxNodeInterface::kOwned));
        pNode->SetFxData(pData);
        pNode->SetOwner(a_pEnemy);
        pNode->Start();
        // Only an explosion node receives the position here; a node of another kind is started
        // without it.
        if (auto* pExplosion = dynamic_cast<CKExplosionNodeInterface*>(pNode)) {
            pExplosion->SetPosition(&a_Position, a_pEnemy);
            pExplosion->Explode(a_pEnemy, nullptr, nullptr);
        }
        pNode->SetOwner(a_pEnemy);
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------- contacts

void CKHkY6Enemy::NormaliseHitDirection(CKObject* a_pAttackerNode) {
    // Expects the flat offset from the attacker to the enemy in m_vHitDir. From a length of 0.9
    // up, the normalised offset is kept. A shorter one is replaced below: (0.3, 0, 0.4) has length
    // 0.5, so the attacker node's m_At is used, or the reverse of the enemy's own axis 2 when
    // there is no such node or it has no frame.
    const float fLength = Length(m_vHitDir);
    if (fLength > 0.0f) {
        m_vHitDir = m_vHitDir * (1.0f / fLength);
        if (fLength >= 0.9f) return;
    }
    if (auto* pNode = dynamic_cast<CSGMovable*>(a_pAttackerNode); pNode && pNode->GetFrame())
        m_vHitDir = pNode->GetWorldMatrix()->m_At;
    else
        m_vHitDir = NodeAxis(this, 2) * -1.0f;
}

// Walks the report list of each volume in each group, and the group index decides the meaning of a
// contact: 1 is a body push, 2 a hit taken, 3 a strike of its own that landed. Contacts of other
// groups have no effect. The strike sphere of a throw is handled afterwards.
void CKHkY6Enemy::ProcessContacts() {
    // Raised again below only for an attacker not yet in the touch list, so a contact that lasts
    // counts as one hit.
    m_ui8HitTaken = 0;
    // Read once, so every contact of this pass is judged by the state the enemy had on entry.
    const uint8_t ui8State = GetState();
    for (uint32_t g = 0; g < m_ui8VolumeGroupCount; ++g) {
        for (uint32_t v = 0; v < GetGroupSize(g); ++v) {
            auto* pVolume = dynamic_cast<CKBoundingVolume*>(GetGroupVolume(g, v));
            if (!pVolume) continue;
            for (auto* pContact = static_cast<CCollisionQuery*>(pVolume->m_pReportList); pContact;
                 pContact = pContact->GetNext()) {
                CKBoundingVolume* pFirst = pContact->GetVolume();
                // A contact names two volumes and this one may be either of them. Which one it is
                // also decides the sign of the push further down.
                const bool bOwnFirst = pFirst == pVolume;
                CKBoundingVolume* pOther = bOwnFirst ? pContact->GetOtherVolume() : pFirst;
                if (!pOther) continue;
                CKObject* pOwner = pOther->m_pOwner;
                const CVector3 point = *pContact->GetPoint();
                if (g == 1) {
                    if (pOther->m_ui8Kind != kContactSolidKind || !(pOther->m_ui16HitFlags & kContactBodyPushes)) continue;
                    // The share is the part of the overlap this enemy gives way by: 0 stays put, 1
                    // moves out completely. The full push bit of the other volume is tested first,
                    // so it wins when both volumes carry it.
                    float fShare = 1.0f;
                    if (pOther->m_ui16HitFlags & kContactFullPush) {
                        fShare = 1.0f;
                    } else if (pVolume->m_ui16HitFlags & kContactFullPush) {
                        fShare = 0.0f;
                    } else if (CKHkY6Hero* pHero = AsHero(pOwner); pHero && pHero->IsLeader()) {
                        // Against the leading hero, an enemy with zero velocity does not yield. A
                        // moving enemy yields half while the hero moves too, and all of it when
                        // the hero stands still.
                        fShare = IsZero(m_vVelocity) ? 0.0f : pHero->GetSpeed() != 0.0f ? 0.5f : 1.0f;
                    } else {
                        // Against anyone else, including a hero who is not the leader, a standing
                        // enemy yields half and a moving one yields all.
                        fShare = IsZero(m_vVelocity) ? 0.5f : 1.0f;
                    }
                    // In these states the overlap is left as it is and the position is not
                    // touched.
                    const bool bPushable = ui8State != STATE_THROWN && ui8State != STATE_TOSSED &&
                                           ui8State != STATE_DROPPED && ui8State != STATE_BEATEN &&
                                           ui8State != STATE_GONE && ui8State != STATE_FALL;
                    if (fShare > 0.0f && bPushable) {
                        // The depth is negated when the own volume is the first of the pair. With
                        // a depth of 0.2 and a share of 0.5, the enemy moves 0.1 against the
                        // normal in that case, and 0.1 along it otherwise.
                        const float fDepth = bOwnFirst ? -pContact->GetDepth() : pContact->GetDepth();
                        m_vPosition = m_vPosition + *pContact->GetNormal() * (fDepth * fShare);
                        // Done after each push, because the push ignores ground, zone box and
                        // navigation graph. The next contact then starts from the corrected
                        // position.
                        UpdateGround();
                    }
                } else if (g == 2) {
                    if (!BodyFree(m_pPathClient) || (m_ui32Flags & ENEMY_STRUGGLING) || ui8State == STATE_THROWN ||
                        ui8State == STATE_BEATEN || ui8State == STATE_GONE || pOwner == this)
                        continue;
                    // Preset to the contact point; the direction is meant to run from the owner's
                    // node rather than from the point of contact.
                    CVector3 from = point;
                    NodeWorldPosition(pOwner, &from);
                    // Tested before the attack bit, so a volume with both bits ends here. No hit
                    // record is filled and no touch is listed: only direction, point and flag are
                    // set, again on each pass while the contact lasts.
                    if (pOther->m_ui16HitFlags & kContactDeadly) {
                        m_vHitDir = m_vPosition - from;
                        m_vHitDir.y = 0.0f;
                        NormaliseHitDirection(NodeOf(pOwner));
                        m_vHitPoint = point;
                        m_ui32Flags |= ENEMY_UNTOUCHABLE;
                        continue;
                    }
                    if (!(pOther->m_ui16HitFlags & kContactAttack)) continue;
                    // A listed attacker is refreshed even when the list is full, or four
                    // that keep touching would drop out and hit again every other frame.
                    bool bKnown = false;
                    for (uint8_t t = 0; t < m_ui8TouchCount; ++t)
                        if (m_aTouches[t].m_pObject == pOwner) m_aTouches[t].m_ui8Touched = 1, bKnown = true;
                    // At four listed attackers a new one is ignored until UpdateTimers has freed
                    // an entry.
                    if (bKnown || m_ui8TouchCount >= 4) continue;
                    m_ui8HitTaken = 1;
                    // Listed as touched with no delay. Once contact ends, one UpdateTimers call
                    // clears the mark and the next removes the entry; after that the same object
                    // can hit again.
                    m_aTouches[m_ui8TouchCount++] = {pOwner, 1, 0.0f};
                    m_vHitPoint = point;
                    // Starts from a blank record, so nothing of an earlier hit remains if no
                    // branch below fills it. When several new attackers touch in one pass, the
                    // last one's record, point and direction stay.
                    m_HitRecord = CKEnemyHitRecord{};
                    m_HitRecord.m_pTarget = this;
                    CKHitInfo info(this);
                    auto* pThrownEnemy = dynamic_cast<CKHkY6Enemy*>(pOwner);
                    // An enemy used as a missile has no attack data of its own to give: the hero
                    // who threw it is asked. Without such a hero the record keeps its defaults
                    // apart from the target.
                    if (pThrownEnemy && pThrownEnemy->GetState() == STATE_THROWN) {
                        if (CKHkY6Hero* pThrower = AsHero(pThrownEnemy->m_pThrower)) {
                            ShowHeroHitEffect(pThrower, 1, &m_vPosition);
                            pThrower->FillAttackInfo(&info, pOther->m_ui8Kind);
                            ContactTakeRecord(info, &m_HitRecord);
                        }
                    } else if (pOther->IsProjectile() && dynamic_cast<CKHkY6HeroBase*>(pOwner)) {
                        if (CKHkY6Hero* pHero = AsHero(pOwner)) {
                            pHero->FillAttackInfo(&info, pOther->m_ui8Kind);
                            ContactTakeRecord(info, &m_HitRecord);
                        }
                        // UpdateQuake later aims the shake at this point, here the centre of the
                        // sphere and not the hero's own position.
                        m_vAttackerPosition = *pOther->GetCentre();
                    } else if (pOwner) {
                        // Other owners describe their attack by answering this message, with info
                        // as the buffer to fill.
                        pOwner->HandleMessage(kContactHitRecordMessage, &info);
                        ContactTakeRecord(info, &m_HitRecord);
                    }
                    // Something that is neither a hero nor an enemy can hurt, but it leaves the
                    // last attacker and the last hit kind as they were.
                    if (dynamic_cast<CKHkY6HeroBase*>(pOwner) || dynamic_cast<CKHkY6Enemy*>(pOwner)) {
                        m_pLastAttacker = pOwner;
                        m_i32LastHitKind = m_HitRecord.m_i32HitKind;
                    }
                    // Flattened before it is normalised, so a difference in height does not
                    // shorten the horizontal part.
                    m_vHitDir = m_vPosition - from;
                    m_vHitDir.y = 0.0f;
                    NormaliseHitDirection(NodeOf(pOwner));
                    // The hit kind goes before the direction kind: 27 gives side 6 whatever the
                    // direction. Direction kinds 3 and 4 have fixed sides too; the rest is worked
                    // out from the geometry.
                    if (m_HitRecord.m_i32HitKind == 27) {
                        m_ui8HitSide = 6;
                    } else if (m_HitRecord.m_i32DirectionKind == 3) {
                        m_ui8HitSide = 1;
                    } else if (m_HitRecord.m_i32DirectionKind == 4) {
                        m_ui8HitSide = 5;
                    } else {
                        // Take an enemy with axis 2 on +z and axis 0 on +x, hit from the front:
                        // the direction is (0, 0, -1), the dot product is -1 and the side is 0.
                        // With direction kind 1 the vector is first turned to (-1, 0, 0), the dot
                        // product is 0 and the side is 2. A copy is turned, so m_vHitDir keeps the
                        // real direction.
                        CVector3 d = m_vHitDir;
                        if (m_HitRecord.m_i32DirectionKind == 1) d = ContactQuarterTurn(d, true);
                        if (m_HitRecord.m_i32DirectionKind == 2) d = ContactQuarterTurn(d, false);
                        const float fAhead = Dot(d, NodeAxis(this, 2));
                        if (fAhead >= kContactDiagonal)
                            m_ui8HitSide = 4;
                        else if (fAhead <= -kContactDiagonal)
                            m_ui8HitSide = 0;
                        else
                            m_ui8HitSide = Dot(d, NodeAxis(this, 0)) >= 0.0f ? 3 : 2;
                    }
                } else if (g == 3) {
                    // This pass only raises the mark and does not clear it, unlike m_ui8HitTaken.
                    m_ui8StrikeLanded = 1;
                    m_vHitPoint = point;
                }
            }
        }
    }

    // A thrown enemy's sphere reaching the target it was thrown at.
    const uint32_t ui32Spheres = TargetVolumeCount(this);
    for (uint32_t s = 0; s < ui32Spheres && s < m_ui8StrikeSphereCount; ++s) {
        CKDynBSphereProjectile* pSphere = ContactSphere(this, s);
        if (!pSphere || s != 0) continue;
        for (auto* pContact = static_cast<CCollisionQuery*>(pSphere->m_pReportList); pContact;
             pContact = pContact->GetNext()) {
            CKBoundingVolume* pFirst = pContact->GetVolume();
            CKBoundingVolume* pOther = pFirst == pSphere ? pContact->GetOtherVolume() : pFirst;
            CKObject* pOwner = pOther ? pOther->m_pOwner : nullptr;
            auto* pTarget = dynamic_cast<CKEnemyTargetInterface*>(pOwner);
            // Only the target this throw was aimed at counts; contacts with other objects are
            // passed over, as are those without an owner.
            if (!pTarget || pOwner != m_pThrowTarget) continue;
            pTarget->OnStruck(this);
            // Switching the sphere off and leaving the list at once makes the throw strike its
            // target a single time, even if several contacts name it.
            srv_collision::DeactivateVolume(pSphere);
            if (CKGrpY6Enemy* pGroup = Group()) pGroup->OnMemberStruckTarget(this, m_pThrower);
            m_ui32Flags |= ENEMY_UNTOUCHABLE;
            break;
        }
    }
}

void CKHkY6Enemy::UpdateTimers(CKTimer* a_pFrame) {
    const float fDt = FrameDt(a_pFrame);
    // Runs from the end, so closing the gap left by a removed entry moves only entries that were
    // already handled.
    for (int i = static_cast<int>(m_ui8TouchCount) - 1; i >= 0; --i) {
        CKEnemyTouch& touch = m_aTouches[i];
        // While the delay runs, the entry is held whether or not the attacker still touches.
        if (touch.m_fTimer > 0.0f) {
            touch.m_fTimer -= fDt;
        } else if (touch.m_ui8Touched) {
            touch.m_ui8Touched = 0;
        } else {
            // With three entries and i = 1, entry 2 moves into slot 1, the count drops to 2 and
            // slot 2 is blanked, so no old object pointer stays behind.
            for (int j = i; j + 1 < m_ui8TouchCount; ++j) m_aTouches[j] = m_aTouches[j + 1];
            --m_ui8TouchCount;
            m_aTouches[m_ui8TouchCount] = CKEnemyTouch{};
        }
    }
}

// ---------------------------------------------------------------- attacks

void CKHkY6Enemy::UpdateAttacks(CKTimer* a_pFrame) {
    UpdateGrabMarker(a_pFrame);
    UpdateTrailEffect(a_pFrame);
    UpdateQuake(a_pFrame);
    UpdateCollision();
}

void CKHkY6Enemy::UpdateGrabMarker(CKTimer* a_pFrame) {
    CSGLeaf* pMarker = ExtraNode(this, 0);
    if (!pMarker) return;
    // The marker is frozen rather than removed, so it can return as soon as the enemy can be
    // grabbed again.
    if (!CanBeGrabbed()) {
        pMarker->SetFrozen(true);
        return;
    }
    pMarker->SetFrozen(false);
    if (!pMarker->GetFrame()) return;
    const float t = a_pFrame ? a_pFrame->GetAccumulated(0) : 0.0f;
    // The up vector leans by 0.3 against 1, about 17 degrees, and the lean circles at 7.5 radians
    // per unit of time. The reference circles at 5.25, so the marker wobbles and spins at
    // different rates.
    const CVector3 up = NormalizedOrUnchanged(CVector3{-0.3f * std::sin(7.5f * t), 1.0f, -0.3f * std::cos(7.5f * t)});
    const CVector3 reference{std::sin(5.25f * t), 0.0f, std::cos(5.25f * t)};
    pMarker->AlignUpRight(&up, &reference);
    const CVector3 markerAt{0.0f, m_ui8Type == 4 ? 0.3f : 0.6f, 0.0f};
    MatrixSetPos(pMarker->GetModellingMatrix(), &markerAt);
    // The position was written straight into the matrix, so the node has to be told that it
    // changed.
    pMarker->MarkChanged();
}

void CKHkY6Enemy::UpdateTrailEffect(CKTimer* a_pFrame) {
    // A life of zero or less means no trail is running, and the timer then stands still.
    if (m_fTrailLife <= 0.0f) return;
    const float fDt = FrameDt(a_pFrame);
    m_fTrailTimer -= fDt;
    m_fTrailLife -= fDt;
    if (m_fTrailTimer > 0.0f) return;
    // The period is added, not assigned, so the overshoot carries over: with a period of 0.1 and a
    // timer at -0.03 the next burst is due in 0.07. One call emits one burst at most.
    m_fTrailTimer += TrailPeriod(this);
    const CVector3 at{m_vPosition.x, m_vPosition.y + 0.1f, m_vPosition.z};
    // Emitter 1 serves the first part and emitter 2 the end. With a duration of 2 and a factor of
    // 0.25, the change comes when 0.5 of the life is left.
    EmitHitEffect(m_fTrailLife <= m_fTrailDuration * TrailLengthFactor(this) ? 2 : 1, &at, nullptr, false);
}

void CKHkY6Enemy::UpdateQuake(CKTimer* a_pFrame) {
    auto* pQuake = dynamic_cast<CKQuakeCpntUpdater*>(m_pQuake);
    CNode* pPart = Part(this, 0);
    if (!pQuake || !pQuake->IsRunning() || !pPart || !pPart->GetFrame()) return;
    float afOffsets[CKQuakeUpdaterInterface::kOutputCount] = {};
    pQuake->Evaluate(afOffsets, FrameDt(a_pFrame), 1.0f);
    // The shake runs in the frame that looks from the enemy to the attacker, in node space.
    CVector3 look = m_vAttackerPosition - m_vPosition;
    look.y = 0.0f;
    // An attacker straight above, below or at the same spot gives no heading, so the enemy's own
    // facing is used instead.
    if (LengthXZ(look) <= 0.0f) look = NodeAxis(this, 2);
    look = NormalizedOrUnchanged(look);
    // The part's matrix is relative to the node, which already carries the heading, so only the
    // difference is wanted: a look heading of 90 degrees with the enemy at 30 gives a base turn of
    // 60.
    const float fTurn = HeadingOf(look) - m_fHeading;
    CMatrix base;
    base.SetIdentity();
    base.SetRotation(1, fTurn);
    CMatrix shaken;
    pQuake->BuildMatrix(afOffsets, &shaken, &base);
    CMatrix inverse;
    // The inverse takes the base turn out again. If the shaken matrix equals the base, the product
    // is the identity, so the part is moved by the shake alone and not turned toward the attacker.
    inverse.SetInverse(&base);
    CMatrix shake;
    shake.SetProduct(&inverse, &shaken);
    // SetMatrix replaces the part's whole matrix, scale included. Without this factor a type 4
    // enemy would drop to scale 1 while it shakes.
    const float fScale = m_ui8Type == 4 ? 1.75f : 1.0f;
    CMatrix rest;
    rest.SetIdentity();
    rest.ScaleAxes(fScale, fScale, fScale);
    CMatrix placed;
    placed.SetProduct(&rest, &shake);
    pPart->SetMatrix(&placed);
}

// ---------------------------------------------------------------- strike spheres

void CKHkY6EnemyBase::CreateHitVolume(uint32_t a_ui32Index) {
    if (a_ui32Index >= m_ui8StrikeSphereCount || !m_ppStrikeSpheres || !m_pStrikeSphereDescs) return;
    auto* pSphere = dynamic_cast<CKDynBSphereProjectile*>(m_ppStrikeSpheres[a_ui32Index]);
    // A sphere already in the slot is reused and set up afresh. Otherwise one is taken from the
    // collision service, and if it has none to give the slot stays empty.
    if (!pSphere) {
        auto* pCollision = CKSrvCollision::Get();
        pSphere = pCollision ? pCollision->AllocProjectileSphere() : nullptr;
        if (!pSphere) return;
        m_ppStrikeSpheres[a_ui32Index] = pSphere;
    }
    const CKStrikeSphereDesc& desc = m_pStrikeSphereDescs[a_ui32Index];
    // A reused sphere may still hang under its former parent and has to leave it before it is
    // attached again.
    if (pSphere->m_pParent) pSphere->m_pParent->RemoveChild(pSphere);
    CVector3 at{0.0f, 0.0f, 0.0f};
    CKObject* pParent = nullptr;
    switch (desc.m_ui8AttachKind) {
        case 0: pParent = CKYellowPages::GetCommonSectorScene(); break;
        case 1: pParent = m_pNode; break;
        case 2: pParent = Part(this, desc.m_ui8AttachIndex); break;
        case 3: pParent = ExtraNode(this, desc.m_ui8AttachIndex); break;
        case 4:
            // The anchor attaches the sphere itself. pParent stays null on this path, so the
            // branch code below does not add it a second time.
            if (auto* pAnchor = dynamic_cast<CSGHotSpot*>(AnchorNode(this, desc.m_ui8AttachIndex))) {
                pAnchor->Attach(pSphere);
                pAnchor->GetWorldPosition(&at);
            }
            break;
        default: break;
    }
    if (auto* pBranch = dynamic_cast<CSGBranch*>(pParent)) {
        pBranch->AddChild(pSphere);
        NodeWorldPosition(pParent, &at);
    }
    if (pSphere->GetFrame()) {
        // The offset is written into the sphere's own modelling matrix, so it is relative to
        // whatever the sphere hangs from.
        const CVector3 offset = m_pStrikeSphereOffsets ? m_pStrikeSphereOffsets[a_ui32Index] : CVector3{0.0f, 0.0f, 0.0f};
        MatrixSetPos(pSphere->GetModellingMatrix(), &offset);
        pSphere->MarkChanged();
    }
    const float fRadius = m_pfStrikeSphereRadii ? m_pfStrikeSphereRadii[a_ui32Index] : 0.0f;
    // A missing, zero or negative radius becomes 0.001, so the sphere keeps a positive size.
    pSphere->m_fBoundingRadius = fRadius > 0.0f ? fRadius : 0.001f;
    pSphere->m_ui8Flags |= CKBoundingVolume::kFlagWanted | CKBoundingVolume::kFlagPoolSphere |
                           CKBoundingVolume::kFlagSwept | CKBoundingVolume::kFlagOwnReports;
    // Whoever is struck finds the attacker through this pointer, as ProcessContacts does with the
    // other volume's owner.
    pSphere->m_pOwner = this;
    pSphere->m_PreviousCentre = {0.0f, 0.0f, 0.0f};
    pSphere->m_CurrentCentre = at;
    pSphere->m_ui8Kind = static_cast<uint8_t>(desc.m_i32HitKind);
    pSphere->m_ui16HitFlags = desc.m_ui16HitFlags;
}

void CKHkY6EnemyBase::DestroyHitVolume(uint32_t a_ui32Index) {
    if (a_ui32Index >= m_ui8StrikeSphereCount || !m_ppStrikeSpheres) return;
    auto* pSphere = dynamic_cast<CKDynBSphereProjectile*>(m_ppStrikeSpheres[a_ui32Index]);
    // The slot is emptied first, so from here on ContactSphere returns null for this index and the
    // flag setters do nothing.
    m_ppStrikeSpheres[a_ui32Index] = nullptr;
    if (!pSphere) return;
    // Taken out of the scene before it goes back to the service, or the parent would keep a child
    // that may be handed to another user.
    if (pSphere->m_pParent) pSphere->m_pParent->RemoveChild(pSphere);
    CKSrvCollision::FreeProjectileSphere(pSphere);
}

// Needs a sphere in the slot. CreateHitVolume writes the flags anew from the description, so bits
// set here do not outlast the next creation.
void CKHkY6EnemyBase::SetHitVolumeFlags(uint32_t a_ui32Index, uint16_t a_ui16Flags) {
    if (auto* pSphere = ContactSphere(this, a_ui32Index))
        pSphere->m_ui16HitFlags = static_cast<uint16_t>(pSphere->m_ui16HitFlags | a_ui16Flags);
}

void CKHkY6EnemyBase::ClearHitVolumeFlags(uint32_t a_ui32Index, uint16_t a_ui16Flags) {
    if (auto* pSphere = ContactSphere(this, a_ui32Index))
        pSphere->m_ui16HitFlags = static_cast<uint16_t>(pSphere->m_ui16HitFlags & ~a_ui16Flags);
}

// ---------------------------------------------------------------- trails

void CKHkY6EnemyBase::StartTrail(uint32_t a_ui32Index, const CVector3* a_pFrom, const CVector3* a_pTo) {
    // A trail that is already armed is left alone; StopTrail has to set it back to 255 before it
    // can start again.
    if (a_ui32Index >= m_ui8TrailCount || !m_pui8TrailArmed || m_pui8TrailArmed[a_ui32Index] != 255) return;
    // The bound keeps n at 254 or less, so a stored node index cannot be mistaken for the idle
    // mark 255.
    for (uint32_t n = 0; n < 255; ++n) {
        CKTrailNodeInterface* pNode = ContactTrailNode(this, a_ui32Index, n);
        if (!pNode) return;
        // A node that is still active is skipped and a later one is used. If the nodes run out,
        // the trail stays idle.
        if (pNode->IsTrailActive()) continue;
        // The ends go in before the node is switched on, so it does not begin at the place of its
        // last use.
        pNode->SetTrailEnds(a_pFrom, a_pTo);
        pNode->SetTrailActive(true, pNode->GetSavedLength());
        pNode->ResetTrail();
        m_pui8TrailArmed[a_ui32Index] = static_cast<uint8_t>(n);
        return;
    }
}

void CKHkY6EnemyBase::StopTrail(uint32_t a_ui32Index) {
    if (a_ui32Index >= m_ui8TrailCount || !m_pui8TrailArmed) return;
    const uint8_t ui8Armed = m_pui8TrailArmed[a_ui32Index];
    if (ui8Armed == 255) return;
    if (CKTrailNodeInterface* pNode = ContactTrailNode(this, a_ui32Index, ui8Armed))
        pNode->SetTrailActive(false, pNode->GetSavedLength());
    // Marked idle even when the node was not found, so the trail can be started again.
    m_pui8TrailArmed[a_ui32Index] = 255;
}

// Moves the node that StartTrail armed; on an idle trail it does nothing.
void CKHkY6EnemyBase::SetTrailSegment(uint32_t a_ui32Index, const CVector3* a_pFrom, const CVector3* a_pTo) {
    if (a_ui32Index >= m_ui8TrailCount || !m_pui8TrailArmed || m_pui8TrailArmed[a_ui32Index] == 255) return;
    if (CKTrailNodeInterface* pNode = ContactTrailNode(this, a_ui32Index, m_pui8TrailArmed[a_ui32Index]))
        pNode->SetTrailEnds(a_pFrom, a_pTo);
}

// One entry for three requests: a_bStart false stops the trail whatever a_bMove says, both true
// moves its ends, and a_bStart alone starts it.
void CKHkY6Enemy::StrikeWithTrail(uint32_t a_ui32Trail, bool a_bStart, bool a_bMove) {
    if (!a_bStart) {
        StopTrail(a_ui32Trail);
        if (a_ui32Trail == 0) m_ui32Flags &= ~ENEMY_TRAIL0;
        return;
    }
    const bool bLight = m_ui8Type == 0 || m_ui8Type == 4;
    // Numbers of the two anchors the trail is stretched between. Trails 1 and 2 use other anchors
    // for types 0 and 4 than for the remaining types; trail 0 has one pair for all.
    uint32_t ui32From = 8, ui32To = 7;
    if (a_ui32Trail == 1) ui32From = bLight ? 14 : 11, ui32To = bLight ? 15 : 12;
    if (a_ui32Trail == 2) ui32From = bLight ? 16 : 13, ui32To = bLight ? 17 : 14;
    CVector3 from = m_vPosition, to = m_vPosition;
    AnchorWorldPosition(this, ui32From, &from);
    AnchorWorldPosition(this, ui32To, &to);
    if (a_bMove) {
        SetTrailSegment(a_ui32Trail, &from, &to);
        return;
    }
    StartTrail(a_ui32Trail, &from, &to);
    // The steps below belong to trail 0 and run even if StartTrail found it already armed. Later
    // updates of the same strike must therefore pass a_bMove, or the effect and the voice would
    // play again.
    if (a_ui32Trail != 0) return;
    m_ui32Flags |= ENEMY_TRAIL0;
    FireKnockOutEffect();
    PlayThrownVoice();
    HandOverZoneTarget(true);
    SetBeacon(false);
}

// ---------------------------------------------------------------- effects

void CKHkY6Enemy::EmitHitEffect(uint32_t a_ui32Kind, const CVector3* a_pPosition, const CVector3* a_pDirection,
                                bool a_bFlag) {
    if (a_ui32Kind >= m_ui8EmitterCount || !m_ppEmitters || !a_pPosition) return;
    auto* pEmitter = dynamic_cast<CKParticlesNodeInterface*>(m_ppEmitters[a_ui32Kind]);
    // An emitter whose point list is full drops the request instead of replacing an older point.
    if (!pEmitter || pEmitter->GetEmissionPointCount() >= CKParticlesNodeInterface::kMaxEmissionPoints) return;
    CVector3 local{0.0f, 0.0f, 0.0f};
    // Emission points are handed over in the emitter's local space, while callers give world
    // positions.
    pEmitter->WorldToLocal(a_pPosition, &local);
    const CVector3 none{0.0f, 0.0f, 0.0f};
    // A missing direction becomes the zero vector. If the point is refused, flags and emission are
    // left as they were.
    if (!pEmitter->AddEmissionPoint(&local, a_pDirection ? a_pDirection : &none)) return;
    pEmitter->SetFlags(CKParticlesNodeInterface::kFlagPointsChanged | (a_bFlag ? CKParticlesNodeInterface::kFlagBurst : 0u));
    pEmitter->SetEmitting(true);
    pEmitter->SetEmitterFlags(CKParticlesNodeInterface::kEmitterActive | CKParticlesNodeInterface::kEmitterEmit, true);
}

// Plays at the point of the last contact ProcessContacts stored, so it has to be fired before
// another contact overwrites it.
void CKHkY6Enemy::FireHitEffect() { ContactFireEffect(this, Effect(this, EFFECT_HIT), m_vHitPoint); }

void CKHkY6Enemy::FireKnockOutEffect() { ContactFireEffect(this, Effect(this, EFFECT_KNOCK_OUT), m_vPosition); }

void CKHkY6Enemy::FireLandingEffect() {
    ContactFireEffect(this, Effect(this, EFFECT_LANDING), m_vPosition);
    // The landing sound depends on the type: 31 for types 0 and 4, 26 for types 1 and 3, none for
    // type 2.
    if (m_ui8Type == 0 || m_ui8Type == 4) PlaySound(31, true, false, 1.0f, nullptr);
    if (m_ui8Type == 1 || m_ui8Type == 3) PlaySound(26, true, false, 1.0f, nullptr);
}

void CKHkY6Enemy::FireShieldBreakEffect() {
    // Preset to the enemy's position, then meant to be replaced by that of anchor 6.
    CVector3 at = m_vPosition;
    AnchorWorldPosition(this, 6, &at);
    ContactFireEffect(this, Effect(this, EFFECT_SHIELD_BREAK), at);
}

void CKHkY6Enemy::FireGoneEffect() { ContactFireEffect(this, Effect(this, EFFECT_GONE), NodeWorldPositionOr(this)); }

// ---------------------------------------------------------------- sounds

void CKHkY6Enemy::PlaySound(uint32_t a_ui32Index, bool a_bFlag, bool a_bLoop, float a_fPitch, CKObject* a_pFollow) {
    CKSound* pSound = Sound(this, a_ui32Index);
    if (!pSound) return;
    pSound->AttachTo(a_pFollow ? a_pFollow : m_pNode);
    // The sound object keeps its settings between calls, so the bit is cleared as well as set;
    // otherwise an earlier request would show through in this one.
    pSound->m_ui32Flags = a_bFlag ? pSound->m_ui32Flags | CKSound::MULTI_INSTANCE
                                  : pSound->m_ui32Flags & ~static_cast<uint32_t>(CKSound::MULTI_INSTANCE);
    pSound->SetLoop(a_bLoop);
    pSound->SetPitch(a_fPitch);
    pSound->Play(0.0f);
}

void CKHkY6Enemy::StopSound(uint32_t a_ui32Index) {
    if (CKSound* pSound = Sound(this, a_ui32Index)) pSound->Stop(false);
}

void CKHkY6Enemy::StopAllSounds() {
    CKSoundDictionaryID* pList = SoundList(this);
    if (!pList || !pList->m_ppSounds) return;
    // Tests before it decrements, so the unsigned index runs from count - 1 down to 0 and an empty
    // list is skipped without wrapping.
    for (uint32_t i = pList->m_ui32Count; i-- > 0;)
        if (pList->m_ppSounds[i]) pList->m_ppSounds[i]->Stop(false);
}

// Returns an index for PlaySound, or 0 when type and behaviour match no row, for example type 0
// with behaviour 3. STATE_WIND_UP picks one of the wind-up sounds; any other kind gives the strike
// sound.
uint32_t CKHkY6Enemy::ChooseAttackSound(uint32_t a_ui32Kind) {
    // A 15-bit number shifted by 13 leaves 0 to 3, so each wind-up has four variants placed just
    // before its strike sound: 16 to 19, then 20. For type 0 with behaviour 2, a draw of 20000
    // gives variant 2 and sound 28.
    const uint32_t ui32Variant = CKRandom15::Next() >> 13;
    const uint32_t ui32Kind = BehaviourKind(this);
    uint32_t ui32WindUp = 0, ui32Strike = 0;
    const bool bLight = m_ui8Type == 0 || m_ui8Type == 4;
    const bool bHeavy = m_ui8Type == 1 || m_ui8Type == 3;
    // Types 0 and 4 and types 1 and 3 use the same two sound sets, but with behaviours 0 and 1
    // swapped. Type 2 takes the first set whatever its behaviour.
    if ((bLight && ui32Kind == 1) || (bHeavy && ui32Kind == 0) || m_ui8Type == 2) ui32WindUp = 16, ui32Strike = 20;
    if ((bLight && ui32Kind == 0) || (bHeavy && ui32Kind == 1)) ui32WindUp = 21, ui32Strike = 25;
    if (bLight && ui32Kind == 2) ui32WindUp = 26, ui32Strike = 30;
    if (ui32WindUp == 0) return 0;
    return a_ui32Kind == STATE_WIND_UP ? ui32WindUp + ui32Variant : ui32Strike;
}

// Picks one of four voices, 9 to 12, by the same shift as in ChooseAttackSound.
void CKHkY6Enemy::PlayThrownVoice() { PlaySound(9 + (CKRandom15::Next() >> 13), true, false, 1.0f, nullptr); }
