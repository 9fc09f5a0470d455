// The sliding block: its record, the way it moves away from heroes, its slide cell after
// cell, its rest, and the holder who pushes it.
#include "puzzles/pushstacks/CKHkPushStackType1.h"

#include <cmath>

#include "collision/pathfinding/CKSrvPathFinding.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6HeroBase.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/pushstacks/PathCells.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

// Moves a block that flees from heroes and slides until something stops it. Awake in Idle, it
// looks for a hero in range; FleeFrom picks a direction and claims the first cell, and Push then
// carries the block on, with TrySlideCell approving each further cell. A stop sets FLAG_RESTING,
// and only a resting or stacked block goes through the plain push stack's Idle, where heroes may
// take it. Hold prepares the same slide for a pushing holder. The states share m_vSlideTarget,
// m_vPushWorld and m_fSlideRise, so the direction must be set before a cell is tried.
K_REGISTER_CLASS(CKHkPushStackType1);

namespace {

constexpr const char* kSlidingBlockRecord = "sliding block";
constexpr float kSlidePi = 3.14159265358979f;
// A hero whose cell centre lies this close to a cell stands in it.
constexpr float kSlideHeroReach = 0.5f;
// A cell lower than this many block heights is a drop: the block slides out level and falls.
constexpr float kSlideDropRatio = 0.15f;
// The sphere cast for walls on the way to the next cell.
constexpr float kSlideWallRaiseRatio = 0.5f;
// The resting block puffs dust and sighs this far into its settling animation.
constexpr float kSlideSettleTime = 1.2f;
// Longest run of cells one frame may pass (a long frame on a long free row).
constexpr uint32_t kSlideMaxCellsPerFrame = 64;

float SlideDelta(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->m_afDelta[0] : 0.0f; }

// Null for a missing list or an index past its end, so callers test the result instead of the
// list.
CKSound* SlideSound(CKSoundDictionaryID* a_pList, uint32_t a_ui32Index) {
    return a_pList && a_pList->m_ppSounds && a_ui32Index < a_pList->m_ui32Count ? a_pList->m_ppSounds[a_ui32Index]
                                                                                : nullptr;
}

// Called every frame by its users: a sound already playing is left alone, or it would start over
// each time.
void SlideLoop(CKSound* a_pSound) {
    if (!a_pSound || a_pSound->IsPlaying()) return;
    a_pSound->SetLoop(true);
    a_pSound->Play(0.0f);
}

CVector3 SlideWorld(CSGLeaf* a_pNode) {
    a_pNode->UpdateWorldMatrix();
    return a_pNode->GetWorldMatrix()->m_Pos;
}

// Moves the node by a world displacement, whatever frame its parent turns it in.
void SlideMoveNode(CSGLeaf* a_pNode, const CVector3& a_Delta) {
    // A displacement has no origin, so only the parent's axes matter. The dot products undo its
    // rotation, which holds for perpendicular unit axes: under a parent whose at axis is world +X,
    // a step of (1, 0, 0) becomes (0, 0, 1) locally.
    CVector3 local = a_Delta;
    if (a_pNode->m_pParent) {
        a_pNode->m_pParent->UpdateWorldMatrix();
        const CMatrix* pParent = a_pNode->m_pParent->GetWorldMatrix();
        local = {Vector3Dot(&a_Delta, &pParent->m_Right), Vector3Dot(&a_Delta, &pParent->m_Up),
                 Vector3Dot(&a_Delta, &pParent->m_At)};
    }
    CMatrix* pMatrix = a_pNode->GetModellingMatrix();
    CVector3 position;
    Vector3Add(&position, &pMatrix->m_Pos, &local);
    MatrixSetPos(pMatrix, &position);
    a_pNode->MarkChanged();
}

void SlidePlaceNode(CSGLeaf* a_pNode, const CVector3& a_World) {
    // Placed by the difference from where it stands now, so the parent's frame is dealt with in
    // SlideMoveNode alone.
    const CVector3 now = SlideWorld(a_pNode);
    CVector3 delta;
    Vector3Subtract(&delta, &a_World, &now);
    SlideMoveNode(a_pNode, delta);
}

// The unit axis of a heading (measured from +X toward +Z).
CVector3 SlideAxisOf(float a_fHeading) { return {std::cos(a_fHeading), 0.0f, std::sin(a_fHeading)}; }

// The node's at axis turned about +Y by the angle, the node upright.
void SlideTurnNode(CSGLeaf* a_pNode, float a_fAngle) {
    // This is the heading within the parent's frame. Only its angle is kept, so any tilt in the
    // old at axis is lost.
    const CVector3 at = a_pNode->GetModellingMatrix()->m_At;
    const CVector3 turned = SlideAxisOf(at.GetAngleAroundY() + a_fAngle);
    a_pNode->LookAlong(&turned, &CVector3::YAxis);
    a_pNode->MarkChanged();
}

// a - b brought into (-pi, pi].
float SlideWrap(float a_fAngle) {
    while (a_fAngle > kSlidePi) a_fAngle -= 2.0f * kSlidePi;
    while (a_fAngle <= -kSlidePi) a_fAngle += 2.0f * kSlidePi;
    // A difference of 1.5 pi comes out as -0.5 pi, and exactly -pi comes out as pi.
    return a_fAngle;
}

}  // namespace

// ---------------------------------------------------------------- object

int CKHkPushStackType1::Load(CKStream* a_pStream, int a_iKind) {
    // Taken before the base reads anything, since a fault in this class's own part is found only
    // after the base has filled the hook's fields.
    const CKHook::SHookFields kept(this);
    const int iBase = CKHkPushStack::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return iBase;
    // The order in the record is flee distance, top speed, acceleration, rest time, then the dust
    // reference. All are read into locals first, so a refused record leaves these members as they
    // were.
    float afNumbers[4];
    for (float& f : afNumbers) f = a_pStream->ReadF32();
    CParticlesNodeFx* pDust = nullptr;
    StreamReadRef(a_pStream, &pDust);
    const char* szFault = nullptr;
    if (a_pStream->HasReadError())
        szFault = "cut short, or a dust that is no particle node";
    else if (!std::isfinite(afNumbers[0]) || !std::isfinite(afNumbers[1]) || !std::isfinite(afNumbers[2]) ||
             !std::isfinite(afNumbers[3]))
        szFault = "a flee distance, slide speed or rest that is not a finite number";
    else if (afNumbers[0] < 0.0f || afNumbers[3] < 0.0f)
        szFault = "a negative flee distance or rest";
    else if (!(afNumbers[1] > 0.0f) || !(afNumbers[2] > 0.0f))
        // A slide that never gathers speed would never end.
        szFault = "a slide speed or acceleration that is not above zero";
    if (szFault) {
        // What the push stack's part took is put back: the block stays out of play.
        kept.Restore(this);
        // These links were set by the push stack's part and are not among the hook fields just
        // restored, so they are cleared by hand.
        m_pGroup = nullptr;
        m_pInitialBelow = m_pBelow = nullptr;
        m_bRefused = true;
        return RefuseRecord(a_pStream, kSlidingBlockRecord, "%s", szFault);
    }
    m_fFleeDistance = afNumbers[0];
    m_fSlideSpeedMax = afNumbers[1];
    m_fSlideAcceleration = afNumbers[2];
    m_fRestDuration = afNumbers[3];
    m_pSlideDustFx = pDust;
    return iBase;
}

void CKHkPushStackType1::OnActivate() {
    CKHkPushStack::OnActivate();
    // The block starts awake and ready to flee. The rest clock needs no reset here, because
    // entering Idle zeroes it.
    m_ui32StateFlags &= ~FLAG_RESTING;
}

void CKHkPushStackType1::Update(CKTimer* a_pFrame) {
    // A hidden block with no countdown has nothing to wait for. One with m_fHiddenTime above zero
    // must still be updated, since Idle is what counts it down and shows it again.
    if (GetState() == STATE_IDLE && IsHidden() && m_fHiddenTime == 0.0f) return;
    CKHkPushStack::Update(a_pFrame);
}

// The resting pose counts as an idle animation too, so a block lying at rest is not reported as
// busy with something else.
bool CKHkPushStackType1::IsOffIdleAnimation() {
    if (!m_pAnimSet || !CurrentChannel()) return false;
    return !IsPlayingOwnAnimation(ANIM_IDLE) && !IsPlayingOwnAnimation(ANIM_RESTING);
}

// ---------------------------------------------------------------- small operations

void CKHkPushStackType1::PuffSlideDust() {
    if (!m_pSlideDustFx) return;
    EmitDust(m_pSlideDustFx, GetWorldPosition(), true);
    m_pSlideDustFx->SetEmitting(true);
}

// A negative index means there is no line to launch. With a_bUnlessPlaying a line still running is
// left to finish instead of being launched again.
void CKHkPushStackType1::LaunchLine(int32_t a_i32Index, bool a_bUnlessPlaying) {
    if (!m_pSequences || a_i32Index < 0) return;
    if (a_bUnlessPlaying && m_pSequences->IsPlaying(a_i32Index)) return;
    m_pSequences->Launch(a_i32Index);
}

// The animation the hero is playing serves as the holder's state during a push: DriveHolder and
// StatePush choose their next step by it. A missing set or entry gives false, even for a hero that
// plays nothing.
bool CKHkPushStackType1::HolderPlays(uint32_t a_ui32Index) const {
    CAnimationDictionary* pSet = GetHolderAnimSet();
    const KitAnimation* pAnimation = pSet ? pSet->GetAnimation(a_ui32Index) : nullptr;
    return m_pHero && pAnimation && m_pHero->GetCurrentAnimation() == pAnimation;
}

void CKHkPushStackType1::ReleaseHolderEndingPush() {
    if (!m_pHero) return;
    // Signalled before the release, while m_pHero is still the holder. It closes the
    // EVENT_PUSH_STARTED that StatePush sends on entry; a block that slides without a holder sends
    // neither.
    SignalEvent(EVENT_PUSH_ENDED);
    ReleaseHero(true);
}

// Each table maps the present side to the next one, and the two undo each other: from side 0 a
// step right gives 3, and a step left from 3 gives 0 again. Zero counts as right, as it does in
// StatePush.
void CKHkPushStackType1::TurnHandleSide(float a_fSideways) {
    static const int32_t kToRight[4] = {3, 2, 0, 1};
    static const int32_t kToLeft[4] = {2, 3, 1, 0};
    if (m_i32HandleSide < 0 || m_i32HandleSide > 3) return;
    m_i32HandleSide = (a_fSideways >= 0.0f ? kToRight : kToLeft)[m_i32HandleSide];
}

// ---------------------------------------------------------------- the next cell

bool CKHkPushStackType1::TrySlideCell(CVector3* a_pPoint, bool* a_pbReachable, bool* a_pbClear, bool a_bCheckHeroes) {
    *a_pbReachable = *a_pbClear = false;
    // The point passed in is the cell the block leaves, and it is overwritten only on success. The
    // new cell lies one kCellSize along m_vPushWorld.
    const CVector3 previous = *a_pPoint;
    CVector3 point;
    Vector3AddScaled(&point, &previous, &m_vPushWorld, kCellSize);

    // Fills m_pTargetPlatform and m_pTargetStone for the new cell. Callers copy m_pTargetStone to
    // m_pStone once they accept the cell.
    FindTargetSupport(&m_pTargetPlatform, &m_pTargetStone, point, true, 0);
    // A stone another block of the puzzle presses takes no second block.
    if (!m_pTargetStone && FindStoneAt(point)) return false;

    if (a_bCheckHeroes && IsHeroOnCell(point, kSlideHeroReach)) return false;

    // Over no ground at all the block does not go.
    if (FindGroundBelow(&point, kDefaultStart, 0.0f, false) == CKGroundContact::STATE_NO_GROUND) return false;
    CKGroundObject* pGroundObject = m_oGroundContact.m_pGround;
    CKObject* pFound = pGroundObject ? dynamic_cast<CKObject*>(pGroundObject) : nullptr;
    // A stone counts only when the ground found under the point is that stone's own top. Otherwise
    // something else carries the block there, and the stone is forgotten.
    CKObject* pStoneTop = m_pTargetStone ? m_pTargetStone->GetGround(0) : nullptr;
    if (pStoneTop && pStoneTop == pFound) {
        // On a stone the block keeps its height: the stone sinks under it.
        point.y = previous.y;
    } else {
        m_pTargetStone = nullptr;
    }
    // Stored even when a later test refuses the cell, so after a failure this is the height of a
    // cell the block never entered. Slide resets it for that reason.
    m_fSlideRise = point.y - previous.y;
    if (m_fSlideRise >= GetGroundTolerance()) return false;

    // Half the block's width: for a block two cells wide the cast runs one kCellSize above the
    // floor, clear of small unevenness.
    const float fRaise = static_cast<float>(GetCellsPerSide()) * kCellSize * kSlideWallRaiseRatio;
    if (!IsPathClear(previous, point, fRaise)) return false;
    *a_pbReachable = true;

    // A stone or the top of another stack will do without a walkable path cell. Any other ground
    // must lie on one, and with no path service or no cell found the answer is no.
    bool bClear = m_pTargetStone != nullptr || FindStackByTopGround(pGroundObject) != nullptr;
    if (!bClear) {
        CKPFPosition cell;
        cell.Set(&point, -1);
        CKSrvPathFinding* pService = CKSrvPathFinding::Get();
        if (pService && pService->Locate(&cell)) {
            CKPFMover mover;
            mover.m_ui32Flags = 2u;
            bClear = IsCellWalkable(cell, mover);
        }
    }
    *a_pbClear = bClear;
    if (!bClear) return false;
    // The point stays level over a drop while m_fSlideRise keeps the true depth. With a height of
    // 2 the limit is -0.3: ground 1 lower leaves y unchanged and leads to a fall, while ground 0.2
    // lower simply becomes the new y.
    if (m_fSlideRise < -kSlideDropRatio * m_fHeight) point.y = previous.y;
    // The ground changes only for an accepted cell; a refused one leaves the block on what it had.
    m_pGround = m_pTargetStone ? pStoneTop : pFound;
    *a_pPoint = point;
    return true;
}

// ---------------------------------------------------------------- Idle

uint8_t CKHkPushStackType1::StateIdle(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        m_vBlockedTarget = m_vBlockedStep = CVector3::Zero;
        // Each stay in Idle counts a full rest, whatever was left over from the last one.
        m_fRestTime = 0.0f;
        HideGrabIcon();
        HideLiftIcon();
        return CKHkPushStack::StateIdle(a_pFrame, a_i32Phase, a_ui8Other);
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        if (CKSound* pSound = SlideSound(m_pSounds, kSoundMobile)) pSound->Stop(false);
        m_ui32StateFlags &= ~FLAG_RELEASE_TOGGLE;
        return CKHkPushStack::StateIdle(a_pFrame, a_i32Phase, a_ui8Other);
    }

    // The waking frame goes on below with FLAG_RESTING cleared, so a hero still in range can drive
    // the block off at once. Even a rest of zero lasts one update, because the clock has to pass
    // the limit first.
    if (IsResting() && m_fRestTime > m_fRestDuration) {
        m_ui32StateFlags &= ~FLAG_RESTING;
        if (CKSound* pSound = SlideSound(m_pSounds, kSoundGetUp)) pSound->Play(0.0f);
    } else if (IsResting()) {
        m_fRestTime += SlideDelta(a_pFrame);
    }
    // The moving sound runs as long as the block is awake in Idle. Leaving the state stops it, so
    // it does not play on under the slide.
    if (CKSound* pSound = SlideSound(m_pSounds, kSoundMobile)) {
        if (IsResting()) {
            if (pSound->IsPlaying()) pSound->Stop(false);
        } else {
            SlideLoop(pSound);
        }
    }

    // Resting, in a stack or with a block on its way onto it, it is a plain push stack; so
    // is a block still hidden before it reappears, which counts down there.
    if (!(m_ui32StateFlags & FLAG_SETTLED) || IsResting() || m_pBelow || m_pAbove || m_pIncoming ||
        m_fHiddenTime > 0.0f)
        return CKHkPushStack::StateIdle(a_pFrame, a_i32Phase, a_ui8Other);

    // The base StateIdle normally makes this call, but it is bypassed from here on. Being
    // bypassed, it also makes no offer to heroes: an awake block standing alone can only flee.
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_IDLE);
    CKGrpY6HeroBase* pHeroes = GetHeroGroup();
    if (!pHeroes) return STATE_IDLE;
    const CVector3 block = GetWorldPosition();
    // Compared squared to spare a root. The distance includes height, so a hero far above or below
    // may be out of range while standing close on the map.
    const float fReachSq = m_fFleeDistance * m_fFleeDistance;
    // The first hero in range decides, counting from the last slot down, not the nearest one.
    for (int32_t i = static_cast<int32_t>(pHeroes->GetHeroSlotCount()) - 1; i >= 0; --i) {
        CKHkY6Hero* pHero = pHeroes->GetHero(i);
        if (!pHero) continue;
        const CVector3 hero = *pHero->GetPosition();
        CVector3 d;
        Vector3Subtract(&d, &block, &hero);
        if (Vector3LengthSquared(&d) <= fReachSq) return FleeFrom(block, hero);
    }
    return STATE_IDLE;
}

// With the block 2 along +X and 1 along -Z from the hero, it tries +X, then -Z, then +Z. It does
// not try the way straight toward the hero on the main axis. A tie between the axes goes to Z, and
// a zero difference counts as positive.
uint8_t CKHkPushStackType1::FleeFrom(const CVector3& a_Block, const CVector3& a_Hero) {
    const float dx = a_Block.x - a_Hero.x;
    const float dz = a_Block.z - a_Hero.z;
    const float sx = dx < 0.0f ? -1.0f : 1.0f;
    const float sz = dz < 0.0f ? -1.0f : 1.0f;
    // Straight away, then along the other axis away from the hero, then toward it.
    CVector3 aTries[3];
    if (std::fabs(dx) > std::fabs(dz)) {
        aTries[0] = {sx, 0.0f, 0.0f};
        aTries[1] = {0.0f, 0.0f, sz};
        aTries[2] = {0.0f, 0.0f, -sz};
    } else {
        aTries[0] = {0.0f, 0.0f, sz};
        aTries[1] = {sx, 0.0f, 0.0f};
        aTries[2] = {-sx, 0.0f, 0.0f};
    }
    for (uint32_t i = 0; i < 3; ++i) {
        // Every try starts again from the block's own place, and TrySlideCell reads its direction
        // from m_vPushWorld, so both are set anew.
        m_vSlideTarget = a_Block;
        m_vPushWorld = aTries[i];
        bool bReachable = false, bClear = false;
        // The cell the hero was driven from is never one it stands in: not checked.
        if (!TrySlideCell(&m_vSlideTarget, &bReachable, &bClear, i != 1)) continue;
        // The cell is claimed for path finding before the block moves, so the way is already shut
        // when the slide begins.
        SetPathBlockedAtPosition(m_vSlideTarget, true);
        m_vBlockedTarget = m_vSlideTarget;
        m_pStone = m_pTargetStone;
        return STATE_PUSH;
    }
    // Cornered: it rests, and may be grabbed.
    m_ui32StateFlags |= FLAG_RESTING;
    // The machine stays in Idle, so the entry that would zero the clock does not run again; it has
    // to be done here.
    m_fRestTime = 0.0f;
    return STATE_IDLE;
}

void CKHkPushStackType1::AnimateIdle(CKTimer* a_pFrame, int32_t a_i32Phase) {
    if (!IsResting()) {
        CKHkPushStack::AnimateIdle(a_pFrame, a_i32Phase);
        return;
    }
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return;
    UpdateHeroesOnTop(a_pFrame, ANIM_RESTING);
    // A rider's animation is allowed to finish before anything else is started.
    if (IsPlayingOwnAnimation(ANIM_RIDER)) return;
    // A block with another on top takes the ordinary idle loop and skips settling, so it makes no
    // puff or sigh.
    if (m_pAbove) {
        if (!IsPlayingOwnAnimation(ANIM_IDLE)) PlayOwnAnimation(ANIM_IDLE, true, RandomStartTime(ANIM_IDLE));
        return;
    }
    if (IsPlayingOwnAnimation(ANIM_RESTING)) return;
    // The settling animation: a puff and a sigh part-way, then the resting pose.
    const float fDelta = SlideDelta(a_pFrame);
    CKAnmKeyFrameController* pChannel = CurrentChannel();
    const float fTime = pChannel ? pChannel->m_fTime : 0.0f;
    auto settle = [&]() {
        PuffSlideDust();
        if (CKSound* pSound = SlideSound(m_pSounds, kSoundSettle)) pSound->Play(0.0f);
    };
    // The puff belongs to the one frame that crosses the mark: at 1.19 s with a step of 0.02 s it
    // fires, and on the next frame the time is already past 1.2.
    if (pChannel && !AnimChannelReachesEnd(pChannel, fDelta)) {
        if (fTime < kSlideSettleTime && fTime + fDelta >= kSlideSettleTime) settle();
        return;
    }
    // An animation that ends short of the mark, or no channel at all, would otherwise pass without
    // the puff. When the mark was crossed earlier, this is skipped and nothing fires twice.
    if (fTime < kSlideSettleTime) settle();
    LaunchLine(kRestLine, false);
    PlayOwnAnimation(ANIM_RESTING, true, RandomStartTime(ANIM_RESTING));
}

// ---------------------------------------------------------------- Hold

uint8_t CKHkPushStackType1::StateHold(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        m_fRestTime = 0.0f;
        m_fSlideRise = 0.0f;
        if (IsResting()) {
            if (CKSound* pSound = SlideSound(m_pSounds, kSoundGetUp)) pSound->Play(0.0f);
            m_ui32StateFlags &= ~FLAG_RESTING;
        }
        // The target starts on the block itself; leaving Hold moves it on to the first cell of the
        // push.
        m_vSlideTarget = GetWorldPosition();
        return CKHkPushStack::StateHold(a_pFrame, a_i32Phase, a_ui8Other);
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        // A zero vector means no cell was blocked for a step, so there is nothing to free.
        if (m_vBlockedStep.x != 0.0f || m_vBlockedStep.y != 0.0f || m_vBlockedStep.z != 0.0f)
            SetPathBlockedAtPosition(m_vBlockedStep, false);
        const bool bForward = std::fabs(m_vPushLocal.z) > std::fabs(m_vPushLocal.x);
        const bool bPull = bForward && m_vPushLocal.z < 0.0f;
        // A pull covers two cells before Slide asks for another, a push one. On an exit that leads
        // to no push the moved target is not used: FleeFrom and the next entry to Hold set it
        // afresh.
        Vector3AddScaledInPlace(&m_vSlideTarget, &m_vPushWorld, bPull ? 2.0f * kCellSize : kCellSize);
        // The first cell of a push: how far the decision found its ground below the block
        // (a push over an edge drops); a pull takes the block onto the holder's level cell.
        m_fSlideRise = 0.0f;
        // Slide compares this with the drop limit at the first cell, which TrySlideCell has not
        // tested in a held push. A target 1 below the block gives -1, so a block of height 2 stops
        // there and falls.
        const bool bTarget = m_vBlockedTarget.x != 0.0f || m_vBlockedTarget.y != 0.0f || m_vBlockedTarget.z != 0.0f;
        if (a_ui8Other == STATE_PUSH && !bPull && bTarget) m_fSlideRise = m_vBlockedTarget.y - GetWorldPosition().y;
        return CKHkPushStack::StateHold(a_pFrame, a_i32Phase, a_ui8Other);
    }
    // While another hero waits for the block it counts as resting, with the whole rest ahead.
    // Should Hold end in Idle, the block then takes the push stack's path, which can hand it over,
    // instead of fleeing.
    if (m_pCandidate) {
        m_ui32StateFlags |= FLAG_RESTING;
        m_fRestTime = 0.0f;
    }
    return CKHkPushStack::StateHold(a_pFrame, a_i32Phase, a_ui8Other);
}

// ---------------------------------------------------------------- Push: the slide

uint8_t CKHkPushStackType1::StatePush(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    PreStateUpdate(a_pFrame, a_i32Phase, STATE_PUSH);
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        // The block has reached its place, and heroes it may now overlap are moved out.
        EjectHeroes();
        return STATE_PUSH;
    }
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        UpdatePathBlocking(true, false, CVector3::Zero);
        // Each slide gathers speed from a standstill, up to the top speed from the record.
        m_oMotion = {m_fSlideSpeedMax, m_fSlideAcceleration, 0.0f};
        if (m_pHero) LaunchLine(m_pHero->GetHeroIndex(), true);
        // The larger local component decides between push or pull and a sideways move; a tie
        // counts as sideways.
        const bool bForward = std::fabs(m_vPushLocal.z) > std::fabs(m_vPushLocal.x);
        const bool bPull = bForward && m_vPushLocal.z < 0.0f;
        uint32_t ui32Hero = kNoHandle;
        if (bForward && !bPull) {
            if (m_pHero) {
                // With a block on top the hero leaves the rig and plays a single carrying
                // animation. The rig slides on without it, and DriveHolder lets the hero go when
                // that animation ends.
                if (m_pAbove) ReturnNodeToScene(m_pHero);
                ui32Hero = m_pAbove ? HERO_PUSH_CARRYING : HERO_PUSH;
            }
        } else if (bPull) {
            if (m_pHero) {
                // The pulled block comes toward the holder, so the cell the holder was keeping
                // blocked is freed first.
                BlockCellAt(&m_oHeroCell, false);
                ReturnNodeToScene(m_pHero);
                ui32Hero = HERO_PULL;
            }
        } else {
            const bool bRight = m_vPushLocal.x >= 0.0f;
            TurnHandleSide(m_vPushLocal.x);
            if (m_pHero) {
                if (m_pAbove) ReturnNodeToScene(m_pHero);
                ui32Hero = bRight ? (m_pAbove ? HERO_SIDE_RIGHT_CARRYING : HERO_SIDE_RIGHT)
                                  : (m_pAbove ? HERO_SIDE_LEFT_CARRYING : HERO_SIDE_LEFT);
            }
        }
        if (m_pHero && ui32Hero != kNoHandle) {
            PlayHeroAnimation(m_pHero, GetHolderAnimSet(), ui32Hero, false);
            if (ui32Hero == HERO_PUSH || ui32Hero == HERO_SIDE_LEFT || ui32Hero == HERO_SIDE_RIGHT)
                LaunchLine(m_pHero->GetHeroIndex() + kPushLineOffset, false);
        }
        if (m_pAnimSet) {
            CVector3 at = CVector3::XAxis;
            if (CNode* pNode = GetNode()) {
                pNode->UpdateWorldMatrix();
                at = pNode->GetWorldMatrix()->m_At;
            }
            // The start animation depends on the push seen from the block's facing: ahead within
            // 45 degrees, behind beyond 135, else one of the two sides. Wrapping matters: headings
            // of 0.9 pi and -0.9 pi differ by 1.8 pi, yet the push is only 0.2 pi off and counts
            // as ahead.
            const float a = SlideWrap(m_vPushWorld.GetAngleAroundY() - at.GetAngleAroundY());
            uint32_t ui32Start = ANIM_SLIDE_START + 1;
            if (std::fabs(a) <= 0.25f * kSlidePi)
                ui32Start = ANIM_SLIDE_START;
            else if (std::fabs(a) < 0.75f * kSlidePi)
                ui32Start = a >= 0.0f ? ANIM_SLIDE_START + 3 : ANIM_SLIDE_START + 2;
            PlayOwnAnimation(ui32Start, true, 0.0f);
        }
        // A fleeing block has no holder and reports no push.
        if (a_ui8Other != STATE_PUSH && m_pHero) SignalEvent(EVENT_PUSH_STARTED);
        return STATE_PUSH;
    }

    const float fDelta = SlideDelta(a_pFrame);
    bool bStopAnimation = false;
    // Slide goes first: if it stops the block, DriveHolder sees FLAG_RESTING in the same frame and
    // can end the holder's pushing. Once set, the flag also keeps later frames from sliding again.
    if (!IsResting()) {
        EmitDust(m_pDustFx, GetWorldPosition(), false);
        Slide(fDelta, &bStopAnimation);
    }
    if (m_pHero) DriveHolder(a_pFrame);

    if (IsResting()) {
        if (m_pAnimSet && !IsPlayingOwnAnimation(ANIM_RESTING) && AnimChannelReachesEnd(CurrentChannel(), fDelta)) {
            PlayOwnAnimation(ANIM_RESTING, false, RandomStartTime(ANIM_RESTING));
            PuffSlideDust();
        }
        // A holder that plays nothing has nothing to finish.
        const bool bHolderBusy = m_pHero && m_pHero->GetCurrentAnimation() && !HolderPlays(GetIdleAnimation());
        if (!bHolderBusy) {
            // Slide leaves a negative rise only when the block stopped over a drop. This comes
            // before the hold and idle choices, since a block over an edge must fall whoever holds
            // it.
            if (m_fSlideRise < -kSlideDropRatio * m_fHeight) {
                ReleaseHolderEndingPush();
                return STATE_FALL;
            }
            if (!m_pHero) return STATE_IDLE;
            if (IsHeldLongEnough() && IsReleaseRequested()) {
                ReleaseHolderEndingPush();
                return STATE_IDLE;
            }
            return STATE_HOLD;
        }
    }
    // A stop animation begun this frame stays at time zero until the next one.
    if (!bStopAnimation)
        if (CKAnmKeyFrameController* pChannel = CurrentChannel()) pChannel->m_fTime += fDelta;
    UpdatePathBlocking(true, true, CVector3::Zero);
    return STATE_PUSH;
}

bool CKHkPushStackType1::Slide(float a_fDelta, bool* a_pbStopAnimation) {
    // With a holder, the block hangs on the rig, so moving the rig takes it along. If the holder
    // is let go during the slide, the block's own node is moved from then on.
    CAnimatedNode* pRig = m_pHero ? GetRig() : nullptr;
    CSGLeaf* pMoving = pRig ? static_cast<CSGLeaf*>(pRig) : static_cast<CSGLeaf*>(GetNode());
    if (!pMoving) return false;
    const bool bAlongX = std::fabs(m_vPushWorld.x) > std::fabs(m_vPushWorld.z);
    // The sign makes fAhead positive while the target lies ahead in either direction along the
    // axis. This needs m_vPushWorld to be a unit vector along X or Z.
    const float fDirection = bAlongX ? m_vPushWorld.x : m_vPushWorld.z;
    const float v = m_oMotion.Update(a_fDelta);
    // The way left this frame: a cell reached on the way is passed at once when the next
    // one is free, and the block stops on it when it is not, so it never goes past it.
    float fLeft = v * a_fDelta;
    bool bDrops = false;
    bool bStopped = false;
    // If cells were 1 apart, with 2.5 to go and the target 0.5 ahead, the block would pass that
    // cell and then two more, ending on the third with nothing left. After the last allowed cell
    // the rest of the way is dropped, but the slide goes on next frame.
    for (uint32_t ui32Cells = 0; ui32Cells < kSlideMaxCellsPerFrame; ++ui32Cells) {
        const CVector3 now = SlideWorld(pMoving);
        const float fAhead = (bAlongX ? m_vSlideTarget.x - now.x : m_vSlideTarget.z - now.z) * fDirection;
        if (fAhead > fLeft) {
            CVector3 step;
            Vector3Scale(&step, &m_vPushWorld, fLeft);
            SlideMoveNode(pMoving, step);
            break;
        }
        // Set exactly on the cell, height included, so small errors in the steps do not add up
        // over a long slide.
        SlidePlaceNode(pMoving, m_vSlideTarget);
        if (fAhead > 0.0f) fLeft -= fAhead;
        // At the cell: the block leaves any stack it was part of.
        if (m_pBelow || m_pAbove) {
            m_ui32StateFlags &= ~FLAG_IN_STACK;
            UnlinkStack(false);
        }
        // Read before the next cell is tried, because TrySlideCell overwrites the rise. A block
        // over a drop must not go on to the cell beyond it.
        if (m_fSlideRise < -kSlideDropRatio * m_fHeight) {
            bDrops = bStopped = true;
            break;
        }
        CVector3 next = m_vSlideTarget;
        bool bReachable = false, bClear = false;
        // Heroes are not checked here: one standing in the way does not stop a slide already under
        // way.
        if (!TrySlideCell(&next, &bReachable, &bClear, false)) {
            bStopped = true;
            break;
        }
        m_vSlideTarget = next;
        m_pStone = m_pTargetStone;
        SetPathBlockedAtPosition(m_vSlideTarget, true);
        m_vBlockedTarget = m_vSlideTarget;
    }
    if (!bStopped) {
        if (CKSound* pSound = SlideSound(m_pSounds, kSoundSlide)) {
            // The pitch climbs from 0.7 at a standstill to 1.0 at full speed. Load refuses a top
            // speed of zero, which would break the division.
            pSound->SetPitch(0.7f + 0.3f * v / m_fSlideSpeedMax);
            SlideLoop(pSound);
        }
        return false;
    }

    // Stopped at the last cell it reached; a cell it could not enter leaves it level.
    if (CKSound* pSound = SlideSound(m_pSounds, kSoundSlide)) pSound->Stop(false);
    if (!bDrops) {
        // The cell that was refused may have been a drop, and its depth is still stored. Left
        // there, it would send a block standing on firm ground into Fall.
        m_fSlideRise = 0.0f;
        PlayLandSound();
        EmitDust(m_pLandFx, GetWorldPosition(), true);
        if (m_pAnimSet) {
            CVector3 at = CVector3::XAxis;
            if (CNode* pNode = GetNode()) {
                pNode->UpdateWorldMatrix();
                at = pNode->GetWorldMatrix()->m_At;
            }
            // The same quarters as for the start, on a range from 0 to 2 pi: 0.5 pi takes the
            // entry at +3, pi +1, 1.5 pi +2, and anything above 1.75 pi is ahead again and keeps
            // the default.
            float a = m_vPushWorld.GetAngleAroundY() - at.GetAngleAroundY();
            if (a < 0.0f) a += 2.0f * kSlidePi;
            uint32_t ui32Stop = ANIM_SLIDE_STOP;
            if (a <= 0.25f * kSlidePi)
                ui32Stop = ANIM_SLIDE_STOP;
            else if (a <= 0.75f * kSlidePi)
                ui32Stop = ANIM_SLIDE_STOP + 3;
            else if (a <= 1.25f * kSlidePi)
                ui32Stop = ANIM_SLIDE_STOP + 1;
            else if (a <= 1.75f * kSlidePi)
                ui32Stop = ANIM_SLIDE_STOP + 2;
            PlayOwnAnimation(ui32Stop, true, 0.0f);
            *a_pbStopAnimation = true;
        }
    }
    // The first Idle update that follows uses the refresh flag to bring the neighbours up to date
    // with the new place.
    m_ui32StateFlags |= FLAG_RESTING | FLAG_REFRESH_NEIGHBOURS;
    UnlinkStack(true);
    return true;
}

void CKHkPushStackType1::DriveHolder(CKTimer* a_pFrame) {
    const float fDelta = SlideDelta(a_pFrame);
    if (!(m_ui32StateFlags & FLAG_FINAL_STEP)) KeepHolderGrounded(fDelta);
    const bool bCarrying = HolderPlays(HERO_PUSH_CARRYING) || HolderPlays(HERO_SIDE_RIGHT_CARRYING) ||
                           HolderPlays(HERO_SIDE_LEFT_CARRYING);
    // Only the carrying animations follow m_fPushAnimSpeed; the others play at normal speed.
    const float fRate = bCarrying ? m_fPushAnimSpeed : 1.0f;
    const float fStep = fDelta * fRate;
    if (HolderPlays(HERO_SIDE_LEFT) || HolderPlays(HERO_SIDE_RIGHT)) {
        if (TurnHolderToBlock(a_pFrame, HolderPlays(HERO_SIDE_LEFT) ? 0.5f * kSlidePi : -0.5f * kSlidePi)) return;
    } else if (HolderPlays(HERO_PUSH) || HolderPlays(HERO_STOP)) {
        if (IsResting()) {
            if (HolderPlays(HERO_STOP) && m_pHero->IsAnimationEnding(fStep)) {
                if (IsReleaseDue())
                    ReleaseHolderEndingPush();
                else
                    PlayHeroAnimation(m_pHero, GetHolderAnimSet(), GetIdleAnimation(), false);
                return;
            }
            if (HolderPlays(HERO_PUSH)) {
                PlayHeroAnimation(m_pHero, GetHolderAnimSet(), HERO_STOP, false);
                return;
            }
        }
    } else if (!m_pHero->GetCurrentAnimation() || m_pHero->IsAnimationEnding(fStep)) {
        ReleaseHolderEndingPush();
        return;
    }
    m_pHero->HolderAdvanceAnimation(fStep);
}

bool CKHkPushStackType1::TurnHolderToBlock(CKTimer* a_pFrame, float a_fAngle) {
    if (!m_pHero) return false;
    // The turn waits for the end of the sideways animation, unless the block has already stopped.
    // False tells DriveHolder to keep advancing the animation.
    if (!IsResting() && !m_pHero->IsAnimationEnding(SlideDelta(a_pFrame))) return false;
    CAnimatedNode* pRig = GetRig();
    if (!pRig) return false;
    // The rig turns about the block; the block, hanging on it, keeps its heading.
    SlideTurnNode(pRig, a_fAngle);
    // The opposite turn cancels the rig's: a quarter turn one way on the rig and one back on the
    // node leave the block facing as before, while the hero comes round behind it.
    if (CNode* pNode = GetNode()) SlideTurnNode(pNode, -a_fAngle);
    // Seen from the turned rig the push is now straight ahead. The world direction is not touched,
    // so the slide keeps its course.
    m_vPushLocal = CVector3::ZAxis;
    PlayHeroAnimation(m_pHero, GetHolderAnimSet(), HERO_PUSH, true);
    return true;
}

// ---------------------------------------------------------------- the group lift and the fall

uint8_t CKHkPushStackType1::StateGroupLift(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    const uint8_t ui8Next = CKHkPushStack::StateGroupLift(a_pFrame, a_i32Phase, a_ui8Other);
    // After a lift the block rests.
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) m_ui32StateFlags |= FLAG_RESTING;
    return ui8Next;
}

uint8_t CKHkPushStackType1::StateFall(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    const uint8_t ui8Next = CKHkPushStack::StateFall(a_pFrame, a_i32Phase, a_ui8Other);
    // After a fall the block rests.
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) m_ui32StateFlags |= FLAG_RESTING;
    return ui8Next;
}
