// The heroes' rule sets and their frame: each hero's own sorted copies of the group's
// tables, a frame's exit, enter and update of the rules with recording behaviours, a
// behaviour that moves to another rule, the frozen hero that stays as it is, and the
// flag a self-led hero gets when it stays undrawn or far from the group's leader.
#include <algorithm>
#include <string>
#include <vector>

#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/CKHeroRule.h"
#include "HeroFixture.h"

namespace herotest::rules {

// What the recording rules did, as "hero:rule:phase:other" (update, enter, exit).
std::vector<std::string>& Log() {
    static std::vector<std::string> s_Log;
    return s_Log;
}
// Per hero and rule: the condition holds; the answer of the update (-1: stay).
bool g_aApplies[3][4];
int g_aAnswer[4] = {-1, -1, -1, -1};

template <int N>
uint8_t Condition(CKHkY6Hero* a_pHero, CKTimer*, uint8_t) {
    return N == 0 || g_aApplies[a_pHero->m_ui8HeroIndex][N];
}

template <int N>
uint8_t Behaviour(void* a_pOwner, CKTimer*, int32_t a_i32Phase, uint8_t a_ui8Other) {
    static const char* const s_aszPhase[] = {"update", "enter", "exit"};
    auto* pHero = static_cast<CKHkY6Hero*>(a_pOwner);
    Log().push_back(std::to_string(pHero->m_ui8HeroIndex) + ":" + std::to_string(N) + ":" + s_aszPhase[a_i32Phase] +
                    ":" + std::to_string(a_ui8Other));
    if (a_i32Phase == CKStateMachine::PHASE_UPDATE && g_aAnswer[N] >= 0) return static_cast<uint8_t>(g_aAnswer[N]);
    return a_ui8Other;
}

// Rule N has priority 0, 30, 10, 20: sorted, rules 1, 3, 2, 0 are rows 0 to 3.
const CKHeroRule kRecordingTable[4] = {
    {Behaviour<0>, Condition<0>, 0},
    {Behaviour<1>, Condition<1>, 30},
    {Behaviour<2>, Condition<2>, 10},
    {Behaviour<3>, Condition<3>, 20},
};

class HeroRuleSetTest : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        std::fill(&g_aApplies[0][0], &g_aApplies[0][0] + 12, false);
        std::fill(std::begin(g_aAnswer), std::end(g_aAnswer), -1);
        Log().clear();
        m_Group.m_Motion = {kRecordingTable, 4};
        StartLevel();
        Log().clear();
    }
    // One frame of the motion rules of hero i alone.
    std::vector<std::string> MotionFrame(int a_iHero, float a_fSeconds) {
        Log().clear();
        m_Frame.At(a_fSeconds);
        m_aHeroes[a_iHero].UpdateMotionRules(&m_Frame);
        return Log();
    }
};

TEST_F(HeroRuleSetTest, EachHeroSortsItsOwnCopyOfEveryTable) {
    struct Set {
        const char* name;
        CKHeroRuleSet CKHkY6HeroBase::*set;
        const CKHeroRule* table;
        uint8_t count;
        bool animation;
    };
    const Set sets[] = {
        {"autonomous", &CKHkY6HeroBase::m_AutonomousRules, GetAutonomousRuleTable(), kAutonomousRuleCount, false},
        {"action", &CKHkY6HeroBase::m_HeldRules, GetHeldRuleTable(), kHeldRuleCount, false},
        {"animation", &CKHkY6HeroBase::m_AnimationRules, GetAnimationRuleTable(), kAnimationRuleCount, true},
        {"motion", &CKHkY6HeroBase::m_MotionRules, kRecordingTable, 4, false},
    };
    for (const Set& s : sets) {
        const CKHeroRuleSet& first = m_aHeroes[0].*s.set;
        const CKHeroRuleSet& second = m_aHeroes[1].*s.set;
        ASSERT_EQ(first.GetCount(), s.count) << s.name;
        EXPECT_NE(first.m_pRows, second.m_pRows) << s.name;
        EXPECT_NE(first.m_pHandlers, second.m_pHandlers) << s.name;
        EXPECT_NE(first.m_pRows, s.table) << s.name;
        for (uint8_t i = 0; i < s.count; ++i) {
            EXPECT_EQ(first.m_pHandlers[i], first.m_pRows[i].m_pfnBehaviour) << s.name << " row " << int(i);
            if (i > 0) {
                EXPECT_GT(GetRulePriority(first.m_pRows[i - 1], s.animation),
                          GetRulePriority(first.m_pRows[i], s.animation))
                    << s.name << " row " << int(i);
            }
        }
        // Row 0 of the table, the always-true rule of priority 0, comes last.
        EXPECT_EQ(first.m_pRows[s.count - 1].m_pfnCondition, s.table[0].m_pfnCondition) << s.name;
        EXPECT_EQ(GetRulePriority(first.m_pRows[s.count - 1], s.animation), 0) << s.name;
    }
    // The animation rows keep their base animations through the sort: priority 110 plays 31.
    EXPECT_EQ(GetRuleAnimation(m_aHeroes[0].m_AnimationRules.m_pRows[0]), 31);
    EXPECT_EQ(GetRulePriority(m_aHeroes[0].m_AnimationRules.m_pRows[0], true), 110);
}

TEST_F(HeroRuleSetTest, OnlyTheAlwaysRuleAppliesSoItRunsEveryFrame) {
    EXPECT_EQ(MotionFrame(0, 0.1f), (std::vector<std::string>{"0:0:enter:255", "0:0:update:3"}));
    EXPECT_EQ(MotionFrame(0, 0.2f), (std::vector<std::string>{"0:0:update:3"}));
    EXPECT_EQ(m_aHeroes[0].m_MotionRules.GetCurrent(), 3);
}

TEST_F(HeroRuleSetTest, AHigherRuleExitsTheOldOneAndEntersBeforeItsFirstUpdate) {
    MotionFrame(0, 0.1f);
    g_aApplies[0][3] = true;
    EXPECT_EQ(MotionFrame(0, 0.2f), (std::vector<std::string>{"0:0:exit:1", "0:3:enter:3", "0:3:update:1"}));
    // The highest of two applying rules wins.
    g_aApplies[0][1] = true;
    EXPECT_EQ(MotionFrame(0, 0.3f), (std::vector<std::string>{"0:3:exit:0", "0:1:enter:1", "0:1:update:0"}));
    g_aApplies[0][1] = g_aApplies[0][3] = false;
    EXPECT_EQ(MotionFrame(0, 0.4f), (std::vector<std::string>{"0:1:exit:3", "0:0:enter:0", "0:0:update:3"}));
}

TEST_F(HeroRuleSetTest, ABehaviourThatAnswersAnotherRowIsLeftForItAtOnce) {
    g_aApplies[0][3] = true;
    g_aAnswer[3] = 2;  // rule 3 hands over to row 2, rule 2
    EXPECT_EQ(MotionFrame(0, 0.1f),
              (std::vector<std::string>{"0:3:enter:255", "0:3:update:1", "0:3:exit:2", "0:2:enter:1"}));
    EXPECT_EQ(m_aHeroes[0].m_MotionRules.GetCurrent(), 2);
    // The next frame selects again: rule 3 still applies and takes the set back.
    EXPECT_EQ(MotionFrame(0, 0.2f),
              (std::vector<std::string>{"0:2:exit:1", "0:3:enter:2", "0:3:update:1", "0:3:exit:2", "0:2:enter:1"}));
}

TEST_F(HeroRuleSetTest, HeroesSharingATableKeepTheirOwnStates) {
    MotionFrame(1, 0.1f);
    g_aApplies[0][1] = true;
    MotionFrame(0, 0.1f);
    EXPECT_EQ(MotionFrame(1, 0.2f), (std::vector<std::string>{"1:0:update:3"}));
    EXPECT_EQ(m_aHeroes[0].m_MotionRules.GetCurrent(), 0);
    EXPECT_EQ(m_aHeroes[1].m_MotionRules.GetCurrent(), 3);
}

TEST_F(HeroRuleSetTest, PlacementLeavesTheCurrentRuleWithAnExit) {
    MotionFrame(0, 0.1f);
    Log().clear();
    m_aHeroes[0].PlaceFromState();
    EXPECT_EQ(Log(), (std::vector<std::string>{"0:0:exit:255"}));
    EXPECT_EQ(m_aHeroes[0].m_MotionRules.GetCurrent(), CKHkY6HeroBase::kNone);
}

// ---------------------------------------------------------------- the frame

std::vector<std::string>& Steps() {
    static std::vector<std::string> s_Steps;
    return s_Steps;
}
void RecordStep(void* a_pContext, const CKHkY6HeroBase* a_pHero, const char* a_szStep) {
    if (a_pHero == a_pContext) Steps().push_back(a_szStep);
}

TEST_F(HeroRuleSetTest, TheUpdateRunsItsStepsInOrderAndTheRulesInTheirs) {
    Steps().clear();
    CKHkY6HeroBase::SetStepTrace(&RecordStep, &m_aHeroes[0]);
    m_aHeroes[0].Update(&m_Frame.At(0.1f));
    ASSERT_EQ(Steps().size(), 29u);
    auto at = [](const char* a_szStep) {
        return std::find(Steps().begin(), Steps().end(), a_szStep) - Steps().begin();
    };
    EXPECT_EQ(at("motion bits"), 0);
    EXPECT_LT(at("autonomous rules"), at("use"));
    EXPECT_LT(at("use"), at("action rules"));
    EXPECT_LT(at("action rules"), at("motion rules"));
    EXPECT_LT(at("motion rules"), at("node"));
    EXPECT_LT(at("node"), at("animation rules"));
    EXPECT_EQ(at("push-outs"), 28);
    // The motion set ran within the frame.
    EXPECT_EQ(Log(), (std::vector<std::string>{"0:0:enter:255", "0:0:update:3"}));
}

TEST_F(HeroRuleSetTest, AFrozenHeroIsLeftAsItIsFrameAfterFrame) {
    CKHkY6Hero& hero = m_aHeroes[1];
    hero.SetFlag(CKHkY6HeroBase::STATUS, 12, true);
    // Bits that the frame would otherwise clear, derive or keep only for a while.
    for (uint32_t& ui32 : hero.m_aui32Flags) ui32 = ~0u;
    hero.m_aui32Flags[CKHkY6HeroBase::EXTRA] &= ~(1u << 17);  // the concrete hero's own frame clears it
    const std::vector<uint32_t> flags(std::begin(hero.m_aui32Flags), std::end(hero.m_aui32Flags));
    hero.m_fOffScreenSince = 0.5f;
    hero.m_fOnScreenSince = 0.25f;
    hero.m_fLeaderDistanceSq = 9.0f;
    hero.m_fHeight = 0.75f;
    hero.m_pUseRequest = &m_aNodes[0];
    Steps().clear();
    CKHkY6HeroBase::SetStepTrace(&RecordStep, &hero);
    for (float t : {0.1f, 5.0f, 10.0f}) RunFrame(t);
    EXPECT_EQ(std::vector<uint32_t>(std::begin(hero.m_aui32Flags), std::end(hero.m_aui32Flags)), flags);
    EXPECT_EQ(hero.m_fOffScreenSince, 0.5f);
    EXPECT_EQ(hero.m_fOnScreenSince, 0.25f);
    EXPECT_EQ(hero.m_fLeaderDistanceSq, 9.0f);
    EXPECT_EQ(hero.m_fHeight, 0.75f);
    EXPECT_EQ(hero.m_pUseRequest, &m_aNodes[0]);
    EXPECT_TRUE(Steps().empty());
    for (const std::string& entry : Log()) EXPECT_NE(entry.substr(0, 2), "1:") << entry;
    // Thawed, the same frame clears what lives one frame.
    hero.HandleMessage(hero_msg::UNFREEZE, nullptr);
    RunFrame(10.1f);
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::HOLD, 14));
    EXPECT_EQ(hero.m_pUseRequest, nullptr);
    EXPECT_EQ(Steps().size(), 29u);
}

class HeroScreenTest : public HeroRuleSetTest {
protected:
    void SetUp() override {
        HeroRuleSetTest::SetUp();
        // Hero 1 leads for the second player; hero 0 stays the group's leader.
        Second().m_ui8FollowedHero = 1;
        Second().m_ui8Controller = 1;
        ASSERT_EQ(m_Group.m_ui8LeaderIndex, 0);
    }
    CKHkY6Hero& Second() { return m_aHeroes[1]; }
    void Drawn(bool a_bDrawn) { m_aNodes[1].m_ui16FrameStamp = a_bDrawn ? 1 : 0; }
    bool Flagged() const { return m_aHeroes[1].TestFlag(CKHkY6HeroBase::EXTRA, 30); }
};

TEST_F(HeroScreenTest, ASelfLedHeroDrawnEveryFrameIsNeverFlagged) {
    Second().m_Position = {100.0f, 0.0f, 0.0f};  // beyond the leader distance limit of 20
    Drawn(true);
    for (float t = 0.5f; t < 12.0f; t += 0.5f) {
        RunFrame(t);
        ASSERT_FALSE(Flagged()) << t;
    }
    EXPECT_EQ(Second().m_fOffScreenSince, CKHkY6HeroBase::kUnsetTime);
    EXPECT_EQ(Second().m_fOnScreenSince, 0.5f);
    EXPECT_FLOAT_EQ(Second().m_fLeaderDistanceSq, 100.0f * 100.0f);
}

TEST_F(HeroScreenTest, AnUndrawnHeroIsFlaggedOnceTheLimitHasPassed) {
    Second().m_Position = {4.0f, 0.0f, 0.0f};
    Drawn(false);
    RunFrame(1.0f);
    EXPECT_EQ(Second().m_fOffScreenSince, 1.0f);
    EXPECT_FALSE(Flagged());
    RunFrame(4.9f);
    EXPECT_FALSE(Flagged());
    RunFrame(5.0f);  // four seconds undrawn
    EXPECT_TRUE(Flagged());
    Drawn(true);
    RunFrame(5.1f);
    EXPECT_FALSE(Flagged());
    EXPECT_EQ(Second().m_fOnScreenSince, 5.1f);
}

TEST_F(HeroScreenTest, AnUndrawnHeroFarFromTheLeaderIsFlaggedAtOnce) {
    Drawn(false);
    Second().m_Position = {20.5f, 0.0f, 0.0f};
    RunFrame(1.0f);
    EXPECT_TRUE(Flagged());
    Second().m_Position = {19.5f, 0.0f, 0.0f};
    RunFrame(1.1f);
    EXPECT_FALSE(Flagged());
    // The group's own leader is never flagged.
    m_aNodes[0].m_ui16FrameStamp = 0;
    RunFrame(9.0f);
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::EXTRA, 30));
}

}  // namespace herotest::rules
