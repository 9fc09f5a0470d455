// The game manager's counters: lives, coins and kills, the rewards of bonuses, the coin
// multiplier, the bar gauge and the potion bar, the special mode the level potion gives, and
// what the in-game pages are told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "game/displays/CKY6InGameInterfaceCenter.h"
#include "game/displays/CKY6InGameInterfaceLeft.h"
#include "game/displays/CKY6InGameInterfaceRight.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6Player.h"
#include "gameplay/level/CKGrpY6LevelPotion.h"
#include "support/core/RecordingTriggers.h"
#include "support/devices/InputFakes.h"

// Named, so that the batch this file is compiled with cannot meet its helpers.
namespace rewards_test {

// Every call a page was given, as text.
using Calls = std::vector<std::string>;

// Wraps one of the in-game page classes so that the overridden calls append a line of text to a
// list the pages share. Because the list is shared, a test can check the order of calls across
// pages as well as their arguments.
template <class Base>
class RecordingPage : public Base {
public:
    explicit RecordingPage(Calls* a_pCalls) : m_pCalls(a_pCalls) {}
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2060; }
    // Replaces the page's own frame step, so nothing but the manager's calls can add to the list.
    uint8_t OnFrame(int, uint8_t) override { return 0; }
    const char* GetPageName() override { return "Page"; }
    uint8_t GetResult() override { return 0; }
    void Add(const std::string& a_Call) { m_pCalls->push_back(a_Call); }
    // Borrowed from the fixture, so the list has to outlive the page.
    Calls* m_pCalls;
};

class Center : public RecordingPage<CKY6InGameInterfaceCenter> {
public:
    using RecordingPage::RecordingPage;
    void RefreshEnemyCount() override { Add("center.enemies"); }
    // The text itself is not recorded, only whether it was null, which is then marked by " null"
    // after the player.
    void ShowActionPrompt(CKObject* a_pText, int a_iPlayer) override {
        Add("center.prompt " + std::to_string(a_iPlayer) + (a_pText ? "" : " null"));
    }
    void HideActionPrompt() override { Add("center.hidePrompt"); }
    // The detail is appended to a std::string, so a message without detail must come with an empty
    // string, not null. The quotes make that case visible as ''.
    void ShowMessage(CKObject* a_pText, const char* a_szDetail) override {
        m_pShownText = a_pText;
        Add(std::string("center.message '") + a_szDetail + "'");
    }
    // The text of the latest message. Clearing the call list leaves it as it is.
    CKObject* m_pShownText = nullptr;
};

class Left : public RecordingPage<CKY6InGameInterfaceLeft> {
public:
    using RecordingPage::RecordingPage;
    // Writes two digits, lost then gained: "left.hearts 10" is a loss and "left.hearts 01" a gain.
    void ShowHearts(bool a_bLost, bool a_bGained) override {
        Add("left.hearts " + std::to_string(a_bLost) + std::to_string(a_bGained));
    }
    void ShowEnergyGauge() override { Add("left.energy"); }
    void ShowSkillGauge() override { Add("left.skill"); }
    void SetBarGaugeShown(bool a_bShown) override { Add("left.gauge " + std::to_string(a_bShown)); }
    // std::to_string writes a float with six decimals, so a quarter is expected as "0.250000" in
    // the tests.
    void SetBarGaugeFrame(float a_fFraction) override { Add("left.frame " + std::to_string(a_fFraction)); }
    void SetBarGaugeFill(float a_fFraction) override { Add("left.fill " + std::to_string(a_fFraction)); }
    void SetBarGaugeLow(bool a_bLow) override { Add("left.low " + std::to_string(a_bLow)); }
    void SetPotionFill(float a_fFraction) override { Add("left.potion " + std::to_string(a_fFraction)); }
    void ShowPotion(bool a_bMark) override { Add("left.showPotion " + std::to_string(a_bMark)); }
    void HidePotion() override { Add("left.hidePotion"); }
};

class Right : public RecordingPage<CKY6InGameInterfaceRight> {
public:
    using RecordingPage::RecordingPage;
    void ShowCoins() override { Add("right.coins"); }
    // Only the presence of a target is recorded, not its coordinates.
    void SetSpendTarget(const CVector3* a_pTarget) override { Add(a_pTarget ? "right.target" : "right.noTarget"); }
    void AddSpentCoins(int32_t a_i32Amount, float a_fTime) override {
        Add("right.spent " + std::to_string(a_i32Amount) + " " + std::to_string(a_fTime));
    }
    void AddKindCoins(int32_t a_i32Kind, int32_t a_i32Amount, float a_fTime) override {
        Add("right.kind " + std::to_string(a_i32Kind) + " " + std::to_string(a_i32Amount) + " " + std::to_string(a_fTime));
    }
    void ShowMultiplier() override { Add("right.multiplier"); }
    void HideMultiplier() override { Add("right.hideMultiplier"); }
    void LaunchCoinBurst(int32_t a_i32Count, float, float) override { Add("right.burst " + std::to_string(a_i32Count)); }
    void ShowSkillGauge() override { Add("right.skill"); }
};

// Runs a real manager on a bare player, with recording pages and a recording trigger service
// around it. The manager only borrows all of these, so TearDown takes them away before releasing
// it.
class GameManagerRewardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trigger service is global, so the previous one is kept and put back once the manager
        // has shut down.
        m_pOldTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        m_Manager.Init();
        m_Manager.m_pCurrentPlayer = &m_Player;
        // Five of twelve lives leaves room to see both a gain and a loss before either limit is
        // reached.
        m_Player.m_ui8Lives = 5;
        m_Player.m_ui8StartLives = 12;
        m_Player.m_i32Coins = 0;
        m_Player.m_i32CoinsTotal = 0;
        m_Player.m_i32EnemiesBeaten = 0;
        m_Player.m_ui8SkillB = 0;
        // Every game event list has one entry, so that it can fire.
        for (CKEventList& rList : m_Manager.m_GameEvents) {
            // All lists share the address of one fixture member, which holds null: the tests count
            // signals per list, and what the entry points to plays no part.
            rList.m_ppEntries = &m_pEntry;
            rList.m_ui32Count = 1;
        }
        // These durations come back as expected values: 4 when the counters are shown, 10 when a
        // multiplier starts, and 0.25 as "0.250000" in the coin calls.
        m_Manager.m_fCounterShowDuration = 4.0f;
        m_Manager.m_fMultiplierDuration = 10.0f;
        m_Manager.m_fCoinEffectInterval = 0.25f;
        Attach(true);
    }
    void TearDown() override {
        // The lists point into the fixture, so they are emptied before the manager is released.
        for (CKEventList& rList : m_Manager.m_GameEvents) rList = CKEventList();
        Attach(false);
        m_Manager.m_pTexts = nullptr;
        m_Manager.m_pCurrentPlayer = nullptr;
        m_Manager.Release();
        m_Manager.Shutdown();
        CKYellowPages::SetSrvTrigger(m_pOldTriggers);
    }
    // The slot order is fixed: 0 centre, 1 left, 2 right. Passing false empties all three, which
    // is how the tests check that the counters work without pages.
    void Attach(bool a_bPages) {
        m_Manager.m_pDisplays[0] = a_bPages ? &m_Center : nullptr;
        m_Manager.m_pDisplays[1] = a_bPages ? &m_Left : nullptr;
        m_Manager.m_pDisplays[2] = a_bPages ? &m_Right : nullptr;
    }
    // Counts the signals sent for one game event list; the tests use list 1 for lives and list 4
    // for energy.
    int Fired(int a_iList) const { return m_Triggers.Count(m_Manager.m_GameEvents[a_iList]); }

    // Declared before the pages, which take its address, and therefore destroyed after them.
    Calls m_Calls;
    Center m_Center{&m_Calls};
    Left m_Left{&m_Calls};
    Right m_Right{&m_Calls};
    testdata::RecordingTriggers m_Triggers{0};
    CKSrvTriggerInterface* m_pOldTriggers = nullptr;
    CKObject* m_pEntry = nullptr;
    CKY6Player m_Player;
    CKY6GameManager m_Manager;
};

TEST_F(GameManagerRewardsTest, EachRewardKindChangesItsCounterAndTellsItsPage) {
    const struct {
        int32_t kind;
        int32_t coins;
        int lives, startLives;
        int32_t multiplier;
        Calls calls;
        int livesEvents, energyEvents;
    } cases[] = {
        {1, 1, 5, 12, 0, {"right.coins"}, 0, 0},
        {2, 10, 5, 12, 0, Calls(10, "right.coins"), 0, 0},
        {3, 0, 5, 12, 3, {"right.multiplier"}, 0, 0},
        {4, 0, 5, 12, 10, {"right.multiplier"}, 0, 0},
        {5, 0, 6, 12, 0, {"left.hearts 01"}, 1, 0},
        {6, 0, 5, 12, 0, {}, 0, 0},  // no potion group
        {7, 0, 13, 13, 0, {"center.message '1/12'", "left.hearts 01"}, 0, 0},
        {8, 0, 5, 12, 0, {}, 0, 0},  // no hero group: no skill gauge
        {9, 0, 5, 12, 0, {"left.energy"}, 0, 1},
        {0, 0, 5, 12, 0, {}, 0, 0},
        {10, 0, 5, 12, 0, {}, 0, 0},
    };
    // The manager and player are shared by all rows, so whatever a row checks exactly is reset
    // here first. The coin total is not reset: it stands at 11 after kinds 1 and 2, hence the
    // looser >= check on it.
    for (const auto& c : cases) {
        m_Player.m_ui8Lives = 5;
        m_Player.m_ui8StartLives = 12;
        m_Player.m_i32Coins = 0;
        m_Manager.m_i32CoinMultiplier = 0;
        m_Manager.m_fCounterShowTime = 0.0f;
        m_Calls.clear();
        m_Triggers.m_Signals.clear();
        // The 77 turns up in none of the expected counters; the kind alone decides the outcome.
        m_Manager.GiveReward(nullptr, 77, c.kind);
        EXPECT_EQ(m_Player.m_i32Coins, c.coins) << "kind " << c.kind;
        EXPECT_EQ(m_Player.m_i32CoinsTotal >= c.coins, true) << "kind " << c.kind;
        EXPECT_EQ(m_Player.m_ui8Lives, c.lives) << "kind " << c.kind;
        EXPECT_EQ(m_Player.m_ui8StartLives, c.startLives) << "kind " << c.kind;
        EXPECT_EQ(m_Manager.m_i32CoinMultiplier, c.multiplier) << "kind " << c.kind;
        EXPECT_EQ(m_Calls, c.calls) << "kind " << c.kind;
        EXPECT_EQ(Fired(1), c.livesEvents) << "kind " << c.kind;
        EXPECT_EQ(Fired(4), c.energyEvents) << "kind " << c.kind;
    }
    // No row resets this flag, so it still holds after the kinds that follow 8.
    EXPECT_EQ(m_Manager.m_bMeterRefillPending, 1) << "kind 8 asks for the meters' refill";
}

TEST_F(GameManagerRewardsTest, CoinsFollowTheMultipliersUntilTheirTimeRunsOut) {
    m_Manager.CollectCoin();
    EXPECT_EQ(m_Player.m_i32Coins, 1) << "no multiplier: one coin";
    m_Manager.GiveReward(nullptr, 0, 3);
    // The second multiplier adds to the first, 3 + 10 = 13, while the time starts again at 10
    // instead of growing to 20. The next coin therefore counts 13, taking 1 to 14.
    m_Manager.GiveReward(nullptr, 0, 4);
    EXPECT_EQ(m_Manager.m_fMultiplierTime, 10.0f);
    m_Manager.CollectCoin();
    EXPECT_EQ(m_Player.m_i32Coins, 14);
    // Leaves 4 of the 10 seconds. The multiplier does not fade with time, so the next coin is
    // again worth 13: 14 + 13 = 27.
    m_Manager.StepCoinMultiplier(6.0f);
    m_Manager.CollectCoin();
    EXPECT_EQ(m_Player.m_i32Coins, 27) << "still running";
    m_Calls.clear();
    // Zeroed so that the 4.0 checked below can only come from the multiplier's end.
    m_Manager.m_fCounterShowTime = 0.0f;
    // Takes exactly the time that is left: reaching zero is enough to end the multiplier, without
    // going below it.
    m_Manager.StepCoinMultiplier(4.0f);
    EXPECT_EQ(m_Manager.m_fMultiplierTime, 0.0f);
    EXPECT_EQ(m_Manager.m_i32CoinMultiplier, 0);
    EXPECT_EQ(m_Calls, Calls{"right.hideMultiplier"});
    EXPECT_EQ(m_Manager.m_fCounterShowTime, 4.0f) << "the counters come on screen";
    m_Manager.CollectCoin();
    EXPECT_EQ(m_Player.m_i32Coins, 28);
    EXPECT_EQ(m_Player.m_i32CoinsTotal, 28);
    m_Calls.clear();
    // With no time left the step returns without effect; otherwise the page would be told to hide
    // the multiplier again.
    m_Manager.StepCoinMultiplier(1.0f);
    EXPECT_TRUE(m_Calls.empty()) << "nothing runs";

    // Without the page the multiplier still runs out.
    Attach(false);
    m_Manager.StartCoinMultiplier(3);
    // Steps past the 10 second duration, so the end must also be caught when a long frame jumps
    // over it.
    m_Manager.StepCoinMultiplier(11.0f);
    EXPECT_EQ(m_Manager.m_i32CoinMultiplier, 0);
}

TEST_F(GameManagerRewardsTest, LivesStayBetweenNoneAndTheStartingLives) {
    m_Manager.GainLives(3);
    EXPECT_EQ(m_Player.m_ui8Lives, 8);
    EXPECT_EQ(Fired(1), 1);
    // 8 + 4 would be the full 12, so this gain still counts whole and fires its event; the next
    // one has no room left.
    m_Manager.GainLives(4);
    EXPECT_EQ(m_Player.m_ui8Lives, 12) << "up to the starting lives";
    EXPECT_EQ(Fired(1), 2);
    m_Manager.GainLives(1);
    EXPECT_EQ(m_Player.m_ui8Lives, 12) << "capped";
    EXPECT_EQ(Fired(1), 2) << "a capped gain fires nothing";
    EXPECT_EQ(m_Manager.GetLives(), 12);
    EXPECT_EQ(m_Manager.GetMaxLives(), 12);

    m_Calls.clear();
    // The count is an unsigned byte, so 12 - 20 has to be stopped at 0 before it is stored; it
    // would otherwise wrap to 248.
    m_Manager.LoseLives(20, true);
    EXPECT_EQ(m_Player.m_ui8Lives, 0) << "not below none";
    EXPECT_EQ(m_Calls, Calls{"left.hearts 10"});
    m_Player.m_ui8Lives = 4;
    m_Manager.m_ui32Flags |= CKCommonGameManager::FLAG_BIT7;
    m_Manager.LoseLives(2, true);
    EXPECT_EQ(m_Player.m_ui8Lives, 4) << "lives are kept while bit 7 is set";
    m_Manager.m_ui32Flags &= ~CKCommonGameManager::FLAG_BIT7;
    m_Calls.clear();
    // With false as the second argument the life is still lost, 4 to 3, but the hearts are not
    // shown.
    m_Manager.LoseLives(1, false);
    EXPECT_EQ(m_Player.m_ui8Lives, 3);
    EXPECT_TRUE(m_Calls.empty());
}

TEST_F(GameManagerRewardsTest, TheTwelfthLifePieceCompletesTheLivesAndSaysSo) {
    CKLocTextAccessor texts;
    CKLocText aTexts[16];
    texts.m_ppTexts = static_cast<CKObject**>(MemCalloc(16, sizeof(CKObject*)));
    texts.m_ui32Count = 16;
    for (int i = 0; i < 16; ++i) texts.m_ppTexts[i] = &aTexts[i];
    // The accessor lives only in this test, so TearDown clears the pointer before it releases the
    // manager.
    m_Manager.m_pTexts = &texts;
    // Goes one piece past the twelfth, to check that the starting lives stop at 24.
    for (int iPiece = 1; iPiece <= 13; ++iPiece) {
        m_Calls.clear();
        // Set low each time so that the refill to the new starting lives can be seen.
        m_Player.m_ui8Lives = 1;
        m_Manager.AddLifePiece();
        // Piece 1 gives 13 and piece 12 gives 24; piece 13 would give 25 and is held at 24.
        const int iStart = std::min(12 + iPiece, 24);
        EXPECT_EQ(m_Player.m_ui8StartLives, iStart) << iPiece;
        EXPECT_EQ(m_Player.m_ui8Lives, iStart) << "refilled";
        // Pieces 1 to 11 show text 13 with their count, such as '11/12'. From the twelfth on, text
        // 14 appears without one. The message is the first call because the hearts are drawn after
        // it.
        if (iStart < 24) {
            EXPECT_EQ(m_Center.m_pShownText, &aTexts[13]) << iPiece;
            EXPECT_EQ(m_Calls.front(), "center.message '" + std::to_string(iPiece) + "/12'") << iPiece;
        } else {
            EXPECT_EQ(m_Center.m_pShownText, &aTexts[14]) << iPiece;
            EXPECT_EQ(m_Calls.front(), "center.message ''") << iPiece;
        }
    }
}

TEST_F(GameManagerRewardsTest, CoinsAreSpentOnlyWhenThereAreEnough) {
    m_Player.m_i32Coins = 5;
    const CVector3 target{1.0f, 2.0f, 3.0f};
    // One coin short: nothing is taken and no target is set, but the coins are shown so that the
    // player sees why.
    EXPECT_FALSE(m_Manager.SpendCoins(6, &target));
    EXPECT_EQ(m_Player.m_i32Coins, 5);
    EXPECT_EQ(m_Calls, Calls{"right.coins"});
    EXPECT_EQ(m_Manager.m_fCounterShowTime, 4.0f);
    m_Calls.clear();
    // Spending the exact balance is allowed. The target is set before the spent coins are sent to
    // the page.
    EXPECT_TRUE(m_Manager.SpendCoins(5, &target));
    EXPECT_EQ(m_Player.m_i32Coins, 0);
    EXPECT_EQ(m_Calls, (Calls{"right.target", "right.spent 5 0.250000"}));
    // A negative amount is refused by its own check, since -1 would pass a plain comparison with
    // the balance of 0.
    EXPECT_FALSE(m_Manager.SpendCoins(-1, nullptr));

    m_Calls.clear();
    EXPECT_TRUE(m_Manager.AddCoins(7, 1));
    EXPECT_EQ(m_Player.m_i32Coins, 7);
    // The total counts coins added, not coins held: the 5 written straight into the player and
    // then spent are not in it.
    EXPECT_EQ(m_Player.m_i32CoinsTotal, 7);
    EXPECT_EQ(m_Calls, Calls{"right.kind 1 7 0.250000"});
    Attach(false);
    // The result tells whether a page took the coins, not whether they were counted: 7 + 3 = 10
    // are there to spend below.
    EXPECT_FALSE(m_Manager.AddCoins(3, 0)) << "no page to count them";
    EXPECT_EQ(m_Player.m_i32Coins, 10) << "the coins count all the same";
    EXPECT_TRUE(m_Manager.SpendCoins(10, nullptr));

    // Returns the new running total, not the amount added.
    EXPECT_EQ(m_Manager.AddKills(2), 2);
    EXPECT_EQ(m_Manager.AddKills(3), 5);
    EXPECT_EQ(m_Player.m_i32EnemiesBeaten, 5);
}

TEST_F(GameManagerRewardsTest, TheEnemyCountAndThePromptsGoToTheCentrePage) {
    m_Manager.SetEnemyCount(4);
    m_Manager.SetEnemyCount(4);
    EXPECT_EQ(m_Manager.m_i32EnemyCount, 4);
    EXPECT_EQ(m_Calls, Calls{"center.enemies"}) << "only a change is shown";
    m_Calls.clear();
    CKLocText prompt;
    // A null text is dropped by the manager and never reaches the page, so the list below starts
    // with the second call.
    m_Manager.ShowClaimPrompt(nullptr, 3, 1);
    m_Manager.ShowClaimPrompt(&prompt, 3, 1);
    m_Manager.ShowClaimPrompt(&prompt, 3, 0);
    m_Manager.HideClaimPrompt();
    EXPECT_EQ(m_Calls, (Calls{"center.prompt 1", "center.prompt 0", "center.hidePrompt"}));
}

TEST_F(GameManagerRewardsTest, TheBarGaugeAnswersTheLeadersPlayerInModeZeroOnly) {
    m_Manager.m_fGaugeBase = 10.0f;
    m_Manager.m_fGaugeStep = 5.0f;
    m_Manager.m_ui8MaxSkillB = 4;
    // The expected capacities grow by one step of 5 up to level 2, giving 10, 15 and 20, then by
    // two steps a level: 30 at level 3, reached further down, and 40 at the maximum.
    EXPECT_EQ(m_Manager.GetGaugeCapacity(0), 10.0f);
    EXPECT_EQ(m_Manager.GetGaugeCapacity(1), 15.0f);
    EXPECT_EQ(m_Manager.GetGaugeCapacity(2), 20.0f);
    EXPECT_EQ(m_Manager.GetGaugeCapacity(4), 40.0f);
    // The page receives fractions of this full scale, not of the current capacity.
    m_Manager.m_fGaugeFullScale = 40.0f;
    m_Manager.m_fGaugeThreshold = 8.0f;

    m_Manager.ShowBarGauge(0, 0);
    EXPECT_TRUE(m_Calls.empty()) << "an empty gauge is not shown";
    // At skill level 0 the capacity is 10, and 10 / 40 gives the frame 0.25. It also fills the
    // gauge value, which lets ShowBarGauge reach the page from here on.
    m_Manager.UpdateGaugeCapacity();
    EXPECT_EQ(m_Manager.m_fGaugeValue, 10.0f);
    EXPECT_EQ(m_Calls, Calls{"left.frame 0.250000"});
    m_Calls.clear();
    m_Manager.ShowBarGauge(0, 1);
    m_Manager.ShowBarGauge(1, 0);
    EXPECT_TRUE(m_Calls.empty()) << "the other player, another mode";
    m_Manager.ShowBarGauge(0, 0);
    // 8 / 40 = 0.2. A value equal to the threshold of 8 already counts as low; 20 gives 0.5 and
    // clears the mark.
    m_Manager.SetBarGauge(0, 8.0f);
    m_Manager.SetBarGauge(1, 8.0f);
    m_Manager.SetBarGauge(0, 20.0f);
    CKLocText object;
    // Hidden once with an object and once with null; only one of the two calls reaches the page.
    m_Manager.HideBarGauge(0, &object);
    m_Manager.HideBarGauge(0, nullptr);
    EXPECT_EQ(m_Calls, (Calls{"left.gauge 1", "left.fill 0.200000", "left.low 1", "left.fill 0.500000", "left.low 0",
                              "left.gauge 0"}));

    // Raising the skill level redraws the frame and says how far it is.
    m_Calls.clear();
    m_Player.m_ui8SkillB = 2;
    // Level 3 has a capacity of 30, so the frame is 30 / 40 = 0.75, and the message gives the
    // level over the maximum.
    m_Manager.RaiseSkillB();
    EXPECT_EQ(m_Player.m_ui8SkillB, 3);
    EXPECT_EQ(m_Manager.m_fGaugeValue, 30.0f);
    EXPECT_EQ(m_Calls, (Calls{"left.frame 0.750000", "center.message '3/4'"}));
    m_Calls.clear();
    m_Manager.RaiseSkillB();
    // At the maximum the level stays at 4, yet the frame and the message are sent again.
    m_Manager.RaiseSkillB();
    EXPECT_EQ(m_Player.m_ui8SkillB, 4) << "not past the maximum";
    EXPECT_EQ(m_Calls, (Calls{"left.frame 1.000000", "center.message ''", "left.frame 1.000000", "center.message ''"}));
}

TEST_F(GameManagerRewardsTest, TheSpecialModeLastsWhileTheLevelPotionRuns) {
    EXPECT_FALSE(m_Manager.IsSpecialModeActive()) << "no potion";
    CKLocText other;
    // The reference is a plain object pointer, so the manager has to check that it is a level
    // potion before asking it anything.
    m_Manager.m_pLevelPotions = &other;
    EXPECT_FALSE(m_Manager.IsSpecialModeActive()) << "the reference names something else";

    CKGameManagerInterface* pPreviousGame = CKYellowPages::GetGameManager();
    // The game manager is a global too, so the previous one is put back at the end, before this
    // manager goes away.
    CKYellowPages::SetGameManager(&m_Manager);
    CKGrpY6LevelPotion potion;
    potion.m_fDuration = 2.0f;
    m_Manager.m_pLevelPotions = &potion;
    inputtest::SetTimer timer;
    timer.At(1.0f);
    // Gives the potion the time 1.0 before it is started. With a duration of 2 it then ends at
    // 3.0: still running at 2.9, over at 3.2.
    potion.Update(&timer);
    EXPECT_FALSE(m_Manager.IsSpecialModeActive()) << "a potion nobody took";

    // The potion bonus starts it; it runs out after its duration.
    m_Manager.GiveReward(nullptr, 0, 6);
    EXPECT_TRUE(potion.IsActive());
    EXPECT_TRUE(m_Manager.IsSpecialModeActive()) << "just started";
    timer.At(2.9f);
    potion.Update(&timer);
    EXPECT_TRUE(m_Manager.IsSpecialModeActive()) << "within its duration";
    timer.At(3.2f);
    potion.Update(&timer);
    EXPECT_FALSE(potion.IsActive());
    EXPECT_FALSE(m_Manager.IsSpecialModeActive()) << "after its end";
    EXPECT_EQ(m_Calls, (Calls{"left.showPotion 1", "left.hidePotion"}));

    // Ended early by the game's message.
    m_Manager.GiveReward(nullptr, 0, 6);
    EXPECT_TRUE(m_Manager.IsSpecialModeActive());
    m_Manager.HandleMessage(CKY6GameManager::kMsgLevelPotionEnd, nullptr);
    EXPECT_FALSE(m_Manager.IsSpecialModeActive()) << "ended by message";

    // The potion is local to this test, so the manager must let go of it before TearDown releases
    // the manager.
    m_Manager.m_pLevelPotions = nullptr;
    CKYellowPages::SetGameManager(pPreviousGame);
}

}  // namespace rewards_test
