// The game's bonus pool: who may collect a potion, the potion relayed to the first hero,
// the collections reported to the game manager by bonus type, the grounds a thrown bonus
// may land on, and its record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "gameplay/interfaces/CKSekensLauncherInterface.h"
#include "support/gameplay/BonusFakes.h"
#include "writers/gameplay/BonusRecords.h"
#include "support/gameplay/RecordingSekensLauncher.h"
#include "world/CKGrpY6BonusPool.h"

using bonustest::BonusWorld;
using bonustest::TestHero;

namespace worldbonus {

using PoolWorld = BonusWorld<CKGrpY6BonusPool>;

TEST(Y6BonusPool, APotionTouchedByTheSecondHeroWhileTheFirstIsHeldIsNotCollected) {
    PoolWorld world(1);
    world.m_Pool.m_i32BonusKind = CKGrpY6BonusPool::kPotion;
    CKHkBasicBonus* pBonus = world.Take({0, 0, 0}, CKGrpY6BonusPool::kPotion);
    TestHero& first = world.AddHero({40, 0, 0});
    TestHero& second = world.AddHero({0, 0, 0});
    CKHkBasicBonus holder;
    // A holder that is not null is what makes the first hero count as held; the object itself
    // plays no other part in the test.
    first.m_pHolder = &holder;
    // Ten steps with the second hero standing on the potion: the refusal has to hold on each of
    // them. Once the holder is gone, a single step is enough to collect it.
    world.Run(1.0f, 0.1f);
    EXPECT_FALSE(pBonus->IsBeingCollected());
    first.m_pHolder = nullptr;
    world.Step(0.1f);
    EXPECT_EQ(pBonus->m_pCollector, second.GetHeroHook());
}

TEST(Y6BonusPool, APotionReachingTheSecondHeroFliesOnToTheFirstWhoIsCredited) {
    PoolWorld world(1);
    world.m_Pool.m_i32BonusKind = CKGrpY6BonusPool::kPotion;
    world.m_Cpnt.m_ui32Flags = 2u << 5;  // rises, then given
    world.m_Cpnt.m_fAnimDuration = 0.5f;
    CKHkBasicBonus* pBonus = world.Take({0, 0, 0}, CKGrpY6BonusPool::kPotion);
    TestHero& first = world.AddHero({40, 0, 0});
    TestHero& second = world.AddHero({0, 0, 0});
    world.Step(0.31f);
    ASSERT_EQ(pBonus->m_pCollector, second.GetHeroHook());
    // The animation lasts 0.5 s, so after this second the potion has left the second hero. It is
    // then on its way: still visible, its collector changed, and nothing reported yet.
    world.Run(1.0f, 0.1f);
    EXPECT_EQ(pBonus->m_pCollector, first.GetHeroHook()) << "relayed";
    EXPECT_FALSE(pBonus->IsHidden());
    EXPECT_TRUE(world.m_Game.m_Collections.empty());
    world.Run(1.0f, 0.1f);
    EXPECT_TRUE(pBonus->IsHidden());
    ASSERT_EQ(world.m_Game.m_Collections.size(), 1u);
    EXPECT_EQ(world.m_Game.m_Collections[0].bonus, pBonus);
    // Index 0 is the first hero added, though the second one touched the potion. The credit is
    // given once, on arrival, and not a second time for the relay.
    EXPECT_EQ(world.m_Game.m_Collections[0].heroIndex, 0);
    EXPECT_EQ(world.m_Game.m_Collections[0].type, 6);
}

TEST(Y6BonusPool, APotionThatFliesOnToTheFirstHeroLaunchesSequenceZero) {
    // Only the first case launches: a potion has to be passed on. One that the first hero takes
    // himself launches nothing, nor does a bonus of type 1 that the second hero reaches.
    struct Case {
        int32_t type;
        bool secondFirst;  // the second hero reaches it first
        std::vector<int32_t> launched;
    } aCases[] = {{CKGrpY6BonusPool::kPotion, true, {0}}, {CKGrpY6BonusPool::kPotion, false, {}}, {1, true, {}}};
    for (const Case& c : aCases) {
        PoolWorld world(1);
        testdata::RecordingSekensLauncher launcher;
        launcher.m_bKeepsPlaying = false;
        world.m_Pool.m_pSekensLauncher = &launcher;
        world.m_Pool.m_i32BonusKind = c.type;
        world.m_Cpnt.m_ui32Flags = 2u << 5;  // rises, then given
        world.m_Cpnt.m_fAnimDuration = 0.5f;
        world.Take({0, 0, 0}, c.type);
        // The order of adding decides which hero is the first, so the cases swap the places and
        // not the calls.
        world.AddHero(c.secondFirst ? CVector3{40, 0, 0} : CVector3{0, 0, 0});
        world.AddHero(c.secondFirst ? CVector3{0, 0, 0} : CVector3{40, 0, 0});
        world.Run(3.0f, 0.1f);
        EXPECT_EQ(launcher.m_Launches, c.launched) << "type " << c.type << " second first " << c.secondFirst;
        // The launcher is declared after the world and is destroyed before it, so the pool must
        // not keep its address.
        world.m_Pool.m_pSekensLauncher = nullptr;
    }
}

TEST(Y6BonusPool, CollectionsOfTypesOneToNineReachTheGameManager) {
    // 0 and 10 lie just outside the counted range, 1 and 9 are its ends. 6 is the type reported
    // for a potion above.
    for (int32_t i32Type : {0, 1, 5, 6, 9, 10}) {
        PoolWorld world(1);
        world.m_Pool.m_i32BonusKind = i32Type;
        CKHkBasicBonus* pBonus = world.Take({0, 0, 0}, i32Type);
        world.AddHero({30, 0, 0});
        TestHero& second = world.AddHero({0, 0, 0});
        // Collected by a direct call and with the component's default flags. So even type 6 is
        // credited to the second hero, index 1, where the relayed potion went to index 0.
        pBonus->SetCollected(&CVector3::Zero, second.GetHeroHook());
        world.Step(0.1f);
        EXPECT_TRUE(pBonus->IsHidden()) << "type " << i32Type << ": collected all the same";
        const bool bCounted = i32Type >= 1 && i32Type <= 9;  // given at once: no relay
        ASSERT_EQ(world.m_Game.m_Collections.size(), bCounted ? 1u : 0u) << "type " << i32Type;
        if (bCounted) {
            EXPECT_EQ(world.m_Game.m_Collections[0].heroIndex, 1);
        }
    }
}

TEST(Y6BonusPool, ThrownBonusesLandOnlyOnGroundsWithoutTheNoLandingBits) {
    // The mask 0x1C covers bits 2 to 4, and 0x4, 0x8 and 0x10 set one of them each. 0x1 and 0x20
    // lie outside it, so with them the bonus still lands: 0x20 & 0x1C is 0.
    for (uint16_t ui16Surface : {0x0, 0x1, 0x20, 0x4, 0x8, 0x10}) {
        PoolWorld world(1);
        world.m_Cpnt.m_fHalfHeight = 0.5f;
        world.m_Collision.m_Object.m_ui16Surface = ui16Surface;
        CKHkBasicBonus* pBonus = world.Take({0, 2, 0});
        const CVector3 throwVector{3, 4, 0};
        pBonus->Throw(&throwVector, nullptr);
        const bool bLands = (ui16Surface & 0x1C) == 0;
        EXPECT_EQ(pBonus->GetFreeMotion(), bLands ? CKHkBasicBonus::MOTION_SETTLE : CKHkBasicBonus::MOTION_FLOAT)
            << "surface bits " << ui16Surface;
    }
    CKGrpY6BonusPool pool;
    // The pool answers for a missing ground by itself, without a world around it.
    EXPECT_FALSE(pool.AcceptsGround(nullptr));
}

TEST(Y6BonusPool, ItsRecordAddsTheSequenceLauncherAndItsMessagesAnswerLikeThePools) {
    bonustest::TestBonusCpnt cpnt;
    CKHkBasicBonus launcher;
    scenetest::TableResolver resolver;
    // The record's references are indices into this table: 0 for the component, set in the spec,
    // and 1 for the launcher, given to Y6BonusPoolRecord.
    resolver.m_Objects = {&cpnt, &launcher};
    testdata::BonusPoolSpec spec;
    spec.bonusKind = 3;
    spec.component = 0;
    CKGrpY6BonusPool pool;
    int32_t i32End = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&pool, testdata::RecordData(testdata::Y6BonusPoolRecord(spec, 1)), &resolver, 0,
                                      &i32End));
    // 81 bytes, of which the last 4 are the launcher's reference, the one part that the saved
    // record below holds.
    EXPECT_EQ(i32End, 36 + 17 + 24 + 4);
    EXPECT_EQ(pool.m_i32BonusKind, 3);
    EXPECT_EQ(pool.m_pSekensLauncher, &launcher);
    EXPECT_EQ(scenetest::SavedRecord(&pool).size(), 4u) << "the launcher alone";
    for (uint32_t id : {1988u, 3908u, 1022u, 766u, 382u, 4u, 12u}) EXPECT_TRUE(pool.IsKindOf(id)) << id;
    uint8_t ui8Off = 0;
    EXPECT_EQ(pool.HandleMessage(CKGrpBonusPool::MSG_SET_DISABLED, &ui8Off), 0);
    EXPECT_EQ(pool.HandleMessage(0x0100, nullptr), 1);
    std::vector<uint8_t> cut = testdata::RecordData(testdata::Y6BonusPoolRecord(spec, 1));
    // Two bytes fewer cut through the launcher's reference, so what comes before it is complete
    // and the refusal is due to the pool's own addition.
    cut.resize(cut.size() - 2);
    CKGrpY6BonusPool other;
    ClearLastRecordError();
    EXPECT_FALSE(scenetest::LoadRecord(&other, cut, &resolver));
    // rfind from position 0 answers 0 only when the text begins with the prefix.
    EXPECT_EQ(std::string(LastRecordError()).rfind("K_Err", 0), 0u);
    ClearLastRecordError();
}

}  // namespace worldbonus
