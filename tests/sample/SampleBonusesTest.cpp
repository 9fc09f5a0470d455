// The sample level's bonuses and beacons with the game manager, frame by frame: bonuses
// stand on the ring's beacons and markers on the line's; the bursts the game manager throws
// (a star, then a cone) fly up, settle on the arena floor at their rest height and are
// collected by the leading hero walked onto each; a ring bonus walked onto leaves its
// beacon empty. The potion bonus by the legionnaires' ground, walked onto, starts the level's
// potion: the game manager's special mode, for the potion's time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sample/runtime/CKGrpBeaconMarkers.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/SampleHeroes.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "gameplay/beacons/CKHkItemBase.h"
#include "gameplay/level/CKGrpY6LevelPotion.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/scene/CNode.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SamplePotion.h"
#include "sample/content/level/effects/SampleScreenFx.h"
#include "sample/content/level/effects/SampleSky.h"
#include "game/structure/CKY6Player.h"
#include "world/CKGrpY6BonusPool.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "effects/screen/CKFlashFxData.h"
#include "effects/screen/CKFlashNode2dFx.h"
#include "effects/service/CKSrvFx.h"
#include "platform/kit/particles/KitParticle.h"

using namespace testdata;

namespace {

class SampleBonuses : public DemonstrationTest {
protected:
    // Short frames: the bonuses settle close to their rest height.
    static constexpr float kFine = 0.02f;
    const CVector3 kCorner{-16.0f, 0.0f, 16.0f};

    void RunFine(float a_fSeconds) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kFine)); ++i) FrameWithSectors(kFine);
    }
    void TearDown() override {
        if (m_pGame) m_pGame->m_pCurrentPlayer = nullptr;
        DemonstrationTest::TearDown();
    }

    // A player with lives: a hero without lives is held by nobody.
    CKY6Player m_Player;
};

struct Shot {
    CKHkBasicBonus* pBonus;
    float fHighest;
};

TEST_F(SampleBonuses, TheBurstsFlySettleOnTheArenaFloorAndAreCollectedByTheHero) {
    ASSERT_NO_FATAL_FAILURE(Play(true, [](LevelFileWriter& a_Level) {
        AddSampleBonuses(a_Level);
        AddSampleEffects(a_Level);
        AddSampleHeroes(a_Level);
    }));
    // This fixture's game loop holds no service manager: the level's start reaches the
    // services (the life service's bundles start running) from here.
    m_pServices->ResetToInitial();
    auto* pGroup = dynamic_cast<CKGrpBonus*>(m_pGame->GetBonusGroup());
    ASSERT_NE(pGroup, nullptr);
    CKGrpBonusPool* pPool = pGroup->NextPool(nullptr);
    ASSERT_NE(pPool, nullptr);
    ASSERT_NE(GetHeroGroupInterface(), nullptr);
    CKHeroInterface* pHero = GetHeroGroupInterface()->GetLeader();
    ASSERT_NE(pHero, nullptr);
    ASSERT_EQ(pHero, static_cast<CKHeroInterface*>(CKLevelDemos::GetLeader()));
    // The hero waits in a corner, away from the bursts and the ring of beacons; the others,
    // who would collect what lands by them, wait in the corners beside it.
    PlaceLeader(kCorner);
    CKGrpY6Hero* pHeroes = CKLevelDemos::GetHeroes();
    ASSERT_NE(pHeroes, nullptr);
    for (uint8_t h = 1; h < pHeroes->GetHeroSlotCount(); ++h) {
        const CVector3 corner{h == 1 ? 16.0f : -16.0f, 0.0f, h == 1 ? 16.0f : -16.0f}, facing{0.0f, 0.0f, 1.0f};
        pHeroes->GetHero(h)->PlaceAt(&corner, &facing);
    }
    RunFine(0.2f);
    EXPECT_EQ(CKGrpBonusPool::CountList(pPool->m_pPlaced), kSampleBonusBeacons) << "a bonus on each ring beacon";
    auto* pMarkers = Level<CKGrpBeaconMarkers>();
    ASSERT_NE(pMarkers, nullptr);
    ASSERT_EQ(pMarkers->GetPlacedCount(), kSampleMarkers) << "every marker on one of the line's beacons";
    for (uint32_t i = 0; i < kSampleMarkers; ++i) {
        CNode* pNode = pMarkers->GetPlacedItem(i)->m_pNode;
        ASSERT_NE(pNode, nullptr);
        EXPECT_FALSE(pNode->IsFrozen()) << "shown";
        EXPECT_FLOAT_EQ(pNode->GetModellingMatrix()->m_Pos.x, kSampleMarkerLineX);
    }

    const struct {
        const char* name;
        int32_t count;
    } bursts[] = {{"star", kSampleStarBonuses}, {"cone", kSampleConeBonuses}};
    for (uint32_t b = 0; b < 2; ++b) {
        SCOPED_TRACE(bursts[b].name);
        // The game manager throws the bursts on its own, one every few seconds.
        for (int i = 0; Demos().GetBonusDemo().GetBurstsStarted() <= b; ++i) {
            ASSERT_LT(i, int(2 * CKBonusDemo::kBurstSeconds / kFine)) << "no burst";
            FrameWithSectors(kFine);
        }
        std::vector<Shot> shots;
        for (int i = 0; i < int(2.0f / kFine); ++i) {
            FrameWithSectors(kFine);
            for (CKHkBonusBase* p = pPool->m_pActive; p; p = p->m_pPoolLink) {
                auto* pBonus = static_cast<CKHkBasicBonus*>(p);
                auto known = std::find_if(shots.begin(), shots.end(), [&](const Shot& s) { return s.pBonus == pBonus; });
                if (known == shots.end()) known = shots.insert(shots.end(), {pBonus, -1e9f});
                CVector3 at;
                pBonus->GetWorldPosition(&at);
                known->fHighest = std::max(known->fHighest, at.y);
            }
        }
        ASSERT_EQ(shots.size(), size_t(bursts[b].count));
        // The flying bonuses left gold sparkles along their ways, through the pool's trail.
        auto* pTrail = dynamic_cast<CParticlesNodeFx*>(pPool->GetTrailEmitter());
        ASSERT_NE(pTrail, nullptr);
        ASSERT_NE(pTrail->m_pEmitter, nullptr);
        EXPECT_GT(pTrail->m_pEmitter->m_ui32Emitted, uint32_t(bursts[b].count)) << "sparkles along the flights";
        const CVector3 spot = Demos().GetBonusDemo().GetSpot();
        for (const Shot& shot : shots) {
            CVector3 at;
            shot.pBonus->GetWorldPosition(&at);
            EXPECT_GT(shot.fHighest, spot.y + CKBonusDemo::kThrowHeight) << "it flew up out of the burst";
            EXPECT_EQ(shot.pBonus->GetFreeMotion(), CKHkBasicBonus::MOTION_SETTLE);
            EXPECT_EQ(shot.pBonus->m_Velocity.x, 0.0f) << "settled";
            EXPECT_EQ(shot.pBonus->m_Velocity.z, 0.0f) << "settled";
            EXPECT_GE(at.y, 0.0f) << "on the floor";
            EXPECT_LE(at.y, kSampleBonusRest + 1e-4f) << "no higher than its rest height";
            EXPECT_LT(std::fabs(at.x), kSampleArenaInner);
            EXPECT_LT(std::fabs(at.z), kSampleArenaInner);
            EXPECT_GT(std::hypot(at.x - spot.x, at.z - spot.z), kSampleBurstNear * 0.9f) << "thrown out of the spot";
            EXPECT_EQ(shot.pBonus->m_pCollector, nullptr) << "the hero in its corner took none";
        }
        // The hero walks onto each in turn and collects it; it flies home and is given over.
        for (const Shot& shot : shots) {
            CVector3 at;
            shot.pBonus->GetWorldPosition(&at);
            PlaceLeader(CVector3{at.x, 0.0f, at.z});
            FrameWithSectors(kFine);
            EXPECT_EQ(shot.pBonus->m_pCollector, pHero->GetHeroHook());
        }
        RunFine(1.0f);
        for (const Shot& shot : shots) EXPECT_TRUE(shot.pBonus->IsHidden()) << "given to the hero";
        PlaceLeader(kCorner);
    }

    // Walking onto a bonus of the ring collects it; its beacon stays empty.
    PlaceLeader(CVector3{kSampleBonusRing[0] + kSampleBonusRingRadius, 0.0f, kSampleBonusRing[1]});
    RunFine(1.0f);
    EXPECT_EQ(CKGrpBonusPool::CountList(pPool->m_pPlaced), kSampleBonusBeacons - 1);
}

TEST_F(SampleBonuses, ThePotionBonusWalkedOntoGivesTheSpecialModeForThePotionsTime) {
    ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
        Whole()(a_Level);
        AddSampleScreenFx(a_Level);
        AddSampleSky(a_Level);
        // The game manager's level record names the potion.
        GameManagerLevelSpec manager;
        manager.levelPotions = AddSampleLevelPotion(a_Level);
        a_Level.Class(class_ids::CKY6GameManager.m_ui16Category, class_ids::CKY6GameManager.m_ui16ClassIndex)
            .Existing(1)
            .records = {GameManagerLevelRecord(manager)};
    }));
    m_pServices->ResetToInitial();
    m_Player.m_ui8Lives = m_Player.m_ui8StartLives = 12;
    m_pGame->m_pCurrentPlayer = &m_Player;
    ASSERT_TRUE(LeaderNamed());
    CKHeroInterface* pLeader = GetHeroGroupInterface()->GetLeader();
    ASSERT_NE(pLeader, nullptr);
    CKGrpY6LevelPotion* pPotion = m_pGame->GetLevelPotionGroup();
    ASSERT_NE(pPotion, nullptr) << "the game manager's level potion";
    EXPECT_EQ(pPotion->m_fDuration, kSamplePotionSeconds);
    auto* pPool = Level<CKGrpY6BonusPool>();
    ASSERT_NE(pPool, nullptr);
    EXPECT_EQ(pPool->m_i32BonusKind, CKGrpY6BonusPool::kPotion);
    PlaceLeader(CVector3{0.0f, 0.0f, 0.0f});
    RunFine(0.2f);
    ASSERT_EQ(CKGrpBonusPool::CountList(pPool->m_pPlaced), 1u) << "the potion on its beacon";
    CVector3 at;
    static_cast<CKHkBasicBonus*>(pPool->m_pPlaced)->GetWorldPosition(&at);
    EXPECT_NEAR(at.x, kSamplePotionSpot[0], 0.05f);
    EXPECT_NEAR(at.z, kSamplePotionSpot[1], 0.05f);
    EXPECT_FALSE(m_pGame->IsSpecialModeActive()) << "nobody took it";

    // The leader walks onto it: it flies home, and the game manager starts the potion.
    PlaceLeader(CVector3{kSamplePotionSpot[0], 0.0f, kSamplePotionSpot[1]});
    int iFrames = 0;
    while (!m_pGame->IsSpecialModeActive() && iFrames < int(2.0f / kFine)) {
        FrameWithSectors(kFine);
        ++iFrames;
    }
    ASSERT_TRUE(m_pGame->IsSpecialModeActive()) << "no special mode after " << iFrames * kFine << " s";
    EXPECT_TRUE(pPotion->IsActive());
    // Its flare takes the level's one flash node, and gives it back soon.
    uint8_t ui8Count = 0;
    CKFxNodeInterface* const* ppFlashes =
        CKSrvFx::GetService()->FindFxNodes(static_cast<int32_t>(CKFlashNode2dFx::kClassId), &ui8Count, 0);
    ASSERT_EQ(ui8Count, 1u);
    auto* pFlare = dynamic_cast<CKFlashNode2dFx*>(ppFlashes[0]);
    ASSERT_NE(pFlare, nullptr);
    EXPECT_FALSE(pFlare->IsIdle());
    EXPECT_EQ(static_cast<const CKObject*>(pFlare->GetFlashData()),
              pPotion->GetFxObject(CKGrpY6LevelPotion::FX_SECOND_FLASH));
    // Its aura grows and shrinks about the leader, which no animation of the potion holds.
    bool bHeld = false;
    for (int i = 0; i < int(2.0f / kFine); ++i) {
        FrameWithSectors(kFine);
        bHeld = bHeld || pLeader->GetHolder();
    }
    EXPECT_FALSE(bHeld);
    EXPECT_TRUE(pPotion->m_ui32PhaseFlags & CKGrpY6LevelPotion::kPhaseAuraShrunk);
    EXPECT_TRUE(pFlare->IsFree()) << "the flares are short";
    PlaceLeader(CVector3{0.0f, 0.0f, 0.0f});
    RunFine(0.5f);
    EXPECT_EQ(CKGrpBonusPool::CountList(pPool->m_pPlaced), 0u) << "its beacon stays empty";

    // It lasts the potion's time, run by the life service, then ends.
    Run(kSamplePotionSeconds - 4.5f);
    EXPECT_TRUE(m_pGame->IsSpecialModeActive());
    Run(3.0f);
    EXPECT_FALSE(pPotion->IsActive());
    EXPECT_FALSE(m_pGame->IsSpecialModeActive());
}

}  // namespace
