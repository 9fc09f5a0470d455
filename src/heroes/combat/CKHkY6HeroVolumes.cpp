// The hero's collision volumes in a fight: their loaded sizes, the attack volume that the
// strike animations arm at their hot spots, the contacts a hero ignores or bounces off, and
// what a hold does to the volumes.
#include <cmath>

#include "collision/volumes/CKAACylinder.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/CKHook.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroHolderClasses.h"

namespace {

using Hero = CKHkY6Hero;

// Replaces a loaded sphere radius of zero or less. Cylinders take their loaded radius as it is.
constexpr float kVolumeMinRadius = 0.001f;
// The collision flag that lets the hero pass through what it touches.
constexpr uint16_t kVolumePassThrough = 0x2000;
// Combat flag bits.
constexpr uint32_t kVolumeArming = 30;
constexpr uint32_t kVolumeSpinArmed = 31;
// The attack volume, the volume the hand hot spot carries and identity 0's second strike volume.
constexpr uint8_t kAttackBody = 6;
// The identity that does not fight has its attack volume at index 2, which is an ordinary body for
// the others.
constexpr uint8_t kAttackBodyNoFight = 2;
constexpr uint8_t kHandBody = 5;
constexpr uint8_t kSecondStrikeBody = 7;
// Tuning values: the animation 41 and 51 radii, the spin windows.
constexpr int kAirAttackRadius = 7;
constexpr int kCatchRadius = 27;
constexpr int kSpinWindow1 = 24;
constexpr int kSpinWindow2 = 25;
// Both ends count: a window starting at 0.3 covers 0.3 to 0.4.
constexpr float kSpinWindowLength = 0.1f;
// Above a bar the hand volume floats this high over the bar's point.
constexpr float kBarHandHeight = 1.0f;
// The bounce off an enemy met head-on: horizontal speed, vertical speed, braking.
constexpr float kBounceSpeed = 5.0f;
// Handed to StartLeap as the z of the speeds, which becomes the stored move's acceleration.
constexpr float kBounceBraking = 15.0f;

// False for a hero without a holder, so callers need not test for one first.
bool HeldByKind(const Hero* a_pHero, uint32_t a_ui32ClassId) {
    return a_pHero->m_pHolder && a_pHero->m_pHolder->IsKindOf(a_ui32ClassId);
}

bool InWindow(float a_fTime, float a_fStart) { return a_fTime >= a_fStart && a_fTime <= a_fStart + kSpinWindowLength; }

}  // namespace

// Null for an index past the hero's body count, and for every index while the group or the body
// array is missing.
CKObject* CKHkY6Hero::GetCollisionBody(uint8_t a_ui8Index) const {
    const uint8_t ui8Bodies = m_pGroup && m_ppCollisionBodies ? m_pGroup->GetCollisionBodyCount(m_ui8HeroIndex) : 0;
    return a_ui8Index < ui8Bodies ? m_ppCollisionBodies[a_ui8Index] : nullptr;
}

// ---------------------------------------------------------------- loaded sizes

void CKHkY6Hero::ResetRuntimeSpecific() {
    const uint8_t ui8Bodies = m_pGroup && m_ppCollisionBodies ? m_pGroup->GetCollisionBodyCount(m_ui8HeroIndex) : 0;
    // Without loaded radii the sizes stay as they are, but the volumes are still switched on and
    // off below.
    for (uint8_t i = 0; i < ui8Bodies && m_pfBodyRadiusOffsets; ++i) {
        const float fLoaded = m_pfBodyRadiusOffsets[i];
        const float fRadius = fLoaded > 0.0f ? fLoaded : kVolumeMinRadius;
        // Both centres go to the hero with no displacement, so the sphere keeps no movement from
        // before the reset.
        if (auto* pDynamic = dynamic_cast<CKDynamicBoundingSphere*>(m_ppCollisionBodies[i])) {
            pDynamic->m_fBoundingRadius = fRadius;
            pDynamic->m_Displacement = {0.0f, 0.0f, 0.0f};
            pDynamic->m_PreviousCentre = m_Position;
            pDynamic->m_CurrentCentre = m_Position;
        } else if (auto* pSphere = dynamic_cast<CKBoundingSphere*>(m_ppCollisionBodies[i])) {
            pSphere->m_fBoundingRadius = fRadius;
        } else if (auto* pCylinder = dynamic_cast<CKAACylinder*>(m_ppCollisionBodies[i])) {
            const float h = 0.5f * GetDefaultHeight();
            pCylinder->m_fRadius = fLoaded;
            pCylinder->m_fHalfHeight = h;
            // The sphere around the cylinder must reach its rim: a radius of 3 and a half height
            // of 4 give 5.
            pCylinder->m_fBoundingRadius = std::sqrt(fLoaded * fLoaded + h * h);
            // Standing on its base: the cylinder's centre is half its height up.
            pCylinder->GetModellingMatrix()->m_Pos = {0.0f, h, 0.0f};
            pCylinder->MarkChanged();
        }
    }
    if (m_i32Identity == kIdentityNoFight) {
        SetVolumeActive(GetCollisionBody(0), true);
        SetVolumeActive(GetCollisionBody(1), true);
        SetVolumeActive(GetCollisionBody(kAttackBodyNoFight), false);
        return;
    }
    // Bodies 0 to 5 are on from the start. The attack volume stays off until an animation arms it.
    for (uint8_t i = 0; i < kAttackBody; ++i) SetVolumeActive(GetCollisionBody(i), true);
    SetVolumeActive(GetCollisionBody(kAttackBody), false);
    // Puts the hand volume back on its hot spot, which also undoes the placing over a bar done by
    // OnHoldBegin.
    AttachToHotSpot(GetCollisionBody(kHandBody), kHandBody, 0.0f);
}

// ---------------------------------------------------------------- the attack volume

void CKHkY6Hero::ArmAttackVolume(bool a_bArm, int32_t a_i32HotSpot, float a_fRadius) {
    // Arming takes two steps. The volume is switched off and moved to its hot spot here, and the
    // flag makes the next UpdateAttachmentsSpecific switch it on, so it is not active while it
    // changes place. Disarming also clears an activation still waiting.
    SetVolumeActive(m_pAttackVolume, false);
    if (a_bArm) AttachToHotSpot(m_pAttackVolume, a_i32HotSpot, a_fRadius);
    SetCombatFlag(kVolumeArming, a_bArm);
}

void CKHkY6Hero::UpdateAttachmentsSpecific() {
    const bool bNoFight = m_i32Identity == kIdentityNoFight;
    const bool bPassThrough =
        (TestFlag(OPTION, 6) && !(m_ui32FollowState & FOLLOW_ON_PATH)) ||
        (m_ui8ActionState == 4 && m_pGroup && (m_pGroup->m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED)) ||
        ((TestFlag(MOTION, 4) || TestFlag(OPTION, 0) || TestFlag(STATUS, 26)) && m_ui8ActionState != 4) ||
        TestFlag(HOLD, 2) || TestFlag(EXTRA, 12) || TestFlag(OPTION, 22);
    // Body 0 is left out, and the identity that does not fight has only body 1 changed, since its
    // body 2 is the attack volume.
    for (uint8_t i = 1; i <= (bNoFight ? 1 : 3); ++i)
        SetVolumeFlags(GetCollisionBody(i), kVolumePassThrough, bPassThrough);

    // Must run before the animation code below. After it, a volume armed in this same call would
    // be switched on at once instead of at the next update.
    if (TestCombatFlag(kVolumeArming)) {
        SetVolumeActive(m_pAttackVolume, true);
        SetCombatFlag(kVolumeArming, false);
    }
    // Also cancels what the lines above have just switched on.
    if (TestCombatFlag(CKHkY6Hero::COMBAT_SPIN_HIT)) ArmAttackVolume(false);

    if (bNoFight) {
        // This identity skips the arming step: its volume simply follows action states 31 and 32.
        SetVolumeActive(m_pAttackVolume, m_ui8ActionState == 31 || m_ui8ActionState == 32);
        return;
    }
    const bool bFirst = m_i32Identity == 0;
    const uint8_t ui8Bodies = m_pGroup && m_ppCollisionBodies ? m_pGroup->GetCollisionBodyCount(m_ui8HeroIndex) : 0;
    const float fAttackRadius =
        m_pfBodyRadiusOffsets && ui8Bodies > kAttackBody ? m_pfBodyRadiusOffsets[kAttackBody] : 0.0f;
    const int iAnimation = m_i16Animation;
    // Runs when the flag marks a new animation, so each strike arms once. An animation not listed
    // falls to the default, which ends the strike before it.
    if (TestFlag(MOTION, 13)) {
        switch (iAnimation) {
            case 34:
            case 36: ArmAttackVolume(true, 3, fAttackRadius); break;
            case 37:
                if (bFirst)
                    ArmAttackVolume(true, 3, fAttackRadius);
                else
                    ArmAttackVolume(false);
                break;
            case 50:
            case 59: ArmAttackVolume(true, bFirst ? 3 : 2, fAttackRadius); break;
            case 35:
            case 44: ArmAttackVolume(true, 2, fAttackRadius); break;
            case 47: ArmAttackVolume(true, bFirst ? 2 : 3, fAttackRadius); break;
            case 48: ArmAttackVolume(true, bFirst ? 19 : 3, fAttackRadius); break;
            case 45: ArmAttackVolume(true, bFirst ? 18 : 2, fAttackRadius); break;
            case 60:
                if (bFirst)
                    ArmAttackVolume(false);
                else
                    ArmAttackVolume(true, 2, fAttackRadius);
                break;
            // The dive reaches as far down as the hero fell this frame.
            case 39: ArmAttackVolume(true, 0, fAttackRadius + std::fabs(m_Displacement.y)); break;
            case 41: ArmAttackVolume(true, bFirst ? 6 : 18, TuningFloat(kAirAttackRadius)); break;
            case 51: ArmAttackVolume(true, bFirst ? 7 : 5, TuningFloat(kCatchRadius)); break;
            default:
                ArmAttackVolume(false);
                if (bFirst) SetVolumeActive(GetCollisionBody(kSecondStrikeBody), false);
                break;
        }
    }
    if (iAnimation == 60) {
        // The spin strikes twice: the volume is armed once in each window.
        const float fDuration = GetAnimationDuration();
        // Brings the time of a looping animation back into one round: 1.1 in an animation of 0.8
        // gives 0.3. A duration of zero would make the division meaningless, so the time is then
        // used unchanged.
        const float fTime = fDuration > 0.0f ? std::fmod(GetAnimationTime(), fDuration) : GetAnimationTime();
        if (InWindow(fTime, TuningFloat(kSpinWindow1)) || InWindow(fTime, TuningFloat(kSpinWindow2))) {
            // ArmAttackVolume switches the volume off each time it is called. Without this flag,
            // repeated calls inside a window would keep turning off what the previous update
            // turned on.
            if (!TestCombatFlag(kVolumeSpinArmed)) {
                ArmAttackVolume(true, bFirst ? 3 : 2, fAttackRadius);
                SetCombatFlag(kVolumeSpinArmed, true);
            }
        } else {
            // Between the windows the volume goes off and the flag is cleared, which lets the
            // second window arm it again.
            ArmAttackVolume(false);
            SetCombatFlag(kVolumeSpinArmed, false);
        }
    } else {
        SetCombatFlag(kVolumeSpinArmed, false);
    }
    // Bit 0 of the second combat flags selects the volume for this animation: the attack volume at
    // hot spot 2, or the second strike volume at hot spot 3. The latter is switched on directly,
    // without the arming flag.
    if (bFirst && iAnimation == 53) {
        if (m_ui32CombatFlags2 & 1u) {
            ArmAttackVolume(true, 2, fAttackRadius);
            SetVolumeActive(GetCollisionBody(kSecondStrikeBody), false);
        } else {
            SetVolumeActive(GetCollisionBody(kSecondStrikeBody), true);
            AttachToHotSpot(GetCollisionBody(kSecondStrikeBody), 3, fAttackRadius);
        }
    }
}

// ---------------------------------------------------------------- contacts

bool CKHkY6Hero::AcceptsContact(CKTimer*, CKObject* a_pBody) {
    // A contact may come in as a volume or as the object itself; the tests below need the owner.
    // Returning false drops the contact, and a bounce does so too after setting up its own move.
    auto* pVolume = dynamic_cast<CKBoundingVolume*>(a_pBody);
    CKObject* pOther = pVolume ? pVolume->m_pOwner : a_pBody;
    CKEnemyInterface* pEnemy = AsEnemy(pOther);
    const bool bFollower = !IsSelfLed();

    // A second player's hero off screen touches nothing; the game may keep enemies off it.
    if (!bFollower && m_pGroup && m_pGroup->m_ui8LeaderIndex != m_ui8HeroIndex) {
        if (!WasDrawnLastFrame()) return false;
        CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
        if (pEnemy && pGame && pGame->IsHeroContactBlocked(m_ui8Controller)) return false;
    }
    // Comes before the enemy tests, so a follower also ignores a CKHook that is an enemy.
    if (bFollower && dynamic_cast<CKHook*>(pOther)) return false;
    if (!pEnemy) return true;

    if (TestFlag(CONTROL, 4) || TestFlag(MOTION, 26) || TestFlag(OPTION, 2) || !pEnemy->IsSolid()) return false;
    const CVector3& enemyPosition = pEnemy->GetPosition();
    const CVector3 toHero = NormalizedXZ(m_Position - enemyPosition);
    auto* pHook = dynamic_cast<CKHookRoot*>(pOther);
    if (const CMatrix* pMatrix = pHook && pHook->m_pNode ? pHook->m_pNode->GetWorldMatrix() : nullptr) {
        // With the enemy facing (0, 0, 1) and the hero behind it, toHero is (0, 0, -1) and the
        // product -1, so the contact is dropped. A hero exactly at its side gives 0 and still
        // counts. Without a world matrix the test is skipped.
        const CVector3& forward = pMatrix->m_At;
        // Touching an enemy from behind does nothing.
        if (toHero.x * forward.x + toHero.y * forward.y + toHero.z * forward.z < 0.0f) return false;
    }

    if (bFollower) {
        const bool bHeldInPlace =
            HeldByKind(this, hero_holders::kBar) || HeldByKind(this, hero_holders::kPressionStone) ||
            HeldByKind(this, hero_holders::kPressionStoneGroup) || HeldByKind(this, hero_holders::kPushObstacle);
        // A follower that is not held in place therefore goes on to the bounce below. One on a
        // bar, stone or obstacle bounces only in action state 4 or if the flag was already set.
        if (!bHeldInPlace) SetCombatFlag(CKHkY6Hero::COMBAT_BUMPS, true);
        m_pGivenTarget = pOther;
    }
    if (m_ui8ActionState != 4 && !TestCombatFlag(CKHkY6Hero::COMBAT_BUMPS)) return true;

    // Bounced off: facing away from the enemy, moving back from it.
    const CVector3 speeds{kBounceSpeed, 0.0f, kBounceBraking};
    const CVector3 toEnemy{-toHero.x, 0.0f, -toHero.z};
    // The null target matters: given the enemy, StartLeap would ignore both directions and turn
    // the hero toward it. As called, toHero becomes the stored facing and toEnemy the stored
    // wanted direction.
    StartLeap(&speeds, nullptr, &toHero, &toEnemy);
    m_pTouchedObject = pOther;
    SetCombatFlag(CKHkY6Hero::COMBAT_BUMPED, true);
    SetCombatFlag(CKHkY6Hero::COMBAT_BUMP_PENDING, true);
    return false;
}

// ---------------------------------------------------------------- holds

void CKHkY6Hero::OnHoldBegin() {
    // Has to come first, because it ties the hand volume to its hot spot and would undo the
    // placing over the bar.
    ResetRuntimeSpecific();
    if (HeldByKind(this, hero_holders::kBar) && m_i32Identity != kIdentityNoFight) {
        // The hand volume stays over the bar the hero hangs from.
        CVector3 point;
        if (CKObject* pHand = GetCollisionBody(kHandBody); pHand && GetObjectPosition(m_pHolder, &point)) {
            // Released from the hot spot before it is placed, so the volume no longer follows the
            // hand. A bar point at height 3 puts it at 4, with its radius unchanged.
            AttachToHotSpot(pHand, kAttachToWorld, 0.0f);
            point.y += kBarHandHeight;
            const auto* pBody = dynamic_cast<CKBoundingVolume*>(pHand);
            srv_collision::PlaceVolume(pHand, &point, pBody ? pBody->m_fBoundingRadius : 0.0f);
        }
    }
    if (!m_pGroup || m_pGroup->IsEventMode()) return;
    // Only hero 0 raises the towed flag, matching OnHoldEnd, which clears it for hero 0 alone.
    if (m_ui8HeroIndex == 0 && HeldByKind(this, hero_holders::kTelepherTowed))
        m_pGroup->m_ui32GroupFlags |= CKGrpY6HeroBase::FLAG_TOWED;
    // Applies with two or more leaders, and only to a hero other than the group's current leader.
    if (m_pGroup->GetLeaderCount() >= 2 && m_ui8HeroIndex != m_pGroup->m_ui8LeaderIndex &&
        (HeldByKind(this, hero_holders::kPushStack) || HeldByKind(this, hero_holders::kBar) ||
         HeldByKind(this, hero_holders::kPushStackType1)))
        SetFlag(STATUS, 17, true);
}

// The holder must still be set when this is called, since the towed test reads it.
void CKHkY6Hero::OnHoldEnd() {
    ResetRuntimeSpecific();
    if (!m_pGroup || m_pGroup->IsEventMode()) return;
    if (m_ui8HeroIndex != 0 || !HeldByKind(this, hero_holders::kTelepherTowed)) return;
    m_pGroup->m_ui32GroupFlags &= ~CKGrpY6HeroBase::FLAG_TOWED;
    // When hero 0 ends the tow on the ground while hero 1 leads, the status goes to hero 1 and not
    // to this hero.
    if (m_pGroup->GetLeaderCount() >= 2 && m_pGroup->m_ui8LeaderIndex == 1 && !IsAirborne())
        if (CKHkY6Hero* pSecond = m_pGroup->GetHero(1)) pSecond->SetFlag(STATUS, 17, true);
}
