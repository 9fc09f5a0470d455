// The potion spawner seen from outside: which potions it takes from the bonus group and
// when, how it waits for the respawn delay, and what switching it off does.
#include <gtest/gtest.h>

#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "gameplay/level/CKGrpY6LevelPotion.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "gameplay/level/CKHkY6PotionSpawner.h"
#include "gameplay/level/LevelHookFixtures.h"
#include "writers/gameplay/LevelHookRecords.h"

namespace levelhooktest {

// Counts the calls of Expire before passing them on, so that a test can tell a potion that was
// expired from one the spawner merely let go of.
class CountedBonus : public CKHkBasicBonus {
public:
    void Expire() override {
        ++m_iExpired;
        CKHkBasicBonus::Expire();
    }
    int m_iExpired = 0;
};

class PotionSpawnerTest : public LevelHookTest {
protected:
    // The pool of potions stands second in the group, behind a pool of another kind, so the
    // spawner has to search by kind and cannot take the first pool. Three bonuses are chained in
    // the free list and are handed out from its head: 0 first, then 1.
    void SetUp() override {
        LevelHookTest::SetUp();
        m_Pool.m_i32BonusKind = CKHkY6PotionSpawner::kPotionKind;
        m_Other.m_i32BonusKind = 1;
        m_Group.m_pSubGroups = &m_Other;
        m_Other.m_pNextInGroup = &m_Pool;
        m_Pool.m_pFree = &m_aBonuses[0];
        m_aBonuses[0].m_pPoolLink = &m_aBonuses[1];
        m_aBonuses[1].m_pPoolLink = &m_aBonuses[2];
        m_Game.m_pBonusGroup = &m_Group;
        m_Game.m_pPotion = &m_Potion;
        // The array is allocated here and belongs to the dictionary, on which TearDown calls
        // Release before the base fixture is taken down.
        m_Sounds.m_ppSounds = new CKSound*[2]{&m_aSounds[0], &m_aSounds[1]};
        m_Sounds.m_ui32Count = 2;
    }
    void TearDown() override {
        m_Sounds.Release();
        LevelHookTest::TearDown();
    }
    // Reference 0 is the sound dictionary, the one entry of the object list.
    void LoadSpawner(uint32_t a_ui32Flags, float a_fDelay = 5.0f) {
        testdata::HookSpec hook;
        hook.flags = a_ui32Flags;
        testdata::PotionSpawnerSpec spec;
        spec.sounds = 0;
        spec.respawnDelay = a_fDelay;
        ASSERT_TRUE(Load(&m_Spawner, testdata::PotionSpawnerRecord(hook, spec), {&m_Sounds}));
    }
    // Counts the pool's active list. A collected potion is still in it, so the number grows with
    // each spawn in the respawn tests and does not fall on collection.
    uint32_t TakenPotions() const { return CKGrpBonusPool::CountList(m_Pool.m_pActive); }
    // A hero starts collecting the potion that is out.
    void Collect() {
        ASSERT_NE(m_Spawner.m_pBonus, nullptr);
        const CVector3 velocity{0, 0, 0};
        // The third bonus merely stands in as the collecting object. The tests that call this take
        // at most two potions, so it is not spawned in them.
        m_Spawner.m_pBonus->SetCollected(&velocity, &m_aBonuses[2]);
    }

    CKGrpBonus m_Group;
    CKGrpBonusPool m_Other, m_Pool;
    CountedBonus m_aBonuses[3];
    CKGrpY6LevelPotion m_Potion;
    CKSound m_aSounds[2];
    CKSoundDictionaryID m_Sounds;
    CKHkY6PotionSpawner m_Spawner;
};

TEST_F(PotionSpawnerTest, SpawnsAPotionAtItsSpotWithItsSoundsAndEvents) {
    LoadSpawner(CKHkY6PotionSpawner::kOn);
    EXPECT_EQ(m_Spawner.m_fRespawnDelay, 5.0f);
    m_Spawner.Spawn();
    EXPECT_EQ(m_Spawner.m_pBonus, &m_aBonuses[0]);
    EXPECT_EQ(TakenPotions(), 1u) << "from the pool of kind 6";
    EXPECT_EQ(m_Spawner.m_fCountdown, 0.0f);
    EXPECT_EQ(m_Triggers.Count(&m_Spawner.m_SpawnEvents), 1);
    for (const CKSound& sound : m_aSounds) EXPECT_EQ(sound.m_Position.z, 3.0f) << "both sounds placed at the spot";
    // The potion is still out, so this request neither takes another one nor fires the events
    // again.
    m_Spawner.Spawn();
    EXPECT_EQ(TakenPotions(), 1u) << "one potion out at a time";
    EXPECT_EQ(m_Triggers.Count(&m_Spawner.m_SpawnEvents), 1);
}

TEST_F(PotionSpawnerTest, ANewPotionComesFiveSecondsAfterTheLastIsCollected) {
    LoadSpawner(CKHkY6PotionSpawner::kOn | CKHkY6PotionSpawner::kRespawn);
    m_Spawner.PlaceFromState();
    Tick(&m_Spawner, 0.5f);
    EXPECT_EQ(TakenPotions(), 1u) << "placement leaves the countdown below 0: spawned at once";
    Collect();
    // The frame that sees the collection counts its own time.
    Tick(&m_Spawner, 0.5f);
    EXPECT_EQ(m_Spawner.m_pBonus, nullptr);
    EXPECT_EQ(m_Spawner.m_fCountdown, 4.5f);
    // Eight halves take the countdown from 4.5 to 0.5, and the ninth tick brings it to 0 and
    // spawns. With the tick that saw the collection that is ten ticks, or 5 s. Steps of 0.5 are
    // exact in floating point, so the comparisons are too.
    for (int i = 0; i < 8; ++i) Tick(&m_Spawner, 0.5f);
    EXPECT_EQ(TakenPotions(), 1u) << "4.5 s";
    Tick(&m_Spawner, 0.5f);
    EXPECT_EQ(TakenPotions(), 2u) << "5 s";
    EXPECT_EQ(m_Spawner.m_pBonus, &m_aBonuses[1]);
}

TEST_F(PotionSpawnerTest, NoRespawnWhileTheLevelPotionRunsOrTheSpawnerIsOff) {
    LoadSpawner(CKHkY6PotionSpawner::kOn | CKHkY6PotionSpawner::kRespawn, 1.0f);
    m_Spawner.Spawn();
    Collect();
    m_Potion.m_ui8State |= CKGrpY6LevelPotion::kStateActive;
    // Six ticks are 3 s, three times the delay of 1 s, so it is the active level potion that holds
    // the spawn back and not the countdown.
    for (int i = 0; i < 6; ++i) Tick(&m_Spawner, 0.5f);
    EXPECT_EQ(TakenPotions(), 1u) << "the level potion is active";
    m_Potion.m_ui8State &= ~CKGrpY6LevelPotion::kStateActive;
    // The on message reads a byte through its parameter: 0 switches the spawner off, 1 on.
    uint8_t ui8Off = 0;
    EXPECT_EQ(m_Spawner.HandleMessage(CKHkY6PotionSpawner::kOnMessage, &ui8Off), 0);
    for (int i = 0; i < 6; ++i) Tick(&m_Spawner, 0.5f);
    EXPECT_EQ(TakenPotions(), 1u) << "off";
    // The request is consumed with 0 although nothing is spawned, so the return value does not
    // tell whether a potion came.
    EXPECT_EQ(m_Spawner.HandleMessage(CKHkY6PotionSpawner::kSpawnMessage, nullptr), 0);
    EXPECT_EQ(TakenPotions(), 1u) << "a spawn request while off";
    uint8_t ui8On = 1;
    m_Spawner.HandleMessage(CKHkY6PotionSpawner::kOnMessage, &ui8On);
    // One tick is enough: being off did not start the delay again.
    Tick(&m_Spawner, 0.5f);
    EXPECT_EQ(TakenPotions(), 2u) << "the countdown ran out long ago";
    EXPECT_EQ(m_Spawner.HandleMessage(0x998, nullptr), 1);
}

TEST_F(PotionSpawnerTest, SwitchingOffExpiresThePotionThatIsOut) {
    LoadSpawner(CKHkY6PotionSpawner::kOn | CKHkY6PotionSpawner::kRespawn);
    m_Spawner.Spawn();
    uint8_t ui8Off = 0;
    m_Spawner.HandleMessage(CKHkY6PotionSpawner::kOnMessage, &ui8Off);
    EXPECT_EQ(m_aBonuses[0].m_iExpired, 1);
    EXPECT_EQ(m_Spawner.m_pBonus, nullptr);
    EXPECT_FALSE(m_Spawner.m_ui32Flags & CKHkY6PotionSpawner::kOn);
    // A restart puts the on flag back, without which the Spawn below would be refused.
    m_Spawner.Restart(1);
    EXPECT_TRUE(m_Spawner.m_ui32Flags & CKHkY6PotionSpawner::kOn);
    m_Spawner.Spawn();
    m_Spawner.ResetToInitial();
    EXPECT_EQ(m_Spawner.m_pBonus, nullptr);
    EXPECT_EQ(m_aBonuses[1].m_iExpired, 0) << "a reset forgets the potion without expiring it";
}

TEST_F(PotionSpawnerTest, ActivationSpawnsWithItsFlagAndDeactivationDespawns) {
    struct Case {
        uint32_t flags;
        uint32_t taken;
    };
    // Activation needs both flags: the spawn flag without the on flag takes nothing.
    const Case cases[] = {{CKHkY6PotionSpawner::kOn, 0},
                          {CKHkY6PotionSpawner::kOn | CKHkY6PotionSpawner::kSpawnOnActivation, 1},
                          {CKHkY6PotionSpawner::kSpawnOnActivation, 0}};
    for (const Case& c : cases) {
        CKHkY6PotionSpawner spawner;
        testdata::HookSpec hook;
        hook.flags = c.flags;
        // The record names no sounds and gets an empty object list, so a spawner must work without
        // a dictionary.
        ASSERT_TRUE(Load(&spawner, testdata::PotionSpawnerRecord(hook, {}), {}));
        // The pool is shared by the cases, so each one is measured by the difference.
        const uint32_t ui32Before = TakenPotions();
        spawner.OnActivate();
        EXPECT_EQ(TakenPotions() - ui32Before, c.taken) << c.flags;
        // The pointer is kept because deactivation clears the spawner's own. The cast below holds
        // since the pool was filled with CountedBonus objects alone.
        CKHkBasicBonus* pOut = spawner.m_pBonus;
        spawner.OnDeactivate();
        EXPECT_EQ(spawner.m_pBonus, nullptr);
        if (pOut) EXPECT_EQ(static_cast<CountedBonus*>(pOut)->m_iExpired, 1);
    }
    CKHkY6PotionSpawner spawner;
    testdata::PotionSpawnerSpec spec;
    // Entry 0 is now the zone, which is no sound dictionary.
    spec.sounds = 0;
    EXPECT_FALSE(Load(&spawner, testdata::PotionSpawnerRecord({}, spec), {&m_Zone}));
    EXPECT_TRUE(RefusedAs("potion spawner"));
}

}  // namespace levelhooktest
