// The bonus group and its pools seen across frames: taking and recycling bonuses, the
// chimes of collections, the heroes' pick-up, freezing, disabling, the messages, and the
// pool's record with its lists checked.
#include <gtest/gtest.h>

#include <string>

#include "core/loading/RecordErrors.h"
#include "support/gameplay/BonusFakes.h"
#include "writers/gameplay/BonusRecords.h"

using bonustest::BonusWorld;
using testdata::BonusPoolRecord;
using testdata::BonusPoolSpec;
using testdata::RecordData;

namespace bonustest {

TEST(BonusPool, AFreeBonusIsTakenOnceAndComesBackOnlyAfterItWasRecycled) {
    BonusWorld<> world(1);
    world.m_Cpnt.m_fLifetime = 0.5f;
    // Take returns null when the pool has nothing free, so with a single bonus the second call
    // shows whether the first is still out.
    CKHkBasicBonus* pFirst = world.Take({1, 0, 2});
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(world.Take({1, 0, 2}), nullptr) << "the only bonus is out";
    EXPECT_EQ(world.m_Pool.m_pActive, pFirst);
    EXPECT_FALSE(pFirst->IsHidden());
    // Four frames bring the age to 0.4 of the 0.5 seconds. The single step after it reaches the
    // lifetime, and within that same step the bonus is hidden and goes back to the free list.
    world.Run(0.4f, 0.1f);
    EXPECT_EQ(world.Take({1, 0, 2}), nullptr) << "still alive";
    world.Step(0.1f);
    EXPECT_TRUE(pFirst->IsHidden()) << "its lifetime ran out";
    EXPECT_EQ(world.m_Pool.m_pFree, pFirst) << "recycled at the end of the frame";
    EXPECT_EQ(world.Take({1, 0, 2}), pFirst);
}

TEST(BonusPool, OnlyAnEnabledPoolOfTheKindGivesABonus) {
    BonusWorld<> world(2);
    // Take's second argument is the kind asked for. Kind 4 fails because no pool has it, and kind
    // 3 fails only while its one pool is disabled.
    world.m_Pool.m_i32BonusKind = 3;
    EXPECT_EQ(world.Take({0, 0, 0}, 4), nullptr) << "no pool of kind 4";
    uint8_t ui8On = 1;
    EXPECT_EQ(world.m_Pool.HandleMessage(CKGrpBonusPool::MSG_SET_DISABLED, &ui8On), 0);
    EXPECT_EQ(world.Take({0, 0, 0}, 3), nullptr) << "its only pool is disabled";
    ui8On = 0;
    world.m_Pool.HandleMessage(CKGrpBonusPool::MSG_SET_DISABLED, &ui8On);
    EXPECT_NE(world.Take({0, 0, 0}, 3), nullptr);
}

TEST(BonusPool, TakingWithSoundPlaysTheSpawnSoundAtThePosition) {
    BonusWorld<> world(1);
    const CVector3 where{4, 5, 6};
    // The third argument asks for the spawn sound. That sound is separate from the chime, which
    // belongs to collecting, so the chime's count must stay at zero.
    ASSERT_NE(world.m_Group.TakeBonus(1, &where, true), nullptr);
    EXPECT_EQ(world.m_SpawnSound.m_iPlays, 1);
    EXPECT_EQ(world.m_SpawnSound.m_Position.x, 4.0f);
    EXPECT_EQ(world.m_SpawnSound.m_Position.z, 6.0f);
    EXPECT_EQ(world.m_Chime.m_iPlays, 0);
}

TEST(BonusPool, ThreeBonusesCollectedTogetherChimeOneAfterAnotherAFifthOfATenthApart) {
    BonusWorld<> world(3);
    world.AddHero({0, 0, 0});
    for (int i = 0; i < 3; ++i) ASSERT_NE(world.Take({0, 0, 0}), nullptr);
    std::vector<float> chimes;
    // Sixty frames of 0.01 cover 0.6 seconds. The pick-up delay takes about 0.3 and the two gaps
    // add 0.1, so all three chimes fit with time to spare.
    for (int frame = 0; frame < 60; ++frame) {
        // Comparing the play count before and after the step shows in which frame a chime sounded,
        // and that chimes due together are not played in one frame.
        const int iBefore = world.m_Chime.m_iPlays;
        world.Step(0.01f);
        if (world.m_Chime.m_iPlays > iBefore) chimes.push_back(world.m_fTime);
        EXPECT_LE(world.m_Chime.m_iPlays - iBefore, 1) << "one chime a frame at most";
    }
    ASSERT_EQ(chimes.size(), 3u);
    // Chimes can start only on a frame, so a gap may miss 0.05 by one step of 0.01; the extra
    // 0.001 covers rounding in the summed time.
    EXPECT_NEAR(chimes[1] - chimes[0], 0.05f, 0.011f);
    EXPECT_NEAR(chimes[2] - chimes[1], 0.05f, 0.011f);
    EXPECT_TRUE(world.m_Chime.m_ui32Flags & CKSound::TWO_D) << "the chime is a 2D sound";
    EXPECT_EQ(CKGrpBonusPool::CountList(world.m_Pool.m_pFree), 3u) << "all three given and recycled";
}

TEST(BonusPool, AHeroCollectsOnlyOnceThePickUpDelayOfALaunchHasRunOut) {
    BonusWorld<> world(1);
    TestHero& hero = world.AddHero({0, 0, 0.5f});
    CKHkBasicBonus* pBonus = world.Take({0, 0, 0});
    // A step of zero runs the pick-up test without ageing the bonus. The hero is in reach from the
    // start, so only the delay holds the collection back, and the steps that follow add up to 0.29
    // and then 0.31 seconds.
    world.Step(0.0f);
    EXPECT_FALSE(pBonus->IsBeingCollected()) << "launched and touched in the same frame";
    world.Step(0.29f);
    EXPECT_FALSE(pBonus->IsBeingCollected()) << "0.29 s";
    world.Step(0.02f);
    EXPECT_EQ(pBonus->m_pCollector, hero.GetHeroHook()) << "0.31 s";
}

TEST(BonusPool, ABonusThatVanishesUnderAHeroIsNotCollected) {
    BonusWorld<> world(1);
    world.m_Cpnt.m_fLifetime = 0.5f;
    // With this flag the chime belongs to the moment of pick-up, so a chime count of zero at the
    // end also proves that no pick-up took place.
    world.m_Cpnt.m_ui32Flags = CKBonusCpntInterface::kChimeAtPickUpBit;
    TestHero& hero = world.AddHero({30, 0, 0});
    CKHkBasicBonus* pBonus = world.Take({0, 0, 0});
    // At 0.45 seconds the pick-up delay is over but the lifetime of 0.5 is not. The next step
    // brings the hero into reach and the age to 0.55 at once, so expiry must win over collection.
    world.Step(0.45f);
    hero.m_Position = {0, 0, 0};
    world.Step(0.1f);
    EXPECT_TRUE(pBonus->IsHidden());
    EXPECT_FALSE(pBonus->IsBeingCollected());
    // Chimes can be held back for later frames, so a few more are run before the count is read.
    world.Run(0.2f, 0.1f);
    EXPECT_EQ(world.m_Chime.m_iPlays, 0);
}

TEST(BonusPool, TheFirstHeroInRangeThatMayCollectTakesTheBonus) {
    struct Case {
        const char* name;
        CVector3 first, second;
        int taker;  // -1: nobody
    };
    // Heroes are asked in the order they were added, not by distance: one at 0.9 wins over one at
    // 0.1. Height counts as well, since a hero 1.5 straight below is out of range. A distance of
    // exactly 1 still collects, unlike the strict placement radius of the beacons.
    const Case cases[] = {{"first in range", {0, 0, 0.9f}, {0, 0, 0.1f}, 0},
                          {"first out of range", {0, 0, 1.1f}, {0, 0.5f, 0}, 1},
                          {"both out of range", {2, 0, 0}, {0, -1.5f, 0}, -1},
                          {"on the radius", {1, 0, 0}, {0, 0, 0}, 0}};
    for (const Case& c : cases) {
        BonusWorld<> world(1);
        // A braced list is evaluated from left to right, so the first hero is certain to be added
        // first; the expected taker depends on that order.
        TestHero* apHeroes[2] = {&world.AddHero(c.first), &world.AddHero(c.second)};
        CKHkBasicBonus* pBonus = world.Take({0, 0, 0});
        // One step just past the pick-up delay, so that distance and order alone decide who
        // collects.
        world.Step(0.31f);
        CKHookRoot* pExpected = c.taker < 0 ? nullptr : apHeroes[c.taker]->GetHeroHook();
        EXPECT_EQ(pBonus->m_pCollector, pExpected) << c.name;
    }
}

TEST(BonusPool, WhileFrozenFreeBonusesDoNotAgeButCollectedOnesStillArrive) {
    BonusWorld<> world(2);
    world.m_Cpnt.m_fLifetime = 5.0f;
    world.m_Cpnt.m_fAnimDuration = 0.2f;
    world.m_Cpnt.m_ui32Flags = 2u << 5;  // rise, then given
    CKHkBasicBonus* pFree = world.Take({0, 0, 0});
    CKHkBasicBonus* pTaken = world.Take({10, 0, 0});
    TestHero& hero = world.AddHero({50, 0, 0});
    EXPECT_EQ(world.m_Group.HandleMessage(CKGrpBonus::kMsgFreeze, nullptr), 0);
    EXPECT_TRUE(world.m_Pool.IsFrozen());
    // The collection is started by hand, because the hero stands 40 units or more from both
    // bonuses and would take neither. This leaves one free and one collected bonus to compare
    // under the same freeze.
    pTaken->SetCollected(&CVector3::Zero, hero.GetHeroHook());
    // Ten seconds is twice the lifetime, so a free bonus that aged while frozen would be gone. The
    // collected one needs only its 0.2 seconds of animation.
    world.Run(10.0f, 0.1f);
    EXPECT_FALSE(pFree->IsHidden()) << "ten seconds frozen";
    EXPECT_EQ(pFree->m_fElapsed, 0.0f);
    EXPECT_TRUE(pTaken->IsHidden()) << "the collected bonus rose and was given";
    EXPECT_EQ(world.m_Chime.m_iPlays, 1);
    EXPECT_EQ(world.m_Group.HandleMessage(CKGrpBonus::kMsgThaw, nullptr), 0);
    // The age starts from zero after the thaw: at 4.9 seconds the bonus is still there, and at 5.1
    // it has passed its lifetime of 5.
    world.Run(4.9f, 0.1f);
    EXPECT_FALSE(pFree->IsHidden());
    world.Run(0.2f, 0.1f);
    EXPECT_TRUE(pFree->IsHidden()) << "aged five seconds";
}

TEST(BonusPool, LifetimeZeroNeverExpires) {
    BonusWorld<> world(1);
    // Zero means no limit. Taken as a plain duration it would end the bonus in its first frame,
    // whereas here it outlasts 200 frames of half a second.
    world.m_Cpnt.m_fLifetime = 0.0f;
    CKHkBasicBonus* pBonus = world.Take({0, 0, 0});
    world.Run(100.0f, 0.5f);
    EXPECT_FALSE(pBonus->IsHidden());
    EXPECT_EQ(world.m_Pool.m_pActive, pBonus);
}

TEST(BonusPool, PhasesOfTheGroupReachEveryPool) {
    BonusWorld<> world(3);
    // Freezing first shows how the phases differ: StopRunning recycles the bonuses but leaves the
    // frozen bit, while PlaceFromState recycles them and clears it.
    world.m_Pool.SetFrozen(true);
    world.Take({0, 0, 0});
    world.Take({0, 0, 0});
    world.m_Group.StopRunning();
    EXPECT_EQ(CKGrpBonusPool::CountList(world.m_Pool.m_pFree), 3u);
    EXPECT_EQ(world.m_Pool.m_pActive, nullptr);
    EXPECT_TRUE(world.m_Bonuses[0].IsHidden() && world.m_Bonuses[1].IsHidden());
    EXPECT_TRUE(world.m_Pool.IsFrozen()) << "stopping keeps the frozen bit";
    // Puts one bonus back in play, so that the restart has something to recycle.
    world.Take({0, 0, 0});
    world.m_Group.PlaceFromState();
    EXPECT_FALSE(world.m_Pool.IsFrozen()) << "a restart thaws";
    EXPECT_EQ(CKGrpBonusPool::CountList(world.m_Pool.m_pFree), 3u);
    // Sets both bits and a pending chime count by hand, so that the reset has something to undo in
    // each of them.
    world.m_Pool.m_ui32Flags |= CKGrpBonusPool::kDisabledBit | CKGrpBonusPool::kFrozenBit;
    world.m_Pool.m_i32ChimeCount = 4;
    world.m_Group.ResetToInitial();
    EXPECT_FALSE(world.m_Pool.IsDisabled() || world.m_Pool.IsFrozen());
    EXPECT_EQ(world.m_Pool.m_i32ChimeCount, 0);
    // The free list is the member list, in its order.
    EXPECT_EQ(world.m_Pool.m_pFree, world.m_Pool.m_pMembers);
    // None of the phases moves the shared matrix. The one step that follows must move it a single
    // time, although three bonuses belong to the pool.
    EXPECT_EQ(world.m_Cpnt.m_iMatrixUpdates, 0);
    world.Step(0.1f);
    EXPECT_EQ(world.m_Cpnt.m_iMatrixUpdates, 1) << "the shared matrix moves once a frame";
}

TEST(BonusPool, VisibleBonusesFeedTheTrailAndVanishingOnesTheVanishEmitter) {
    BonusWorld<> world(2);
    // The lifetime lies between the first frame at 0.1 and the second at 0.2, so both bonuses give
    // a trail point in the first and a vanish point in the second.
    world.m_Cpnt.m_fLifetime = 0.15f;
    world.Take({1, 0, 0});
    world.Take({2, 0, 0});
    world.Step(0.1f);
    EXPECT_EQ(world.m_Trail.m_Points.size(), 2u);
    EXPECT_TRUE(world.m_Vanish.m_Points.empty());
    world.Step(0.1f);
    ASSERT_EQ(world.m_Vanish.m_Points.size(), 2u);
    EXPECT_EQ(world.m_Trail.m_Points.size(), 2u) << "no trail point on the frame a bonus vanishes";
    EXPECT_TRUE(world.m_Vanish.m_bEmitting);
    EXPECT_TRUE(world.m_Vanish.m_ui32Flags & CKParticlesNodeInterface::kFlagBurst);
    EXPECT_TRUE(world.m_Vanish.m_ui32Flags & CKParticlesNodeInterface::kFlagPointsChanged);
}

TEST(BonusGroup, OnlyBonusHooksAreAcceptedAndRemovingAMemberUnlinksIt) {
    BonusWorld<> world(3);
    TestHeroHook other;
    EXPECT_FALSE(world.m_Group.CanAccept(&other));
    EXPECT_FALSE(world.m_Pool.CanAccept(&other));
    EXPECT_FALSE(world.m_Pool.CanAccept(nullptr));
    EXPECT_TRUE(world.m_Pool.CanAccept(&world.m_Bonuses[0]));
    // Members are chained 0, 1, 2. Removing the middle one must join 0 to 2 and clear its own
    // link, so that it does not still lead into the group.
    world.m_Pool.RemoveMember(&world.m_Bonuses[1]);
    EXPECT_EQ(world.m_Bonuses[1].m_pNextInGroup, nullptr);
    EXPECT_EQ(world.m_Pool.m_pMembers, &world.m_Bonuses[0]);
    EXPECT_EQ(world.m_Bonuses[0].m_pNextInGroup, &world.m_Bonuses[2]);
    world.m_Group.Release();
    EXPECT_EQ(world.m_Group.m_pSubGroups, nullptr);
    // A handled message returns 0, as freezing and thawing do; 1 means the group did not know it.
    EXPECT_EQ(world.m_Group.HandleMessage(0xE02, nullptr), 1) << "the group answers only its two messages";
}

// ---------------------------------------------------------------- the pool record

class BonusPoolRecordTest : public testing::Test {
protected:
    void SetUp() override {
        ClearLastRecordError();
        // Records name objects by their index in this table: 0 to 2 are bonuses, 3 the component,
        // 4 the trail emitter, 5 the vanish emitter and 6 a hook that is no bonus. The numbers in
        // the specs below depend on this order.
        m_Resolver.m_Objects = {&m_Bonuses[0], &m_Bonuses[1], &m_Bonuses[2], &m_Cpnt, &m_Trail, &m_Vanish, &m_Other};
    }
    void TearDown() override { ClearLastRecordError(); }
    // Turns the spec into record bytes and loads them into the fixture's pool, with references
    // looked up in the table from SetUp. False means the record was refused.
    bool Load(const BonusPoolSpec& a_Spec) {
        return scenetest::LoadRecord(&m_Pool, RecordData(BonusPoolRecord(a_Spec)), &m_Resolver);
    }

    CKHkBasicBonus m_Bonuses[3];
    TestBonusCpnt m_Cpnt;
    RecordingEmitter m_Trail, m_Vanish;
    TestHeroHook m_Other;
    scenetest::TableResolver m_Resolver;
    // Declared last and so destroyed first, while the bonuses, component and emitters it points to
    // still exist.
    CKGrpBonusPool m_Pool;
};

TEST_F(BonusPoolRecordTest, LoadsItsValuesListsComponentAndEmitters) {
    BonusPoolSpec spec;
    // Here 0 is a reference to the first bonus, not an empty list; the same holds for the free
    // list below.
    spec.group.members = 0;
    spec.bonusKind = 7;
    spec.beaconKind = 0x1203;
    spec.placementLimit = 12;
    spec.placementRadius = 30.0f;
    spec.value = 9;
    spec.free = 0;
    spec.component = 3;
    spec.trail = 4;
    spec.vanish = 5;
    ASSERT_TRUE(Load(spec));
    EXPECT_EQ(m_Pool.m_i32BonusKind, 7);
    EXPECT_EQ(m_Pool.m_i32BeaconKind, 0x1203);
    EXPECT_EQ(m_Pool.m_ui32PlacementLimit, 12u);
    EXPECT_EQ(m_Pool.m_fPlacementRadius, 30.0f);
    EXPECT_EQ(m_Pool.m_ui8Value, 9);
    EXPECT_EQ(m_Pool.m_pFree, &m_Bonuses[0]);
    EXPECT_EQ(m_Pool.GetBonusCpnt(), &m_Cpnt);
    EXPECT_EQ(m_Pool.GetTrailEmitter(), &m_Trail);
    EXPECT_EQ(m_Pool.GetVanishEmitter(), &m_Vanish);
}

TEST_F(BonusPoolRecordTest, ReferencesOfTheWrongKindAreRefused) {
    // Each case points one field at an object of the wrong kind: a plain hook as list head or
    // vanish emitter, an emitter as the component, the component as the trail. The name doubles as
    // the text the error must contain.
    const std::pair<const char*, void (*)(BonusPoolSpec&)> cases[] = {
        {"list head", [](BonusPoolSpec& s) { s.placed = 6; }},
        {"component", [](BonusPoolSpec& s) { s.component = 4; }},
        {"trail", [](BonusPoolSpec& s) { s.trail = 3; }},
        {"vanish", [](BonusPoolSpec& s) { s.vanish = 6; }}};
    for (const auto& [what, lie] : cases) {
        BonusPoolSpec spec;
        lie(spec);
        ClearLastRecordError();
        EXPECT_FALSE(Load(spec)) << what;
        const std::string error = LastRecordError();
        EXPECT_EQ(error.rfind("K_Err", 0), 0u) << what;
        EXPECT_NE(error.find(what), std::string::npos) << error;
        EXPECT_EQ(m_Pool.GetBonusCpnt(), nullptr) << what << ": nothing kept";
    }
    // A record that loses its last three bytes must fail as well, although everything before them
    // is in order.
    const std::vector<uint8_t> bytes = RecordData(BonusPoolRecord({}));
    EXPECT_FALSE(scenetest::LoadRecord(&m_Pool, std::vector<uint8_t>(bytes.begin(), bytes.end() - 3), &m_Resolver))
        << "cut short";
}

TEST_F(BonusPoolRecordTest, ListsThatLoopOrStrayAreReplacedByTheMembersOnTheFreeList) {
    struct Case {
        const char* name;
        const char* fault;  // null: the lists hold
        void (*lie)(CKHkBasicBonus*, CKGrpBonusPool&);
    };
    // The pool keeps its lists only if each bonus on them is a member and is met just once. Each
    // entry bends the lists in its own way before AfterLoad, and the fault text is what the error
    // must mention.
    const Case cases[] = {
        {"honest", nullptr,
         [](CKHkBasicBonus* b, CKGrpBonusPool& p) {
             // Bonus 0 is active and 1 and 2 are free, so each of the three members is on exactly
             // one list.
             p.m_pActive = &b[0];
             p.m_pFree = &b[1];
             b[1].m_pPoolLink = &b[2];
         }},
        {"loop", "loops",
         [](CKHkBasicBonus* b, CKGrpBonusPool& p) {
             // The free list runs 0, 1, 0 and so on without an end; a check that simply followed
             // the links would never finish.
             p.m_pFree = &b[0];
             b[0].m_pPoolLink = &b[1];
             b[1].m_pPoolLink = &b[0];
         }},
        {"two lists", "two lists",
         [](CKHkBasicBonus* b, CKGrpBonusPool& p) {
             // The free list runs from 1 to 2, but 2 is also the head of the active list.
             p.m_pActive = &b[2];
             p.m_pFree = &b[1];
             b[1].m_pPoolLink = &b[2];
         }},
        {"not a member", "not a member",
         [](CKHkBasicBonus* b, CKGrpBonusPool& p) {
             // The member list is cut down to bonus 0, which leaves the free bonus 1 outside the
             // group.
             p.m_pMembers = &b[0];
             b[0].m_pNextInGroup = nullptr;
             p.m_pFree = &b[1];
         }},
    };
    for (const Case& c : cases) {
        CKGrpBonusPool pool;
        CKHkBasicBonus bonuses[3];
        pool.m_pMembers = &bonuses[0];
        bonuses[0].m_pNextInGroup = &bonuses[1];
        bonuses[1].m_pNextInGroup = &bonuses[2];
        // Must come after the members are chained, because the last case shortens that chain.
        c.lie(bonuses, pool);
        ClearLastRecordError();
        pool.AfterLoad(0);
        const std::string error = LastRecordError();
        if (!c.fault) {
            EXPECT_TRUE(error.empty()) << error;
            EXPECT_EQ(pool.m_pActive, &bonuses[0]);
            continue;
        }
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(pool.m_pActive, nullptr) << c.name;
        EXPECT_EQ(pool.m_pFree, pool.m_pMembers) << c.name;
        // The count of a null list is 0, so the expected number is 1 for the case whose name
        // starts with n, which has a single member, and 3 for the others. Reaching 3 in the loop
        // case shows that the pool links were rewritten along the member list.
        EXPECT_EQ(CKGrpBonusPool::CountList(pool.m_pFree), CKGrpBonusPool::CountList(nullptr) + (c.name[0] == 'n' ? 1u : 3u))
            << c.name;
    }
}

}  // namespace bonustest
