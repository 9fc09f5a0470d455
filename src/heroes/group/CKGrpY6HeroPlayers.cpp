// The hero group's players (one or two leaders in the story, the contest's chosen
// athletes), the twister prompts and the story-mode aids.
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CMatrix.h"
#include "devices/input/blocks/CKInputBlockSequential.h"
#include "devices/sound/CKSoundListener.h"
#include "gameplay/CKGrpMecaBase.h"
#include "gameplay/CKHook.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/bonus/CKSrvBonusBase.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/managers/CKHkY6PassManager.h"
#include "heroes/group/HeroGroupServices.h"

// ---------------------------------------------------------------- players

void CKGrpY6Hero::UpdatePlayerCount() {
    // In event mode the players come from AssignPlayers, so this leaves that assignment alone.
    if (IsEventMode()) return;
    CKGameManagerInterface* pGame = Game();
    const uint8_t ui8Wanted = pGame && pGame->IsSecondPlayerIn() ? 2 : 1;
    // Everything below runs only when the count of players changes, so an unchanged count never
    // moves the camera or resets a leader.
    if (ui8Wanted == m_ui8LeaderCount) return;
    // Before a main leader is chosen the camera moves from hero 0.
    CKHkY6Hero* pOldMain = GetLeader() ? GetLeader() : GetHero(0);
    for (uint8_t i = 0; i < kStorySlots; ++i) {
        CKHkY6Hero* pHero = GetHero(i);
        if (!pHero) continue;
        // IsSelfLed is read before and after the two writes, so SetLeaderState reaches only a hero
        // whose answer they changed. With one player both story slots follow hero 0. With two,
        // slot 1 follows itself and slot 0 stays as it was.
        const bool bLed = pHero->IsSelfLed();
        pHero->m_ui8Controller = i;
        pHero->m_ui8FollowedHero = ui8Wanted == 1 || i == 0 ? 0 : 1;
        if (bLed != pHero->IsSelfLed()) pHero->SetLeaderState(false, false);
    }
    // Dropping to one player gives the lead back to hero 0, whoever had it. When a second player
    // joins, the present main leader keeps it.
    CKHkY6Hero* pNewMain = ui8Wanted == 1 ? GetHero(0) : pOldMain;
    if (!pNewMain) return;
    // The camera needs the old leader's position as its start, and pOldMain was fetched before the
    // loop changed who leads.
    FocusCameraOnHero(pOldMain ? pOldMain->GetPosition() : nullptr, pNewMain->GetPosition(),
                      GetHeroCamera(pNewMain->GetHeroIndex()), false, false);
    SetLeader(pNewMain, true);
    RebuildHeroLists();
}

// Hero A must exist, while hero B may be missing. For heroes 2 and 5 with a_bBPlays false, both
// take part and follow 2, and only 2 gets a controller. With it true, 5 follows itself on
// controller 1.
void CKGrpY6Hero::AssignPlayers(uint8_t a_ui8HeroA, uint8_t a_ui8HeroB, bool a_bBPlays) {
    if (!IsEventMode() || !GetHero(a_ui8HeroA)) return;
    for (uint8_t i = 0; i < m_ui8HeroCount; ++i) {
        CKHkY6Hero* pHero = GetHero(i);
        if (!pHero) continue;
        // Hero B counts as taking part even when no second player drives it, so a_bBPlays has no
        // say here.
        const bool bPlays = i == a_ui8HeroA || i == a_ui8HeroB;
        // Out of the event: frozen and hidden.
        pHero->SetFlag(CKHkY6Hero::STATUS, kStatusFrozen, !bPlays);
        if (pHero->m_pNode) pHero->m_pNode->SetFrozen(!bPlays);
        // Every hero follows A at first. The block for B below overrides this, so it has to come
        // after the loop.
        pHero->m_ui8FollowedHero = a_ui8HeroA;
    }
    CKHkY6Hero* pA = GetHero(a_ui8HeroA);
    pA->m_ui8Controller = 0;
    if (CKSoundListener* pListener = GroupSoundListener()) pListener->SetTarget(GetHeroCamera(a_ui8HeroA));
    if (a_bBPlays)
        if (CKHkY6Hero* pB = GetHero(a_ui8HeroB)) {
            pB->m_ui8FollowedHero = a_ui8HeroB;
            pB->m_ui8Controller = 1;
        }
    // The wait option depends on IsSelfLed, so it needs a pass of its own once the followed heroes
    // are final. Set in the first loop, it would miss B's change.
    for (uint8_t i = 0; i < m_ui8HeroCount; ++i)
        if (CKHkY6Hero* pHero = GetHero(i)) pHero->SetFlag(CKHkY6Hero::OPTION, kOptionWaits, !pHero->IsSelfLed());
    m_aui8PlayerHeroes[0] = a_ui8HeroA;
    m_aui8PlayerHeroes[1] = a_ui8HeroB;
    SetLeader(pA, true);
}

// ---------------------------------------------------------------- story-mode aids

CKHook* CKGrpY6Hero::FindBarNearLeader() {
    CKGameManagerInterface* pGame = Game();
    // The enemy group is only a condition here: without one no bar is reported, even one the
    // leader is holding.
    if (!pGame || !pGame->GetEnemyGroup()) return nullptr;
    CKHkY6Hero* pLeader = m_ppLeaders ? m_ppLeaders[0] : nullptr;
    if (!pLeader) return nullptr;
    // A bar that already holds the leader wins at once, with no distance test.
    if (pLeader->m_pHolder && pLeader->m_pHolder->IsKindOf(kBarClassId))
        return dynamic_cast<CKHook*>(pLeader->m_pHolder);
    auto* pMeca = dynamic_cast<CKGrpMecaBase*>(pGame->GetMecaGroup());
    CKHook* const* ppRegistry = pMeca ? pMeca->GetRegistry() : nullptr;
    const CVector3* pFrom = pLeader->GetPosition();
    // The registry ends with a null entry. The first bar within reach is returned in registry
    // order, which need not be the nearest.
    for (CKHook* const* pp = ppRegistry; pp && *pp; ++pp) {
        CKHook* pHook = *pp;
        if (!pHook->IsKindOf(kBarClassId) || !pHook->GetNode()) continue;
        const CMatrix* pMatrix = pHook->GetNode()->GetWorldMatrix();
        if (!pMatrix) continue;
        // Only the horizontal distance counts, so a bar far above or below the leader can still
        // match. Both sides are squared to avoid a root, and a bar at exactly kBarReach is left
        // out.
        const float fX = pMatrix->m_Pos.x - pFrom->x, fZ = pMatrix->m_Pos.z - pFrom->z;
        if (fX * fX + fZ * fZ < kBarReach * kBarReach) return pHook;
    }
    return nullptr;
}

void CKGrpY6Hero::SpawnBonus(CKObject* a_pData, const CVector3* a_pPosition, CKObject* a_pSource) {
    // The class test here is what makes the static_cast to CKBonusData below valid.
    if (IsEventMode() || !a_pData || !a_pPosition || !a_pData->IsKindOf(CKBonusData::kClassId)) return;
    CKSrvBonusBase* pBonus = CKSrvBonusBase::Get();
    if (!pBonus) return;
    // The bonuses fly out the way the hero that earned them faces.
    static const CVector3 s_Ahead{0.0f, 0.0f, 1.0f};
    // A source that is null or not a hero sends the bonuses along +z.
    const CVector3* pDirection = &s_Ahead;
    if (a_pSource && a_pSource->IsKindOf(CKHkY6Hero::kClassId))
        pDirection = &static_cast<CKHkY6Hero*>(a_pSource)->m_Facing;
    pBonus->DistributeBonusAt(static_cast<CKBonusData*>(a_pData), a_pPosition, pDirection);
}

// This and the next two spawners differ only in the data they pass. A data field that is null
// spawns nothing, because SpawnBonus refuses it.
void CKGrpY6Hero::SpawnComboBonus(const CVector3* a_pPosition, CKObject* a_pSource) {
    SpawnBonus(m_pComboBonus, a_pPosition, a_pSource);
}

void CKGrpY6Hero::SpawnStrikeBonus(const CVector3* a_pPosition, CKObject* a_pSource) {
    SpawnBonus(m_pStrikeBonus, a_pPosition, a_pSource);
}

void CKGrpY6Hero::SpawnManagerBonus(const CVector3* a_pPosition, CKObject* a_pSource) {
    SpawnBonus(m_pManagerBonus, a_pPosition, a_pSource);
}

// ---------------------------------------------------------------- twister prompts

bool CKGrpY6Hero::CanHeroStartTwister(CKHkY6Hero* a_pHero) { return a_pHero && a_pHero->CanStartTwister(true); }

bool CKGrpY6Hero::IsInsidePassZone(CKHkY6Hero* a_pHero) {
    const CKHkY6PassManager* pManager = CKHkY6PassManager::Of(m_pPassManager);
    return pManager && a_pHero && pManager->IsInsideAnyZone(a_pHero);
}

// Both story slots must be filled and able to start. One hero alone never brings up the start
// prompt.
bool CKGrpY6Hero::CanHeroesStartTwister() {
    CKHkY6Hero* pFirst = GetHero(0);
    CKHkY6Hero* pSecond = GetHero(1);
    return pFirst && pSecond && CanHeroStartTwister(pFirst) && CanHeroStartTwister(pSecond);
}

bool CKGrpY6Hero::AreHeroesInTwister() {
    CKHkY6Hero* pFirst = GetHero(0);
    CKHkY6Hero* pSecond = GetHero(1);
    return pFirst && pSecond && pFirst->m_ui8ActionState == kActionTwister &&
           pSecond->m_ui8ActionState == kActionTwister;
}

// a_pfX must have room for a_ui8Steps floats, and zero steps write nothing. With the row at 100
// and a spacing of 20, three icons start at 100 - 20 = 80 and give 80, 100, 120. Four start at 100
// - 40 + 10 = 70 and give 70, 90, 110, 130.
void CKGrpY6Hero::LayOutIcons(uint8_t a_ui8Steps, float* a_pfX) const {
    // The row is centred on the row's x: an even count puts the centre between two icons.
    float fX = m_fIconRowX - static_cast<float>(a_ui8Steps / 2) * m_fIconSpacing;
    if (a_ui8Steps % 2 == 0) fX += m_fIconSpacing * 0.5f;
    for (uint8_t i = 0; i < a_ui8Steps; ++i, fX += m_fIconSpacing) a_pfX[i] = fX;
}

namespace {

// A node of the data's pool, owned by the group, shown at (x, y, 0) on the screen; null
// when the pool has no free node this frame.
CKFxNodeInterface* ShowIcon(CKObject* a_pData, void* a_pOwner, float a_fX, float a_fY) {
    auto* pData = dynamic_cast<CKFxDataInterface*>(a_pData);
    if (!pData) return nullptr;
    CKFxNodeInterface* pNode = BorrowFxNode(pData, a_pOwner, true);
    // A node that is not an input icon is still returned, only without being placed, so the caller
    // can stop it later.
    if (auto* pIcon = dynamic_cast<CKInputIconNodeInterface*>(pNode)) {
        CMatrix place;
        place.SetIdentity();
        place.m_Pos = CVector3{a_fX, a_fY, 0.0f};
        pIcon->SetTransform(&place);
    }
    return pNode;
}

}  // namespace

// Brings the icons in line with the heroes' state and can be called repeatedly: a slot that holds
// a node is left alone, and an empty one is tried again on the next call.
void CKGrpY6Hero::UpdateTwisterPrompts() {
    const bool bStart = CanHeroesStartTwister();
    if (bStart) {
        // Without a sequential input block the count stays at -1, which the clamp below turns into
        // no icons.
        int32_t i32Steps = -1;
        if (auto* pSequence = dynamic_cast<CKInputBlockSequential*>(m_pInputBlockA))
            pSequence->ComputeStepCount(&i32Steps, 0);
        // Four icons at most: a longer sequence shows its first four steps.
        const uint8_t ui8Steps = static_cast<uint8_t>(i32Steps < 0 ? 0 : i32Steps > kIconSteps ? kIconSteps : i32Steps);
        float afX[kIconSteps];
        LayOutIcons(ui8Steps, afX);
        for (uint8_t i = 0; i < ui8Steps; ++i)
            if (!m_apIconNodes[i]) m_apIconNodes[i] = ShowIcon(m_apIconData[i], this, afX[i], m_fIconRowY);
    } else {
        HideStartIcons();
    }
    const bool bRunning = AreHeroesInTwister();
    if (bRunning) {
        if (!m_pTwisterIconNode) m_pTwisterIconNode = ShowIcon(m_pTwisterIconData, this, m_fIconRowX, m_fIconRowY);
    } else {
        HideTwisterIcon();
    }
    // The start prompt claims the button with value 0 and the running twister with value 2. The
    // twister's claim comes second when both are made in one call.
    if (bStart) ClaimInteraction(this, 0, 0);
    // While the twister has time left the button is the twister's.
    if (bRunning && m_pTwisterComponent &&
        m_pTwisterComponent->GetDuration() >= m_pTwisterComponent->GetRunningTime())
        ClaimInteraction(this, 2, 0);
}

void CKGrpY6Hero::HideStartIcons() {
    // The loop takes each slot by reference so that clearing it reaches the array. An emptied slot
    // lets the next prompt borrow a node again and makes a repeated call harmless.
    for (CKFxNodeInterface*& pNode : m_apIconNodes) {
        if (pNode) pNode->Stop(this);
        pNode = nullptr;
    }
}

void CKGrpY6Hero::HideTwisterIcon() {
    // Stop gets the group because the node was borrowed with the group as owner.
    if (m_pTwisterIconNode) m_pTwisterIconNode->Stop(this);
    m_pTwisterIconNode = nullptr;
}
