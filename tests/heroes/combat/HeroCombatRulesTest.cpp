// The hero's own moves among the held rules: who may start them, the hit records they give,
// the grab that goes on into a carry and ends in a throw or a pass, the spin's follow-up,
// the air attack's dashes and the air catch of a passed enemy.
#include <gtest/gtest.h>

#include <functional>

#include "CombatFixture.h"

namespace herotest {
namespace {

// Drives the heroes' held rules frame by frame against three fake enemies. A test puts a hero in a
// situation through flags, action state and animation number, runs Step or Frame, and checks the
// state the rules chose, the target, and the calls the enemies and the game recorded. Frame clears
// the one-frame bits after the rules, while Step leaves them for checks and needs EndFrame
// afterwards. All abilities and full player power are granted from the start, so a refused move is
// due to what the test itself set up.
class HeroCombatRulesTest : public CombatFixture {
protected:
    void SetUp() override {
        CombatFixture::SetUp();
        m_Game.m_bAllAbilities = true;
        m_Game.m_fPlayerFactor = 1.0f;
    }
    H& Third() { return m_aHeroes[2]; }
};

// ---------------------------------------------------------------- who may start a move

TEST_F(HeroCombatRulesTest, TheHeroThatDoesNotFightIsRefusedTheStrikeRows) {
    // Each row holds a start condition and the setup that makes it true for a hero allowed to
    // fight. The setup is a std::function because some of the lambdas capture the fixture to reach
    // the game or an enemy, which a plain function pointer could not hold.
    struct Row {
        const char* name;
        CKHeroRule::Condition condition;
        std::function<void(H&)> setUp;
    };
    const Row rows[] = {
        {"charged strike", H::CondChargedStrike, [](H& h) { h.SetCombatFlag(H::COMBAT_ACTION6, true); }},
        {"spin", H::CondSpin, [](H& h) { h.SetCombatFlag(H::COMBAT_SWITCH, true); }},
        {"air attack", H::CondAirAttack,
         [](H& h) {
             h.SetFlag(H::MOTION, 0, true);
             h.m_ui8JumpIndex = 0;
             h.SetCombatFlag(16, true);
         }},
        {"grab", H::CondGrab, [](H& h) { h.SetCombatFlag(H::COMBAT_ACTION4, true); }},
        {"air kick", H::CondAirKick,
         [](H& h) {
             h.SetFlag(H::MOTION, 0, true);
             h.SetFlag(H::HOLD, 21, true);
         }},
        {"air catch", H::CondAirCatch,
         [](H& h) {
             h.SetFlag(H::MOTION, 0, true);
             h.m_ui8ActionState = H::ACTION_AIR_CATCH;
         }},
        {"carry", H::CondCarry,
         [this](H& h) {
             h.m_ui8ActionState = H::ACTION_CARRY;
             h.m_pCurrentTarget = &m_aEnemies[0];
         }},
        {"slam", H::CondSlam, [](H& h) { h.m_ui8ActionState = H::ACTION_SLAM; }},
        {"aim", H::CondAim,
         [this](H& h) {
             // This is set on the game, not on a hero, so placing the heroes again does not take
             // it back. As the last row, it cannot influence another one.
             m_Game.m_ui8AimPermission = 1;
             h.m_fAimStickMagnitude = 1.0f;
         }},
    };
    for (const Row& row : rows) {
        for (H* pHero : {&Leader(), &Third()}) {
            // Each row starts again from the placed state with the one-frame bits cleared, so that
            // a condition is met by its own row's setup and not by one before it.
            pHero->PlaceFromState();
            EndFrame(*pHero);
            row.setUp(*pHero);
        }
        ASSERT_EQ(Third().GetIdentity(), H::kIdentityNoFight);
        EXPECT_TRUE(row.condition(&Leader(), &m_Frame, 0)) << row.name;
        EXPECT_FALSE(row.condition(&Third(), &m_Frame, 0)) << row.name;
        // The identity alone makes the difference.
        Third().m_i32Identity = 0;
        EXPECT_TRUE(row.condition(&Third(), &m_Frame, 0)) << row.name;
        // The next row begins by asserting this identity, and its refusal is tested against it.
        Third().m_i32Identity = H::kIdentityNoFight;
    }
}

TEST_F(HeroCombatRulesTest, SpecialStrikeAndTwisterGoByHeroIndexDiveAndDefeatByNothing) {
    m_Game.m_bSpecialMode = true;
    for (H& h : m_aHeroes) {
        // Every hero gets the same permissions, so that only the hero's index can explain the
        // different answers below.
        h.m_aui8ConfigFlags[21] = 1;
        h.SetFlag(H::STATUS, 29, true);
    }
    // The special strike serves hero 0 whatever its identity, and no other hero.
    Leader().m_i32Identity = H::kIdentityNoFight;
    // The identities are crossed on purpose: hero 0 carries the one that does not fight and is
    // still accepted, while hero 2 has identity 0 and is still refused.
    EXPECT_TRUE(H::CondSpecialStrike(&Leader(), &m_Frame, 0));
    Third().m_i32Identity = 0;
    EXPECT_FALSE(H::CondSpecialStrike(&Third(), &m_Frame, 0));
    // The twister is refused to hero 2 only.
    EXPECT_TRUE(Leader().CanStartTwister(true));
    EXPECT_FALSE(Third().CanStartTwister(true));
    m_Game.m_bSpecialMode = false;
    // The true argument does not replace the special mode: with the mode off, even hero 0 is
    // refused.
    EXPECT_FALSE(Leader().CanStartTwister(true));
    Third().m_i32Identity = H::kIdentityNoFight;

    // Defeat: no life left.
    EXPECT_FALSE(H::CondDefeated(&Third(), &m_Frame, 0));
    m_Game.m_ui8Lives = 0;
    EXPECT_TRUE(H::CondDefeated(&Third(), &m_Frame, 0));
    // Without a profile there are no lives to lose.
    m_Game.m_ui8StartLives = 0;
    EXPECT_FALSE(H::CondDefeated(&Third(), &m_Frame, 0));
    // Lives must be above zero again before the dive below runs the held rules, since the defeat
    // condition would otherwise hold for hero 2.
    m_Game.m_ui8Lives = m_Game.m_ui8StartLives = 3;

    // The dive, ordered by hero 1 letting go of pad action 9 quickly, at an enemy near hero 1.
    Third().m_afTuning[29 - 1] = 0.8f;
    m_aEnemies[1].At(2.0f, 1.0f);
    // A quick release is read from two neighbouring values, 0.5 before and 0 now. Hero 1's
    // BeforeHeldRules turns it into an order flag on hero 2, so it must run before hero 2's frame.
    Follower().m_fPreviousAnalogValue9 = 0.5f;
    Follower().m_fAnalogValue9 = 0.0f;
    Follower().BeforeHeldRules();
    ASSERT_TRUE(Third().TestCombatFlag2(H::COMBAT2_DIVE_ORDER));
    Frame(Third(), 1.0f);
    EXPECT_EQ(Third().m_ui8ActionState, H::ACTION_DIVE_RUN);
    // The dive goes for the enemy near hero 1, although enemy 0 still stands ahead of the leader.
    EXPECT_EQ(Third().m_pCurrentTarget, &m_aEnemies[1]);
}

// ---------------------------------------------------------------- hit records

TEST_F(HeroCombatRulesTest, HitRecordTypeRecordAndSubKindFromTheState) {
    // An asked type of 0 lets the hero derive the type from its identity and action state; any
    // other value is taken as it is, whatever the state. The record is the index of the attack
    // record that supplies force, values and points.
    struct Case {
        int hero;
        uint8_t state;
        uint8_t strikeIndex;
        uint32_t askedType;
        int32_t type;
        int record;  // -1: none
        uint8_t subKind;
    };
    // A plain strike has sub-kind strike index + 1, so index 2 gives 3, while the special strike
    // with index 0 gives 0. The record is not simply the type less one: type 16 uses record 9 and
    // type 27 record 19. Without an action hero 0 gets type 0 and no record, but hero 2 gets type
    // 27. Asked type 31 wins over a running strike, and asked type 7 is kept although it has no
    // record.
    const Case cases[] = {
        {0, H::ACTION_STRIKE, 0, 0, 1, 0, 1},
        {0, H::ACTION_SPECIAL_STRIKE, 0, 0, 1, 0, 0},
        {0, H::ACTION_STRIKE, 2, 0, 1, 0, 3},
        {0, H::ACTION_STRIKE, 3, 0, 1, 0, 4},
        {0, H::ACTION_AIR_STRIKE, 255, 0, 6, 5, 4},
        {0, H::ACTION_GRAB_KNOCK_AWAY, 255, 0, 16, 9, 0},
        {0, H::ACTION_CARRY, 255, 0, 19, 12, 0},
        {0, H::ACTION_CARRY_AIM, 255, 0, 18, 11, 0},
        {0, H::ACTION_AIR_ATTACK_LANDING, 255, 0, 4, 3, 0},
        {0, H::ACTION_AIR_KICK, 255, 0, 5, 4, 2},
        {0, H::ACTION_SPIN_LEFT, 255, 0, 2, 1, 0},
        {0, H::ACTION_SPIN_RIGHT_FOLLOW_UP, 255, 0, 3, 2, 0},
        {1, H::ACTION_SPIN_LEFT_FOLLOW_UP, 255, 0, 3, 2, 4},
        {0, H::ACTION_SLAM, 255, 0, 26, 18, 4},
        {0, H::ACTION_AIR_CATCH, 255, 0, 15, 8, 0},
        {0, H::ACTION_NONE, 255, 0, 0, -1, 0},
        {2, H::ACTION_NONE, 255, 0, 27, 19, 0},
        {0, H::ACTION_NONE, 255, 21, 21, 14, 4},
        {0, H::ACTION_STRIKE, 0, 31, 31, 22, 0},
        {0, H::ACTION_NONE, 255, 7, 7, -1, 0},
    };
    for (const Case& c : cases) {
        H& h = m_aHeroes[c.hero];
        h.m_ui8ActionState = c.state;
        h.m_ui8StrikeIndex = c.strikeIndex;
        // Cleared in every round, so that finding it set afterwards proves that this call set it.
        h.SetFlag(H::EXTRA, 25, false);
        CKHitInfo info(&m_aEnemies[0]);
        // A value no case expects: a sub-kind of 0 must have been written by FillAttackInfo and
        // cannot be a leftover.
        info.m_ui8SubKind = 99;
        h.FillAttackInfo(&info, c.askedType);
        const std::string name = "state " + std::to_string(c.state) + " type " + std::to_string(c.askedType);
        EXPECT_EQ(info.m_pAttacker, &h) << name;
        EXPECT_EQ(info.m_i32AttackType, c.type) << name;
        EXPECT_EQ(h.m_i32LastAttackType, c.type) << name;
        EXPECT_EQ(h.m_pLastHitTarget, &m_aEnemies[0]) << name;
        EXPECT_TRUE(h.TestFlag(H::EXTRA, 25)) << name;
        EXPECT_EQ(info.m_ui8SubKind, c.subKind) << name;
        // The story heroes' attack record r has force 1 + r, values 100 + r and 200 + r, points 10 + r.
        if (c.record < 0) {
            // A type without a record still names the attacker and the type, but carries no force,
            // values or points.
            EXPECT_EQ(info.m_ui32ValueA, 0u) << name;
            EXPECT_EQ(info.m_fForce, 0.0f) << name;
            EXPECT_EQ(info.m_ui16Points, 0) << name;
        } else {
            // The air strike, for example, takes record 5: values 105 and 205, force 6 and 15
            // points.
            EXPECT_EQ(info.m_ui32ValueA, uint32_t(100 + c.record)) << name;
            EXPECT_EQ(info.m_ui32ValueB, uint32_t(200 + c.record)) << name;
            EXPECT_FLOAT_EQ(info.m_fForce, 1.0f + float(c.record)) << name;
            EXPECT_EQ(info.m_ui16Points, 10 + c.record) << name;
        }
    }
}

TEST_F(HeroCombatRulesTest, HitRecordFactorsOfThePowersAndTheSpecialMode) {
    H& h = Leader();
    h.m_afTuning[14 - 1] = 1.25f;  // power 1: points, force
    h.m_afTuning[15 - 1] = 2.0f;
    h.m_afTuning[17 - 1] = 2.5f;  // power 2
    h.m_afTuning[18 - 1] = 3.0f;
    h.m_afTuning[19 - 1] = 0.3f;  // special mode
    h.m_afTuning[20 - 1] = 4.0f;
    // The factors apply to the record's numbers. Power 1 makes force 5 x 2 = 10 and points 14 x
    // 1.25 = 17.5, cut to 17. Power 2 makes 5 x 3 = 15 and 14 x 2.5 = 35. In special mode its own
    // factors take the place of power 2's: 5 x 4 = 20, and 14 x 0.3 = 4.2, cut to 4. Multiplying
    // both sets would have given 60 and 10. The powered mark stays on in that case.
    struct Case {
        uint32_t powers;
        bool special;
        float force;
        uint16_t points;
        uint8_t powered;
    };
    // Type 5 takes record 4: force 5, 14 points.
    const Case cases[] = {
        {0, false, 5.0f, 14, 0},
        {1u << H::COMBAT_POWER1, false, 10.0f, 17, 1},
        {1u << H::COMBAT_POWER2, false, 15.0f, 35, 1},
        {1u << H::COMBAT_POWER2, true, 20.0f, 4, 1},
    };
    for (const Case& c : cases) {
        // The whole flag word is assigned, so a power from the case before does not linger.
        h.m_ui32CombatFlags = c.powers;
        m_Game.m_bSpecialMode = c.special;
        CKHitInfo info;
        h.FillAttackInfo(&info, 5);
        EXPECT_FLOAT_EQ(info.m_fForce, c.force) << c.powers << c.special;
        EXPECT_EQ(info.m_ui16Points, c.points) << c.powers << c.special;
        EXPECT_EQ(info.m_ui8Powered, c.powered) << c.powers << c.special;
    }
    // Shaking a held enemy hurts only with a strike on it pending.
    h.m_ui32CombatFlags = 0;
    m_Game.m_bSpecialMode = false;
    CKHitInfo shake;
    h.FillAttackInfo(&shake, 17);
    EXPECT_EQ(shake.m_fForce, 0.0f);
    EXPECT_EQ(shake.m_ui16Points, 0);
    // Record 10 is found even while force and points are held at zero, as value A is 100 + 10.
    // With the strike pending the same record gives force 1 + 10 and 10 + 10 points.
    EXPECT_EQ(shake.m_ui32ValueA, 110u);
    h.SetCombatFlag(H::COMBAT_HELD_STRIKE, true);
    h.FillAttackInfo(&shake, 17);
    EXPECT_FLOAT_EQ(shake.m_fForce, 11.0f);
    EXPECT_EQ(shake.m_ui16Points, 20);
}

// ---------------------------------------------------------------- grab, carry, throw, pass

class HeroCarryTest : public HeroCombatRulesTest {
protected:
    // The leader grabs enemy 0 ahead of it and lifts it into a carry.
    void GrabAndCarry() {
        // The rules move the grab on when a given animation number meets the end-of-animation bit
        // MOTION 15, so the helper writes both itself: 56 ending turns the leap into the hold, and
        // 61 ending turns the hold into the carry. EndFrame clears the bit each time, which is why
        // it is set anew for every stage.
        H& h = Leader();
        SetCombat(h, H::COMBAT_ACTION4);
        Step(h, 0.0f);
        ASSERT_EQ(h.m_ui8ActionState, H::ACTION_GRAB_LEAP);
        ASSERT_EQ(h.m_pCurrentTarget, &m_aEnemies[0]);
        EndFrame(h);
        // The same button throws the enemy during a carry, so it must be up before the next stages
        // run.
        SetCombat(h, H::COMBAT_ACTION4, false);
        m_aEnemies[0].m_bCanBeHit = false;  // held

        h.m_i16Animation = 56;  // the leap's animation ends
        h.SetFlag(H::MOTION, 15, true);
        Frame(h, 0.1f);
        ASSERT_EQ(h.m_ui8ActionState, H::ACTION_GRAB_HOLD);
        // CONTROL 4 marks that an enemy is in hand; letting go of it clears the bit again.
        ASSERT_TRUE(h.TestFlag(H::CONTROL, 4));

        h.m_i16Animation = 61;  // lifted
        h.SetFlag(H::MOTION, 15, true);
        Step(h, 0.2f);
        ASSERT_EQ(h.m_ui8ActionState, H::ACTION_CARRY);
        ASSERT_EQ(h.m_pCurrentTarget, &m_aEnemies[0]);
        EndFrame(h);
        h.m_i16Animation = 62;
    }
    CKHeroSpeedClass& SpeedClass(int i) { return Leader().m_pSpeedClasses[i]; }
    // Enemy 0 back ahead of the leader, free and unasked.
    void ResetEnemy() {
        // Tests that loop reuse the same fake enemy. Its call list only grows, so without clearing
        // it a throw from the first round would satisfy or spoil the checks of the second.
        FakeEnemy& e = m_aEnemies[0];
        e.m_Calls.clear();
        e.m_bCanBeHit = true;
        e.m_pHolder = e.m_pThrownAt = e.m_pTossedTo = nullptr;
        e.At(0.0f, 2.0f);
    }
};

TEST_F(HeroCarryTest, GrabHoldsTheEnemyAndTheCarryKeepsIt) {
    GrabAndCarry();
    H& h = Leader();
    const FakeEnemy& enemy = m_aEnemies[0];
    EXPECT_EQ(enemy.m_pHolder, &h);
    EXPECT_TRUE(Called(enemy, "SetCarried(1)"));
    EXPECT_FALSE(Called(enemy, "DetachHolder"));  // the grab's end did not let it go
    EXPECT_TRUE(h.TestCombatFlag(H::COMBAT_ENEMY_HELD));
    EXPECT_EQ(h.GetGrabbedEnemy(), &enemy);
    EXPECT_TRUE(h.IsCarrying());
    // Carrying walks in classes 4 and 5 only.
    EXPECT_EQ(SpeedClass(0).m_ui8EnabledCopy, 0);
    EXPECT_EQ(SpeedClass(3).m_ui8Disabled, 1);
    EXPECT_EQ(SpeedClass(5).m_ui8EnabledCopy, 1);
    ASSERT_FALSE(m_Game.m_Carrying.empty());
    // The game is told of both ends of a carry, with true here and with false once it is over. The
    // last entry is the latest report.
    EXPECT_EQ(m_Game.m_Carrying.back(), (std::pair<uint8_t, bool>{0, true}));

    // The carry lasts while the player has power.
    Frame(h, 0.3f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_CARRY);
    // Losing power does not merely drop the enemy: it is thrown along, the speed classes get their
    // settings back, and target and hold bits are cleared.
    m_Game.m_fPlayerFactor = 0.0f;
    Frame(h, 0.4f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_NONE);
    EXPECT_TRUE(Called(enemy, "ThrowAlong"));
    EXPECT_EQ(m_Game.m_Carrying.back(), (std::pair<uint8_t, bool>{0, false}));
    EXPECT_EQ(SpeedClass(0).m_ui8EnabledCopy, 1);
    EXPECT_EQ(SpeedClass(3).m_ui8Disabled, 0);
    EXPECT_EQ(h.m_pCurrentTarget, nullptr);
    EXPECT_FALSE(h.TestFlag(H::CONTROL, 4) || h.TestFlag(H::EXTRA, 31));
}

TEST_F(HeroCarryTest, ThrowAtAnEnemyAheadOrAlongTheWantedDirection) {
    for (bool bOtherAhead : {true, false}) {
        SCOPED_TRACE(bOtherAhead);
        ResetEnemy();
        // Enemy 1 stands either a little beyond the carried one, as a target to throw at, or far
        // to the side, where only a throw along the wanted direction is left.
        m_aEnemies[1].At(bOtherAhead ? 0.5f : 50.0f, 6.0f);
        Leader().PlaceFromState();
        GrabAndCarry();
        H& h = Leader();
        // Pressed a second time while carrying, the grab button throws.
        SetCombat(h, H::COMBAT_ACTION4);
        Frame(h, 0.3f);
        const FakeEnemy& carried = m_aEnemies[0];
        if (bOtherAhead) {
            EXPECT_TRUE(Called(carried, "ThrowAt"));
            EXPECT_EQ(carried.m_pThrownAt, &m_aEnemies[1]);
        } else {
            EXPECT_TRUE(Called(carried, "ThrowAlong"));
            EXPECT_FLOAT_EQ(carried.m_ThrownAlong.z, h.m_WantedDirection.z);
        }
        EXPECT_EQ(h.m_pCurrentTarget, nullptr);
        EXPECT_EQ(carried.m_pHolder, nullptr);
        // Holding nothing, the carry ends without a second throw.
        SetCombat(h, H::COMBAT_ACTION4, false);
        Frame(h, 0.4f);
        EXPECT_EQ(h.m_ui8ActionState, H::ACTION_NONE);
        // Both kinds of throw are added up, so the same check serves both rounds: exactly one
        // throw of either kind.
        EXPECT_EQ(std::count(carried.m_Calls.begin(), carried.m_Calls.end(), "ThrowAt") +
                      std::count(carried.m_Calls.begin(), carried.m_Calls.end(), "ThrowAlong"),
                  1);
    }
}

TEST_F(HeroCarryTest, PassedToThePartnerUnlessItStandsInAPassZone) {
    KindObject passManager;
    for (bool bInZone : {false, true}) {
        SCOPED_TRACE(bInZone);
        ResetEnemy();
        Leader().PlaceFromState();
        m_Group.SetPassManager(&passManager);
        // The value is the index of the hero in the zone. 1 is the follower, who would receive the
        // pass, and 255 means nobody. With the follower in the zone the same request ends in a
        // throw along instead of a toss.
        m_Group.m_ui8HeroInPassZone = bInZone ? 1 : 255;
        GrabAndCarry();
        H& h = Leader();
        h.SetFlag(H::STATUS, 17, true);  // the partner asks for it
        Frame(h, 0.3f);
        const FakeEnemy& carried = m_aEnemies[0];
        EXPECT_EQ(h.m_ui8ActionState, H::ACTION_NONE);
        EXPECT_EQ(Called(carried, "TossTo"), !bInZone);
        EXPECT_EQ(Called(carried, "ThrowAlong"), bInZone);
        if (!bInZone) EXPECT_EQ(carried.m_pTossedTo, &Follower());
        EXPECT_EQ(h.m_pCurrentTarget, nullptr);
        // EndFrame does not touch STATUS bits, so the request would otherwise still stand while
        // the next round grabs.
        h.SetFlag(H::STATUS, 17, false);
    }
    // The manager is a local of this test while the group belongs to the fixture, so the pointer
    // is taken back before the object goes.
    m_Group.SetPassManager(nullptr);
}

TEST_F(HeroCarryTest, KnockAwayBreaksTheHoldAndTellsTheGameManager) {
    H& h = Leader();
    SetCombat(h, H::COMBAT_ACTION4);
    Frame(h, 0.0f);
    SetCombat(h, H::COMBAT_ACTION4, false);
    h.m_i16Animation = 56;
    h.SetFlag(H::MOTION, 15, true);
    Frame(h, 0.1f);
    ASSERT_EQ(h.m_ui8ActionState, H::ACTION_GRAB_HOLD);
    // The hero is left in the hold, never lifting the enemy, because the knock-away starts from
    // there and not from the carry.
    h.m_i16Animation = 57;
    SetCombat(h, H::COMBAT_SWITCH);
    Frame(h, 0.2f);
    ASSERT_EQ(h.m_ui8ActionState, H::ACTION_GRAB_KNOCK_AWAY);
    EXPECT_TRUE(Called(m_aEnemies[0], "StruggleInPlace"));
    SetCombat(h, H::COMBAT_SWITCH, false);
    // The enemy struggles as soon as the knock-away starts, but the hold breaks only when its
    // animation ends. That frame also clears the target and reports to the game.
    h.SetFlag(H::MOTION, 15, true);
    Frame(h, 0.3f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_NONE);
    EXPECT_TRUE(Called(m_aEnemies[0], "BreakHold"));
    EXPECT_EQ(m_Game.m_iKnockAways, 1);
    EXPECT_EQ(h.m_pCurrentTarget, nullptr);
    EXPECT_FALSE(h.TestCombatFlag(H::COMBAT_ENEMY_HELD));
}

// ---------------------------------------------------------------- spin, air attack, air catch

TEST_F(HeroCombatRulesTest, SpinFollowUpOnlyAfterAHit) {
    H& h = Leader();
    const float fSpin = h.m_SpinLeap.x, fPowerSpin = h.m_PowerSpinLeap.x;
    // If both leaps had the same speed, the speed check could not tell the follow-up from the
    // first spin.
    ASSERT_NE(fSpin, fPowerSpin);
    // The round without a hit comes first and releases the button at its end. The round with a hit
    // leaves through continue and skips that, which is harmless only because it is the last.
    for (bool bHit : {false, true}) {
        SCOPED_TRACE(bHit);
        h.PlaceFromState();
        SetCombat(h, H::COMBAT_SWITCH);
        Frame(h, 0.0f);
        ASSERT_EQ(h.m_ui8ActionState, H::ACTION_SPIN_RIGHT);
        EXPECT_EQ(h.m_pCurrentTarget, &m_aEnemies[0]);
        EXPECT_FLOAT_EQ(h.m_fSpeed, fSpin);
        SetCombat(h, H::COMBAT_SWITCH, false);
        if (bHit) {
            CKHitInfo info(&m_aEnemies[0]);
            // Filling a hit record takes the place of a real collision: it notes the target on the
            // hero and sets EXTRA 25, and the follow-up then becomes possible.
            h.FillAttackInfo(&info, 0);
        }
        // HOLD 21 is not among the bits EndFrame clears, so the button stays down over the frames
        // that follow.
        h.SetFlag(H::HOLD, 21, true);  // the follow-up's button
        Frame(h, 0.1f);
        if (bHit) {
            EXPECT_EQ(h.m_ui8ActionState, H::ACTION_SPIN_RIGHT_FOLLOW_UP);
            EXPECT_FLOAT_EQ(h.m_fSpeed, fPowerSpin);
            continue;
        }
        EXPECT_EQ(h.m_ui8ActionState, H::ACTION_SPIN_RIGHT);
        // Without a hit the spin plays out: its end leads to the recovery, and the recovery's end
        // to no action, even with the button still down.
        h.SetFlag(H::MOTION, 15, true);
        Frame(h, 0.2f);
        EXPECT_EQ(h.m_ui8ActionState, H::ACTION_SPIN_RIGHT_RECOVERY);
        // The recovery's end returns to the table, the button still down.
        h.SetFlag(H::MOTION, 15, true);
        Frame(h, 0.3f);
        EXPECT_EQ(h.m_ui8ActionState, H::ACTION_NONE);
        h.SetFlag(H::HOLD, 21, false);
    }
}

TEST_F(HeroCombatRulesTest, AirAttackDashTablesAAndB) {
    struct Case {
        int hero;
        const char* trigger;  // "end" of the leap's animation, "touch" or "wall"
        float duration, speed, braking;
        float facingSign;
    };
    // The animation's end gives the longer, faster dash of 0.9 at speed 7.3; touching something or
    // meeting a wall gives 0.7 at 4.5 with softer braking. A sign of -1 means the dash faces
    // against the hero's facing. Heroes 0 and 1 share the same numbers.
    const Case cases[] = {
        {0, "end", 0.9f, 7.3f, 8.5f, 1.0f},   {1, "end", 0.9f, 7.3f, 8.5f, 1.0f},
        {0, "touch", 0.7f, 4.5f, 5.0f, -1.0f}, {1, "touch", 0.7f, 4.5f, 5.0f, -1.0f},
        {0, "wall", 0.7f, 4.5f, 5.0f, -1.0f},
    };
    for (const Case& c : cases) {
        const std::string trigger = c.trigger;
        SCOPED_TRACE(std::to_string(c.hero) + " " + trigger);
        H& h = m_aHeroes[c.hero];
        h.PlaceFromState();
        // The air attack needs a hero off the ground, which MOTION 0 stands for.
        h.SetFlag(H::MOTION, 0, true);
        h.m_ui8JumpIndex = 0;
        SetCombat(h, H::COMBAT_SWITCH);
        Frame(h, 0.0f);
        ASSERT_EQ(h.m_ui8ActionState, H::ACTION_AIR_ATTACK_LEAP);
        EXPECT_FLOAT_EQ(h.m_fSpeed, h.m_AirAttackLeap.x);
        EXPECT_FALSE(h.TestFlag(H::EXTRA, 24));
        SetCombat(h, H::COMBAT_SWITCH, false);

        if (trigger == "end") {
            h.m_i16Animation = 41;
            h.SetFlag(H::MOTION, 15, true);
        } else {
            // A touch is reported in MOTION 25 and a wall in OPTION 16. Both are one-frame bits
            // that the EndFrame at the foot of the loop clears, so they do not reach the next
            // case.
            h.SetFlag(trigger == "touch" ? H::MOTION : H::OPTION, trigger == "touch" ? 25 : 16, true);
        }
        Step(h, 0.1f);
        EXPECT_EQ(h.m_ui8ActionState, trigger == "end" ? H::ACTION_AIR_ATTACK_FALL : H::ACTION_AIR_ATTACK_LANDING);
        // Touch and wall lead to the same state with the same dash; only the wall asks for the
        // special landing.
        EXPECT_EQ(h.TestCombatFlag(H::COMBAT_SPECIAL_LANDING), trigger == "wall");
        EXPECT_TRUE(h.TestFlag(H::EXTRA, 24));
        const CKHeroDash& dash = h.m_Dash;
        // Only the third phase has a duration, so the dash starts at full speed with no
        // acceleration and spends its time braking.
        EXPECT_FLOAT_EQ(dash.m_afPhaseDurations[0] + dash.m_afPhaseDurations[1], 0.0f);
        EXPECT_FLOAT_EQ(dash.m_afPhaseDurations[2], c.duration);
        EXPECT_FLOAT_EQ(dash.m_fSpeed, c.speed);
        EXPECT_FLOAT_EQ(dash.m_fAcceleration, 0.0f);
        EXPECT_FLOAT_EQ(dash.m_fBraking, c.braking);
        EXPECT_FLOAT_EQ(dash.m_Facing.z, c.facingSign * h.m_Facing.z);
        // The wanted direction stays along the hero's facing even when the dash itself faces the
        // other way.
        EXPECT_FLOAT_EQ(dash.m_WantedDirection.z, h.m_Facing.z);
        EndFrame(h);
    }
}

TEST_F(HeroCombatRulesTest, AirCatchOfAPassedEnemySmashesIt) {
    H& h = Leader();
    FakeEnemy& passed = m_aEnemies[2];
    passed.At(1.0f, 1.0f);
    // The enemy must count as tossed and must also come from the partner; the two lookups below
    // change only the thrower.
    passed.m_ui32Flags = CKEnemyInterface::ENEMY_TOSSED;
    h.SetFlag(H::MOTION, 0, true);
    h.SetFlag(H::HOLD, 21, true);

    // Passed by someone else than the partner: nothing to catch.
    passed.m_pThrower = &m_aHeroes[2];
    EXPECT_EQ(h.FindPassedEnemy(), nullptr);
    passed.m_pThrower = &Follower();
    EXPECT_EQ(h.FindPassedEnemy(), &passed);

    Frame(h, 0.0f);
    ASSERT_EQ(h.m_ui8ActionState, H::ACTION_AIR_CATCH);
    EXPECT_EQ(h.m_pCurrentTarget, &passed);
    // Starting the catch sends nothing yet. The combo message comes with the smash, after a hit
    // has been recorded.
    EXPECT_TRUE(m_Game.m_Messages.empty());

    CKHitInfo info(&passed);
    // Asked for type 0, the record takes type 15 from the catch state, and this hit lets the next
    // frame go on to the smash.
    h.FillAttackInfo(&info, 0);
    EXPECT_EQ(info.m_i32AttackType, 15);
    Frame(h, 0.1f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_AIR_CATCH_SMASH);
    ASSERT_EQ(m_Game.m_Messages.size(), 1u);
    EXPECT_EQ(m_Game.m_Messages[0], (std::pair<uint16_t, int32_t>{H::kComboMessage, 4}));
}

// ---------------------------------------------------------------- requests from outside

TEST_F(HeroCombatRulesTest, OneFrameRequestsNeedAHolderThatLetsTheHeroAct) {
    H& h = Leader();
    KindObject holder;
    // With nobody holding the hero the request is dropped, not stored: the bit is still off
    // afterwards.
    h.SetHeroFlag21();
    EXPECT_FALSE(h.TestCombatFlag(21));
    // A hold must be running and the holder must have allowed action through extra bit 26 before
    // the request is made again and accepted.
    ASSERT_TRUE(h.BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
    h.SetExtraBit26(true);
    h.SetHeroFlag21();
    EXPECT_TRUE(h.TestCombatFlag(21));
    // The request starts the spin in the next run of the held rules, and lasts one frame.
    Frame(h, 0.0f);
    EXPECT_EQ(h.m_ui8ActionState, H::ACTION_SPIN_RIGHT);
    EXPECT_FALSE(h.TestCombatFlag(21));
    // The holder is a local object, so the hold ends before it goes out of scope.
    h.EndHold();
}

TEST_F(HeroCombatRulesTest, ReleasingAGrabbedEnemyLetsGoOfTheHeldOneOnly) {
    H& h = Leader();
    SetCombat(h, H::COMBAT_ACTION4);
    Frame(h, 0.0f);
    ASSERT_EQ(h.m_pCurrentTarget, &m_aEnemies[0]);
    // The frame above only starts the leap, so the bit for an enemy in hand is set directly
    // instead of playing the grab on to the hold.
    h.SetFlag(H::CONTROL, 4, true);
    // Enemy 1 names the hero as its holder without being its target. Releasing it must free that
    // enemy alone and leave the hero's grip on enemy 0 untouched.
    m_aEnemies[1].m_pHolder = &h;
    h.ReleaseGrabbedEnemy(&m_aEnemies[1]);
    EXPECT_EQ(m_aEnemies[1].m_pHolder, nullptr);
    EXPECT_EQ(h.m_pCurrentTarget, &m_aEnemies[0]);
    h.ReleaseGrabbedEnemy(&m_aEnemies[0]);
    EXPECT_EQ(h.m_pCurrentTarget, nullptr);
    EXPECT_EQ(m_aEnemies[0].m_pHolder, nullptr);
    EXPECT_FALSE(h.TestFlag(H::CONTROL, 4));
    EXPECT_FALSE(h.TestCombatFlag(H::COMBAT_ENEMY_HELD));
}

// The second marker node (where a tossed enemy lands) of heroes 0 and 1.
class HeroMarkerTest : public CombatFixture {
protected:
    static constexpr int32_t kMarkerRef = 30;
    // The reference has to be in the hero's record before the level loads it, so it is changed
    // here and not in a test. Only lists that already have a second entry are altered, while the
    // nodes are registered under 30, 31 and 32 for all three heroes.
    void BeforeStart() override {
        for (int i = 0; i < kHeroes; ++i) {
            auto& list = m_aSpecs[i].lists[testdata::HeroSpec::LIST_D];
            if (list.size() > 1) list[1] = kMarkerRef + i;
            m_Resolver.m_Objects[kMarkerRef + i] = &m_aMarkers[i];
        }
    }
    CNode m_aMarkers[kHeroes];
};

TEST_F(HeroMarkerTest, SecondMarkerShownHiddenAndPlaced) {
    for (int i : {0, 1}) {
        H& h = m_aHeroes[i];
        CNode& marker = m_aMarkers[i];
        h.ShowSecondMarker(false);
        // A hidden marker is a frozen node, so IsFrozen is the opposite of shown.
        EXPECT_TRUE(marker.IsFrozen()) << i;
        h.ShowSecondMarker(true);
        EXPECT_FALSE(marker.IsFrozen()) << i;
        h.PlaceSecondMarker(CVector3{3.0f, 1.0f, -2.0f});
        EXPECT_FLOAT_EQ(marker.GetModellingMatrix()->m_Pos.x, 3.0f) << i;
        EXPECT_FLOAT_EQ(marker.GetModellingMatrix()->m_Pos.z, -2.0f) << i;
    }
    // Identities other than 0 and 1 have no marker to show.
    H& h = Leader();
    // Marker 0 was last shown, so finding it still unfrozen proves that the call to hide it was
    // ignored for identity 3.
    h.m_i32Identity = 3;
    h.ShowSecondMarker(false);
    EXPECT_FALSE(m_aMarkers[0].IsFrozen());
}

}  // namespace
}  // namespace herotest
