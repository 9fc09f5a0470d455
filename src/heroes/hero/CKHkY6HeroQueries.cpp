// What the rest of the game reads of a hero and the small orders it gives: identity and
// control, position and motion, the pad of a self-led hero, flags, and the move orders of
// a holder that steers the hero.
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "core/math/CMatrix.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFrame.h"

namespace {

using hero_frame::FrameNow;

// What a follower's stick points at.
const CVector3 kNoStick{0.0f, 0.0f, 0.0f};
// A catch-up offset shorter than this no longer keeps an order from arriving.
constexpr float kCatchUpArrived = 0.1f;

// Whether a route leads from the path request's start to its goal for the client.
bool HeroPathExists(CKPathFindingCpnt& a_Request, const CKPFMover& a_Client) {
    // With no path service the answer is false: a timed order is then not cut short by a teleport,
    // and a hero whose follow state has bit 9 counts as stuck.
    auto* pService = CKSrvPathFinding::Get();
    return pService && pService->FindPath(&a_Request.m_Current, &a_Request.m_Target, &a_Client, nullptr);
}

// False for a follower, whose pad queries answer neutral values. The autonomous rules do
// not read the pad of a steered hero, so its queries ask for it.
bool PadReady(CKHkY6Hero& a_Hero) {
    if (!a_Hero.IsSelfLed()) return false;
    // HOLD bit 3 marks the steered hero, so every query on it reads the pad again before
    // answering.
    if (a_Hero.TestFlag(CKHkY6Hero::HOLD, 3)) a_Hero.ReadPadInput();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- identity and control

bool CKHkY6Hero::IsWaitingFollower() const { return TestFlag(OPTION, 6) && !(m_ui32FollowState & (1u << 6)); }

// Several flags can tie a follower down. SetFollowerOption(false) clears all of them but STATUS
// 12, so a frozen follower stays unfree until SetFrozen(false).
bool CKHkY6Hero::IsFreeFollower() const {
    if (IsSelfLed()) return false;
    if (TestFlag(OPTION, 5) || TestFlag(OPTION, 29) || TestFlag(STATUS, 30)) return false;
    return !TestFlag(STATUS, 12) && !IsWaitingFollower();
}

bool CKHkY6Hero::IsFollowerAbleToLead() { return !IsSelfLed() && CanTakeLead(); }

// Drops the other follower modes first, so that waiting or not is all that is left. A self-led
// hero keeps its flags untouched.
void CKHkY6Hero::SetFollowerOption(bool a_bWait) {
    if (IsSelfLed()) return;
    SetFlag(STATUS, 30, false);
    SetFlag(OPTION, 29, false);
    SetFlag(OPTION, 5, false);
    SetFlag(OPTION, 6, a_bWait);
}

void CKHkY6Hero::SetFrozen(bool a_bOut) { SetFlag(STATUS, 12, a_bOut); }

// ---------------------------------------------------------------- position and motion

const CVector3* CKHkY6Hero::GetPosition() {
    // A switched-off hero stands where its node was put.
    if ((m_ui32Flags & kEnabledBit) && m_pNode) return &m_pNode->GetWorldMatrix()->m_Pos;
    // Without a node, or while switched off, the stored position is the one that counts.
    return &m_Position;
}

const CVector3* CKHkY6Hero::GetPreviousPosition() {
    if ((m_ui32Flags & kEnabledBit) && m_pNode) return &m_pNode->GetWorldMatrix()->m_Pos;
    return &m_PreviousPosition;
}

// Answers null in the air or under OPTION 8 even if the contact record still names a ground, so
// callers never take an old contact for support.
CKGroundObject* CKHkY6Hero::GetGroundInfoIfStanding() const {
    if (IsAirborne() || TestFlag(OPTION, 8)) return nullptr;
    return m_GroundContact1.m_pGround;
}

CKObject* CKHkY6Hero::GetLedgeObject() const { return TestFlag(OPTION, 22) ? m_pLedgeGround : nullptr; }

CSGHotSpot* CKHkY6Hero::GetAttachNode(uint8_t a_ui8Index) const {
    // The group knows how many hot spots this hero has: with a count of 2, indices 0 and 1 are
    // valid and 2 gives null.
    if (!m_pGroup || !m_ppHotSpots || a_ui8Index >= m_pGroup->GetAttachNodeCount(m_ui8HeroIndex)) return nullptr;
    return m_ppHotSpots[a_ui8Index];
}

uint8_t CKHkY6Hero::GetLocomotionClassCount() const {
    return m_pGroup ? m_pGroup->GetLocomotionClassCount(m_ui8HeroIndex) : 0;
}

float CKHkY6Hero::GetClassReferenceSpeed(uint8_t a_ui8Class) const {
    const uint8_t ui8Records = m_pGroup ? m_pGroup->GetSpeedClassCount(m_ui8HeroIndex) : 0;
    // Both counts bound the index, so the smaller one wins: with 4 records but 3 locomotion
    // classes, class 3 answers 0.
    if (!m_pSpeedClasses || a_ui8Class >= ui8Records || a_ui8Class >= GetLocomotionClassCount()) return 0.0f;
    return m_pSpeedClasses[a_ui8Class].m_afReferenceSpeeds[0];
}

void CKHkY6Hero::Teleport(const CVector3* a_pPosition, const CVector3* a_pDirection) {
    PlaceHero(a_pPosition, a_pDirection, false, false, -1, false);
}

// ---------------------------------------------------------------- the pad

const CVector3* CKHkY6Hero::GetStickDirection() { return PadReady(*this) ? &m_StickDirection : &kNoStick; }
float CKHkY6Hero::GetAnalogValue() { return PadReady(*this) ? m_afAnalogValues[1] : 0.0f; }
int16_t CKHkY6Hero::GetStickX() { return PadReady(*this) ? m_i16StickX : int16_t(0); }
int16_t CKHkY6Hero::GetStickY() { return PadReady(*this) ? m_i16StickY : int16_t(0); }
uint8_t CKHkY6Hero::GetStickMagnitude() { return PadReady(*this) ? m_ui8StickMagnitude : uint8_t(0); }
uint8_t CKHkY6Hero::GetSpeedClass() { return PadReady(*this) ? m_ui8PadSpeedClass : uint8_t(0); }
bool CKHkY6Hero::GetPadBit20() { return PadReady(*this) && TestFlag(HOLD, 20); }
bool CKHkY6Hero::GetPadBit21() { return PadReady(*this) && TestFlag(HOLD, 21); }

// ---------------------------------------------------------------- flags

void CKHkY6Hero::SetFocusObject(CKObject* a_pObject, const CVector3* a_pPoint) {
    // A null object is ignored rather than clearing the focus: the earlier object, point and
    // OPTION 4 stay.
    if (!a_pObject) return;
    m_pContactObjectA = a_pObject;
    m_ContactPointA = a_pPoint ? *a_pPoint : CVector3{0.0f, 0.0f, 0.0f};
    SetFlag(OPTION, 4, true);
}

// ---------------------------------------------------------------- move orders

void CKHkY6Hero::OrderMoveTo(const CVector3& a_Target, const CVector3& a_Facing, float a_fTimeOut,
                             bool a_bNormalSpeed, bool a_bOption) {
    if (!AcceptsOrders()) return;
    m_FollowTarget = a_Target;
    // Only the XZ direction is kept, so the length of the facing passed in does not matter.
    m_FollowDirection = NormalizedXZ(a_Facing);
    SetFlag(HOLD, 4, a_bNormalSpeed);
    SetFlag(STATUS, 31, a_bOption);
    m_fOrderTimeOut = a_fTimeOut;
    // No frame is at hand here, so the clock is left unset and the first update stamps it. A
    // repeated order therefore restarts its time-out.
    m_fOrderStartTime = kUnsetTime;
    // HOLD 29 and OPTION 15 are set as opposites and tell the two kinds of order apart.
    SetFlag(HOLD, 29, true);
    SetFlag(OPTION, 15, false);
}

void CKHkY6Hero::OrderMoveToAlt(const CVector3& a_Target, const CVector3& a_Facing, float a_fTimeOut,
                                bool a_bNormalSpeed, bool a_bOption) {
    if (!AcceptsOrders()) return;
    // Must run before the flags below, since it sets both of them the other way round.
    OrderMoveTo(a_Target, a_Facing, a_fTimeOut, a_bNormalSpeed, a_bOption);
    SetFlag(HOLD, 29, false);
    SetFlag(OPTION, 15, true);
}

// Advances the order by one frame and answers whether the hero has arrived. Call it each frame;
// when the hero refuses orders it answers false and leaves the stuck output unwritten.
bool CKHkY6Hero::UpdateMoveOrder(CKTimer* a_pFrame, bool* a_pbStuck) {
    if (!AcceptsOrders()) return false;
    // A time-out of exactly 0 means the order never expires.
    const bool bTimed = m_fOrderTimeOut != 0.0f;
    const bool bMoved = MoveToward(a_pFrame, m_FollowTarget, m_FollowDirection, TestFlag(HOLD, 4), TestFlag(STATUS, 31),
                                   !bTimed);
    // Bit 1 of the follow state is read after MoveToward has run, and a hero in the air has not
    // arrived even at the target.
    bool bArrived = bMoved && (m_ui32FollowState & (1u << 1)) && !IsAirborne();
    // Under HOLD 19 the catch-up offset must also have shrunk: 0.25 keeps the order open, 0.05
    // lets it finish.
    if (bArrived && TestFlag(HOLD, 19)) bArrived = Vector3Length(&m_CatchUpOffset) < kCatchUpArrived;
    // Rewritten on every update, so the flag falls again if the hero is pushed off its target.
    SetFlag(OPTION, 6, bArrived);

    if (bTimed) {
        const float fNow = FrameNow(a_pFrame);
        if (m_fOrderStartTime == kUnsetTime) m_fOrderStartTime = fNow;
        // Started at 10 with a time-out of 3, the hero is placed at the first update after 13, but
        // only if a route exists. Without one it keeps walking and the test repeats each frame.
        // This exit leaves the stuck output as the caller set it.
        if (fNow > m_fOrderStartTime + m_fOrderTimeOut && HeroPathExists(m_PathFollower, m_PathClient)) {
            PlaceHero(&m_FollowTarget, &m_FollowDirection, false, false, -1, false);
            return true;
        }
    }
    if (a_pbStuck) {
        // With bit 9 the path search alone decides. Otherwise stuck means not arrived, no speed at
        // all in either axis, and bit 0 set.
        if (m_ui32FollowState & (1u << 9))
            *a_pbStuck = !HeroPathExists(m_PathFollower, m_PathClient);
        else
            *a_pbStuck = !bArrived && m_fSpeed == 0.0f && m_fVerticalSpeed == 0.0f && (m_ui32FollowState & 1u);
    }
    return bArrived;
}

// Unlike UpdateMoveOrder, it checks the time-out before moving and places the hero without asking
// for a route.
bool CKHkY6Hero::UpdateMoveOrderAlt(CKTimer* a_pFrame) {
    if (!AcceptsOrders()) return false;
    if (m_fOrderTimeOut != 0.0f) {
        const float fNow = FrameNow(a_pFrame);
        if (m_fOrderStartTime == kUnsetTime) m_fOrderStartTime = fNow;
        if (fNow > m_fOrderStartTime + m_fOrderTimeOut) {
            PlaceHero(&m_FollowTarget, &m_FollowDirection, false, false, -1, false);
            return true;
        }
    }
    // Clears what earlier updates left in the follow state, so the steering below starts from
    // nothing each frame.
    m_ui32FollowState = 0;
    return SteerToward(a_pFrame, m_FollowTarget, m_FollowTarget, m_FollowDirection, false, TestFlag(HOLD, 4),
                       TestFlag(STATUS, 31));
}

// Shares its target with the move orders and its speed with SetMoveSpeed, so the latest call wins.
// It stores without asking AcceptsOrders; UpdateMoveToTarget asks before moving.
void CKHkY6Hero::SetMoveTarget(const CVector3& a_Target, float a_fSpeed, bool a_bThreeDimensional) {
    m_FollowTarget = a_Target;
    m_fWantedSpeed = a_fSpeed;
    SetFlag(HOLD, 29, false);
    SetFlag(OPTION, 15, true);
    SetFlag(OPTION, 7, a_bThreeDimensional);
}

bool CKHkY6Hero::UpdateMoveToTarget(CKTimer* a_pFrame) {
    return AcceptsOrders() && MoveStraightTo(a_pFrame, m_FollowTarget, m_fWantedSpeed);
}

// Only records the curve and its end conditions; the hero does not move here.
void CKHkY6Hero::OrderTrajectory(const CVector3& a_Start, const CVector3& a_Control1, const CVector3& a_Control2,
                                 const CVector3& a_End, float a_fDuration, float a_fTurnStart,
                                 const CVector3& a_EndFacing, uint8_t a_ui8JumpAtStart, uint8_t a_ui8PlaceAtEnd) {
    if (!AcceptsOrders()) return;
    CKHeroTrajectory& t = m_Trajectory;
    t.m_aPoints[0] = a_Start;
    t.m_aPoints[1] = a_Control1;
    t.m_aPoints[2] = a_Control2;
    t.m_aPoints[3] = a_End;
    t.m_EndFacing = a_EndFacing;
    t.m_fDuration = a_fDuration;
    t.m_fTurnStart = a_fTurnStart;
    // Progress restarts with each order, and GetOrderValue reports it.
    t.m_fProgress = 0.0f;
    t.m_ui8JumpAtStart = a_ui8JumpAtStart;
    t.m_ui8PlaceAtEnd = a_ui8PlaceAtEnd;
    SetFlag(HOLD, 18, true);
    SetFlag(HOLD, 29, false);
    SetFlag(OPTION, 15, true);
}

// A hero that refuses orders answers 0, the same as a trajectory that has just begun.
float CKHkY6Hero::GetOrderValue() const { return AcceptsOrders() ? m_Trajectory.m_fProgress : 0.0f; }

// Changes the current speed at once, whereas SetMoveSpeed changes the wanted one. Like the setters
// below, it does nothing unless HOLD 3 is set.
void CKHkY6Hero::SetSpeed(float a_fSpeed) {
    if (TestFlag(HOLD, 3)) m_fSpeed = a_fSpeed;
}

void CKHkY6Hero::SetMoveSpeed(float a_fSpeed) {
    if (TestFlag(HOLD, 3)) m_fWantedSpeed = a_fSpeed;
}

void CKHkY6Hero::SetFacingDirection(const CVector3& a_Direction) {
    if (TestFlag(HOLD, 3)) m_WantedDirection = NormalizedXZ(a_Direction);
}

void CKHkY6Hero::ForceJump(CKTimer* a_pFrame) {
    if (TestFlag(HOLD, 3)) TryJump(a_pFrame, true);
}
