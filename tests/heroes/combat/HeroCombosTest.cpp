// The leader's recent hits and its combos: enough different attacks within the window start
// one, every few frames with hits raise it a step, each step told once to the game manager;
// old hits leave the window and end it.
#include <gtest/gtest.h>

#include <vector>

#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFixture.h"

namespace herotest::combos {

using Hero = CKHkY6Hero;

// Notes the combo announcements.
class ComboGame : public HeroGameManager {
public:
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        if (a_ui16Message == Hero::kComboMessage && a_pParam)
            m_Announced.push_back(static_cast<int32_t>(*static_cast<int64_t*>(a_pParam)));
        return 0;
    }
    std::vector<int32_t> m_Announced;
};

class HeroCombosTest : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        CKYellowPages::SetGameManager(&m_ComboGame);
        for (testdata::HeroSpec& spec : m_aSpecs) {
            spec.HeroTuning(28) = 2.0f;  // the window, seconds
            spec.HeroByte(45) = 3;       // distinct attacks for a combo
            spec.HeroByte(46) = 2;       // frames with hits per step
        }
        StartLevel();
    }
    void TearDown() override {
        CKYellowPages::SetGameManager(&m_Game);
        HeroFixture::TearDown();
    }
    // The combo step of one frame: a hit of that type (0: no hit).
    void Frame(Hero& a_Hero, float a_fSeconds, int32_t a_i32Type) {
        m_Frame.At(a_fSeconds);
        a_Hero.SetFlag(Hero::EXTRA, 25, a_i32Type != 0);
        if (a_i32Type) a_Hero.m_i32LastAttackType = a_i32Type;
        a_Hero.UpdateHitHistory(&m_Frame);
    }

    ComboGame m_ComboGame;
};

TEST_F(HeroCombosTest, EachComboStepIsAnnouncedOnceAndTheNextWaitsForItsFrames) {
    Hero& hero = Leader();
    struct Step {
        float time;
        int32_t type;
        int32_t level;
        std::vector<int32_t> announced;
    };
    const Step steps[] = {
        {0.1f, 1, -1, {}},
        {0.2f, 1, -1, {}},  // the same attack twice counts once
        {0.3f, 2, -1, {}},
        {0.4f, 0, -1, {}},
        {0.5f, 5, 0, {0}},  // the third kind starts the combo
        {0.6f, 0, 0, {0}},  // a frame without hits counts for nothing
        {0.7f, 1, 0, {0}},
        {0.8f, 2, 1, {0, 1}},
        {0.9f, 3, 1, {0, 1}},
        {1.0f, 3, 2, {0, 1, 2}},
        {1.1f, 3, 2, {0, 1, 2}},
        {1.2f, 3, 3, {0, 1, 2, 3}},
        {1.3f, 3, 3, {0, 1, 2, 3}},
        {1.4f, 3, 4, {0, 1, 2, 3, 4}},
        {1.5f, 3, 4, {0, 1, 2, 3, 4}},
        {1.6f, 3, 4, {0, 1, 2, 3, 4}},  // the top step is not announced again
        {1.7f, 3, 4, {0, 1, 2, 3, 4}},
    };
    for (const Step& s : steps) {
        Frame(hero, s.time, s.type);
        EXPECT_EQ(hero.m_i32ComboLevel, s.level) << "at " << s.time;
        EXPECT_EQ(m_ComboGame.m_Announced, s.announced) << "at " << s.time;
    }
    EXPECT_GT(hero.m_ui32HitCount, Hero::kHitHistoryCapacity) << "the history grew past its first size";
    EXPECT_EQ(hero.m_ui32HitCount, 15u);
}

TEST_F(HeroCombosTest, HitsOlderThanTheWindowLeaveItAndTheComboEnds) {
    Hero& hero = Leader();
    Frame(hero, 0.1f, 1);
    Frame(hero, 0.2f, 2);
    Frame(hero, 1.5f, 3);
    ASSERT_EQ(hero.m_i32ComboLevel, 0);
    Frame(hero, 2.05f, 0);
    EXPECT_EQ(hero.m_ui32HitCount, 3u) << "inside the window";
    EXPECT_EQ(hero.m_i32ComboLevel, 0);
    Frame(hero, 2.15f, 0);
    EXPECT_EQ(hero.m_ui32HitCount, 2u);
    EXPECT_EQ(hero.m_i32ComboLevel, -1) << "two kinds left";
    Frame(hero, 3.46f, 4);
    EXPECT_EQ(hero.m_ui32HitCount, 2u) << "the second hit left as the fourth came";
    EXPECT_EQ(hero.m_i32ComboLevel, -1);
    // A new third kind starts it again from the bottom.
    Frame(hero, 3.47f, 5);
    EXPECT_EQ(hero.m_i32ComboLevel, 0);
    EXPECT_EQ(m_ComboGame.m_Announced, (std::vector<int32_t>{0, 0}));
    // All too old: each hit moved into a freed place is looked at too.
    Frame(hero, 10.0f, 0);
    EXPECT_EQ(hero.m_ui32HitCount, 0u);
    EXPECT_EQ(hero.m_i32ComboLevel, -1);
}

TEST_F(HeroCombosTest, AFollowerKeepsNoHitsAndAnAttackOfNoTypeIsNotKept) {
    Hero& follower = Follower();
    Frame(follower, 0.1f, 1);
    Frame(follower, 0.2f, 2);
    Frame(follower, 0.3f, 3);
    EXPECT_EQ(follower.m_ui32HitCount, 0u);
    EXPECT_EQ(follower.m_i32ComboLevel, -1);
    Hero& leader = Leader();
    leader.m_i32LastAttackType = 0;
    leader.SetFlag(Hero::EXTRA, 25, true);
    m_Frame.At(0.4f);
    leader.UpdateHitHistory(&m_Frame);
    EXPECT_EQ(leader.m_ui32HitCount, 0u);
    EXPECT_TRUE(m_ComboGame.m_Announced.empty());
}

}  // namespace herotest::combos
