// How an enemy takes hits (guards, knock-back, hit points), and how it chooses its attack.
#include <cmath>

#include "core/math/CKRandom15.h"
#include "core/runtime/CKTimer.h"
#include "enemies/hook/EnemyFixture.h"

using namespace enemytest;

namespace {

// The seed whose first draw is the largest value the generator gives.
uint32_t SeedDrawingTheMaximum() {
    // Seed 0 is not tried, so 0 can stand for "none found" and the caller can assert on it. The
    // search reseeds the shared generator on each round, so a test has to seed again with the
    // answer before it relies on the first draw.
    for (uint32_t s = 1; s < 50000000u; ++s) {
        CKRandom15::Seed(s);
        if (CKRandom15::Next() == CKRandom15::kMax) return s;
    }
    return 0;
}

}  // namespace

// Hit prepares the enemy's hit record, and the tests then either ask TryGuard alone or let
// ChooseReaction run the whole decision with m_Frame as its timer.
class EnemyReactions : public EnemyFixture {
protected:
    // A hit of the given kind and damage arrives this frame.
    static void Hit(CKHkY6Enemy& a_Enemy, int32_t a_i32Kind, uint16_t a_ui16Damage) {
        a_Enemy.m_ui8HitTaken = 1;
        // The whole record is replaced first, so a stun or knock-back given to an earlier hit does
        // not carry over. A test that wants those fields must therefore set them after calling
        // Hit.
        a_Enemy.m_HitRecord = CKEnemyHitRecord();
        a_Enemy.m_HitRecord.m_i32HitKind = a_i32Kind;
        a_Enemy.m_HitRecord.m_ui16Damage = a_ui16Damage;
    }
    scenetest::TestTimer m_Frame;
};

// Each row differs from a neighbour in one or two inputs, which shows what decides. Type 0 in
// STATE_WALK guards with behaviour 1 and a shield, but not with behaviour 0 or 2, nor without the
// shield. Type 1 with behaviour 0 needs the shield, while with behaviour 1 it guards without one.
// Striking, hurt or dizzy enemies do not guard.
TEST_F(EnemyReactions, GuardDependsOnTypeBehaviourShieldAndState) {
    struct Case {
        uint8_t type;
        uint32_t behaviour;
        bool shield;
        uint8_t state;
        bool guards;
    };
    using E = CKHkY6Enemy;
    const Case cases[] = {
        {0, 0, true, E::STATE_WALK, false},      {0, 2, true, E::STATE_WALK, false},
        {0, 1, true, E::STATE_WALK, true},       {0, 1, false, E::STATE_WALK, false},
        {4, 1, true, E::STATE_BLOCK, true},      {1, 0, true, E::STATE_WALK, true},
        {1, 0, false, E::STATE_WALK, false},     {1, 1, false, E::STATE_WALK, true},
        {3, 2, false, E::STATE_BLOCK, true},     {2, 0, false, E::STATE_WIND_UP, true},
        {2, 0, false, E::STATE_WALK, true},      {2, 0, false, E::STATE_HURT, false},
        {1, 1, false, E::STATE_STRIKE, false},   {1, 1, false, E::STATE_DIZZY, false},
        {0, 1, true, E::STATE_STRIKE_END, false},
    };
    for (const Case& c : cases) {
        CKHkY6Enemy& e = Awake(c.type, c.behaviour);
        // The shield bit is forced on or off and the other flags stay as Awake left them, so a row
        // does not depend on whether that type wakes with a shield.
        e.m_ui32Flags = c.shield ? (e.m_ui32Flags | E::ENEMY_SHIELD) : (e.m_ui32Flags & ~E::ENEMY_SHIELD);
        PutInState(e, c.state);
        Hit(e, 1, 1);
        // The type and state are cast to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(e.TryGuard(), c.guards) << int(c.type) << "/" << c.behaviour << "/" << c.shield << "/" << int(c.state);
    }
    // Walking or running forward, nobody guards.
    CKHkY6Enemy& e = Awake(1, 1);
    PutInState(e, E::STATE_WALK);
    // Only the move state changes between the two expectations, so the refusal can come from
    // nothing else.
    m_Cpnt.m_MoveCpnt.m_ui32MoveState = CKHkMoveCpnt::MOVE_RUN;
    EXPECT_FALSE(e.TryGuard());
    m_Cpnt.m_MoveCpnt.m_ui32MoveState = CKHkMoveCpnt::MOVE_IDLE;
    EXPECT_TRUE(e.TryGuard());
}

// The numbers in order: the first hit of 3 leaves 2 shield points and all 10 hit points. The
// second hit of 3 takes those 2, and the point left over is not charged to the hit points. The
// third, of 4, meets no shield and takes 10 down to 6.
TEST_F(EnemyReactions, AShieldCoversHitsUntilOneBreaksItThenTheEnemyParriesAndIsHurt) {
    CKHkY6Enemy& e = Awake(0, 1);
    // The rest of the test means nothing if the enemy wakes without its shield, so this stops it
    // early.
    ASSERT_NE(e.m_ui32Flags & CKHkY6Enemy::ENEMY_SHIELD, 0u);
    PutInState(e, CKHkY6Enemy::STATE_WALK);
    Hit(e, 1, 3);
    EXPECT_TRUE(e.ChooseReaction(&m_Frame));
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_BLOCK);
    EXPECT_EQ(e.m_ui32ShieldPoints, 2u);
    EXPECT_EQ(e.m_ui32HitPoints, 10u);
    // Three more than the two left: the shield breaks, the hit is still guarded.
    Hit(e, 1, 3);
    EXPECT_TRUE(e.ChooseReaction(&m_Frame));
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_PARRY);
    EXPECT_EQ(e.m_ui32ShieldPoints, 0u);
    // The flag has to go together with the last point, because TryGuard goes by the flag for this
    // type.
    EXPECT_EQ(e.m_ui32Flags & CKHkY6Enemy::ENEMY_SHIELD, 0u);
    EXPECT_EQ(e.m_ui32HitPoints, 10u);
    // From then on it is hurt.
    PutInState(e, CKHkY6Enemy::STATE_WALK);
    // Type 0 without a shield does not guard even with behaviour 1, so the full damage reaches the
    // hit points: 10 - 4 = 6.
    Hit(e, 1, 4);
    EXPECT_TRUE(e.ChooseReaction(&m_Frame));
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_HURT);
    EXPECT_EQ(e.m_ui32HitPoints, 6u);
}

TEST_F(EnemyReactions, HitKind21GetsThroughAGuardAndLastHitPointsBeat) {
    CKHkY6Enemy& e = Awake(1, 1);
    PutInState(e, CKHkY6Enemy::STATE_WALK);
    // This proves that the enemy would guard in this state, so the damage below gets through
    // because of the hit kind and not because the guard was down.
    ASSERT_TRUE(e.TryGuard());
    Hit(e, 21, 4);
    e.m_HitRecord.m_fStunAdded = 1.5f;
    EXPECT_TRUE(e.ChooseReaction(&m_Frame));
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_HURT);
    EXPECT_EQ(e.m_ui32HitPoints, 6u);
    EXPECT_EQ(e.m_fStun, 1.5f);
    EXPECT_EQ(e.m_fStunTimer, 2.0f);
    PutInState(e, CKHkY6Enemy::STATE_WALK);
    // Damage of 40 against the 6 points left must stop at 0. The count is unsigned, so a plain
    // subtraction would wrap to a huge value and the enemy would live on.
    Hit(e, 21, 40);
    EXPECT_TRUE(e.ChooseReaction(&m_Frame));
    EXPECT_EQ(e.m_ui32HitPoints, 0u);
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_BEATEN);
}

// The slide starts at the hit's own speed, and the deceleration is v^2 / (2 * distance * factor).
// For the last row that is 16 / (2 * 3 * 0.5) = 16 / 3. The factor thus changes how long the slide
// is, not how fast it begins. A distance of 0 gives no speed and no deceleration, where the
// formula would divide by zero.
TEST_F(EnemyReactions, KnockBackSlidesToAStopAfterItsDistance) {
    struct Case {
        float distance, speed, factor;
        float slideSpeed, deceleration;
    };
    const Case cases[] = {
        {2.0f, 6.0f, 1.0f, 6.0f, 9.0f},   // v^2 / 2d
        {2.0f, 6.0f, 1.5f, 6.0f, 6.0f},   // the factor lengthens the slide
        {0.0f, 6.0f, 1.0f, 0.0f, 0.0f},   // no distance: the enemy stays in place
        {3.0f, 4.0f, 0.5f, 4.0f, 16.0f / 3.0f},
    };
    for (const Case& c : cases) {
        m_Cpnt.m_fKnockBackFactor = c.factor;
        // Type 0 with behaviour 0 does not guard, so the hit reaches the knock-back.
        CKHkY6Enemy& e = Awake(0, 0);
        PutInState(e, CKHkY6Enemy::STATE_WALK);
        Hit(e, 1, 1);
        e.m_HitRecord.m_fKnockBackDistance = c.distance;
        e.m_HitRecord.m_fKnockBackSpeed = c.speed;
        e.ChooseReaction(&m_Frame);
        EXPECT_FLOAT_EQ(e.m_fSlideSpeed, c.slideSpeed) << c.distance << " " << c.factor;
        EXPECT_FLOAT_EQ(e.m_fSlideDeceleration, c.deceleration) << c.distance << " " << c.factor;
        // Sliding at that rate, the enemy covers the distance times the factor.
        if (c.deceleration > 0.0f)
            EXPECT_NEAR(c.slideSpeed * c.slideSpeed / (2.0f * c.deceleration), c.distance * c.factor, 1e-4f);
    }
}

TEST_F(EnemyReactions, HoldRequestsAndTheVoidDecideTheFrame) {
    CKHkY6Enemy& e = Awake();
    PutInState(e, CKHkY6Enemy::STATE_DIZZY);
    TestHero hero;
    e.AttachHolder(&hero);
    EXPECT_TRUE(e.ChooseReaction(&m_Frame));
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_HELD);
    // The request is used up by the change to STATE_HELD, so the next call is free to look at the
    // hit instead.
    EXPECT_EQ(e.m_ui8HoldRequested, 0);
    // Held, a hit hurts but does not change the state.
    Hit(e, 1, 2);
    EXPECT_TRUE(e.ChooseReaction(&m_Frame));
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_HELD);
    EXPECT_EQ(e.m_ui32HitPoints, 8u);
    // The void outranks the hold: the same held enemy that kept its state through a hit now leaves
    // it.
    e.m_ui32Flags |= CKHkY6Enemy::ENEMY_IN_VOID;
    EXPECT_TRUE(e.ChooseReaction(&m_Frame));
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_GONE);
    // Falling, nothing interrupts.
    PutInState(e, CKHkY6Enemy::STATE_FALL);
    Hit(e, 1, 2);
    EXPECT_TRUE(e.ChooseReaction(&m_Frame));
    EXPECT_EQ(e.GetState(), CKHkY6Enemy::STATE_FALL);
    // The points stay at 8, so a hit during the fall is ignored altogether, unlike one taken while
    // held, which costs its damage.
    EXPECT_EQ(e.m_ui32HitPoints, 8u);
}

class EnemyAttackChoice : public EnemyReactions {
protected:
    // An awake legionnaire at the origin facing +z, thinking now, with a fight on.
    CKHkY6Enemy& Ready() {
        // The tests add their attack rows and place the hero before calling this, then adjust
        // cooldowns, pause or ranges on the enemy it returns.
        UseZone(CKY6FightZoneCpnt::MODE_HIT_SUSTAINED);
        AddHero(&m_Hero);
        CKHkY6Enemy& e = Awake(0, 0);
        e.m_vPosition = CVector3{0.0f, 0.0f, 0.0f};
        e.m_fHeading = 0.0f;
        e.m_fThinkTimer = 0.0f;
        PutInState(e, CKHkY6Enemy::STATE_WALK);
        return e;
    }
    TestHero m_Hero;
};

// Row 0 is out because it belongs to level 1 and row 3 because of its cooldown. The search does
// not stop at the first match, so a later qualifying row replaces an earlier one and the random
// starting row decides between 1 and 2. The test accepts both and so does not depend on what seed
// 7 draws.
TEST_F(EnemyAttackChoice, TheLastQualifyingRowOfTheLevelIsChosen) {
    AddAttack(1);
    AddAttack(0);
    AddAttack(0);
    AddAttack(0);
    m_Hero.m_Position = CVector3{0.0f, 0.0f, 1.5f};
    CKHkY6Enemy& e = Ready();
    e.m_afRowCooldowns[3] = 0.5f;  // not ready
    CKRandom15::Seed(7);
    e.ChooseBehaviour(&m_Frame);
    ASSERT_NE(e.m_ui32Flags & CKHkY6Enemy::ENEMY_ATTACK_CHOSEN, 0u);
    EXPECT_EQ(e.m_ui8AttackLevel, 0);
    EXPECT_EQ(e.m_pTarget, &m_Hero);
    // Rows 1 and 2 qualify; whichever is tried last stays chosen.
    EXPECT_TRUE(e.m_i32AttackRow == 1 || e.m_i32AttackRow == 2) << e.m_i32AttackRow;
    EXPECT_FLOAT_EQ(e.m_fTargetDistance, 1.5f);
}

// The height limit is 2 either way and includes 2 itself. The facing test compares the cosine
// between the heading +z and the direction to the hero: 1 / sqrt(0.25 + 1) = 0.894 passes and 1 /
// sqrt(0.4225 + 1) = 0.838 does not, so the limit lies between them.
TEST_F(EnemyAttackChoice, ATargetTooHighOrNotInFrontIsNotAttacked) {
    struct Case {
        CVector3 hero;
        bool attacks;
    };
    const Case cases[] = {
        {{0.0f, 2.0f, 1.0f}, true},    // two above: still attacked
        {{0.0f, 2.01f, 1.0f}, false},  // more than two above
        {{0.0f, -2.01f, 1.0f}, false},
        {{0.5f, 0.0f, 1.0f}, true},    // cos = 0.894
        {{0.65f, 0.0f, 1.0f}, false},  // cos = 0.838
        {{0.0f, 0.0f, -1.0f}, false},  // behind
    };
    AddAttack(0);
    for (const Case& c : cases) {
        m_Hero.m_Position = c.hero;
        CKHkY6Enemy& e = Ready();
        // Ready adds the hero again on each round, so the list is put back to that one entry.
        m_Heroes.m_apHeroes[0] = &m_Hero;
        m_Heroes.m_apHeroes[1] = nullptr;
        // The farthest hero in the table is sqrt(1 + 2.01^2) = 2.25 away, so a range of 3 leaves
        // only height and direction as grounds for a refusal.
        m_Cpnt.m_afApproachRanges[0] = 3.0f;
        e.ChooseBehaviour(&m_Frame);
        EXPECT_EQ((e.m_ui32Flags & CKHkY6Enemy::ENEMY_ATTACK_CHOSEN) != 0, c.attacks)
            << c.hero.x << "," << c.hero.y << "," << c.hero.z;
    }
}

// The largest draw is where scaling to a row index could run one past the end. A start that
// wrapped round to row 0 would finish on row 1, so the expected row 0 tells a correct start from
// that one.
TEST_F(EnemyAttackChoice, TheLargestDrawStartsAtTheLastRow) {
    const uint32_t ui32Seed = SeedDrawingTheMaximum();
    ASSERT_NE(ui32Seed, 0u);
    AddAttack(0);
    AddAttack(0);
    m_Hero.m_Position = CVector3{0.0f, 0.0f, 1.0f};
    CKHkY6Enemy& e = Ready();
    // Seeding comes right before the call, so that no draw made while setting up uses up the
    // maximum.
    CKRandom15::Seed(ui32Seed);
    e.ChooseBehaviour(&m_Frame);
    // The rows are tried from the last one round: row 1, then row 0, which stays chosen.
    ASSERT_NE(e.m_ui32Flags & CKHkY6Enemy::ENEMY_ATTACK_CHOSEN, 0u);
    EXPECT_EQ(e.m_i32AttackRow, 0);
}

TEST_F(EnemyAttackChoice, NoTokenOrAPauseLeavesTheAttackUnchosen) {
    AddAttack(0);
    m_Hero.m_Position = CVector3{0.0f, 0.0f, 1.0f};
    CKHkY6Enemy& e = Ready();
    e.m_fAttackPause = 0.2f;
    e.ChooseBehaviour(&m_Frame);
    EXPECT_EQ(e.m_ui32Flags & CKHkY6Enemy::ENEMY_ATTACK_CHOSEN, 0u);
    e.m_fAttackPause = 0.0f;
    // The timer is cleared again so that the missing attacker token, and not a thinking period
    // begun by the first call, is what prevents the attack.
    e.m_fThinkTimer = 0.0f;
    m_Zone.m_ui32MaxAttackers = 0;
    e.ChooseBehaviour(&m_Frame);
    EXPECT_EQ(e.m_ui32Flags & CKHkY6Enemy::ENEMY_ATTACK_CHOSEN, 0u);
    // Thinking waits for its period.
    m_Zone.m_ui32MaxAttackers = 4;
    e.m_fThinkTimer = 0.3f;
    // The second argument is the frame's length: 0.3 - 0.1 leaves 0.2, still above zero, so no
    // choice is made although nothing else stands in the way.
    m_Frame.Set(0.0f, 0.1f);
    e.ChooseBehaviour(&m_Frame);
    EXPECT_EQ(e.m_ui32Flags & CKHkY6Enemy::ENEMY_ATTACK_CHOSEN, 0u);
    EXPECT_NEAR(e.m_fThinkTimer, 0.2f, 1e-6f);
}

TEST_F(EnemyAttackChoice, TheAttackPointLiesOnThePostsSideOfTheTarget) {
    AddAttack(0);
    m_Hero.m_Position = CVector3{0.0f, 0.0f, 1.0f};
    CKHkY6Enemy& e = Ready();
    e.m_pTarget = &m_Hero;
    // The post lies 4 along +x from the target, and the point is expected 2 from the target in
    // that direction.
    e.m_vGoalPosition = CVector3{4.0f, 0.0f, 1.0f};
    e.m_ui8AttackLevel = 1;
    e.ComputeAttackPoint();
    EXPECT_FLOAT_EQ(e.m_vAttackPoint.x, 2.0f);
    EXPECT_FLOAT_EQ(e.m_vAttackPoint.z, 1.0f);
    // A post right on the target: along +x.
    e.m_vGoalPosition = m_Hero.m_Position;
    // With the post on the target there is no direction to normalise, hence the fixed one. The
    // offset is still 2, so it does not depend on how far off the post is.
    e.ComputeAttackPoint();
    EXPECT_FLOAT_EQ(e.m_vAttackPoint.x, 2.0f);
}
