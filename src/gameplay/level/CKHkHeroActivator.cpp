/*
 * Watches which heroes stand inside a zone and signals event lists when a configured condition
 * starts, ends or holds. Update does the work while the armed flag is set: Evaluate tests the
 * heroes against the mask and the two rules, and the result is compared with the condition bit
 * kept from the previous armed update. In claim mode a holding condition makes a claim at the game
 * manager instead of signalling, and the while-true list is then signalled by the use message.
 * Messages, Restart and SetOn arm or disarm the hook through the same flag word.
 */
#include "gameplay/level/CKHkHeroActivator.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/level/LevelHookRefs.h"
#include "gameplay/interfaces/CKCameraLinkInterface.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

K_REGISTER_CLASS(CKHkHeroActivator);

int CKHkHeroActivator::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iHook = CKHook::Load(a_pStream, a_iKind);
    if (iHook != 1) return iHook;
    uint8_t aui8Kept[12];
    a_pStream->ReadExact(aui8Kept, sizeof(aui8Kept));
    CKObject* pZone = StreamReadResolvedRef(a_pStream);
    // The record stores the lists in the order while true, became true, became false, which the
    // assignments below rely on.
    CKEventList lists[3];
    for (CKEventList& list : lists) list.Load(a_pStream, 0);
    CKCameraLinkInterface* pLink = nullptr;
    const bool bLinkKind = levelhooks::ReadUpperRef(a_pStream, &pLink);
    const uint8_t ui8Count = a_pStream->ReadU8();
    const uint8_t ui8HeroRule = a_pStream->ReadU8();
    const uint8_t ui8CountRule = a_pStream->ReadU8();
    const uint32_t ui32Mask = a_pStream->ReadU32();
    // The members are assigned only past these two checks, so a refused record changes nothing
    // beyond the base hook part.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "hero activator", "short read");
    if (!bLinkKind) return RefuseRecord(a_pStream, "hero activator", "a camera link that is not one");
    for (int i = 0; i < 12; ++i) m_aui8Kept[i] = aui8Kept[i];
    m_pZone = pZone;
    m_WhileTrue = lists[0];
    m_BecameTrue = lists[1];
    m_BecameFalse = lists[2];
    m_pCameraLink = pLink;
    m_ui8HeroCount = ui8Count;
    m_ui8HeroRule = ui8HeroRule;
    m_ui8CountRule = ui8CountRule;
    m_ui32HeroMask = ui32Mask;
    return 1;
}

void CKHkHeroActivator::SetArmed(bool a_bArmed) {
    if (a_bArmed)
        m_ui32Flags |= kArmed;
    else
        m_ui32Flags &= ~kArmed;
}

void CKHkHeroActivator::PlaceFromState() {
    // With the condition bit cleared, a condition that already holds at the first armed update
    // counts as a change and signals m_BecameTrue; one that does not hold signals nothing.
    m_ui32Flags &= ~kConditionState;
    m_bFirstFrameDone = false;
}

void CKHkHeroActivator::Restart(int a_iKind) {
    // Kind 0 arms unconditionally, other kinds only with kArmOnRestart; a restart never disarms.
    if (a_iKind == 0 || (m_ui32Flags & kArmOnRestart)) SetArmed(true);
}

void CKHkHeroActivator::SetOn(bool a_bOn) {
    // Each direction has its own flag, so switching off can arm the hook: with only kArmWhenOff
    // set, SetOn(false) arms and SetOn(true) disarms.
    SetArmed(a_bOn ? (m_ui32Flags & kArmWhenOn) != 0 : (m_ui32Flags & kArmWhenOff) != 0);
}

int CKHkHeroActivator::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case kUseMessage:
            // Disarming comes before the signal, so if an event in the list arms the hook again,
            // that arming lasts.
            if (m_ui32Flags & kOneShot) SetArmed(false);
            m_WhileTrue.Signal(this);
            m_bFirstFrameDone = false;
            return 0;
        case kOnMessage:
            SetArmed(true);
            m_ui32Flags &= ~kConditionState;
            return 0;
        case kOffMessage:
            // The condition bit stays as it is and m_BecameFalse is not signalled, even if the
            // condition held.
            SetArmed(false);
            return 0;
        case kCameraTargetQuery: {
            auto* pQuery = static_cast<CameraTargetQuery*>(a_pParam);
            // The message counts as handled, but the answer is left as the sender set it.
            if (!pQuery || !m_pCameraLink) return 0;
            CKObject *pFirst = nullptr, *pSecond = nullptr;
            // The selector matters only when the link has a target pair: 0 takes the first, any
            // other value the second.
            if (m_pCameraLink->GetTargetPair(&pFirst, &pSecond))
                pQuery->m_pAnswer = pQuery->m_i32Selector == 0 ? pFirst : pSecond;
            else
                pQuery->m_pAnswer = m_pCameraLink->GetDefaultTarget();
            return 0;
        }
        default:
            return 1;
    }
}

// Without a hero group the count is 0 and no leader is inside, yet the rules are still applied, so
// COUNT_AT_MOST with NO_LEADER_INSIDE holds.
bool CKHkHeroActivator::Evaluate(CKHeroInterface** a_ppChosen) const {
    *a_ppChosen = nullptr;
    uint32_t ui32Inside = 0;
    bool bLeaderInside = false, bGroupLeaderInside = false;
    CKHeroInterface* pFirstLeader = nullptr;
    if (CKHeroGroupInterface* pGroup = GetHeroGroupInterface()) {
        CKHeroInterface* pGroupLeader = pGroup->GetLeader();
        CKHeroInterface* const* ppHeroes = pGroup->GetHeroes();
        // The array ends at its first null, and 32 slots is the limit because each slot has one
        // bit in the mask.
        for (uint32_t i = 0; ppHeroes && i < 32 && ppHeroes[i]; ++i) {
            CKHeroInterface* pHero = ppHeroes[i];
            // Mask 0x5 admits slots 0 and 2 only. If both are inside, the count is 2 whatever the
            // others do, so COUNT_AT_LEAST 2 holds and COUNT_AT_MOST 1 does not.
            if (!(m_ui32HeroMask & (1u << i)) || !srv_collision::VolumeContains(m_pZone, pHero->GetPosition())) continue;
            ++ui32Inside;
            if (!pHero->IsLeader()) continue;
            bLeaderInside = true;
            if (!pFirstLeader) pFirstLeader = pHero;
            if (pHero == pGroupLeader) bGroupLeaderInside = true;
        }
        *a_ppChosen = bGroupLeaderInside ? pGroupLeader : pFirstLeader;
    }
    bool bCount = false;
    switch (m_ui8CountRule) {
        case COUNT_AT_LEAST: bCount = ui32Inside >= m_ui8HeroCount; break;
        case COUNT_EQUAL: bCount = ui32Inside == m_ui8HeroCount; break;
        case COUNT_AT_MOST: bCount = ui32Inside <= m_ui8HeroCount; break;
        // An unknown rule value, here or below, makes the whole condition false.
        default: break;
    }
    bool bHeroes = false;
    switch (m_ui8HeroRule) {
        case LEADER_INSIDE: bHeroes = bLeaderInside; break;
        case NO_LEADER_INSIDE: bHeroes = !bLeaderInside; break;
        case ANY_HEROES: bHeroes = true; break;
        case GROUP_LEADER_INSIDE: bHeroes = bGroupLeaderInside; break;
        default: break;
    }
    return bCount && bHeroes;
}

void CKHkHeroActivator::Update(CKTimer*) {
    if (!(m_ui32Flags & kArmed)) return;
    CKHeroInterface* pChosen = nullptr;
    const bool bCondition = Evaluate(&pChosen);
    // Only a change against the stored bit signals, so a hero staying in the zone for many frames
    // gives one m_BecameTrue.
    if (bCondition != ((m_ui32Flags & kConditionState) != 0)) {
        (bCondition ? m_BecameTrue : m_BecameFalse).Signal(this);
        m_ui32Flags = bCondition ? (m_ui32Flags | kConditionState) : (m_ui32Flags & ~kConditionState);
    }
    if (bCondition) {
        if (!(m_ui32Flags & kClaimMode)) {
            if (m_ui32Flags & kOneShot) SetArmed(false);
            // Sent on each armed update while the condition holds, or just once with kOneShot.
            m_WhileTrue.Signal(this);
        } else if (m_bFirstFrameDone && pChosen) {
            // Claims go by player index, the hero's place among the leaders.
            CKHeroGroupInterface* pGroup = GetHeroGroupInterface();
            const int32_t i32Player = pGroup ? pGroup->GetPlayerIndexOf(pChosen) : -1;
            CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
            if (pGame && i32Player >= 0) pGame->ClaimHeroInteraction(this, pChosen, i32Player);
        }
    }
    m_bFirstFrameDone = true;
}
