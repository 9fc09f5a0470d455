// The hero's contacts: what its collision bodies touch, the touch reactions of the objects
// touched, the push-out that keeps the hero out of what it touches, and its bodies'
// attachment, activation and flags.
#include <cfloat>
#include <cmath>

#include "collision/service/CCollisionQuery.h"
#include "collision/service/CollisionPassRecords.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/TimedContacts.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/interfaces/CKContactOwnerInterface.h"

namespace {

// Flag bits of a collision body.
constexpr uint16_t kBodyCounts = 1u << 8;         // classified and pushed out
constexpr uint16_t kBodyTouchReactive = 1u << 9;  // asked for a touch reaction
constexpr uint16_t kBodyPushesInFull = 1u << 13;  // on the other body; on an own body: pushes only against kind 1
constexpr uint16_t kOwnBodyFlagged = 0x6e;        // an own body whose new contacts are reported
// Contact kinds of the other body.
constexpr uint8_t kKindObstacle = 1;
constexpr uint8_t kKindEnemy = 2;
constexpr uint8_t kKindHero = 3;
// How long a touch that lasts waits before it reacts again.
constexpr float kTouchRepeat = 1.0f;
// Stands in for a computed sweep radius of zero or less, and for a negative radius asked of
// AttachToHotSpot.
constexpr float kMinBodyRadius = 0.001f;

// Returns the address of the slot, not its content, so a list function can change the head kept in
// the hero's array.
CKTimedContact** TouchList(void* (&a_apLists)[2]) { return reinterpret_cast<CKTimedContact**>(&a_apLists[0]); }
CKTimedContact** FlaggedList(void* (&a_apLists)[2]) { return reinterpret_cast<CKTimedContact**>(&a_apLists[1]); }

bool HasSpeed(const CKHkY6HeroBase& a_Hero) { return a_Hero.m_fSpeed != 0.0f || a_Hero.m_fVerticalSpeed != 0.0f; }

// An enemy's displacement of the frame is not zero (an owner that does not say stands).
bool OwnerMoves(CKObject* a_pOwner) {
    // The cast of a null owner gives null, so a body without an owner counts as standing.
    auto* pMoving = dynamic_cast<CKContactOwnerInterface*>(a_pOwner);
    const CVector3* pDisplacement = pMoving ? pMoving->GetFrameDisplacement() : nullptr;
    return pDisplacement && !IsZero(*pDisplacement);
}

using Yield = CKHkY6Hero::EContactYield;

}  // namespace

// Clamps before the cast because converting a float outside 0 to 255 to uint8_t is undefined: 200
// lives at scale 1.5 give 300, returned as 255.
uint8_t CKHkY6Hero::ScaleLivesLost(uint8_t a_ui8Lives, float a_fScale) {
    // Half goes to the even neighbour: 2.5 costs 2 lives, 1.5 costs 2.
    const float fScaled = std::nearbyint(static_cast<float>(a_ui8Lives) * a_fScale);
    return fScaled <= 0.0f ? 0 : fScaled >= 255.0f ? 255 : static_cast<uint8_t>(fScaled);
}

// ---------------------------------------------------------------- the contact step

void CKHkY6HeroBase::UpdateContacts(CKTimer* a_pFrame) { static_cast<CKHkY6Hero*>(this)->StepContacts(a_pFrame); }

// Walks the contact reports of the hero's bodies, lets ClassifyContact gather the corrections,
// then moves the bodies and leaves the total in m_aPushOuts[0]. Overlaps are summed there
// directly, while the pull-back and slide of the earliest swept contact travel through locals
// until the loop is done.
void CKHkY6Hero::StepContacts(CKTimer* a_pFrame) {
    if (TestFlag(MOTION, 5) || TestFlag(OPTION, 21)) return;
    // Comes before the body count is checked, so this touch also reaches a hero without bodies. No
    // body is passed with it.
    if (TestFlag(OPTION, 4)) OnTouchObject(m_pContactObjectA, &m_ContactPointA, nullptr, false);
    const uint8_t ui8Bodies = m_pGroup && m_ppCollisionBodies ? m_pGroup->GetCollisionBodyCount(m_ui8HeroIndex) : 0;
    // Leaving here also skips the update of both timed contact lists for this frame.
    if (ui8Bodies == 0) return;

    // Shared by all bodies of the hero, so the earliest swept contact of the whole hero wins, not
    // one per body.
    float fNearest = FLT_MAX;
    CVector3 pullBack{0.0f, 0.0f, 0.0f}, slide{0.0f, 0.0f, 0.0f};
    // An alias of the member that ClassifyContact adds overlaps to, so after the loop it already
    // holds their sum.
    CVector3& pushOut = m_aPushOuts[0];
    for (uint8_t i = 0; i < ui8Bodies; ++i) {
        auto* pBody = dynamic_cast<CKBoundingVolume*>(m_ppCollisionBodies[i]);
        if (!pBody) continue;
        for (auto* pContact = static_cast<CCollisionQuery*>(pBody->m_pReportList); pContact;
             pContact = pContact->GetNext()) {
            CKBoundingVolume* pFirst = pContact->GetVolume();
            // A report may name the hero's body first or second. The order is kept because it
            // decides the sign of the push in ClassifyContact.
            const bool bOwnFirst = pFirst && pFirst->m_pOwner == this;
            CKBoundingVolume* pOwn = bOwnFirst ? pFirst : pContact->GetOtherVolume();
            CKBoundingVolume* pOther = bOwnFirst ? pContact->GetOtherVolume() : pFirst;
            if (pOwn && pOther) ClassifyContact(a_pFrame, pContact, pOwn, pOther, bOwnFirst, &fNearest, &pullBack, &slide);
            OnContactNode(pContact, pOwn, pOther);
        }
    }
    // The bodies move by overlap plus pull-back, and the slide joins the push-out only afterwards.
    // With overlap (0.1, 0, 0), pull-back (0, 0, -0.3) and slide (0.2, 0, 0), the bodies move by
    // (0.1, 0, -0.3) and the push-out ends as (0.3, 0, -0.3).
    pushOut = pushOut + pullBack;
    if (!IsZero(pushOut)) MoveBodies(pushOut);
    pushOut = pushOut + slide;
    // Both lists are updated after the loop, when this frame's contacts have been entered. The
    // touch list gets the timer for its repeat time; the flagged entries are added with both times
    // unset and get none.
    UpdateTimedContacts(TouchList(m_apContactLists), a_pFrame);
    UpdateTimedContacts(FlaggedList(m_apContactLists), nullptr);
}

// Works in three stages: report the contact, ask for a touch reaction, then work out a push. The
// early returns below end just the push stage, so a body that does not push can still be reported
// and still react.
void CKHkY6Hero::ClassifyContact(CKTimer* a_pFrame, CCollisionQuery* a_pContact, CKBoundingVolume* a_pOwn,
                                 CKBoundingVolume* a_pOther, bool a_bOwnFirst, float* a_pfNearest,
                                 CVector3* a_pPullBack, CVector3* a_pSlide) {
    CKObject* pOtherOwner = a_pOther->m_pOwner;
    const CVector3 point = *a_pContact->GetPoint();
    // A body that stays in contact is reported on the first frame only.
    if ((a_pOwn->m_ui16HitFlags & kOwnBodyFlagged) &&
        AddTimedContact(FlaggedList(m_apContactLists), a_pOther, pOtherOwner, kTimedContactUnset, kTimedContactUnset)) {
        // There is room for one contact, so a later new one in the same frame replaces it.
        m_pContactObjectB = a_pOther;
        m_ContactPointB = point;
        SetFlag(MOTION, 25, true);
    }
    // Two bodies of one owner touched together react once; a lasting touch every second.
    if ((a_pOther->m_ui16HitFlags & kBodyTouchReactive) &&
        AddTimedContact(TouchList(m_apContactLists), a_pOther, pOtherOwner, kTimedContactUnset, kTouchRepeat) &&
        AcceptsContact(a_pFrame, a_pOther))
        OnTouchObject(pOtherOwner, &point, a_pOther, false);

    const uint8_t ui8Kind = a_pOther->m_ui8Kind;
    if (!(a_pOther->m_ui16HitFlags & kBodyCounts)) return;
    // Under this hold bit the contact is recorded before the own-body test below, so a body that
    // is then skipped still sets its MOTION bit. The owner is stored for obstacles too, which
    // YieldTo does not do.
    if (TestFlag(HOLD, 2)) {
        if (ui8Kind == kKindObstacle) SetFlag(MOTION, 20, true);
        if (ui8Kind == kKindEnemy) SetFlag(MOTION, 19, true);
        if (ui8Kind == kKindHero) SetFlag(MOTION, 21, true);
        m_pContactOwner = pOtherOwner;
    }
    if ((a_pOwn->m_ui16HitFlags & kBodyPushesInFull) && ui8Kind != kKindObstacle) return;

    // YieldTo also sets the MOTION contact bits, so it must run even when the answer is PASS.
    const Yield eYield = YieldTo(a_pOther);
    if (eYield == Yield::PASS) return;

    CVector3 v{0.0f, 0.0f, 0.0f};
    // A contact with a depth is an overlap to push out of; one without is treated as a hit along
    // the sweep.
    const bool bOverlap = a_pContact->HasAllContactFlags(CKCollisionContact::kDepth);
    if (bOverlap) {
        if (a_pContact->HasAllContactFlags(CKCollisionContact::kNormal)) {
            const CVector3& n = *a_pContact->GetNormal();
            // The normal is read as pointing from the first body to the second, so the sign
            // follows the hero's place in the pair. With depth 0.2 and normal (1, 0, 0), an own
            // first body gets (-0.2, 0, 0), an own second body (0.2, 0, 0).
            const float d = a_bOwnFirst ? -a_pContact->GetDepth() : a_pContact->GetDepth();
            // The push stays horizontal and is not lengthened to make up for the lost height:
            // depth 0.5 on normal (0.6, 0.8, 0) pushes by 0.3.
            v = {d * n.x, 0.0f, d * n.z};
            const float fLength = std::sqrt(v.x * v.x + v.z * v.z);
            const CVector3 u = fLength > 0.0f ? CVector3{v.x / fLength, 0.0f, v.z / fLength} : v;
            // With a unit facing this is the cosine between heading and push. Head-on it is -1, so
            // a kPushSpeedLoss of 50 halves the speed; at -0.5 a quarter is lost. Several overlaps
            // in one frame multiply their losses.
            const float fAgainst = m_Facing.x * u.x + m_Facing.y * u.y + m_Facing.z * u.z;
            // Walking into what pushes back loses speed; walking along it loses none.
            if (fAgainst < 0.0f)
                m_fSpeed *= 1.0f + fAgainst * static_cast<float>(m_Tuning.Byte(kPushSpeedLoss)) * 0.01f;
        }
    } else {
        // Contacts handled later in this frame already see the zero speed, which YieldTo asks for
        // through HasSpeed.
        if (ui8Kind != kKindHero) m_fSpeed = 0.0f;
        auto* pSphere = dynamic_cast<CKDynamicBoundingSphere*>(a_pOwn);
        const float t = a_pContact->GetTime();
        *a_pSlide = {0.0f, 0.0f, 0.0f};
        // The strict comparison keeps the first of two contacts with equal times. The sphere is
        // needed for its displacement; other volumes give no pull-back.
        if (a_pContact->HasAllContactFlags(CKCollisionContact::kTime) && t < *a_pfNearest && pSphere) {
            *a_pfNearest = t;
            // The untravelled part of the sweep, backwards.
            v = pSphere->m_Displacement * (t - 1.0f);
            // A displacement of (2, 1, 0) hit at time 0.25 gives (-1.5, -0.75, 0) above; without
            // the height, (-1.5, 0, 0) takes back the last three quarters of the horizontal way.
            v.y = 0.0f;
            if (a_pContact->HasAllContactFlags(CKCollisionContact::kNormal)) {
                // The slide is the untravelled way minus its part along the normal. For r (1.5, 0,
                // 0) and n (0.6, 0, 0.8) the dot product is 0.9, which leaves (0.96, 0, -0.72), at
                // right angles to n.
                const CVector3 r{-v.x, 0.0f, -v.z};
                const CVector3 n{a_pContact->GetNormal()->x, 0.0f, a_pContact->GetNormal()->z};
                const float fDot = n.x * r.x + n.z * r.z;
                *a_pSlide = {r.x - n.x * fDot, 0.0f, r.z - n.z * fDot};
            }
        }
    }
    if (eYield == Yield::HALVED) v = v * 0.5f;
    // A swept contact that was not the nearest arrives here with zero, so it leaves the stored
    // pull-back alone.
    if (IsZero(v)) return;
    // Overlaps add up, but a pull-back replaces the previous one, since it comes from an earlier
    // hit on the sweep.
    if (bOverlap)
        m_aPushOuts[0] = m_aPushOuts[0] + v;
    else
        *a_pPullBack = v;
}

// Decides how much of a push the hero takes and records the contact on the way. The MOTION bits
// and the owner are set before a PASS for enemies and heroes, so other code sees contacts that do
// not push.
CKHkY6Hero::EContactYield CKHkY6Hero::YieldTo(CKBoundingVolume* a_pOther) {
    CKObject* pOwner = a_pOther->m_pOwner;
    const bool bInFull = (a_pOther->m_ui16HitFlags & kBodyPushesInFull) != 0;
    switch (a_pOther->m_ui8Kind) {
        // Obstacles push even under MOTION bit 6, and they leave m_pContactOwner as it was.
        case kKindObstacle: SetFlag(MOTION, 20, true); return Yield::PUSH;
        case kKindEnemy:
            SetFlag(MOTION, 19, true);
            m_pContactOwner = pOwner;
            if (TestFlag(MOTION, 6)) return Yield::PASS;
            if (bInFull) return Yield::PUSH;
            // A hero that stands still is not pushed by an enemy.
            if (!HasSpeed(*this)) return Yield::PASS;
            // A self-led hero shares the overlap with a moving enemy and gives way in full to a
            // standing one. A follower passes through a moving enemy and takes half from a
            // standing one.
            if (IsSelfLed()) return OwnerMoves(pOwner) ? Yield::HALVED : Yield::PUSH;
            return OwnerMoves(pOwner) ? Yield::PASS : Yield::HALVED;
        case kKindHero: {
            SetFlag(MOTION, 21, true);
            m_pContactOwner = pOwner;
            if (TestFlag(MOTION, 6)) return Yield::PASS;
            if (bInFull) return Yield::PUSH;
            auto* pOther = dynamic_cast<CKHkY6HeroBase*>(pOwner);
            if (!pOther) return Yield::PASS;
            // Followers make way for the self-led heroes, and two of a kind share the overlap.
            if (IsSelfLed()) {
                if (pOther->IsSelfLed()) return Yield::HALVED;
                // Mirrors the follower's last case below: where this side takes half, the follower
                // takes half, and where this side passes, the follower takes it all. The two
                // shares then add up to one overlap.
                return HasSpeed(*this) && !HasSpeed(*pOther) ? Yield::HALVED : Yield::PASS;
            }
            if (TestFlag(HOLD, 7) || TestFlag(MOTION, 18)) return Yield::PASS;
            if (!pOther->IsSelfLed()) return Yield::HALVED;
            return !HasSpeed(*this) && HasSpeed(*pOther) ? Yield::HALVED : Yield::PUSH;
        }
        default: return Yield::PASS;
    }
}

// ---------------------------------------------------------------- touch reactions

void CKHkY6Hero::OnTouchObject(CKObject* a_pObject, const CVector3* a_pPoint, CKObject* a_pBody,
                               bool a_bTakeAllLives) {
    if (!a_pObject) return;
    m_pTouchedObject = a_pObject;
    m_TouchPoint = a_pPoint ? *a_pPoint : CVector3{0.0f, 0.0f, 0.0f};
    // The touched object fills this record in while it handles the message; the rest of the method
    // acts on what it wrote there.
    CKHitQuery reaction(this, a_pBody);
    a_pObject->HandleMessage(CKHitQuery::kMessage, &reaction);
    // The scale serves one reaction and then returns to 1, even if the protection below cancels
    // that reaction. Three lives at 0.5 make 1.5, which rounds to 2.
    if (m_fTouchScale != 1.0f) {
        reaction.m_Push = reaction.m_Push * m_fTouchScale;
        reaction.m_ui8LivesLost = ScaleLivesLost(reaction.m_ui8LivesLost, m_fTouchScale);
        m_fTouchScale = 1.0f;
    }
    const bool bProtected = TestFlag(MOTION, 26) || TestFlag(OPTION, 2);
    if (bProtected && !reaction.m_ui8Forced) return;
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    const uint8_t ui8Lives = pGame ? pGame->GetLives(m_ui8HeroIndex) : 0;
    // Comes after the scaling, so a scale cannot reduce a touch that takes all lives. Without a
    // game manager the count is 0.
    if (a_bTakeAllLives) reaction.m_ui8LivesLost = ui8Lives;
    SetFlag(MOTION, 30, true);
    // A holder keeps a hero that the touch does not kill only when it asked to (status bit 20).
    if (!TestFlag(STATUS, 20) || (pGame && ui8Lives <= reaction.m_ui8LivesLost)) NotifyHolderOfRelease();
    KnockBack(reaction.m_SourcePoint, reaction.m_Push, reaction.m_i32FacingMode, true);
    // A forced reaction on a protected hero pushes it but costs no lives.
    if (pGame && reaction.m_ui8LivesLost && !bProtected) pGame->LoseLives(reaction.m_ui8LivesLost, m_ui8HeroIndex, true);
}

// ---------------------------------------------------------------- bodies

void CKHkY6HeroBase::UpdateBodyRadii() {
    if (TestFlag(STATUS, 16)) return;
    const uint8_t ui8Bodies = m_pGroup && m_ppCollisionBodies ? m_pGroup->GetCollisionBodyCount(m_ui8HeroIndex) : 0;
    const uint8_t ui8Sweep = m_pGroup ? m_pGroup->GetSweepBodyIndex(m_ui8HeroIndex) : kNone;
    // The sweep body reaches as far as the hero moved this frame.
    if (ui8Sweep < ui8Bodies && m_pfBodyRadiusOffsets)
        if (auto* pBody = dynamic_cast<CKBoundingVolume*>(m_ppCollisionBodies[ui8Sweep])) {
            // A move of 0.3 with an offset of 0.5 gives 0.8. An offset of -0.4 would give -0.1,
            // which becomes kMinBodyRadius.
            const float fRadius = Vector3Length(&m_Displacement) + m_pfBodyRadiusOffsets[ui8Sweep];
            pBody->m_fBoundingRadius = fRadius > 0.0f ? fRadius : kMinBodyRadius;
        }
    UpdateAttachmentsSpecific();
}

// A zero move is not idle: it still ends the spheres' sweep by clearing their displacement and
// previous centre.
void CKHkY6Hero::MoveBodies() { MoveBodies(CVector3{0.0f, 0.0f, 0.0f}); }

void CKHkY6Hero::MoveBodies(const CVector3& a_Displacement) {
    const uint8_t ui8Bodies = m_pGroup && m_ppCollisionBodies ? m_pGroup->GetCollisionBodyCount(m_ui8HeroIndex) : 0;
    for (uint8_t i = 0; i < ui8Bodies; ++i) {
        auto* pSphere = dynamic_cast<CKDynamicBoundingSphere*>(m_ppCollisionBodies[i]);
        if (!pSphere) continue;
        // Taken as a value before the centres are written, since GetCentre returns a pointer.
        const CVector3 at = *pSphere->GetCentre() + a_Displacement;
        pSphere->m_Displacement = {0.0f, 0.0f, 0.0f};
        // Equal centres and a zero displacement make this a placement, not a sweep, so the
        // correction itself is not read as movement.
        pSphere->m_PreviousCentre = at;
        pSphere->m_CurrentCentre = at;
    }
}

// The index picks the world, the hero's node or a hot spot. If the hot spot cannot be resolved,
// the method returns before the radius is touched; a zero radius keeps the present one.
void CKHkY6Hero::AttachToHotSpot(CKObject* a_pVolume, int32_t a_i32Index, float a_fRadius) {
    auto* pVolume = dynamic_cast<CKBoundingVolume*>(a_pVolume);
    if (!pVolume) return;
    if (a_i32Index == kAttachToWorld) {
        srv_collision::AttachVolume(pVolume, nullptr);
    } else if (a_i32Index == kAttachToNode) {
        if (m_pNode && pVolume->m_pParent != m_pNode) srv_collision::AttachVolume(pVolume, m_pNode);
    } else {
        // The range is checked before narrowing, as 256 would otherwise turn into index 0.
        CSGHotSpot* pHotSpot = a_i32Index >= 0 && a_i32Index <= 0xFF ? GetAttachNode(static_cast<uint8_t>(a_i32Index))
                                                                    : nullptr;
        if (!pHotSpot || !pHotSpot->m_pTarget) return;
        // Both parent and bone are compared, because hot spots on the same target can differ in
        // their bone alone.
        if (pVolume->m_pParent != pHotSpot->m_pTarget || pVolume->m_ui8BoneIndex != pHotSpot->m_ui8BoneIndex) {
            srv_collision::AttachVolume(pVolume, pHotSpot->m_pTarget);
            pVolume->m_ui8BoneIndex = pHotSpot->m_ui8BoneIndex;
        }
    }
    if (a_fRadius > 0.0f)
        pVolume->m_fBoundingRadius = a_fRadius;
    else if (a_fRadius < 0.0f)
        pVolume->m_fBoundingRadius = kMinBodyRadius;
}

void CKHkY6Hero::SetVolumeActive(CKObject* a_pVolume, bool a_bOn) {
    if (a_bOn)
        srv_collision::ActivateVolume(a_pVolume);
    else
        srv_collision::DeactivateVolume(a_pVolume);
}

void CKHkY6Hero::SetVolumeFlags(CKObject* a_pVolume, uint16_t a_ui16Mask, bool a_bOn) {
    auto* pVolume = dynamic_cast<CKBoundingVolume*>(a_pVolume);
    if (!pVolume) return;
    // Bits outside the mask keep their value: 0x0300 with mask 0x0100 switched off leaves 0x0200.
    pVolume->m_ui16HitFlags =
        static_cast<uint16_t>(a_bOn ? pVolume->m_ui16HitFlags | a_ui16Mask : pVolume->m_ui16HitFlags & ~a_ui16Mask);
}
