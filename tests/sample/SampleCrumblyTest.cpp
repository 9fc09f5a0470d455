// The sample level's crumbly floor and linked tiles with the game manager, the real heroes
// and the level's script, frame by frame: the leader landing on the floor three times
// shakes it twice and crumbles it, drops to the arena floor and finds the rubble's cells
// out of the followers' routes; the tiles shake together under one press and crumble
// together; what crumbled comes back when the script's wait is over.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "core/loading/CKSector.h"
#include "core/math/CMatrix.h"
#include "game/structure/CKY6Player.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "puzzles/crumbly/CKHkCrumblyZone.h"
#include "puzzles/crumbly/CKHkCrumblyZoneAnimated.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/SampleCrumbly.h"

using namespace testdata;

namespace {

// Plays the level in fixed steps and checks the crumbly zones by their life, their shaking, which
// of their two models is frozen and whether the navigation cell under them is blocked. SetUp
// builds the level, lends the game a player and waits for the common sector before it looks the
// zones up. Each test then alternates PressUntilBelow, which puts the leader on a zone until its
// life drops, with StepAway, which takes him off so that the next press is a new one. All of them
// advance time through Frames, which keeps the followers from pressing anything themselves.
class SampleCrumbly : public DemonstrationTest {
protected:
    // At this step the 60-frame limits below are two seconds of play.
    static constexpr float kDt = 1.0f / 30.0f;

    void SetUp() override {
        DemonstrationTest::SetUp();
        // The zones' return is the script's; the rubble blocks the navigation's cells.
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            AddSampleNavigation(a_Level);
            Scripted()(a_Level);
            AddSampleCrumbly(a_Level, m_ui32CrateNode);
        }));
        m_Player.m_ui8Lives = m_Player.m_ui8StartLives = 3;
        // The game only borrows the fixture's player, so TearDown has to take the pointer back
        // before the fixture goes.
        m_pGame->m_pCurrentPlayer = &m_Player;
        m_pServices->ResetToInitial();
        ASSERT_TRUE(LeaderNamed());
        // Sectors load in real time as well as in frames, hence the short sleep: 600 rounds give
        // the loading at least 1.2 seconds.
        for (int i = 0; i < 600 && !m_abSectorActive[0]; ++i) {
            Frames(kDt);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(m_abSectorActive[0]) << "the common sector starts the zones";
        m_pFloor = Zone(kSampleCrumblyFloorZone);
        ASSERT_NE(m_pFloor, nullptr);
        for (uint32_t t = 0; t < kSampleCrumblyTileCount; ++t) {
            // The last tile is the animated kind, which has its own class index and so its own
            // instance numbers, from 0. With three tiles, 0 and 1 would be plain and 2 animated.
            m_apTiles[t] = t + 1 < kSampleCrumblyTileCount
                               ? Zone(kSampleCrumblyFirstTile + t)
                               : dynamic_cast<CKHkCrumblyZone*>(m_pLoading->GetObject(
                                     2, CKHkCrumblyZoneAnimated::kClassIndex, 0));
            ASSERT_NE(m_apTiles[t], nullptr) << t;
        }
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp failed, when there may be no game yet.
        if (m_pGame) m_pGame->m_pCurrentPlayer = nullptr;
        DemonstrationTest::TearDown();
    }

    CKHkCrumblyZone* Zone(uint32_t a_ui32Instance) {
        return dynamic_cast<CKHkCrumblyZone*>(m_pLoading->GetObject(2, CKHkCrumblyZone::kClassIndex, a_ui32Instance));
    }
    // A frame where the followers wait out of the way, on the arena's middle.
    void Frames(float a_fSeconds) {
        // A length is rounded up to whole frames, so Frames(kDt) plays exactly one.
        for (float t = 0.0f; t < a_fSeconds; t += kDt) {
            CKGrpY6Hero* pHeroes = CKLevelDemos::GetHeroes();
            // Hero 0 is left where he is; the others are put back before every frame, at x 1, 2
            // and so on, because one frame's walking could start them toward a zone.
            for (int32_t i = 1; pHeroes && i < int32_t(kSampleHeroCount); ++i)
                if (CKHkY6Hero* pHero = pHeroes->GetHero(i)) {
                    const CVector3 spot = {float(i), 0.0f, 0.0f};
                    pHero->PlaceHero(&spot, &pHero->m_Facing, false, false, -1, false);
                }
            FrameWithSectors(kDt);
        }
    }
    // The leader put there, then frames until the zone's life is below the one given.
    bool PressUntilBelow(const CVector3& a_At, CKHkCrumblyZone* a_pZone, uint16_t a_ui16Life) {
        PlaceLeader(a_At);
        for (int i = 0; i < 60; ++i) {
            Frames(kDt);
            // Strictly below: a limit of 3 is met at life 2, so passing the current life waits for
            // any damage at all.
            if (a_pZone->GetLife() < a_ui16Life) return true;
        }
        return false;
    }
    // Away from every zone, long enough for the camera to follow.
    void StepAway(const CVector3& a_At) {
        PlaceLeader(a_At);
        Frames(1.5f);
    }
    static bool CellBlocked(float a_fX, float a_fZ) {
        auto* pService = CKSrvPathFinding::Get();
        const CVector3 point = {a_fX, 0.0f, a_fZ};
        CKPFPosition position;
        position.Set(&point, -1);
        // The node's index is read only once Locate has succeeded. A point without a node answers
        // false, just as a free cell does.
        CKPFGraphNode* pNode = pService && pService->Locate(&position) ? pService->GetNode(position.m_i16Node) : nullptr;
        if (!pNode) return false;
        // The map can be set to overlook blocked cells, which would hide the rubble from the query
        // below.
        pNode->m_Grid.m_CellMap.SetIgnoreBlocked(false);
        CKPFCell cell;
        pNode->m_Grid.WorldToCell(&point, &cell);
        return pNode->m_Grid.m_CellMap.IsBlocked(cell);
    }

    CKY6Player m_Player;
    CKHkCrumblyZone* m_pFloor = nullptr;
    CKHkCrumblyZone* m_apTiles[kSampleCrumblyTileCount] = {};
};

TEST_F(SampleCrumbly, ThreeLandingsShakeTheFloorCrumbleItAndDropTheLeaderAndItComesBack) {
    const CVector3 above = {kSampleCrumblyFloor[0], kSampleCrumblyFloorTop + 1.0f, kSampleCrumblyFloor[1]};
    const CVector3 aside = {kSampleCrumblyFloor[0] + 4.0f, 0.0f, kSampleCrumblyFloor[1]};
    StepAway(aside);
    ASSERT_TRUE(m_pFloor->IsIntact());
    EXPECT_FALSE(CellBlocked(kSampleCrumblyFloor[0], kSampleCrumblyFloor[1]));
    const CMatrix* pSlab = m_pFloor->m_pIntactModel->GetModellingMatrix();
    // A copy, while pSlab keeps pointing at the live matrix that the shaking moves.
    const CVector3 rest = pSlab->m_Pos;
    // Stops one landing short of crumbling. With a life of 3, landing 1 waits for less than 3 and
    // landing 2 for less than 2, which leaves 1.
    for (uint16_t ui16Landing = 1; ui16Landing < kSampleCrumblyFloorLife; ++ui16Landing) {
        ASSERT_TRUE(PressUntilBelow(above, m_pFloor, uint16_t(kSampleCrumblyFloorLife - ui16Landing + 1)))
            << "landing " << ui16Landing;
        EXPECT_TRUE(m_pFloor->IsShaking()) << "landing " << ui16Landing;
        float fWidest = 0.0f;
        for (int i = 0; i < 60 && m_pFloor->IsShaking(); ++i) {
            Frames(kDt);
            fWidest = std::fmax(fWidest, std::fabs(pSlab->m_Pos.y - rest.y));
        }
        EXPECT_GT(fWidest, 0.01f) << "it bounced under the landing";
        // Compared exactly, so a slab that settles a little off with each shake is caught.
        EXPECT_EQ(pSlab->m_Pos.y, rest.y) << "and came to rest";
        StepAway(aside);
    }
    EXPECT_EQ(m_pFloor->GetLife(), 1);
    ASSERT_TRUE(PressUntilBelow(above, m_pFloor, 1)) << "the third landing";
    EXPECT_FALSE(m_pFloor->IsIntact());
    EXPECT_TRUE(m_pFloor->m_pIntactModel->IsFrozen()) << "the floor is gone";
    EXPECT_FALSE(m_pFloor->m_pCrumbledModel->IsFrozen()) << "its rubble lies in the gap";
    EXPECT_TRUE(CellBlocked(kSampleCrumblyFloor[0], kSampleCrumblyFloor[1])) << "out of the followers' routes";
    Frames(1.0f);
    EXPECT_LT(CKLevelDemos::GetLeader()->m_Position.y, 0.05f) << "the leader dropped to the arena floor";

    StepAway(aside);
    // With the second of falling and the step aside, 2.5 seconds more than the return time have
    // passed since the floor crumbled.
    Frames(kSampleCrumblyReturn);
    EXPECT_TRUE(m_pFloor->IsIntact()) << "the script brought it back";
    EXPECT_EQ(m_pFloor->GetLife(), kSampleCrumblyFloorLife);
    EXPECT_FALSE(m_pFloor->m_pIntactModel->IsFrozen());
    EXPECT_TRUE(m_pFloor->m_pCrumbledModel->IsFrozen());
    EXPECT_FALSE(CellBlocked(kSampleCrumblyFloor[0], kSampleCrumblyFloor[1]));
}

TEST_F(SampleCrumbly, TheLinkedTilesShakeUnderOnePressAndCrumbleTogether) {
    auto onTile = [](uint32_t t) { return CVector3{kSampleCrumblyTiles[t][0], 0.0f, kSampleCrumblyTiles[t][1]}; };
    const CVector3 away = {kSampleCrumblyTiles[0][0] + 2.0f, 0.0f, kSampleCrumblyTiles[0][1] - 4.0f};
    StepAway(away);
    ASSERT_TRUE(PressUntilBelow(onTile(0), m_apTiles[0], kSampleCrumblyTileLife));
    for (CKHkCrumblyZone* pTile : m_apTiles) EXPECT_TRUE(pTile->IsShaking()) << "the shake spreads along the row";
    // The neighbour's life is still full, so when it crumbles below, that comes through the link
    // and not from its own wear.
    EXPECT_EQ(m_apTiles[1]->GetLife(), kSampleCrumblyTileLife) << "the damage does not";
    StepAway(away);
    // One less than the first press's limit, so this press has to take life as well.
    ASSERT_TRUE(PressUntilBelow(onTile(0), m_apTiles[0], kSampleCrumblyTileLife - 1));
    for (CKHkCrumblyZone* pTile : m_apTiles) {
        EXPECT_FALSE(pTile->IsIntact()) << "the row crumbles with the first";
        EXPECT_FALSE(pTile->m_pCrumbledModel->IsFrozen());
    }
    StepAway(away);
    Frames(kSampleCrumblyReturn);
    for (CKHkCrumblyZone* pTile : m_apTiles) EXPECT_TRUE(pTile->IsIntact()) << "plain and animated tiles come back";
}

}  // namespace
