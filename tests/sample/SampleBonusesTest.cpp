// The sample level's bonuses and beacons with the game manager, frame by frame: bonuses
// stand on the ring's beacons and markers on the line's; the bursts the game manager throws
// (a star, then a cone) fly up, settle on the arena floor at their rest height and are
// collected by the leading hero walked onto each; a ring bonus walked onto leaves its
// beacon empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sample/CKGrpBeaconMarkers.h"
#include "sample/DemonstrationFixture.h"
#include "support/sample/SampleHeroes.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "gameplay/beacons/CKHkItemBase.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/scene/CNode.h"
#include "support/sample/SampleBonuses.h"
#include "support/sample/SampleEffects.h"
#include "effects/scene/CParticlesNodeFx.h"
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

}  // namespace
