// The hero's animation: its channels (cross-fading players over two key-frame sources),
// playing by index with cuts and fades, indices beyond the table refused, the queries and
// the holder's calls on channel 0, the secondary channels and the overlay channel the
// group keeps for itself, and the animation rules: walking at the matching phase, the idle
// variation's roll, landings and ledges.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/math/CKRandom15.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/anim/CSectorAnimation.h"
#include "heroes/hero/HeroAnimationChannel.h"
#include "heroes/hero/HeroAnimationRules.h"
#include "heroes/hero/HeroFrame.h"
#include "platform/kit/anim/KitAnimation.h"
#include "writers/graphics/AnimationRecords.h"
#include "HeroAnimationTable.h"
#include "HeroFixture.h"

namespace herotest::animation {

using Hero = CKHkY6Hero;

// Checks a hero's animation from the single channel up to the rules, with a real table and bank,
// by reading back sources, times, blend weights, flags and the current rule. The fixture installs
// the table before the level starts, because the heroes get it through their specs. Channel tests
// call the play, advance and holder functions directly. Rule tests set flags, speed or state on a
// hero and call Step with rising times; the rules then pick a row and an animation within it.
// State stays on the hero between the cases of a table, so the loops set it again or place the
// hero anew.
constexpr uint32_t kBankAnimations = HeroAnimationTable::kBankAnimations;
constexpr uint32_t kRows = HeroAnimationTable::kRows;
constexpr uint32_t kColumns = HeroAnimationTable::kColumns;
float BankDuration(uint32_t a_ui32Animation) { return HeroAnimationTable::BankDuration(a_ui32Animation); }
// Indices with remainder 0, 1, 2 and 3 last 0.5, 0.75, 1.0 and 1.25 s, so entry 7 takes 1.25 s and
// entry 10 takes 1.0 s. The expected times in the tests rest on this.
float EntryDuration(uint32_t a_ui32Index) { return HeroAnimationTable::EntryDuration(a_ui32Index); }

class HeroAnimationTest : public HeroFixture {
protected:
    enum : int32_t { REF_TABLE = 60, REF_BANK = 61 };

    void SetUp() override {
        HeroFixture::SetUp();
        // Comes before StartLevel, by which time both references must resolve. The ASSERTs inside
        // Install leave only Install, so the wrapper is what stops SetUp on a failure.
        ASSERT_NO_FATAL_FAILURE(m_Animations.Install(m_Resolver, REF_TABLE, REF_BANK));
        for (testdata::HeroSpec& spec : m_aSpecs) {
            spec.animationTable = REF_TABLE;
            spec.Tuning(9) = 1.0f;    // idle delay
            spec.Tuning(71) = 1.0f;   // walk speed limit
            // Byte tunings are numbered from 88, so number 91 is element 91 - 88 = 3.
            spec.bytes[88 - 88] = 3;  // idle variants
            // With a chance of 0 the random idle variation cannot start, so tests that expect the
            // plain idle do not depend on random numbers.
            spec.bytes[91 - 88] = 0;  // idle chance
            spec.bytes[92 - 88] = 20; // rate tolerance, percent
        }
        StartLevel();
        // Takes off the placement bit; while it is set, a blend is turned into a cut, and the fade
        // tests would see no fade.
        for (Hero& hero : m_aHeroes) hero.SetFlag(Hero::MOTION, 12, false);
    }
    void TearDown() override {
        // The level goes first, since its heroes still point to the table; Remove then releases
        // table, bank and manager and puts the previous manager back.
        HeroFixture::TearDown();
        m_Animations.Remove();
    }

    const KitAnimation* Entry(uint32_t a_ui32Index, uint32_t a_ui32Channel = 0) const {
        // The table takes the channel row first, this helper the index. Entries four apart carry
        // the same handle, so where the index matters the tests check m_i16Animation beside this
        // pointer.
        return m_Table.GetAnimation(a_ui32Channel, a_ui32Index);
    }
    static Hero::AnimChannel& Channel(Hero& a_Hero, uint8_t a_ui8Channel = 0) {
        Hero::AnimChannel* p = a_Hero.GetAnimChannel(a_ui8Channel);
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // Gives the source that is current at the time of the call. A cross-fade makes the other
    // source current, so a reference kept over a play call may name the one that fades out.
    static CKAnmKeyFrameController& Controller(Hero& a_Hero, uint8_t a_ui8Channel = 0) {
        CKAnmKeyFrameController* p = a_Hero.GetChannelController(a_ui8Channel);
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // A cut leaves the player idle with the blender showing only the current source.
    static bool IsCut(Hero& a_Hero, uint8_t a_ui8Channel = 0) {
        Hero::AnimChannel& channel = Channel(a_Hero, a_ui8Channel);
        // The weight is the share of source B: 1 when B is current, 0 when A is. A fade under way
        // has the weight in between.
        return channel.m_Player.m_ui32Mode == CAnimationCrossFade::kIdle &&
               channel.m_Blender.m_fWeight == (channel.m_Player.m_ui32Current ? 1.0f : 0.0f);
    }
    // The hero's animation step alone, as the frame runs it: the end bit, the rules, then
    // the frame's end clears the placement bit.
    void Step(Hero& a_Hero, float a_fSeconds) {
        // Takes the absolute time; the frame time is the difference from the time before, so the
        // times in a test must rise. Step at 0.5 after Step at 0.1 runs a frame of 0.4 s.
        m_Frame.At(a_fSeconds);
        // Set before the rules run, because they go by it: the bit tells whether the current
        // animation runs out within this frame, not whether it already has.
        a_Hero.SetFlag(Hero::MOTION, 15, AnimChannelReachesEnd(a_Hero.GetChannelController(0), hero_frame::FrameTime(&m_Frame)));
        a_Hero.UpdateAnimationRules(&m_Frame);
        a_Hero.SetFlag(Hero::MOTION, 12, false);
    }
    // The base animation and priority of the current animation rule (-1 for none).
    static int CurrentRuleBase(const Hero& a_Hero) {
        const CKHeroRuleSet& set = a_Hero.m_AnimationRules;
        return set.GetCurrent() < set.GetCount() ? GetRuleAnimation(set.m_pRows[set.GetCurrent()]) : -1;
    }
    // Not to be mixed up with the base: base 5 is the plain idle, while priority 5 marks the idle
    // variation.
    static int CurrentRulePriority(const Hero& a_Hero) {
        const CKHeroRuleSet& set = a_Hero.m_AnimationRules;
        return set.GetCurrent() < set.GetCount() ? GetRulePriority(set.m_pRows[set.GetCurrent()], true) : -1;
    }

    HeroAnimationTable m_Animations;
    CAnimationDictionary& m_Table = m_Animations.m_Table;
};

// ---------------------------------------------------------------- channels

TEST_F(HeroAnimationTest, EachHeroHasTheGroupsChannelsEachAPlayerOverTwoSourcesUntilReleased) {
    const uint8_t aui8Expected[kHeroes] = {2, 3, 1};
    for (int i = 0; i < kHeroes; ++i) {
        Hero& hero = m_aHeroes[i];
        ASSERT_EQ(hero.m_AnimChannels.m_ui8Count, aui8Expected[i]) << "hero " << i;
        for (uint8_t c = 0; c < aui8Expected[i]; ++c) {
            Hero::AnimChannel& channel = Channel(hero, c);
            // The player and the blender point into their own channel, so a channel that was
            // copied or moved would need these pointers set again.
            EXPECT_EQ(channel.m_Player.m_pBlender, &channel.m_Blender);
            EXPECT_EQ(channel.m_Blender.m_pSourceA, &channel.m_aSources[0]);
            EXPECT_EQ(channel.m_Blender.m_pSourceB, &channel.m_aSources[1]);
            EXPECT_EQ(hero.GetChannelController(c), &channel.m_aSources[0]) << "source A is current at first";
        }
        EXPECT_EQ(hero.GetAnimChannel(aui8Expected[i]), nullptr);
    }
    Leader().Release();
    EXPECT_EQ(Leader().m_AnimChannels.m_ui8Count, 0);
    EXPECT_EQ(Leader().GetAnimChannel(0), nullptr);
    Leader().PlayAnimationIndex(3, 0.0f, 0.2f);
    EXPECT_EQ(Leader().GetCurrentAnimation(), nullptr) << "a released hero plays nothing";
}

TEST_F(HeroAnimationTest, PlayingByIndexCutsOrCrossFades) {
    struct Case {
        const char* name;
        float blend;
        bool placed, extra8, cut;
    };
    const Case cases[] = {
        {"a blend time cross-fades", 0.2f, false, false, false},
        {"blend 0 cuts", 0.0f, false, false, true},
        {"the frame the hero was placed cuts", 0.2f, true, false, true},
        {"extra bit 8 cuts", 0.2f, false, true, true},
    };
    for (const Case& c : cases) {
        Hero& hero = Leader();
        // Each case starts from a finished cut to animation 1, so a fade of the case before cannot
        // be taken for its own.
        hero.PlayAnimationIndex(1, 0.0f, 0.0f);
        Channel(hero).m_Player.Update(0.0f);
        hero.SetFlag(Hero::MOTION, 12, c.placed);
        hero.SetFlag(Hero::EXTRA, 8, c.extra8);
        // Both bits are put to the opposite of what a start leaves: playing sets bit 13 and clears
        // the end bit 15.
        hero.SetFlag(Hero::MOTION, 13, false);
        hero.SetFlag(Hero::MOTION, 15, true);

        hero.PlayAnimationIndex(6, 0.25f, c.blend);
        EXPECT_EQ(IsCut(hero), c.cut) << c.name;
        EXPECT_EQ(hero.GetCurrentAnimation(), Entry(6)) << c.name;
        EXPECT_FLOAT_EQ(Controller(hero).m_fTime, 0.25f) << c.name << ": the start time";
        EXPECT_EQ(hero.m_i16Animation, 6) << c.name;
        EXPECT_FLOAT_EQ(hero.m_fBlendTime, c.blend) << c.name;
        EXPECT_TRUE(hero.TestFlag(Hero::MOTION, 13)) << c.name;
        EXPECT_FALSE(hero.TestFlag(Hero::MOTION, 15)) << c.name;
        if (!c.cut) {
            // Half-way through the fade the blender shows both sources.
            Channel(hero).m_Player.Update(0.1f);
            // 0.1 s of 0.2 s is half-way. At 0.5 the check holds whichever source is the new one.
            const float fWeight = Channel(hero).m_Blender.m_fWeight;
            EXPECT_NEAR(fWeight, 0.5f, 1e-4f) << c.name;
        }
        hero.SetFlag(Hero::MOTION, 12, false);
        hero.SetFlag(Hero::EXTRA, 8, false);
    }
}

TEST_F(HeroAnimationTest, InTheFrameAfterItsPlacementTheHeroCutsToTheIdle) {
    for (Hero& hero : m_aHeroes) hero.PlaceFromState();
    ASSERT_TRUE(Leader().TestFlag(Hero::MOTION, 12));
    // Runs the whole frame rather than Step, so the placement bit must last until the rules have
    // played the idle and be gone afterwards.
    RunFrame(0.1f);
    EXPECT_EQ(CurrentRuleBase(Leader()), 5) << "the idle rule";
    EXPECT_EQ(Leader().m_i16Animation, 5);
    EXPECT_EQ(Leader().GetCurrentAnimation(), Entry(5));
    EXPECT_TRUE(IsCut(Leader())) << "the idle's 0.2 s blend is cut in the placed frame";
    EXPECT_FALSE(Leader().TestFlag(Hero::MOTION, 12));

    // Later blends fade.
    Leader().PlayAnimationIndex(2, 0.0f, 0.2f);
    EXPECT_FALSE(IsCut(Leader()));
}

TEST_F(HeroAnimationTest, IndicesBeyondTheTableAreRefused) {
    Hero& hero = m_aHeroes[1];
    hero.PlayAnimationIndex(2, 0.5f, 0.0f);
    hero.PlayChannelAnimation(2, 3, 0.0f, 0.0f);
    hero.SetFlag(Hero::MOTION, 13, false);
    const KitAnimation* pBefore = hero.GetCurrentAnimation();
    ASSERT_EQ(pBefore, Entry(2));

    hero.PlayAnimationIndex(kColumns, 0.0f, 0.0f);
    hero.PlayAnimationIndex(0xFFFF, 0.0f, 0.2f);
    EXPECT_EQ(hero.GetCurrentAnimation(), pBefore);
    EXPECT_FLOAT_EQ(hero.GetAnimationTime(), 0.5f);
    EXPECT_EQ(hero.m_i16Animation, 2);
    EXPECT_FALSE(hero.TestFlag(Hero::MOTION, 13)) << "nothing was started";
    EXPECT_FLOAT_EQ(hero.GetMatchingAnimationTime(kColumns), 0.0f);
    EXPECT_FLOAT_EQ(hero.GetTableAnimationDuration(kColumns), 0.0f);
    EXPECT_FLOAT_EQ(hero.GetTableAnimationDuration(kColumns - 1), EntryDuration(kColumns - 1));

    // -1 to -3 are orders to stop the channel, tested in ChannelsBlendOrCutToNothing, so -4 is the
    // first negative value that is refused. The channel keeps entry 3 from above.
    for (int32_t i32Index : {int32_t(kColumns), 1000000, -4, INT32_MIN}) {
        hero.PlayChannelAnimation(2, i32Index, 0.0f, 0.0f);
        EXPECT_EQ(hero.GetChannelController(2)->m_pAnimation, Entry(3, 2)) << i32Index;
    }
    hero.PlayChannelAnimation(3, 1, 0.0f, 0.0f);  // beyond the hero's channels
    hero.AdvanceChannel(3, 1.0f);
    EXPECT_EQ(hero.GetChannelController(3), nullptr);

    // A row of the data whose animation lies beyond the table: the strike's variant is 255.
    hero.m_ui8ActionState = 1;
    // The rule's animation is 34 plus the variant: 34 + 255 = 289, beyond the 100 columns. The
    // rule becomes current all the same, and animation 2 plays on.
    hero.m_ui8Variant = Hero::kNone;
    Step(hero, 0.1f);
    EXPECT_EQ(CurrentRuleBase(hero), 34) << "the chained strike's rule";
    EXPECT_EQ(hero.m_i16Animation, 2);
    EXPECT_EQ(hero.GetCurrentAnimation(), pBefore);

    // A table with fewer rows than the hero has channels.
    CAnimationDictionary shortTable;
    testdata::AnimationDictionarySpec spec;
    // One row serves channel 0 alone, and four columns make 4 the first index refused.
    spec.rows = 1;
    spec.columns = 4;
    spec.handles.assign(4, CAnimationManager::MakeHandle(0, 1));
    ASSERT_TRUE(scenetest::LoadRecord(&shortTable, testdata::RecordData(testdata::AnimationDictionaryRecord(spec)),
                                      &m_Resolver));
    shortTable.AfterLoad(0);
    hero.PlayChannelAnimation(1, 2, 0.0f, 0.0f);
    hero.m_pAnimationTable = &shortTable;
    hero.PlayChannelAnimation(1, 0, 0.0f, 0.0f);
    EXPECT_EQ(hero.GetChannelController(1)->m_pAnimation, Entry(2, 1)) << "channel 1 has no row";
    hero.PlayAnimationIndex(4, 0.0f, 0.0f);
    EXPECT_EQ(hero.m_i16Animation, 2);
    hero.PlayAnimationIndex(3, 0.0f, 0.0f);
    EXPECT_EQ(hero.GetCurrentAnimation(), shortTable.GetAnimation(3));
    // Also unhooks the local table before it is released below.
    hero.m_pAnimationTable = nullptr;
    hero.PlayAnimationIndex(0, 0.0f, 0.0f);
    EXPECT_EQ(hero.m_i16Animation, 3) << "without a table nothing plays";
    shortTable.Release();
}

// ---------------------------------------------------------------- operations of channel 0

TEST_F(HeroAnimationTest, AdvanceFinishAndTheEndOfTheLoop) {
    Hero& hero = Leader();
    hero.PlayAnimationIndex(2, 0.0f, 0.0f);  // 1.0 s
    // Two loops and 0.3 s. The time is not wrapped, so the queries work on the remainder: 0.3 +
    // 0.75 = 1.05 reaches the end at 1.0, while 0.3 + 0.6 = 0.9 does not.
    hero.AdvanceAnimation(2.3f);
    EXPECT_FLOAT_EQ(hero.m_fLastAdvance, 2.3f);
    EXPECT_FLOAT_EQ(hero.GetAnimationTime(), 2.3f);
    EXPECT_FLOAT_EQ(hero.GetAnimationDuration(), 1.0f);
    EXPECT_TRUE(hero.IsAnimationEnding(0.75f)) << "0.3 into the third loop";
    EXPECT_FALSE(hero.IsAnimationEnding(0.6f));
    EXPECT_TRUE(AnimChannelReachesEnd(hero.GetChannelController(0), 0.75f));
    EXPECT_FALSE(AnimChannelReachesEnd(hero.GetChannelController(0), 0.6f));

    hero.FinishAnimationLoop();
    // Compares the time within the loop, so the test does not fix whether whole loops are kept.
    // From 0.99, 0.02 s passes the end and 0.005 s does not.
    EXPECT_NEAR(std::fmod(hero.GetAnimationTime(), 1.0f), 0.99f, 1e-4f) << "0.01 s before the end";
    EXPECT_TRUE(AnimChannelReachesEnd(hero.GetChannelController(0), 0.02f));
    EXPECT_FALSE(AnimChannelReachesEnd(hero.GetChannelController(0), 0.005f));

    // -3 cuts to nothing; without an animation, even 10 s reach no end.
    hero.PlayChannelAnimation(0, -3, 0.0f, 0.0f);
    EXPECT_EQ(hero.IsAnimationPlaying(), 0u);
    EXPECT_FALSE(hero.IsAnimationEnding(10.0f)) << "nothing plays";
    EXPECT_FALSE(AnimChannelReachesEnd(hero.GetChannelController(0), 10.0f));
    EXPECT_FLOAT_EQ(hero.GetAnimationDuration(), 0.0f);
}

TEST_F(HeroAnimationTest, TheStrikeEndsWhenTheStrikeAnimationDoes) {
    Hero& hero = Leader();
    m_Frame.At(0.0f);
    m_Frame.At(0.25f);
    hero.m_ui8ActionState = 0;
    EXPECT_TRUE(hero.IsStrikeAnimationEnding(&m_Frame)) << "no strike";
    hero.m_ui8ActionState = 1;
    hero.PlayChannelAnimation(0, -3, 0.0f, 0.0f);
    EXPECT_FALSE(hero.IsStrikeAnimationEnding(&m_Frame)) << "nothing plays";
    // The two frame times above make a frame of 0.25 s. 0.3 + 0.25 = 0.55 passes the 0.5 s of
    // animation 0; from 0.2 the sum is 0.45 and the strike goes on.
    hero.PlayAnimationIndex(0, 0.3f, 0.0f);  // 0.5 s
    EXPECT_TRUE(hero.IsStrikeAnimationEnding(&m_Frame));
    hero.PlayAnimationIndex(0, 0.2f, 0.0f);
    EXPECT_FALSE(hero.IsStrikeAnimationEnding(&m_Frame));
}

TEST_F(HeroAnimationTest, MatchingTimeKeepsThePhaseAndTheRateFollowsTheSpeed) {
    Hero& hero = Leader();
    hero.PlayAnimationIndex(3, 0.0f, 0.0f);  // 1.25 s
    hero.AdvanceAnimation(1.25f + 0.5f);
    // Time 1.75 is 0.5 s into the second loop of 1.25 s, a phase of 0.4; 0.4 of the 0.75 s of
    // animation 1 is 0.3.
    EXPECT_FLOAT_EQ(hero.GetMatchingAnimationTime(1), 0.75f / 1.25f * 0.5f);
    hero.PlayChannelAnimation(0, -3, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(hero.GetMatchingAnimationTime(1), 0.0f) << "nothing plays";

    // Class 1's reference speeds: 2 flat, 1.5 uphill, 2.5 downhill; 20 % either way.
    struct Case {
        float speed;
        uint32_t slope;
        float expected;
    };
    // The step is scaled by speed over reference speed, held between 0.8 and 1.2. Speed 2.2 on the
    // flat gives 1.1 and so 0.11; speed 3 would give 1.5 and is held at 0.12; downhill, 2.75 / 2.5
    // is again 1.1.
    const Case cases[] = {{2.0f, 0, 0.1f}, {2.2f, 0, 0.11f}, {3.0f, 0, 0.12f}, {1.0f, 0, 0.08f},
                          {1.5f, 1, 0.1f}, {2.75f, 2, 0.11f}, {2.0f, 3, 0.1f}};
    for (const Case& c : cases) {
        hero.m_fSpeed = c.speed;
        EXPECT_NEAR(hero.GetAnimationRateForSpeed(0.1f, 1, c.slope), c.expected, 1e-6f)
            << "speed " << c.speed << " slope " << c.slope;
    }
    EXPECT_FLOAT_EQ(hero.GetAnimationRateForSpeed(0.1f, 200, 0), 0.1f) << "a class beyond the hero's";
}

TEST_F(HeroAnimationTest, ChannelsBlendOrCutToNothing) {
    Hero& hero = m_aHeroes[1];
    struct Case {
        const char* name;
        int32_t index;
        float blend, previousFade;
        bool cut;
        float fade;
    };
    // The fade a channel calls its own is the blend time of its last play, here previousFade. So
    // -1 ignores the 0.3 passed and takes 0.2, or cuts where that was 0.
    const Case cases[] = {
        {"-3 cuts", -3, 0.3f, 0.2f, true, 0.0f},
        {"-2 blends over the time given", -2, 0.3f, 0.2f, false, 0.3f},
        {"-1 blends over the channel's own fade", -1, 0.3f, 0.2f, false, 0.2f},
        {"-1 cuts without a fade of its own", -1, 0.3f, 0.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        hero.PlayChannelAnimation(2, 1, 0.0f, c.previousFade);
        // 10 s end the fade just begun, so the stop is judged from a settled channel.
        Channel(hero, 2).m_Player.Update(10.0f);
        ASSERT_EQ(hero.GetChannelController(2)->m_pAnimation, Entry(1, 2)) << c.name;
        hero.PlayChannelAnimation(2, c.index, 0.0f, c.blend);
        EXPECT_EQ(hero.GetChannelController(2)->m_pAnimation, nullptr) << c.name;
        EXPECT_EQ(IsCut(hero, 2), c.cut) << c.name;
        if (!c.cut) EXPECT_FLOAT_EQ(Channel(hero, 2).m_Player.m_fFadeTime, c.fade) << c.name;
    }
    hero.PlayChannelAnimation(2, 5, 0.4f, 0.0f);
    EXPECT_EQ(hero.GetChannelController(2)->m_pAnimation, Entry(5, 2)) << "channel 2's own row";
    EXPECT_FLOAT_EQ(hero.GetChannelController(2)->m_fTime, 0.4f);
    hero.AdvanceChannel(2, 0.25f);
    EXPECT_FLOAT_EQ(hero.GetChannelController(2)->m_fTime, 0.65f);
    hero.SetFlag(Hero::MOTION, 12, true);
    hero.PlayChannelAnimation(2, 6, 0.0f, 0.2f);
    EXPECT_TRUE(IsCut(hero, 2)) << "the placed frame cuts";
}

TEST_F(HeroAnimationTest, TheOverlayChannelIsNeitherStoppedNorUpdated) {
    // Hero 1 has three channels; the group keeps channel 1 for its overlay.
    Hero& hero = m_aHeroes[1];
    ASSERT_EQ(m_Group.GetOverlayChannel(1), 1);
    // Identity 1 leads channel 2 itself; identity 3 leaves it to the step.
    hero.m_i32Identity = 3;
    // Equal fades on both channels: after one step of 0.1 s, the 0.4 left on this one shows that
    // it was skipped, the 0.3 on channel 2 that it was updated.
    hero.PlayChannelAnimation(1, 3, 0.0f, 0.4f);
    hero.PlayChannelAnimation(2, 3, 0.0f, 0.4f);
    Step(hero, 0.1f);
    EXPECT_FLOAT_EQ(Channel(hero, 1).m_Player.m_fRemaining, 0.4f) << "the group updates its overlay";
    EXPECT_FLOAT_EQ(Channel(hero, 2).m_Player.m_fRemaining, 0.3f);

    hero.StopSecondaryChannels();
    EXPECT_EQ(hero.GetChannelController(1)->m_pAnimation, Entry(3, 1));
    EXPECT_EQ(hero.GetChannelController(2)->m_pAnimation, nullptr);
    EXPECT_TRUE(IsCut(hero, 2));

    // Driven by a holder, the step stops the secondary channels the same way.
    hero.PlayChannelAnimation(2, 3, 0.0f, 0.0f);
    hero.SetFlag(Hero::HOLD, 1, true);
    Step(hero, 0.2f);
    EXPECT_EQ(hero.GetChannelController(1)->m_pAnimation, Entry(3, 1));
    EXPECT_FLOAT_EQ(Channel(hero, 1).m_Player.m_fRemaining, 0.4f);
    EXPECT_EQ(hero.GetChannelController(2)->m_pAnimation, nullptr);
}

// ---------------------------------------------------------------- the holder

TEST_F(HeroAnimationTest, TheHolderAnimatesOnlyWhileItDrivesTheAnimation) {
    Hero& hero = Leader();
    const KitAnimation* pA = Entry(1);
    const KitAnimation* pB = Entry(2);
    for (bool bDriven : {false, true}) {
        const std::string why = bDriven ? "driven" : "not driven";
        // Puts animation 3 back, so that in the pass without the drive the refused calls are seen
        // to leave it.
        hero.PlayAnimationIndex(3, 0.0f, 0.0f);
        hero.SetFlag(Hero::HOLD, 1, bDriven);
        // The holder's calls raise status bit 11 when they are carried out. It is cleared between
        // them so that each call has to raise it itself.
        hero.SetFlag(Hero::STATUS, 11, false);

        hero.HolderPlayAnimation(pA, 0.25f);
        EXPECT_EQ(hero.TestFlag(Hero::STATUS, 11), bDriven) << why;
        EXPECT_EQ(hero.GetCurrentAnimation(), bDriven ? pA : Entry(3)) << why;
        if (bDriven) EXPECT_TRUE(IsCut(hero)) << why;
        hero.SetFlag(Hero::STATUS, 11, false);

        const uint32_t ui32Mode = hero.HolderBlendAnimation(pB, CAnimationCrossFade::kWhilePlaying, 0.5f, 0.1f);
        EXPECT_EQ(ui32Mode, bDriven ? uint32_t(CAnimationCrossFade::kWhilePlaying) : 0u) << why;
        EXPECT_EQ(hero.TestFlag(Hero::STATUS, 11), bDriven) << why;
        EXPECT_EQ(hero.GetCurrentAnimation(), bDriven ? pB : Entry(3)) << why;
        hero.SetFlag(Hero::STATUS, 11, false);

        const float fBefore = hero.GetAnimationTime();
        hero.HolderAdvanceAnimation(0.2f);
        EXPECT_FLOAT_EQ(hero.GetAnimationTime(), fBefore + (bDriven ? 0.2f : 0.0f)) << why;
        EXPECT_EQ(hero.TestFlag(Hero::STATUS, 11), bDriven) << why;
        hero.SetFlag(Hero::STATUS, 11, false);

        hero.HolderSetAnimationTime(0.05f);
        EXPECT_FLOAT_EQ(hero.GetAnimationTime(), bDriven ? 0.05f : fBefore) << why;
        EXPECT_EQ(hero.TestFlag(Hero::STATUS, 11), bDriven) << why;
        hero.SetFlag(Hero::STATUS, 11, false);

        // Sets both sources at once: A gets the first animation, B the second, and the weight 0.25
        // is B's share.
        hero.HolderBlendAnimationEx(pA, pB, 0.1f, 0.2f, 0.25f);
        EXPECT_EQ(hero.TestFlag(Hero::STATUS, 11), bDriven) << why;
        if (bDriven) {
            Hero::AnimChannel& channel = Channel(hero);
            EXPECT_EQ(channel.m_aSources[0].m_pAnimation, pA);
            EXPECT_EQ(channel.m_aSources[1].m_pAnimation, pB);
            EXPECT_FLOAT_EQ(channel.m_Blender.m_fWeight, 0.25f);
        }
    }
}

TEST_F(HeroAnimationTest, WhileTheHolderDrivesTheRulesStayEmptyAndTheFadeRunsOnlyWhenTouched) {
    Hero& hero = Leader();
    Step(hero, 0.1f);
    ASSERT_EQ(CurrentRuleBase(hero), 5);
    Step(hero, 0.3f);  // the idle's fade is over
    hero.SetFlag(Hero::HOLD, 1, true);
    hero.HolderBlendAnimation(Entry(2), CAnimationCrossFade::kWhilePlaying, 0.4f, 0.0f);
    // The blend call raised this bit; with it cleared, the next step looks like a frame in which
    // the holder did nothing.
    hero.SetFlag(Hero::STATUS, 11, false);
    Step(hero, 0.4f);
    EXPECT_EQ(hero.m_AnimationRules.GetCurrent(), Hero::kNone);
    EXPECT_FLOAT_EQ(Channel(hero).m_Player.m_fRemaining, 0.4f) << "the holder did not touch it";
    // Advancing by 0 moves no animation time but counts as a touch, so the step of 0.1 s takes the
    // fade from 0.4 to 0.3.
    hero.HolderAdvanceAnimation(0.0f);
    Step(hero, 0.5f);
    EXPECT_FLOAT_EQ(Channel(hero).m_Player.m_fRemaining, 0.3f);
    EXPECT_EQ(hero.GetCurrentAnimation(), Entry(2)) << "no rule played over the holder";
}

// ---------------------------------------------------------------- the rules

TEST_F(HeroAnimationTest, AWalkingHeroTakesUpTheStepInTheNewClassAtTheMatchingPhase) {
    struct Case {
        const char* name;
        float speed;
        int32_t slope;
        int expected;
    };
    // Walking starts at speed 2 on flat ground: class 1, animation 7 (1.25 s).
    const Case cases[] = {
        {"a faster class", 3.0f, 0, 10},
        {"downhill", 2.0f, 2, 9},
        {"uphill", 2.0f, 1, 8},
    };
    float fStart = 0.0f;
    for (const Case& c : cases) {
        Hero& hero = Leader();
        hero.PlaceFromState();
        hero.SetFlag(Hero::MOTION, 12, false);
        hero.m_i32SlopeClass = 0;
        hero.m_fSpeed = 2.0f;
        Step(hero, fStart + 0.1f);
        ASSERT_EQ(CurrentRuleBase(hero), 7) << c.name;
        ASSERT_EQ(hero.m_i16Animation, 7) << c.name;
        EXPECT_TRUE(hero.TestFlag(Hero::MOTION, 29)) << c.name;
        // Restarts animation 7 at 0 with a cut, so that the step of 0.4 s leaves it at 0.4: speed
        // 2 is the reference speed of class 1 on the flat, and the time runs unscaled.
        hero.PlayAnimationIndex(7, 0.0f, 0.0f);
        Step(hero, fStart + 0.5f);
        const float fPhase = hero.GetAnimationTime();
        EXPECT_NEAR(fPhase, 0.4f, 1e-5f) << c.name << ": at speed 2 the walk plays at its own rate";

        hero.m_fSpeed = c.speed;
        hero.m_i32SlopeClass = c.slope;
        // The class is taken for 1.1 times the speed, 3.3 in the first case and 2.2 in the others,
        // and the expected advance has to use that class to match the step.
        const uint8_t ui8Class = hero.SpeedClassForSpeed(1.1f * c.speed);
        const float fAdvance = hero.GetAnimationRateForSpeed(0.1f, ui8Class, uint32_t(c.slope));
        Step(hero, fStart + 0.6f);
        // Class 1 has three animations in a row, flat, uphill and downhill: 7, 8 and 9. The faster
        // class goes on from 10.
        EXPECT_EQ(hero.m_i16Animation, c.expected) << c.name;
        EXPECT_EQ(hero.GetCurrentAnimation(), Entry(uint32_t(c.expected))) << c.name;
        EXPECT_FALSE(IsCut(hero)) << c.name << ": the classes cross-fade";
        // The phase 0.4 / 1.25 = 0.32 is carried over: 0.32 s in animation 10 of 1.0 s, 0.24 s in
        // animation 9 of 0.75 s and 0.16 s in animation 8 of 0.5 s.
        const float fMatching = EntryDuration(uint32_t(c.expected)) / EntryDuration(7) * fPhase;
        // The new animation is started and advanced in the same step, so this frame's advance
        // comes on top of the matching time.
        EXPECT_NEAR(hero.GetAnimationTime(), fMatching + fAdvance, 1e-5f) << c.name;
        EXPECT_NEAR(hero.GetAnimationRate(), fAdvance / 0.1f, 1e-4f) << c.name;

        hero.m_fSpeed = 0.0f;
        Step(hero, fStart + 0.7f);
        EXPECT_NE(CurrentRuleBase(hero), 7) << c.name;
        EXPECT_FALSE(hero.TestFlag(Hero::MOTION, 29)) << c.name << ": left walking";
        fStart += 1.0f;
    }
}

TEST_F(HeroAnimationTest, EachRulePlaysItsAnimationsWhileItsConditionHolds) {
    using Setup = std::function<void(Hero&)>;
    // Brings the current animation to 0.05 s before its end, so that the next frame ends it.
    const auto nearEnd = [](Hero& a_Hero) {
        // Counts on an animation still in its first loop, since the time is not wrapped. The next
        // step of 0.1 s passes the 0.05 s left, so the end bit is set when the rules run.
        a_Hero.AdvanceAnimation(a_Hero.GetAnimationDuration() - a_Hero.GetAnimationTime() - 0.05f);
    };
    struct Case {
        const char* name;
        Setup first;
        int base, animation;  // the rule and the animation after the first frame
        Setup then;
        int thenBase, thenAnimation;  // and after the next
    };
    // A rule is named by its base animation, and what it plays is the base plus a choice inside
    // the rule: the knock-back, base 31, plays 31 at speed 5 and 32 at 0.5. Where the base stays
    // and the animation changes, the same rule has chosen again.
    const Case cases[] = {
        {"fight stance", [this](Hero&) { m_Group.m_ui32GroupFlags |= CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED; }, 33, 33,
         [](Hero&) {}, 33, 33},
        {"a one-shot holds until it ends", [](Hero& h) { h.SetFlag(Hero::EXTRA, 22, true); }, 38, 38,
         [](Hero& h) { h.SetFlag(Hero::EXTRA, 22, false); }, 38, 38},
        {"a one-shot that ends", [](Hero& h) { h.SetFlag(Hero::EXTRA, 22, true); }, 38, 38,
         [&](Hero& h) {
             // Both changes are needed to leave the rule: the row above shows that it is held when
             // the bit alone goes.
             h.SetFlag(Hero::EXTRA, 22, false);
             nearEnd(h);
         },
         5, 5},
        {"turning", [](Hero& h) { h.m_WantedDirection = {1.0f, 0.0f, 0.0f}; }, 6, 6, [](Hero&) {}, 6, 6},
        {"no turning with option bit 0",
         [](Hero& h) {
             h.m_WantedDirection = {1.0f, 0.0f, 0.0f};
             h.SetFlag(Hero::OPTION, 0, true);
         },
         5, 5, [](Hero&) {}, 5, 5},
        {"stopping from the top class", [](Hero& h) { h.m_ui8PreviousSpeedClass = h.SpeedClassForSpeed(1000.0f); },
         16, 16, [](Hero& h) { h.m_ui8PreviousSpeedClass = 0; }, 16, 16},
        {"the stop plays to its end", [](Hero& h) { h.m_ui8PreviousSpeedClass = h.SpeedClassForSpeed(1000.0f); },
         16, 16,
         [&](Hero& h) {
             // With the previous class at 0 the animation still holds the rule, as the row before
             // shows; nearEnd takes that hold away.
             h.m_ui8PreviousSpeedClass = 0;
             nearEnd(h);
         },
         5, 5},
        {"the chained strike's variant",
         [](Hero& h) {
             h.m_ui8ActionState = 1;
             // 34 + 2 = 36. The variant is read again in the next frame, so a change to 1 moves on
             // to 35 within the same rule.
             h.m_ui8Variant = 2;
         },
         34, 36, [](Hero& h) { h.m_ui8Variant = 1; }, 34, 35},
        {"the air strike lands",
         [](Hero& h) {
             h.m_ui8ActionState = 2;
             h.SetFlag(Hero::MOTION, 0, true);
         },
         39, 39, [](Hero& h) { h.SetFlag(Hero::MOTION, 0, false); }, 39, 40},
        {"the air strike stays with extra bit 19",
         [](Hero& h) {
             h.m_ui8ActionState = 2;
             h.SetFlag(Hero::MOTION, 0, true);
         },
         39, 39,
         [](Hero& h) {
             h.SetFlag(Hero::MOTION, 0, false);
             h.SetFlag(Hero::EXTRA, 19, true);
         },
         39, 39},
        {"sliding", [](Hero& h) { h.SetFlag(Hero::HOLD, 10, true); }, 27, 27, nearEnd, 27, 28},
        {"a fast knock-back slows down",
         [](Hero& h) {
             h.SetFlag(Hero::MOTION, 24, true);
             h.m_fSpeed = 5.0f;
         },
         31, 31, [](Hero& h) { h.m_fSpeed = 0.5f; }, 31, 32},
        {"a slow knock-back",
         [](Hero& h) {
             h.SetFlag(Hero::MOTION, 24, true);
             h.m_fSpeed = 0.5f;
         },
         31, 32, [](Hero&) {}, 31, 32},
        {"status bit 3 moves on", [](Hero& h) { h.SetFlag(Hero::STATUS, 2, true); }, 29, 29,
         [](Hero& h) { h.SetFlag(Hero::STATUS, 3, true); }, 29, 30},
        {"the second part holds a still hero",
         [](Hero& h) { h.SetFlag(Hero::STATUS, 3, true); }, 29, 30,
         [](Hero& h) { h.SetFlag(Hero::STATUS, 3, false); }, 29, 30},
    };
    float fTime = 0.0f;
    for (const Case& c : cases) {
        Hero& hero = Leader();
        hero.PlaceFromState();
        hero.SetFlag(Hero::MOTION, 12, false);
        m_Group.m_ui32GroupFlags &= ~CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED;
        Step(hero, fTime += 1.0f);
        // Stops the test if anything from the case before still selects another rule, as the
        // results below would then mean nothing.
        ASSERT_EQ(CurrentRuleBase(hero), 5) << c.name << ": idle to begin with";
        c.first(hero);
        Step(hero, fTime += 0.1f);
        EXPECT_EQ(CurrentRuleBase(hero), c.base) << c.name;
        EXPECT_EQ(hero.m_i16Animation, c.animation) << c.name;
        c.then(hero);
        Step(hero, fTime += 0.1f);
        EXPECT_EQ(CurrentRuleBase(hero), c.thenBase) << c.name << ", next frame";
        EXPECT_EQ(hero.m_i16Animation, c.thenAnimation) << c.name << ", next frame";
        // Clears the flag words by hand, so that a bit set by one row, such as extra bit 22,
        // cannot reach the next.
        hero.m_aui32Flags[Hero::EXTRA] = hero.m_aui32Flags[Hero::STATUS] = hero.m_aui32Flags[Hero::HOLD] = 0;
        hero.m_aui32Flags[Hero::OPTION] = hero.m_aui32Flags[Hero::MOTION] = 0;
    }
    m_Group.m_ui32GroupFlags &= ~CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED;
}

TEST_F(HeroAnimationTest, TheIdleVariationNeverStartsWithoutVariantsOrChance) {
    struct Case {
        uint8_t variants, chance;
        bool starts;
    };
    const Case cases[] = {{0, 100, false}, {3, 0, false}, {3, 100, true}};
    float fStart = 0.0f;
    for (const Case& c : cases) {
        Hero& hero = Leader();
        hero.PlaceFromState();
        hero.SetFlag(Hero::MOTION, 12, false);
        hero.m_aui8ConfigFlags[5] = 1;
        hero.m_Tuning.m_aui8Bytes[88 - 88] = c.variants;
        hero.m_Tuning.m_aui8Bytes[91 - 88] = c.chance;
        bool bStarted = false;
        // 40 steps of 0.25 s cover 10 s, ten times the idle delay of 1 s, so there is ample time
        // for a roll. The loop stops at the first start, while the variation is still current.
        for (int i = 1; i <= 40 && !bStarted; ++i) {
            Step(hero, fStart + 0.25f * float(i));
            bStarted = CurrentRulePriority(hero) == 5;
        }
        EXPECT_EQ(bStarted, c.starts) << int(c.variants) << " variants, chance " << int(c.chance);
        if (bStarted) {
            EXPECT_GE(hero.m_i16Animation, 0);
            EXPECT_LT(hero.m_i16Animation, 3) << "one of the variants";
        } else {
            EXPECT_EQ(hero.m_i16Animation, 5) << "the idle plays on";
        }
        fStart += 20.0f;
    }
}

TEST_F(HeroAnimationTest, AFailedIdleRollWaitsAFullDelayBeforeTheNext) {
    Hero& hero = Leader();
    hero.m_aui8ConfigFlags[5] = 1;
    hero.m_Tuning.m_aui8Bytes[91 - 88] = 0;
    Step(hero, 0.1f);
    ASSERT_EQ(CurrentRuleBase(hero), 5);
    // 0.9 is inside the delay of 1 s counted from stamp 0. With a chance of 0 a roll would fail
    // and set the stamp, so an unchanged stamp shows that there was none.
    Step(hero, 0.9f);
    EXPECT_FLOAT_EQ(hero.m_fIdleStamp, 0.0f) << "the delay has not passed: no roll";
    Step(hero, 1.2f);
    EXPECT_FLOAT_EQ(hero.m_fIdleStamp, 1.2f) << "the failed roll";

    // Now every roll would succeed, but the next waits the delay from the failed one.
    hero.m_Tuning.m_aui8Bytes[91 - 88] = 100;
    // Notes the first number that seed 7 gives, then seeds again. If the step drew a number, the
    // one read after it would be the second of the series.
    CKRandom15::Seed(7);
    const uint32_t ui32NextDraw = CKRandom15::Next();
    CKRandom15::Seed(7);
    // The next roll is due 1 s after 1.2: at 2.1 only 0.9 s have passed, at 2.25 it is 1.05 s.
    Step(hero, 2.1f);
    EXPECT_EQ(CurrentRuleBase(hero), 5);
    EXPECT_EQ(CKRandom15::Next(), ui32NextDraw) << "no draw while waiting";
    CKRandom15::Seed(7);
    Step(hero, 2.25f);
    EXPECT_EQ(CurrentRulePriority(hero), 5) << "the variation rule";
    EXPECT_FLOAT_EQ(hero.GetAnimationDuration(), EntryDuration(uint32_t(hero.m_i16Animation)));

    // The variation plays to its end, then the idle comes back and the stamp restarts.
    for (int i = 1; i < 20 && CurrentRulePriority(hero) == 5; ++i) Step(hero, 2.25f + 0.1f * float(i));
    // The steps reach up to 1.9 s past the start, and the longest of variants 0 to 2 lasts 1.0 s,
    // so the loop has time to see the end.
    EXPECT_EQ(CurrentRuleBase(hero), 5) << "back in the idle";
    EXPECT_GT(hero.m_fIdleStamp, 2.25f);
}

TEST_F(HeroAnimationTest, AStandingLandingHoldsTheJumpRuleUntilItEndsOrTheHeroMoves) {
    Hero& hero = Leader();
    hero.m_aui8ConfigFlags[2] = 1;
    // The fall of the first jump, then the landing.
    hero.SetFlag(Hero::MOTION, 0, true);
    Step(hero, 0.1f);
    ASSERT_EQ(CurrentRuleBase(hero), 17);
    // The jump rule's base is 17, and the rise is 17 + 1. The landings below are 17 + 3 for a
    // standing hero and 17 + 4 for a moving one.
    EXPECT_EQ(hero.m_i16Animation, 18) << "in the air: the rise";
    hero.m_fVerticalSpeed = -1.0f;
    hero.SetFlag(Hero::MOTION, 0, false);
    hero.SetFlag(Hero::MOTION, 2, true);
    hero.m_fSpeed = 0.0f;
    Step(hero, 0.2f);
    EXPECT_EQ(hero.m_i16Animation, 17 + 3) << "the standing landing of jump 0";
    EXPECT_TRUE(hero.TestFlag(Hero::MOTION, 16));
    hero.SetFlag(Hero::MOTION, 2, false);

    Step(hero, 0.3f);
    EXPECT_EQ(CurrentRuleBase(hero), 17) << "held while it plays";
    EXPECT_EQ(hero.m_i16Animation, 20);
    hero.m_fSpeed = 2.0f;
    // Animation 20 lasts 0.5 s and started at 0.2, so at 0.4 it is still running: the rule is left
    // for the movement, not for the end.
    Step(hero, 0.4f);
    EXPECT_EQ(CurrentRuleBase(hero), 7) << "moving: walking takes over";
    EXPECT_FALSE(hero.TestFlag(Hero::MOTION, 16)) << "the jump rule's exit";

    // A moving landing holds the rule until it ends, and turns to the standing one when
    // the hero stops.
    hero.SetFlag(Hero::MOTION, 2, true);
    Step(hero, 0.5f);
    EXPECT_EQ(hero.m_i16Animation, 17 + 4);
    EXPECT_TRUE(hero.TestFlag(Hero::MOTION, 17));
    hero.SetFlag(Hero::MOTION, 2, false);
    // Animation 21 lasts 0.75 s and began at 0.5, so it is still playing here and at 0.6, where
    // the stop turns it into the standing landing.
    Step(hero, 0.55f);
    EXPECT_EQ(CurrentRuleBase(hero), 17);
    hero.m_fSpeed = 0.0f;
    Step(hero, 0.6f);
    EXPECT_EQ(hero.m_i16Animation, 17 + 3);
    EXPECT_TRUE(hero.TestFlag(Hero::MOTION, 16));
    EXPECT_FALSE(hero.TestFlag(Hero::MOTION, 17));
}

TEST_F(HeroAnimationTest, TheLedgeStateChoosesTheLedgeAnimation) {
    Hero& hero = Leader();
    struct Case {
        uint8_t state;
        int current;
        bool ends, side, option23;
        int expected;
    };
    // The expected values are offsets from the ledge rule's base 73, and -1 means that the current
    // animation stays. State 3 with animation 8 shows the inputs at work: it stays while running,
    // goes to 2 at its end, and to 1 instead when option bit 23 is set.
    const Case cases[] = {
        {1, 0, false, false, false, -1}, {1, 0, true, false, false, 1},   {1, 15, false, false, false, 0},
        {1, 3, false, false, false, -1}, {2, 4, true, false, false, 1},   {2, 1, true, false, false, -1},
        {2, 9, false, false, false, 1},  {2, 6, false, true, false, 5},   {2, 14, false, false, false, -1},
        {3, 7, false, true, false, 9},   {3, 8, false, false, false, -1}, {3, 8, true, false, false, 2},
        {3, 8, true, false, true, 1},    {3, 0, false, true, false, 3},   {4, 6, false, false, false, -1},
        {5, 0, false, true, false, 7},   {6, 11, false, false, false, -1}, {6, 0, false, false, false, 10},
        {7, 0, false, true, false, 13},  {9, 0, false, false, false, 15}, {11, 0, false, false, false, 17},
        {12, 0, false, false, false, -1},
    };
    for (const Case& c : cases) {
        hero.m_ui8LedgeState = c.state;
        // Set by hand, because the function is called directly; Step would work out the end bit
        // from the channel and overwrite it. The state and the three bits are set in each case, so
        // nothing carries over.
        hero.SetFlag(Hero::MOTION, 15, c.ends);
        hero.SetFlag(Hero::OPTION, 26, c.side);
        hero.SetFlag(Hero::OPTION, 23, c.option23);
        EXPECT_EQ(hero_rules::LedgeAnimationFor(&hero, c.current), c.expected)
            << "state " << int(c.state) << ", animation " << c.current;
    }
}

TEST_F(HeroAnimationTest, LedgeAnimationsCutOnADropAndStartLateShufflesFurtherIn) {
    Hero& hero = Leader();
    hero.m_Tuning.m_afFloats[CKHeroTuning::FloatIndex(55)] = 0.3f;  // switch phase
    hero.m_Tuning.m_afFloats[CKHeroTuning::FloatIndex(56)] = 0.2f;  // start time
    hero.m_ui8LedgeState = 11;
    Step(hero, 0.1f);
    ASSERT_EQ(CurrentRuleBase(hero), 73);
    EXPECT_EQ(hero.m_i16Animation, 73 + 17) << "the wall-step catch";
    hero.m_ui8LedgeState = 10;
    // States 11 and 10 give offsets 17 and 16 on the base 73, so animations 90 and 89. The change
    // from the shuffle to the hang below is faded, but this one is cut.
    Step(hero, 0.2f);
    EXPECT_EQ(hero.m_i16Animation, 73 + 16);
    EXPECT_TRUE(IsCut(hero)) << "the drop shows at once";

    // From a shuffle (2) late in its loop to the hang (4): the hang starts further in.
    hero.m_ui8LedgeState = 2;
    hero.PlayAnimationIndex(73 + 2, 0.35f, 0.0f);
    Step(hero, 0.3f);
    EXPECT_EQ(hero.m_i16Animation, 73 + 4);
    // Exactly the tuned start time: unlike the walk, the hang is not advanced in the frame that
    // starts it.
    EXPECT_FLOAT_EQ(hero.GetAnimationTime(), 0.2f);
    EXPECT_FALSE(IsCut(hero));
    // Back to the shuffle by hand, at a time short of the switch point, so the tuned start time is
    // not used.
    hero.PlayAnimationIndex(73 + 2, 0.1f, 0.0f);
    Step(hero, 0.4f);
    EXPECT_EQ(hero.m_i16Animation, 73 + 4);
    EXPECT_FLOAT_EQ(hero.GetAnimationTime(), 0.0f) << "early in the loop it starts from the top";
}

}  // namespace herotest::animation
