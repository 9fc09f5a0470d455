// What the hero answers: its messages (use requests, leader requests, orders to followers,
// teleports), the use of an object offered to it and whether the lead may move.
#include <cmath>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/scene/CSGMovable.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/CKHkY6Hero.h"

namespace {

// The 4-byte value a scripted slot carries, read as a signed index.
bool ReadIndexParam(const void* a_pParam, int32_t* a_pi32Out) {
    // A missing slot fails and leaves the output as the caller set it, so callers must test the
    // result before they use the index.
    if (!a_pParam) return false;
    *a_pi32Out = *static_cast<const int32_t*>(a_pParam);
    return true;
}

// A placement object: a scene node, whose world position and facing are taken.
const CMatrix* PlacementMatrix(void* a_pParam) {
    CKObject* pObject = ObjectParam(a_pParam);
    // The class test has to come before the cast below, because static_cast checks nothing at run
    // time. A null or non-scene object gives nullptr, which TeleportTo and TakeFollowTarget turn
    // into a failure.
    if (!pObject || !pObject->IsKindOf(CSGMovable::kClassId)) return nullptr;
    return static_cast<CSGMovable*>(pObject)->GetWorldMatrix();
}

}  // namespace

// The hero passes itself as the parameter, so the receiver knows who is asking. A null target
// answers 1, the same code HandleMessage gives for a message it does not know.
int CKHkY6HeroBase::SendToObject(CKObject* a_pTarget, uint16_t a_ui16Message) {
    if (!a_pTarget) return 1;
    if (s_pfnMessageTrace) [[unlikely]]
        s_pfnMessageTrace(s_pMessageTraceContext, this, a_pTarget, a_ui16Message, 0);
    CKObjectParam self(this);
    return a_pTarget->HandleMessage(a_ui16Message, &self);
}

int CKHkY6HeroBase::SendToGameManager(uint16_t a_ui16Message, int32_t a_i32Value) {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (!pGame) return 1;
    if (s_pfnMessageTrace) [[unlikely]]
        s_pfnMessageTrace(s_pMessageTraceContext, this, nullptr, a_ui16Message, a_i32Value);
    // The value travels in a slot as large as a message record, as scripted parameters do.
    int64_t i64Slot = a_i32Value;
    // The slot lives on this stack frame, so its address is good only until the call returns.
    return pGame->HandleMessage(a_ui16Message, &i64Slot);
}

// This sends the message and nothing more: m_pHolder is not cleared here. ResetRuntime drops the
// pointer, so a release has to be announced before that runs.
void CKHkY6HeroBase::NotifyHolderOfRelease() {
    if (m_pHolder) SendToObject(m_pHolder, hero_msg::USE_END);
}

bool CKHkY6HeroBase::TeleportTo(void* a_pParam) {
    const CMatrix* pMatrix = PlacementMatrix(a_pParam);
    if (!pMatrix) return false;
    // Position and facing are copied out first, so they stay the same even if placing the hero
    // changes the matrix they came from.
    const CVector3 position = pMatrix->m_Pos;
    const CVector3 facing = pMatrix->m_At;
    PlaceHero(&position, &facing, true, false, -1, false);
    return true;
}

bool CKHkY6HeroBase::TakeFollowTarget(void* a_pParam) {
    const CMatrix* pMatrix = PlacementMatrix(a_pParam);
    if (!pMatrix) return false;
    m_FollowTarget = pMatrix->m_Pos;
    m_FollowDirection = NormalizedXZ(pMatrix->m_At);
    // OPTION bit 6 is what END_FOLLOW_TARGET_WAIT sets; a new target ends that wait. A bad
    // placement returns earlier and leaves target and wait untouched.
    SetFlag(OPTION, 6, false);
    return true;
}

// Answers 0 for a message that was understood, even when the hero's role makes it do nothing, 1
// for an unknown message and 2 for a bad or missing parameter.
int CKHkY6HeroBase::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const bool bLeader = IsSelfLed();
    CKGrpY6Hero* pGroup = m_pGroup;
    const uint8_t ui8Self = m_ui8HeroIndex;
    switch (a_ui16Message) {
        case hero_msg::SPECIFIC: OnSpecificMessage(a_pParam); return 0;
        case hero_msg::AIM_POINT: return 0;
        case hero_msg::USE_REQUEST: {
            CKHeroUseRequest* pRequest = MessageRecord<CKHeroUseRequest>(a_pParam);
            if (!pRequest || !pRequest->m_pObject || pRequest->m_eMode > HOLD_CONTEST) return 2;
            // One request is kept at a time. HOLD bit 14 marks it until the end of Update clears
            // both the bit and the pointer, and UseObject acts on it in between. Later requests in
            // that span still get 0 but are dropped.
            if (TestFlag(HOLD, 14) || m_pUseRequest || !CanBeHeldBy(pRequest->m_pObject, pRequest->m_eMode)) return 0;
            m_pUseRequest = pRequest->m_pObject;
            m_ui32UseRequestMode = pRequest->m_eMode;
            SetFlag(HOLD, 14, true);
            return 0;
        }
        case hero_msg::LEAD_FROM:
        case hero_msg::LEAD_FROM_BLEND:
        case hero_msg::LEAD_FROM_KEEP_CAMERA: {
            int32_t i32From = -1;
            // The range is tested on the signed 32-bit value, before the cast to uint8_t: 256
            // would shrink to 0 and pass for the first slot.
            if (!pGroup || !ReadIndexParam(a_pParam, &i32From) || i32From < 0 || i32From >= GetSlotCount()) return 2;
            pGroup->RequestLeaderSwitchEx(static_cast<uint8_t>(i32From), ui8Self,
                                          a_ui16Message == hero_msg::LEAD_FROM_KEEP_CAMERA,
                                          a_ui16Message == hero_msg::LEAD_FROM_BLEND, false, false, false);
            return 0;
        }
        // The five variants make the same switch, from the group's current leader to this hero,
        // and differ in which option is true. Without a group or a leader the answer is still 0.
        case hero_msg::LEAD_HERE:
        case hero_msg::LEAD_HERE_BLEND:
        case hero_msg::LEAD_HERE_KEEP_CAMERA:
        case hero_msg::LEAD_HERE_NOW:
        case hero_msg::LEAD_HERE_CUT:
            // Before the group has chosen its leader there is no lead to take.
            if (pGroup && pGroup->m_ui8LeaderIndex != kNone)
                pGroup->RequestLeaderSwitchEx(pGroup->m_ui8LeaderIndex, ui8Self,
                                              a_ui16Message == hero_msg::LEAD_HERE_KEEP_CAMERA,
                                              a_ui16Message == hero_msg::LEAD_HERE_BLEND,
                                              a_ui16Message == hero_msg::LEAD_HERE_NOW, false,
                                              a_ui16Message == hero_msg::LEAD_HERE_CUT);
            return 0;
        case hero_msg::TELEPORT: return TeleportTo(a_pParam) ? 0 : 2;
        case hero_msg::TELEPORT_LEADER:
            // The role is tested before the parameter, so a follower answers 0 here even when the
            // placement is bad.
            if (!bLeader) return 0;
            return TeleportTo(a_pParam) ? 0 : 2;
        case hero_msg::TELEPORT_FOLLOWER:
            if (bLeader) return 0;
            return TeleportTo(a_pParam) ? 0 : 2;
        case hero_msg::GO_TO:
        case hero_msg::FOLLOW_TARGET_ORDER:
        case hero_msg::TARGET_ORDER:
            if (bLeader) return 0;
            if (!TakeFollowTarget(a_pParam)) return 2;
            // The order's bit is set after the target was accepted, so a refused order changes no
            // flag. Bits of earlier orders are not cleared here; END_FOLLOW_TARGET clears all
            // three.
            if (a_ui16Message == hero_msg::GO_TO) SetFlag(OPTION, 5, true);
            if (a_ui16Message == hero_msg::FOLLOW_TARGET_ORDER) SetFlag(STATUS, 30, true);
            if (a_ui16Message == hero_msg::TARGET_ORDER) SetFlag(OPTION, 29, true);
            return 0;
        // Has the same effect as GO_TO, but the target comes in the record itself instead of from
        // a scene node. Here the record is tested before the role, so a leader also answers 2 when
        // it is missing.
        case hero_msg::FOLLOW_TARGET: {
            CKHeroFollowTargetParam* pTarget = MessageRecord<CKHeroFollowTargetParam>(a_pParam);
            if (!pTarget) return 2;
            if (bLeader) return 0;
            m_FollowTarget = pTarget->m_Target;
            m_FollowDirection = NormalizedXZ(pTarget->m_Direction);
            SetFlag(OPTION, 6, false);
            SetFlag(OPTION, 5, true);
            return 0;
        }
        case hero_msg::END_FOLLOW_TARGET:
        case hero_msg::END_FOLLOW_TARGET_WAIT:
            if (bLeader) return 0;
            SetFlag(STATUS, 30, false);
            SetFlag(OPTION, 29, false);
            SetFlag(OPTION, 5, false);
            // Both end messages write this bit: the plain one also ends an earlier wait, the other
            // starts one.
            SetFlag(OPTION, 6, a_ui16Message == hero_msg::END_FOLLOW_TARGET_WAIT);
            return 0;
        case hero_msg::PASS_LEAD:
            if (bLeader && pGroup) {
                const uint8_t ui8Next = pGroup->FindNextAvailableHero(ui8Self, nullptr);
                // kNone means no other hero can take over; the lead then stays here and the answer
                // is still 0.
                if (ui8Next != kNone)
                    pGroup->RequestLeaderSwitchEx(ui8Self, ui8Next, false, false, false, false, false);
            }
            return 0;
        case hero_msg::CATCH_UP:
            if (!bLeader) SetFlag(OPTION, 17, true);
            return 0;
        // While STATUS bit 12 is set, Update returns at once and clears nothing, so a use request
        // taken meanwhile stays pending. Messages are still answered, which is how UNFREEZE gets
        // through.
        case hero_msg::FREEZE: SetFlag(STATUS, 12, true); return 0;
        case hero_msg::UNFREEZE: SetFlag(STATUS, 12, false); return 0;
        case hero_msg::MARK_ON: SetFlag(EXTRA, 1, true); return 0;
        case hero_msg::MARK_OFF: SetFlag(EXTRA, 1, false); return 0;
        case hero_msg::WAIT_ON:
            if (!bLeader) SetFlag(EXTRA, 14, true);
            return 0;
        // No role test here, unlike WAIT_ON: a follower told to wait that has since become leader
        // can still be released.
        case hero_msg::WAIT_OFF: SetFlag(EXTRA, 14, false); return 0;
        default: return 1;
    }
}

// False stops UseObject for this frame. Having no offer counts as true, so that a request which
// came by message can still go ahead.
bool CKHkY6HeroBase::TakeOfferedUseTarget() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    uint8_t ui8Mode = 0;
    CKObject* pOffered = pGame ? pGame->GetUseTarget(m_ui8Controller, &ui8Mode) : nullptr;
    if (!pOffered) return true;
    if (pOffered->IsKindOf(CKGrpY6HeroBase::kClassId)) return false;
    // A request already made by message wins over the offer. The offer does not set bit 14, which
    // is how UseObject tells the two apart.
    if (!TestFlag(HOLD, 14)) {
        m_pUseRequest = pOffered;
        m_ui32UseRequestMode = ui8Mode;
    }
    return true;
}

void CKHkY6HeroBase::UseObject() {
    if (IsHeld() || !IsSelfLed() || !TakeOfferedUseTarget()) return;
    // A request by message goes ahead on bit 14 alone; an offered object also needs HOLD bit 21.
    if (!TestFlag(HOLD, 14) && !(TestFlag(HOLD, 21) && m_pUseRequest)) return;
    // Asked again although USE_REQUEST asked already: the hero's state may have changed since
    // then, and an offered object has not been tested at all.
    if (!m_pUseRequest || !CanBeHeldBy(m_pUseRequest, static_cast<uint8_t>(m_ui32UseRequestMode))) return;
    SendToObject(m_pUseRequest, hero_msg::USE_BEGIN);
    // The flags change whatever the object answered to USE_BEGIN.
    SetFlag(HOLD, 21, false);
    SetFlag(OPTION, 30, true);
}

// OPTION bit 22 or being held allows the switch at once, even in the air. Otherwise the hero must
// not be airborne, and HOLD bit 26 and STATUS bit 13, copied from the ground at the end of Update,
// must be clear.
bool CKHkY6HeroBase::CanSwitchLeader() {
    if (TestFlag(OPTION, 22) || IsHeld()) return true;
    return !(IsAirborne() || TestFlag(MOTION, 2) || TestFlag(HOLD, 10) || TestFlag(HOLD, 26) || TestFlag(STATUS, 13));
}

bool CKHkY6HeroBase::IsSwitchButtonPressed() {
    if (!m_pui8PadActions || !m_pGroup) return false;
    const uint8_t ui8Action = m_pGroup->GetActionIndex(6);
    // The index is checked against the pad's action count before it is used; one out of range
    // counts as not pressed.
    return ui8Action < m_pGroup->GetPadActionCount() && m_pui8PadActions[ui8Action] != 0;
}
