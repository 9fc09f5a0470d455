// The held block: the state in which the holder stands at its handle point and the stick
// decides what the block does next (a push, a pull, a side move, a refusal, a strain
// against a step, or the gathering of a group lift), and what the holding states share:
// the walks of the holder and the partner to their places and the heroes' animations.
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

namespace {

// A ground whose flag says that what lands on it is lost.
constexpr uint8_t kHoldKillGround = 0x10;
// Longest walk up from a hero's node to the rig it may hang on.
constexpr uint32_t kHoldMaxDepth = 64;
// A ground this steep is no floor a block slides down onto.
constexpr float kHoldSteepNormal = 0.94f;
// A hero whose cell centre lies this close to the target stands in the way.
constexpr float kHoldHeroReach = 0.5f;

float HoldDelta(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->m_afDelta[0] : 0.0f; }

// The signed world axis the vector lies nearest (X on a tie, + for a zero component).
void HoldSnapToAxis(CVector3* a_pV) {
    if (std::fabs(a_pV->x) >= std::fabs(a_pV->z))
        *a_pV = {a_pV->x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
    else
        *a_pV = {0.0f, 0.0f, a_pV->z < 0.0f ? -1.0f : 1.0f};
}

bool HoldOnXAxis(const CVector3& a_V) { return std::fabs(a_V.x) >= std::fabs(a_V.z); }

CVector3 HoldNodePosition(CSGLeaf* a_pNode) {
    a_pNode->UpdateWorldMatrix();
    return a_pNode->GetWorldMatrix()->m_Pos;
}

// Where a hero stands: its node while something places it, else its own position.
CVector3 HoldHeroPosition(CKHkY6Hero* a_pHero) {
    return a_pHero->m_pNode ? HoldNodePosition(a_pHero->m_pNode) : *a_pHero->GetPosition();
}

// States another block may be in when this one moves onto or under it.
bool HoldIsStill(uint8_t a_ui8State) {
    return a_ui8State == CKHkPushStack::STATE_IDLE || a_ui8State == CKHkPushStack::STATE_APPROACH ||
           a_ui8State == CKHkPushStack::STATE_HOLD || a_ui8State == CKHkPushStack::STATE_REFUSE ||
           a_ui8State == CKHkPushStack::STATE_STRAIN;
}

}  // namespace

// ---------------------------------------------------------------- what the states share

void CKHkPushStack::PlayHeroAnimation(CKHkY6Hero* a_pHero, CAnimationDictionary* a_pSet, uint32_t a_ui32Index,
                                      bool a_bCut) {
    if (!a_pHero || !a_pSet) return;
    const KitAnimation* pAnimation = a_pSet->GetAnimation(a_ui32Index);
    if (!pAnimation) return;
    if (a_bCut)
        a_pHero->HolderPlayAnimation(pAnimation, 0.0f);
    else
        a_pHero->HolderBlendAnimation(pAnimation, CAnimationCrossFade::kFromFrozen, kFadeTime, 0.0f);
}

bool CKHkPushStack::IsOnRig(CKHkY6Hero* a_pHero) const {
    CAnimatedNode* pRig = GetRig();
    CSGLeaf* pNode = a_pHero ? a_pHero->m_pNode : nullptr;
    if (!pRig || !pNode) return false;
    uint32_t ui32Depth = 0;
    for (CSGLeaf* p = pNode->m_pParent; p && ui32Depth < kHoldMaxDepth; p = p->m_pParent, ++ui32Depth)
        if (p == pRig) return true;
    return false;
}

void CKHkPushStack::StartHolderWalk(bool a_bSteepLift) {
    if (!m_pHero) return;
    const CVector3 hero = HoldHeroPosition(m_pHero);
    CVector3 target = hero;
    // The rig may have been put in place this frame: its matrices first.
    if (CAnimatedNode* pRig = GetRig()) pRig->PoseNow();
    if (CSGHotSpot* pSpot = GetRigHeroSpot()) pSpot->GetWorldPosition(&target);
    CVector3 facing;
    GetHandleDirection(&facing);
    m_pHero->SetPlacedByHolder(true, nullptr, nullptr);
    FindGroundBelow(&target, kReachHeightRatio * m_fHeight, 0.0f, a_bSteepLift);
    CVector3 heading = *m_pHero->GetHeadingVector();
    if (CNode* pNode = m_pHero->m_pNode) {
        pNode->UpdateWorldMatrix();
        heading = pNode->GetWorldMatrix()->m_At;
    }
    m_oHeroPosChaser = {target, hero, kChaseSpeed};
    m_oHeroDirChaser = {facing, heading, kChaseSpeed};
}

void CKHkPushStack::StepChasers(CKHkY6Hero* a_pHero, float a_fDelta) {
    const CVector3 position = *m_oHeroPosChaser.Update(a_fDelta);
    CVector3 direction = *m_oHeroDirChaser.Update(a_fDelta);
    Vector3Normalize(&direction);
    CNode* pNode = a_pHero ? a_pHero->m_pNode : nullptr;
    if (!pNode) return;
    MatrixSetPos(pNode->GetModellingMatrix(), &position);
    pNode->MarkChanged();
    if (!IsZero(direction)) pNode->LookAlong(&direction, &CVector3::YAxis);
}

void CKHkPushStack::StartPartnerWalk(float a_fBack, uint32_t a_ui32Animation) {
    CAnimatedNode* pRig = GetRig();
    if (!m_pPartner) return;
    const CVector3 partner = HoldHeroPosition(m_pPartner);
    // The point offered to the partner's slot; one that was offered none stays put.
    const uint8_t ui8Handle = GetHandleForSlot(m_pPartner->GetHeroIndex());
    const uint32_t n = GetCellsPerSide();
    CVector3 point = partner;
    if (ui8Handle < 4 * n && ui8Handle < kHandleCount) point = m_aHandlePoints[ui8Handle].m_Point;
    CVector3 direction = CVector3::Zero;
    if (pRig) {
        const CVector3 rig = HoldNodePosition(pRig);
        // Level: the partner stands upright facing the block.
        direction = {rig.x - point.x, 0.0f, rig.z - point.z};
        Vector3Normalize(&direction);
    }
    CVector3 target;
    Vector3AddScaled(&target, &point, &direction, GetHeroHoldOffset(m_pPartner) + a_fBack);
    CVector3 heading = *m_pPartner->GetHeadingVector();
    if (CNode* pNode = m_pPartner->m_pNode) {
        pNode->UpdateWorldMatrix();
        heading = pNode->GetWorldMatrix()->m_At;
    }
    m_oHeroPosChaser = {target, partner, kChaseSpeed};
    m_oHeroDirChaser = {direction, heading, kChaseSpeed};
    m_pPartner->SetAnimationDrivenByHolder(true);
    PlayHeroAnimation(m_pPartner, GetPartnerAnimSet(), a_ui32Animation, false);
}

bool CKHkPushStack::IsHeroOnCell(const CVector3& a_Point, float a_fReach) const {
    CKGrpY6HeroBase* pHeroes = GetHeroGroup();
    if (!pHeroes) return false;
    const uint32_t ui32Slots = pHeroes->GetHeroSlotCount();
    for (uint32_t i = 0; i < ui32Slots; ++i) {
        CKHkY6Hero* pHero = pHeroes->GetHero(static_cast<int32_t>(i));
        if (!pHero) continue;
        CVector3 cell = *pHero->GetPosition();
        SnapToGrid(&cell, nullptr, true);
        if (cell.IsWithinDistanceSq(&a_Point, a_fReach, a_fReach * a_fReach)) return true;
    }
    return false;
}

bool CKHkPushStack::IsStickDeflected() const {
    return !IsZero(m_vStick) && m_ui8StickMagnitude >= m_ui8StickThreshold;
}

uint8_t CKHkPushStack::RefuseMove() const {
    return m_pHero && m_pHero->IsLeader() ? STATE_REFUSE : STATE_HOLD;
}

// ---------------------------------------------------------------- Hold

uint8_t CKHkPushStack::StateHold(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_HOLD);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // The cells under these points are left as they are.
        m_vBlockedTarget = m_vBlockedStep = CVector3::Zero;
        m_ui32StateFlags &= ~FLAG_SETTLED;
        // After a side move or with a block on top the holder stands anew: no blend.
        const bool bCut =
            a_ui8Other == STATE_PUSH && ((m_ui32StateFlags & FLAG_SIDE_MOVE) || m_pAbove != nullptr);
        PlayHeroAnimation(m_pHero, GetHolderAnimSet(), GetIdleAnimation(), bCut);
        SetLiftKind(kNoLift);
        return STATE_HOLD;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        m_ui32StateFlags &= ~FLAG_RELEASE_TOGGLED;
        HideGrabIcon();
        HideLiftIcon();
        EjectHeroes();
        if (a_ui8Other == STATE_PUSH) {
            m_pStone = m_pTargetStone;
            return STATE_HOLD;
        }
        StopPushSound();
        if (a_ui8Other == STATE_IDLE && m_pLandingOn) {
            // Let go above another block: this one stands on the block it was to land on.
            if (m_pBelow) {
                m_pBelow->LoseTop();
                m_pBelow = nullptr;
            }
            CommitLanding();
        }
        return STATE_HOLD;
    }

    const float fDelta = HoldDelta(a_pFrame);
    m_ui32StateFlags &= ~FLAG_IN_STACK;
    CAnimatedNode* pRig = GetRig();
    if (pRig) pRig->AdvanceAnimationTime(fDelta);
    if (m_pHero) m_pHero->HolderAdvanceAnimation(fDelta);

    if (!(m_ui32StateFlags & FLAG_SETTLED)) {
        m_ui32StateFlags |= FLAG_SETTLED;
        UpdateHandlePoints();
        UpdatePathBlocking(true, true, CVector3::Zero);
        if (m_ui32StateFlags & FLAG_REFRESH_NEIGHBOURS) {
            RefreshNeighbours();
            m_ui32StateFlags &= ~FLAG_REFRESH_NEIGHBOURS;
        }
        return STATE_HOLD;
    }
    if (m_pCarrier) return STATE_CARRIED;
    // A block that lost its holder rests.
    if (!m_pHero) return STATE_IDLE;
    const bool bLeader = m_pHero->IsLeader();

    if (m_pCandidate) {
        // A player who asks takes the block from a computer-driven holder.
        if (!bLeader) {
            ReleaseHero(true);
            return STATE_IDLE;
        }
        if (!m_pPartner) {
            AcceptCandidate();
            if (m_pPartner) StartPartnerWalk(0.3f, GetIdleAnimation());
        }
    }

    if (m_pPartner) {
        if (m_pPartner->GetHolder() != this) {
            m_pPartner = nullptr;
        } else {
            StepChasers(m_pPartner, fDelta);
            m_pPartner->HolderAdvanceAnimation(fDelta);
            // A player walking off with the button up lets go.
            const CVector3* pStick = m_pPartner->GetStickDirection();
            const uint8_t ui8Magnitude = m_pPartner->GetStickMagnitude();
            if (m_pPartner->IsLeader() && m_pPartner->GetAnalogValue() == 0.0f && pStick && !IsZero(*pStick) &&
                ui8Magnitude >= m_ui8StickThreshold)
                ReleaseHeroSlot(&m_pPartner);
        }
    }

    // Without a rig there is no frame to steer the block in.
    if (!pRig) return STATE_HOLD;
    pRig->UpdateWorldMatrix();
    const CVector3 rigAt = pRig->GetWorldMatrix()->m_At;
    if (IsHeldLongEnough() && IsReleaseRequested()) {
        // Pulled away from the block, the holder lets go at once.
        const bool bAway = IsStickDeflected() && Vector3Dot(&m_vStick, &rigAt) < 0.0f;
        if (m_fReleaseTime >= kReleaseDelay || bAway) {
            ReleaseHero(true);
            return STATE_IDLE;
        }
    }

    if ((m_ui32Flags & kGroupBlock) || !bLeader) OfferToHeroes();

    if ((m_ui32Flags & kGroupBlock) && bLeader) {
        CVector3 helper = CVector3::Zero;
        if (a_ui8Other == STATE_HOLD) FindHelperDirection(&helper);
        if (m_ui8GrabPressed == 1 || (m_ui32StateFlags & FLAG_RELEASE_TOGGLED)) {
            CVector3 direction = IsStickDeflected() ? m_vStick : !IsZero(helper) ? helper : rigAt;
            HoldSnapToAxis(&direction);
            // A lift never goes back over the holder: along the rig's axis it goes ahead.
            if (HoldOnXAxis(direction) == HoldOnXAxis(rigAt)) direction = rigAt;
            m_vPushWorld = m_vStick = direction;
            return STATE_GROUP_GATHER;
        }
    }

    if (!IsStickDeflected()) {
        StopPushSound();
        m_ui32StateFlags &= ~FLAG_RELEASE_TOGGLED;
        if (!bLeader) HideLiftIcon();
        return STATE_HOLD;
    }
    return DecideMove();
}

// ---------------------------------------------------------------- the decision

uint8_t CKHkPushStack::DecideMove() {
    CAnimatedNode* pRig = GetRig();
    const uint32_t n = GetCellsPerSide();
    if (!m_pHero || !pRig || n == 0 || 4 * n + 2 > kHandleCount) return STATE_HOLD;
    const bool bLeader = m_pHero->IsLeader();

    if (m_pPartner) {
        if (m_pPartner->GetHolder() == this)
            ReleaseHeroSlot(&m_pPartner);
        else
            m_pPartner = nullptr;
    }
    m_ui32StateFlags &= ~(FLAG_SIDE_MOVE | FLAG_OVER_EDGE | FLAG_FINAL_STEP);

    pRig->UpdateWorldMatrix();
    const CVector3 rig = pRig->GetWorldMatrix()->m_Pos;
    const CVector3 rigAt = pRig->GetWorldMatrix()->m_At;
    // Only a leader that has held the block for a while steers it; before that (and for
    // a computer-driven holder) the push axes stay as they were set.
    const bool bHeldLong = m_fHoldTime >= kHoldTimeFull;
    if (bHeldLong) {
        HoldSnapToAxis(&m_vStick);
        m_vPushWorld = m_vStick;
    }
    // The handle points on the side the block moves to: the cells it needs.
    const uint32_t ui32Edge = FirstHandleOnPushSide(n);
    if (bHeldLong) {
        const float fAngle = m_vStick.GetAngleAroundY() - rigAt.GetAngleAroundY();
        CVector3 local{-std::sin(fAngle), 0.0f, std::cos(fAngle)};
        Vector3Normalize(&local);
        m_vPushLocal = local;
    }
    const bool bForward = std::fabs(m_vPushLocal.z) > std::fabs(m_vPushLocal.x);
    const bool bPull = bForward && m_vPushLocal.z < 0.0f;
    // A pull takes the holder a cell back: the cell behind it must take it.
    CVector3 target;
    Vector3AddScaled(&target, &rig, &m_vPushWorld, bPull ? 2.0f * kCellSize : kCellSize);

    FindTargetSupport(&m_pTargetPlatform, &m_pTargetStone, target, bForward, 0);
    // A stone another block of the puzzle presses takes no second block.
    if (!m_pTargetStone && FindStoneAt(target)) return RefuseMove();

    const bool bGround = FindGroundBelow(&target, kDefaultStart, 0.0f, false) != CKGroundContact::STATE_NO_GROUND;
    CKGroundObject* pTargetGround = bGround ? m_oGroundContact.m_pGround : nullptr;
    CVector3 normal = CVector3::YAxis;
    if (bGround) m_oGroundContact.GetWorldNormal(&normal);
    CKObject* pFound = pTargetGround ? dynamic_cast<CKObject*>(pTargetGround) : nullptr;
    CKObject* pStoneTop = m_pTargetStone ? m_pTargetStone->GetGround(0) : nullptr;
    float dy;
    if (bGround && pStoneTop && pStoneTop == pFound) {
        // On a stone the block keeps its height: the stone sinks under it.
        target.y = rig.y;
        dy = 0.0f;
    } else {
        m_pTargetStone = nullptr;
        dy = target.y - rig.y;
    }
    CKObject* pNewGround = m_pTargetStone ? pStoneTop : pFound;

    const float h = m_fHeight;
    const float fTolerance = GetGroundTolerance();
    const bool bFine = (m_ui32Flags & kFineGround) != 0;
    const float fBlockY = GetWorldPosition().y;
    // The ground of the holder's own cell lies level with the block (a pull moves the
    // block there).
    auto holderCellLevel = [&]() {
        CVector3 cell = HoldHeroPosition(m_pHero);
        SnapToGrid(&cell, nullptr, true);
        if (FindGroundBelow(&cell, kDefaultStart, 0.0f, false) == CKGroundContact::STATE_NO_GROUND) return false;
        return std::fabs(cell.y - fBlockY) <= fTolerance;
    };
    auto stepAsPush = [&]() -> uint8_t { return bLeader && !bFine ? STATE_STRAIN : STATE_HOLD; };
    bool bKills = false;
    uint8_t ui8Kind;
    if (!bGround) {
        ui8Kind = STATE_REFUSE;
        if (!bLeader && !bPull) m_vStick = CVector3::Zero;
    } else if (dy < -0.5f * h && normal.y <= kHoldSteepNormal) {
        ui8Kind = STATE_REFUSE;
    } else if (dy < -0.5f * h) {
        if (!bPull) {
            ui8Kind = STATE_PUSH;
            m_ui32StateFlags |= FLAG_OVER_EDGE;
            bKills = pTargetGround && (pTargetGround->GetGroundFlags() & kHoldKillGround) != 0;
        } else if (holderCellLevel()) {
            // Pulled toward a drop: one cell, then the holder lets go.
            ui8Kind = STATE_PUSH;
            m_ui32StateFlags |= FLAG_FINAL_STEP;
        } else {
            ui8Kind = STATE_REFUSE;
        }
    } else if (dy < -0.15f * h) {
        ui8Kind = bPull && holderCellLevel() ? STATE_PUSH : STATE_REFUSE;
    } else if (dy < fTolerance) {
        ui8Kind = STATE_PUSH;
    } else if (dy < kReachHeightRatio * h) {
        if (!bPull)
            ui8Kind = stepAsPush();
        else if (!CanPullUpStep())
            ui8Kind = bFine ? STATE_HOLD : STATE_STRAIN;
        else
            ui8Kind = holderCellLevel() ? uint8_t(STATE_PUSH) : stepAsPush();
    } else {
        ui8Kind = STATE_REFUSE;
    }

    // A block that carries another one only moves plainly.
    if (m_pAbove && ui8Kind != STATE_PUSH) return RefuseMove();
    if (!bHeldLong && (m_pAbove || m_pIncoming)) return RefuseMove();
    if (ui8Kind != STATE_PUSH) return bLeader ? ui8Kind : uint8_t(STATE_HOLD);

    if (m_pIncoming && !HoldIsStill(m_pIncoming->GetState())) return RefuseMove();
    if (!bForward) m_ui32StateFlags |= FLAG_SIDE_MOVE;
    CKHkPushStack* pTargetBlock = FindStackByTopGround(pTargetGround);
    if (pTargetBlock) {
        if (!HoldIsStill(pTargetBlock->GetState())) return RefuseMove();
        if (bPull && !(m_ui32StateFlags & FLAG_FINAL_STEP)) return RefuseMove();
        // From one block onto another: the last step of the move.
        if (!bPull && bForward && m_pLandingOn) m_ui32StateFlags |= FLAG_FINAL_STEP;
    } else if (!bKills && !m_pTargetStone) {
        CKPFMover mover;
        mover.m_ui32Flags = 2u;
        for (uint32_t i = ui32Edge; i < ui32Edge + n; ++i)
            if (!IsCellWalkable(m_aHandlePoints[i], mover)) return RefuseMove();
    }

    if (m_pBelow || m_pAbove) m_ui32StateFlags |= FLAG_IN_STACK;
    if (!m_pTargetStone && !IsPathClear(rig, target, 0.5f * h)) return RefuseMove();

    if (IsHeroOnCell(target, kHoldHeroReach)) return RefuseMove();

    m_pGround = pNewGround;
    if (!pTargetBlock) {
        SetPathBlockedAtPosition(target, true);
        m_vBlockedTarget = target;
    }
    m_vBlockedStep = CVector3::Zero;
    if (m_pAbove) m_pAbove->AttachToSectorScene();
    ClearLandingTarget();
    m_pLandingOn = pTargetBlock;
    if (pTargetBlock) pTargetBlock->m_pIncoming = this;
    return STATE_PUSH;
}
