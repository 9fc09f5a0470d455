// The heroes round a push stack: offering the block to the heroes who walk up to it,
// taking the hero who asks to use it, holding and letting heroes go, moving heroes out of
// the block's cell, hanging the block and its holder on the holder's rig, and the prompts.
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKYellowPages.h"
#include "devices/input/blocks/CKInputNode.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6HeroBase.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "puzzles/pushstacks/PathCells.h"

namespace {

// A hero with an enemy this close is never offered a block.
constexpr float kHeroesEnemyRange = 2.5f;
constexpr float kHeroesPi = 3.14159265358979f;
// The claim of a player's use action carries the hold mode the block asks of the hero.
const uint8_t kHeroesUseMode = CKHeroInterface::HOLD_SAVE_POINT;

// Without a game manager, or with an enemy group that lacks the cone query, the answer is false,
// so the offer goes ahead.
bool HeroesEnemyNear(const CVector3& a_Position) {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    auto* pEnemies = pGame ? dynamic_cast<CKEnemyGroupInterface*>(pGame->GetEnemyGroup()) : nullptr;
    return pEnemies && pEnemies->HasMemberInCone(a_Position.x, a_Position.y, a_Position.z, 0.0f, 0.0f, 1.0f, kHeroesPi,
                                                 kHeroesEnemyRange);
}

}  // namespace

// A negative player is dropped, so the -1 of GetPlayerOf can be passed in. The const_cast merely
// fits the interface's parameter type: the mode is a const object, so nothing may write through
// that pointer.
void CKHkPushStack::ClaimPlayerUse(int32_t a_i32Player) {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (pGame && a_i32Player >= 0) pGame->ClaimHeroInteraction(this, const_cast<uint8_t*>(&kHeroesUseMode), a_i32Player);
}

// Gives -1 for a null hero or when there is no hero group; callers read a negative index as "no
// player behind this hero".
int32_t CKHkPushStack::GetPlayerOf(CKHkY6Hero* a_pHero) {
    CKHeroGroupInterface* pGroup = a_pHero ? GetHeroGroupInterface() : nullptr;
    return pGroup ? pGroup->GetPlayerIndexOf(a_pHero) : -1;
}

void CKHkPushStack::SamplePad() {
    // Until the hold counts, the pad reads as neutral: no press, trigger at 1, release clock at
    // zero. The stick values keep what they last held. Past this branch m_pHero is used unchecked,
    // so a block held long enough must have a holder.
    if (!IsHeldLongEnough() || GetState() == STATE_IDLE) {
        m_ui8GrabPressed = 0;
        m_fTrigger = 1.0f;
        m_fReleaseTime = 0.0f;
        // The press that took the block, still down, is no later press.
        m_bGrabDown = m_pHero && m_pHero->GetPadBit21();
        return;
    }
    if (const CVector3* pStick = m_pHero->GetStickDirection()) m_vStick = *pStick;
    m_ui8StickMagnitude = m_pHero->GetStickMagnitude();
    const bool bDown = m_pHero->GetPadBit21();
    // True for just the one frame in which the button goes from up to down, so the comparison has
    // to come before m_bGrabDown takes the new value.
    m_ui8GrabPressed = bDown && !m_bGrabDown ? 1 : 0;
    m_bGrabDown = bDown;
    m_ui8PadBit20 = m_pHero->GetPadBit20() ? 1 : 0;
    m_fTrigger = m_pHero->GetAnalogValue();
    if (m_ui8GrabPressed) {
        // The XOR flips the toggle on each press: the first sets it, the second clears it.
        // FLAG_RELEASE_TOGGLED is set either way and tells StateHold that a press happened, even
        // after m_ui8GrabPressed has dropped back to 0.
        m_ui32StateFlags ^= FLAG_RELEASE_TOGGLE;
        m_fReleaseTime = 0.0f;
        m_ui32StateFlags |= FLAG_RELEASE_TOGGLED;
    }
}

// ---------------------------------------------------------------- offering and taking

void CKHkPushStack::OfferToHeroes() {
    const uint32_t n = GetCellsPerSide();
    // The scan needs four sides of n points, and two further entries must fit the table: n = 2
    // asks for 8 + 2 = 10. A zero n would also divide by zero when the side is worked out.
    if (n == 0 || 4 * n + 2 > kHandleCount) return;
    const uint32_t ui32Points = 4 * n;
    const int32_t i32PromptPlayer = m_pGrabIcon ? m_pGrabIcon->m_i32PlayerOverride : -1;
    int32_t i32Offered = -1;
    bool bPromptPlayerOffered = false;
    bool bPointsFresh = false;
    CKGrpY6HeroBase* pHeroes = GetHeroGroup();
    const uint32_t ui32Slots = pHeroes ? pHeroes->GetHeroSlotCount() : 0;
    const CVector3 block = GetWorldPosition();
    const float fReach = kReachHeightRatio * m_fHeight;
    const float fRaise = static_cast<float>(n) * kCellSize * 0.5f;

    // Slots run from last to first, so with several heroes offered i32Offered ends as the player
    // of the lowest slot.
    for (uint32_t ui32Slot = ui32Slots; ui32Slot-- > 0;) {
        CKHkY6Hero* pHero = pHeroes->GetHero(static_cast<int32_t>(ui32Slot));
        if (!pHero || pHero == m_pHero || pHero == m_pPartner) continue;
        // The group names the stack a hero is heading for, and the other stacks skip that hero.
        if (!m_pGroup || m_pGroup->GetHeadingStack(ui32Slot) != this) continue;
        const CVector3 hero = *pHero->GetPosition();
        if (HeroesEnemyNear(hero)) continue;
        // A hero on a block of the puzzle pushes that block, not this one.
        if (FindStackByTopGround(pHero->GetGroundInfo())) continue;
        // Cleared before the search, so a hero with no point in range does not keep the handle of
        // an earlier pass.
        SetHandleForSlot(ui32Slot, static_cast<uint8_t>(kNoHandle));
        // The points are worked out once per call, and not at all when no hero gets this far.
        if (!bPointsFresh) {
            UpdateHandlePoints();
            bPointsFresh = true;
        }

        int32_t i32Last = -1;
        float fLastDistanceSq = 0.0f;
        int32_t i32Excluded = -1;
        // Tries the points from nearest to farthest without sorting: each round picks the nearest
        // one strictly farther than the last. Of points at equal distance the lowest index is
        // tried and the others are passed over, so squared distances 1, 1, 4 give two tries, 1 and
        // then 4.
        for (uint32_t ui32Try = 0; ui32Try < ui32Points; ++ui32Try) {
            int32_t i32Nearest = -1;
            float fNearestSq = 0.0f;
            for (uint32_t i = 0; i < ui32Points; ++i) {
                if (static_cast<int32_t>(i) == i32Last || static_cast<int32_t>(i) == i32Excluded) continue;
                const float fDistanceSq = DistanceSquared(m_aHandlePoints[i].m_Point, hero);
                if (ui32Try > 0 && !(fDistanceSq > fLastDistanceSq)) continue;
                if (i32Nearest < 0 || fDistanceSq < fNearestSq) {
                    i32Nearest = static_cast<int32_t>(i);
                    fNearestSq = fDistanceSq;
                }
            }
            // Half the squared range is about 0.71 of the range itself: with m_fOfferRangeSq = 4
            // the limit is a squared distance of 2, or 1.41 units. Later points are farther still,
            // so the search ends here.
            if (i32Nearest < 0 || fNearestSq > 0.5f * m_fOfferRangeSq) break;
            i32Last = i32Nearest;
            fLastDistanceSq = fNearestSq;
            // Written before the checks, so the slot holds the point last tried. What marks a real
            // offer is the claim made further down.
            SetHandleForSlot(ui32Slot, static_cast<uint8_t>(i32Nearest));
            const int32_t i32Side = i32Nearest / static_cast<int32_t>(n);

            bool bOffer = false;
            // The holder's own side is never offered to another hero.
            if (!(m_pHero && i32Side == m_i32HandleSide)) {
                const CKPFPosition& handle = m_aHandlePoints[i32Nearest];
                CVector3 point = handle.m_Point;
                // Works on a copy, so the stored handle point keeps its height. The query also
                // fills m_oGroundContact, which the fallback below reads.
                FindGroundBelow(&point, kDefaultStart, 0.0f, false);
                if (std::fabs(block.y - point.y) < fReach) {
                    if (handle.m_i16Node != -1 && IsCellWalkable(handle, *pHero->GetPathClient())) {
                        bOffer = true;
                    } else {
                        // Off the walkable grid a hero still stands on another block of the
                        // puzzle or on a pressure stone.
                        const CKGroundObject* pGround = m_oGroundContact.HasGround() ? m_oGroundContact.m_pGround : nullptr;
                        // Standing on another block counts just until the first refusal has set
                        // i32Excluded; a stone at the point counts on each try.
                        bOffer = (i32Excluded < 0 && FindStackByTopGround(pGround)) || FindStoneAt(point);
                    }
                }
                if (bOffer) {
                    const int32_t i32Player = GetPlayerOf(pHero);
                    // A hero with no player behind it gets no offer, however good the point.
                    bOffer = i32Player >= 0 && IsPathClear(hero, point, fRaise);
                    if (bOffer) {
                        ClaimPlayerUse(i32Player);
                        i32Offered = i32Player;
                        if (i32Player == i32PromptPlayer) bPromptPlayerOffered = true;
                    }
                }
            }
            // One offer per hero and pass: stopping here leaves the offered point in the slot,
            // where AcceptCandidate looks it up.
            if (bOffer) break;
            // The first refusal also rules out the matching point on the paired side (0 with 1, 2
            // with 3). With n = 2, point 5 is side 2, offset 1, so point 3 * 2 + 1 = 7 is skipped.
            // Later refusals leave this choice as it is.
            if (i32Excluded < 0) {
                const int32_t i32Opposite = i32Side ^ 1;
                i32Excluded = i32Opposite * static_cast<int32_t>(n) + (i32Nearest - i32Side * static_cast<int32_t>(n));
            }
        }
    }

    // The prompt stays with its player while that player is still offered the block, and otherwise
    // moves to i32Offered. This has to happen here because ShowGrabIcon sets the player just when
    // it takes a new icon.
    if (m_pGrabIcon && !bPromptPlayerOffered) m_pGrabIcon->m_i32PlayerOverride = i32Offered;
    if (i32Offered < 0 || m_pLiftIcon || m_pPartner)
        HideGrabIcon();
    else
        ShowGrabIcon(i32Offered);
}

void CKHkPushStack::AcceptCandidate() {
    CKHkY6Hero* pCandidate = m_pCandidate;
    if (!pCandidate) return;
    if (pCandidate == m_pHero || pCandidate == m_pPartner) {
        m_pCandidate = nullptr;
        return;
    }
    // A holder that is no leader gives way to the candidate, who then goes on below as the new
    // holder.
    if (m_pHero && !m_pHero->IsLeader()) {
        ReleaseHero(true);
        if (GetState() != STATE_IDLE) ChangeState(nullptr, STATE_IDLE);
        // A holder the group keeps cannot be let go: the candidate waits.
        if (m_pHero) return;
    }
    if (m_pHero) {
        // With both places taken the candidate is kept, so the request stays open. A partner
        // refused by BeginHold below has already been cleared and must ask again.
        if (m_pPartner) return;
        m_pPartner = pCandidate;
        m_pCandidate = nullptr;
        if (m_pPartner->BeginHold(this, CKHeroInterface::HOLD_SAVE_POINT)) {
            m_pPartner->SetSteeredByHolder(true);
            m_pPartner->SetPlacedByHolder(true, nullptr, nullptr);
        } else {
            m_pPartner = nullptr;
        }
        return;
    }

    // The handle point is the one the offer pass chose for the hero's slot; a hero that
    // was offered no point of this block is not taken.
    const uint32_t n = GetCellsPerSide();
    const uint8_t ui8Handle = GetHandleForSlot(pCandidate->GetHeroIndex());
    m_pCandidate = nullptr;
    if (n == 0 || 4 * n + 2 > kHandleCount || ui8Handle >= 4 * n) return;
    m_pHero = pCandidate;
    m_ui8HandleIndex = ui8Handle;
    // Points are numbered side by side: with n = 2, handle 5 lies on side 5 / 2 = 2.
    m_i32HandleSide = static_cast<int32_t>(ui8Handle / n);

    // The offer pass's ground query at the handle point tells whether the holder stands
    // on another block of the puzzle.
    const CKGroundObject* pGround = m_oGroundContact.HasGround() ? m_oGroundContact.m_pGround : nullptr;
    if (FindStackByTopGround(pGround))
        m_ui32StateFlags |= FLAG_HOLDER_ON_BLOCK;
    else
        m_ui32StateFlags &= ~FLAG_HOLDER_ON_BLOCK;

    // The step cell is blocked before the hero is taken, and its point is kept in m_vBlockedStep
    // so that ReleaseHero can free it later.
    CKPFPosition& step = m_aHandlePoints[ui8Handle];
    BlockCellAt(&step, true);
    m_vBlockedStep = step.m_Point;
    // Passing the address of m_pHero lets a refusal empty the holder slot itself. A holder
    // standing on another block is taken without snapping the rig or linking a landing block.
    if (TakeHero(&m_pHero, (m_ui32StateFlags & FLAG_HOLDER_ON_BLOCK) == 0)) {
        SignalEvent(EVENT_GRABBED);
        return;
    }
    // Refused: the step cell is free again.
    BlockCellAt(&step, false);
    m_vBlockedStep = CVector3::Zero;
    m_ui32StateFlags &= ~FLAG_HOLDER_ON_BLOCK;
}

bool CKHkPushStack::TakeHero(CKHkY6Hero** a_ppSlot, bool a_bAttach) {
    CKHkY6Hero* pHero = a_ppSlot ? *a_ppSlot : nullptr;
    if (!pHero) return false;
    bool bHeld = pHero->BeginHold(this, CKHeroInterface::HOLD_SAVE_POINT);
    const bool bLeader = pHero->IsLeader();
    // The hold comes first and the group claim second, so a failed claim must be undone with
    // EndHold. A leader is refused as well when the block has no group, which is why m_pGroup is
    // used unchecked further down.
    if (bHeld && bLeader && !(m_pGroup && m_pGroup->ClaimHero(this, pHero->GetHeroIndex()))) {
        // Another block of the puzzle holds this leader.
        pHero->EndHold();
        bHeld = false;
    }
    if (!bHeld) {
        *a_ppSlot = nullptr;
        return false;
    }
    pHero->SetSteeredByHolder(true);
    // A computer-driven hero needs no claim and no rig, so a_bAttach has no effect for it.
    if (!bLeader) {
        pHero->SetHoldOptionBit21(true);
        return true;
    }
    if (CAnimatedNode* pRig = m_pGroup->GetRig(pHero->GetHeroIndex())) {
        const CVector3 position = GetWorldPosition();
        MatrixSetPos(pRig->GetModellingMatrix(), &position);
        CVector3 direction;
        GetHandleDirection(&direction);
        pRig->AlignUpRight(&CVector3::YAxis, &direction);
        pRig->MarkChanged();
        if (CAnimationDictionary* pSet = m_pGroup->GetRigAnimSet()) pRig->SetAnimation(pSet->GetAnimation(0), 0.0f);
        if (a_bAttach) SnapNodeToGrid(pRig, false);
    }
    if (a_bAttach) {
        // The old link is cleared before the new one is made. The link runs both ways,
        // m_pLandingOn here and m_pIncoming on the other block, and both ends must change
        // together.
        ClearLandingTarget();
        m_pLandingOn = m_pBelow;
        if (m_pLandingOn) m_pLandingOn->m_pIncoming = this;
    }
    return true;
}

// ---------------------------------------------------------------- letting go

bool CKHkPushStack::ReleaseHero(bool a_bResnap) {
    // False means that nothing was released, either for want of a holder or because the group
    // keeps it; AcceptCandidate checks m_pHero afterwards for that reason.
    if (!m_pHero) return false;
    // Only a leader is claimed in the group; the claim of a block that holds the hero
    // otherwise keeps it from being let go here.
    const uint32_t ui32Hero = m_pHero->GetHeroIndex();
    if (m_pGroup && !m_pGroup->UnclaimHero(this, ui32Hero) && m_pGroup->GetHeldStack(ui32Hero)) return false;
    // A zero vector stands for "no cell blocked".
    if (!IsZero(m_vBlockedTarget) && GetLiftKind() != LIFT_STEP && !m_pLandingOn)
        SetPathBlockedAtPosition(m_vBlockedTarget, false);
    if (!IsZero(m_vBlockedStep) && GetState() != STATE_REFUSE_ON_TOP) SetPathBlockedAtPosition(m_vBlockedStep, false);
    if (a_bResnap) {
        AttachToSectorScene();
        SnapNodeToGrid(GetNode(), false);
    }
    // ReleaseHeroSlot compares the hero with m_pHero, so the slot is passed while still filled and
    // is emptied by the call.
    ReleaseHeroSlot(&m_pHero);
    ReleaseHeroSlot(&m_pHelpers[1]);
    ReleaseHeroSlot(&m_pHelpers[0]);
    if (m_pPartner && m_pPartner->GetHolder() == this) m_pPartner->EndHold();
    m_pPartner = nullptr;
    SignalEvent(EVENT_RELEASED);
    return true;
}

void CKHkPushStack::ReleaseHeroSlot(CKHkY6Hero** a_ppSlot) {
    CKHkY6Hero* pHero = a_ppSlot ? *a_ppSlot : nullptr;
    if (!pHero) return;
    ReturnNodeToScene(pHero);
    pHero->SetHoldOptionBit21(false);
    if ((pHero == m_pHero || pHero->IsLeader()) && !(m_ui32StateFlags & FLAG_HOLDER_ON_BLOCK)) {
        CVector3 point = *pHero->GetPosition();
        FindGroundBelow(&point, 1.0f, 0.0f, false);
        const CKGroundObject* pGround = m_oGroundContact.HasGround() ? m_oGroundContact.m_pGround : nullptr;
        // A hero that leaves the block's side frees the cell it held; one standing on
        // another block of the puzzle held none.
        if (pHero != m_pPartner && !FindStackByTopGround(pGround)) UpdatePathBlocking(true, false, CVector3::Zero);
    }
    // Something else may hold the hero by now; that hold is not this block's to end.
    if (pHero->GetHolder() == this) pHero->EndHold();
    *a_ppSlot = nullptr;
}

void CKHkPushStack::ReturnNodeToScene(CKHkY6Hero* a_pHero) {
    CNode* pNode = a_pHero ? a_pHero->m_pNode : nullptr;
    CKObject* pScene = SceneOffTheRig(pNode);
    // The class check guards the cast below. Keeping the world transform stops the hero from
    // jumping when its parent changes.
    if (!pNode || !pScene || !pScene->IsKindOf(CSGBranch::kClassId) || pNode->m_pParent == pScene) return;
    static_cast<CSGBranch*>(pScene)->AddChildKeepWorld(pNode);
}

void CKHkPushStack::EjectHeroes() {
    CKGrpY6HeroBase* pHeroes = GetHeroGroup();
    if (!pHeroes) return;
    const uint32_t n = GetCellsPerSide();
    if (n == 0 || 4 * n + 2 > kHandleCount) return;
    const CVector3 block = GetWorldPosition();
    const float fHalf = 0.5f * kCellSize;
    const uint32_t ui32Slots = pHeroes->GetHeroSlotCount();
    for (uint32_t ui32Slot = 0; ui32Slot < ui32Slots; ++ui32Slot) {
        CKHkY6Hero* pHero = pHeroes->GetHero(static_cast<int32_t>(ui32Slot));
        // The block's own heroes hang on its rig; it places them itself.
        if (!pHero || pHero->GetHolder() == this) continue;
        const CVector3 hero = *pHero->GetPosition();
        if (!(std::fabs(hero.x - block.x) < fHalf && std::fabs(hero.z - block.z) < fHalf &&
              std::fabs(hero.y - block.y) < fHalf))
            continue;
        UpdateHandlePoints();
        // The fallback is the top of the block, straight above the hero: a block at y = 2 with
        // height 1 gives y = 3. The loop replaces it with the first walkable point in index order,
        // not the nearest.
        CVector3 destination{hero.x, block.y + m_fHeight, hero.z};
        for (uint32_t i = 0; i < 4 * n; ++i)
            if (IsCellWalkable(m_aHandlePoints[i], *pHero->GetPathClient())) {
                destination = m_aHandlePoints[i].m_Point;
                break;
            }
        // A hero in use elsewhere is first given up by its holder, so that the hold below can be
        // asked for.
        if (CKObject* pHolder = pHero->GetHolder()) {
            CKObjectParam param(pHero);
            pHolder->HandleMessage(MSG_USE_END, &param);
        }
        // The hold lasts just long enough to place the node; a hero that refuses it stays where it
        // is.
        if (!pHero->BeginHold(this, CKHeroInterface::HOLD_CONTEST)) continue;
        pHero->SetPlacedByHolder(true, nullptr, nullptr);
        if (CNode* pNode = pHero->m_pNode) {
            MatrixSetPos(pNode->GetModellingMatrix(), &destination);
            pNode->MarkChanged();
            pNode->UpdateWorldMatrix();
        }
        pHero->EndHold();
    }
}

// ---------------------------------------------------------------- the rig

void CKHkPushStack::AttachToRig(CSGHotSpot* a_pSpot) {
    CNode* pNode = GetNode();
    if (!pNode || !a_pSpot || !a_pSpot->AttachKeepWorld(pNode)) return;
    // Attaching kept the world transform, so the local position is overwritten afterwards: the
    // node sits at the spot but keeps its orientation.
    MatrixSetPos(pNode->GetModellingMatrix(), &a_pSpot->m_Position);
    pNode->MarkChanged();
}

void CKHkPushStack::AttachHeroToRig(CKHkY6Hero* a_pHero, CSGHotSpot* a_pSpot) {
    if (!a_pHero) return;
    // Both settings are made even when there is no node or spot to attach to.
    a_pHero->SetAnimationDrivenByHolder(true);
    a_pHero->SetPlacedByHolder(true, nullptr, nullptr);
    CNode* pNode = a_pHero->m_pNode;
    if (!pNode || !a_pSpot) return;
    pNode->UpdateWorldMatrix();
    const float fBefore = pNode->GetWorldMatrix()->m_Pos.y;
    if (!a_pSpot->Attach(pNode)) return;
    CVector3 spot;
    // Without a world position for the spot the rise becomes zero, so the hero is neither lifted
    // nor tilted.
    if (!a_pSpot->GetWorldPosition(&spot)) spot.y = fBefore;
    // The hero keeps its height: the spot's rise shows as a lean instead.
    const float fRise = fBefore - spot.y;
    // Read after Attach, since the matrix is now relative to the new parent.
    CVector3 local = pNode->GetModellingMatrix()->m_Pos;
    local.y += fRise;
    local.z += GetHeroHoldOffset(a_pHero);
    MatrixSetPos(pNode->GetModellingMatrix(), &local);
    pNode->MarkChanged();
    // The turn is ten times the height difference: a hero 0.05 above the spot is turned by 0.5,
    // one below it the other way.
    pNode->Rotate(&CVector3::XAxis, fRise * 10.0f);
}

// ---------------------------------------------------------------- prompts

void CKHkPushStack::ShowGrabIcon(int32_t a_i32Player) {
    // The icon is taken once and then just follows the block on later calls; if the group had none
    // to give, the next call tries again.
    if (!m_pGrabIcon && m_pGroup) {
        m_pGrabIcon = m_pGroup->TakeGrabIcon();
        if (m_pGrabIcon) m_pGrabIcon->m_i32PlayerOverride = a_i32Player;
    }
    if (!m_pGrabIcon) return;
    if (CNode* pNode = GetNode()) {
        pNode->UpdateWorldMatrix();
        m_pGrabIcon->SetTransform(pNode->GetWorldMatrix());
    }
}

void CKHkPushStack::HideGrabIcon() {
    if (!m_pGrabIcon) return;
    m_pGrabIcon->Stop(m_pGroup);
    // Dropping the pointer makes the next ShowGrabIcon take an icon afresh.
    m_pGrabIcon = nullptr;
}

void CKHkPushStack::ShowLiftIcon() {
    if (!m_pLiftIcon && m_pGroup) {
        m_pLiftIcon = m_pGroup->TakeLiftIcon();
        if (m_pLiftIcon) {
            const int32_t i32Player = GetPlayerOf(m_pHero);
            // The range test keeps the index within the two player inputs; a holder without a
            // player gets a null device.
            CKInputNode* pDevice = i32Player >= 0 && i32Player < 2 ? m_pPlayerInput[i32Player] : nullptr;
            m_pLiftIcon->SetDeviceCommand(pDevice, -1);
            // For a computer-driven holder the icon's player is left as the group handed it over.
            if (m_pHero && m_pHero->IsLeader()) m_pLiftIcon->m_i32PlayerOverride = i32Player;
        }
    }
    if (!m_pLiftIcon) return;
    if (CNode* pNode = GetNode()) {
        pNode->UpdateWorldMatrix();
        m_pLiftIcon->SetTransform(pNode->GetWorldMatrix());
    }
}

void CKHkPushStack::HideLiftIcon() {
    // StateHold calls this on exit whether or not a prompt is up, so a missing icon is a normal
    // case.
    if (!m_pLiftIcon) return;
    m_pLiftIcon->Stop(m_pGroup);
    m_pLiftIcon = nullptr;
}
