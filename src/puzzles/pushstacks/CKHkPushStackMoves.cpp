// The push stack's moving and falling states: the push that carries the block one cell per
// cycle of the holder's rig and chains the next cell through the hold decision, the refusal
// and the strain against a step, the fall with its landing (or its loss), the wobble after
// a landing and the slide onto a small step; and the dust they raise.
#include <cmath>

#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/CKHkPushStack.h"
#include "puzzles/pushstacks/PathCells.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

namespace {

constexpr float kMovesPi = 3.14159265358979f;
// A ground whose flag says that what lands on it is lost.
constexpr uint8_t kMovesKillGround = 0x10;
// Speed a fall starts at, before it moves toward the block's fall speed.
constexpr float kFallStartSpeed = 3.3f;
// A fall never slows to a hover, whatever the data asks.
constexpr float kFallLeastSpeed = 0.1f;
// How fast a falling block turns upright (its up axis, per second).
constexpr float kUprightRate = 1.5f;
// Degrees of lean of a pushing holder per unit of ground it has still to climb.
constexpr float kLeanPerUnit = 10.0f;
// The ground under a pushed block is looked for from this far above it.
constexpr float kLandingProbe = 0.2f;
// The refusal's trail point lies this far above the block.
constexpr float kTrailRaise = 0.05f;
// A wobble whose swing is smaller than this is over.
constexpr float kWobbleRest = 0.01f;
// A slide this close to its end has arrived.
constexpr float kSlideArrival = 0.1f;
// A hidden block always waits a little before it comes back, so that it does come back.
constexpr float kLeastHiddenTime = 1.0f / 1000.0f;

// Animations of the rig's set.
enum : uint32_t {
    RIG_REST = 0,
    RIG_PUSH = 1,
    RIG_PULL = 2,
    RIG_SIDE_RIGHT = 5,
    RIG_SIDE_LEFT = 6,
    RIG_PUSH_STACKED = 7,
    RIG_PULL_LOADED = 8,
    RIG_SIDE_RIGHT_LOADED = 9,
    RIG_SIDE_LEFT_LOADED = 10,
    RIG_OVER_EDGE = 17,
    RIG_STRAIN = 18,  // push, pull, side right, side left
    RIG_SIDE_RIGHT_OVER_EDGE = 23,
    RIG_SIDE_LEFT_OVER_EDGE = 24,
};
// Animations of the holder's set.
enum : uint32_t {
    HERO_PUSH = 2,
    HERO_PULL = 3,
    HERO_SIDE_RIGHT = 6,
    HERO_SIDE_LEFT = 7,
    HERO_REFUSE = 8,          // push, pull, side right, side left
    HERO_STRAIN = 12,         // push, pull, side right, side left
    HERO_PUSH_STACKED = 16,   // also over the edge
    HERO_PULL_LOADED = 17,
    HERO_SIDE_RIGHT_LOADED = 18,  // also over the edge
    HERO_SIDE_LEFT_LOADED = 19,
    HERO_REFUSE_LOADED = 20,  // push, pull, side right, side left
    HERO_REFUSE_GROUP = 30,
    HERO_REFUSE_OVER_EDGE = 36,
};

float MovesDelta(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->m_afDelta[0] : 0.0f; }

// The kind of move the handle-frame push vector describes.
enum EMoveKind { MOVE_PUSH, MOVE_PULL, MOVE_SIDE_RIGHT, MOVE_SIDE_LEFT };
EMoveKind MovesKind(const CVector3& a_Local) {
    if (std::fabs(a_Local.z) >= std::fabs(a_Local.x)) return a_Local.z < 0.0f ? MOVE_PULL : MOVE_PUSH;
    return a_Local.x >= 0.0f ? MOVE_SIDE_RIGHT : MOVE_SIDE_LEFT;
}

const KitAnimation* MovesAnimation(const CAnimationDictionary* a_pSet, uint32_t a_ui32Index) {
    return a_pSet ? a_pSet->GetAnimation(a_ui32Index) : nullptr;
}

CKObject* MovesGroundObject(const CKGroundContact& a_Contact) {
    return a_Contact.HasGround() && a_Contact.m_pGround ? dynamic_cast<CKObject*>(a_Contact.m_pGround) : nullptr;
}

// Looks along the heading (from +X toward +Z) with +Y up.
void MovesLookAlongHeading(CSGLeaf* a_pNode, float a_fHeading) {
    const CVector3 direction{-std::sin(a_fHeading), 0.0f, std::cos(a_fHeading)};
    a_pNode->LookAlong(&direction, &CVector3::YAxis);
}

}  // namespace

// ---------------------------------------------------------------- what the moves share

void CKHkPushStack::EmitDust(CParticlesNodeFx* a_pNode, const CVector3& a_Point, bool a_bFull) {
    if (!a_pNode) return;
    CVector3 local;
    a_pNode->WorldToLocal(&a_Point, &local);
    // A node without a point list, or with all its points taken, keeps what it has.
    a_pNode->AddEmissionPoint(&local, nullptr);
    a_pNode->SetFlags(CParticlesNodeFx::kPointsChanged | (a_bFull ? CParticlesNodeFx::kBurst : 0u));
}

uint8_t CKHkPushStack::TurnHandleIndex(uint8_t a_ui8Index, bool a_bTurnedRight) {
    static const uint8_t kTurnedRight[4] = {3, 2, 0, 1};
    static const uint8_t kTurnedLeft[4] = {2, 3, 1, 0};
    if (a_ui8Index >= 4) return a_ui8Index;
    return a_bTurnedRight ? kTurnedRight[a_ui8Index] : kTurnedLeft[a_ui8Index];
}

void CKHkPushStack::PlayPushSound(float a_fPitch) {
    CKSound* pSound = m_pSounds && m_pSounds->m_ppSounds && kSoundPush < m_pSounds->m_ui32Count
                          ? m_pSounds->m_ppSounds[kSoundPush]
                          : nullptr;
    if (!pSound) return;
    pSound->SetPitch(a_fPitch);
    if (pSound->IsPlaying()) return;
    pSound->SetLoop(true);
    pSound->Play(0.0f);
}

void CKHkPushStack::PutBlockAt(const CVector3& a_Point) {
    CNode* pNode = GetNode();
    if (!pNode) return;
    CVector3 local = a_Point;
    // A block hanging on a rig (or on a block below) is placed in its parent's frame.
    if (CSGBranch* pParent = pNode->m_pParent) {
        pParent->UpdateWorldMatrix();
        pParent->GetWorldMatrix()->InverseTransformPoints(&local, &a_Point, 1);
    }
    MatrixSetPos(pNode->GetModellingMatrix(), &local);
    pNode->MarkChanged();
}

void CKHkPushStack::ChoosePushAnimations(uint32_t* a_pRig, uint32_t* a_pHolder, bool* a_pRestart) {
    const bool bEdge = (m_ui32StateFlags & FLAG_OVER_EDGE) != 0;
    switch (MovesKind(m_vPushLocal)) {
        case MOVE_PUSH:
            if (bEdge) {
                *a_pRig = RIG_OVER_EDGE, *a_pHolder = HERO_PUSH_STACKED;
            } else if (m_pAbove || m_pBelow || (m_ui32StateFlags & FLAG_FINAL_STEP)) {
                *a_pRig = RIG_PUSH_STACKED, *a_pHolder = HERO_PUSH_STACKED;
            } else {
                *a_pRig = RIG_PUSH, *a_pHolder = HERO_PUSH;
            }
            return;
        case MOVE_PULL:
            if (m_pAbove)
                *a_pRig = RIG_PULL_LOADED, *a_pHolder = HERO_PULL_LOADED;
            else
                *a_pRig = RIG_PULL, *a_pHolder = HERO_PULL;
            return;
        case MOVE_SIDE_RIGHT:
        case MOVE_SIDE_LEFT: {
            const bool bRight = MovesKind(m_vPushLocal) == MOVE_SIDE_RIGHT;
            if (bEdge) {
                *a_pRig = bRight ? RIG_SIDE_RIGHT_OVER_EDGE : RIG_SIDE_LEFT_OVER_EDGE;
                *a_pHolder = bRight ? HERO_SIDE_RIGHT_LOADED : HERO_SIDE_LEFT_LOADED;
            } else if (m_pAbove) {
                // The holder steps along beside the load, standing on its own.
                ReturnNodeToScene(m_pHero);
                *a_pRig = bRight ? RIG_SIDE_RIGHT_LOADED : RIG_SIDE_LEFT_LOADED;
                *a_pHolder = bRight ? HERO_SIDE_RIGHT_LOADED : HERO_SIDE_LEFT_LOADED;
            } else {
                // The holder does not step along: each such move starts afresh.
                *a_pRig = bRight ? RIG_SIDE_RIGHT : RIG_SIDE_LEFT;
                *a_pHolder = bRight ? HERO_SIDE_RIGHT : HERO_SIDE_LEFT;
                *a_pRestart = true;
            }
            return;
        }
    }
}

void CKHkPushStack::ChooseStrainAnimations(uint32_t* a_pRig, uint32_t* a_pHolder) const {
    const uint32_t ui32Kind = static_cast<uint32_t>(MovesKind(m_vPushLocal));
    *a_pRig = RIG_STRAIN + ui32Kind;
    *a_pHolder = HERO_STRAIN + ui32Kind;
}

uint32_t CKHkPushStack::ChooseRefuseAnimation(uint8_t a_ui8Previous) const {
    if (a_ui8Previous == STATE_GROUP_GATHER) return HERO_REFUSE_GROUP;
    const EMoveKind eKind = MovesKind(m_vPushLocal);
    if ((eKind == MOVE_SIDE_RIGHT || eKind == MOVE_SIDE_LEFT) && (m_ui32StateFlags & FLAG_OVER_EDGE))
        return HERO_REFUSE_OVER_EDGE;
    return (m_pAbove ? HERO_REFUSE_LOADED : HERO_REFUSE) + static_cast<uint32_t>(eKind);
}

void CKHkPushStack::KeepHolderGrounded(float a_fDelta) {
    CNode* pNode = m_pHero ? m_pHero->m_pNode : nullptr;
    if (!pNode) return;
    pNode->UpdateWorldMatrix();
    CVector3 feet = pNode->GetWorldMatrix()->m_Pos;
    const float fBefore = feet.y;
    const bool bGround =
        FindGroundBelow(&feet, kReachHeightRatio * m_fHeight, 0.0f, true) != CKGroundContact::STATE_NO_GROUND;
    const float dy = bGround ? feet.y - fBefore : 0.0f;
    const CVector3 local = pNode->GetModellingMatrix()->m_Pos;
    m_oHeroPosChaser.m_vCurrent = local;
    m_oHeroPosChaser.m_vTarget = {local.x, local.y + dy, local.z};
    m_oHeroPosChaser.m_fSpeed = kChaseSpeed;
    // On the rig the holder's frame is rebuilt each frame: its lean follows the ground.
    const bool bOnRig = static_cast<CKObject*>(pNode->m_pParent) != CKYellowPages::GetCommonSectorScene();
    if (bOnRig) pNode->ResetMatrix();
    const CVector3 position = *m_oHeroPosChaser.Update(a_fDelta);
    MatrixSetPos(pNode->GetModellingMatrix(), &position);
    pNode->MarkChanged();
    if (bOnRig) pNode->Rotate(&CVector3::XAxis, kLeanPerUnit * dy);
}

CVector3 CKHkPushStack::LoseBlock() {
    CVector3 point = m_vRespawnPoint;
    FindGroundBelow(&point, kDefaultStart, 0.0f, false);
    SignalEvent(EVENT_KILL_GROUND);
    m_fHiddenTime = std::fmax(m_fRespawnDelay, kLeastHiddenTime);
    Hide();
    return point;
}

// ---------------------------------------------------------------- Push

uint8_t CKHkPushStack::StatePush(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_PUSH);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        if (m_pSequences && m_pHero) {
            const int32_t i32Line = m_pHero->GetHeroIndex();
            if (!m_pSequences->IsPlaying(i32Line)) m_pSequences->Launch(i32Line);
        }
        bool bRestart = a_ui8Other != STATE_PUSH;
        uint32_t ui32Rig = RIG_PUSH, ui32Holder = HERO_PUSH;
        ChoosePushAnimations(&ui32Rig, &ui32Holder, &bRestart);
        if (CAnimatedNode* pRig = GetRig())
            pRig->SetAnimation(MovesAnimation(m_pGroup ? m_pGroup->GetRigAnimSet() : nullptr, ui32Rig), 0.0f);
        bool bHolderChanged = false;
        const KitAnimation* pHolderAnimation = MovesAnimation(GetHolderAnimSet(), ui32Holder);
        if (m_pHero && pHolderAnimation && m_pHero->GetCurrentAnimation() != pHolderAnimation) {
            m_pHero->HolderBlendAnimation(pHolderAnimation, CAnimationCrossFade::kFromFrozen, kFadeTime, 0.0f);
            bHolderChanged = true;
        }
        // Without a ramp in the data the block goes at full speed at once.
        const float fStart = m_fPushAcceleration > 0.0f ? 0.0f : 1.0f;
        if (bRestart) {
            m_oMotion = {1.0f, m_fPushAcceleration, fStart};
            if (m_pHero) SignalEvent(EVENT_PUSH_STARTED);
        } else {
            RefreshNeighbours();
            if (bHolderChanged) m_oMotion = {1.0f, m_fPushAcceleration, fStart};
        }
        return STATE_PUSH;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        if (a_ui8Other != STATE_PUSH) StopPushSound();
        if (a_ui8Other == STATE_HOLD) m_ui32StateFlags |= FLAG_REFRESH_NEIGHBOURS;
        if (a_ui8Other == STATE_FALL) {
            m_ui32StateFlags |= FLAG_REFRESH_NEIGHBOURS;
            UnlinkStack(false);
        }
        return STATE_PUSH;
    }

    const float fDelta = MovesDelta(a_pFrame);
    CAnimatedNode* pRig = GetRig();
    if (!m_pHero || !pRig) {
        // The holder was lost during the cycle: the block rests in the cell it is nearest.
        AttachToSectorScene();
        SnapNodeToGrid(GetNode(), false);
        m_ui32StateFlags |= FLAG_REFRESH_NEIGHBOURS;
        UnlinkStack(true);
        return STATE_IDLE;
    }
    UpdatePathBlocking(true, true, CVector3::Zero);
    EmitDust(m_pDustFx, GetWorldPosition(), false);
    const float fSpeed = m_oMotion.Update(fDelta);
    if (!m_pHero->IsLeader()) OfferToHeroes();
    if (!(m_ui32StateFlags & FLAG_FINAL_STEP)) KeepHolderGrounded(fDelta);

    // The rig's cycle takes as long as the holder's, scaled by the ramp.
    const float fHolderDuration = m_pHero->GetAnimationDuration();
    const float fRatio = fHolderDuration > 0.0f ? pRig->GetAnimationDuration() / fHolderDuration : 1.0f;
    const float fRate = m_fPushAnimSpeed > 0.0f ? m_fPushAnimSpeed : 1.0f;
    const float fHolderStep = fDelta * fSpeed * fRate;
    const float fRigStep = fHolderStep * fRatio;
    // A rig without an animation has no cycle to wait for.
    if (pRig->GetAnimation() && !pRig->IsAnimationEnding(fRigStep)) {
        pRig->AdvanceAnimationTime(fRigStep);
        m_pHero->HolderAdvanceAnimation(fHolderStep);
        PlayPushSound(0.7f + 0.3f * fSpeed);
        return STATE_PUSH;
    }
    return EndPushCycle(a_pFrame);
}

uint8_t CKHkPushStack::EndPushCycle(CKTimer* a_pFrame) {
    CAnimatedNode* pRig = GetRig();
    CNode* pBlock = GetNode();
    if (!pRig || !pBlock) return STATE_IDLE;
    CAnimationDictionary* pRigSet = m_pGroup ? m_pGroup->GetRigAnimSet() : nullptr;
    const KitAnimation* pPlayed = pRig->GetAnimation();
    const KitAnimation* pSideRight = MovesAnimation(pRigSet, RIG_SIDE_RIGHT);
    const bool bTurnedRight = pPlayed && pPlayed == pSideRight;
    pRig->SetAnimation(MovesAnimation(pRigSet, RIG_REST), 0.0f);

    pRig->UpdateWorldMatrix();
    const CMatrix rig = *pRig->GetWorldMatrix();
    const EMoveKind eKind = MovesKind(m_vPushLocal);
    const bool bPull = eKind == MOVE_PULL;
    CVector3 u = (eKind == MOVE_PUSH || eKind == MOVE_PULL) ? rig.m_At : rig.m_Right;
    if (eKind == MOVE_PULL || eKind == MOVE_SIDE_LEFT) Vector3ScaleInPlace(&u, -1.0f);

    if (m_ui32StateFlags & FLAG_OVER_EDGE) {
        if (m_pHero) SignalEvent(EVENT_PUSH_ENDED);
        // The rig tipped the block over the edge: it leaves the rig as it is turned.
        pBlock->UpdateWorldMatrix();
        const CMatrix kept = *pBlock->GetWorldMatrix();
        ReleaseHero(true);
        CMatrix* pMatrix = pBlock->GetModellingMatrix();
        pMatrix->m_Right = kept.m_Right;
        pMatrix->m_Up = kept.m_Up;
        pMatrix->m_At = kept.m_At;
        pBlock->MarkChanged();
        return STATE_FALL;
    }

    CSGLeaf* pMoved = pRig;
    if ((m_pAbove && !bPull) || m_pBelow) {
        if (m_pHero) SignalEvent(EVENT_PUSH_ENDED);
        ReleaseHero(true);
        pMoved = pBlock;
    } else if ((m_ui32StateFlags & FLAG_SIDE_MOVE) && m_pHero && m_pHero->IsLeader()) {
        // The rig turns a quarter round the block, the block turns back on it: the holder
        // ends at the next face of a block that has not turned.
        CMatrix* pRigMatrix = pRig->GetModellingMatrix();
        CMatrix* pBlockMatrix = pBlock->GetModellingMatrix();
        const float fRigHeading = pRigMatrix->m_At.GetAngleAroundY();
        const float fBlockHeading = pBlockMatrix->m_At.GetAngleAroundY();
        MovesLookAlongHeading(pRig, bTurnedRight ? fRigHeading + kMovesPi : fRigHeading);
        MovesLookAlongHeading(pBlock, bTurnedRight ? fBlockHeading : fBlockHeading + kMovesPi);
        m_ui8HandleIndex = TurnHandleIndex(m_ui8HandleIndex, bTurnedRight);
        const CVector3 at = pRigMatrix->m_At;
        if (std::fabs(at.z) >= std::fabs(at.x))
            m_i32HandleSide = at.z >= 0.0f ? 2 : 3;
        else
            m_i32HandleSide = at.x >= 0.0f ? 0 : 1;
    } else if ((m_ui32StateFlags & FLAG_SIDE_MOVE) && m_pHero) {
        // A computer-driven holder lets go instead: the block stays where it is.
        ReleaseHero(true);
        pMoved = pBlock;
        u = CVector3::Zero;
    }

    CMatrix* pMovedMatrix = pMoved->GetModellingMatrix();
    CVector3 position = pMovedMatrix->m_Pos;
    Vector3AddScaledInPlace(&position, &u, kCellSize);
    MatrixSetPos(pMovedMatrix, &position);
    pMoved->MarkChanged();
    SnapNodeToGrid(pMoved, false);
    if (bPull) ClearLandingTarget();

    CVector3 landing;
    bool bOnBlock = false;
    CKHook* pStone = nullptr;
    if (m_pLandingOn) {
        // The top of the block below, where its hot spot says.
        CKObject* pLinked = m_pLandingOn->GetLinkedObject();
        if (pLinked && pLinked->IsKindOf(CSGHotSpot::kClassId))
            bOnBlock = static_cast<CSGHotSpot*>(pLinked)->GetWorldPosition(&landing);
    }
    if (!bOnBlock) {
        pMoved->UpdateWorldMatrix();
        landing = pMoved->GetWorldMatrix()->m_Pos;
        FindGroundBelow(&landing, kLandingProbe, 0.0f, false);
        pStone = FindStoneAt(landing);
        if (pStone && pStone->GetNode()) {
            pStone->GetNode()->UpdateWorldMatrix();
            landing.y = pStone->GetNode()->GetWorldMatrix()->m_Pos.y;
        }
        m_pGround = MovesGroundObject(m_oGroundContact);
    }
    PutBlockAt(landing);

    if (pStone) {
        m_ui32StateFlags |= FLAG_REFRESH_NEIGHBOURS;
        UnlinkStack(true);
        if (!m_pHero) return STATE_IDLE;
        SignalEvent(EVENT_PUSH_ENDED);
        return STATE_HOLD;
    }
    if (!m_pHero) {
        m_ui32StateFlags |= FLAG_REFRESH_NEIGHBOURS;
        UnlinkStack(true);
        return STATE_IDLE;
    }
    m_ui32StateFlags |= FLAG_REFRESH_NEIGHBOURS;
    if (m_pAbove) {
        // Pulled from under its load: the block on top has lost its support.
        m_pAbove->DropFromBelow();
        m_pAbove = nullptr;
    }
    m_ui32StateFlags |= FLAG_SETTLED;
    UpdateHandlePoints();
    if (m_ui32StateFlags & FLAG_FINAL_STEP) {
        ReleaseHero(true);
        UnlinkStack(true);
        SignalEvent(EVENT_PUSH_ENDED);
        return STATE_IDLE;
    }

    // The next cell is decided at once, so that a held stick pushes on without a stop.
    const uint8_t ui8Next = StateHold(a_pFrame, CKStateMachine::PHASE_UPDATE, STATE_PUSH);
    StateHold(a_pFrame, CKStateMachine::PHASE_EXIT, ui8Next);
    if (GetState() == STATE_PUSH) ChangeState(a_pFrame, ui8Next);
    if (ui8Next != STATE_PUSH) SignalEvent(EVENT_PUSH_ENDED);
    // The change is made: answering this state keeps the machine from making it again.
    return STATE_PUSH;
}

// ---------------------------------------------------------------- Refuse

uint8_t CKHkPushStack::StateRefuse(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_REFUSE);
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) return STATE_REFUSE;
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        PlayHeroAnimation(m_pHero, GetHolderAnimSet(), ChooseRefuseAnimation(a_ui8Other), false);
        return STATE_REFUSE;
    }
    const float fDelta = MovesDelta(a_pFrame);
    if (CNode* pTrail = m_pGroup ? m_pGroup->GetTrailNode() : nullptr)
        if (pTrail->IsKindOf(CParticlesNodeFx::kClassId)) {
            CParticlesNodeFx* pFx = static_cast<CParticlesNodeFx*>(pTrail);
            CVector3 point = GetWorldPosition();
            point.y += kTrailRaise;
            EmitDust(pFx, point, false);
            pFx->SetEmitting(true);
        }
    if (!m_pHero) return STATE_IDLE;
    if (!m_pHero->IsAnimationEnding(fDelta) && IsSameDirectionHeld() && !m_ui8GrabPressed) {
        m_pHero->HolderAdvanceAnimation(fDelta);
        return STATE_REFUSE;
    }
    PlayHeroAnimation(m_pHero, GetHolderAnimSet(), GetIdleAnimation(), false);
    if (m_ui32StateFlags & FLAG_OVER_EDGE) {
        ReleaseHero(true);
        return STATE_IDLE;
    }
    return STATE_HOLD;
}

// ---------------------------------------------------------------- Strain

uint8_t CKHkPushStack::StateStrain(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_STRAIN);
    CAnimatedNode* pRig = GetRig();
    CAnimationDictionary* pRigSet = m_pGroup ? m_pGroup->GetRigAnimSet() : nullptr;
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        StopPushSound();
        return STATE_STRAIN;
    }
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        uint32_t ui32Rig = RIG_STRAIN, ui32Holder = HERO_STRAIN;
        ChooseStrainAnimations(&ui32Rig, &ui32Holder);
        if (pRig) pRig->SetAnimation(MovesAnimation(pRigSet, ui32Rig), 0.0f);
        PlayHeroAnimation(m_pHero, GetHolderAnimSet(), ui32Holder, false);
        return STATE_STRAIN;
    }
    const float fDelta = MovesDelta(a_pFrame);
    EmitDust(m_pDustFx, GetWorldPosition(), false);
    if (!m_pHero || !pRig) return STATE_HOLD;
    // The sound swells to the middle of the rig's cycle and falls away after it.
    const CKAnmKeyFrameController* pChannel = pRig->GetKeyFrameController();
    const float fDuration = pRig->GetAnimationDuration();
    float fShare = 0.0f;
    if (pChannel && fDuration > 0.0f) {
        const float t = pChannel->m_fTime - std::trunc(pChannel->m_fTime / fDuration) * fDuration;
        fShare = (t < 0.5f * fDuration ? t : fDuration - t) / fDuration;
    }
    PlayPushSound(0.7f + 0.3f * fShare);

    // A stick turned to another axis gives up; a centred one strains on.
    if (m_pHero->IsAnimationEnding(fDelta) || (IsStickDeflected() && !IsSameDirectionHeld())) {
        pRig->SetAnimation(MovesAnimation(pRigSet, RIG_REST), 0.0f);
        PlayHeroAnimation(m_pHero, GetHolderAnimSet(), GetIdleAnimation(), false);
        return STATE_HOLD;
    }
    pRig->AdvanceAnimationTime(fDelta);
    m_pHero->HolderAdvanceAnimation(fDelta);
    return STATE_STRAIN;
}

// ---------------------------------------------------------------- Fall

uint8_t CKHkPushStack::StateFall(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_FALL);
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        m_ui32StateFlags |= FLAG_REFRESH_NEIGHBOURS;
        return STATE_FALL;
    }
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        if (m_pHero) ReturnNodeToScene(m_pHero);
        // Whatever it stood on or hung from, it falls on its own.
        AttachToSectorScene();
        m_vFallStart = GetWorldPosition();
        SetPathBlockedAtPosition(m_vFallStart, true);
        m_oMotion = {m_fFallSpeedMax, m_fFallAcceleration, kFallStartSpeed};
        SignalEvent(EVENT_FALL_STARTED);
        return STATE_FALL;
    }
    CNode* pNode = GetNode();
    if (!pNode) return STATE_IDLE;
    const float fDelta = MovesDelta(a_pFrame);
    CMatrix* pMatrix = pNode->GetModellingMatrix();

    // Upright by a bounded turn each frame.
    CVector3 up = pMatrix->m_Up;
    CVector3 toUp;
    Vector3Subtract(&toUp, &CVector3::YAxis, &up);
    const float fGap = Vector3Length(&toUp);
    const float fTurn = kUprightRate * fDelta;
    if (fGap <= fTurn)
        up = CVector3::YAxis;
    else
        Vector3AddScaledInPlace(&up, &toUp, fTurn / fGap);
    Vector3Normalize(&up);
    const CVector3 right = pMatrix->m_Right;
    pNode->AlignUp(&up, &right);

    const float fSpeed = std::fmax(m_oMotion.Update(fDelta), kFallLeastSpeed);
    CVector3 position = pMatrix->m_Pos;
    position.y -= fSpeed * fDelta;
    MatrixSetPos(pMatrix, &position);
    pNode->MarkChanged();
    const CVector3 world = GetWorldPosition();

    CVector3 ground = world;
    const int32_t i32State =
        FindGroundBelow(&ground, GetGroundTolerance(), std::fabs(world.y - m_vLastPosition.y), false);
    m_oShadow.m_Position = ground;
    m_oShadow.m_Normal = CVector3::YAxis;
    if (m_oGroundContact.HasGround()) m_oGroundContact.GetWorldNormal(&m_oShadow.m_Normal);
    if (i32State == CKGroundContact::STATE_ON_OR_ABOVE) return STATE_FALL;
    // Over no ground at all the block falls on until it is well out of the level.
    const bool bLost = i32State == CKGroundContact::STATE_NO_GROUND;
    if (bLost && world.y > m_vFallStart.y - kVoidFallDepth) return STATE_FALL;

    if (!bLost && GetLiftKind() == LIFT_STEP) {
        PutBlockAt(ground);
        return STATE_SLIDE;
    }
    CVector3 landing = ground;
    CKGroundObject* pUnder = bLost ? nullptr : m_oGroundContact.m_pGround;
    if (bLost || (pUnder && (pUnder->GetGroundFlags() & kMovesKillGround))) {
        landing = LoseBlock();
        pUnder = m_oGroundContact.HasGround() ? m_oGroundContact.m_pGround : nullptr;
    }
    PutBlockAt(landing);
    ClearLandingTarget();
    m_pLandingOn = FindStackByTopGround(pUnder);
    if (m_pLandingOn) m_pLandingOn->m_pIncoming = this;
    m_pGround = pUnder ? dynamic_cast<CKObject*>(pUnder) : nullptr;
    FindTargetSupport(&m_pPlatform, &m_pStone, landing, true, 0);
    if (m_pStone && m_pStone->GetNode()) {
        m_pStone->GetNode()->UpdateWorldMatrix();
        landing.y = m_pStone->GetNode()->GetWorldMatrix()->m_Pos.y;
        PutBlockAt(landing);
    }
    if (!IsHidden()) PlayLandSound();
    if (!m_pAbove && m_fHiddenTime <= 0.0f) return STATE_WOBBLE;
    if (m_pBelow) {
        m_pBelow->LoseTop();
        m_pBelow = nullptr;
    }
    CommitLanding();
    return STATE_IDLE;
}

// ---------------------------------------------------------------- Wobble

uint8_t CKHkPushStack::StateWobble(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_WOBBLE);
    CNode* pNode = GetNode();
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        m_oMotion = {m_fWobbleAmplitude, m_fWobbleRate, 0.0f};
        if (!IsHidden()) EmitDust(m_pLandFx, GetWorldPosition(), true);
        return STATE_WOBBLE;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        if (pNode) {
            const CVector3 at = pNode->GetModellingMatrix()->m_At;
            pNode->AlignUpRight(&CVector3::YAxis, &at);
            SnapNodeToGrid(pNode, false);
        }
        if (m_pBelow) {
            m_pBelow->LoseTop();
            m_pBelow = nullptr;
        }
        CommitLanding();
        return STATE_WOBBLE;
    }
    const float fDelta = MovesDelta(a_pFrame);
    if (m_pAnimSet) {
        // A block with its own landing animation plays it instead of rocking; one that
        // has none to play has nothing to wait for.
        const CKAnmKeyFrameController* pChannel = CurrentChannel();
        const bool bPlaying = pChannel && pChannel->m_pAnimation && pChannel->m_pAnimation->m_fDuration > 0.0f;
        return bPlaying && !AnimChannelReachesEnd(pChannel, fDelta) ? STATE_WOBBLE : STATE_IDLE;
    }
    // A swing that cannot shrink would never end.
    if (!(m_fWobbleRate > 0.0f) || !(std::fabs(m_fWobbleDamping) < 1.0f)) return STATE_IDLE;
    const float fSwing = m_oMotion.Update(fDelta);
    if (std::fabs(m_oMotion.m_fTarget) < kWobbleRest) return STATE_IDLE;
    if (fSwing == m_oMotion.m_fTarget) m_oMotion.m_fTarget = -m_oMotion.m_fTarget * m_fWobbleDamping;
    if (pNode) {
        CVector3 up{-m_vPushWorld.z * fSwing, 1.0f, m_vPushWorld.x * fSwing};
        Vector3Normalize(&up);
        const CVector3 at = pNode->GetModellingMatrix()->m_At;
        pNode->AlignUpRight(&up, &at);
    }
    return STATE_WOBBLE;
}

// ---------------------------------------------------------------- Slide

uint8_t CKHkPushStack::StateSlide(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_SLIDE);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        SetLiftKind(kNoLift);
        m_oMotion = {m_fFallSpeedMax, m_fFallAcceleration, 0.0f};
        return STATE_SLIDE;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        StopPushSound();
        return STATE_SLIDE;
    }
    CNode* pNode = GetNode();
    if (!pNode) return STATE_IDLE;
    const float fDelta = MovesDelta(a_pFrame);
    const CVector3 position = GetWorldPosition();
    EmitDust(m_pDustFx, position, false);
    const float dx = m_vBlockedTarget.x - position.x;
    const float dz = m_vBlockedTarget.z - position.z;
    const float fLength = std::sqrt(dx * dx + dz * dz);
    const CVector3 at = pNode->GetModellingMatrix()->m_At;
    // Without a target or a speed the slide is over at once.
    const bool bNoTarget = m_vBlockedTarget.x == 0.0f && m_vBlockedTarget.y == 0.0f && m_vBlockedTarget.z == 0.0f;
    if (bNoTarget || fLength <= kSlideArrival || !(m_fFallSpeedMax > 0.0f)) {
        if (!bNoTarget) PutBlockAt(m_vBlockedTarget);
        pNode->AlignUpRight(&CVector3::YAxis, &at);
        return STATE_IDLE;
    }
    const CVector3 u{dx / fLength, 0.0f, dz / fLength};
    float fSpeed = m_oMotion.Update(fDelta);
    float fStep = fLength;
    if (fLength * fSpeed * fDelta < fLength) {
        fSpeed = m_oMotion.Update(fDelta);
        fStep = std::fmax(fLength * fSpeed * fDelta, 0.0f);
    }
    CVector3 next = position;
    Vector3AddScaledInPlace(&next, &u, fStep);
    FindGroundBelow(&next, GetGroundTolerance(), 0.0f, false);
    PutBlockAt(next);
    CVector3 normal = CVector3::YAxis;
    if (m_oGroundContact.HasGround()) m_oGroundContact.GetWorldNormal(&normal);
    pNode->AlignUpRight(&normal, &at);
    PlayPushSound(0.7f + 0.3f * fStep);
    return STATE_SLIDE;
}
