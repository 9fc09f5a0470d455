// The held rules every hero runs: their frame (suspended while a holder holds the hero
// without letting it act), and the first four rows: no strike, the chained ground strike,
// the air strike and the knock-back, with the aim point the strikes turn toward.
#include <cstring>

#include "core/runtime/CKTimer.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/combat/HeroCombatMath.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/CKHkY6Hero.h"

namespace {

using hero_combat::FrameNow;

CKHkY6Hero* StrikesHero(void* a_pOwner) { return static_cast<CKHkY6Hero*>(a_pOwner); }

// The halves of the strike speeds, unless the group's fight is engaged.
float StrikeSpeedScale(const CKHkY6Hero* a_pHero) {
    // A hero without a group gets the half as well.
    const CKGrpY6Hero* pGroup = a_pHero->m_pGroup;
    return pGroup && (pGroup->m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED) ? 1.0f : 0.5f;
}

}  // namespace

// ---------------------------------------------------------------- the frame of the held rules

void CKHkY6HeroBase::UpdateHeldRules(CKTimer* a_pFrame) {
    // Picks the row for this frame, switches the machine if the row is a new one, then updates it.
    // A new row thus gets its first update in the frame it is chosen.
    CKHeroRuleSet& set = m_HeldRules;
    // A holder that does not let the hero act takes it out of its move at once.
    if (TestFlag(HOLD, 0) && !TestFlag(EXTRA, 26)) {
        LeaveRuleSet(set, a_pFrame);
        // Set by hand, as the early return skips the choice of a row and with it the enter phase
        // that would write the action state.
        m_ui8ActionState = 0;
        return;
    }
    BeforeHeldRules();
    if (!set.m_pRows) return;
    // Cast to the full hero type before it becomes a void pointer, because the behaviours cast it
    // straight back to CKHkY6Hero.
    void* pOwner = static_cast<CKHkY6Hero*>(this);
    const uint8_t ui8Chosen = SelectRule(set, a_pFrame);
    // A row that stays chosen is not entered again, so its enter phase does not restart a strike
    // in progress.
    if (ui8Chosen != set.GetCurrent()) {
        set.m_Machine.ChangeState(pOwner, a_pFrame, ui8Chosen);
        SetFlag(EXTRA, 28, true);
    }
    set.m_Machine.Update(pOwner, a_pFrame);
}

// ---------------------------------------------------------------- shared tests

bool CKHkY6Hero::IsStrikeRefused(bool a_bIdentity) const {
    // Motion bit 24 is the very flag CondKnockedBack tests, so a knocked-back hero is refused both
    // strikes. The identity counts only when the caller asks for it.
    return TestFlag(MOTION, 24) || TestFlag(OPTION, 22) || TestFlag(STATUS, 2) || TestFlag(HOLD, 10) ||
           (a_bIdentity && m_i32Identity == kIdentityNoFight);
}

CKHkY6Hero* CKHkY6Hero::GetPartner() const {
    // Hero 0 gets hero 1; every other index gets hero 0, so heroes 1 and 2 share the same partner.
    return m_pGroup ? m_pGroup->GetHero(m_ui8HeroIndex == 0 ? 1 : 0) : nullptr;
}

// ---------------------------------------------------------------- the aim point

bool CKHkY6Hero::GetTargetAimPoint(bool a_bCurrent, CVector3* a_pPoint, CKHeroAimRecord* a_pRecord, bool* a_pbKept) {
    // Returns false only without a target, and then writes none of the outputs. Otherwise the
    // target is asked by message, and the point comes from its position, a hot spot or the record
    // it filled in.
    CKObject* pTarget = GetStrikeTarget(a_bCurrent);
    if (!pTarget) return false;
    CKHeroAimRecord record(this);
    // The answer byte sits in a slot as large as a message record, as any receiver may read one.
    alignas(CKMessageRecord) uint8_t aui8Answer[sizeof(CKMessageRecord)] = {};
    CVector3 point{0.0f, 0.0f, 0.0f};
    // A result other than zero settles it with the object's plain position; zero leads to the
    // second message, which asks for the record.
    if (pTarget->HandleMessage(hero_msg::AIM_POINT, aui8Answer) != 0) {
        GetObjectPosition(pTarget, &point);
        if (a_pbKept) *a_pbKept = false;
    } else {
        pTarget->HandleMessage(hero_msg::SPECIFIC, &record);
        auto* pHotSpot = dynamic_cast<CSGHotSpot*>(record.m_pHotSpot);
        // The hot spot comes first; the record's own point serves when there is none or its
        // position cannot be read.
        if (!pHotSpot || !pHotSpot->GetWorldPosition(&point)) point = record.m_Point;
        // The record is handed out only if the target wrote a first answer byte other than zero.
        // If not, a_pbKept is not written on this path, so a caller that reads it must set it
        // beforehand.
        if (a_pRecord && aui8Answer[0] != 0) {
            *a_pRecord = record;
            if (a_pbKept) *a_pbKept = true;
        }
    }
    *a_pPoint = point;
    return true;
}

// ---------------------------------------------------------------- row 0: no strike

uint8_t CKHkY6Hero::BehNoStrike(void* a_pHero, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) StrikesHero(a_pHero)->m_ui8ActionState = ACTION_NONE;
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 1: the chained ground strike

uint8_t CKHkY6Hero::CondStrike1(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t) {
    // Answers two questions: whether a chain may start, while the strike index is kNone, and
    // whether a running one may go on. The refusals on the next line hold for both.
    CKHkY6Hero& h = *a_pHero;
    if (h.IsAirborne() || h.IsStrikeRefused(false) || !h.m_aui8ConfigFlags[21] || h.TestFlag(CONTROL, 0)) return 0;
    if (h.m_ui8StrikeIndex == kNone) {
        // Control bit 3 is how the follower fight asks for a strike.
        if (h.TestFlag(CONTROL, 3) || h.TestFlag(EXTRA, 27)) return 1;
        return h.m_aui8ConfigFlags[22] == 0 ? h.TestFlag(HOLD, 21) : h.TestFlag(STATUS, 29);
    }
    // As long as motion bit 15 is down the strike is still playing, and the row is kept whatever
    // the stamp says.
    if (!h.TestFlag(MOTION, 15)) return 1;
    if (h.TestFlag(EXTRA, 26) && !h.m_pGivenTarget) return 0;
    // After a strike ends, the row is held only by a fresh stamp. With a window of 0.5, a stamp
    // 0.2 old keeps the chain and one 0.6 old ends it.
    return FrameNow(a_pFrame) - h.m_fStrikeStamp < h.m_Tuning.Float(CKHeroTuning::CHAIN_WINDOW);
}

// Each update renews or clears the request stamp, and once the last strike has ended starts the
// next one of the chain. CondStrike1 reads the same stamp and index to decide whether the row
// stays.
uint8_t CKHkY6Hero::BehStrike1(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CKHkY6Hero& h = *StrikesHero(a_pOwner);
    switch (a_i32Phase) {
        case CKStateMachine::PHASE_ENTER: h.m_ui8ActionState = ACTION_STRIKE; return a_ui8Other;
        case CKStateMachine::PHASE_EXIT:
            // The follower fight takes the cleared current target as a sign that the enemy got
            // away. The index back at kNone lets CondStrike1 start a new chain.
            h.m_pCurrentTarget = h.m_pFallbackTarget = nullptr;
            h.m_ui8StrikeIndex = kNone;
            h.m_fSpeed = 0.0f;
            h.SetFlag(EXTRA, 22, true);
            return a_ui8Other;
        default: break;
    }
    const bool bActs = h.TestFlag(EXTRA, 26);
    const bool bForced = h.TestFlag(CONTROL, 3);
    // The order of these two lines matters: a request stamps the time first, and the second line
    // can take it back, as for an acting hero without a given target.
    if (h.TestFlag(HOLD, 21) || (bActs && h.m_pGivenTarget) || bForced) h.m_fStrikeStamp = FrameNow(a_pFrame);
    if ((bActs && !h.m_pGivenTarget) || (!bActs && !bForced && !h.IsSelfLed())) h.m_fStrikeStamp = kUnsetTime;
    // The strike under way plays to its end first.
    if (h.m_ui8StrikeIndex != kNone && !h.TestFlag(MOTION, 15)) return a_ui8Other;

    // kNone is handled apart, so that it is never counted up. With a chain length of 3 the index
    // runs 0, 1, 2 and then 0 again.
    uint8_t ui8Next = h.m_ui8StrikeIndex == kNone ? 0 : static_cast<uint8_t>(h.m_ui8StrikeIndex + 1);
    if (ui8Next >= h.m_Tuning.Byte(CKHeroTuning::CHAIN_LENGTH)) ui8Next = 0;
    h.m_ui8StrikeIndex = ui8Next;
    // Heroes that lead themselves or act for a holder aim at their given target. A follower keeps
    // the current target its fight has set and pays with one strike; the test above zero keeps the
    // byte from wrapping.
    if (h.IsSelfLed() || bActs) {
        h.m_pCurrentTarget = h.m_pGivenTarget;
        h.m_pFallbackTarget = h.m_pDefaultTarget;
    } else if (h.m_ui8FollowerStrikes > 0) {
        --h.m_ui8FollowerStrikes;
    }
    // The request is used up, so a further strike needs a new one.
    h.m_fStrikeStamp = kUnsetTime;

    const CVector3& strike = h.m_Tuning.m_Strike1;
    const float fScale = StrikeSpeedScale(&h);
    h.m_StoredMove.m_fAcceleration = strike.z;
    h.m_StoredMove.m_fTurnRate = h.m_Tuning.Word(CKHeroTuning::SPECIAL_TURN_RATE);
    h.m_StoredMove.m_ui8GroundProjection = 1;
    // Only the two speeds are scaled: outside an engaged fight a speed of 8 becomes 4, while the
    // acceleration stays whole.
    h.m_fSpeed = strike.x * fScale;
    h.m_fVerticalSpeed = strike.y * fScale;
    CVector3 point;
    // The current target must be set by now, as the aim point is asked from it; the point is read
    // only when the call succeeds.
    const CVector3 direction =
        h.GetTargetAimPoint(true, &point) ? DirectionXZ(h.m_Position, point) : h.m_WantedDirection;
    h.m_StoredMove.m_FacingDirection = direction;
    h.m_StoredMove.m_WantedDirection = direction;
    return a_ui8Other;
}

// ---------------------------------------------------------------- row 2: the air strike

uint8_t CKHkY6Hero::CondStrike2(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    CKHkY6Hero& h = *a_pHero;
    // Started in the air, it goes on after the landing.
    if (!h.IsAirborne() && h.m_ui8ActionState != ACTION_AIR_STRIKE) return 0;
    if (h.IsStrikeRefused(false) || !h.m_aui8ConfigFlags[23] || h.TestFlag(CONTROL, 0)) return 0;
    // Starts the strike, given enough height. The lines after it only decide whether one already
    // running goes on.
    if ((h.TestFlag(EXTRA, 18) || h.TestFlag(EXTRA, 20)) &&
        h.m_fHeight >= h.m_Tuning.Float(CKHeroTuning::AIR_STRIKE_MIN_HEIGHT) && h.IsInAir())
        return 1;
    if (h.m_ui8ActionState != ACTION_AIR_STRIKE) return 0;
    if (!h.TestFlag(MOTION, 15)) return 1;
    // Its animation rule still plays what it last started.
    const uint8_t ui8Rule = h.m_AnimationRules.GetCurrent();
    // The index is checked before the row is read. The cast lets the signed animation number
    // compare by its bits, so -1 counts as 65535.
    return ui8Rule < h.m_AnimationRules.GetCount() &&
           GetRuleAnimation(h.m_AnimationRules.m_pRows[ui8Rule]) == static_cast<uint16_t>(h.m_i16Animation);
}

uint8_t CKHkY6Hero::BehStrike2(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CKHkY6Hero& h = *StrikesHero(a_pOwner);
    switch (a_i32Phase) {
        // Speeds, direction and flags are set once here; later updates touch only extra bit 17.
        case CKStateMachine::PHASE_ENTER: {
            const CVector3& strike = h.m_Tuning.m_Strike2;
            h.m_fSpeed = strike.x;
            h.m_fVerticalSpeed = strike.y;
            h.m_StoredMove.m_fAcceleration = strike.z;
            h.m_StoredMove.m_fTurnRate = h.m_Tuning.Word(CKHeroTuning::SPECIAL_TURN_RATE);
            CVector3 target;
            const CVector3 facing = h.m_pCurrentTarget && GetObjectPosition(h.m_pCurrentTarget, &target)
                                        ? DirectionXZ(h.m_Position, target)
                                        : h.m_WantedDirection;
            h.m_StoredMove.m_FacingDirection = facing;
            h.m_StoredMove.m_WantedDirection = facing;
            h.m_StoredMove.m_ui8GroundProjection = 1;
            h.SetFlag(MOTION, 11, true);
            // Exit takes bits 7 and 16 down again but leaves bit 19 alone.
            for (uint32_t ui32Bit : {7u, 19u, 16u}) h.SetFlag(EXTRA, ui32Bit, true);
            h.m_ui8ActionState = ACTION_AIR_STRIKE;
            return a_ui8Other;
        }
        case CKStateMachine::PHASE_EXIT:
            h.SetFlag(OPTION, 14, true);
            h.SetFlag(EXTRA, 7, false);
            h.SetFlag(MOTION, 11, false);
            h.SetFlag(EXTRA, 16, false);
            h.m_pCurrentTarget = nullptr;
            return a_ui8Other;
        default:
            // Enter raises extra bit 19, so bit 17 stays down until that has been cleared and
            // motion bit 2 is up.
            h.SetFlag(EXTRA, 17, h.TestFlag(MOTION, 2) && !h.TestFlag(EXTRA, 19));
            return a_ui8Other;
    }
}

// ---------------------------------------------------------------- row 3: the knock-back

uint8_t CKHkY6Hero::CondKnockedBack(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) { return a_pHero->TestFlag(MOTION, 24); }

uint8_t CKHkY6Hero::BehKnockedBack(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CKHkY6Hero& h = *StrikesHero(a_pOwner);
    // Enter and exit share the lines below: both motion bits go up on enter and down on exit. The
    // action state is not reset on exit; the rows above write their own when entered.
    if (a_i32Phase == CKStateMachine::PHASE_UPDATE) return a_ui8Other;
    const bool bEnter = a_i32Phase == CKStateMachine::PHASE_ENTER;
    h.SetFlag(MOTION, 4, bEnter);
    h.SetFlag(MOTION, 11, bEnter);
    if (bEnter) h.m_ui8ActionState = ACTION_KNOCKED_BACK;
    return a_ui8Other;
}
