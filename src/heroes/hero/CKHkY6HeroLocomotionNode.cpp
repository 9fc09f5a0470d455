// What the locomotion shows and what the ground does to the hero: the scene node (catch-up,
// lean, slide tilt), placements, the ground reactions and the camera's hold on the leader.
#include <algorithm>
#include <cmath>

#include "collision/grounds/CGround.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CLinearApproach.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/AngleHelpers.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/CKHkY6HeroLocomotionMath.h"
#include "heroes/hero/HeroFrame.h"

using hero_frame::FrameTime;
namespace hlm = hero_locomotion;

namespace {
namespace loco_node {

constexpr float kRadToDeg = 57.2957795f;
// Index into m_aui8ConfigFlags; a zero there keeps the roll lean target at 0, so the hero never
// banks into a turn.
constexpr uint32_t kConfigLeaning = 8;

// The node's frame facing along the heading, upright, with the pitch lean about its right
// axis and then the roll lean about its facing (degrees).
void WriteFrame(CMatrix* a_pMatrix, float a_fHeading, float a_fPitch, float a_fRoll) {
    // Heading 0 faces +x and a quarter turn faces +z. Only the three axes are written here, so the
    // caller has to set m_Pos itself.
    CVector3 at{std::cos(a_fHeading), 0.0f, std::sin(a_fHeading)};
    CVector3 up{0.0f, 1.0f, 0.0f};
    CVector3 right = Cross(up, at);
    // A positive pitch turns the facing downward: 30 degrees gives at.y = -0.5. Pitch must come
    // before roll, because the roll turns about the already pitched facing.
    if (a_fPitch != 0.0f) {
        at = hlm::Rotated(at, right, a_fPitch / kRadToDeg);
        up = hlm::Rotated(up, right, a_fPitch / kRadToDeg);
    }
    // A positive roll lifts the right axis toward up and leaves the facing alone. SetTiltHold
    // relies on these signs and this order when it reads the angles back.
    if (a_fRoll != 0.0f) {
        right = hlm::Rotated(right, at, a_fRoll / kRadToDeg);
        up = hlm::Rotated(up, at, a_fRoll / kRadToDeg);
    }
    a_pMatrix->m_Right = right;
    a_pMatrix->m_Up = up;
    a_pMatrix->m_At = at;
}

// Needed after writing the axes by hand: a type or identity bit left from before would describe
// the old contents. The node is then told that its matrix changed.
void MarkWritten(CNode* a_pNode) {
    CMatrix* pMatrix = a_pNode->GetModellingMatrix();
    pMatrix->m_ui32Flags =
        (pMatrix->m_ui32Flags & ~(CMatrix::kTypeMask | CMatrix::kFlagIdentity)) | CMatrix::kTypeOrthonormal;
    a_pNode->MarkChanged();
}

// An angle in degrees wrapped to [-180, 180).
float WrapDegrees(float a_fDegrees) {
    // fmod keeps the sign of its input, hence the correction on the next line: 190 gives 10 and
    // then -170, while -190 gives -10, then 350 and then 170.
    a_fDegrees = std::fmod(a_fDegrees + 180.0f, 360.0f);
    return (a_fDegrees < 0.0f ? a_fDegrees + 360.0f : a_fDegrees) - 180.0f;
}

float Approach(float a_fValue, float a_fTarget, float a_fRate, float a_fDt) {
    // The rate's sign is dropped, so a negative tuning value still moves the value toward the
    // target and not away from it.
    CLinearApproach approach{a_fTarget, std::fabs(a_fRate), a_fValue};
    return approach.Update(a_fDt);
}

}  // namespace loco_node
}  // namespace


// ---------------------------------------------------------------- the node

void CKHkY6HeroBase::PlaceAt(const CVector3* a_pPosition, const CVector3* a_pDirection) {
    // A null argument falls back to what the node shows. With no node either, the hero keeps its
    // position or facing.
    const CMatrix* pMatrix = m_pNode ? m_pNode->GetModellingMatrix() : nullptr;
    if (a_pPosition)
        m_Position = *a_pPosition;
    else if (pMatrix)
        m_Position = pMatrix->m_Pos;
    // Both earlier positions move along, so no later difference between positions takes the jump
    // for a movement.
    m_PreviousPosition = m_Position;
    m_PreviousPosition2 = m_Position;
    const CVector3* pDirection = a_pDirection ? a_pDirection : pMatrix ? &pMatrix->m_At : nullptr;
    if (pDirection) TryNormalizeXZ(*pDirection, &m_Facing);
    // Taken from m_Facing even when no direction was found, so the heading and the facing agree
    // after each placement.
    m_fHeading = m_Facing.GetAngleAroundY();
}

void CKHkY6HeroBase::UpdateNode(CKTimer* a_pFrame) {
    // A held hero is carried by the holder's hot spot in UpdateMotionRules; its node is not
    // written here.
    if (!m_pNode || TestFlag(HOLD, 2) || TestFlag(OPTION, 11)) return;
    auto* pHero = static_cast<CKHkY6Hero*>(this);
    const float fDt = FrameTime(a_pFrame);
    CMatrix* pMatrix = m_pNode->GetModellingMatrix();

    // The drawn hero slides after a placement that jumped it, at the catch-up speed.
    if (TestFlag(HOLD, 19) && !TestFlag(HOLD, 30)) {
        // The offset loses speed times time in length and keeps its direction. A length of 0.5 at
        // speed 2 over 0.1 s shrinks by 0.2, so the factor is 0.6 and 0.3 is left. An offset
        // within reach goes straight to zero, which also keeps a zero length out of the division.
        const float fLength = Length(m_CatchUpOffset);
        const float fShrink = m_Tuning.Float(CKHeroTuning::CATCH_UP_SPEED) * fDt;
        if (fLength <= fShrink) {
            m_CatchUpOffset = {0.0f, 0.0f, 0.0f};
            SetFlag(HOLD, 19, false);
        } else {
            m_CatchUpOffset = m_CatchUpOffset * ((fLength - fShrink) / fLength);
        }
        // Only the drawn position carries the offset. m_Position is already where the hero really
        // stands, and collision and rules work from that.
        pMatrix->m_Pos = m_Position + m_CatchUpOffset;
    } else {
        pMatrix->m_Pos = m_Position;
        SetFlag(HOLD, 19, false);
    }

    if (TestFlag(STATUS, 9)) {
        // Sliding: the node leans with the ground and turns after the slide's direction.
        CVector3 target;
        // The sum of the slide headings serves as a direction without being divided, as only its
        // direction counts. Headings that cancel out fall back to the facing.
        if (!TryNormalizeXZ(pHero->m_SlideHistorySum, &target)) target = m_Facing;
        CVector3& chaser = pHero->m_SlideChaser;
        // A zero chaser means it has not started yet. It then begins at the direction the node
        // shows, so the turn starts without a jump.
        if (Length(chaser) == 0.0f && !TryNormalizeXZ(pMatrix->m_At, &chaser)) chaser = m_Facing;
        const CVector3 toTarget = target - chaser;
        const float fGap = Length(toTarget);
        // Degrees per second become radians for this frame, used as a distance between two nearly
        // unit vectors. At 180 degrees per second and 0.02 s the reach is about 0.063.
        const float fReach = m_Tuning.Float(CKHeroTuning::CHASE_TURN_RATE) / loco_node::kRadToDeg * fDt;
        chaser = fGap <= fReach ? target : chaser + toTarget * (fReach / fGap);
        const CVector3 up = Normalized(m_GroundNormal);
        const CVector3 right = Normalized(Cross(up, chaser));
        // A chaser parallel to the ground normal gives no right axis. The node then keeps its
        // previous axes and only its position changes.
        if (Length(right) > 0.0f) {
            pMatrix->m_Right = right;
            pMatrix->m_Up = up;
            // The chaser is horizontal, so the facing is built again from right and up. That lays
            // it in the ground's plane and keeps the three axes perpendicular.
            pMatrix->m_At = Cross(right, up);
        }
        loco_node::MarkWritten(m_pNode);
        // The pitch and roll leans stand still during a slide; SetTiltHold(false) reads them anew
        // from the node afterwards.
        return;
    }

    const CKHeroSpeedClass* pClass = pHero->GetCurrentSpeedClass();
    // The class indexes m_aui8Lean, so a value outside 0 to 2 is forced into range before it is
    // used.
    const int32_t i32Slope = std::clamp(pHero->m_i32SlopeClass, 0, 2);
    float fPitchTarget = 0.0f;
    // A hero standing still stands upright, whatever its class allows.
    if (!TestFlag(OPTION, 20) && m_fSpeed != 0.0f && pClass && pClass->m_aui8Lean[i32Slope])
        fPitchTarget = (i32Slope == 1 ? 1.0f : -1.0f) * m_Tuning.Byte(89);
    // The lean moves toward its target at a limited rate and returns to upright the same way, so a
    // change of slope class never snaps the node.
    pHero->m_fPitchLean = loco_node::Approach(pHero->m_fPitchLean, fPitchTarget, m_Tuning.Word(82), fDt);

    float fRollTarget = 0.0f;
    CVector3 wanted;
    if (m_aui8ConfigFlags[loco_node::kConfigLeaning] && !TestFlag(STATUS, 28) && !TestFlag(HOLD, 10) && !IsAirborne() &&
        m_fSpeed != 0.0f && TryNormalizeXZ(m_WantedDirection, &wanted)) {
        // Positive when the wanted direction lies to the hero's right. The roll target is then
        // negative, which lowers the right axis, so the hero leans into the turn.
        const float t = WrapAngleSigned(m_fHeading - wanted.GetAngleAroundY());
        // The lean is full once the angle left is at least what a quarter turn per second covers
        // in this frame, about 0.031 radians at 0.02 s. A frame without time would divide by zero,
        // so there any angle counts as full.
        const float fTurn = fDt > 0.0f ? std::min(1.0f, std::fabs(t) / (fDt * 0.5f * hlm::kPi)) : (t != 0.0f ? 1.0f : 0.0f);
        const float fFull = m_Tuning.Float(CKHeroTuning::FULL_LEAN_SPEED);
        // Half the full-lean speed gives half the lean, and anything faster gives no more than the
        // whole. A tuning of zero means full lean at any speed.
        const float fSpeedPart = fFull > 0.0f ? std::min(std::fabs(m_fSpeed), fFull) / fFull : 1.0f;
        fRollTarget = m_Tuning.Byte(90) * (t >= 0.0f ? -1.0f : 1.0f) * fTurn * fSpeedPart;
    }
    pHero->m_fRollLean = loco_node::Approach(pHero->m_fRollLean, fRollTarget, m_Tuning.Word(83), fDt);

    loco_node::WriteFrame(pMatrix, m_fHeading, pHero->m_fPitchLean, pHero->m_fRollLean);
    loco_node::MarkWritten(m_pNode);
}

void CKHkY6Hero::OrientNode() {
    if (!m_pNode) return;
    CMatrix* pMatrix = m_pNode->GetModellingMatrix();
    // Zero is passed for both leans, so the node stands upright at once. The stored leans are not
    // reset, and UpdateNode goes on from them the next time it runs.
    loco_node::WriteFrame(pMatrix, m_fHeading, 0.0f, 0.0f);
    pMatrix->m_Pos = m_Position;
    loco_node::MarkWritten(m_pNode);
}

void CKHkY6Hero::SetTiltHold(bool a_bOn) {
    if (!a_bOn && m_pNode) {
        // The lean goes on from the tilt the node shows.
        const CMatrix* pMatrix = m_pNode->GetModellingMatrix();
        const CVector3& at = pMatrix->m_At;
        // Undoes the pitch of WriteFrame, where at.y is minus the sine of the pitch: at.y = -0.5
        // over a flat length of 0.866 gives 30 degrees again.
        m_fPitchLean = loco_node::WrapDegrees(std::atan2(-at.y, std::sqrt(at.x * at.x + at.z * at.z)) * loco_node::kRadToDeg);
        // Before the roll the right axis is level, so afterwards its height and that of up are in
        // the ratio of the roll's sine to its cosine. The pitch scales both alike and drops out.
        m_fRollLean = loco_node::WrapDegrees(std::atan2(pMatrix->m_Right.y, pMatrix->m_Up.y) * loco_node::kRadToDeg);
    }
    // Zero marks the chaser as not started, so UpdateNode takes the node's own direction as the
    // start of the next slide.
    if (a_bOn) m_SlideChaser = {0.0f, 0.0f, 0.0f};
    SetFlag(STATUS, 9, a_bOn);
}

void CKHkY6Hero::RegroundFromHotSpot(const CVector3* a_pPosition, const CVector3* a_pDirection) {
    CMatrix spot;
    // Each of position and direction is chosen separately: the caller's value first, then the hot
    // spot of role 0, and with neither PlaceAt falls back to the node.
    const uint8_t ui8Spot = m_aui8HotSpotRoles[0];
    const bool bSpot = ui8Spot != kNone && m_ppHotSpots && m_ppHotSpots[ui8Spot] &&
                       m_ppHotSpots[ui8Spot]->GetWorldMatrix(&spot);
    PlaceAt(a_pPosition ? a_pPosition : bSpot ? &spot.m_Pos : nullptr,
            a_pDirection ? a_pDirection : bSpot ? &spot.m_At : nullptr);
    // Without this the hero would turn back toward the direction wanted before the placement.
    m_WantedDirection = m_Facing;
    // UpdateMotionRules adds the push-outs to the next move, so one left over would shift the hero
    // off the new spot.
    m_aPushOuts[0] = {0.0f, 0.0f, 0.0f};
    // The hurt landing compares this height with the hero's, so a drop from before the placement
    // must not count.
    m_FallReference.y = m_Position.y;
}

// ---------------------------------------------------------------- ground reactions

void CKHkY6HeroBase::UpdateGroundReaction(CKTimer* a_pFrame) {
    // Without a ground contact nothing below runs, the hurt landing and the ground-specific
    // reaction included.
    const CKGroundObject* pGround = m_GroundContact1.m_pGround;
    if (!pGround) return;
    auto* pHero = static_cast<CKHkY6Hero*>(this);
    const bool bOnGround = !IsAirborne();
    // A ground of another type gives strength 0, so a pad would push with no velocity and a hazard
    // would cost nothing.
    const auto* pGroundData = dynamic_cast<const CGround*>(pGround);
    // A pad or a hazard keeps its strength where a water ground keeps its surface height.
    const float fStrength = pGroundData ? pGroundData->m_fFurtherValue : 0.0f;

    if (TestFlag(HOLD, 25) && bOnGround) {
        // The push points along the ground normal, so a tilted pad throws the hero sideways too.
        // HOLD 28 is the flag that CondPushed tests.
        pHero->m_PushVelocity = m_GroundNormal * fStrength;
        SetFlag(HOLD, 28, true);
    }

    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    // Without a game manager the lives count as 0, which switches off the hazard branches that
    // require lives.
    const uint8_t ui8Lives = pGame ? pGame->GetLives(m_ui8HeroIndex) : 0;
    const uint8_t ui8MaxLives = pGame ? pGame->GetMaxLives(m_ui8HeroIndex) : 0;

    if (TestFlag(HOLD, 26) && bOnGround && !TestFlag(STATUS, 14) && ui8Lives) {
        // Without another hero to take over, the hazard costs every life.
        const bool bReplaceable = GetSlotCount() >= 2 && IsSelfLed() && !TestFlag(CONTROL, 1);
        if (!bReplaceable) pHero->BounceOffHazard(ui8MaxLives, 1);
        // The flag is cleared only when the return worked; otherwise it stays on and the branch
        // can run again.
        if (pHero->ReturnToLastGround()) SetFlag(HOLD, 26, false);
    }
    if (TestFlag(STATUS, 13) && bOnGround && !TestFlag(STATUS, 15) && ui8Lives && pHero->ReturnToLastGround())
        SetFlag(STATUS, 13, false);

    bool bDeep = false;
    if (TestFlag(HOLD, 27) && bOnGround && !TestFlag(MOTION, 26) && !TestFlag(OPTION, 2) && ui8Lives) {
        bDeep = true;
        // EXTRA 7 tells that the hero was already in this hazard at the last reaction. A second
        // touch sends it back to its last ground, and only if that fails does it lose all the
        // lives it has.
        if (TestFlag(EXTRA, 7)) {
            if (!pHero->ReturnToLastGround()) {
                pHero->BounceOffHazard(ui8Lives, 1);
                pHero->ReturnToLastGround();
            }
        } else {
            // Clamped before the cast, since a float outside 0 to 255 has no defined value as a
            // byte. Fractions are cut off: 2.9 costs 2.
            const uint8_t ui8Cost = static_cast<uint8_t>(std::clamp(fStrength, 0.0f, 255.0f));
            // A cost that would take the last life tries the return first; the bounce with its
            // loss comes only when there is nowhere to return to.
            if (ui8Cost >= ui8Lives) {
                if (!pHero->ReturnToLastGround()) {
                    pHero->BounceOffHazard(ui8Cost, ui8Cost);
                    pHero->ReturnToLastGround();
                }
            } else {
                pHero->BounceOffHazard(ui8Cost, ui8Cost);
            }
        }
    }
    // The memory lasts through the air after a bounce, so falling back into the hazard counts as
    // the second touch. Landing elsewhere clears it.
    SetFlag(EXTRA, 7, bDeep || (TestFlag(EXTRA, 7) && IsAirborne()));

    // A tuning of zero switches the hurt landing off. The drop is measured from m_FallReference,
    // not from the previous frame.
    const float fHurtHeight = m_Tuning.Float(CKHeroTuning::HURT_LANDING_HEIGHT);
    if (IsSelfLed() && TestFlag(MOTION, 2) && fHurtHeight != 0.0f && !TestFlag(STATUS, 13) && !TestFlag(HOLD, 26) &&
        !TestFlag(HOLD, 2) && m_FallReference.y - m_Position.y > fHurtHeight) {
        pHero->BounceOffHazard(ui8MaxLives, 1);
        SetFlag(EXTRA, 13, true);
    }
    ReactToGroundSpecific(a_pFrame);
}

void CKHkY6Hero::BounceOffHazard(uint32_t a_ui32LivesLost, uint32_t a_ui32Count) {
    NotifyHolderOfRelease();
    // Each count above one adds the tuned factor: a count of 3 with a factor of 0.5 gives 1 + 2 *
    // 0.5 = 2. The test also keeps a count of 0 from wrapping around in the unsigned subtraction.
    const float fFactor =
        a_ui32Count > 1 ? 1.0f + float(a_ui32Count - 1) * m_Tuning.Float(CKHeroTuning::FALL_REACTION_FACTOR) : 1.0f;
    // Away from where the fall began, mirrored through the hero. The hazard is no ground
    // to come back to: the last ground stays the one before it.
    const CVector3 from = m_Position * 2.0f - m_FallReference;
    KnockBack(from, m_Tuning.m_FallReactionVelocity * fFactor, 0, false);
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager())
        pGame->LoseLives(static_cast<uint8_t>(std::min<uint32_t>(a_ui32LivesLost, 255)), m_ui8HeroIndex, true);
    m_pTouchedObject = nullptr;
    SetFlag(MOTION, 30, true);
}

// ---------------------------------------------------------------- the camera's hold

void CKHkY6Hero::AfterMotionRules(CKTimer*) {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    // Applies only to a self-led hero while the camera has an override target. It runs after the
    // rule has written its move and before the move is summed, so changing m_Displacement here
    // takes effect in the same frame.
    if (!pCamera || !pCamera->HasOverrideTarget() || !IsSelfLed() || m_ui8AutonomousMode == 2) return;
    CVector3& move = m_Displacement;
    if (move.x == 0.0f && move.y == 0.0f && move.z == 0.0f) return;
    const uint8_t ui8Slots = m_pGroup ? GetSlotCount() : 0;
    if (m_pGroup && m_pGroup->m_ui8LeaderIndex == m_ui8HeroIndex) {
        // A leader alone in the view needs no holding back.
        int iFree = 0;
        for (uint8_t i = 0; i < ui8Slots; ++i) {
            const CKHkY6Hero* pOther = m_pGroup->GetHero(i);
            if (pOther && pOther != this && !pOther->TestFlag(CONTROL, 2)) ++iFree;
        }
        if (!iFree) return;
    }
    const float fHeight = m_Tuning.Float(CKHeroTuning::DEFAULT_HEIGHT);
    // The fixed displacement counts toward where the hero will be, but only m_Displacement is cut
    // below. Falls, slides and push-outs therefore pass unhindered.
    const CVector3 next = m_Position + move + m_FixedDisplacement;
    // Tested at half height, with the whole height as the size. The mask has one bit for each of
    // the six planes and is not refreshed as the move gets cut.
    const uint32_t ui32Own = pCamera->ClassifyPoint(next.x, next.y + 0.5f * fHeight, next.z, fHeight);
    const auto clampFor = [&](const CKHkY6Hero* a_pHero) {
        uint32_t ui32Mask = ui32Own;
        if (a_pHero != this) {
            const float fOther = a_pHero->m_Tuning.Float(CKHeroTuning::DEFAULT_HEIGHT);
            const CVector3& p = a_pHero->m_Position;
            ui32Mask = pCamera->ClassifyPoint(p.x, p.y + 0.5f * fOther, p.z, fOther);
        }
        for (uint32_t ui32Plane = 0; ui32Plane < 6; ++ui32Plane) {
            if (!(ui32Mask & (1u << ui32Plane))) continue;
            CVector3 n{0.0f, 0.0f, 0.0f};
            pCamera->GetPlaneDirection(&n, ui32Plane);
            // Taken from the move as it stands now, after earlier planes and heroes have already
            // cut it.
            const float d = Dot(n, move);
            // This hero may not step out; the others may not be left behind by it.
            const bool bClamp = a_pHero == this ? d >= 0.0f
                                                : ui32Plane >= 1 && ui32Plane <= 4 && d <= 0.0f &&
                                                      !(ui32Own & (1u << ui32Plane));
            if (!bClamp) continue;
            // Takes out the part along the plane's direction, so the hero glides along the edge of
            // the view: a move of (3, 0, 1) against (1, 0, 0) leaves (0, 0, 1).
            move = move - n * d;
            if (m_pGroup) m_pGroup->m_ui32GroupFlags |= CKGrpY6HeroBase::FLAG_HELD_BACK;
        }
    };
    if (!m_pGroup) return clampFor(this);
    // Includes this hero's own slot. The lambda works on one shared move, so each hero cuts what
    // the ones before it left.
    for (uint8_t i = 0; i < ui8Slots; ++i)
        if (const CKHkY6Hero* pHero = m_pGroup->GetHero(i)) clampFor(pHero);
}
