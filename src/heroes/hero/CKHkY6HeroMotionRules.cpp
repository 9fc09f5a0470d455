// The motion rule set: how the hero moves this frame, and the move through the world.
#include <algorithm>
#include <cmath>

#include "collision/grounds/CGround.h"
#include "core/math/CLinearAngleApproach.h"
#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "gameplay/AngleHelpers.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHeroRule.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

namespace hero_motion_rules {

using hero_frame::FrameNow;
using hero_frame::FrameTime;
using hero_frame::kSubStep;

// Ground flag bit: the ground has a surface height (water for a hero).
constexpr uint8_t kGroundHasSurface = 1u << 1;
// A recoil may start again only this long after the last one.
constexpr float kRecoilRetryDelay = 0.1f;
// Below this the hot spot's horizontal movement is noise, not speed.
constexpr float kHeldMoveEpsilon = 0.001f;

// The owner must have been passed as a CKHkY6Hero pointer, since a cast from void* cannot adjust
// it. That is why UpdateMotionRules hands the machine pHero.
CKHkY6Hero* MotionHero(void* a_pOwner) { return static_cast<CKHkY6Hero*>(a_pOwner); }

// The inverse of GetAngleAroundY for flat unit vectors; it keeps m_Facing and m_fHeading in step.
CVector3 HeadingVector(float a_fHeading) { return {std::cos(a_fHeading), 0.0f, std::sin(a_fHeading)}; }

// Speed and vertical speed from a frame's move; nothing on a frame without time.
void SpeedsFromMove(CKHkY6Hero* a_pHero, const CVector3& a_Move, float a_fDt) {
    // Without time the old speeds stay. Otherwise a move of (0.3, -0.1, 0.4) in 0.1 s gives speed
    // 5 and vertical speed -1.
    if (!(a_fDt > 0.0f)) return;
    a_pHero->m_fSpeed = LengthXZ(a_Move) / a_fDt;
    a_pHero->m_fVerticalSpeed = a_Move.y / a_fDt;
}

// Turns an angle toward a target at a rate in degrees per second, over the frame.
float ApproachHeading(float a_fFrom, float a_fTo, float a_fDegreesPerSecond, float a_fDt) {
    // Headings are in radians while tuned turn rates are in degrees, so the conversion belongs
    // here and callers pass degrees.
    CLinearAngleApproach approach{a_fTo, a_fDegreesPerSecond * kDegToRad, a_fFrom};
    return approach.Update(a_fDt);
}

// The point of the cubic curve through the four control points at t.
CVector3 Bezier(const CVector3* a_pPoints, float a_fT) {
    const float u = 1.0f - a_fT;
    // The four weights add up to 1. At 0 the result is the first point, at 1 the last, and at 0.5
    // the weights are 0.125, 0.375, 0.375 and 0.125.
    const float b0 = u * u * u, b1 = 3.0f * u * u * a_fT, b2 = 3.0f * u * a_fT * a_fT, b3 = a_fT * a_fT * a_fT;
    return {b0 * a_pPoints[0].x + b1 * a_pPoints[1].x + b2 * a_pPoints[2].x + b3 * a_pPoints[3].x,
            b0 * a_pPoints[0].y + b1 * a_pPoints[1].y + b2 * a_pPoints[2].y + b3 * a_pPoints[3].y,
            b0 * a_pPoints[0].z + b1 * a_pPoints[1].z + b2 * a_pPoints[2].z + b3 * a_pPoints[3].z};
}

// The flag bits a move that takes the hero's body over sets on enter and clears on exit.
void SetOverrideBits(CKHkY6Hero* a_pHero, bool a_bOn) {
    // While set, OPTION 20 keeps the pitch lean target at 0 and STATUS 28 does the same for the
    // roll lean in UpdateNode.
    a_pHero->SetFlag(CKHkY6HeroBase::OPTION, 20, a_bOn);
    a_pHero->SetFlag(CKHkY6HeroBase::STATUS, 28, a_bOn);
    a_pHero->SetFlag(CKHkY6HeroBase::MOTION, 7, a_bOn);
}


// The hero's two swimming speed classes, switched on to swim and off after: they follow
// the locomotion's classes, a pair for each variant the group gives the hero.
void SwitchSwimClasses(CKHkY6Hero* a_pHero, bool a_bOn) {
    CKGrpY6Hero* pGroup = a_pHero->m_pGroup;
    if (!pGroup || !a_pHero->m_pSpeedClasses) return;
    const uint8_t ui8Hero = a_pHero->GetHeroIndex();
    const uint32_t ui32Count = pGroup->GetSpeedClassCount(ui8Hero);
    // The swim pairs lie behind the locomotion classes: with 4 of those and variant 1 the pair is
    // 6 and 7. The loop also stops at the hero's class count, so a variant without a pair writes
    // nothing past the array.
    const uint32_t ui32First = pGroup->GetLocomotionClassCount(ui8Hero) + 2u * pGroup->GetCueVariant(ui8Hero);
    for (uint32_t i = ui32First; i < ui32First + 2 && i < ui32Count; ++i)
        a_pHero->m_pSpeedClasses[i].m_ui8EnabledCopy = a_bOn ? 1 : 0;
}

}  // namespace hero_motion_rules

// ---------------------------------------------------------------- the frame's motion step

bool CKHkY6Hero::IsOnSteepGround() const {
    using namespace ::hero_motion_rules;
    // The ground's own flag makes it steep at any angle if config 10 allows it; otherwise the
    // angle decides, and only with config 9 on.
    bool bSteep = TestFlag(HOLD, 24) && m_aui8ConfigFlags[10];
    if (m_aui8ConfigFlags[9] && !bSteep) {
        const float fDot = m_GroundNormal.y;  // with the world's up axis
        // The normal's y is the cosine of the slope, so 0.5 means 60 degrees. Rounding can push it
        // past 1 or -1, where acos has no result, hence both bounds.
        const float fAngle = fDot >= 1.0f ? 0.0f : std::acos(std::max(-1.0f, fDot)) * kRadToDeg;
        bSteep = fAngle >= static_cast<float>(m_Tuning.Byte(95));
    }
    return bSteep;
}

void CKHkY6Hero::AddWalkedMove(const CVector3& a_Move) {
    using namespace ::hero_motion_rules;
    // The flat part stays in m_Displacement, which the camera's hold may cut. The vertical part
    // goes to the fixed displacement in the air, so a fall or jump is never held back.
    m_Displacement.x += a_Move.x;
    m_Displacement.z += a_Move.z;
    (IsAirborne() ? m_FixedDisplacement : m_Displacement).y += a_Move.y;
}

bool CKHkY6Hero::FollowHolderHotSpot(CKTimer* a_pFrame) {
    using namespace ::hero_motion_rules;
    // A missing group or hot spot array gives a count of 0, which the index test below turns into
    // a null hot spot without touching the array.
    const uint8_t ui8Count = m_pGroup && m_ppHotSpots ? m_pGroup->GetAttachNodeCount(m_ui8HeroIndex) : 0;
    const uint8_t ui8Index = m_pGroup ? m_pGroup->GetHotSpotRole(m_ui8HeroIndex, 0) : kNone;
    CSGHotSpot* pHotSpot = ui8Index < ui8Count ? m_ppHotSpots[ui8Index] : nullptr;
    CMatrix world;
    // On failure neither position nor displacement has been changed, and the caller skips the
    // ground steps.
    if (!pHotSpot || !pHotSpot->GetWorldMatrix(&world)) return false;
    m_PreviousPosition = m_Position;
    m_Position = world.m_Pos;
    TryNormalizeXZ(world.m_At, &m_Facing);
    m_fHeading = m_Facing.GetAngleAroundY();

    const float fDt = FrameTime(a_pFrame);
    // The hero was put in place directly, so the displacement is measured afterwards. The probe,
    // the speeds and the speed class need it as if the hero had moved by itself.
    m_Displacement = m_Position - m_PreviousPosition;
    m_fSpeed = 0.0f;
    m_fVerticalSpeed = 0.0f;
    if (fDt > 0.0f) {
        const float fFlat = LengthXZ(m_Displacement);
        // A flat move of 0.0005 counts as standing still, so tiny shifts of the hot spot do not
        // select a moving speed class. The vertical speed has no such limit.
        m_fSpeed = fFlat < kHeldMoveEpsilon ? 0.0f : fFlat / fDt;
        m_fVerticalSpeed = m_Displacement.y / fDt;
    }
    return true;
}

bool CKHkY6Hero::GetWaterSurface(float* a_pfHeight) const {
    using namespace ::hero_motion_rules;
    // The cast gives null for no contact as well as for another ground type. On false the output
    // is left alone, so a caller can preset a fallback height.
    const auto* pGround = dynamic_cast<const CGround*>(m_GroundContact1.m_pGround);
    if (!pGround || !(pGround->GetGroundFlags() & kGroundHasSurface)) return false;
    *a_pfHeight = pGround->m_fFurtherValue;
    return true;
}

float CKHkY6Hero::CurrentClassTurnRate() const {
    using namespace ::hero_motion_rules;
    // An index past the hero's classes, or missing class data, gives 0 instead of a read outside
    // the array.
    const uint8_t ui8Count = m_pGroup && m_pSpeedClasses ? m_pGroup->GetSpeedClassCount(m_ui8HeroIndex) : 0;
    return m_ui8SpeedClass < ui8Count ? static_cast<float>(m_pSpeedClasses[m_ui8SpeedClass].m_ui16TurnRateGround)
                                      : 0.0f;
}

void CKHkY6HeroBase::UpdateMotionRules(CKTimer* a_pFrame) {
    using namespace ::hero_motion_rules;
    auto* pHero = static_cast<CKHkY6Hero*>(this);
    const float fNow = FrameNow(a_pFrame);

    SetFlag(MOTION, 3, IsAirborne());
    // The landing flag lives for one frame. Its old value is saved before the clearing because
    // FollowMovingGround still needs it.
    const bool bLandedBefore = TestFlag(MOTION, 2);
    SetFlag(MOTION, 2, false);

    // Held in place: the holder's hot spot carries the hero, no rule moves it.
    if (TestFlag(HOLD, 2) || TestFlag(OPTION, 11)) {
        // The current rule is left first, so a rule cannot stay active while the hot spot carries
        // the hero.
        LeaveRuleSet(m_MotionRules, a_pFrame);
        if (pHero->FollowHolderHotSpot(a_pFrame)) {
            pHero->UpdateGroundProbe(m_Displacement.y, m_fSpeed);
            pHero->SettleOnGround(a_pFrame, m_Position);
            // The path follower starts over where the hot spot put the hero; otherwise it would go
            // on from a place the hero never walked from.
            m_PathFollower.StartAt(&m_Position);
        }
        // Done even when no hot spot was found, so the speed class still matches m_fSpeed.
        m_ui8SpeedClass = pHero->SpeedClassForSpeed(m_fSpeed);
        return;
    }

    pHero->FollowMovingGround(a_pFrame, bLandedBefore);

    if (pHero->IsOnSteepGround()) {
        if (!TestFlag(MOTION, 23)) {
            // The time is taken only when steep ground begins, so CondSlide measures an unbroken
            // stay. One frame on flatter ground starts the delay afresh.
            m_fSteepGroundTime = fNow;
            SetFlag(MOTION, 23, true);
        }
    } else {
        SetFlag(MOTION, 23, false);
    }

    if (m_MotionRules.m_pRows) {
        const uint8_t ui8Selected = SelectRule(m_MotionRules, a_pFrame);
        // Changing only on a different row keeps the running rule from being entered again each
        // frame.
        if (ui8Selected != m_MotionRules.GetCurrent())
            m_MotionRules.m_Machine.ChangeState(pHero, a_pFrame, ui8Selected);
    }

    // The move starts from what the ground carries the hero. Rows must add to both displacements
    // rather than assign them, or the carry and the push-outs are lost. A displacement written
    // before this point is overwritten.
    m_Displacement = pHero->m_CarryDisplacement;
    m_FixedDisplacement = m_aPushOuts[0] + m_aPushOuts[1] + m_aPushOuts[2];
    pHero->m_FrameDisplacement = {0.0f, 0.0f, 0.0f};
    // Remembered before the rule runs, so HOLD 13 can mark the single frame in which the hero
    // starts from rest.
    const bool bWasStill = m_fSpeed == 0.0f;

    // OPTION 12 halts only the rule's update; selection, carry, push-outs and collision go on.
    if (!TestFlag(OPTION, 12) && m_MotionRules.m_pRows) m_MotionRules.m_Machine.Update(pHero, a_pFrame);

    SetFlag(HOLD, 13, bWasStill && m_fSpeed != 0.0f);
    AfterMotionRules(a_pFrame);

    CVector3& frameMove = pHero->m_FrameDisplacement;
    frameMove = m_Displacement + m_FixedDisplacement;
    // Keeps the move as planned, because the wall, navigation and ground steps below change it and
    // m_FrameDisplacement ends up as the move that really happened.
    pHero->m_PlannedDisplacement = frameMove;
    CVector3 target = m_Position + frameMove;

    if (TestFlag(OPTION, 7)) {
        // A teleport move goes through everything.
        m_PreviousPosition = m_Position;
        m_Position = target;
        m_PathFollower.StartAt(&m_Position);
    } else {
        if (m_aui8ConfigFlags[6] && !TestFlag(STATUS, 27) && !TestFlag(OPTION, 28))
            pHero->SweepWalls(&frameMove, &target, pHero->m_CarryDisplacement, IsZero(pHero->m_CarryDisplacement));
        // Each step works on the move and target left by the one before: walls, then navigation,
        // then the ground. The probe must come after the first two so that it gets the vertical
        // move they allow.
        pHero->NavigationClamp(a_pFrame, &frameMove, &target);
        pHero->UpdateGroundProbe(frameMove.y, m_fSpeed);
        pHero->SettleOnGround(a_pFrame, target);
    }
    // Measured from the positions, so it shows what was left after all blocking and not the plan.
    frameMove = m_Position - m_PreviousPosition;

    // The node keeps being drawn where it was and catches up with a blocked or pushed hero.
    if (m_aui8ConfigFlags[15] && !TestFlag(HOLD, 15) && !TestFlag(HOLD, 19) && !TestFlag(HOLD, 30) &&
        (TestFlag(MOTION, 18) || TestFlag(HOLD, 7) || !IsZero(m_aPushOuts[1]) || !IsZero(m_aPushOuts[2])) && m_pNode) {
        const CVector3 node = m_pNode->GetModellingMatrix()->m_Pos;
        // Starts the catch-up at the node's present place, so that the target plus the offset
        // gives back the drawn position. The height is left out, so the node follows steps and
        // slopes at once. A running catch-up is not restarted.
        m_CatchUpOffset = {node.x - target.x, 0.0f, node.z - target.z};
        SetFlag(HOLD, 19, true);
    }

    // Chosen after the move from the speed the rule left, ready for the next frame's turn rate and
    // lean.
    m_ui8SpeedClass = pHero->SpeedClassForSpeed(m_fSpeed);
    pHero->ClassifySlope();
}

// ---------------------------------------------------------------- the rows

namespace hero_rules {

// Row 0: walking, always.
uint8_t MotionWalking(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    using namespace ::hero_motion_rules;
    // Walking has nothing to set up or undo, so enter and exit pass through.
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    CKHkY6Hero* pHero = MotionHero(a_pHero);
    CKHeroMoveRequest request;
    pHero->BuildMoveRequest(&request);
    // The move is collected in a local first because AddWalkedMove has to split it between the two
    // displacements.
    CVector3 move{0.0f, 0.0f, 0.0f};
    pHero->ApplyMoveRequest(a_pFrame, request, &move);
    pHero->AddWalkedMove(move);
    return a_ui8Other;
}

// Row 1: the stored move of a knock-back, a strike or a recoil.
uint8_t CondStoredMove(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    using namespace ::hero_motion_rules;
    using H = CKHkY6HeroBase;
    // STATUS 3 is what the wall recoil sets to have its bounce played here, from the m_StoredMove
    // filled in on its exit.
    return a_pHero->IsActionBlocking() || a_pHero->TestFlag(H::MOTION, 24) || a_pHero->TestFlag(H::OPTION, 27) ||
           a_pHero->TestFlag(H::STATUS, 25) || a_pHero->TestFlag(H::STATUS, 3) || a_pHero->TestFlag(H::STATUS, 5);
}

uint8_t MotionStoredMove(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    using namespace ::hero_motion_rules;
    CKHkY6Hero* pHero = MotionHero(a_pHero);
    switch (a_i32Phase) {
        case CKStateMachine::PHASE_ENTER: SetOverrideBits(pHero, true); break;
        case CKStateMachine::PHASE_EXIT:
            // The body may have turned during the move. Without this, walking would at once turn
            // the hero back to the direction wanted before.
            pHero->m_WantedDirection = pHero->m_Facing;
            SetOverrideBits(pHero, false);
            break;
        default: {
            // Slows down with the stored braking, turning toward the stored direction.
            CKHeroMoveRequest request = pHero->m_StoredMove;
            request.m_fTargetSpeed = 0.0f;
            request.m_fDistanceLimit = 0.0f;
            request.m_ui8UseWantedDirection = 0;
            request.m_fVerticalRate = pHero->m_fGravity;
            request.m_fVerticalTarget = pHero->m_Tuning.Float(CKHeroTuning::TERMINAL_VERTICAL_SPEED);
            CVector3 move{0.0f, 0.0f, 0.0f};
            pHero->ApplyMoveRequest(a_pFrame, request, &move);
            pHero->AddWalkedMove(move);
        }
    }
    return a_ui8Other;
}

// Row 2: the dash, for as long as its three phases last.
uint8_t CondDash(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t) {
    using namespace ::hero_motion_rules;
    if (!a_pHero->TestFlag(CKHkY6HeroBase::EXTRA, 24)) return 0;
    const CKHeroDash& dash = a_pHero->m_Dash;
    // No start time yet means the dash was asked for but not entered, so it must be selectable;
    // the enter phase then stamps the time.
    if (dash.m_fStartTime == CKHkY6HeroBase::kUnsetTime) return 1;
    // The dash lasts as long as its phases together: 0.2, 0.5 and 0.3 make 1.0 s, after which the
    // condition fails and the exit clears the request.
    const float fTotal = dash.m_afPhaseDurations[0] + dash.m_afPhaseDurations[1] + dash.m_afPhaseDurations[2];
    return FrameNow(a_pFrame) - dash.m_fStartTime < fTotal;
}

uint8_t MotionDash(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    using namespace ::hero_motion_rules;
    CKHkY6Hero* pHero = MotionHero(a_pHero);
    CKHeroDash& dash = pHero->m_Dash;
    switch (a_i32Phase) {
        case CKStateMachine::PHASE_ENTER:
            dash.m_fStartTime = FrameNow(a_pFrame);
            // The dash begins at its own speed, whatever the hero had before; the first phase
            // accelerates from there.
            pHero->m_fSpeed = dash.m_fSpeed;
            SetOverrideBits(pHero, true);
            break;
        case CKStateMachine::PHASE_EXIT:
            // Back to unset, since an old time would make CondDash take the next dash for one
            // already over.
            dash.m_fStartTime = CKHkY6HeroBase::kUnsetTime;
            pHero->m_WantedDirection = pHero->m_Facing;
            SetOverrideBits(pHero, false);
            pHero->SetFlag(CKHkY6HeroBase::EXTRA, 24, false);
            break;
        default: {
            const float fElapsed = FrameNow(a_pFrame) - dash.m_fStartTime;
            CKHeroMoveRequest request;
            request.m_FacingDirection = dash.m_Facing;
            request.m_WantedDirection = dash.m_WantedDirection;
            request.m_fVerticalRate = pHero->m_fGravity;
            request.m_fVerticalTarget = pHero->m_Tuning.Float(CKHeroTuning::TERMINAL_VERTICAL_SPEED);
            request.m_fTurnRate = pHero->m_Tuning.Word(85);
            request.m_ui8GroundProjection = 1;
            if (fElapsed < dash.m_afPhaseDurations[0]) {
                request.m_fTargetSpeed = 1000.0f;  // as fast as the acceleration allows
                request.m_fAcceleration = dash.m_fAcceleration;
            } else if (fElapsed - dash.m_afPhaseDurations[0] < dash.m_afPhaseDurations[1]) {
                request.m_fTargetSpeed = pHero->m_fSpeed;
                request.m_fAcceleration = 0.0f;
            } else {
                request.m_fTargetSpeed = 0.0f;
                request.m_fAcceleration = dash.m_fBraking;
            }
            // Writes straight into m_Displacement, vertical part included, so here the camera's
            // hold can cut the whole move.
            pHero->ApplyMoveRequest(a_pFrame, request, &pHero->m_Displacement);
        }
    }
    return a_ui8Other;
}

// Row 3: sliding down ground too steep to stand on, once the slide delay has passed.
uint8_t CondSlide(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t) {
    using namespace ::hero_motion_rules;
    return a_pHero->TestFlag(CKHkY6HeroBase::MOTION, 23) && !a_pHero->IsAirborne() &&
           FrameNow(a_pFrame) - a_pHero->m_fSteepGroundTime > a_pHero->m_Tuning.Float(CKHeroTuning::SLIDE_DELAY);
}

uint8_t MotionSlide(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    using namespace ::hero_motion_rules;
    using H = CKHkY6HeroBase;
    CKHkY6Hero* pHero = MotionHero(a_pHero);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        pHero->m_fSpeed = pHero->m_fVerticalSpeed = 0.0f;
        pHero->m_SlideVelocity = {0.0f, 0.0f, 0.0f};
        // The ten entries and their sum must agree from the start, because each update replaces
        // one entry and corrects the sum by the difference. Filling them with the facing also lets
        // the slide begin without a turn.
        for (CVector3& entry : pHero->m_aSlideHistory) entry = pHero->m_Facing;
        pHero->m_SlideHistorySum = pHero->m_Facing * 10.0f;
        pHero->m_ui8SlideHistoryIndex = 0;
        pHero->m_fSlideHeading = pHero->m_fHeading;
        pHero->SetFlag(H::MOTION, 11, true);
        // STATUS 9 makes UpdateNode tilt the node with the ground.
        pHero->SetFlag(H::STATUS, 9, true);
        pHero->SetFlag(H::HOLD, 10, true);
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        pHero->m_WantedDirection = pHero->m_Facing;
        // The flat slide speed goes over into falling speed before it is cleared: speed 4 with
        // vertical speed -1 leaves -5. Swapping this with the next line would lose it.
        pHero->m_fVerticalSpeed -= pHero->m_fSpeed;
        pHero->m_fSpeed = 0.0f;
        pHero->SetFlag(H::MOTION, 11, false);
        pHero->SetMotionBit9(pHero->IsAirborne());
        // Besides clearing STATUS 9, this takes the leans from the tilt the node shows, so the
        // hero straightens up gradually.
        pHero->SetTiltHold(false);
        pHero->SetFlag(H::STATUS, 26, pHero->IsAirborne());
        pHero->SetFlag(H::HOLD, 10, false);
        return a_ui8Other;
    }

    const CKHeroTuning& tuning = pHero->m_Tuning;
    const float fDt = FrameTime(a_pFrame);
    const CVector3 normal = pHero->m_GroundNormal;
    CVector3 side{0.0f, 0.0f, 0.0f};
    CVector3 across;
    if (pHero->m_ui8PadSpeedClass != 0 && TryNormalizeXZ(normal, &across)) {
        // The flat direction across the slope, a quarter turn from the normal's. It is flipped
        // when it points against the wanted direction, so steering goes to the side the player
        // asks for.
        side = {-across.z, 0.0f, across.x};
        if (Vector3Dot(&side, &pHero->m_WantedDirection) < 0.0f) side = side * -1.0f;
    }
    // Down the slope: the world's down direction less its part along the normal.
    CVector3 down{normal.x * normal.y, normal.y * normal.y - 1.0f, normal.z * normal.y};
    CVector3 target{0.0f, 0.0f, 0.0f};
    // Level ground has no downhill direction and leaves a zero target, so the slide brakes. A
    // normal of (0.6, 0.8, 0) gives (0.48, -0.36, 0), normalized to (0.8, -0.6, 0).
    if (Vector3Normalize(&down) > 0.0f) target = down * tuning.Float(CKHeroTuning::SLIDE_SPEED);
    const float fSlideSpeed = tuning.Float(CKHeroTuning::SLIDE_SPEED);
    // Steering grows with the slide: at a slide speed of 10 and a side speed of 4, a present speed
    // of 5 allows 2 sideways. It is taken once per frame, before the steps change the velocity.
    const float fSideSpeed = fSlideSpeed != 0.0f ? Vector3Length(&pHero->m_SlideVelocity) *
                                                       tuning.Float(CKHeroTuning::SLIDE_SIDE_SPEED) / fSlideSpeed
                                                 : 0.0f;
    const float fAcceleration = tuning.Float(CKHeroTuning::SLIDE_ACCELERATION);

    CVector3 move{0.0f, 0.0f, 0.0f};
    CVector3& velocity = pHero->m_SlideVelocity;
    // Fixed steps, with the rest of the frame as the last one, keep the path nearly the same at
    // different frame rates.
    for (float fLeft = fDt; fLeft > 0.0f; fLeft -= kSubStep) {
        const float fStep = std::min(fLeft, kSubStep);
        const CVector3 gap = target - velocity;
        const float fGap = Vector3Length(&gap);
        const float fMax = fAcceleration * fStep;
        // The velocity reaches the target exactly instead of swinging around it, and a gap of zero
        // never gets into the division.
        velocity = fGap <= fMax ? target : velocity + gap * (fMax / fGap);
        move = move + (velocity * fStep + side * (fSideSpeed * fStep));
    }

    // A move without a flat part has no direction, so the heading stays.
    if (LengthXZ(move) > 0.0f)
        pHero->m_fSlideHeading = ApproachHeading(pHero->m_fSlideHeading, move.GetAngleAroundY(),
                                                 static_cast<float>(tuning.Word(84)), fDt);
    SpeedsFromMove(pHero, move, fDt);

    // The facing is the mean of the last ten slide headings, so it turns smoothly.
    uint8_t& ui8Index = pHero->m_ui8SlideHistoryIndex;
    // Brings the index into range before it is used on the array.
    ui8Index %= 10;
    const CVector3 entry = HeadingVector(pHero->m_fSlideHeading);
    // The oldest entry leaves the sum as the new one joins, so the mean needs no loop. The sum
    // must be corrected before the entry is overwritten.
    pHero->m_SlideHistorySum = pHero->m_SlideHistorySum - pHero->m_aSlideHistory[ui8Index] + entry;
    pHero->m_aSlideHistory[ui8Index] = entry;
    CVector3 mean = pHero->m_SlideHistorySum * 0.1f;
    // Headings that cancel out give no direction, and the hero keeps its facing.
    if (TryNormalizeXZ(mean, &mean)) {
        pHero->m_Facing = mean;
        pHero->m_fHeading = mean.GetAngleAroundY();
    }
    ui8Index = static_cast<uint8_t>((ui8Index + 1) % 10);
    pHero->m_SlideNormal = normal;
    // Goes into the fixed displacement, which the camera's hold does not cut, so a slide carries
    // on out of the view.
    pHero->m_FixedDisplacement = pHero->m_FixedDisplacement + move;
    return a_ui8Other;
}

// Row 4: the holder's trajectory.
uint8_t CondTrajectory(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->TestFlag(CKHkY6HeroBase::HOLD, 18); }

uint8_t MotionTrajectory(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    using namespace ::hero_motion_rules;
    using H = CKHkY6HeroBase;
    CKHkY6Hero* pHero = MotionHero(a_pHero);
    CKHeroTrajectory& trajectory = pHero->m_Trajectory;
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        // Jumping first puts the hero in the air through the normal jump; the exit phase lands it
        // again if it is still airborne.
        if (trajectory.m_ui8JumpAtStart) pHero->TryJump(a_pFrame, true);
        trajectory.m_fProgress = 0.0f;
        // -1 marks the turn at the end as not yet measured; the update fills it in when the turn
        // begins.
        trajectory.m_fHeadingOffset = -1.0f;
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        if (trajectory.m_ui8PlaceAtEnd) {
            // The placement leaves the motion set, which is being left here already.
            pHero->m_bLeavingMotionRule = true;
            pHero->PlaceHero(&trajectory.m_aPoints[3], &pHero->m_Facing, true, false, -1, false);
            pHero->m_bLeavingMotionRule = false;
        }
        pHero->m_WantedDirection = pHero->m_Facing;
        if (pHero->IsAirborne()) pHero->Land();
        pHero->SetFlag(H::HOLD, 18, false);
        return a_ui8Other;
    }

    const float fDt = FrameTime(a_pFrame);
    // A duration of zero or less finishes the path at once. The clamp makes the end exactly 1,
    // which the comparison for HOLD 18 below depends on.
    trajectory.m_fProgress = trajectory.m_fDuration > 0.0f ? trajectory.m_fProgress + fDt / trajectory.m_fDuration : 1.0f;
    trajectory.m_fProgress = std::clamp(trajectory.m_fProgress, 0.0f, 1.0f);
    const float fProgress = trajectory.m_fProgress;
    const CVector3 point = Bezier(trajectory.m_aPoints, fProgress);
    // At the end of the curve the flag goes out, so CondTrajectory fails at the next selection and
    // the exit phase follows. This last move is still carried out.
    pHero->SetFlag(H::HOLD, 18, fProgress != 1.0f);
    // Measured from where the hero stands and not from the last curve point, so a frame that was
    // blocked is made up for in the next.
    const CVector3 move = point - pHero->m_Position;
    pHero->m_FixedDisplacement = pHero->m_FixedDisplacement + move;
    SpeedsFromMove(pHero, move, fDt);

    const float fTurnStart = trajectory.m_fTurnStart;
    // A turn start of -1 means no closing turn; the hero then faces along its path all the way.
    if (fTurnStart != -1.0f && fProgress >= fTurnStart) {
        const float fEnd = trajectory.m_EndFacing.GetAngleAroundY();
        if (trajectory.m_fHeadingOffset == -1.0f) trajectory.m_fHeadingOffset = WrapAngleSigned(fEnd - pHero->m_fHeading);
        // The share of the turn still ahead: with a start of 0.6, progress 0.8 leaves half the
        // offset and progress 1 leaves none, so the heading ends on m_EndFacing. A start of 1
        // would divide by zero and turns at once.
        const float fLeft = fTurnStart < 1.0f ? (1.0f - fProgress) / (1.0f - fTurnStart) : 0.0f;
        pHero->m_fHeading = WrapAngle(fEnd - trajectory.m_fHeadingOffset * fLeft);
        pHero->m_Facing = HeadingVector(pHero->m_fHeading);
    } else {
        CVector3 facing;
        // A purely vertical stretch has no flat direction, so the facing stays as it was.
        if (TryNormalizeXZ(move, &facing)) {
            pHero->m_Facing = facing;
            pHero->m_fHeading = facing.GetAngleAroundY();
        }
    }
    return a_ui8Other;
}

// Row 5: the bounce pad's push.
uint8_t CondPushed(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->TestFlag(CKHkY6HeroBase::HOLD, 28); }

uint8_t MotionPushed(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    using namespace ::hero_motion_rules;
    using H = CKHkY6HeroBase;
    CKHkY6Hero* pHero = MotionHero(a_pHero);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        pHero->TryJump(a_pFrame, true);
        pHero->SetFlag(H::OPTION, 19, true);
        pHero->SetFlag(H::MOTION, 11, true);
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        // Cleared here as well as in the update, so a push cut short by another rule does not
        // start again.
        pHero->SetFlag(H::HOLD, 28, false);
        pHero->SetFlag(H::MOTION, 11, false);
        return a_ui8Other;
    }

    const float fDt = FrameTime(a_pFrame);
    CVector3& push = pHero->m_PushVelocity;
    CVector3 move{0.0f, 0.0f, 0.0f};
    // The push loses strength in fixed steps before each step's move is added, so its length
    // depends little on the frame rate. At length 2 and a loss of 0.5 the factor is 0.75.
    for (float fLeft = fDt; fLeft > 0.0f; fLeft -= kSubStep) {
        const float fStep = std::min(fLeft, kSubStep);
        const float fLength = Vector3Length(&push);
        // The gravity is a rate here, whichever sign the level gives it.
        const float fLoss = std::fabs(pHero->m_fGravity) * fStep;
        // A push weaker than the step's loss stops exactly, so the rule ends.
        push = fLoss >= fLength ? CVector3{0.0f, 0.0f, 0.0f} : push * ((fLength - fLoss) / fLength);
        move = move + push * fStep;
    }
    // The hero turns toward the wanted direction in flight while the push keeps its own, so
    // steering changes the facing and not the path.
    pHero->m_fHeading = ApproachHeading(pHero->m_fHeading, pHero->m_WantedDirection.GetAngleAroundY(),
                                        static_cast<float>(pHero->m_Tuning.Word(86)), fDt);
    pHero->m_Displacement = pHero->m_Displacement + move;
    SpeedsFromMove(pHero, move, fDt);
    pHero->m_Facing = HeadingVector(pHero->m_fHeading);
    // The rule ends itself: once the push is zero, CondPushed fails.
    pHero->SetFlag(H::HOLD, 28, !IsZero(push));
    return a_ui8Other;
}

// Row 6: swimming, in water deeper than the swim depth.
uint8_t CondSwimming(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    using namespace ::hero_motion_rules;
    using H = CKHkY6HeroBase;
    // Swimming but not yet floating: the hero is still moving through the water, so the rule stays
    // without testing the depth.
    if (a_pHero->TestFlag(H::OPTION, 8) && !a_pHero->TestFlag(H::OPTION, 9)) return 1;
    if (!a_pHero->m_aui8ConfigFlags[14]) return 0;
    // A hero on its way up is not caught by the water, so a jump out of it or across it can
    // finish.
    if (a_pHero->IsAirborne() && a_pHero->m_fVerticalSpeed > 0.0f) return 0;
    float fSurface = 0.0f;
    if (!a_pHero->GetWaterSurface(&fSurface)) return 0;
    // Depth is measured at the previous position and the surface must still be above the present
    // one. With a surface at 5, a previous height of 3.5 and a swim depth of 1.2, the 1.5 is
    // enough.
    return fSurface - a_pHero->m_PreviousPosition.y > a_pHero->m_Tuning.Float(CKHeroTuning::SWIM_DEPTH) &&
           fSurface >= a_pHero->m_Position.y;
}

uint8_t MotionSwimming(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    using namespace ::hero_motion_rules;
    using H = CKHkY6HeroBase;
    CKHkY6Hero* pHero = MotionHero(a_pHero);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        SwitchSwimClasses(pHero, true);
        // A hero that walks in floats at once, while one that falls in first has to be slowed and
        // lifted by the buoyancy.
        pHero->SetFlag(H::OPTION, 9, !pHero->IsAirborne());
        pHero->SetFlag(H::OPTION, 10, true);
        pHero->SetFlag(H::MOTION, 11, pHero->IsAirborne());
        pHero->NotifyCameraJump(false);
        pHero->SetFlag(H::OPTION, 8, true);
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        SwitchSwimClasses(pHero, false);
        for (uint32_t ui32Bit : {8u, 9u, 10u}) pHero->SetFlag(H::OPTION, ui32Bit, false);
        pHero->SetFlag(H::MOTION, 11, false);
        return a_ui8Other;
    }

    const CKHeroTuning& tuning = pHero->m_Tuning;
    const float fSwimDepth = tuning.Float(CKHeroTuning::SWIM_DEPTH);
    // Preset to the hero's own height, so if the water surface cannot be read the depth is 0 and
    // there is no buoyancy.
    float fSurface = pHero->m_Position.y;
    pHero->GetWaterSurface(&fSurface);
    const float fDepth = fSurface - pHero->m_Position.y;
    const bool bFloating = pHero->TestFlag(H::OPTION, 9);
    CKHeroMoveRequest request;
    pHero->BuildMoveRequest(&request);
    if (bFloating) {
        // Puts the hero back to exactly the swim depth: at a depth of 1.5 with a swim depth of 1.2
        // it is raised by 0.3, and when too high it is lowered the same way.
        pHero->m_Displacement.y += fDepth - fSwimDepth;
    } else {
        // Buoyancy: the deeper, the faster the hero rises.
        request.m_fVerticalTarget = fDepth * tuning.Float(33);
        // Above the surface the depth is negative and so would be the rate; it is held at 0.
        request.m_fVerticalRate = std::max(0.0f, fDepth * tuning.Float(32));
        // At the bottom a sinking speed is dropped, so the buoyancy lifts from rest.
        if (pHero->m_GroundContact1.m_i32State == CKGroundContact::STATE_SNAP)
            pHero->m_fVerticalSpeed = std::max(pHero->m_fVerticalSpeed, 0.0f);
    }
    pHero->ApplyMoveRequest(a_pFrame, request, &pHero->m_Displacement);
    // Uses the height the feet will have after this frame's move, push-outs included, since
    // m_Position changes only after the rule.
    const float fFeet = pHero->m_Position.y + pHero->m_Displacement.y + pHero->m_FixedDisplacement.y;
    // Floating begins once the hero has stopped sinking and is still deep enough. Landing ends the
    // airborne state, and the depth correction above takes over from the next frame.
    if (!bFloating && pHero->m_fVerticalSpeed >= 0.0f && fSurface - fFeet >= fSwimDepth) {
        pHero->SetFlag(H::OPTION, 9, true);
        pHero->SetFlag(H::MOTION, 11, false);
        pHero->Land();
        pHero->m_fVerticalSpeed = 0.0f;
    }
    return a_ui8Other;
}

// Row 8: recoiling from a wall the hero ran into.
uint8_t CondWallRecoil(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t) {
    using namespace ::hero_motion_rules;
    using H = CKHkY6HeroBase;
    if (a_pHero->IsAirborne()) return 0;
    // A running recoil goes on until STATUS 4 marks it done. A new one needs STATUS 1 and the
    // retry delay, which keeps a hero pressed against a wall from recoiling every frame.
    return (a_pHero->TestFlag(H::STATUS, 2) && !a_pHero->TestFlag(H::STATUS, 4)) ||
           (a_pHero->TestFlag(H::STATUS, 1) && FrameNow(a_pFrame) - a_pHero->m_fRecoilTime > kRecoilRetryDelay);
}

uint8_t MotionWallRecoil(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    using namespace ::hero_motion_rules;
    using H = CKHkY6HeroBase;
    CKHkY6Hero* pHero = MotionHero(a_pHero);
    const CKHeroTuning& tuning = pHero->m_Tuning;
    const float fNow = FrameNow(a_pFrame);
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        pHero->m_fSpeed = pHero->m_fVerticalSpeed = 0.0f;
        pHero->m_fRecoilStart = fNow;
        // Set on enter so that the condition keeps holding through STATUS 2, even when the wall
        // contact that began the recoil is gone.
        pHero->SetFlag(H::STATUS, 2, true);
        return a_ui8Other;
    }
    if (a_i32Phase == CKStateMachine::PHASE_EXIT) {
        // Only prepares the bounce. CondStoredMove sees STATUS 3, and MotionStoredMove then brakes
        // this starting speed with the stored acceleration.
        if (pHero->TestFlag(H::STATUS, 3)) {
            // The hero bounces back off the wall, still facing it.
            CKHeroMoveRequest& stored = pHero->m_StoredMove;
            stored.m_FacingDirection = pHero->m_WallNormal * -1.0f;
            stored.m_WantedDirection = pHero->m_WallNormal;
            stored.m_fAcceleration = tuning.Float(67);
            stored.m_fTurnRate = pHero->CurrentClassTurnRate();
            stored.m_ui8GroundProjection = 1;
            pHero->m_fSpeed = tuning.Float(65);
            pHero->m_fVerticalSpeed = tuning.Float(66);
        }
        pHero->m_fRecoilStart = H::kUnsetTime;
        pHero->SetFlag(H::STATUS, 2, false);
        return a_ui8Other;
    }

    if (pHero->m_pMovingGround && pHero->m_fHeadingChange != 0.0f) {
        // The wall turns with the ground it stands on.
        const float fHeading = pHero->m_WallNormal.GetAngleAroundY() + pHero->m_fHeadingChange;
        pHero->m_WallNormal = HeadingVector(fHeading);
    }
    CKHeroMoveRequest request;
    request.m_FacingDirection = pHero->m_Facing;
    request.m_WantedDirection = pHero->m_Facing;
    // During the wait the hero brakes to a stop while gravity keeps acting; the bounce itself
    // comes only after the exit.
    request.m_fTargetSpeed = 0.0f;
    request.m_fAcceleration = tuning.Pair(CKHeroTuning::ACCELERATION, pHero->IsAirborne() ? 1 : 0);
    request.m_fVerticalRate = pHero->m_fGravity;
    request.m_fVerticalTarget = tuning.Float(CKHeroTuning::TERMINAL_VERTICAL_SPEED);
    request.m_fTurnRate = pHero->CurrentClassTurnRate();
    request.m_ui8GroundProjection = pHero->IsAirborne() ? 0 : 1;
    CVector3 move{0.0f, 0.0f, 0.0f};
    pHero->ApplyMoveRequest(a_pFrame, request, &move);
    // Kept out of m_Displacement, so the camera's hold does not touch it.
    pHero->m_FixedDisplacement = pHero->m_FixedDisplacement + move;

    if (fNow - pHero->m_fRecoilStart >= tuning.Float(64)) {
        // Ends the rule whether a bounce follows or not; STATUS 3 alone decides that.
        pHero->SetFlag(H::STATUS, 4, true);
        // A player pushing away from the wall climbs instead of bouncing.
        const bool bPushesAway =
            pHero->m_aui8ConfigFlags[20] && Vector3Dot(&pHero->m_WallNormal, &pHero->m_StickDirection) > 0.0f;
        if (!bPushesAway) {
            pHero->m_fRecoilTime = fNow;
            // While something still pushes the hero out, the recoil ends without a bounce, so the
            // two movements do not add up.
            if (IsZero(pHero->m_aPushOuts[0]) && IsZero(pHero->m_aPushOuts[1]) && IsZero(pHero->m_aPushOuts[2]))
                pHero->SetFlag(H::STATUS, 3, true);
        }
    }
    // This way out does not wait for the time to pass and sets no bounce itself, but it does
    // restart the retry delay.
    if (pHero->TestFlag(H::MOTION, 18) && !pHero->TestFlag(H::OPTION, 16)) {
        pHero->SetFlag(H::STATUS, 4, true);
        pHero->m_fRecoilTime = fNow;
    }
    return a_ui8Other;
}

}  // namespace hero_rules
