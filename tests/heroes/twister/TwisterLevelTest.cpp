// The twister's levels: presses within the window raise them, a window that runs out drops
// them, and the level-scaled values follow step by step.
#include <gtest/gtest.h>

#include "heroes/twister/TwisterFixture.h"

namespace twistertest {

// Adds nothing of its own: it gives these cases their own suite name. gtest builds a new fixture
// for each test, so no level or press count carries over.
class TwisterLevelTest : public TwisterFixture {};

// Three levels of four presses each, windows of half a second.
TEST_F(TwisterLevelTest, PressesWithinTheWindowsClimbAndEmptyWindowsDropALevelAtATime) {
    testdata::TwisterSpec spec = Spec();
    spec.levels = 3;
    spec.pressesPerLevel = 4;
    spec.windows = {0.5f, 0.5f, 0.5f};
    Begin(spec);
    struct Step {
        const char* what;
        int frames;       // frames of 1/8 s
        bool pressed;     // in each of them
        uint8_t level;    // afterwards
        uint8_t count;
    };
    // The steps build on each other, so their order matters. A level rises when a press finds the
    // count already full: the fifth press finds 4, brings level 2 and counts as 1. The ten presses
    // at the top last 1.25 s, longer than the 0.5 s window, so presses must renew it. Eighths of a
    // second add up exactly in binary, so the fourth empty frame lands on 0.5 s and already drops
    // the level.
    const Step steps[] = {
        {"four presses stay at level 1", 4, true, 1, 4},
        {"the fifth brings level 2 and restarts the count", 1, true, 2, 1},
        {"three more are not enough", 3, true, 2, 4},
        {"the fourth more brings level 3", 1, true, 3, 1},
        {"at the top no count raises the level", 10, true, 3, 11},
        {"a wait within the window keeps the count", 3, false, 3, 11},
        {"the window runs out: one level down, one press short", 1, false, 2, 4},
        {"one press brings the level back", 1, true, 3, 1},
        {"another empty window", 4, false, 2, 4},
        {"and another", 4, false, 1, 4},
        {"at level 1 an empty window only empties the count", 4, false, 1, 0},
    };
    for (const Step& step : steps) {
        for (int i = 0; i < step.frames; ++i) Press(step.pressed, 0.125f);
        EXPECT_EQ(m_Twister.GetLevel(), step.level) << step.what;
        EXPECT_EQ(m_Twister.m_ui8PressCount, step.count) << step.what;
    }
}

TEST_F(TwisterLevelTest, EachLevelMovesTheValuesOneStepOfTheirRangeOverLevelsPlusOne) {
    // With three levels a step is (end - start) / 4: the speed gains (8 - 4) / 4 = 1 and the rise
    // (-1 - 1) / 4 = -0.5 per level.
    testdata::TwisterSpec spec = Spec();
    spec.levels = 3;
    spec.pressesPerLevel = 1;
    spec.speedStart = 4.0f, spec.speedEnd = 8.0f;      // step 1
    spec.catchStart = 2.0f, spec.catchEnd = 6.0f;      // step 1
    spec.riseStart = 1.0f, spec.riseEnd = -1.0f;       // step -0.5
    Begin(spec);
    using T = CKY6HeroTwisterCpnt;
    EXPECT_FLOAT_EQ(m_Twister.GetCurrent(T::SCALED_SPEED), 4.0f);
    // The first press only fills the count of 1; the second finds it full and brings level 2.
    Press(true, 0.1f), Press(true, 0.1f);
    ASSERT_EQ(m_Twister.GetLevel(), 2);
    EXPECT_FLOAT_EQ(m_Twister.GetCurrent(T::SCALED_SPEED), 5.0f);
    EXPECT_FLOAT_EQ(m_Twister.GetCurrent(T::SCALED_CATCH), 3.0f);
    EXPECT_FLOAT_EQ(m_Twister.GetCurrent(T::SCALED_RISE), 0.5f);
    EXPECT_FLOAT_EQ(m_Twister.m_RingScale.m_fTarget, 3.0f) << "the ring grows to the catch radius";
    EXPECT_FLOAT_EQ(m_Twister.GetCurrent(T::SCALED_SCROLL_U), spec.scrollStart[0]) << "the scroll keeps its start";
    Press(true, 0.1f);
    ASSERT_EQ(m_Twister.GetLevel(), 3);
    EXPECT_FLOAT_EQ(m_Twister.GetCurrent(T::SCALED_SPEED), 6.0f) << "level N stops short of the end value";
    // Level 3's window (0.3 s) runs out on the third frame; level 2's (0.4 s) then holds.
    for (int i = 0; i < 6; ++i) Press(false, 0.125f);
    // The third frame ends at 0.375 s, 0.075 s past level 3's window. That excess is not carried
    // over: with it, the last three frames would reach 0.45 s and drop level 2 as well.
    ASSERT_EQ(m_Twister.GetLevel(), 2);
    EXPECT_FLOAT_EQ(m_Twister.GetCurrent(T::SCALED_SPEED), 5.0f);
    EXPECT_FLOAT_EQ(m_Twister.m_RingScale.m_fTarget, 3.0f);
}

TEST_F(TwisterLevelTest, DroppingFromTheTopLevelHidesTheSecondLayer) {
    testdata::TwisterSpec spec = Spec();
    spec.levels = 2;
    spec.pressesPerLevel = 1;
    spec.windows = {0.5f, 0.5f};
    // Frozen beforehand, so that finding it shown after Begin proves the start of the move did it.
    m_NodeB.SetFrozen(true);
    Begin(spec);
    EXPECT_FALSE(m_NodeB.IsFrozen()) << "shown when the heroes vanish";
    Press(true, 0.1f), Press(true, 0.1f);
    ASSERT_EQ(m_Twister.GetLevel(), 2);
    EXPECT_FALSE(m_NodeB.IsFrozen());
    for (int i = 0; i < 4; ++i) Press(false, 0.125f);
    ASSERT_EQ(m_Twister.GetLevel(), 1);
    EXPECT_TRUE(m_NodeB.IsFrozen());
    EXPECT_FALSE(m_NodeA.IsFrozen());
}

// A new run starts over at level 1 with the start values, whatever the last run reached.
TEST_F(TwisterLevelTest, InitStartsEveryRunAtLevelOne) {
    testdata::TwisterSpec spec = Spec();
    spec.pressesPerLevel = 1;
    Begin(spec);
    for (int i = 0; i < 4; ++i) Press(true, 0.1f);
    ASSERT_EQ(m_Twister.GetLevel(), 3);
    // The record is not loaded again, so the reset has to come from Start and Init and not from
    // Load.
    m_Twister.Stop();
    const CVector3 origin{0.0f, 0.0f, 0.0f}, ahead{0.0f, 0.0f, 1.0f};
    m_Twister.Start();
    m_Twister.Init(&origin, &ahead);
    EXPECT_EQ(m_Twister.GetLevel(), 1);
    EXPECT_EQ(m_Twister.m_ui8PressCount, 0);
    EXPECT_FLOAT_EQ(m_Twister.GetCurrent(CKY6HeroTwisterCpnt::SCALED_SPEED), spec.speedStart);
}

}  // namespace twistertest
