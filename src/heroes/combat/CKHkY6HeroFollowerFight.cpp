// A follower in a fight: it takes a place near its leader (or the bar the leader fights
// from), waits there for an enemy, runs at it and strikes, and strikes back at an enemy
// that touched it. The strikes themselves are the held rules'; this row moves the follower,
// picks its targets and asks for the strike (control bit 3).
#include <algorithm>
#include <cmath>

#include "core/math/CKRandom15.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKHookRoot.h"
#include "gameplay/CKHook.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

namespace {

using Hero = CKHkY6Hero;

// Tuning values of the follower fight.
constexpr int kFightEngageRadius = 1;
// Longest stay in FIGHT_WAIT, measured from the stamp set on arrival; past it the follower chooses
// another place.
constexpr int kFightGiveUpTime = 2;
constexpr int kFightLookRadius = 3;
// Both bounds belong to the roll, so the follower may get the lowest or the highest count.
constexpr int kFightStrikesMin = 43;
constexpr int kFightStrikesMax = 44;
// A full turn: the searches look all around.
constexpr uint16_t kFightAllAround = 360;
// The leader's action states in which it does not strike.
constexpr uint8_t kLeaderIdle = 0;
constexpr uint8_t kLeaderCharging = 4;
// Within this (squared) of the leader, a goal the leader bumps into is given up.
constexpr float kFightCrowdDistanceSq = 4.0f;

// An object without an enemy interface counts as one that cannot be hit, so callers need no
// separate test for it.
bool FightTargetCanBeHit(CKObject* a_pObject) {
    CKEnemyInterface* pEnemy = Hero::AsEnemy(a_pObject);
    return pEnemy && pEnemy->CanBeHit();
}

// The node's forward axis, made horizontal; +z without one.
CVector3 FightForwardOf(CKObject* a_pObject) {
    auto* pHook = dynamic_cast<CKHookRoot*>(a_pObject);
    const CMatrix* pMatrix = pHook && pHook->m_pNode ? pHook->m_pNode->GetWorldMatrix() : nullptr;
    CVector3 forward{0.0f, 0.0f, 1.0f};
    if (pMatrix) TryNormalizeXZ(pMatrix->m_At, &forward);
    return forward;
}

// Control bit 3 goes down together with the targets, so no strike stays asked for once its enemy
// is forgotten. The forced target and the strike count are left alone; the callers settle those.
void ForgetTargets(Hero* a_pHero) {
    a_pHero->m_pGivenTarget = nullptr;
    a_pHero->m_pCurrentTarget = nullptr;
    a_pHero->SetFlag(Hero::CONTROL, 3, false);
}

}  // namespace

uint8_t CKHkY6Hero::CondFollowerFight(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    const CKGrpY6Hero* pGroup = a_pHero->m_pGroup;
    // The group is read only from the next line on, so the null test has to stay ahead of the flag
    // test.
    if (a_pHero->IsSelfLed() || a_pHero->TestFlag(HOLD, 16) || !pGroup) return 0;
    if (!(pGroup->m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED)) return 0;
    if (a_pHero->TestFlag(OPTION, 5) || a_pHero->TestFlag(OPTION, 29) || a_pHero->TestFlag(STATUS, 30)) return 0;
    // A waiting follower fights only while it walks a path.
    if (a_pHero->TestFlag(OPTION, 6) && !(a_pHero->m_ui32FollowState & FOLLOW_ON_PATH)) return 0;
    return a_pHero->m_i32Identity != kIdentityNoFight;
}

// Runs one step of the fight per update. First it reacts to a touch, then it drops targets and
// places that no longer serve, and only then acts on the state. The usual path is choose a place,
// go there, wait, run at an enemy; a touch can turn any of these into striking back. The rule
// number passed in is returned unchanged in every phase.
uint8_t CKHkY6Hero::BehFollowerFight(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    Hero* pHero = static_cast<Hero*>(a_pOwner);
    CKHeroFollowerFight& fight = pHero->m_FollowerFight;
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // With a target already given, the choice of a place is skipped. FIGHT_IDLE lasts only
        // until the next update, which treats it as a reset and goes on to choose a place.
        fight.m_i32State = pHero->m_pGivenTarget ? FIGHT_RUN_AT_TARGET : FIGHT_IDLE;
        if (pHero->m_ui8ActionState == 1) pHero->m_pCurrentTarget = nullptr;
        fight.m_i32OnPlatform = 0;
        pHero->m_ui8AutonomousMode = AUTO_FIGHT;
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        fight.m_i32State = FIGHT_IDLE;
        fight.m_i32OnPlatform = 0;
        // A zero goal means no place is claimed: ChooseFightPlace skips such heroes, so this spot
        // is free for the others again.
        fight.m_Goal = {0.0f, 0.0f, 0.0f};
        fight.m_pForcedTarget = nullptr;
        ForgetTargets(pHero);
        return a_ui8Other;
    }
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;

    auto* pLeader = static_cast<Hero*>(pHero->GetFollowedHero());
    CKGrpY6Hero* pGroup = pHero->m_pGroup;
    if (!pLeader || !pGroup) return a_ui8Other;
    CKHook* pBar = pGroup->FindBarNearLeader();
    // Starts as the leader's position and is replaced by the bar's. bOnBar is true only when a bar
    // was found and its position could be read.
    CVector3 reference = pLeader->m_Position;
    const bool bOnBar = pBar && GetObjectPosition(pBar, &reference);
    const float fNow = hero_frame::FrameNow(a_pFrame);
    bool bReset = fight.m_i32State == FIGHT_IDLE;

    // An enemy that touched the follower: struck back at once, or remembered for later when
    // it cannot be hit now or is the leader's.
    if (pHero->TestFlag(MOTION, 19) && !pHero->m_pCurrentTarget) {
        // Looked at only without a current target, so a second touch does not disturb a strike
        // back under way.
        CKObject* pToucher = pHero->m_pContactOwner;
        if (CKEnemyInterface* pEnemy = AsEnemy(pToucher)) {
            if (!pEnemy->CanBeHit() || pToucher == pLeader->m_pGivenTarget) {
                // Remembered only to be faced: the reset below sends the follower to a new place,
                // and it looks at this enemy on the way.
                fight.m_pForcedTarget = pToucher;
                bReset = true;
            } else {
                // Scales a 15-bit roll to the range from min to max, both included. With bounds 2
                // and 4 the span is 3; a roll of 20000 gives 60000 / 32768 = 1, so 3 strikes, and
                // the highest roll, 32767, gives 4.
                const int32_t i32Min = pHero->TuningByte(kFightStrikesMin);
                const int32_t i32Span = static_cast<int32_t>(pHero->TuningByte(kFightStrikesMax)) - i32Min + 1;
                const int32_t i32Roll = static_cast<int32_t>(CKRandom15::Next());
                const int32_t i32Strikes = i32Min + (i32Roll * i32Span) / 32768;
                // Clamped before the cast, as a value outside 0 to 255 would wrap in the byte.
                pHero->m_ui8FollowerStrikes = static_cast<uint8_t>(std::clamp(i32Strikes, 0, 255));
                // Both targets are set to the toucher: the given one is what the checks below
                // test, the current one is what the strike aims at. Control bit 3 then lets
                // CondStrike1 start the chain.
                pHero->m_pGivenTarget = pToucher;
                pHero->m_pCurrentTarget = pToucher;
                fight.m_i32State = FIGHT_STRIKE_BACK;
                pHero->SetFlag(CONTROL, 3, true);
            }
        }
    }

    // Targets that can no longer be hit are let go.
    if (!pHero->m_pGivenTarget) {
        if (pHero->m_pCurrentTarget && !FightTargetCanBeHit(pHero->m_pCurrentTarget)) {
            pHero->m_pCurrentTarget = nullptr;
            bReset = true;
        }
    } else if (!FightTargetCanBeHit(pHero->m_pGivenTarget) || pHero->m_pGivenTarget == pLeader->m_pGivenTarget ||
               (pHero->m_ui32FollowState & FOLLOW_STEP_BIT0)) {
        // Also reached when the leader has taken the same enemy: the follower leaves it to the
        // leader and looks for another.
        pHero->m_pGivenTarget = nullptr;
        pHero->m_pCurrentTarget = nullptr;
        bReset = true;
    } else if (pHero->m_pCurrentTarget && !FightTargetCanBeHit(pHero->m_pCurrentTarget)) {
        // The given target could still be hit here, yet the reset drops it as well and the
        // follower starts over from a new place.
        pHero->m_pCurrentTarget = nullptr;
        bReset = true;
    }

    // A place that no longer fits the fight is given up.
    if (fight.m_i32State == FIGHT_GO_TO_PLACE || fight.m_i32State == FIGHT_WAIT) {
        const float fLeash = pGroup->m_fLeashRadius;
        // A place is laid out either around the bar or around the leader, so it is of no use once
        // the bar appears or goes away.
        if (fight.m_i32OnPlatform != static_cast<int32_t>(bOnBar)) {
            bReset = true;
        } else if (fight.m_i32State == FIGHT_WAIT && !pHero->WasDrawnLastFrame() && !bOnBar) {
            // Away from a bar, a follower that waits out of sight moves to a new place.
            bReset = true;
        } else if ((fight.m_i32State == FIGHT_WAIT &&
                    fNow - fight.m_fTimeStamp > pHero->TuningFloat(kFightGiveUpTime)) ||
                   DistanceSquaredXZ(fight.m_Goal, reference) > fLeash * fLeash) {
            // The time limit counts only while waiting, the leash on the way as well. Distances
            // are compared squared: with a leash of 10, a goal 11 away gives 121 against 100 and
            // is dropped.
            bReset = true;
        } else if (fight.m_i32State == FIGHT_GO_TO_PLACE && pHero->TestFlag(MOTION, 21) &&
                   pHero->m_pContactOwner == pLeader &&
                   DistanceSquaredXZ(fight.m_Goal, pLeader->m_Position) < kFightCrowdDistanceSq) {
            bReset = true;
        }
    }
    // Done before the switch, so the new place is already looked for in this same frame. The
    // zeroed goal also gives up the old claim towards the other heroes.
    if (bReset) {
        fight.m_i32State = FIGHT_CHOOSE_PLACE;
        fight.m_Goal = {0.0f, 0.0f, 0.0f};
        ForgetTargets(pHero);
    }

    switch (fight.m_i32State) {
        case FIGHT_CHOOSE_PLACE: {
            // Places are laid out ahead of the bar, or from the leader along the camera's view; +z
            // is the start value for when neither gives a direction.
            CVector3 direction{0.0f, 0.0f, 1.0f};
            if (bOnBar) {
                direction = FightForwardOf(pBar);
            } else {
                CVector3 cameraPosition, cameraForward;
                if (GetCameraAxes(&cameraPosition, &cameraForward)) TryNormalizeXZ(cameraForward, &direction);
            }
            CVector3 place;
            // A refused place leaves the state as it is, so the next update rolls a new one. Until
            // then the follower is told to move to where it already stands.
            if (pHero->ChooseFightPlace(reference, direction, !bOnBar, &place)) {
                fight.m_Goal = place;
                fight.m_i32OnPlatform = bOnBar;
                fight.m_i32State = FIGHT_GO_TO_PLACE;
            } else {
                pHero->MoveToward(a_pFrame, pHero->m_Position, pHero->m_Facing, false, false, true);
            }
            break;
        }
        case FIGHT_GO_TO_PLACE: {
            if (fight.m_pForcedTarget && !FightTargetCanBeHit(fight.m_pForcedTarget)) fight.m_pForcedTarget = nullptr;
            // Starting from the follower's own position means that with no enemy to look at the
            // difference below is zero and names no direction.
            CVector3 look = pHero->m_Position;
            if (!GetObjectPosition(fight.m_pForcedTarget, &look)) {
                CKObject* pNearest = pHero->FindEnemyInCone(pHero->TuningFloat(kFightEngageRadius), kFightAllAround,
                                                            nullptr, true, false, true);
                if (!GetObjectPosition(pNearest, &look)) look = pHero->m_Position;
            }
            TryNormalizeXZ(look - pHero->m_Position, &pHero->m_FollowDirection);
            // Read before MoveToward is called: arrival counts only if the waypoint bit was
            // already set when this frame's move began.
            const bool bOnWaypoint = (pHero->m_ui32FollowState & FOLLOW_WAYPOINT) != 0;
            if (pHero->MoveToward(a_pFrame, fight.m_Goal, pHero->m_FollowDirection, false, false, true) &&
                bOnWaypoint) {
                fight.m_pForcedTarget = nullptr;
                // The wait limit runs from here.
                fight.m_fTimeStamp = fNow;
                fight.m_i32State = FIGHT_WAIT;
            }
            break;
        }
        case FIGHT_WAIT: {
            // Away from a bar the follower attacks only while the leader is busy striking a target
            // of its own.
            const bool bLeaderStrikes = pLeader->m_ui8ActionState != kLeaderIdle &&
                                        pLeader->m_ui8ActionState != kLeaderCharging && pLeader->m_pGivenTarget;
            if (bOnBar || bLeaderStrikes) {
                // Should the search return the leader's own target, the next update lets it go
                // again.
                pHero->m_pGivenTarget = pHero->FindEnemyInCone(pHero->TuningFloat(kFightEngageRadius), kFightAllAround,
                                                               bOnBar ? nullptr : &reference, true, false, true);
                if (pHero->m_pGivenTarget) fight.m_i32State = FIGHT_RUN_AT_TARGET;
            } else {
                // This enemy is only looked at; no target is set, and the follower keeps to its
                // goal.
                CKObject* pNear = pHero->FindEnemyInCone(pHero->TuningFloat(kFightLookRadius), kFightAllAround, nullptr,
                                                         false, false, true);
                CVector3 at;
                if (GetObjectPosition(pNear, &at))
                    TryNormalizeXZ(at - pHero->m_Position, &pHero->m_FollowDirection);
                pHero->MoveToward(a_pFrame, fight.m_Goal, pHero->m_FollowDirection, false, false, true);
            }
            break;
        }
        // This state has no way out of its own. It ends when the checks above drop the target, or
        // when a touch turns it into striking back.
        case FIGHT_RUN_AT_TARGET: {
            CVector3 at;
            if (GetObjectPosition(pHero->m_pGivenTarget, &at))
                pHero->MoveToward(a_pFrame, at, pHero->m_Facing, false, false, true);
            break;
        }
        case FIGHT_STRIKE_BACK: {
            // BehStrike1 takes one off the count for each strike a follower starts, and clears the
            // current target when its row is left. So an enemy held with 2 strikes left goes on,
            // an enemy held with 0 left ends it, and so does no enemy with 2 left.
            const bool bHolds = pHero->m_pCurrentTarget != nullptr;
            const bool bStrikesLeft = pHero->m_ui8FollowerStrikes != 0;
            // Done when the enemy got away with strikes left, or the strikes ran out on it.
            if (bHolds != bStrikesLeft) {
                // Must come before ForgetTargets, which clears the current target; the follower
                // then faces this enemy on its way to the next place.
                fight.m_pForcedTarget = pHero->m_pCurrentTarget;
                fight.m_fTimeStamp = kUnsetTime;
                pHero->m_ui8FollowerStrikes = 0;
                fight.m_i32State = FIGHT_CHOOSE_PLACE;
                ForgetTargets(pHero);
            }
            break;
        }
        default: break;
    }
    return a_ui8Other;
}

// Makes a single random try and tests it against the ground and the other heroes' goals. On false
// a_pPlace is untouched and the caller tries again in a later frame.
bool CKHkY6Hero::ChooseFightPlace(const CVector3& a_Reference, const CVector3& a_Direction, bool a_bAddNear,
                                  CVector3* a_pPlace) {
    CKGrpY6Hero* pGroup = m_pGroup;
    auto* pLeader = static_cast<Hero*>(GetFollowedHero());
    if (!pGroup || !pLeader) return false;
    const float fNear = pGroup->m_fFightPlaceNear;
    const float fFar = pGroup->m_fFightPlaceFar;
    const float fRandom1 = static_cast<float>(CKRandom15::Next()) / static_cast<float>(CKRandom15::kMax);
    const float fRandom2 = static_cast<float>(CKRandom15::Next()) / static_cast<float>(CKRandom15::kMax);
    // A random point in a rectangle, centred sideways. With width 6, near 2, far 5 and rolls of
    // 0.25 and 0.5, x is 3 * 0.5 = 1.5 and z is 1.5 + 2 = 3.5; without a_bAddNear z is 1.5.
    const float x = 0.5f * pGroup->m_fFightPlaceWidth * (1.0f - 2.0f * fRandom1);
    const float z = fRandom2 * (fFar - fNear) + (a_bAddNear ? fNear : 0.0f);
    // Across and along the direction: its local z is the direction, its x the side.
    CVector3 along{0.0f, 0.0f, 1.0f};
    TryNormalizeXZ(a_Direction, &along);
    // Turns the local point into the world. For a direction of +x, the local point (1.5, 3.5)
    // lands 3.5 along +x and 1.5 along -z from the reference.
    const CVector3 candidate{a_Reference.x + x * along.z + z * along.x, a_Reference.y,
                             a_Reference.z - x * along.x + z * along.z};

    CKPFPosition place;
    place.Set(&candidate, pLeader->m_PathFollower.m_Current.m_i16Node);
    // A copy, so the check cannot alter the leader's own ground contact.
    CKGroundContact ground = pLeader->m_GroundContact1;
    bool bRaised = false;
    if (!pLeader->CheckGroundAt(&ground, &place, &pLeader->m_PathClient, false, &bRaised)) return false;

    const float fSpacingSq = pGroup->m_fFightPlaceSpacing * pGroup->m_fFightPlaceSpacing;
    const int32_t i32Heroes = pGroup->GetHeroCount();
    for (int32_t i = 0; i < i32Heroes; ++i) {
        const Hero* pOther = pGroup->GetHero(i);
        // A goal of zero is no claim, and the hero's own old goal must not block its new one.
        if (!pOther || pOther == this || IsZero(pOther->m_FollowerFight.m_Goal)) continue;
        // Exactly at the spacing is still too close. With a spacing of 2, a goal 1.5 away gives
        // 2.25 against 4 and refuses the place.
        if (!(DistanceSquaredXZ(place.m_Point, pOther->m_FollowerFight.m_Goal) > fSpacingSq)) return false;
    }
    *a_pPlace = place.m_Point;
    return true;
}
