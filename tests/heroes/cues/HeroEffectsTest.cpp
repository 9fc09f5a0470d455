// What the concrete hero shows and plays of itself: its attack bursts and the data they
// name, the throw target's cursor and input icon, trails, particle emitters, the aim
// marker, bumps, the dive hint, its own sounds, and the reset that switches it all off.
#include "CueFixture.h"

namespace cuetest::effects {

using H = CKHkY6HeroBase;

// A throw target: an enemy target at its node's place.
class EnemyTarget : public CNode {
public:
    explicit EnemyTarget(float a_fX) { GetModellingMatrix()->m_Pos = GetWorldMatrix()->m_Pos = {a_fX, 1.0f, 5.0f}; }
    // The plain CNode in the test without a cursor differs from this class by this answer for
    // 7810, which the pass needs before it puts a cursor on a target.
    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return a_ui32ClassId == 7810 || CNode::IsKindOf(a_ui32ClassId);
    }
};

class HeroEffectsTest : public CueFixture {
protected:
    // The explosion that exploded last, or null; every explosion is over afterwards.
    Explosion* TakeExplosion() {
        // Last means by place in m_Blasts, not by time, so this is exact while a test fires one
        // burst after ResetExplosions. Calling it also checks that each explosion was released,
        // and ends them.
        Explosion* pLast = nullptr;
        for (Explosion& blast : m_Blasts) {
            if (blast.m_iExplosions > 0) pLast = &blast;
            EXPECT_FALSE(blast.IsOwned()) << "given back to play out";
            blast.Finish();
        }
        return pLast;
    }
    void ResetExplosions() {
        // Each element is assigned a fresh explosion in place, so its address stays the same and a
        // pointer to it held elsewhere remains valid, while its explosion count goes back to 0.
        for (Explosion& blast : m_Blasts) blast = Explosion{kBlastClass};
    }
    void Aim(CKHkY6Hero& a_Hero, CKObject* a_pTarget) {
        a_Hero.m_ui8ActionState = a_pTarget ? 10 : 0;
        a_Hero.m_pDefaultTarget = a_pTarget;
    }
};

TEST_F(HeroEffectsTest, AttackBurstsShiftTheirKindInTheSpecialModeAndWithAPowerButNeverKindFive) {
    StartLevel();
    struct Case {
        const char* name;
        int hero;
        uint8_t kind;
        bool special, powered, playerOwned;
        int data;  // -1: none fires
        uint8_t player;
    };
    // The data is chosen by kind plus a shift: 2 in the special mode, otherwise 1 with a power, so
    // both together still give 2. Kind 2 powered gives 3, and kind 4 in the special mode gives 6,
    // past the data, so nothing fires. Kind 5 is not shifted. A burst owned by the player names 0
    // for the leader and 254 for the follower; one that is not names 254 for kind 0 and 255 for
    // kind 2.
    const Case cases[] = {
        {"plain", 0, 0, false, false, true, 0, 0},
        {"special mode", 0, 0, true, false, true, 2, 0},
        {"powered", 0, 0, false, true, true, 1, 0},
        {"special mode and powered", 0, 0, true, true, true, 2, 0},
        {"kind 5 in the special mode", 0, 5, true, false, true, 5, 0},
        {"kind 5 powered", 0, 5, false, true, true, 5, 0},
        {"a follower's", 1, 0, false, false, true, 0, 254},
        {"the heroes' side, weak", 0, 0, false, true, false, 1, 254},
        {"nobody's", 0, 2, false, true, false, 3, 255},
        {"shifted past the data", 0, 4, true, false, true, -1, 0},
    };
    for (const Case& c : cases) {
        CKHkY6Hero& hero = m_aHeroes[c.hero];
        m_Game.m_bSpecialMode = c.special;
        hero.m_ui32CombatFlags = c.powered ? 1u << CKHkY6Hero::COMBAT_POWER1 : 0u;
        ResetExplosions();
        hero.FireAttackBurst(c.kind, CVector3{1.0f, 2.0f, 3.0f}, c.playerOwned);
        Explosion* pBlast = TakeExplosion();
        if (c.data < 0) {
            EXPECT_EQ(pBlast, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(pBlast, nullptr) << c.name;
        EXPECT_EQ(pBlast->m_pLaunchArg, static_cast<CKFxDataInterface*>(&m_AttackData[c.data])) << c.name;
        EXPECT_EQ(m_AttackData[c.data].m_i32Id, 28 + c.data) << c.name;
        EXPECT_EQ(m_AttackData[c.data].m_ui8Player, c.player) << c.name;
        EXPECT_EQ(pBlast->m_pInstigator, &hero) << c.name;
        EXPECT_EQ(pBlast->m_iHitKind, 3) << c.name;
        EXPECT_EQ(pBlast->m_i64HitFlags, 42) << c.name;
        EXPECT_FLOAT_EQ(pBlast->m_Position.z, 3.0f) << c.name;
    }
}

TEST_F(HeroEffectsTest, TwoLeadersAimingAtOneTargetShowOneInputIconTheFirstKeepsIt) {
    // Hero 1 is set to follow itself, which makes it a second leader; this is done before
    // StartLevel so that the level starts with it.
    m_aSpecs[1].followed = m_aSpecs[1].startFollowed = 1;
    StartLevel();
    m_Group.RebuildHeroLists();
    ASSERT_EQ(m_Group.GetLeaderCount(), 2);
    CKHkY6Hero& first = m_aHeroes[0];
    CKHkY6Hero& second = m_aHeroes[1];
    EnemyTarget target(6.0f), other(-6.0f);
    Aim(first, &target);
    Aim(second, &target);
    // The first hero's pass runs before the second's in both frames, so it takes the icon; the
    // second frame shows that the icon stays put and does not pass to the other hero.
    for (float t : {1.0f, 1.1f}) {
        Cues(first, t);
        Cues(second, t);
        EXPECT_EQ(first.m_pInputIcon, &m_Icons[0]);
        EXPECT_EQ(second.m_pInputIcon, nullptr) << "the target has its icon";
        EXPECT_TRUE(m_Icons[0].IsOwnedBy(&first));
        EXPECT_FALSE(m_Icons[1].IsOwned());
    }
    EXPECT_FLOAT_EQ(m_Icons[0].m_Position.x, 6.0f) << "over the target";
    EXPECT_EQ(m_IconData.m_i32Hero, 0) << "the prompt of the first player's controls";
    // Each has its cursor on the target.
    EXPECT_TRUE(m_Cursors[0].IsOwnedBy(&first));
    EXPECT_TRUE(m_Cursors[1].IsOwnedBy(&second));
    EXPECT_FLOAT_EQ(m_Cursors[1].m_Position.x, 6.0f);

    // The second turns to another target: its cursor appears again there, and it has
    // an icon of its own.
    Aim(second, &other);
    Cues(second, 1.2f);
    EXPECT_EQ(m_Cursors[1].m_iAppears, 1);
    EXPECT_FLOAT_EQ(m_Cursors[1].m_Position.x, -6.0f);
    EXPECT_EQ(second.m_pInputIcon, &m_Icons[1]);

    // Back on the first's target it gives its icon up; once the first stops aiming, the
    // second takes one.
    Aim(second, &target);
    Cues(second, 1.3f);
    EXPECT_EQ(second.m_pInputIcon, nullptr);
    EXPECT_FALSE(m_Icons[1].IsOwned());
    Aim(first, nullptr);
    // The order matters: the first hero's pass has to release its icon before the second's pass at
    // the same time looks whether the target is free.
    Cues(first, 1.4f);
    EXPECT_EQ(first.m_pInputIcon, nullptr);
    EXPECT_EQ(first.m_pCursorTarget, nullptr);
    EXPECT_EQ(m_Cursors[0].m_iDismissals, 1);
    Cues(second, 1.4f);
    EXPECT_NE(second.m_pInputIcon, nullptr);
}

TEST_F(HeroEffectsTest, NoCursorOverATargetThatIsNoEnemyTargetOrForAHeldHero) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    CNode plain;
    Aim(hero, &plain);
    Cues(hero, 1.0f);
    EXPECT_EQ(hero.m_pTargetCursor, nullptr);
    EnemyTarget target(2.0f);
    herotest::KindObject holder;
    Aim(hero, &target);
    hero.m_pHolder = &holder;
    Cues(hero, 1.1f);
    EXPECT_EQ(hero.m_pTargetCursor, nullptr);
    EXPECT_EQ(hero.m_pInputIcon, nullptr);
    // The holder is local to this test while the hero belongs to the fixture, so the pointer is
    // cleared before the holder is destroyed.
    hero.m_pHolder = nullptr;
}

TEST_F(HeroEffectsTest, SoundTwentyFivePlaysAsACarryBeginsAndAtTheEndOfEachCarryLoop) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    struct Step {
        uint8_t state;
        bool ruleChanged;
        int16_t animation;
        bool loopEnds;
        int plays;  // sound 25's plays so far
    };
    // The plays are a running total, so one play too many also fails the rows after it. The sound
    // comes when the carry begins, and then when MOTION bit 15 marks a loop's end in state 10:
    // animation 62 adds nothing without the bit and one with it. The last row has both marks but
    // state 3, so the total stays 3.
    const Step steps[] = {
        {10, true, 56, false, 1},                                                     // the carry begins
        {10, false, 62, false, 1}, {10, false, 62, true, 2},                          // a loop of the carry ends
        {10, false, 63, false, 2}, {10, false, 65, true, 3}, {3, true, 40, true, 3},  // another rule: no carry
    };
    float t = 1.0f;
    for (const Step& f : steps) {
        hero.m_ui8ActionState = f.state;
        hero.SetFlag(H::EXTRA, 28, f.ruleChanged);
        hero.m_i16Animation = f.animation;
        hero.SetFlag(H::MOTION, 15, f.loopEnds);
        Cues(hero, t += 0.1f);
        EXPECT_EQ(Plays(0, 25), f.plays) << "animation " << f.animation;
    }
}

TEST_F(HeroEffectsTest, TrailsFollowTheNewAnimationByIdentity) {
    StartLevel();
    struct Case {
        int hero;
        int16_t animation;
        uint8_t speedClass;
        std::vector<bool> on;
    };
    // The speed class matters as well as the animation: in class 3, animation 45 lights trails 2
    // and 4 of hero 0 and the second of hero 2's two trails, and in class 0 none of hero 2's. Rows
    // for one hero build on each other, so the fourth also shows trails 0 and 1, on since the
    // first, going off.
    const Case cases[] = {
        {0, 53, 0, {true, true, false, false, false}},
        {1, 53, 0, {false, false, false, false, false}},
        {1, 35, 0, {true, false, false, false, false}},
        {0, 45, 3, {false, false, true, false, true}},
        {2, 45, 3, {false, true}},
        {2, 45, 0, {false, false}},
    };
    for (const Case& c : cases) {
        CKHkY6Hero& hero = m_aHeroes[c.hero];
        hero.m_i16Animation = c.animation;
        hero.m_ui8SpeedClass = c.speedClass;
        hero.SetFlag(H::MOTION, 13, true);
        std::vector<int> resets;
        for (auto& trail : m_aKits[c.hero].trails) resets.push_back(trail->m_iResets);
        Cues(m_aHeroes[c.hero], 1.0f);
        for (size_t i = 0; i < c.on.size(); ++i) {
            const Trail& trail = *m_aKits[c.hero].trails[i];
            EXPECT_EQ(trail.m_bActive, c.on[i]) << "hero " << c.hero << ", animation " << c.animation << ", trail " << i;
            EXPECT_EQ(trail.m_iResets - resets[i], c.on[i] ? 1 : 0) << "switched on, it starts again";
        }
    }
    // Between new animations the trails keep what they are.
    CKHkY6Hero& hero = m_aHeroes[0];
    // Without the new-animation bit the pass ignores the changed animation and speed class: trail
    // 2 stays on from the 45 case above.
    hero.SetFlag(H::MOTION, 13, false);
    hero.m_i16Animation = 35;
    hero.m_ui8SpeedClass = 0;
    Cues(hero, 1.1f);
    EXPECT_TRUE(m_aKits[0].trails[2]->m_bActive);
    EXPECT_FALSE(m_aKits[0].trails[0]->m_bActive);
}

TEST_F(HeroEffectsTest, APowerLevelBurstsAsItBeginsAndEmitsFromTheHandsWhileOnUpToSixtyFourPoints) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    hero.m_ui32CombatFlags = 1u << CKHkY6Hero::COMBAT_POWER1;
    Cues(hero, 1.0f);
    EXPECT_EQ(EmitterOf(0, 7).m_iBursts, 1) << "it begins";
    EXPECT_TRUE(EmitterOf(0, 9).EmitsByFlags());
    EXPECT_FALSE(EmitterOf(0, 10).EmitsByFlags());
    ASSERT_EQ(EmitterOf(0, 9).m_Points.size(), 2u);
    EXPECT_FLOAT_EQ(EmitterOf(0, 9).m_Points[0].point.x, -0.3f) << "hot spot 2";
    EXPECT_FLOAT_EQ(EmitterOf(0, 9).m_Points[1].point.x, 0.3f) << "hot spot 3";
    hero.m_ui32CombatFlags |= 1u << CKHkY6Hero::COMBAT_POWERED_AT_START;
    // Each pass adds one point for each hand. The first gave 2 and forty more would make 82, so
    // the list must stop at 64. COMBAT_POWERED_AT_START tells the pass that the power is not new,
    // so the burst of emitter 7 is not repeated.
    for (int i = 0; i < 40; ++i) Cues(hero, 1.1f + 0.1f * i);
    EXPECT_EQ(EmitterOf(0, 7).m_iBursts, 1);
    EXPECT_EQ(EmitterOf(0, 9).m_Points.size(), 64u);
    // The power bit is gone while the bit of the frame's start is still set; this difference is
    // what the pass takes as the power's end.
    hero.m_ui32CombatFlags = 1u << CKHkY6Hero::COMBAT_POWERED_AT_START;
    Cues(hero, 6.0f);
    EXPECT_EQ(EmitterOf(0, 8).m_iBursts, 1) << "it ends";
    EXPECT_FALSE(EmitterOf(0, 9).EmitsByFlags());
}

TEST_F(HeroEffectsTest, TheSpecialClassRaisesDustOnTheGroundOnly) {
    StartLevel();
    struct Case {
        int hero;
        uint8_t speedClass;
        bool airborne, wading, dust;
    };
    const Case cases[] = {{0, 3, false, false, true},
                          {0, 2, false, false, false},
                          {0, 3, true, false, false},
                          {1, 3, false, true, false},
                          {2, 3, false, false, true}};
    for (const Case& c : cases) {
        CKHkY6Hero& hero = m_aHeroes[c.hero];
        hero.m_ui8SpeedClass = c.speedClass;
        hero.SetFlag(H::MOTION, 0, c.airborne);
        if (c.wading) {
            CGround water;
            water.m_ui8Extra = 0x02;
            water.m_fFurtherValue = 0.5f;
            hero.m_GroundContact1.m_pGround = &water;
            Cues(hero, 1.0f);
            hero.m_GroundContact1.m_pGround = nullptr;
        } else {
            Cues(hero, 1.0f);
        }
        // The hero that does not fight raises it with emitter 2.
        const uint32_t ui32Dust = c.hero == 2 ? 2 : 6;
        EXPECT_EQ(EmitterOf(c.hero, ui32Dust).EmitsByFlags(), c.dust) << c.hero << " " << int(c.speedClass);
    }
}

TEST_F(HeroEffectsTest, TheAimMarkerShowsInTheAimStateSizedAndAtTheAimCursor) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    CNode& marker = m_aKits[0].marker;
    hero.m_AimCursor = {0.25f, 0.75f, 0.0f};
    hero.m_ui8ActionState = 23;
    Cues(hero, 1.0f);
    EXPECT_FALSE(marker.IsFrozen());
    const CMatrix& m = *marker.GetModellingMatrix();
    // The scale is negated on the right axis alone, which mirrors the marker from side to side; x
    // and y of the cursor go into the matrix position unchanged.
    const float fScale = hero.TuningFloat(21);
    EXPECT_FLOAT_EQ(m.m_Right.x, -fScale);
    EXPECT_FLOAT_EQ(m.m_Up.y, fScale);
    EXPECT_FLOAT_EQ(m.m_At.z, fScale);
    EXPECT_FLOAT_EQ(m.m_Pos.x, 0.25f);
    EXPECT_FLOAT_EQ(m.m_Pos.y, 0.75f);
    hero.m_ui8ActionState = 0;
    Cues(hero, 1.1f);
    EXPECT_TRUE(marker.IsFrozen());
    // A position given moves the cursor onto the screen's plane.
    const CVector3 onScreen{0.5f, 0.1f, 9.0f};
    hero.PlaceAimMarker(true, &onScreen);
    EXPECT_FLOAT_EQ(hero.m_AimCursor.z, 0.0f);
    EXPECT_FLOAT_EQ(marker.GetModellingMatrix()->m_Pos.x, 0.5f);
}

TEST_F(HeroEffectsTest, ABumpBurstsOnBothSidesAcrossTheWayToTheBumpedEnemy) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    EnemyTarget enemy(10.0f);  // straight along +x from the hero, further on along z
    // This replaces the place given by the constructor: the enemy is now straight along x from the
    // hero, so the line across the way is z and the bursts belong at plus and minus tuning float
    // 10 on it.
    enemy.GetModellingMatrix()->m_Pos = enemy.GetWorldMatrix()->m_Pos = {10.0f, 0.0f, 0.0f};
    hero.m_pTouchedObject = &enemy;
    hero.m_ui32CombatFlags = 1u << 12;
    Cues(hero, 1.0f);
    std::vector<CVector3> bursts;
    for (Explosion& blast : m_Blasts)
        if (blast.m_pLaunchArg == static_cast<CKFxDataInterface*>(&m_BumpData)) bursts.push_back(blast.m_Position);
    ASSERT_EQ(bursts.size(), 2u);
    const float fHalf = hero.TuningFloat(10), fHeight = hero.TuningFloat(11);
    for (const CVector3& p : bursts) {
        EXPECT_FLOAT_EQ(p.x, 0.0f);
        EXPECT_FLOAT_EQ(p.y, fHeight);
        EXPECT_FLOAT_EQ(std::fabs(p.z), fHalf);
    }
    EXPECT_FLOAT_EQ(bursts[0].z, -bursts[1].z);
    EXPECT_EQ(Plays(0, 16), 1) << "the bump's sound";
}

TEST_F(HeroEffectsTest, TheSecondPlayersHeroShowsTheDiveHintWhileItMayOrderTheDive) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[1];
    // The threshold is read from hero 2's tuning while the input compared with it is hero 1's, so
    // the two heroes must not be mixed up.
    const float fThreshold = m_aHeroes[2].TuningFloat(29);
    m_Game.m_ui16Abilities = 1;
    hero.m_fAnalogValue9 = fThreshold + 0.1f;
    Cues(hero, 1.0f);
    // The input is still above the threshold, so state 4 alone turns the hint off. At 1.2 the
    // state is 0 again but the input equals the threshold, which is not enough: it has to be
    // exceeded.
    hero.m_ui8ActionState = 4;
    Cues(hero, 1.1f);
    hero.m_ui8ActionState = 0;
    hero.m_fAnalogValue9 = fThreshold;
    Cues(hero, 1.2f);
    EXPECT_EQ(m_Game.m_DiveHints, (std::vector<bool>{true, false, false}));
    // Without the ability, and for the first player's hero, nothing is asked.
    m_Game.m_ui16Abilities = 0;
    hero.m_fAnalogValue9 = fThreshold + 1.0f;
    Cues(hero, 1.3f);
    m_Game.m_ui16Abilities = 1;
    m_aHeroes[0].m_fAnalogValue9 = fThreshold + 1.0f;
    Cues(m_aHeroes[0], 1.3f);
    // The count stays 3 after two more passes: in these cases the game is not told false, it is
    // not called at all.
    EXPECT_EQ(m_Game.m_DiveHints.size(), 3u);
}

TEST_F(HeroEffectsTest, TheResetStopsTheEmittersAndTrailsAndLetsTheCursorAndIconGo) {
    StartLevel();
    CKHkY6Hero& hero = m_aHeroes[0];
    EnemyTarget target(3.0f);
    Aim(hero, &target);
    hero.m_ui8SpeedClass = 3;
    hero.m_i16Animation = 55;
    hero.m_ui8ActionState = 10;
    hero.SetFlag(H::MOTION, 13, true);
    Cues(hero, 1.0f);
    // These checks make sure that there is something to switch off; without them the test could
    // pass even if nothing had been on.
    ASSERT_TRUE(EmitterOf(0, 6).EmitsByFlags());
    ASSERT_TRUE(EmitterOf(0, 11).EmitsByFlags());
    ASSERT_TRUE(m_aKits[0].trails[2]->m_bActive);
    ASSERT_NE(hero.m_pInputIcon, nullptr);
    hero.ResetSpecific();
    for (uint32_t i : {6u, 11u, 12u}) EXPECT_FALSE(EmitterOf(0, i).EmitsByFlags()) << i;
    for (auto& trail : m_aKits[0].trails) EXPECT_FALSE(trail->m_bActive);
    EXPECT_TRUE(m_aKits[0].marker.IsFrozen());
    EXPECT_EQ(hero.m_pTargetCursor, nullptr);
    // The two are let go differently: the cursor is dismissed, while the icon is stopped at once
    // and its node is free again.
    EXPECT_EQ(m_Cursors[0].m_iDismissals, 1);
    EXPECT_EQ(hero.m_pInputIcon, nullptr);
    EXPECT_TRUE(m_Icons[0].IsFree()) << "stopped";
}

}  // namespace cuetest::effects
