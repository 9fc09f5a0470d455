// A follower in a fight on open ground: when its row applies, the enemy that touched it
// first, the strikes it gives back, the places it takes near the leader (never too close to
// another follower's) and the new place it takes when the leader moves off.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "collision/service/WallWorld.h"
#include "core/math/CKRandom15.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "heroes/hero/HeroFixture.h"
#include "heroes/hero/HeroNavArea.h"
#include "support/gameplay/RecordingEnemyGroup.h"
#include "support/heroes/FakeEnemies.h"

namespace herotest::fight {

using Hero = CKHkY6Hero;

// A follower on flat ground with the fight already on and two enemies awake. The tests call the
// fight row's behaviour directly, frame by frame, and read the state, targets and goal it leaves
// in the hero.
class HeroFollowerFightTest : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        // A failed ASSERT in a called function only leaves that function, so SetUp has to check
        // for it and stop by itself.
        if (HasFatalFailure()) return;
        m_World.Open();
        if (HasFatalFailure()) return;
        ASSERT_NE(m_World.AddGround(walltest::Rectangle(-30.0f, -30.0f, 30.0f, 30.0f, 0.0f)), nullptr);
        for (testdata::HeroSpec& spec : m_aSpecs) {
            spec.HeroTuning(1) = 10.0f;   // engage radius
            // The tests end within the first second, so giving up plays no part in them.
            spec.HeroTuning(2) = 100.0f;  // give-up time
            spec.HeroTuning(3) = 10.0f;   // look-around radius
            spec.HeroByte(43) = 2;        // strikes, at least
            spec.HeroByte(44) = 4;        // strikes, at most
        }
        StartLevel();
        m_Nav.BuildOpen(60);
        m_Game.m_pEnemyGroup = &m_Enemies;
        for (FakeEnemy& enemy : m_aEnemies) m_Enemies.m_Awake.push_back(&enemy);
        // From the origin this enemy is about 8.5 away and the next one about 3.2, so both are
        // inside the radius of 10 and the second is the nearer.
        m_aEnemies[0].At(6.0f, 6.0f);
        m_aEnemies[1].At(3.0f, 1.0f);
        // With the near distance added, a place lies from 2 to 2 + 4 = 6 along the direction, and
        // at most half the width, 2, to either side.
        m_Group.m_fFightPlaceNear = 2.0f;
        m_Group.m_fFightPlaceFar = 4.0f;
        m_Group.m_fFightPlaceWidth = 4.0f;
        m_Group.m_fFightPlaceSpacing = 1.5f;
        m_Group.m_fLeashRadius = 8.0f;
        // The row does not apply without this flag, so the fight is on from the start of each
        // test.
        m_Group.m_ui32GroupFlags |= CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED;
        for (Hero& hero : m_aHeroes) hero.m_PathFollower.StartAt(&hero.m_Position);
        // A fixed seed makes the drawn places and strikes the same in each run.
        CKRandom15::Seed(7);
    }
    void TearDown() override {
        m_World.Close();
        HeroFixture::TearDown();
    }
    // One frame of the follower's fight row; the frame's touch bits end with it.
    void Fight(Hero& a_Hero, float a_fSeconds) {
        // The argument is the time on the clock, not the length of a frame, so a test passes
        // growing values.
        m_Frame.At(a_fSeconds);
        Hero::BehFollowerFight(&a_Hero, &m_Frame, CKStateMachine::PHASE_UPDATE, 0);
        a_Hero.SetFlag(Hero::MOTION, 19, false);
        a_Hero.SetFlag(Hero::MOTION, 21, false);
    }
    // On its way to a place at the leader's feet, no target: a touch is answered at once
    // (the first frame of the row starts over whatever it meets).
    static void GoingToPlace(Hero& a_Hero) {
        // A fresh fight record also drops the forced target and the goal left by an earlier touch.
        a_Hero.m_FollowerFight = CKHeroFollowerFight();
        a_Hero.m_FollowerFight.m_i32State = Hero::FIGHT_GO_TO_PLACE;
        a_Hero.m_pGivenTarget = a_Hero.m_pCurrentTarget = nullptr;
    }
    void TouchedBy(Hero& a_Hero, CKObject* a_pEnemy) {
        // A touch takes both: the bit says that there was one and the contact owner says who it
        // was. Fight lowers the bit again, so a touch lasts one frame.
        a_Hero.SetFlag(Hero::MOTION, 19, true);
        a_Hero.m_pContactOwner = a_pEnemy;
    }
    // The first seed whose first draw is a_ui32Value.
    static uint32_t SeedDrawing(uint32_t a_ui32Value) {
        // Tries the seeds one by one. The search has already used up the first draw of the seed it
        // returns, so the caller must seed again with it to get the wanted value.
        for (uint32_t s = 1; s < (1u << 24); ++s) {
            CKRandom15::Seed(s);
            if (CKRandom15::Next() == a_ui32Value) return s;
        }
        // This failure does not stop the test, so a usable seed is still returned.
        ADD_FAILURE() << "no seed draws " << a_ui32Value;
        return 1;
    }

    walltest::GroundLevel m_World;
    NavArea m_Nav;
    testdata::RecordingEnemyGroup m_Enemies;
    FakeEnemy m_aEnemies[2];
};

TEST_F(HeroFollowerFightTest, TheRowAppliesToAFreeFollowerWhileTheFightIsOn) {
    struct Case {
        const char* name;
        uint8_t hero;
        // The group is passed too, because the fight flag belongs to it and not to the hero.
        void (*change)(Hero&, CKGrpY6Hero&);
        bool applies;
    };
    const Case cases[] = {
        {"a free follower", 1, [](Hero&, CKGrpY6Hero&) {}, true},
        {"no fight", 1, [](Hero&, CKGrpY6Hero& g) { g.m_ui32GroupFlags &= ~CKGrpY6HeroBase::FLAG_FIGHT_ENGAGED; },
         false},
        {"the leader", 0, [](Hero&, CKGrpY6Hero&) {}, false},
        {"the hero that does not fight", 2, [](Hero&, CKGrpY6Hero&) {}, false},
        {"hold bit 16", 1, [](Hero& h, CKGrpY6Hero&) { h.SetFlag(Hero::HOLD, 16, true); }, false},
        {"a go-to order", 1, [](Hero& h, CKGrpY6Hero&) { h.SetFlag(Hero::OPTION, 5, true); }, false},
        {"a place order", 1, [](Hero& h, CKGrpY6Hero&) { h.SetFlag(Hero::OPTION, 29, true); }, false},
        {"a walk order", 1, [](Hero& h, CKGrpY6Hero&) { h.SetFlag(Hero::STATUS, 30, true); }, false},
        {"waiting", 1, [](Hero& h, CKGrpY6Hero&) { h.SetFlag(Hero::OPTION, 6, true); }, false},
        {"waiting on a path", 1,
         [](Hero& h, CKGrpY6Hero&) {
             // Waiting alone keeps the row from applying; with the on-path bit in the follow state
             // it applies all the same.
             h.SetFlag(Hero::OPTION, 6, true);
             h.m_ui32FollowState |= Hero::FOLLOW_ON_PATH;
         },
         true},
    };
    // The lead was given at the start; that frame's bit is gone after it.
    for (Hero& hero : m_aHeroes) hero.SetFlag(Hero::HOLD, 16, false);
    for (const Case& c : cases) {
        Hero& hero = m_aHeroes[c.hero];
        // The words the cases change are kept here and put back after each one, so no order or
        // flag reaches the next case. Hold bit 16 and the follow state simply go back to 0.
        const uint32_t aui32Flags[2] = {hero.m_aui32Flags[Hero::OPTION], hero.m_aui32Flags[Hero::STATUS]};
        const uint32_t ui32Group = m_Group.m_ui32GroupFlags;
        c.change(hero, m_Group);
        EXPECT_EQ(Hero::CondFollowerFight(&hero, &m_Frame, 6) != 0, c.applies) << c.name;
        hero.SetFlag(Hero::HOLD, 16, false);
        hero.m_aui32Flags[Hero::OPTION] = aui32Flags[0];
        hero.m_aui32Flags[Hero::STATUS] = aui32Flags[1];
        hero.m_ui32FollowState = 0;
        m_Group.m_ui32GroupFlags = ui32Group;
    }
}

TEST_F(HeroFollowerFightTest, AnEnemyThatCannotBeHitWhenItTouchesIsTheFirstTarget) {
    Hero& hero = Follower();
    FakeEnemy& far = m_aEnemies[0];
    FakeEnemy& near = m_aEnemies[1];
    far.m_bCanBeHit = false;
    // The touch cannot be answered with a strike, so the enemy is remembered as the forced target
    // instead.
    TouchedBy(hero, &far);
    Fight(hero, 0.1f);
    EXPECT_EQ(hero.m_FollowerFight.m_pForcedTarget, &far);
    EXPECT_EQ(hero.m_pGivenTarget, nullptr) << "no strike at what cannot be hit";
    ASSERT_EQ(hero.m_FollowerFight.m_i32State, Hero::FIGHT_GO_TO_PLACE) << "a place was chosen at once";

    // It can be hit again: the follower looks at it on its way, not at the nearer one.
    far.m_bCanBeHit = true;
    // There is no new touch in this frame, so the enemy is only looked at and not struck.
    Fight(hero, 0.2f);
    // The expected direction is flat and of length 1, taken from where the follower stands after
    // the frame.
    const CVector3 toFar = NormalizedXZ(far.m_Position - hero.m_Position);
    EXPECT_NEAR(hero.m_FollowDirection.x, toFar.x, 1e-4f);
    EXPECT_NEAR(hero.m_FollowDirection.z, toFar.z, 1e-4f);

    // Out of reach again: forgotten, and the nearest enemy is looked at instead.
    far.m_bCanBeHit = false;
    // The forced target counts only while it can be hit. Once it cannot, it is dropped and the
    // choice falls back to the nearest enemy.
    Fight(hero, 0.3f);
    EXPECT_EQ(hero.m_FollowerFight.m_pForcedTarget, nullptr);
    const CVector3 toNear = NormalizedXZ(near.m_Position - hero.m_Position);
    EXPECT_NEAR(hero.m_FollowDirection.x, toNear.x, 1e-4f);
    EXPECT_NEAR(hero.m_FollowDirection.z, toNear.z, 1e-4f);
}

TEST_F(HeroFollowerFightTest, TheStrikesBackAreDrawnBetweenTheTwoTuningValuesInclusive) {
    Hero& hero = Follower();
    FakeEnemy& enemy = m_aEnemies[1];
    // Each call puts the follower back on its way with no target, so each touch starts a new
    // strike back and draws a new number.
    auto strikeBack = [&]() {
        GoingToPlace(hero);
        TouchedBy(hero, &enemy);
        Fight(hero, 0.1f);
        return int(hero.m_ui8FollowerStrikes);
    };
    // The two ends of the generator's range must give the two ends of the tuning range: a draw of
    // 0 gives 2 and the highest draw gives 4, not 3 or 5.
    CKRandom15::Seed(SeedDrawing(0));
    EXPECT_EQ(strikeBack(), 2) << "the lowest draw";
    CKRandom15::Seed(SeedDrawing(CKRandom15::kMax));
    EXPECT_EQ(strikeBack(), 4) << "the highest draw";
    std::set<int> seen;
    CKRandom15::Seed(11);
    for (int i = 0; i < 200; ++i) seen.insert(strikeBack());
    // Equal sets show two things: each number from 2 to 4 turns up, and nothing outside them does.
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));

    // These checks look at what the last of the 200 touches left behind.
    EXPECT_EQ(hero.m_FollowerFight.m_i32State, Hero::FIGHT_STRIKE_BACK);
    EXPECT_EQ(hero.m_pGivenTarget, &enemy);
    EXPECT_EQ(hero.m_pCurrentTarget, &enemy);
    EXPECT_TRUE(hero.TestFlag(Hero::CONTROL, 3)) << "the strike is asked for";
}

TEST_F(HeroFollowerFightTest, TheStrikeBackEndsWhenTheEnemyGetsAwayOrTheStrikesRunOut) {
    Hero& hero = Follower();
    FakeEnemy& enemy = m_aEnemies[1];
    struct Case {
        const char* name;
        bool held;
        uint8_t strikes;
        bool ends;
    };
    const Case cases[] = {
        {"held with strikes left", true, 2, false},
        {"got away with strikes left", false, 2, true},
        {"strikes ran out on it", true, 0, true},
    };
    for (const Case& c : cases) {
        GoingToPlace(hero);
        TouchedBy(hero, &enemy);
        Fight(hero, 0.1f);
        ASSERT_EQ(hero.m_FollowerFight.m_i32State, Hero::FIGHT_STRIKE_BACK) << c.name;
        // An empty current target is how the row learns that the enemy got away.
        hero.m_pCurrentTarget = c.held ? &enemy : nullptr;
        // Replaces the number drawn at the touch, so the case decides how many strikes are left.
        hero.m_ui8FollowerStrikes = c.strikes;
        Fight(hero, 0.2f);
        if (!c.ends) {
            EXPECT_EQ(hero.m_FollowerFight.m_i32State, Hero::FIGHT_STRIKE_BACK) << c.name;
            // The strike is still asked for in the frame after the touch, for as long as the
            // strike back goes on.
            EXPECT_TRUE(hero.TestFlag(Hero::CONTROL, 3)) << c.name;
            continue;
        }
        // The frame that ends the strike back stops at choosing; the place itself is not picked in
        // that frame.
        EXPECT_EQ(hero.m_FollowerFight.m_i32State, Hero::FIGHT_CHOOSE_PLACE) << c.name;
        // An enemy still held when the strikes run out stays on as the forced target, while one
        // that got away is forgotten.
        EXPECT_EQ(hero.m_FollowerFight.m_pForcedTarget, c.held ? &enemy : nullptr) << c.name;
        EXPECT_EQ(hero.m_pGivenTarget, nullptr) << c.name;
        EXPECT_EQ(hero.m_pCurrentTarget, nullptr) << c.name;
        // Strikes left over are dropped: the enemy that got away had 2 to go.
        EXPECT_EQ(hero.m_ui8FollowerStrikes, 0) << c.name;
        EXPECT_FALSE(hero.TestFlag(Hero::CONTROL, 3)) << c.name;
    }
}

TEST_F(HeroFollowerFightTest, PlacesLieAheadOfTheReferenceAndApartFromTheOtherFollowersGoals) {
    Hero& hero = Follower();
    Hero& other = m_aHeroes[2];
    const CVector3 origin{0.0f, 0.0f, 0.0f};
    const CVector3 ahead{0.0f, 0.0f, 1.0f}, right{1.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        const CVector3* direction;
        bool addNear;
        float alongMin, alongMax;
    };
    const Case cases[] = {
        {"ahead, beyond the near distance", &ahead, true, 2.0f, 6.0f},
        {"to the right, from the reference", &right, false, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 50; ++i) {
            CVector3 place;
            ASSERT_TRUE(hero.ChooseFightPlace(origin, *c.direction, c.addNear, &place)) << c.name;
            // Along is the part of the place in the given direction and across the part at right
            // angles to it. For a direction of +z they are z and x; for +x they are x and -z.
            const float fAlong = place.x * c.direction->x + place.z * c.direction->z;
            const float fAcross = place.x * c.direction->z - place.z * c.direction->x;
            EXPECT_GE(fAlong, c.alongMin - 1e-3f) << c.name;
            EXPECT_LE(fAlong, c.alongMax + 1e-3f) << c.name;
            EXPECT_LE(std::fabs(fAcross), 2.0f + 1e-3f) << c.name;
        }
    }

    // The goal sits in the middle of the area ahead, which runs from 2 to 6 in z and from -2 to 2
    // in x. A circle of radius 1.5 covers about 7 of its 16 square units, so both outcomes turn up
    // in 200 tries.
    other.m_FollowerFight.m_Goal = {0.0f, 0.0f, 4.0f};
    int iTaken = 0, iRefused = 0;
    for (int i = 0; i < 200; ++i) {
        CVector3 place{9.0f, 9.0f, 9.0f};
        // A call can fail although free room is left, so a caller has to be ready for false and
        // must not use the place then.
        if (!hero.ChooseFightPlace(origin, ahead, true, &place)) {
            ++iRefused;
            EXPECT_FLOAT_EQ(place.x, 9.0f) << "no place is written";
            continue;
        }
        ++iTaken;
        const float dx = place.x - 0.0f, dz = place.z - 4.0f;
        EXPECT_GT(dx * dx + dz * dz, 1.5f * 1.5f) << "too close to the other follower's goal";
    }
    // Without both counts the loop could pass with no place taken or none refused, and show
    // nothing about the spacing.
    EXPECT_GT(iTaken, 0);
    EXPECT_GT(iRefused, 0);
    // Off the walkable area there is no place at all.
    CVector3 place;
    // The ground ends at 30, so a reference at 100 leaves every possible place outside it.
    EXPECT_FALSE(hero.ChooseFightPlace(CVector3{100.0f, 0.0f, 100.0f}, ahead, true, &place));
}

TEST_F(HeroFollowerFightTest, ALeaderOutOfTheLeashMakesTheFollowerChooseANewPlace) {
    Hero& hero = Follower();
    Fight(hero, 0.1f);
    ASSERT_EQ(hero.m_FollowerFight.m_i32State, Hero::FIGHT_GO_TO_PLACE);
    // Arrived and waiting at its place, in view.
    hero.m_FollowerFight.m_i32State = Hero::FIGHT_WAIT;
    hero.m_FollowerFight.m_fTimeStamp = 0.1f;
    // With no enemy that can be hit, the leader's distance is the only thing that changes between
    // the two frames.
    m_aEnemies[0].m_bCanBeHit = m_aEnemies[1].m_bCanBeHit = false;
    const CVector3 goal = hero.m_FollowerFight.m_Goal;
    // Stamps the follower as drawn in the renderer's current frame; this is done before each frame
    // that needs it in view.
    auto drawn = [&]() { hero.m_pNode->m_ui16FrameStamp = FakeEnemy::RendererFrame(); };
    drawn();
    Fight(hero, 0.2f);
    EXPECT_EQ(hero.m_FollowerFight.m_i32State, Hero::FIGHT_WAIT) << "within the leash the place is kept";
    EXPECT_FLOAT_EQ(hero.m_FollowerFight.m_Goal.x, goal.x);
    EXPECT_FLOAT_EQ(hero.m_FollowerFight.m_Goal.z, goal.z);

    // The leader now stands 12 from the follower's goal, beyond the leash of 8.
    Leader().m_Position = {goal.x + 12.0f, 0.0f, goal.z};
    // The leader's path follower is started again at the new position, so that it does not stay
    // behind at the old one.
    Leader().m_PathFollower.StartAt(&Leader().m_Position);
    drawn();
    Fight(hero, 0.3f);
    // Leaving the old place, choosing and setting off all happen within this one frame.
    EXPECT_EQ(hero.m_FollowerFight.m_i32State, Hero::FIGHT_GO_TO_PLACE) << "a new place at once";
    const float dx = hero.m_FollowerFight.m_Goal.x - Leader().m_Position.x;
    const float dz = hero.m_FollowerFight.m_Goal.z - Leader().m_Position.z;
    EXPECT_LE(dx * dx + dz * dz, 8.0f * 8.0f) << "the new place is near the leader";
}

}  // namespace herotest::fight
