// The animations of the hero's actions on a real animation table: the carry's gait changes
// that keep the step and the throw turn that restarts it, the held enemy that starts an
// animation only when its own changes, the fall at low and high speed, and identity 1's
// second channel.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/anim/CKAnmKeyFrameController.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroAnimationChannel.h"
#include "heroes/hero/HeroAnimationTable.h"
#include "heroes/hero/HeroFixture.h"
#include "heroes/hero/HeroFrame.h"
#include "support/heroes/FakeEnemies.h"

namespace herotest::actions {

using Hero = CKHkY6Hero;

// Runs the heroes' animation rules alone, against a real animation table and a fake enemy that
// records what it is told to play. A test sets the action state, speed and flag bits by hand,
// calls Step with rising times, then reads the hero's animation number, channel time and blend,
// and the enemy's lists of slots, starts and fades. Nothing but Step advances the clock, and a
// flag that a test sets stays on until the test clears it, apart from MOTION 12 and 15, which Step
// handles.
class HeroActionAnimationsTest : public HeroFixture {
protected:
    enum : int32_t { REF_TABLE = 60, REF_BANK = 61 };

    void SetUp() override {
        HeroFixture::SetUp();
        // The table must be installed before StartLevel, since the specs name it only by reference
        // and the heroes are loaded from them there. A fatal failure in Install leaves SetUp at
        // once, so no level starts without its animations.
        ASSERT_NO_FATAL_FAILURE(m_Animations.Install(m_Resolver, REF_TABLE, REF_BANK));
        for (testdata::HeroSpec& spec : m_aSpecs) spec.animationTable = REF_TABLE;
        StartLevel();
        for (Hero& hero : m_aHeroes) hero.SetFlag(Hero::MOTION, 12, false);
    }
    void TearDown() override {
        // The fixture's teardown comes first, so the table is still installed while the level is
        // taken down.
        HeroFixture::TearDown();
        m_Animations.Remove();
    }
    // The animation step alone, as the frame runs it.
    void Step(Hero& a_Hero, float a_fSeconds) {
        m_Frame.At(a_fSeconds);
        // The rules read MOTION 15 as "the main animation ends in this frame". It has to be worked
        // out after the clock is set and before the rules run, because they may replace the
        // animation it speaks of.
        a_Hero.SetFlag(Hero::MOTION, 15,
                       AnimChannelReachesEnd(a_Hero.GetChannelController(0), hero_frame::FrameTime(&m_Frame)));
        a_Hero.UpdateAnimationRules(&m_Frame);
        a_Hero.SetFlag(Hero::MOTION, 12, false);
    }
    // A channel without a controller gives -1, which no check can confuse with an animation
    // standing at time 0.
    static float Time(Hero& a_Hero, uint8_t a_ui8Channel = 0) {
        const CKAnmKeyFrameController* p = a_Hero.GetChannelController(a_ui8Channel);
        return p ? p->m_fTime : -1.0f;
    }
    static float Duration(uint32_t a_ui32Index) { return HeroAnimationTable::EntryDuration(a_ui32Index); }

    HeroAnimationTable m_Animations;
    FakeEnemy m_Enemy;
};

TEST_F(HeroActionAnimationsTest, CarryGaitsKeepTheStepAndTheThrowTurnRestarts) {
    Hero& hero = Leader();
    hero.m_pCurrentTarget = &m_Enemy;
    hero.m_ui8ActionState = 10;
    Step(hero, 0.1f);
    ASSERT_EQ(hero.m_i16Animation, 62);
    ASSERT_EQ(m_Enemy.m_PlayedSlots, std::vector<int32_t>{11}) << "identity 0 carries with enemy animation 11";
    EXPECT_FLOAT_EQ(m_Enemy.m_PlayedFades[0], 0.0f) << "the enemy cuts into the carry";
    Step(hero, 0.3f);
    EXPECT_NEAR(Time(hero), 0.3f, 1e-4f);
    EXPECT_NEAR(m_Enemy.m_fAnimTime, 0.3f, 1e-4f) << "the enemy advances with the hero";

    struct Change {
        const char* name;
        float speed;
        bool airborne;
        uint8_t state;
        int animation;
        bool keepsStep;
    };
    // The order of the rows matters, as each starts from the animation the one before left.
    // "Standing" and "back from the throw turn" have the same inputs and the same animation 62;
    // only the second restarts it, because it comes from 66 and not from another gait.
    const Change changes[] = {
        {"walking", 1.0f, false, 10, 63, true},
        {"jumping", 1.0f, true, 10, 65, true},
        {"standing", 0.0f, false, 10, 62, true},
        {"the throw turn", 0.0f, false, 11, 66, false},
        {"back from the throw turn", 0.0f, false, 10, 62, false},
    };
    float t = 0.3f;
    for (const Change& c : changes) {
        hero.m_fSpeed = c.speed;
        hero.SetFlag(Hero::MOTION, 0, c.airborne);
        hero.m_ui8ActionState = c.state;
        const float fBefore = Time(hero);
        // The phase is the fraction of the old gait already played, so it must be taken before
        // Step changes the animation. With 0.3 of a 1.0 second gait played, a new gait of 0.5
        // seconds would go on at 0.15, and the frame's own 0.1 makes 0.25.
        const float fPhase = fBefore / Duration(static_cast<uint32_t>(hero.m_i16Animation));
        const size_t ui32EnemyPlays = m_Enemy.m_PlayedSlots.size();
        t += 0.1f;
        Step(hero, t);
        ASSERT_EQ(hero.m_i16Animation, c.animation) << c.name;
        if (c.keepsStep) {
            EXPECT_NEAR(Time(hero), fPhase * Duration(uint32_t(c.animation)) + 0.1f, 1e-4f) << c.name;
            EXPECT_EQ(m_Enemy.m_PlayedSlots.size(), ui32EnemyPlays) << c.name << ": the enemy's carry goes on";
        } else {
            EXPECT_FLOAT_EQ(Time(hero), 0.0f) << c.name;
            ASSERT_EQ(m_Enemy.m_PlayedSlots.size(), ui32EnemyPlays + 1) << c.name;
            EXPECT_EQ(m_Enemy.m_PlayedSlots.back(), c.animation == 66 ? 24 : 11) << c.name;
            EXPECT_FLOAT_EQ(m_Enemy.m_PlayedStarts.back(), 0.0f) << c.name;
        }
        // The next frame in the same gait only advances.
        t += 0.1f;
        const float fAfter = Time(hero);
        Step(hero, t);
        EXPECT_EQ(hero.m_i16Animation, c.animation) << c.name;
        EXPECT_NEAR(Time(hero), fAfter + 0.1f, 1e-4f) << c.name;
    }
    // Out of the throw turn the carry cuts back in; into it, a short blend.
    EXPECT_FLOAT_EQ(hero.m_fBlendTime, 0.0f);
    EXPECT_FLOAT_EQ(m_Enemy.m_PlayedFades.back(), 0.0f);
    // The enemy has played 11, 24 and 11 again, so the last fade belongs to the return to the
    // carry and the one before it to the throw turn.
    EXPECT_FLOAT_EQ(m_Enemy.m_PlayedFades[m_Enemy.m_PlayedFades.size() - 2], 0.04f);
}

TEST_F(HeroActionAnimationsTest, TheHeldEnemyStartsAnAnimationOnlyWhenItsOwnChanges) {
    Hero& hero = Leader();
    hero.m_pCurrentTarget = &m_Enemy;
    // The enemy's slot is its base plus the number paired with the hero's animation: 56 gives 100
    // + 5, 57 gives 100 + 6, and 62, 63 and 65 all give 100 + 11.
    m_Enemy.m_i32AnimBase = 100;
    hero.m_ui8ActionState = 5;
    Step(hero, 0.1f);
    Step(hero, 0.2f);
    Step(hero, 0.3f);
    EXPECT_EQ(hero.m_i16Animation, 56);
    EXPECT_EQ(m_Enemy.m_PlayedSlots, std::vector<int32_t>{105}) << "three frames of one grab start it once";
    EXPECT_EQ(hero.m_i32HeldEnemyAnimation, 105);

    // Grabbed and held still: the enemy's struggle starts once too.
    hero.m_ui8ActionState = 6;
    hero.m_fSpeed = 0.0f;
    // No speed and no wish to turn select 57 in state 6. The follower further down is in the same
    // state at speed 2 and gets 58.
    hero.m_WantedDirection = hero.m_Facing;
    Step(hero, 0.4f);
    Step(hero, 0.5f);
    EXPECT_EQ(hero.m_i16Animation, 57);
    EXPECT_EQ(m_Enemy.m_PlayedSlots, (std::vector<int32_t>{105, 106}));
    EXPECT_FLOAT_EQ(m_Enemy.m_PlayedFades.back(), 0.2f);

    // Two hero animations with one enemy animation: nothing new for the enemy.
    hero.PlayHeldEnemyAnimation(62, 0.0f, 0.1f);
    hero.PlayHeldEnemyAnimation(63, 0.0f, 0.1f);
    hero.PlayHeldEnemyAnimation(65, 0.0f, 0.1f);
    EXPECT_EQ(m_Enemy.m_PlayedSlots, (std::vector<int32_t>{105, 106, 111}));
    // An animation the enemy does not follow, and the enemy's "none" byte.
    hero.PlayHeldEnemyAnimation(40, 0.0f, 0.1f);
    // Animation 66 pairs with 24, so this base brings the slot to exactly 255. Nothing is played,
    // and the remembered slot stays 111.
    m_Enemy.m_i32AnimBase = 255 - 24;
    hero.PlayHeldEnemyAnimation(66, 0.0f, 0.1f);
    EXPECT_EQ(m_Enemy.m_PlayedSlots.size(), 3u);
    EXPECT_EQ(hero.m_i32HeldEnemyAnimation, 111);

    // Identity 1 plays the other column and starts the held pose where the enemy stands.
    Hero& other = Follower();
    FakeEnemy second;
    second.m_fAnimTime = 0.35f;
    other.m_pCurrentTarget = &second;
    // Identity 1 pairs 56 with 12, where identity 0 had 5. Playing it first gives the step below a
    // change to 13 to make.
    other.PlayHeldEnemyAnimation(56, 0.0f, 0.1f);
    other.m_ui8ActionState = 6;
    other.m_fSpeed = 2.0f;
    Step(other, 0.1f);
    EXPECT_EQ(other.m_i16Animation, 58);
    EXPECT_EQ(second.m_PlayedSlots, (std::vector<int32_t>{12, 13}));
    EXPECT_FLOAT_EQ(second.m_PlayedStarts.back(), 0.35f);
    EXPECT_FLOAT_EQ(Time(other), 0.35f);
}

TEST_F(HeroActionAnimationsTest, AFallAtLowSpeedFallsInPlaceAtHighSpeedHoldsUntilTheThreshold) {
    Hero& hero = Leader();
    ASSERT_FLOAT_EQ(hero.m_fFallSpeedThreshold, Hero::kDefaultFallSpeedThreshold);
    hero.m_ui32CombatFlags2 |= 1u << 9;
    // The threshold itself counts as low speed; only a speed above it selects the sliding pose 31.
    hero.m_fSpeed = hero.m_fFallSpeedThreshold;
    Step(hero, 0.1f);
    EXPECT_EQ(hero.m_i16Animation, 93) << "at the threshold the hero falls in place";
    // The time limit ends the loop even if 93 never gives way, and the check after it then fails.
    float t = 0.1f;
    while (hero.m_i16Animation == 93 && t < 3.0f) Step(hero, t += 0.1f);
    EXPECT_EQ(hero.m_i16Animation, 94);
    // The change is seen only at a whole step of 0.1, so the tolerance is one step plus rounding.
    // If 93 lasted 0.75, it would end at 0.85 and 94 would show at 0.9.
    EXPECT_NEAR(t, 0.1f + Duration(93), 0.11f) << "94 follows the end of 93";
    EXPECT_FLOAT_EQ(hero.m_fBlendTime, 0.12f);

    Hero& fast = Follower();
    fast.m_ui32CombatFlags2 |= 1u << 9;
    fast.m_fSpeed = 3.0f;
    Step(fast, 0.1f);
    ASSERT_EQ(fast.m_i16Animation, 31);
    // Sliding on: the pose reaches its end and holds its last frame.
    for (t = 0.2f; t < 3.0f; t += 0.1f) Step(fast, t);
    EXPECT_EQ(fast.m_i16Animation, 31);
    // The held pose stops 0.01 short of its full duration instead of wrapping round or running
    // past it.
    EXPECT_NEAR(Time(fast), Duration(31) - 0.01f, 1e-3f);
    fast.m_fSpeed = 0.6f;
    Step(fast, t += 0.1f);
    EXPECT_EQ(fast.m_i16Animation, 31) << "still above the threshold";
    fast.m_fSpeed = 0.4f;
    Step(fast, t += 0.1f);
    EXPECT_EQ(fast.m_i16Animation, 93);
    EXPECT_FLOAT_EQ(fast.m_fBlendTime, 0.12f);
    while (fast.m_i16Animation == 93 && t < 6.0f) Step(fast, t += 0.1f);
    EXPECT_EQ(fast.m_i16Animation, 94);
}

TEST_F(HeroActionAnimationsTest, IdentityOnesSecondChannelFollowsWhileTheAttackReactionIsOn) {
    Hero& hero = Follower();
    ASSERT_EQ(hero.m_i32Identity, 1);
    hero.m_ui32CombatFlags |= 1u << 10;
    hero.m_ui8ActionState = 15;
    Step(hero, 0.1f);
    ASSERT_EQ(hero.m_i16Animation, 44);
    const CKAnmKeyFrameController* pSecond = hero.GetChannelController(2);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pSecond->m_pAnimation, m_Animations.m_Table.GetAnimation(2, 44)) << "started with the main channel";
    const float fStart = Time(hero, 2);
    Step(hero, 0.2f);
    EXPECT_NEAR(Time(hero, 2), fStart + 0.1f, 1e-4f) << "advanced as the main channel was";

    // The state stays 15, so the cleared bit alone ends the second channel. Its controller remains
    // and only loses its animation.
    hero.m_ui32CombatFlags &= ~(1u << 10);
    Step(hero, 0.3f);
    EXPECT_EQ(hero.GetChannelController(2)->m_pAnimation, nullptr) << "blended out";
}

}  // namespace herotest::actions
