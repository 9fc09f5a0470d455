// The end-of-update cue pass every hero runs: water entry and exit, the footstep and hand
// points of its animation, the sound bank's cues, the shadow laid on the ground, the
// water's splash and wake, and the timed gauge.
#include "CueFixture.h"

namespace cuetest::cues {

using H = CKHkY6HeroBase;

// Each test sets a hero's flags and state by hand, runs the pass with Cues at a chosen time, and
// reads back the hero's bits and what the recording effects, sounds and gauge took in.
class HeroCuesTest : public CueFixture {
protected:
    // Hero a_iHero stands on water whose surface is at a_fSurface.
    void StandInWater(int a_iHero, float a_fSurface) {
        // The hero itself is not moved: tests change its depth by moving the surface. The one
        // m_Water serves every hero, so a second call also moves the surface under a hero already
        // standing on it.
        CKHkY6Hero& hero = m_aHeroes[a_iHero];
        m_Water.m_ui8Extra = 0x02;
        m_Water.m_fFurtherValue = a_fSurface;
        hero.m_GroundContact1.m_pGround = &m_Water;
        hero.m_GroundContact1.m_i32State = CKGroundContact::STATE_ON_OR_ABOVE;
    }
    CGround m_Water;
};

// The comparison includes equality: with the hero's height at 0, a surface at 0.0 counts as water
// and one at -0.001 does not.
TEST_F(HeroCuesTest, TheWaterSurfaceAtTheHerosHeightCountsAsWater) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    struct Case {
        const char* name;
        float surface;
        bool inWater;
    };
    const Case cases[] = {
        {"surface above", 0.5f, true}, {"surface at the feet", 0.0f, true}, {"surface just below", -0.001f, false}};
    for (const Case& c : cases) {
        // Bit 9 marks only the frame of entry, so each case has to begin with the hero outside;
        // without this the second case would find it still in the water of the first and no entry
        // would be raised.
        hero.SetFlag(H::HOLD, 8, false);
        StandInWater(0, c.surface);
        Cues(hero, 1.0f);
        EXPECT_EQ(hero.TestFlag(H::HOLD, 8), c.inWater) << c.name;
        EXPECT_EQ(hero.TestFlag(H::HOLD, 9), c.inWater) << c.name << ": entered this frame";
        EXPECT_EQ(hero.m_ui8SurfaceState, c.inWater ? 1 : 0) << c.name;
    }
    // The entry lasts one frame; stepping out raises the exit bit once.
    StandInWater(0, 0.5f);
    Cues(hero, 1.1f);
    ASSERT_TRUE(hero.TestFlag(H::HOLD, 9));
    Cues(hero, 1.15f);
    EXPECT_FALSE(hero.TestFlag(H::HOLD, 9));
    StandInWater(0, -1.0f);
    Cues(hero, 1.2f);
    EXPECT_TRUE(hero.TestFlag(H::OPTION, 13));
    Cues(hero, 1.3f);
    EXPECT_FALSE(hero.TestFlag(H::OPTION, 13));
}

TEST_F(HeroCuesTest, LeavingTheWaterThroughTheAirSplashesAndSteppingOutDoesNot) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    StandInWater(0, 0.5f);
    Cues(hero, 1.0f);
    ASSERT_EQ(m_Splash.m_Points.size(), 1u) << "going in splashes";
    EXPECT_FLOAT_EQ(m_Splash.m_Points[0].y, 0.5f) << "on the surface";
    EXPECT_FALSE(m_Splash.IsOwned()) << "given back: it finishes by itself";
    m_Splash.Finish();

    for (bool bAirborne : {false, true}) {
        SCOPED_TRACE(bAirborne);
        StandInWater(0, 0.5f);
        Cues(hero, bAirborne ? 3.0f : 2.0f);
        // Going in again has just splashed, so the count is taken after it and the difference
        // holds the exit alone. The two nodes are summed because either may serve a splash.
        const size_t before = m_Splash.m_Points.size() + m_Splash2.m_Points.size();
        hero.SetFlag(H::MOTION, 0, bAirborne);
        StandInWater(0, -0.2f);
        Cues(hero, bAirborne ? 3.1f : 2.1f);
        ASSERT_TRUE(hero.TestFlag(H::OPTION, 13));
        EXPECT_EQ(m_Splash.m_Points.size() + m_Splash2.m_Points.size(), before + (bAirborne ? 1u : 0u));
        m_Splash.Finish();
        m_Splash2.Finish();
    }
}

TEST_F(HeroCuesTest, AWadingHeroKeepsOneWakeAtItsSurfacePointUntilItStepsOut) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    StandInWater(0, 0.3f);
    // The hero passes through x 0, 1 and 2 in three passes. One start and three points show that
    // the wake is moved along, not started anew; its height is the surface's 0.3, not the hero's.
    for (int i = 0; i < 3; ++i) {
        hero.m_Position.x = 1.0f * i;
        Cues(hero, 1.0f + 0.1f * i);
    }
    EXPECT_EQ(m_Wave.m_iStarts, 1) << "one wake, kept";
    ASSERT_EQ(m_Wave.m_Points.size(), 3u);
    EXPECT_FLOAT_EQ(m_Wave.m_Points[2].x, 2.0f);
    EXPECT_FLOAT_EQ(m_Wave.m_Points[2].y, 0.3f);
    StandInWater(0, -1.0f);
    Cues(hero, 2.0f);
    EXPECT_TRUE(m_Wave.m_bEnded);
    EXPECT_FALSE(m_Wave.IsOwned()) << "given back";
    EXPECT_EQ(hero.m_pWakeEffect, nullptr);
}

// A point is a percentage of the loop, so 25 lies at 0.25 s here. A frame covers the time from
// time minus advance up to, but not including, time: 0.3 with 0.1 covers 0.2 to 0.3 and fires,
// while 0.25 ends on the point and leaves it to the next frame. So two frames in a row cannot both
// fire one step. Whole loops drop out: 2.3 acts as 0.3.
TEST_F(HeroCuesTest, FootstepPointsFireWhereTheAnimationPassesThemThisFrame) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    // The controller has no animation: its loop is one second long.
    struct Case {
        const char* name;
        uint8_t point;
        float time, advance;
        bool passed;
    };
    const Case cases[] = {
        {"passed this frame", 25, 0.3f, 0.1f, true},
        {"reached at the frame's start", 25, 0.35f, 0.1f, true},
        {"reached at the frame's end", 25, 0.25f, 0.1f, false},
        {"not yet", 25, 0.2f, 0.1f, false},
        {"at 0 on a loop's first frame", 0, 0.05f, 0.1f, true},
        {"at 0 with the time still at 0", 0, 0.0f, 0.1f, false},
        {"at 0 in the middle of the loop", 0, 0.5f, 0.1f, false},
        {"passed in a later loop", 25, 2.3f, 0.1f, true},
    };
    hero.SetFlag(H::MOTION, 29, true);
    for (const Case& c : cases) {
        // The array begins at tuning byte 88, so 96 is entry 8, the first foot, and 97 is entry 9,
        // the second. The second, at 99 percent, must stay quiet even where a frame reaches back
        // past the loop's start: 0.05 less 0.1 is -0.05, which fires point 0 but not the end of
        // the loop before.
        hero.m_Tuning.m_aui8Bytes[96 - 88] = c.point;
        hero.m_Tuning.m_aui8Bytes[97 - 88] = 99;
        SetAnimationTime(hero, c.time, c.advance);
        Cues(hero, 1.0f);
        EXPECT_EQ(hero.TestFlag(H::MOTION, 27), c.passed) << c.name;
        EXPECT_FALSE(hero.TestFlag(H::MOTION, 28)) << c.name;
    }
    // Without the walking animation's bit there are no steps.
    hero.m_Tuning.m_aui8Bytes[96 - 88] = 25;
    SetAnimationTime(hero, 0.3f, 0.1f);
    hero.SetFlag(H::MOTION, 29, false);
    Cues(hero, 1.0f);
    EXPECT_FALSE(hero.TestFlag(H::MOTION, 27));
}

TEST_F(HeroCuesTest, AFootstepBurstsTheSurfacesEmitterAtThatFootAndPlaysAtTheHerosVolume) {
    StartLevel();
    // Hero 0 leads, hero 1 follows: they play at the self-led and the follower's volumes.
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        CKHkY6Hero& hero = m_aHeroes[i];
        hero.SetFlag(H::MOTION, 29, true);
        SetAnimationTime(hero, 0.8f, 0.1f);  // the second foot
        Cues(hero, 1.0f);
        ASSERT_TRUE(hero.TestFlag(H::MOTION, 28));
        Emitter& dust = EmitterOf(i, 0);
        EXPECT_EQ(dust.m_iBursts, 1);
        EXPECT_TRUE(dust.m_ui32Flags & CKParticlesNodeInterface::kFlagEmitting);
        EXPECT_FLOAT_EQ(dust.m_Position.x, 4.0f * i + 0.1f) << "the second foot's hot spot";
        EXPECT_EQ(Plays(i, 0), 1) << "the footstep of the dry surface";
        EXPECT_FLOAT_EQ(Sound(i, 0)->m_fVolume, i == 0 ? 0.9f : 0.4f);
        EXPECT_TRUE(Sound(i, 0)->m_ui32Flags & CKSound::MULTI_INSTANCE);
        EXPECT_EQ(Sound(i, 0)->m_pAttachedObject, &m_aNodes[i]) << "it sounds where the hero is";
    }
    // In water the wet variants play: emitter 1 stays quiet (the surface's effects are off).
    CKHkY6Hero& hero = m_aHeroes[0];
    m_Water.m_ui8Extra = 0x02;
    m_Water.m_fFurtherValue = 1.0f;
    hero.m_GroundContact1.m_pGround = &m_Water;
    SetAnimationTime(hero, 0.8f, 0.1f);
    Cues(hero, 1.1f);
    EXPECT_EQ(EmitterOf(0, 1).m_iBursts, 0);
    EXPECT_EQ(Plays(0, 1), 1) << "the wet footstep";
}

// A shimmy takes OPTION bit 22 together with ledge state 3. The frame covers 0.35 to 0.45 of the
// loop and so passes the hand point at 0.40; the animation time is the same in both rounds, and
// OPTION bit 26 alone picks the hand.
TEST_F(HeroCuesTest, HandHoldsOfAShimmyBurstAtTheLeadingHand) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    hero.SetFlag(H::OPTION, 22, true);
    hero.m_ui8LedgeState = 3;
    for (bool bSide : {false, true}) {
        hero.SetFlag(H::OPTION, 26, bSide);
        SetAnimationTime(hero, 0.45f, 0.1f);  // hand point 1 at 40 %
        Cues(hero, 1.0f);
        ASSERT_TRUE(hero.TestFlag(H::STATUS, 22));
        Emitter& hand = EmitterOf(0, 3);
        // Without option bit 26 the hand cue of point 1 is the right hand (hot spot 3).
        EXPECT_FLOAT_EQ(hand.m_Position.x, bSide ? -0.3f : 0.3f) << bSide;
        EXPECT_TRUE(hand.m_ui32EmitterFlags & CKParticlesNodeInterface::kEmitterEmit);
    }
    // Hanging still is no shimmy.
    hero.m_ui8LedgeState = 2;
    Cues(hero, 1.1f);
    EXPECT_FALSE(hero.TestFlag(H::STATUS, 22));
}

TEST_F(HeroCuesTest, TheStrikeShoutPlaysWithItsChanceOfEveryStrike) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    hero.m_ui8StrikeIndex = 1;
    constexpr int kStrikes = 25;
    // Chances 0 and 100 are the two whose result is certain whatever the random draw gives, so the
    // counts can be exact: no shout, or 25 in 25 strikes.
    for (uint8_t ui8Chance : {uint8_t(0), uint8_t(100)}) {
        SCOPED_TRACE(int(ui8Chance));
        hero.m_Tuning.m_aui8Bytes[101 - 88] = ui8Chance;
        // The play counts run on over both rounds, so each round compares with its start. The
        // shouts are summed because a shout may be sound 14 or 15.
        const int iStrikesBefore = Plays(0, 9), iShoutsBefore = Plays(0, 14) + Plays(0, 15);
        for (int i = 0; i < kStrikes; ++i) {
            hero.SetFlag(H::MOTION, 13, true);
            Cues(hero, 1.0f + i);
        }
        EXPECT_EQ(Plays(0, 9) - iStrikesBefore, kStrikes) << "strike 1 of the chain";
        EXPECT_EQ(Plays(0, 14) + Plays(0, 15) - iShoutsBefore, ui8Chance ? kStrikes : 0);
    }
}

TEST_F(HeroCuesTest, AJumpPlaysTheChainsJumpSoundExceptFromALedge) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    hero.SetFlag(H::MOTION, 1, true);
    hero.m_ui8JumpIndex = 1;
    Cues(hero, 1.0f);
    EXPECT_EQ(Plays(0, 3), 1) << "the second jump";
    EXPECT_FLOAT_EQ(Sound(0, 3)->m_fVolume, 0.9f);
    hero.SetFlag(H::OPTION, 22, true);
    Cues(hero, 1.1f);
    EXPECT_EQ(Plays(0, 3), 1);
}

TEST_F(HeroCuesTest, APausedGaugeKeepsItsTimeAndARefilledOneIsHiddenAndStopped) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    hero.m_fTimedEffectDuration = 4.0f;
    hero.m_fLedgeTimer = 10.0f;
    hero.SetFlag(H::MOTION, 0, true);  // in the air: it runs down
    auto lastValue = [this]() { return m_Game.m_Gauge.empty() ? -1.0f : m_Game.m_Gauge.back().value; };
    // The gauge is the duration less the time since m_fLedgeTimer: 4 - (11 - 10) = 3. It is first
    // shown with its full 4 before that value is sent.
    Cues(hero, 11.0f);
    EXPECT_FLOAT_EQ(lastValue(), 3.0f);
    ASSERT_GE(m_Game.m_Gauge.size(), 2u);
    EXPECT_EQ(m_Game.m_Gauge[0].call, "show");
    EXPECT_FLOAT_EQ(m_Game.m_Gauge[0].value, 4.0f);
    // A pause works as if the start time were pushed on by the length of each paused frame: 1.0 at
    // 12.0 and 1.5 at 13.5 take it from 10 to 12.5. At 14.0 the gauge is then 4 - 1.5 = 2.5, with
    // only the half second since the last paused frame gone.
    hero.SetFlag(H::EXTRA, 1, true);  // paused
    Cues(hero, 12.0f);
    Cues(hero, 13.5f);
    EXPECT_FLOAT_EQ(lastValue(), 3.0f) << "paused, it keeps its time";
    hero.SetFlag(H::EXTRA, 1, false);
    Cues(hero, 14.0f);
    EXPECT_FLOAT_EQ(lastValue(), 2.5f);

    // On the ground it fills again: 4 seconds of gauge in 2 seconds, plus the frame.
    hero.m_Tuning.m_afFloats[CKHeroTuning::FloatIndex(62)] = 2.0f;
    hero.SetFlag(H::MOTION, 0, false);
    // The refill rate is 4 / 2 = 2 per second, so a frame of 0.5 adds 1.0. The frame's own 0.5 of
    // running down is given back too, which leaves 2.5 + 1.0 = 3.5.
    Cues(hero, 14.5f);
    EXPECT_TRUE(hero.TestFlag(H::EXTRA, 0));
    EXPECT_FLOAT_EQ(lastValue(), 2.5f - 0.5f + 0.5f + 1.0f);
    EXPECT_TRUE(m_Game.m_HiddenGauges.empty());
    // Another 1.0 makes 4.5, past the duration of 4, so the gauge counts as full and its timer
    // goes back to unset.
    Cues(hero, 15.0f);
    ASSERT_EQ(m_Game.m_HiddenGauges.size(), 1u) << "full again";
    EXPECT_EQ(m_Game.m_Gauge.back().call, "hide");
    EXPECT_EQ(hero.m_fLedgeTimer, H::kUnsetTime);
    EXPECT_FALSE(hero.TestFlag(H::EXTRA, 0));
    const size_t calls = m_Game.m_Gauge.size();
    Cues(hero, 16.0f);
    EXPECT_EQ(m_Game.m_Gauge.size(), calls) << "stopped: nothing more is shown";
}

TEST_F(HeroCuesTest, TheShadowLiesOnTheGroundFoundUnderTheHeroAtItsHeight) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    // EXTRA bit 2 decides which shadow the hero shows: this pass runs with it as the level start
    // left it and gets the shadow points, and once it is cleared below, the main record takes
    // over.
    Cues(hero, 0.5f);
    EXPECT_FALSE(hero.m_ShadowRecord.m_ui8Registered) << "placed, the hero shows its shadow points instead";
    EXPECT_TRUE(IsActiveCaster(&hero.m_aShadowPoints[0]));
    hero.SetFlag(H::EXTRA, 2, false);

    // Jumping over a raised step: the shadow lies on the step, the hero 0.7 above it.
    testdata::FakeGround step;
    hero.m_Position = {0.5f, 1.5f, 0.25f};
    hero.m_GroundContact1.m_pGround = &step;
    hero.m_GroundContact1.m_i32State = CKGroundContact::STATE_ON_OR_ABOVE;
    // The record takes its place from the contact point and its height from the gap to the hero:
    // 1.5 - 0.8 = 0.7.
    hero.m_GroundContact1.m_Point = {0.5f, 0.8f, 0.25f};
    hero.m_GroundNormal = {0.0f, 1.0f, 0.0f};
    Cues(hero, 1.0f);
    EXPECT_TRUE(hero.m_ShadowRecord.m_ui8Registered);
    EXPECT_TRUE(IsActiveCaster(&hero.m_ShadowRecord));
    EXPECT_FLOAT_EQ(hero.m_ShadowRecord.m_Position.y, 0.8f);
    EXPECT_FLOAT_EQ(hero.m_ShadowRecord.m_Position.x, 0.5f);
    EXPECT_FLOAT_EQ(hero.m_ShadowRecord.m_fHeight, 0.7f);

    // Over no ground it stays where it was.
    hero.m_GroundContact1.m_i32State = CKGroundContact::STATE_NO_GROUND;
    hero.m_Position = {3.0f, 5.0f, 3.0f};
    Cues(hero, 1.1f);
    EXPECT_FLOAT_EQ(hero.m_ShadowRecord.m_Position.x, 0.5f);
    EXPECT_FLOAT_EQ(hero.m_ShadowRecord.m_Position.y, 0.8f);

    // Ground that takes no shadow removes it.
    hero.SetFlag(H::HOLD, 23, true);
    Cues(hero, 1.2f);
    EXPECT_FALSE(hero.m_ShadowRecord.m_ui8Registered);
    EXPECT_FALSE(IsActiveCaster(&hero.m_ShadowRecord));
}

TEST_F(HeroCuesTest, ALockedBodyCastsItsShadowUnderItsLowerPointOnTheGroundFoundThere) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[2];  // its hot spot 0 is its lower body point
    ASSERT_NE(hero.m_aui8HotSpotRoles[0], H::kNone);
    hero.SetFlag(H::EXTRA, 2, false);
    hero.SetFlag(H::HOLD, 1, true);  // the animation is the holder's
    m_Ground.m_fHeight = 0.6f;
    m_Ground.m_Object.m_ui8Flags = CKGroundObject::kFlagNoShadow;
    Cues(hero, 1.0f);
    const std::vector<CVector3> asked = m_Ground.Points();
    ASSERT_FALSE(asked.empty());
    EXPECT_FLOAT_EQ(asked.back().x, 8.0f);
    EXPECT_FLOAT_EQ(asked.back().y, 0.3f);
    EXPECT_FLOAT_EQ(hero.m_ShadowRecord.m_Position.y, 0.6f);
    EXPECT_TRUE(hero.m_ShadowRecord.m_ui8Flags & CKShadowCaster::kFlagHidden) << "no shadow on that ground";
    // The object's flag is cleared as the ground goes away, so a pass that still read that object
    // would show the shadow again. With no ground found, both the place and the hidden flag stay
    // as the last answer left them.
    m_Ground.m_Object.m_ui8Flags = 0;
    m_Ground.SetGround(false);
    Cues(hero, 1.1f);
    EXPECT_FLOAT_EQ(hero.m_ShadowRecord.m_Position.y, 0.6f) << "no ground: it stays";
    EXPECT_TRUE(hero.m_ShadowRecord.m_ui8Flags & CKShadowCaster::kFlagHidden);
}

TEST_F(HeroCuesTest, AHeroSwitchedOutHidesItsShadowPointsAtOnceAndShowsThemRefreshedWhenBack) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    CKShadowCaster& point = hero.m_aShadowPoints[0];
    ASSERT_TRUE(IsActiveCaster(&point));
    EXPECT_TRUE(point.m_ui8Flags & CKShadowCaster::kFlagFindGround) << "the service lays it on the ground";
    for (int i = 1; i < 5; ++i) EXPECT_FALSE(hero.m_aShadowPoints[i].m_ui8Registered) << "no hot spot, no shadow";
    hero.SetFlag(H::OPTION, 3, true);
    Cues(hero, 1.0f);
    EXPECT_FALSE(IsActiveCaster(&point));
    EXPECT_FALSE(point.m_ui8Registered);

    CNode& spotNode = *m_aKits[0].spotNodes[kShadowSpot];
    // The hot spot moves while the hero is switched out, so the point is right on return only if
    // its place is read anew. Both matrices are set, so it does not matter which one the pass
    // reads.
    spotNode.GetModellingMatrix()->m_Pos = spotNode.GetWorldMatrix()->m_Pos = {7.0f, 2.0f, 1.0f};
    hero.SetFlag(H::OPTION, 3, false);
    Cues(hero, 1.1f);
    EXPECT_TRUE(IsActiveCaster(&point));
    EXPECT_FLOAT_EQ(point.m_Position.x, 7.0f) << "at its hot spot";
    EXPECT_FLOAT_EQ(point.m_Position.y, 2.0f);
}

TEST_F(HeroCuesTest, SwitchedOffAndOnTheHeroSwapsItsShadowPointsAndItsMainShadow) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    hero.Enable();
    EXPECT_TRUE(IsActiveCaster(&hero.m_ShadowRecord));
    EXPECT_FALSE(IsActiveCaster(&hero.m_aShadowPoints[0]));
    hero.Disable();
    EXPECT_FALSE(IsActiveCaster(&hero.m_ShadowRecord));
    EXPECT_TRUE(IsActiveCaster(&hero.m_aShadowPoints[0]));
    // The reset keeps the registered record the service holds.
    hero.Disable();
    EXPECT_TRUE(hero.m_aShadowPoints[0].m_ui8Registered);
}

TEST_F(HeroCuesTest, TheMarkerPlayerIsTheControllerOfALeaderOnly) {
    StartLevel();
    FxData marker;
    struct Case {
        int hero;
        bool hide, notAPlayer;
        uint8_t player;
    };
    // Hiding comes first: with hide set the player is 255 even for a hero that is also not a
    // player. Otherwise 254 stands for a hero that follows or is not a player, and a leader gives
    // its controller, 0 here.
    const Case cases[] = {{0, false, false, 0},
                          {0, true, false, 255},
                          {0, false, true, 254},
                          {1, false, false, 254},
                          {1, true, true, 255}};
    for (const Case& c : cases) {
        m_aHeroes[c.hero].SetMarkerPlayer(&marker, c.hide, c.notAPlayer);
        EXPECT_EQ(marker.m_ui8Player, c.player) << c.hero << c.hide << c.notAPlayer;
    }
}

}  // namespace cuetest::cues
