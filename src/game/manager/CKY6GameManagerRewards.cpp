// The game manager's running counters: lives, coins, kills and the rewards of bonuses,
// the coin multiplier, the bar gauge and the potion bar, and how the in-game pages show
// them. The counters change even where the level has no page to show them.
#include <algorithm>
#include <cstdio>

#include "core/loc/CLocManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/structure/CKGameStructure.h"
#include "game/displays/CKY6InGameInterfaceCenter.h"
#include "game/displays/CKY6InGameInterfaceLeft.h"
#include "game/displays/CKY6InGameInterfaceRight.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6GameLevel.h"
#include "game/structure/CKY6Player.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/level/CKGrpY6LevelPotion.h"

// Named, so that the batch this file is compiled with cannot meet its helpers.
namespace y6_rewards {

// The page of that display, null when the level has none.
template <class Page>
Page* DisplayOf(const CKY6GameManager* a_pGame) {
    // The cast gives null both for an empty slot and for a slot holding another class of page, so
    // callers need just one null test. Each page class names its own slot through kDisplayIndex.
    return dynamic_cast<Page*>(a_pGame->m_pDisplays[Page::kDisplayIndex]);
}
CKY6InGameInterfaceCenter* Center(const CKY6GameManager* a_pGame) {
    return DisplayOf<CKY6InGameInterfaceCenter>(a_pGame);
}
CKY6InGameInterfaceLeft* Left(const CKY6GameManager* a_pGame) { return DisplayOf<CKY6InGameInterfaceLeft>(a_pGame); }
CKY6InGameInterfaceRight* Right(const CKY6GameManager* a_pGame) { return DisplayOf<CKY6InGameInterfaceRight>(a_pGame); }
// A full scale of zero gives 0 instead of a division by zero. The result is not clamped: 150 on a
// scale of 100 gives 1.5.
float FractionOf(float a_fValue, float a_fFullScale) { return a_fFullScale != 0.0f ? a_fValue / a_fFullScale : 0.0f; }

}  // namespace y6_rewards


// ---------------------------------------------------------------------------------------
// Lives

uint8_t CKY6GameManager::GetLives() { return m_pCurrentPlayer ? m_pCurrentPlayer->m_ui8Lives : 0; }

// The ceiling for every gain of lives is the player's m_ui8StartLives, which AddLifePiece raises.
uint8_t CKY6GameManager::GetMaxLives() { return m_pCurrentPlayer ? m_pCurrentPlayer->m_ui8StartLives : 0; }

// The sum is made in int, because a uint8_t could wrap past 255. A gain that would pass the
// maximum stops there and returns before the event is signalled: with a maximum of 4, going from 3
// by 1 signals, while going from 3 by 2 ends at 4 without a signal. A negative count cannot take
// the lives below 0.
void CKY6GameManager::GainLives(int a_iCount) {
    if (!m_pCurrentPlayer) return;
    const int iLives = int(m_pCurrentPlayer->m_ui8Lives) + a_iCount;
    if (iLives > GetMaxLives()) {
        m_pCurrentPlayer->m_ui8Lives = GetMaxLives();
        return;
    }
    m_pCurrentPlayer->m_ui8Lives = static_cast<uint8_t>(std::max(iLives, 0));
    m_GameEvents[kLivesGainedEvents].Signal(this);
}

// FLAG_BIT7 blocks the loss altogether, display included. Otherwise the count stops at 0: losing 3
// of 2 lives leaves 0, where the bare result of -1 would be stored as 255. No event is signalled
// here, so a caller that must react to the last life has to read GetLives afterwards.
void CKY6GameManager::LoseLives(int a_iCount, bool a_bShow) {
    if ((m_ui32Flags & FLAG_BIT7) || !m_pCurrentPlayer) return;
    m_pCurrentPlayer->m_ui8Lives = static_cast<uint8_t>(std::max(0, int(m_pCurrentPlayer->m_ui8Lives) - a_iCount));
    if (a_bShow) ShowLifeCounter();
}

// Unlike GainLives, this signals the event even when the player is already at the maximum or there
// is no player, so the event does not prove that the count rose.
void CKY6GameManager::GainOneLife() {
    ShowCounters();
    if (m_pCurrentPlayer)
        m_pCurrentPlayer->m_ui8Lives =
            static_cast<uint8_t>(std::min(int(m_pCurrentPlayer->m_ui8Lives) + 1, int(m_pCurrentPlayer->m_ui8StartLives)));
    m_GameEvents[kLivesGainedEvents].Signal(this);
    if (CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this)) pLeft->ShowHearts(false, true);
}

// The ceiling is raised first, then RefillLives runs, and the hearts come last, so the left page
// is asked to show them after both steps. A piece taken at kMaxStartLives leaves the ceiling alone
// but still goes through the refill and shows the full text.
void CKY6GameManager::AddLifePiece() {
    ShowCounters();
    if (!m_pCurrentPlayer) return;
    CKY6Player& rPlayer = *m_pCurrentPlayer;
    rPlayer.m_ui8StartLives = static_cast<uint8_t>(std::min(int(rPlayer.m_ui8StartLives) + 1, int(kMaxStartLives)));
    if (CKY6InGameInterfaceCenter* pCenter = y6_rewards::Center(this)) {
        if (rPlayer.m_ui8StartLives < kMaxStartLives) {
            char szDetail[32];
            // Pieces are counted from kLifePieceBase: with a base of 4, a ceiling of 5 would read
            // "1/4". Two ints, the slash and the terminator need at most 24 characters, so the
            // buffer of 32 cannot cut the text.
            std::snprintf(szDetail, sizeof(szDetail), "%d/%d", int(rPlayer.m_ui8StartLives) - kLifePieceBase,
                          int(kLifePieceBase));
            pCenter->ShowMessage(GetManagerText(kLifePieceText), szDetail);
        } else {
            pCenter->ShowMessage(GetManagerText(kLifeFullText), "");
        }
    }
    rPlayer.RefillLives();
    if (CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this)) pLeft->ShowHearts(false, true);
}

void CKY6GameManager::ShowLifeCounter() {
    ShowCounters();
    if (CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this)) pLeft->ShowHearts(true, false);
}

void CKY6GameManager::FlashLifeCounter() {
    // The show time is set here directly, replacing whatever was left of it, where ShowLifeCounter
    // goes through ShowCounters.
    m_fCounterShowTime = kFlashCounterTime;
    if (CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this)) pLeft->ShowHearts(false, false);
}

// ---------------------------------------------------------------------------------------
// Coins and kills

int32_t CKY6GameManager::GetCoins() { return m_pCurrentPlayer ? m_pCurrentPlayer->m_i32Coins : 0; }

// True means the coins have left the player, whether or not a page could show it, so goods should
// be handed over only on true. A negative amount is refused because subtracting it would add
// coins. An amount equal to the balance passes and leaves 0. The running total m_i32CoinsTotal is
// not lowered.
bool CKY6GameManager::SpendCoins(int32_t a_i32Amount, const CVector3* a_pTarget) {
    if (!m_pCurrentPlayer || a_i32Amount < 0) return false;
    CKY6InGameInterfaceRight* pRight = y6_rewards::Right(this);
    if (m_pCurrentPlayer->m_i32Coins < a_i32Amount) {
        // Too few coins: the counter shows what there is, and nothing is spent.
        if (pRight) {
            ShowCounters();
            pRight->ShowCoins();
        }
        return false;
    }
    m_pCurrentPlayer->m_i32Coins -= a_i32Amount;
    if (pRight) {
        // The target goes in before the amount, so it is already in place when the page takes the
        // spent coins.
        pRight->SetSpendTarget(a_pTarget);
        pRight->AddSpentCoins(a_i32Amount, m_fCoinEffectInterval);
    }
    return true;
}

// The result tells whether there was a right page to take the coins, not whether a player received
// them. The amount is added as given; the multiplier used by CollectCoin is not applied.
bool CKY6GameManager::AddCoins(int32_t a_i32Amount, int32_t a_i32Kind) {
    if (m_pCurrentPlayer) {
        m_pCurrentPlayer->m_i32Coins += a_i32Amount;
        m_pCurrentPlayer->m_i32CoinsTotal += a_i32Amount;
    }
    CKY6InGameInterfaceRight* pRight = y6_rewards::Right(this);
    if (pRight) pRight->AddKindCoins(a_i32Kind, a_i32Amount, m_fCoinEffectInterval);
    return pRight != nullptr;
}

// Returns the player's new running total, not the number just added; a count of 0 therefore reads
// the total without changing it.
int32_t CKY6GameManager::AddKills(int32_t a_i32Count) {
    if (!m_pCurrentPlayer) return 0;
    m_pCurrentPlayer->m_i32EnemiesBeaten += a_i32Count;
    return m_pCurrentPlayer->m_i32EnemiesBeaten;
}

void CKY6GameManager::SetEnemyCount(int32_t a_i32Count) {
    // An unchanged count ends here, so repeated calls with the same number do not refresh the
    // page.
    if (a_i32Count == m_i32EnemyCount) return;
    m_i32EnemyCount = a_i32Count;
    if (CKY6InGameInterfaceCenter* pCenter = y6_rewards::Center(this)) pCenter->RefreshEnemyCount();
}

void CKY6GameManager::CollectCoin() {
    ShowCounters();
    // A multiplier of 0 means that none is running, and the coin counts 1; at 3 it counts 3.
    // Balance and total grow by the same gain, and they drift apart only through spending.
    const int32_t i32Gain = m_i32CoinMultiplier != 0 ? m_i32CoinMultiplier : 1;
    if (m_pCurrentPlayer) {
        m_pCurrentPlayer->m_i32Coins += i32Gain;
        m_pCurrentPlayer->m_i32CoinsTotal += i32Gain;
    }
    if (CKY6InGameInterfaceRight* pRight = y6_rewards::Right(this)) pRight->ShowCoins();
}

// A bonus taken while another runs is added to it, and the full time starts again for the sum: 3
// followed by 10 makes each coin count 13, not 30.
void CKY6GameManager::StartCoinMultiplier(int32_t a_i32Amount) {
    m_fMultiplierTime = m_fMultiplierDuration;
    m_i32CoinMultiplier += a_i32Amount;
    if (CKY6InGameInterfaceRight* pRight = y6_rewards::Right(this)) pRight->ShowMultiplier();
}

void CKY6GameManager::StepPlayCounters(float a_fFrameTime) {
    // The power meters, combos and hit counter come with their displays.
    UpdatePotionDisplay();
    StepCoinMultiplier(a_fFrameTime);
}

// The first test leaves when no multiplier is running, so the ending below happens once per run
// and not on each step. With 0.01 s left, a step of 0.016 s passes zero; the time is set to
// exactly 0 and the whole sum is dropped, not just the bonus added last.
void CKY6GameManager::StepCoinMultiplier(float a_fFrameTime) {
    if (m_fMultiplierTime <= 0.0f) return;
    m_fMultiplierTime -= a_fFrameTime;
    if (m_fMultiplierTime > 0.0f) return;
    m_fMultiplierTime = 0.0f;
    m_i32CoinMultiplier = 0;
    if (CKY6InGameInterfaceRight* pRight = y6_rewards::Right(this)) {
        ShowCounters();
        pRight->HideMultiplier();
    }
}

void CKY6GameManager::LaunchCoins(int32_t a_i32Count, float a_fX, float a_fY) {
    if (CKY6InGameInterfaceRight* pRight = y6_rewards::Right(this)) pRight->LaunchCoinBurst(a_i32Count, a_fX, a_fY);
}

void CKY6GameManager::FlashCoinCounter() {
    m_fCounterShowTime = kFlashCounterTime;
    if (CKY6InGameInterfaceRight* pRight = y6_rewards::Right(this)) pRight->ShowCoins();
}

// ---------------------------------------------------------------------------------------
// Claims and rewards

void CKY6GameManager::ShowClaimPrompt(CKObject* a_pText, int32_t a_i32Number, int a_iPlayer) {
    if (!a_pText) return;
    // Any player number other than 1 is shown as player 0.
    if (CKY6InGameInterfaceCenter* pCenter = y6_rewards::Center(this)) pCenter->ShowActionPrompt(a_pText, a_iPlayer == 1 ? 1 : 0);
    if (CLocManager* pLoc = CLocManager::GetInstance())
        pLoc->SetTextVariableAt(m_TextVariables[kClaimTextVariable], a_i32Number);
}

void CKY6GameManager::HideClaimPrompt() {
    if (CKY6InGameInterfaceCenter* pCenter = y6_rewards::Center(this)) pCenter->HideActionPrompt();
}

void CKY6GameManager::GiveReward(CKObject* a_pBonus, int32_t, int32_t a_i32Kind) {
    CKBeaconHandle beacon;
    const auto* pBonus = dynamic_cast<const CKHkBasicBonus*>(a_pBonus);
    if (pBonus) beacon = CKBeaconHandle::FromWords(pBonus->m_aui16Beacon);
    CKObject* pCurrent = m_pGameStructure ? m_pGameStructure->GetCurrentGameLevel() : nullptr;
    // A missing structure, a missing level and a level of another class all end as null here. The
    // reward is still given then; only the TakeItem call, which passes the bonus's beacon to the
    // level, is skipped.
    CKY6GameLevel* pLevel = dynamic_cast<CKY6GameLevel*>(pCurrent);
    switch (a_i32Kind) {
        case 1: CollectCoin(); break;
        case 2:
            // Each coin goes through CollectCoin, so a running multiplier counts for every one: at
            // 3 the rain brings 3 times kCoinRain.
            for (int32_t i = 0; i < kCoinRain; ++i) CollectCoin();
            break;
        case 3: StartCoinMultiplier(3); break;
        case 4: StartCoinMultiplier(10); break;
        case 5: GainOneLife(); break;
        case 6:
            if (CKGrpY6LevelPotion* pPotion = GetLevelPotionGroup()) pPotion->Start();
            break;
        case 7:
            if (pLevel && a_pBonus) pLevel->TakeItem2(beacon);
            AddLifePiece();
            break;
        case 8:
            if (pLevel) pLevel->TakeItem1(beacon);
            RequestMeterRefill();
            break;
        case 9:
            if (pLevel) pLevel->TakeItem3(beacon);
            ShowEnergyReward();
            break;
        default: break;
    }
}

void CKY6GameManager::RequestMeterRefill() {
    // The request is recorded before the hero group is looked up, so it stands even without a
    // group. The loop below only decides whose gauge is shown.
    m_bMeterRefillPending = 1;
    ShowCounters();
    CKHeroGroupInterface* pGroup = GetHeroGroupInterface(this);
    if (!pGroup) return;
    const bool bEventMode = pGroup->IsEventMode();
    for (int iPlayer = 1; iPlayer >= 0; --iPlayer) {
        // In event mode the player number is first translated to a hero number: if player 0 has
        // hero 2, hero 2 is tested for being leader, but the gauge shown is still that of player
        // 0.
        CKHeroInterface* pHero = pGroup->GetHero(bEventMode ? m_ui8HeroOfPlayer[iPlayer] : iPlayer);
        if (pHero && pHero->IsLeader()) ShowSkillGaugeOfPlayer(iPlayer);
    }
}

void CKY6GameManager::ShowSkillGaugeOfPlayer(int a_iPlayer) {
    // The range check protects the shift below: player 0 sets 0x10 and player 1 sets 0x20, while
    // any other number would touch unrelated flags.
    if (a_iPlayer < 0 || a_iPlayer > 1) return;
    ShowCounters();
    // Bits 4 and 5: the players' meter gauges are shown.
    m_ui32Flags2 |= 1u << (4 + a_iPlayer);
    if (a_iPlayer == 0) {
        if (CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this)) pLeft->ShowSkillGauge();
    } else if (CKY6InGameInterfaceRight* pRight = y6_rewards::Right(this)) {
        pRight->ShowSkillGauge();
    }
}

void CKY6GameManager::ShowEnergyReward() {
    m_GameEvents[kEnergyEvents].Signal(this);
    ShowCounters();
    if (CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this)) pLeft->ShowEnergyGauge();
}

// ---------------------------------------------------------------------------------------
// The bar gauge

float CKY6GameManager::GetGaugeCapacity(uint8_t a_ui8Level) const {
    // With a base of 10 and a step of 5, levels 0 to 4 give 10, 15, 20, 30 and 40. Level 1 needs
    // its own case, since the last formula would give it the bare base.
    if (a_ui8Level == 0) return m_fGaugeBase;
    if (a_ui8Level == 1) return m_fGaugeBase + m_fGaugeStep;
    return m_fGaugeBase + 2.0f * float(a_ui8Level - 1) * m_fGaugeStep;
}

void CKY6GameManager::UpdateGaugeCapacity() {
    // m_fGaugeValue holds the capacity, not the current fill. The other gauge methods read 0 or
    // less as having no gauge, so this must run again whenever the skill level changes, as
    // RaiseSkillB does.
    m_fGaugeValue = GetGaugeCapacity(m_pCurrentPlayer ? m_pCurrentPlayer->GetSkillB() : 0);
    if (CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this)) pLeft->SetBarGaugeFrame(y6_rewards::FractionOf(m_fGaugeValue, m_fGaugeFullScale));
}

void CKY6GameManager::ShowBarGauge(int a_iMode, int a_iPlayer) {
    // The gauge belongs to index 0, or in event mode to the hero of player 0. Requests for another
    // index or mode are dropped.
    const int iLeaderPlayer = IsEventMode() ? m_ui8HeroOfPlayer[0] : 0;
    if (a_iMode != 0 || a_iPlayer != iLeaderPlayer || m_fGaugeValue <= 0.0f) return;
    if (CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this)) pLeft->SetBarGaugeShown(true);
}

void CKY6GameManager::HideBarGauge(int, CKObject* a_pObject) {
    // Only a call without an object hides the gauge.
    if (a_pObject) return;
    if (CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this)) pLeft->SetBarGaugeShown(false);
}

void CKY6GameManager::SetBarGauge(int a_iMode, float a_fValue) {
    if (a_iMode != 0 || m_fGaugeValue <= 0.0f) return;
    CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this);
    if (!pLeft) return;
    // Fill and frame are fractions of the same full scale, so they can be compared: at a scale of
    // 100, a capacity of 50 and a value of 25 give a frame of 0.5 and a fill of 0.25. The low mark
    // compares the raw value with the threshold, not the fraction.
    pLeft->SetBarGaugeFill(y6_rewards::FractionOf(a_fValue, m_fGaugeFullScale));
    pLeft->SetBarGaugeLow(a_fValue <= m_fGaugeThreshold);
}

void CKY6GameManager::SetBarGauge(uint8_t a_ui8Gauge, uint8_t a_ui8Hero, float a_fValue) {
    const int iLeaderPlayer = IsEventMode() ? m_ui8HeroOfPlayer[0] : 0;
    if (a_ui8Hero == iLeaderPlayer) SetBarGauge(int(a_ui8Gauge), a_fValue);
}

void CKY6GameManager::RaiseSkillB() {
    if (!m_pCurrentPlayer) return;
    CKY6Player& rPlayer = *m_pCurrentPlayer;
    // The level stops at m_ui8MaxSkillB; raising it again there changes nothing but still shows
    // the full text.
    rPlayer.m_ui8SkillB = static_cast<uint8_t>(std::min(int(rPlayer.m_ui8SkillB) + 1, int(m_ui8MaxSkillB)));
    // The frame follows the new capacity.
    UpdateGaugeCapacity();
    CKY6InGameInterfaceCenter* pCenter = y6_rewards::Center(this);
    if (!pCenter) return;
    if (rPlayer.m_ui8SkillB < m_ui8MaxSkillB) {
        char szDetail[32];
        std::snprintf(szDetail, sizeof(szDetail), "%d/%d", int(rPlayer.m_ui8SkillB), int(m_ui8MaxSkillB));
        pCenter->ShowMessage(GetManagerText(kSkillText), szDetail);
    } else {
        pCenter->ShowMessage(GetManagerText(kSkillFullText), "");
    }
}

// ---------------------------------------------------------------------------------------
// The potion bar

void CKY6GameManager::UpdatePotionDisplay() {
    const CKGrpY6LevelPotion* pPotion = GetLevelPotionGroup();
    CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this);
    if (!pPotion || !pPotion->IsActive() || !pLeft) return;
    // The bar runs down as the potion advances: a progress of 0.25 leaves it 0.75 full.
    pLeft->SetPotionFill(1.0f - pPotion->GetProgress());
    pLeft->ShowPotion(false);
}

void CKY6GameManager::ShowPotionDisplay() {
    if (CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this)) pLeft->ShowPotion(true);
}

void CKY6GameManager::HidePotionDisplay() {
    if (CKY6InGameInterfaceLeft* pLeft = y6_rewards::Left(this)) pLeft->HidePotion();
}
