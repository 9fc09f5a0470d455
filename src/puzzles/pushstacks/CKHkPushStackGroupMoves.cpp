// The moves of a group block, which several heroes lift together: the plan of the lift
// (its side, its kind and the cells it takes), the followers who help and their places
// round the block, and the lift prompt.
#include <cmath>

#include "core/math/CMatrix.h"
#include "core/runtime/CKTimer.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6HeroBase.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "puzzles/pushstacks/PathCells.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

namespace {

// A hero group has at most this many slots, so at most this many followers.
constexpr uint32_t kGroupMovesMaxFollowers = 12;
// Voice sequences of the helpers, by hero index: on the way, and too few to lift.
constexpr int32_t kGroupMovesComingComment = 2;
// The sequence number is the hero index plus the offset: hero index 1 gives sequence 3 on the way
// and 5 for too few.
constexpr int32_t kGroupMovesMissingComment = 4;
// Ground flag of a ground that kills.
constexpr uint8_t kGroupMovesKillGround = 0x10;

// The signed world axis the vector lies nearest (X on a tie, + for a zero component).
void GroupMovesSnapToAxis(CVector3* a_pV) {
    // The result always has length 1. A zero vector comes out as +X, so the callers test the stick
    // with IsZero before they snap it.
    if (std::fabs(a_pV->x) >= std::fabs(a_pV->z))
        *a_pV = {a_pV->x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
    else
        *a_pV = {0.0f, 0.0f, a_pV->z < 0.0f ? -1.0f : 1.0f};
}

// The sign is ignored, so opposite directions count as the same axis. A tie goes to X, as in the
// snap above.
bool GroupMovesOnXAxis(const CVector3& a_V) { return std::fabs(a_V.x) >= std::fabs(a_V.z); }

bool GroupMovesSpotPosition(CSGHotSpot* a_pSpot, CVector3* a_pOut) {
    // A missing spot gives false without touching a_pOut, so callers must not read the position
    // unless the result is true.
    return a_pSpot && a_pSpot->GetWorldPosition(a_pOut);
}

float GroupMovesDistanceSq(CKHkY6Hero* a_pHero, const CVector3& a_Point) {
    // The squares are only compared with each other, so no root is needed.
    return DistanceSquared(*a_pHero->GetPosition(), a_Point);
}

void GroupMovesBlend(CKHkY6Hero* a_pHero, CAnimationDictionary* a_pSet, uint32_t a_ui32Animation) {
    // A missing hero, set or animation leaves the hero in the animation he already plays.
    if (!a_pHero || !a_pSet) return;
    if (const KitAnimation* pAnimation = a_pSet->GetAnimation(a_ui32Animation))
        a_pHero->HolderBlendAnimation(pAnimation, CAnimationCrossFade::kFromFrozen, CKHkPushStack::kFadeTime, 0.0f);
}

void GroupMovesComment(CKSekensLauncherCpnt* a_pSequences, CKHkY6Hero* a_pHero, int32_t a_i32Offset) {
    if (!a_pSequences || !a_pHero) return;
    const int32_t i32Sequence = static_cast<int32_t>(a_pHero->GetHeroIndex()) + a_i32Offset;
    // A line that is still playing is not started again, so this may be called for the same hero
    // on successive frames.
    if (!a_pSequences->IsPlaying(i32Sequence)) a_pSequences->Launch(i32Sequence);
}

// The path-finding mover of a hero for the cell tests of a lift.
CKPFMover GroupMovesHeroMover() {
    CKPFMover mover;
    // The landing cell in PlanGroupMove and the helper cell in IsHelperPlace are both tested with
    // this mover, which keeps the two answers consistent.
    mover.m_ui32Flags = 2u | CKPFMover::kHonourBlocked;
    return mover;
}

}  // namespace

// ---------------------------------------------------------------- the plan

void CKHkPushStack::PlanGroupMove(bool a_bAnnounce) {
    CAnimatedNode* pRig = GetRig();
    const uint32_t n = GetCellsPerSide();
    // The code indexes 4 * n handle points, n to each side, and asks for room for two more. A
    // block too wide for the handle array gets no plan at all.
    if (!m_pHero || !pRig || n == 0 || 4 * n + 2 > kHandleCount) return;
    pRig->UpdateWorldMatrix();
    const CVector3 rigAt = pRig->GetWorldMatrix()->m_At;
    const CVector3 rigPosition = pRig->GetWorldMatrix()->m_Pos;

    // The stick in the handle frame: +z ahead, +x to the right.
    if ((m_ui32StateFlags & FLAG_SETTLED) || !(m_ui32StateFlags & FLAG_REPLAN)) {
        // An angle of 0 gives (0, 0, 1), straight ahead, and a quarter turn gives (-1, 0, 0), the
        // left. m_vStick is overwritten too and is then no longer in world axes. A pending replan
        // of a block that has not settled skips this and reuses the earlier m_vPushLocal.
        const float fAngle = m_vStick.GetAngleAroundY() - rigAt.GetAngleAroundY();
        CVector3 local{-std::sin(fAngle), 0.0f, std::cos(fAngle)};
        Vector3Normalize(&local);
        m_vStick = m_vPushLocal = local;
    }
    uint32_t ui32Side;
    // The test is strict, so an exact diagonal becomes a lift to the side.
    if (std::fabs(m_vPushLocal.z) > std::fabs(m_vPushLocal.x)) {
        // A lift goes ahead or to a side, never back over the holder.
        ui32Side = LIFT_SIDE_FRONT;
        if (m_vPushLocal.z < 0.0f) {
            Vector3ScaleInPlace(&m_vPushLocal, -1.0f);
            // Local and world direction must turn together: the side comes from the first, the
            // target cell and the handle row from the second.
            Vector3ScaleInPlace(&m_vPushWorld, -1.0f);
        }
    } else {
        ui32Side = m_vPushLocal.x >= 0.0f ? LIFT_SIDE_RIGHT : LIFT_SIDE_LEFT;
    }
    // An unchanged side keeps the whole earlier plan, with its kind, blocked cell and helpers.
    // Only FLAG_REPLAN forces the work below for the same side.
    if (ui32Side == GetLiftSide() && !(m_ui32StateFlags & FLAG_REPLAN)) return;

    // The cell blocked for the old plan is opened again before a new one is chosen, or it would
    // stay blocked for good. With no lift or a step, m_vBlockedTarget is the block's own position
    // and was not blocked by the plan; zero means the plan was to land on another block.
    const uint32_t ui32OldKind = GetLiftKind();
    if (ui32OldKind != kNoLift && ui32OldKind != LIFT_STEP && !IsZero(m_vBlockedTarget))
        SetPathBlockedAtPosition(m_vBlockedTarget, false);
    // FLAG_REPLAN is dropped here, before the landing checks, because those may set it again for
    // the next call.
    m_ui32StateFlags &= ~(FLAG_REPLAN | FLAG_HIGH_LIFT);
    ClearLandingTarget();
    SetLiftSide(ui32Side);

    // The handle points at the target side lie in the cell the block goes to.
    const uint32_t ui32First = FirstHandleOnPushSide(n);

    CVector3 target = pRig->GetModellingMatrix()->m_Pos;
    Vector3AddScaledInPlace(&target, &m_vPushWorld, kCellSize);
    // Both are cleared first because the search below is skipped for a block on a platform or with
    // something above it.
    m_pTargetStone = nullptr;
    m_pTargetPlatform = nullptr;

    uint32_t ui32Kind = kNoLift;
    const CKGroundObject* pTargetGround = nullptr;
    const CVector3 block = GetWorldPosition();
    // A block on a platform, one with something above it, or a target with a platform or without
    // ground keeps kNoLift.
    if (!m_pPlatform) {
        if (!m_pAbove) FindTargetSupport(&m_pTargetPlatform, &m_pTargetStone, target, ui32Side == LIFT_SIDE_FRONT, 0);
        if (!m_pTargetPlatform && !m_pAbove &&
            FindGroundBelow(&target, kDefaultStart, 0.0f, false) != CKGroundContact::STATE_NO_GROUND) {
            pTargetGround = m_oGroundContact.m_pGround;
            const float h = m_fHeight;
            // FindGroundBelow has moved target.y to the ground it found, so dy is the rise from
            // the block to its landing place, negative for a drop.
            const float dy = target.y - block.y;
            const bool bTall = (m_ui32Flags & kTallBlock) != 0;
            const bool bClearLow = IsPathClear(rigPosition, target, 1.5f * h);
            // Over a wall that stops the low way only a tall block goes, by the high way.
            const bool bClearHigh = bTall && IsPathClear(rigPosition, target, 2.5f * h);
            // Any drop counts as level. With h = 1, a rise from kReachHeightRatio up to 1.15 is
            // one level, 1.5 fits no kind, and 2.0 is a high lift that only a tall block with a
            // clear high way can make.
            if (dy < GetGroundTolerance()) {
                ui32Kind = bClearLow ? LIFT_LEVEL : bClearHigh ? LIFT_LEVEL_HIGH : kNoLift;
            } else if (dy < kReachHeightRatio * h) {
                ui32Kind = bClearLow ? LIFT_STEP : kNoLift;
            } else if (dy < 1.15f * h) {
                // A rise of one level also becomes a high lift when a wall stops the low way but
                // the tall block can pass over it.
                ui32Kind = bClearLow ? LIFT_UP : bClearHigh ? LIFT_HIGH : kNoLift;
            } else if (dy > 1.85f * h && dy < 2.15f * h && bClearHigh) {
                ui32Kind = LIFT_HIGH;
            }
            if (ui32Kind == LIFT_HIGH || ui32Kind == LIFT_LEVEL_HIGH) m_ui32StateFlags |= FLAG_HIGH_LIFT;
        }
    }

    CKHkPushStack* pTargetBlock = nullptr;
    // Over ground that kills, neither the moving-block test nor the walkable-cell test is made,
    // and the kind chosen above stands.
    if (ui32Kind != kNoLift && pTargetGround && !(pTargetGround->GetGroundFlags() & kGroupMovesKillGround)) {
        pTargetBlock = FindStackByTopGround(pTargetGround);
        if (pTargetBlock) {
            // A block that moves itself is no place to land: planned again later.
            const uint8_t ui8State = pTargetBlock->GetState();
            if (ui8State == STATE_PUSH || ui8State == STATE_GROUP_GATHER || ui8State == STATE_GROUP_LIFT ||
                ui8State >= STATE_FALL) {
                ui32Kind = kNoLift;
                // The flag lets the next call pass the unchanged-side return, so the same side is
                // tried again once the other block may have come to rest.
                m_ui32StateFlags |= FLAG_REPLAN;
                pTargetBlock = nullptr;
            }
        } else if (!m_pTargetStone && !IsCellWalkable(m_aHandlePoints[ui32First], GroupMovesHeroMover())) {
            ui32Kind = kNoLift;
        }
    }
    // The checks above may have withdrawn a high lift after its flag was set, so flag and kind are
    // brought back into step.
    if (ui32Kind == kNoLift) m_ui32StateFlags &= ~FLAG_HIGH_LIFT;
    // The kind must be stored before CountHelpers runs, which reads it to know how many helpers
    // are needed.
    SetLiftKind(ui32Kind);

    if (ui32Kind == kNoLift || ui32Kind == LIFT_STEP) {
        // No cell is blocked for these two kinds. The next plan recognises them by kind and leaves
        // this position alone.
        m_vBlockedTarget = block;
    } else {
        m_pPlatform = m_pTargetPlatform;
        m_pStone = m_pTargetStone;
        if (pTargetBlock) {
            // Zero records that no cell was blocked, since the landing place is the top of another
            // block.
            m_vBlockedTarget = CVector3::Zero;
        } else {
            // The landing cell is blocked as soon as the lift is planned. The position is
            // remembered so that the next plan can undo it.
            SetPathBlockedAtPosition(target, true);
            m_vBlockedTarget = target;
        }
        if (m_pAbove) m_pAbove->AttachToSectorScene();
        m_pLandingOn = pTargetBlock;
        // The link is kept on both blocks: this one knows where it lands, the other knows what is
        // coming.
        if (pTargetBlock) pTargetBlock->m_pIncoming = this;
    }

    CVector3 spot;
    // Spot 0 belongs to helper A and spot 1 to helper B. The FREE flags must be set before
    // CountHelpers, which takes followers only while some place is free.
    const bool bFreeB = GroupMovesSpotPosition(GetRigHelperSpot(1), &spot) && CanHeroStandAt(spot);
    const bool bFreeA = GroupMovesSpotPosition(GetRigHelperSpot(0), &spot) && CanHeroStandAt(spot);
    m_ui32StateFlags = bFreeB ? (m_ui32StateFlags | FLAG_HELPER_B_FREE) : (m_ui32StateFlags & ~FLAG_HELPER_B_FREE);
    m_ui32StateFlags = bFreeA ? (m_ui32StateFlags | FLAG_HELPER_A_FREE) : (m_ui32StateFlags & ~FLAG_HELPER_A_FREE);

    // The earlier helpers are let go before the count, since CountHelpers looks at both slots to
    // decide who already helps and which place is open.
    ReleaseHeroSlot(&m_pHelpers[1]);
    ReleaseHeroSlot(&m_pHelpers[0]);
    const uint32_t ui32Helpers = CountHelpers();
    const bool bTooFew =
        ui32Helpers < 2 && ui32Kind != LIFT_HIGH && ui32Kind != LIFT_LEVEL_HIGH && ui32Kind != kNoLift;
    // This marks a level, step or one-level lift with fewer than two helpers. GuideHelpers then
    // closes the second place once the single helper is sent. A high lift does not set it, so its
    // second place stays open.
    m_ui32StateFlags = bTooFew ? (m_ui32StateFlags | FLAG_TOO_FEW_HEROES) : (m_ui32StateFlags & ~FLAG_TOO_FEW_HEROES);

    GroupMovesBlend(m_pHero, GetHolderAnimSet(), kHeroAnimReady);
    if (a_bAnnounce) SignalEvent(EVENT_MOVE_CHOSEN);
    // A place where no hero can stand counts as taken.
    m_ui32StateFlags = bFreeB ? (m_ui32StateFlags & ~FLAG_HELPER_B_TAKEN) : (m_ui32StateFlags | FLAG_HELPER_B_TAKEN);
    // GuideHelpers fills only places not marked taken. If nobody can stand at B, for example, it
    // sends one helper to A and lets a second candidate go.
    m_ui32StateFlags = bFreeA ? (m_ui32StateFlags & ~FLAG_HELPER_A_TAKEN) : (m_ui32StateFlags | FLAG_HELPER_A_TAKEN);

    // The event goes out once for each follower who already has a holder, not once for the plan,
    // and the walk ends at the first empty slot.
    if (a_bAnnounce && (ui32Kind == LIFT_HIGH || ui32Kind == LIFT_LEVEL_HIGH))
        if (CKGrpY6HeroBase* pHeroes = GetHeroGroup())
            if (CKHkY6Hero* const* ppFollowers = pHeroes->GetFollowers())
                for (uint32_t i = 0; i < pHeroes->GetFollowerCount() && i < kGroupMovesMaxFollowers && ppFollowers[i];
                     ++i)
                    if (ppFollowers[i]->GetHolder()) SignalEvent(EVENT_LIFT_NEEDS_HELP);
}

void CKHkPushStack::ReaimGroupMove() {
    // A stick at rest or below the threshold leaves the current plan as it is.
    if (IsZero(m_vStick) || m_ui8StickMagnitude < m_ui8StickThreshold) return;
    GroupMovesSnapToAxis(&m_vStick);
    m_vPushWorld = m_vStick;
    // The plan is remade without announcing it, so neither the chosen-move event nor the call for
    // help is sent while the lift is being turned.
    PlanGroupMove(false);
}

// This does more than ask: it snaps m_vStick to an axis, and when the answer is false it lets both
// helpers go.
bool CKHkPushStack::IsSameDirectionHeld() {
    if (!IsZero(m_vStick) && m_ui8StickMagnitude >= m_ui8StickThreshold) {
        GroupMovesSnapToAxis(&m_vStick);
        if (!VectorsDiffer(&m_vStick, &m_vPushWorld)) return true;
    }
    ReleaseHeroSlot(&m_pHelpers[1]);
    ReleaseHeroSlot(&m_pHelpers[0]);
    return false;
}

// ---------------------------------------------------------------- the helpers

uint32_t CKHkPushStack::CountHelpers() {
    // Counts the followers who can help and, on the way, takes up to two of them into
    // m_pHelperCandidates, from where GuideHelpers sends them to their places. The count may
    // exceed the number taken.
    CKGrpY6HeroBase* pHeroes = GetHeroGroup();
    CKHkY6Hero* const* ppFollowers = pHeroes ? pHeroes->GetFollowers() : nullptr;
    uint32_t ui32Followers = ppFollowers ? pHeroes->GetFollowerCount() : 0;
    if (ui32Followers > kGroupMovesMaxFollowers) ui32Followers = kGroupMovesMaxFollowers;
    CKHkY6Hero* apLeft[kGroupMovesMaxFollowers] = {};
    uint32_t ui32Left = 0;
    uint32_t ui32Count = 0;
    // The walk runs from the last follower to the first, so those at the end of the list are taken
    // first. Empty slots are skipped.
    for (uint32_t i = ui32Followers; i-- > 0;) {
        CKHkY6Hero* pFollower = ppFollowers[i];
        if (!pFollower) continue;
        // One already on its way or in place counts without being taken again.
        if (pFollower == m_pHelpers[0] || pFollower == m_pHelpers[1] || pFollower == m_pHelperCandidates[0] ||
            pFollower == m_pHelperCandidates[1]) {
            ++ui32Count;
            continue;
        }
        bool bTaken = false;
        if (pFollower->CanBeHeldBy(this, CKHeroInterface::HOLD_SAVE_POINT)) {
            ++ui32Count;
            // A follower is taken only while some place has no helper and can be stood at.
            // Otherwise he is counted but left where he is.
            if ((!m_pHelpers[1] && (m_ui32StateFlags & FLAG_HELPER_B_FREE)) ||
                (!m_pHelpers[0] && (m_ui32StateFlags & FLAG_HELPER_A_FREE))) {
                CKHkY6Hero** ppSlot = !m_pHelperCandidates[0]   ? &m_pHelperCandidates[0]
                                      : !m_pHelperCandidates[1] ? &m_pHelperCandidates[1]
                                                                : nullptr;
                if (ppSlot) {
                    *ppSlot = pFollower;
                    bTaken = TakeHero(ppSlot, true);
                }
            }
        }
        // Each follower is added at most once and their number is capped above, so the array
        // cannot overflow.
        if (!bTaken && !pFollower->GetStatusBit12()) apLeft[ui32Left++] = pFollower;
    }
    const uint32_t ui32Kind = GetLiftKind();
    // A high lift needs two helpers, any other kind one. Below that, the followers left over speak
    // the missing-help line.
    const uint32_t ui32Needed = ui32Kind == LIFT_HIGH || ui32Kind == LIFT_LEVEL_HIGH ? 2 : 1;
    if (ui32Count < ui32Needed)
        for (uint32_t i = 0; i < ui32Left; ++i) GroupMovesComment(m_pSequences, apLeft[i], kGroupMovesMissingComment);
    return ui32Count;
}

void CKHkPushStack::GuideHelpers(CKTimer* a_pFrame) {
    CVector3 aPlaces[2];
    // Both places must be known before anyone is sent. Otherwise the candidates stay in their
    // slots for a later call.
    if (!GroupMovesSpotPosition(GetRigHelperSpot(0), &aPlaces[0]) ||
        !GroupMovesSpotPosition(GetRigHelperSpot(1), &aPlaces[1]))
        return;
    CVector3 facing;
    GetHandleDirection(&facing);
    static const uint32_t kTaken[2] = {FLAG_HELPER_A_TAKEN, FLAG_HELPER_B_TAKEN};
    static const uint32_t kFree[2] = {FLAG_HELPER_A_FREE, FLAG_HELPER_B_FREE};
    bool bOrdered = false;
    // Gives a place to a helper: whoever held it before is released, the place is marked taken and
    // the walk is ordered, facing along the handle direction.
    const auto place = [&](uint32_t a_ui32Place, CKHkY6Hero* a_pHelper) {
        if (m_pHelpers[a_ui32Place] && m_pHelpers[a_ui32Place] != a_pHelper) ReleaseHeroSlot(&m_pHelpers[a_ui32Place]);
        m_pHelpers[a_ui32Place] = a_pHelper;
        m_ui32StateFlags |= kTaken[a_ui32Place];
        a_pHelper->OrderMoveTo(aPlaces[a_ui32Place], facing, 0.0f, true, false);
        bOrdered = true;
    };
    CKHkY6Hero* pFirst = m_pHelperCandidates[0];
    CKHkY6Hero* pSecond = m_pHelperCandidates[1];
    const bool bTakenA = (m_ui32StateFlags & FLAG_HELPER_A_TAKEN) != 0;
    const bool bTakenB = (m_ui32StateFlags & FLAG_HELPER_B_TAKEN) != 0;

    if (!bTakenA && !bTakenB) {
        if (pFirst && pSecond) {
            // Crosswise when each of the two is nearer to the other place.
            const bool bCross = GroupMovesDistanceSq(pFirst, aPlaces[1]) < GroupMovesDistanceSq(pFirst, aPlaces[0]) &&
                                GroupMovesDistanceSq(pSecond, aPlaces[0]) < GroupMovesDistanceSq(pSecond, aPlaces[1]);
            m_pHelperCandidates[0] = m_pHelperCandidates[1] = nullptr;
            place(0, bCross ? pSecond : pFirst);
            place(1, bCross ? pFirst : pSecond);
        } else if (pFirst || pSecond) {
            CKHkY6Hero* pHelper = pFirst ? pFirst : pSecond;
            // The candidate slots are emptied as the heroes move into m_pHelpers, so that no hero
            // sits in two slots at once.
            m_pHelperCandidates[0] = m_pHelperCandidates[1] = nullptr;
            // Equal distances send the helper to place 1.
            const uint32_t ui32Place =
                GroupMovesDistanceSq(pHelper, aPlaces[0]) < GroupMovesDistanceSq(pHelper, aPlaces[1]) ? 0 : 1;
            place(ui32Place, pHelper);
            // Too few heroes for a lift that needs two: the other place stays empty.
            if (m_ui32StateFlags & FLAG_TOO_FEW_HEROES) m_ui32StateFlags &= ~kFree[1 - ui32Place];
        }
    } else if (!(bTakenA && bTakenB) && (pFirst || pSecond)) {
        const uint32_t ui32Place = bTakenB ? 0 : 1;
        uint32_t ui32Kept = pFirst ? 0 : 1;
        if (pFirst && pSecond) {
            // Only one place is open, so the nearer candidate keeps it, the first on a tie, and
            // the other is released.
            ui32Kept = GroupMovesDistanceSq(pFirst, aPlaces[ui32Place]) <= GroupMovesDistanceSq(pSecond, aPlaces[ui32Place])
                           ? 0
                           : 1;
            ReleaseHeroSlot(&m_pHelperCandidates[1 - ui32Kept]);
        }
        CKHkY6Hero* pHelper = m_pHelperCandidates[ui32Kept];
        m_pHelperCandidates[0] = m_pHelperCandidates[1] = nullptr;
        place(ui32Place, pHelper);
        // With both marked, later calls send nobody until a new plan resets the flags.
        m_ui32StateFlags |= FLAG_HELPER_A_TAKEN | FLAG_HELPER_B_TAKEN;
    }

    // Lines are spoken only on a call that gave an order. The result of the holder's own move
    // order picks which line, and an empty helper slot is passed over.
    if (m_pHero && bOrdered && a_pFrame && m_pSequences) {
        const int32_t i32Offset =
            m_pHero->UpdateMoveOrder(a_pFrame, nullptr) ? kGroupMovesMissingComment : kGroupMovesComingComment;
        for (CKHkY6Hero* pHelper : m_pHelpers) GroupMovesComment(m_pSequences, pHelper, i32Offset);
    }
}

// Looks round the block for a place it could be lifted to and returns the flat unit direction
// there, or zero if none is found. It also shows or hides the lift icon and, for a leading hero,
// claims the player's use and sets the marker.
void CKHkPushStack::FindHelperDirection(CVector3* a_pOut) {
    *a_pOut = CVector3::Zero;
    CKGrpY6HeroBase* pHeroes = GetHeroGroup();
    CKHkY6Hero* const* ppFollowers = pHeroes ? pHeroes->GetFollowers() : nullptr;
    uint32_t ui32Free = 0;
    for (uint32_t i = 0; ppFollowers && i < pHeroes->GetFollowerCount() && i < kGroupMovesMaxFollowers && ppFollowers[i];
         ++i)
        if (!ppFollowers[i]->GetStatusBit12()) ++ui32Free;
    CAnimatedNode* pRig = GetRig();
    const uint32_t n = GetCellsPerSide();
    // No prompt is given unless this is a group block with nothing above it and at least one
    // follower is free.
    if (!(m_ui32Flags & kGroupBlock) || ui32Free == 0 || m_pAbove || !pRig || n == 0 || 4 * n + 2 > kHandleCount) {
        HideLiftIcon();
        return;
    }
    pRig->UpdateWorldMatrix();
    const CVector3 rig = pRig->GetWorldMatrix()->m_Pos;
    CVector3 handle;
    GetHandleDirection(&handle);
    const float fTwoLevels = 1.85f * m_fHeight;
    const bool bLow = !(m_ui32Flags & kTallBlock);
    bool bFound = false;
    for (uint32_t i = 4 * n; i-- > 0;) {
        if (i == m_ui8HandleIndex) continue;
        float dy = 0.0f;
        if (!IsHelperPlace(i, &dy)) continue;
        // A place two levels up needs two free followers. With h = 1 and a single one, a rise of
        // 2.0 is passed over while 1.0 is accepted.
        if (!(dy < fTwoLevels || ui32Free >= 2)) continue;
        const CVector3 point = m_aHandlePoints[i].m_Point;
        if (bLow || dy < fTwoLevels) {
            if (m_pHero && m_pHero->IsLeader()) {
                // The flag follows the place last accepted, so a lower place found later in the
                // walk clears it again.
                m_ui32StateFlags =
                    dy >= fTwoLevels ? (m_ui32StateFlags | FLAG_HIGH_LIFT) : (m_ui32StateFlags & ~FLAG_HIGH_LIFT);
                ClaimPlayerUse(GetPlayerOf(m_pHero));
                bFound = true;
                if (m_pGroup) {
                    CVector3 top = GetWorldPosition();
                    top.y += m_fMarkerHeight;
                    m_pGroup->SetMarker(this, top, point);
                }
            }
        } else {
            // IsHelperPlace may just have recorded a block as a step. For a tall block's place two
            // levels up it is dropped, and this place brings up no icon or marker.
            m_pStepBlock = nullptr;
        }
        CVector3 direction{point.x - rig.x, 0.0f, point.z - rig.z};
        if (Vector3LengthSquared(&direction) > 0.0f) Vector3Normalize(&direction);
        *a_pOut = direction;
        // The search ends at the first place on the handle's own axis. Until then each later place
        // replaces the direction found before it.
        if (GroupMovesOnXAxis(direction) == GroupMovesOnXAxis(handle)) break;
    }
    if (bFound)
        ShowLiftIcon();
    else
        HideLiftIcon();
}

// Tells whether the block could be lifted to this handle point. When it accepts the top of another
// block it also stores that block in m_pStepBlock.
bool CKHkPushStack::IsHelperPlace(uint32_t a_ui32Index, float* a_pfHeightDifference) {
    const uint32_t n = GetCellsPerSide();
    CAnimatedNode* pRig = GetRig();
    if (n == 0 || 4 * n + 2 > kHandleCount || a_ui32Index >= 4 * n || !pRig) return false;
    const CKPFPosition& handle = m_aHandlePoints[a_ui32Index];
    CKObject* pPlatform = nullptr;
    CKHook* pStone = nullptr;
    FindTargetSupport(&pPlatform, &pStone, handle.m_Point, false, 0);
    if (pPlatform) return false;
    CVector3 ground = handle.m_Point;
    FindGroundBelow(&ground, kDefaultStart, 0.0f, false);
    // Kept: the counts below query the ground again.
    const CKGroundObject* pGround = m_oGroundContact.HasGround() ? m_oGroundContact.m_pGround : nullptr;
    const float h = m_fHeight;
    const float dy = ground.y - GetWorldPosition().y;
    // The height is written even if the place is turned down afterwards, but not when a platform
    // or a bad index ends the call earlier.
    if (a_pfHeightDifference) *a_pfHeightDifference = dy;
    pRig->UpdateWorldMatrix();
    const CVector3 rig = pRig->GetWorldMatrix()->m_Pos;
    // A place at the same height counts only while the heroes are gathering. In other states it
    // must lie one or two levels up.
    const bool bLevelInGather =
        GetState() == STATE_GROUP_GATHER && dy < GetGroundTolerance() && IsPathClear(rig, handle.m_Point, 1.5f * h);
    if (!bLevelInGather) {
        // These are the height bands and path heights that PlanGroupMove uses, so a place offered
        // here matches a kind of lift there.
        const bool bOneUp = dy > kReachHeightRatio * h && dy < 1.15f * h && IsPathClear(rig, handle.m_Point, 1.5f * h);
        const bool bTwoUp = dy > 1.85f * h && dy < 2.15f * h && IsPathClear(rig, handle.m_Point, 2.5f * h);
        if (!bOneUp && !bTwoUp) return false;
    }
    uint32_t ui32Standing = 0;
    for (uint32_t i = 0; i < 4 * n; ++i)
        if (i != a_ui32Index && i != m_ui8HandleIndex && CanHeroStandAt(m_aHandlePoints[i].m_Point)) ++ui32Standing;
    // Exactly two other handles must have standing room, or one if the rise is below 1.15 h. With
    // n = 1, four handles less the holder's and the target leave two, so a two-level lift needs
    // both.
    if (!(ui32Standing == 2 || (ui32Standing == 1 && dy < 1.15f * h))) return false;
    // The top of another block is accepted only while that block is in one of the listed states.
    // In any other state the place is refused.
    if (CKHkPushStack* pStep = FindStackByTopGround(pGround)) {
        const uint8_t ui8State = pStep->GetState();
        if (ui8State != STATE_IDLE && ui8State != STATE_APPROACH && ui8State != STATE_HOLD && ui8State != STATE_REFUSE &&
            ui8State != STATE_STRAIN)
            return false;
        m_pStepBlock = pStep;
        return true;
    }
    // Plain ground must have no stone on it and be a cell a hero can walk.
    return !pStone && IsCellWalkable(handle, GroupMovesHeroMover());
}

bool CKHkPushStack::UpdateHelperPlace(CKTimer* a_pFrame, uint32_t a_ui32Helper, bool* a_pbStuck) {
    CKHkY6Hero* pHelper = a_ui32Helper < 2 ? m_pHelpers[a_ui32Helper] : nullptr;
    if (!pHelper || !a_pFrame) return false;
    // True is returned only here, once the helper's animation is driven by the block. The call
    // that attaches him below still returns false.
    if (pHelper->IsAnimationDrivenByHolder()) {
        pHelper->HolderAdvanceAnimation(a_pFrame->m_afDelta[0]);
        return true;
    }
    // While a group lift may still be turned the helpers wait at their places.
    if (pHelper->UpdateMoveOrder(a_pFrame, a_pbStuck) && m_fReaimTime <= 0.0f) {
        AttachHeroToRig(pHelper, GetRigHelperSpot(a_ui32Helper));
        GroupMovesBlend(pHelper, GetHelperAnimSet(a_ui32Helper), kHeroAnimReady);
    }
    return false;
}

// With two handles a side, -x starts at 0, +x at 2, -z at 4 and +z at 6. A zero push falls through
// to the +z side.
uint32_t CKHkPushStack::FirstHandleOnPushSide(uint32_t a_ui32PerSide) const {
    // Handle points come a side at a time: -x, +x, -z, +z.
    if (m_vPushWorld.x < 0.0f) return 0;
    if (m_vPushWorld.x > 0.0f) return a_ui32PerSide;
    if (m_vPushWorld.z < 0.0f) return 2 * a_ui32PerSide;
    return 3 * a_ui32PerSide;
}
