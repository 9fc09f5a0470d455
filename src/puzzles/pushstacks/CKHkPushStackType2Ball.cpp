// The ball push stack and its ball: the states it replaces, the catch, the draw into the
// seat, the swallow and the closing, the opening again, and the closed head that follows
// the nearest hero.
#include <cmath>

#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/CollisionQueryRecords.h"
#include "collision/service/CKSrvCollision.h"
#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "core/runtime/CKTimer.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/CKGrpMecaBase.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6HeroBase.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/balls/CKHkHeroBall.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/CKHkPushStackType2.h"

namespace {

// Degrees brought into [-180, 180].
float CupWrapDegrees(float a_fDegrees) {
    while (a_fDegrees > 180.0f) a_fDegrees -= 360.0f;
    while (a_fDegrees < -180.0f) a_fDegrees += 360.0f;
    // A heading of 270 leaves as -90, while exactly 180 or -180 passes unchanged.
    return a_fDegrees;
}

// The animation's time wrapped into it, and its duration (0 without one).
float CupLocalTime(const CAnimatedNode* a_pNode, float* a_pfDuration) {
    const CKAnmKeyFrameController* pChannel = a_pNode ? a_pNode->GetKeyFrameController() : nullptr;
    *a_pfDuration = 0.0f;
    if (!pChannel || !pChannel->m_pAnimation) return 0.0f;
    const float fDuration = pChannel->GetDuration();
    *a_pfDuration = fDuration;
    // An empty animation stops here, before the division below; callers read the zero duration as
    // having nothing to time by.
    if (fDuration <= 0.0f) return 0.0f;
    // Whole loops are cut off: a time of 5.5 in an animation of 2.0 gives 1.5. A negative time
    // keeps its sign.
    return pChannel->m_fTime - std::trunc(pChannel->m_fTime / fDuration) * fDuration;
}

CVector3 CupNodePosition(CSGLeaf* a_pNode) {
    // The matrix is brought up to date first, or the position could be that of an earlier frame.
    a_pNode->UpdateWorldMatrix();
    return a_pNode->GetWorldMatrix()->m_Pos;
}

}  // namespace

// ---------------------------------------------------------------- states

uint8_t CKHkPushStackType2::StateIdle(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    // A caught ball is left out because StateHold can catch one and then return to idle; starting
    // the rest animation here would cut off the catch animation that times the draw.
    if (a_i32Phase == CKStateMachine::PHASE_ENTER && IsOpen() && m_pCupAnims && !m_pBall)
        PlayCupAnimation(CUP_REST, -1.0f);
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return CKHkPushStack::StateIdle(a_pFrame, a_i32Phase, a_ui8Other);
    // OpenAgain switches to the open form halfway through, so the open bit alone does not mean the
    // opening has ended. BALL_OPENING keeps the block in this branch, unable to catch, until the
    // cup's own opening animation is done.
    if (!IsOpen() || HasBallFlag(BALL_OPENING)) {
        // A closed duration of zero means the block never opens by itself. Once begun, an opening
        // runs on whatever the timer says.
        if (m_fClosedDuration != 0.0f && (m_fClosedTimer <= 0.0f || HasBallFlag(BALL_OPENING))) {
            if (OpenAgain(a_pFrame)) m_OnOpened.Signal(this);
            return STATE_IDLE;
        }
        AimHead();
        return CKHkPushStack::StateIdle(a_pFrame, a_i32Phase, a_ui8Other);
    }
    // This comes before the catch and does not depend on m_pBall: Close drops the ball when the
    // swallow ends, yet the closing animation still has to play, and no new ball may be taken
    // meanwhile.
    if (HasBallFlag(BALL_SWALLOWING)) {
        Close(a_pFrame);
        return STATE_IDLE;
    }
    // The cup's clock moves before DrawBallIn, which reads it to place the ball and turn the cup.
    if (m_pCupAnims && m_pCupNode) m_pCupNode->AdvanceAnimationTime(CupDelta(a_pFrame));
    if (!m_pPlatform) CaptureBall();
    if (m_pBall) {
        DrawBallIn(a_pFrame);
        return STATE_IDLE;
    }
    return CKHkPushStack::StateIdle(a_pFrame, a_i32Phase, a_ui8Other);
}

uint8_t CKHkPushStackType2::StateApproach(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER && IsOpen()) m_OnOpenApproach.Signal(this);
    return CKHkPushStack::StateApproach(a_pFrame, a_i32Phase, a_ui8Other);
}

uint8_t CKHkPushStackType2::StateHold(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    // The negative start time used in idle asks for a random one; here the animation starts at its
    // beginning. A cup with a block on top stays at rest instead of opening.
    if (a_i32Phase == CKStateMachine::PHASE_ENTER && IsOpen())
        PlayCupAnimation(m_pAbove ? CUP_REST : CUP_OPEN, 0.0f);
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return CKHkPushStack::StateHold(a_pFrame, a_i32Phase, a_ui8Other);
    if (!IsOpen() || !(m_ui32StateFlags & FLAG_SETTLED)) {
        if (m_fClosedDuration != 0.0f && m_fClosedTimer <= 0.0f) {
            if (OpenAgain(a_pFrame)) m_OnOpened.Signal(this);
            // The hold state is left at the first step of the opening; the remaining steps run
            // from StateIdle, where BALL_OPENING leads back to OpenAgain.
            return STATE_IDLE;
        }
        return CKHkPushStack::StateHold(a_pFrame, a_i32Phase, a_ui8Other);
    }
    // Open: the cup is never pushed.
    const float fDelta = CupDelta(a_pFrame);
    CAnimatedNode* pRig = GetRig();
    if (pRig) pRig->AdvanceAnimationTime(fDelta);
    if (m_pHero) m_pHero->HolderAdvanceAnimation(fDelta);
    if (m_pCupNode) m_pCupNode->AdvanceAnimationTime(fDelta);
    // Being carried is tested before the catch, so a carried cup takes no ball in this state.
    if (m_pCarrier) return STATE_CARRIED;
    CaptureBall();
    if (!m_pHero || IsReleaseDue() || m_pBall) {
        // The hero is remembered before the release, since the focus change below needs it
        // afterwards. Focus is changed only when a ball ended the hold, not when the hero left or
        // was due for release.
        CKHkY6Hero* pHolder = m_pHero;
        ReleaseHero(true);
        if (pHolder && m_pBall) pHolder->SetFocusObject(this, nullptr);
        return STATE_IDLE;
    }
    if (!IsStickDeflected()) return STATE_HOLD;
    if (IsHeldLongEnough() && pRig) {
        // The stick is snapped to the stronger grid axis: (0.3, 0, -0.8) becomes (0, 0, -1). Equal
        // parts go to X.
        m_vStick = std::fabs(m_vStick.x) >= std::fabs(m_vStick.z) ? CVector3{m_vStick.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f}
                                                                   : CVector3{0.0f, 0.0f, m_vStick.z < 0.0f ? -1.0f : 1.0f};
        m_vPushWorld = m_vStick;
        pRig->UpdateWorldMatrix();
        // The snapped direction is turned into the rig's own frame through the difference of the
        // two headings. A stick along the rig's facing gives an angle of 0 and so the local
        // direction (0, 0, 1).
        const float fAngle = m_vStick.GetAngleAroundY() - pRig->GetWorldMatrix()->m_At.GetAngleAroundY();
        CVector3 local{-std::sin(fAngle), 0.0f, std::cos(fAngle)};
        Vector3Normalize(&local);
        m_vPushLocal = local;
    }
    if (CNode* pTrail = m_pGroup ? m_pGroup->GetTrailNode() : nullptr)
        if (pTrail->IsKindOf(CParticlesNodeFx::kClassId)) {
            auto* pDust = static_cast<CParticlesNodeFx*>(pTrail);
            EmitDustIfRoom(pDust, GetWorldPosition(), false);
            pDust->SetEmitting(true);
        }
    // However long the stick is held, an open cup ends in the refusal; the directions above are
    // set but no push is started.
    return STATE_REFUSE;
}

uint8_t CKHkPushStackType2::StateWobble(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    // An open cup leaves the wobble on its first update; entering and leaving still go through the
    // push stack.
    if (a_i32Phase == CKStateMachine::PHASE_UPDATE && IsOpen()) return STATE_IDLE;
    return CKHkPushStack::StateWobble(a_pFrame, a_i32Phase, a_ui8Other);
}

// ---------------------------------------------------------------- the catch

void CKHkPushStackType2::CaptureBall() {
    // One ball at a time: the callers may ask each frame while a catch is under way.
    if (m_pBall) return;
    CKGrpMecaBase* pMeca = GetMecaGroup();
    if (!pMeca || !pMeca->GetRegistry()) return;
    const CVector3 block = GetWorldPosition();
    // With side entry the range is measured from the side spot, the same spot DrawBallIn pulls the
    // ball to.
    const CVector3 origin = HasBallFlag(BALL_SIDE_ENTRY) && m_pSideSpot ? GetSpotPosition(m_pSideSpot) : block;
    CAnimatedNode* pForm = GetFormNode();
    CVector3 at = CVector3::ZAxis;
    if (pForm) {
        pForm->UpdateWorldMatrix();
        at = pForm->GetWorldMatrix()->m_At;
    }
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    // The capture distance is the first bound and each accepted ball tightens it, so a single
    // comparison serves both the range and the search for the nearest. With a distance of 0
    // nothing is caught, and of two balls equally far the first in the registry wins.
    float fBest = m_fCaptureDistance;
    CKHkHeroBall* pCaught = nullptr;
    for (CKHook* const* pp = pMeca->GetRegistry(); *pp; ++pp) {
        if (!(*pp)->IsKindOf(CKHkHeroBall::kClassId)) continue;
        auto* pBall = static_cast<CKHkHeroBall*>(*pp);
        // A carried ball is skipped, so a ball already caught by another cup is not taken from it.
        if (!pBall->IsInPlay() || pBall->IsCarried()) continue;
        CVector3 ball, d;
        pBall->GetPosition(&ball);
        // The difference runs from the ball to the cup, as the sweep below needs it: it starts at
        // the ball and covers exactly this vector.
        Vector3Subtract(&d, &origin, &ball);
        const float fDistance = std::sqrt(Vector3LengthSquared(&d));
        if (!(fDistance < fBest)) continue;
        const bool bInAir = !pBall->HasFlag(CKHkHeroBall::FLAG_ON_GROUND);
        // A block on another one does not reach down for a ball on the ground.
        if (!bInAir && m_pBelow) continue;
        bool bClear = true;
        if (pCollision) {
            // The cup's own top is no wall between it and the ball.
            const bool bTopOn = m_pTopGround && m_pTopGround->IsEnabled();
            // The earlier state is saved and put back after the sweep, rather than simply switched
            // on, so a top ground that was off stays off.
            SetCollisionEnabled(false);
            const CKRaySegment segment{ball, d};
            CKMoveResult result{};
            const int iHit = pCollision->SphereCastWalls(&segment, kCatchProbeRadius, &result, nullptr, nullptr, 1);
            SetCollisionEnabled(bTopOn);
            // Results 1 to 3 count as a wall in the way; zero, negative and higher ones leave the
            // path clear.
            bClear = iHit <= 0 || iHit > 3;
        }
        // The sign of the flat dot product tells the side: facing (0, 0, 1), a ball 2 m ahead
        // gives 2 and one 2 m behind gives -2. Height plays no part.
        const bool bInFront = (ball.x - block.x) * at.x + (ball.z - block.z) * at.z > 0.0f;
        // A stacked cup does not turn, so it takes a ground ball only from the front. Blocks
        // resting on another were skipped above, which leaves this test to the bottom block of a
        // pile; balls in the air may come from any side.
        if (!bClear || !(bInAir || !IsStacked() || bInFront)) continue;
        fBest = fDistance;
        pCaught = pBall;
    }
    if (!pCaught) return;
    m_pBall = pCaught;
    // DrawBallIn attaches the ball only while this bit is clear, so a bit left from before would
    // keep the new ball off its seat.
    m_ui8BallFlags &= static_cast<uint8_t>(~BALL_SEATED);
    pCaught->SetCarried(true);
    // Both headings have the same quarter turn taken off, so their difference is the angle the cup
    // has to turn.
    m_fTurnFrom = at.GetAngleAroundY() - 0.5f * kPi;
    if (IsStacked()) {
        m_fTurnTo = m_fTurnFrom;
    } else {
        // The cup turns to face the ball along the grid.
        CVector3 ball;
        pCaught->GetPosition(&ball);
        CVector3 toward{ball.x - block.x, 0.0f, ball.z - block.z};
        // A ball at (3, 0, -1) from the block makes the cup face (1, 0, 0).
        toward = std::fabs(toward.x) >= std::fabs(toward.z) ? CVector3{toward.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f}
                                                            : CVector3{0.0f, 0.0f, toward.z < 0.0f ? -1.0f : 1.0f};
        m_fTurnTo = toward.GetAngleAroundY() - 0.5f * kPi;
        // The target is moved by a full turn when needed so that the cup takes the short way
        // round. From 3.0 to -3.0 the target becomes about 3.28, a turn of 0.28 instead of 6
        // radians.
        if (m_fTurnTo - m_fTurnFrom > kPi) m_fTurnTo -= 2.0f * kPi;
        if (m_fTurnFrom - m_fTurnTo > kPi) m_fTurnTo += 2.0f * kPi;
    }
    PlayCupAnimation(HasBallFlag(BALL_SIDE_ENTRY) && !IsStacked() ? CUP_CATCH_SIDE : CUP_CATCH, 0.0f);
}

void CKHkPushStackType2::DrawBallIn(CKTimer* a_pFrame) {
    if (!m_pBall) return;
    const float fDelta = CupDelta(a_pFrame);
    float D = 0.0f;
    const float t = m_pCupAnims ? CupLocalTime(m_pCupNode, &D) : 0.0f;
    const bool bTimed = m_pCupAnims && D > 0.0f;
    // A timed catch seats the ball in the second half of its animation. The rest animation is
    // excluded because its time says nothing about the catch. Without timing, BALL_ARRIVED
    // decides; it is set in the other branch, so the seating follows one frame after arrival.
    const bool bSeat = bTimed ? t >= 0.5f * D && !IsCupPlaying(CUP_REST) : HasBallFlag(BALL_ARRIVED);
    CNode* pBallNode = m_pBall->GetNode();
    if (bSeat) {
        if (!HasBallFlag(BALL_SEATED)) {
            m_ui8BallFlags |= BALL_SEATED;
            m_pBall->SetFlag(CKHkHeroBall::FLAG_CARRIER_MOVES_NODE, true);
            if (pBallNode) {
                // The parent is noted before the attachment, while it is still the one the ball's
                // node has to return to.
                m_pBallContainer = pBallNode->m_pParent;
                if (m_pSeatSpot) m_pSeatSpot->Attach(pBallNode);
            }
            // The last step of the first half may stop short of the target heading, so the exact
            // one is set once here.
            TurnCupTo(m_fTurnTo);
        }
    } else {
        CVector3 target;
        float fStep;
        if (bTimed) {
            // The turn is spread over the first half only: at a quarter of the duration the factor
            // is 0.5, and at half it reaches 1.
            TurnCupTo(m_fTurnFrom + 2.0f * (t / D) * (m_fTurnTo - m_fTurnFrom));
            target = GetSpotPosition(HasBallFlag(BALL_SIDE_ENTRY) && m_pSideSpot ? m_pSideSpot : m_pSeatSpot);
            // The pace covers the capture distance in half the animation. With a distance of 3 and
            // a duration of 1.5 that is 4 per second, or 3 within the 0.75 seconds before seating.
            fStep = m_fCaptureDistance / D * fDelta * 2.0f;
        } else {
            // Without animations to time it the ball comes at its own pace, but never
            // slower than a walk: a ball at rest arrives too.
            target = GetWorldPosition();
            fStep = std::fmax(m_pBall->GetSpeed(), kMinDrawInSpeed) * fDelta;
        }
        CVector3 ball, d;
        m_pBall->GetPosition(&ball);
        Vector3Subtract(&d, &target, &ball);
        const float fDistance = std::sqrt(Vector3LengthSquared(&d));
        // Arrival is noted when the remaining way fits into this frame's step; the move below then
        // lands exactly on the target.
        if (!bTimed && fDistance <= fStep) m_ui8BallFlags |= BALL_ARRIVED;
        // Straight to the spot, never past it.
        const float fMove = fDistance > 0.0f ? std::fmin(fStep, fDistance) / fDistance : 0.0f;
        // With 4 to go and a step of 1 the ball moves by a quarter of the difference. A ball
        // already on the target has a factor of 0, which avoids dividing by zero.
        m_pBall->SetCarriedPosition(ball.x + d.x * fMove, ball.y + d.y * fMove, ball.z + d.z * fMove);
    }
    if (HasBallFlag(BALL_SEATED) &&
        (HasBallFlag(BALL_ARRIVED) || (m_pCupAnims && m_pCupNode && m_pCupNode->IsAnimationEnding(fDelta)))) {
        // Cleared at once, or the next ball would count as arrived before it had moved. An untimed
        // ball is seated and starts to be swallowed in the same call.
        m_ui8BallFlags &= static_cast<uint8_t>(~BALL_ARRIVED);
        StartSwallow();
    }
    if (pBallNode && m_pBall->HasFlag(CKHkHeroBall::FLAG_CARRIER_MOVES_NODE)) {
        // The node's scale carries the ball's radius, so it is set again each frame while the cup
        // moves the node.
        pBallNode->SetUniformScale(m_pBall->GetRadius());
        m_pBall->SetHidden(false);
    }
}

void CKHkPushStackType2::StartSwallow() {
    // From the next idle update on, this bit sends control to Close instead of DrawBallIn.
    m_ui8BallFlags |= BALL_SWALLOWING;
    if (m_pSwallowFx) {
        EmitDustIfRoom(m_pSwallowFx, GetSpotPosition(m_pSeatSpot), true);
        m_pSwallowFx->SetEmitting(true);
    }
    PlayCupAnimation(CUP_SWALLOW, 0.0f);
    PlayBallSound(kSoundSwallow);
}

void CKHkPushStackType2::Close(CKTimer* a_pFrame) {
    const float fDelta = CupDelta(a_pFrame);
    // The work is spread over many calls and the form that shows tells the stage: the cup plays
    // the swallow, then the block plays the closing. Without animations both stages pass in one
    // call.
    if (m_bCupShown) {
        float D = 0.0f;
        const float t = CupLocalTime(m_pCupNode, &D);
        if (m_pCupAnims && D > 0.0f && !m_pCupNode->IsAnimationEnding(fDelta)) {
            // The ball shrinks away with the swallow.
            if (m_pBall && m_pBall->GetNode()) m_pBall->GetNode()->SetUniformScale(m_pBall->GetRadius() * (1.0f - t / D));
            // The ball's scale above falls with the time: 0.5 into an animation of 2.0 leaves 75
            // percent of the radius.
            m_pCupNode->AdvanceAnimationTime(fDelta);
            return;
        }
        if (m_pBall) {
            // The ball is let go while m_pBall still names it, and only then taken out of play and
            // forgotten.
            LetBallGo();
            // Swallowed, not broken: none of the ball's event lists hears of it.
            m_pBall->SetOutOfPlay(true);
            m_pBall = nullptr;
        }
        m_ui8BallFlags &= static_cast<uint8_t>(~(BALL_SIDE_ENTRY | BALL_SEATED));
        PlayCupAnimation(CUP_REST, 0.0f);
        ShowForm(false);
        if (m_pAnimSet) {
            PlayOwnAnimation(ANIM_CLOSING, true, 0.0f);
            // BALL_SWALLOWING stays set, so the next update comes back here and finds the block's
            // form showing.
            return;
        }
    } else if (m_pAnimSet) {
        CKAnmKeyFrameController* pChannel = CurrentChannel();
        if (pChannel && IsPlayingOwnAnimation(ANIM_CLOSING) && !AnimChannelReachesEnd(pChannel, fDelta)) {
            pChannel->m_fTime += fDelta;
            return;
        }
        // Moving off the closing animation matters later: OpenAgain takes it as a sign that the
        // opening has already begun.
        PlayOwnAnimation(ANIM_HERO_NEAR, true, RandomStartTime(ANIM_HERO_NEAR));
    }
    // The event goes out while the open and swallowing bits are still set; the closed state is
    // entered just after.
    m_OnClosed.Signal(this);
    SetForm(false);
    m_ui8BallFlags &= static_cast<uint8_t>(~BALL_SWALLOWING);
}

bool CKHkPushStackType2::OpenAgain(CKTimer* a_pFrame) {
    const float fDelta = CupDelta(a_pFrame);
    m_ui8BallFlags |= BALL_OPENING;
    if (m_bCupShown) {
        // A cup without an animation counts as finished at once, so the opening cannot get stuck
        // here.
        if (m_pCupAnims && m_pCupNode && m_pCupNode->GetAnimation() && !m_pCupNode->IsAnimationEnding(fDelta)) {
            m_pCupNode->AdvanceAnimationTime(fDelta);
            return false;
        }
        CKHkY6Hero* pHolder = m_pHero;
        ReleaseHero(true);
        if (pHolder) pHolder->SetFocusObject(this, nullptr);
        PlayCupAnimation(CUP_REST, -1.0f);
        m_ui8BallFlags &= static_cast<uint8_t>(~BALL_OPENING);
        return true;
    }
    // This holds on the first call only, which starts the animation and its sound once. A closing
    // of 1 second at steps of 0.25 then takes four more calls to run back to 0.
    if (m_pAnimSet && !IsPlayingOwnAnimation(ANIM_CLOSING)) {
        // The closing played backwards.
        PlayOwnAnimation(ANIM_CLOSING, true, AnimationDuration(m_pAnimSet, ANIM_CLOSING));
        PlayBallSound(kSoundOpening);
        return false;
    }
    CKAnmKeyFrameController* pChannel = m_pAnimSet ? CurrentChannel() : nullptr;
    if (pChannel) {
        pChannel->m_fTime -= fDelta;
        if (pChannel->m_fTime > 0.0f) return false;
        pChannel->m_fTime = 0.0f;
    }
    SetForm(true);
    PlayCupAnimation(CUP_OPEN, 0.0f);
    // The form has changed but its own opening animation has just started, so success is reported
    // by a later call.
    return false;
}

// ---------------------------------------------------------------- the head

void CKHkPushStackType2::AimHead() {
    CKGrpY6HeroBase* pHeroes = GetHeroGroup();
    if (!pHeroes || !m_pBlockNode) return;
    const CVector3 block = GetWorldPosition();
    CVector3 nearest{0.0f, 0.0f, 0.0f};
    float fNearest = -1.0f;
    // Slots are walked from last to first and only a strictly smaller distance replaces the
    // choice, so a tie keeps the higher slot. Squared distances are enough to compare.
    for (int32_t i = static_cast<int32_t>(pHeroes->GetHeroSlotCount()) - 1; i >= 0; --i) {
        CKHkY6Hero* pHero = pHeroes->GetHero(i);
        if (!pHero) continue;
        const CVector3 hero = pHero->m_pNode ? CupNodePosition(pHero->m_pNode) : *pHero->GetPosition();
        CVector3 d;
        Vector3Subtract(&d, &hero, &block);
        const float fDistance = Vector3LengthSquared(&d);
        if (fNearest < 0.0f || fDistance < fNearest) {
            fNearest = fDistance;
            nearest = d;
        }
    }
    // With no hero in any slot the head keeps its pose.
    if (fNearest < 0.0f) return;
    CVector3 dir = nearest;
    Vector3Normalize(&dir);
    m_pBlockNode->UpdateWorldMatrix();
    const CVector3 at = m_pBlockNode->GetWorldMatrix()->m_At;
    // The difference is wrapped so that headings 350 degrees apart count as 10 the other way.
    const float u = CupWrapDegrees((at.GetAngleAroundY() - dir.GetAngleAroundY()) * kRadToDeg);
    const float Dh = AnimationDuration(m_pAnimSet, ANIM_AIM_POSES);
    const float Dv = AnimationDuration(m_pAnimSet, ANIM_AIM_POSES + 1);
    // The yaw is mapped to a time in the pose animation. With a range of 60 degrees, 60 gives time
    // 0, 0 gives the middle and -60 the end; beyond the range the nearest end is held.
    const float fTimeH = u < -m_fAimYawRange  ? Dh
                         : u > m_fAimYawRange ? 0.0f
                                              : Dh / m_fAimYawRange * (m_fAimYawRange - u) * 0.5f;
    // The limits are handled apart because rounding can push a unit vector's part just past 1,
    // where acos gives no number.
    float a = dir.y >= 1.0f ? 0.0f : dir.y <= -1.0f ? kPi : std::acos(dir.y);
    // Behind the block the head looks over its back.
    if (dir.x * at.x + dir.z * at.z < 0.0f) a -= 2.0f * kPi;
    // A hero level with the block gives 0 degrees, one straight above -90 and one straight below
    // 90.
    const float b = CupWrapDegrees((a - 0.5f * kPi) * kRadToDeg);
    // With limits of -30 and 60, a level hero takes two thirds of the duration, since (60 - 0) /
    // 90 is 0.67. The upper limit maps to time 0 and the lower to the end.
    const float fTimeV = b < m_fAimPitchMin   ? Dv
                         : b > m_fAimPitchMax ? 0.0f
                                              : Dv * (m_fAimPitchMax - b) / (m_fAimPitchMax - m_fAimPitchMin);
    if (!m_pAnimSet) return;
    m_oAimPlayer.PlayBlend(m_pAnimSet->GetAnimation(ANIM_AIM_POSES), m_pAnimSet->GetAnimation(ANIM_AIM_POSES + 1), fTimeH,
                           fTimeV, 0.5f);
}
