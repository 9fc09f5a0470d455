// The hero's frame: its update in the order the rules and the locomotion rely on, the
// evaluation its four rule sets share, and the resets and placements that start it over.
#include <algorithm>
#include <iterator>
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "gameplay/CKGrpMecaBase.h"
#include "gameplay/CKHook.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroHolderClasses.h"

#include "heroes/hero/HeroFrame.h"

namespace {

using hero_frame::FrameNow;
using hero_frame::FrameTime;

// Turns bit numbers into a mask: {14, 15, 16, 5, 6} gives 0x1C060. Each number must be below 32,
// or the shift is undefined.
constexpr uint32_t Bits(std::initializer_list<uint32_t> a_Bits) {
    uint32_t ui32 = 0;
    for (uint32_t ui32Bit : a_Bits) ui32 |= 1u << ui32Bit;
    return ui32;
}

// What the end of every update clears.
constexpr uint32_t kFrameHoldBits = Bits({14, 15, 16, 5, 6});
constexpr uint32_t kFrameOptionBits = Bits({14, 24, 4});
constexpr uint32_t kFrameStatusBits = Bits({6, 11});
constexpr uint32_t kFrameExtraBits = Bits({5, 6, 8, 13, 18, 19, 22, 25, 27, 28, 29});
// Cleared at the start of Update, not at its end, so what a frame sets here can still be read
// until the next one begins.
constexpr uint32_t kStartMotionBits = Bits({1, 19, 20, 21, 25, 30});
// The hero's minimum measured height.
constexpr float kMinHeroHeight = 0.1f;
// Half the navigation grid's cell size: the path client's largest arrival distance.
constexpr float kHalfNavigationCell = 0.5f * 0.2f;

uint16_t HeroRendererFrame() {
    CRenderer* pRenderer = CRenderer::GetInstance();
    return pRenderer ? pRenderer->GetFrameNumber() : 1;
}

}  // namespace

// ---------------------------------------------------------------- rule sets

uint8_t CKHkY6HeroBase::SelectRule(CKHeroRuleSet& a_Set, CKTimer* a_pFrame) {
    auto* pHero = static_cast<CKHkY6Hero*>(this);
    // The first row whose condition holds wins, so the order of the rows is their priority. A row
    // without a condition is never chosen, and kNone comes back when no condition holds.
    for (uint8_t i = 0, n = a_Set.GetCount(); i < n; ++i) {
        CKHeroRule::Condition pfnCondition = a_Set.m_pRows[i].m_pfnCondition;
        if (pfnCondition && pfnCondition(pHero, a_pFrame, i)) return i;
    }
    return kNone;
}

void CKHkY6HeroBase::RunRuleSet(CKHeroRuleSet& a_Set, CKTimer* a_pFrame) {
    if (!a_Set.m_pRows) return;
    // Cast to the full hero before the type is lost in void*, since the address of a base part
    // need not equal that of the whole object. LeaveRuleSet hands over the same pointer.
    void* pOwner = static_cast<CKHkY6Hero*>(this);
    const uint8_t ui8Selected = SelectRule(a_Set, a_pFrame);
    // The state changes only when another row is selected, and the machine then updates in the
    // same frame, so a new state gets its first update at once. With no matching row, kNone is
    // what the machine is changed to.
    if (ui8Selected != a_Set.GetCurrent()) a_Set.m_Machine.ChangeState(pOwner, a_pFrame, ui8Selected);
    a_Set.m_Machine.Update(pOwner, a_pFrame);
}

// Ends the current state through the machine, then marks the set as having none, so the next
// RunRuleSet enters its selected row afresh. ResetRuntime writes kNone without this Leave step.
void CKHkY6HeroBase::LeaveRuleSet(CKHeroRuleSet& a_Set, CKTimer* a_pFrame) {
    if (a_Set.m_pRows) a_Set.m_Machine.Leave(static_cast<CKHkY6Hero*>(this), a_pFrame);
    a_Set.m_Machine.m_ui8Current = kNone;
}

// ---------------------------------------------------------------- the frame

bool CKHkY6HeroBase::WasDrawnLastFrame() const { return m_pNode && m_pNode->m_ui16FrameStamp == HeroRendererFrame(); }

CKObject* CKHkY6HeroBase::FindMechanismUnderFeet(uint32_t a_ui32ClassId) const {
    const CKGroundObject* pGround = m_GroundContact1.m_pGround;
    CKGrpMecaBase* pMeca = CKHook::GetMecaGroup();
    if (!pGround || !pMeca || !pMeca->GetRegistry()) return nullptr;
    // The registry is an array of hook pointers ended by a null entry. The first hook of the
    // wanted class that owns the hero's current ground object is returned.
    for (CKHook* const* pp = pMeca->GetRegistry(); *pp; ++pp) {
        CKHook* pHook = *pp;
        if (!pHook->IsKindOf(a_ui32ClassId)) continue;
        for (int i = 0, n = pHook->GetGroundCount(); i < n; ++i)
            if (dynamic_cast<CKGroundObject*>(pHook->GetGround(i)) == pGround) return pHook;
    }
    return nullptr;
}

// The order of the steps matters. Flags and measures are renewed first, contacts and ground
// reaction come before the rule sets, the node is updated after the motion rules, and the
// one-frame bits are cleared when the steps that may read them are done.
void CKHkY6HeroBase::Update(CKTimer* a_pFrame) {
    // A frozen hero keeps everything as it is.
    if (TestFlag(STATUS, 12)) return;
    const float fNow = FrameNow(a_pFrame);
    const float fDt = FrameTime(a_pFrame);
    uint32_t* pFlags = m_aui32Flags;

    TraceStep("motion bits");
    pFlags[MOTION] &= ~kStartMotionBits;
    TraceStep("animation end");
    SetFlag(MOTION, 15, AnimChannelReachesEnd(static_cast<CKHkY6Hero*>(this)->GetChannelController(0), fDt));
    TraceStep("path following");
    const uint32_t ui32PathState = m_PathFollower.m_ui32Status & 0xFF;
    // Set for a follower whose follow state has bit 6, as long as the path status has neither bit
    // 0 nor bit 6. A status of 0x02 passes, 0x41 does not.
    SetFlag(MOTION, 5, !IsSelfLed() && (m_ui32FollowState & (1u << 6)) && !(ui32PathState & ((1u << 0) | (1u << 6))));
    TraceStep("air bits");
    SetFlag(OPTION, 19, false);
    const bool bFreeInAir = !IsHeld() && IsAirborne();
    // These two bits last only while the hero is in the air and not held: landing or being caught
    // ends them. Nothing here sets them.
    if (!bFreeInAir) {
        SetFlag(OPTION, 27, false);
        SetFlag(STATUS, 25, false);
    }
    TraceStep("moving");
    // The bit survives while the hero has speed or STATUS bit 2 is set.
    if (!(m_fSpeed != 0.0f || TestFlag(STATUS, 2))) SetFlag(STATUS, 3, false);
    TraceStep("falling");
    // The bit stays while the hero is airborne, HOLD bit 2 is clear and it has not dropped below
    // the reference height. With a reference of 3.0 it stays at y = 3.0 and goes at 2.9.
    if (!(!TestFlag(HOLD, 2) && IsAirborne() && !(m_Position.y < m_FallReference.y))) SetFlag(STATUS, 5, false);
    TraceStep("jump flag");
    if (!(fNow - m_fJumpStartTime < m_Tuning.Float(CKHeroTuning::JUMP_FLAG_DURATION))) SetFlag(STATUS, 26, false);
    TraceStep("frame bits");
    SetFlag(EXTRA, 30, false);
    SetFlag(CONTROL, 2, false);
    TraceStep("speed class");
    // The old class must be saved before the new one is worked out; the other way round both would
    // be equal and a change of class could not be seen.
    m_ui8PreviousSpeedClass = m_ui8SpeedClass;
    m_ui8SpeedClass = static_cast<CKHkY6Hero*>(this)->SpeedClassForSpeed(m_fSpeed);

    TraceStep("height");
    // Each frame starts from the tuned height, which stays unless the hero is airborne, both hot
    // spots are usable and both give a position. Low 1.0 and high 2.5 then measure 1.5; an
    // upside-down pair, high 1.0 and low 1.3, would give -0.3 and is raised to 0.1.
    m_fHeight = m_Tuning.Float(CKHeroTuning::DEFAULT_HEIGHT);
    if (IsAirborne() && !TestFlag(HOLD, 2) && m_aui8HotSpotRoles[0] != kNone && m_aui8HotSpotRoles[1] != kNone) {
        CVector3 low, high;
        if (m_ppHotSpots[m_aui8HotSpotRoles[0]]->GetWorldPosition(&low) &&
            m_ppHotSpots[m_aui8HotSpotRoles[1]]->GetWorldPosition(&high))
            m_fHeight = std::max(high.y - low.y, kMinHeroHeight);
    }

    TraceStep("leader distance");
    const uint8_t ui8GroupLeader = m_pGroup ? m_pGroup->m_ui8LeaderIndex : kNone;
    // Stays 0 for followers, for the group's leader and when there is no leader, so the distance
    // test further down cannot fire for them.
    m_fLeaderDistanceSq = 0.0f;
    if (IsSelfLed() && ui8GroupLeader != kNone && ui8GroupLeader != m_ui8HeroIndex)
        if (const CKHkY6Hero* pLeader = m_pGroup->GetHero(ui8GroupLeader))
            m_fLeaderDistanceSq = DistanceSquared(m_Position, pLeader->m_Position);

    TraceStep("screen timers");
    if (IsSelfLed()) {
        if (WasDrawnLastFrame()) {
            m_fOffScreenSince = kUnsetTime;
            // The start time is written only when the state changes, so each timer measures one
            // unbroken spell. Starting one unsets the other, and the two never run together.
            if (m_fOnScreenSince == kUnsetTime) m_fOnScreenSince = fNow;
        } else {
            if (m_fOffScreenSince == kUnsetTime) m_fOffScreenSince = fNow;
            m_fOnScreenSince = kUnsetTime;
        }
    }
    TraceStep("off screen");
    if (m_fOffScreenSince != kUnsetTime && ui8GroupLeader != m_ui8HeroIndex) {
        const float fLimit = m_Tuning.Float(CKHeroTuning::LEADER_DISTANCE_LIMIT);
        // Either reason is enough, but both count only while the off-screen timer runs, and never
        // for the group's leader. The distance is kept squared, so the limit is squared too: a
        // limit of 10 is compared as 100. EXTRA bit 30 was cleared above and is decided anew each
        // frame.
        if (fNow - m_fOffScreenSince >= m_Tuning.Float(CKHeroTuning::OFF_SCREEN_TIME_LIMIT) ||
            m_fLeaderDistanceSq > fLimit * fLimit)
            SetFlag(EXTRA, 30, true);
    }
    TraceStep("pinned");
    if (IsSelfLed()) {
        if (TestFlag(HOLD, 2) || TestFlag(HOLD, 3))
            SetFlag(CONTROL, 2, true);
        else if (!IsAirborne() && m_fSpeed == 0.0f && FindMechanismUnderFeet(hero_holders::kPressionStone))
            SetFlag(CONTROL, 2, true);
    }

    TraceStep("contacts");
    UpdateContacts(a_pFrame);
    TraceStep("ground reaction");
    UpdateGroundReaction(a_pFrame);
    TraceStep("autonomous rules");
    UpdateAutonomousRules(a_pFrame);
    TraceStep("use");
    // Placed before the held rules, so a hold that begins in answer to USE_BEGIN is already there
    // when they run. It also has to come before the frame end, which drops the request.
    UseObject();
    TraceStep("action rules");
    UpdateHeldRules(a_pFrame);
    TraceStep("motion rules");
    UpdateMotionRules(a_pFrame);
    TraceStep("catch-up");
    CatchUpPlacement(true, true);
    TraceStep("node");
    UpdateNode(a_pFrame);
    TraceStep("animation rules");
    UpdateAnimationRules(a_pFrame);
    TraceStep("attachments");
    UpdateBodyRadii();
    TraceStep("cues");
    UpdateCues(a_pFrame);
    TraceStep("knock-back");
    SetFlag(MOTION, 24, IsKnockBackActive());

    TraceStep("frame end");
    // This includes HOLD bit 14, the mark of a pending use request, and bit 16, which
    // SetLeaderState sets. Both therefore last from the moment they are set to the end of the next
    // update that runs.
    pFlags[HOLD] &= ~kFrameHoldBits;
    pFlags[OPTION] &= ~kFrameOptionBits;
    if (TestFlag(HOLD, 1)) SetFlag(MOTION, 13, false);
    // PlaceFromState sets this bit, so a fresh placement is visible through one whole update.
    SetFlag(MOTION, 12, false);
    if (!TestFlag(STATUS, 2)) SetFlag(STATUS, 4, false);
    pFlags[STATUS] &= ~kFrameStatusBits;
    pFlags[EXTRA] &= ~kFrameExtraBits;

    TraceStep("ground attributes");
    const CKGroundObject* pGround = m_GroundContact1.m_pGround;
    // Ground attributes count only when the contact is on, just above or snapping to the ground.
    // In other states both bytes are 0, which clears all six bits below.
    const bool bStanding = pGround && (m_GroundContact1.m_i32State == CKGroundContact::STATE_ON_OR_ABOVE ||
                                       m_GroundContact1.m_i32State == CKGroundContact::STATE_SNAP);
    const uint8_t ui8First = bStanding ? pGround->GetGroundFlags() : 0;
    const uint8_t ui8Second = bStanding ? static_cast<uint8_t>(pGround->GetSurfaceFlags()) : 0;
    // Single ground bits are spread over the hero's flags. Surface flags of 0x05, for instance,
    // set HOLD bits 25 and 26 and clear 24, 27 and STATUS 13. CanSwitchLeader reads bit 26 and
    // STATUS 13 later.
    SetFlag(HOLD, 23, (ui8First >> 6) & 1);
    SetFlag(HOLD, 24, (ui8Second >> 1) & 1);
    SetFlag(HOLD, 25, ui8Second & 1);
    SetFlag(HOLD, 26, (ui8Second >> 2) & 1);
    SetFlag(HOLD, 27, (ui8Second >> 3) & 1);
    SetFlag(STATUS, 13, (ui8Second >> 4) & 1);

    TraceStep("push-outs");
    // Emptied at the end of the frame, so pushes added between two updates are kept for the next
    // one.
    for (CVector3& v : m_aPushOuts) v = {0.0f, 0.0f, 0.0f};
    m_pUseRequest = nullptr;
    m_ui32UseRequestMode = 0;
    // Saved last, so during the next update it still holds the index this frame ended with, even
    // after a new jump changes the current one.
    m_ui8PreviousJumpIndex = m_ui8JumpIndex;
}

// ---------------------------------------------------------------- placement

// ---------------------------------------------------------------- resets

void CKHkY6HeroBase::ResetRuntime(bool a_bInitial) {
    // With a_bInitial the hero goes back to its start placement, or to the one the game manager
    // keeps for it. Otherwise it stays where it is and keeps its controller and followed hero. The
    // work is done on a copy, so m_StartPlacement itself does not change.
    CKHeroStartPlacement source = m_StartPlacement;
    if (a_bInitial) {
        CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
        if (const CKHeroStartPlacement* pKept = pGame ? pGame->GetHeroStartPlacement(m_ui8HeroIndex) : nullptr)
            source = *pKept;
    } else {
        source.m_ui8FollowedHero = m_ui8FollowedHero;
        source.m_ui8Controller = m_ui8Controller;
        // The node's matrix is preferred as the present place; m_Position and m_Facing serve when
        // there is no node.
        const CMatrix* pMatrix = m_pNode ? m_pNode->GetModellingMatrix() : nullptr;
        const CVector3& position = pMatrix ? pMatrix->m_Pos : m_Position;
        const CVector3& facing = pMatrix ? pMatrix->m_At : m_Facing;
        source.m_afPosition[0] = position.x, source.m_afPosition[1] = position.y, source.m_afPosition[2] = position.z;
        source.m_afFacing[0] = facing.x, source.m_afFacing[1] = facing.y, source.m_afFacing[2] = facing.z;
    }
    const CVector3 position{source.m_afPosition[0], source.m_afPosition[1], source.m_afPosition[2]};
    const CVector3 facing{source.m_afFacing[0], source.m_afFacing[1], source.m_afFacing[2]};
    m_ui8FollowedHero = source.m_ui8FollowedHero;
    m_ui8Controller = source.m_ui8Controller;

    // The shadow service keeps the record while it is registered: only its place starts over.
    m_ShadowRecord.m_Position = position;
    m_ShadowRecord.m_Normal = {0.0f, 1.0f, 0.0f};
    m_ShadowRecord.m_fHeight = 0.0f;
    // A wake still kept goes back to the effect service rather than staying reserved.
    EndWake();
    // The holder is forgotten without a message. Once this has run, NotifyHolderOfRelease has no
    // one left to tell.
    m_pHolder = nullptr;
    m_ui32HoldMode = 0;
    m_pUseRequest = nullptr;
    m_ui32UseRequestMode = 0;

    // The states are dropped without their Leave step. PlaceFromState calls LeaveRuleSet on all
    // four sets beforehand for that reason; the motion rules follow further down.
    m_AutonomousRules.m_Machine.m_ui8Current = kNone;
    m_HeldRules.m_Machine.m_ui8Current = kNone;
    m_AnimationRules.m_Machine.m_ui8Current = kNone;
    m_ui8AutonomousMode = 0;
    m_ui8ActionState = 0;
    m_fOffScreenSince = m_fOnScreenSince = kUnsetTime;
    m_fLeaderDistanceSq = 0.0f;

    m_pContactObjectA = m_pContactObjectB = m_pTouchedObject = nullptr;
    m_ContactPointA = m_ContactPointB = m_TouchPoint = {0.0f, 0.0f, 0.0f};
    m_pLastHitTarget = nullptr;
    m_pContactOwner = nullptr;
    m_apContactLists[0] = m_apContactLists[1] = nullptr;
    m_fTouchScale = 1.0f;
    m_ui8Variant = kNone;
    m_fEventTime = kUnsetTime;
    std::fill(std::begin(m_aui8Cleared), std::end(m_aui8Cleared), uint8_t(0));

    m_fIdleStamp = m_fLastAdvance = m_fBlendTime = 0.0f;
    m_i32AnimArgument = 0;
    m_i16Animation = -1;
    m_ui8SurfaceState = 0;

    // Without a group or a hot spot table the count is 0, so no index passes the test below and
    // each role becomes kNone.
    const uint8_t ui8HotSpots = m_pGroup && m_ppHotSpots ? m_pGroup->GetAttachNodeCount(m_ui8HeroIndex) : 0;
    for (uint8_t ui8Role = 0; ui8Role < kHotSpotRoleCount; ++ui8Role) {
        const uint8_t ui8Index = m_pGroup ? m_pGroup->GetHotSpotRole(m_ui8HeroIndex, ui8Role) : kNone;
        // An index is kept only if it is in range, its slot is filled and the hot spot has a
        // target. Update relies on this: it compares a role with kNone and then uses it as an
        // index directly.
        const bool bUsable = ui8Index < ui8HotSpots && m_ppHotSpots[ui8Index] && m_ppHotSpots[ui8Index]->m_pTarget;
        m_aui8HotSpotRoles[ui8Role] = bUsable ? ui8Index : kNone;
    }
    if (m_pGroup && m_pSpeedClasses)
        for (uint8_t i = 0, n = m_pGroup->GetSpeedClassCount(m_ui8HeroIndex); i < n; ++i) {
            // The copy is overwritten from m_ui8Enabled, so changes made to the copy during play
            // end here. The jump chain below is treated the same way.
            m_pSpeedClasses[i].m_ui8EnabledCopy = m_pSpeedClasses[i].m_ui8Enabled;
            m_pSpeedClasses[i].m_ui8Disabled = 0;
        }
    if (m_pGroup && m_pJumpChain)
        for (uint8_t i = 0, n = m_pGroup->GetJumpChainLength(m_ui8HeroIndex); i < n; ++i) {
            m_pJumpChain[i].m_ui8EnabledCopy = m_pJumpChain[i].m_ui8Enabled;
            m_pJumpChain[i].m_ui8Spent = 0;
        }

    // Wipes every flag, including the STATUS bit 12 that freezes the hero. A flag meant to survive
    // a reset has to be set after this line.
    std::fill(std::begin(m_aui32Flags), std::end(m_aui32Flags), 0u);
    if (a_bInitial) {
        // A follower whose start record has m_ui32Separate equal to 1 begins with the wait bit
        // set; a leader never does.
        SetFlag(OPTION, 6, !IsSelfLed() && source.m_ui32Separate == 1);
        SetFlag(HOLD, 22, source.m_ui8Frozen != 0);
        // A hero that starts frozen skips Update until UNFREEZE clears this bit.
        SetFlag(STATUS, 12, source.m_ui8Frozen != 0);
    }

    ClearPadInput(false);
    m_FollowTarget = m_FollowDirection = {0.0f, 0.0f, 0.0f};
    m_ui32FollowState = 0;
    m_ui8FollowByte = 0;
    m_WantedDirection = facing;
    m_StartPosition = m_StartPositionCopy = position;
    m_fWantedSpeed = 0.0f;

    const uint32_t ui32Class = m_Tuning.m_ui32PathClass & 0xFF;
    // Bit 0 is set and bits 1 and 2 are cleared; the other bits stay, apart from the key field and
    // kHonourBlocked set below.
    uint32_t ui32Word = (m_PathClient.m_ui32Flags | 1u) & ~0x6u;
    ui32Word =
        (ui32Word & ~(0xFFu << CKPFMover::kKeyShift)) | (ui32Class << CKPFMover::kKeyShift) | CKPFMover::kHonourBlocked;
    m_PathClient.m_ui32Flags = ui32Word;
    m_PathClient.m_fSize = m_Tuning.Float(CKHeroTuning::WALL_RADIUS);
    // Client and mover get the same word and size, so both work with the same path class and body
    // radius.
    m_PathFollower.m_Mover.m_ui32Flags = ui32Word;
    m_PathFollower.m_Mover.m_fSize = m_PathClient.m_fSize;
    // Capped at half a cell, 0.1, and stored squared. A path radius of 0.3 gives 0.1 and is stored
    // as 0.01; one of 0.05 is kept and stored as 0.0025.
    const float fArrival = std::min(m_Tuning.Float(CKHeroTuning::PATH_RADIUS), kHalfNavigationCell);
    m_PathFollower.m_fArrivalTolerance = fArrival * fArrival;
    m_PathFollower.StartAt(&position);
    m_PathFollower.m_ui32Flags |= CKPathFindingCpnt::kRecheck;

    m_CatchUpOffset = {0.0f, 0.0f, 0.0f};
    m_FallReference = position;
    m_fProbeRadius = m_Tuning.Float(CKHeroTuning::GROUND_RADIUS);
    m_fProbeHeight = m_Tuning.Float(CKHeroTuning::DEFAULT_HEIGHT);
    m_ui32ProbeInclude = 1;
    m_ui32ProbeExclude = 0;
    m_fHeight = m_fProbeHeight;
    m_MotionRules.m_Machine.m_ui8Current = kNone;
    m_fSpeed = m_fVerticalSpeed = 0.0f;
    PlaceAt(&position, &facing);
    UpdateNode(nullptr);
    m_fGravity = m_Tuning.Float(CKHeroTuning::GRAVITY);
    m_GroundNormal = {0.0f, 1.0f, 0.0f};
    m_ui8SpeedClass = m_ui8PreviousSpeedClass = 0;
    m_ui8JumpIndex = m_ui8PreviousJumpIndex = kNone;
    m_Displacement = m_FixedDisplacement = {0.0f, 0.0f, 0.0f};
    for (CVector3& v : m_aPushOuts) v = {0.0f, 0.0f, 0.0f};
    m_fJumpStartTime = kUnsetTime;
    m_fSteepGroundTime = kUnsetTime;
    m_fLedgeRetryDelay = m_Tuning.Float(CKHeroTuning::LEDGE_RETRY_DELAY);
    m_fLedgeTimer = kUnsetTime;
    m_ui8LedgeState = 0;

    // The first frame starts from the ground under the placement, not from none.
    static_cast<CKHkY6Hero*>(this)->ResetGroundContacts();
    // Runs last, so the specific reset finds the common state complete and can override it.
    ResetRuntimeSpecific();
}

// Switching the order on also ends a wait, as the TARGET_ORDER message does; switching it off
// leaves the wait bit alone.
void CKHkY6HeroBase::SetTargetOrder(bool a_bOn) {
    SetFlag(OPTION, 29, a_bOn);
    if (a_bOn) SetFlag(OPTION, 6, false);
}

// Brings the hero's state in line with the role IsSelfLed already reports, so the role has to be
// changed before the call. The initial call writes the group's leader index directly; later ones
// go through the group's SetLeader.
void CKHkY6HeroBase::SetLeaderState(bool a_bInitial, bool a_bValue) {
    if (IsSelfLed()) {
        if (a_bInitial) {
            if (m_pGroup) m_pGroup->m_ui8LeaderIndex = m_ui8HeroIndex;
        } else if (m_pGroup) {
            m_pGroup->SetLeader(static_cast<CKHkY6Hero*>(this), a_bValue);
        }
        m_PathFollower.Stop();
        // A leader follows no orders, so the path stops and the order bits of STATUS 30 and OPTION
        // 5, 6, 17 and 29 are all cleared. Left set, they would still be there when the hero next
        // became a follower.
        SetFlag(MOTION, 11, false);
        SetFlag(MOTION, 4, false);
        SetFlag(STATUS, 30, false);
        SetTargetOrder(false);
        SetFlag(OPTION, 5, false);
        SetFlag(OPTION, 6, false);
        SetFlag(HOLD, 16, true);
        SetFlag(OPTION, 17, false);
    } else {
        // Not needed on the initial call in PlaceFromState, where ResetRuntime has just cleared
        // the pad input.
        if (!a_bInitial) ClearPadInput(false);
        m_PathFollower.StartAt(&m_Position);
        m_ui32FollowState = 0;
        // On the initial call the wait bit keeps what ResetRuntime took from the start record.
        // Later it follows the group's flag, and it is cleared when there is no group.
        if (!a_bInitial)
            SetFlag(OPTION, 6, m_pGroup && (m_pGroup->m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_FOLLOWERS_WAIT));
        SetFlag(HOLD, 16, true);
        if (m_pHolder) SendToObject(m_pHolder, hero_msg::FOLLOWER_HOLD_CHANGED);
    }
    OnLeadershipChanged();
}

void CKHkY6HeroBase::ResetToInitial() {}

// The rule sets are left first, while the state they were using is still there. ResetRuntime then
// rebuilds everything, and the leader state comes after it because the reset wipes the flags
// SetLeaderState writes.
void CKHkY6HeroBase::PlaceFromState() {
    if (m_pNode) m_pNode->m_ui32Flags &= ~CSGLeaf::kFlagFrozen;
    CKTimer* pFrame = ClockFrame();
    LeaveRuleSet(m_AutonomousRules, pFrame);
    LeaveRuleSet(m_HeldRules, pFrame);
    LeaveRuleSet(m_MotionRules, pFrame);
    LeaveRuleSet(m_AnimationRules, pFrame);
    auto* pHero = static_cast<CKHkY6Hero*>(this);
    pHero->PlayChannelAnimation(0, 0, 0.0f, 0.0f);
    pHero->StopSecondaryChannels();
    ResetRuntime(true);
    SetLeaderState(true, false);
    UpdateNode(pFrame);
    SetShadowCaster(true);
    // Set after ResetRuntime, which would have wiped it; it lasts until the end of the next update
    // that runs.
    SetFlag(MOTION, 12, true);
}

// Unlike PlaceFromState this makes no full reset: flags and placement are not rebuilt. The holder
// is told first, before the rule sets are left.
void CKHkY6HeroBase::Enable() {
    NotifyHolderOfRelease();
    CKTimer* pFrame = ClockFrame();
    LeaveRuleSet(m_AutonomousRules, pFrame);
    LeaveRuleSet(m_HeldRules, pFrame);
    LeaveRuleSet(m_AnimationRules, pFrame);
    LeaveRuleSet(m_MotionRules, pFrame);
    auto* pHero = static_cast<CKHkY6Hero*>(this);
    // The first animation rule supplies a pose only when nothing is playing, so a running
    // animation is not cut off.
    if (!pHero->IsAnimationPlaying() && m_pGroup && m_pGroup->GetAnimationRules())
        pHero->PlayAnimationIndex(GetRuleAnimation(m_pGroup->GetAnimationRules()[0]), 0.0f, 0.0f);
    pHero->StopSecondaryChannels();
    m_ui8ActionState = 0;
    ClearPadInput(false);
    UpdateNode(pFrame);
    EndWake();
    // A set ledge timer is the sign that a gauge may be on display, so the game manager is asked
    // to hide it only in that case.
    if (m_fLedgeTimer != kUnsetTime)
        if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->HideBarGauge(0, m_ui8HeroIndex);
    ResetSpecific();
}

// The hero keeps its place, controller and followed hero, while flags, holder and rule states are
// dropped. No Leave step runs and no release message is sent.
void CKHkY6HeroBase::Disable() { ResetRuntime(false); }
