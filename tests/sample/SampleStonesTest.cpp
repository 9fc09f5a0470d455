// The sample level's pressure stones with the game manager and the real heroes, frame by
// frame: the stones stand up and block the path cells under them; the leader stepping on
// one sinks its plate with its chime; the stone group walks a follower onto the other,
// and with both down the puzzle is solved, the follower let go, the stones kept down and
// the gate raised. A leader that steps off before the follower arrives lets the stone
// rise and the follower go.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "core/math/CMatrix.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "game/structure/CKY6Player.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKGrpY6HeroBase.h"
#include "platform/kit/scene/KitScene.h"
#include "puzzles/stones/CKHkPressionStone.h"
#include "puzzles/stones/CKHkPressionStoneGroup.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/puzzles/SampleStones.h"

using namespace testdata;

namespace {

class SampleStones : public DemonstrationTest {
protected:
    // Frames of a 60 Hz display: at 30 Hz a hero running through the door between the
    // arena's two navigation areas circles the door's waypoint and never gets through.
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override {
        DemonstrationTest::SetUp();
        // The stones need the heroes and the script's lists (Scripted), and the navigation
        // data whose cells they block.
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            AddSampleNavigation(a_Level);
            Scripted()(a_Level);
            AddSampleStones(a_Level);
        }));
        // The player whose lives the heroes live on: a hero without any refuses to be led.
        m_Player.m_ui8Lives = m_Player.m_ui8StartLives = 3;
        m_pGame->m_pCurrentPlayer = &m_Player;
        m_pServices->ResetToInitial();
        ASSERT_TRUE(LeaderNamed());
        ASSERT_TRUE(CommonSectorStarted());
        // From here the group's escort counts time on the clock in the directory (set
        // earlier, its running timer would hold the level's start back).
        m_Clock.emplace(&m_Timer);
        for (uint32_t i = 0; i < kSampleStoneCount; ++i) {
            m_apStones[i] = Object<CKHkPressionStone>(i);
            ASSERT_NE(m_apStones[i], nullptr);
            ASSERT_NE(m_apStones[i]->m_pPlateNode, nullptr);
        }
        m_pGroup = Object<CKHkPressionStoneGroup>(0);
        ASSERT_NE(m_pGroup, nullptr);
        // The gate's hook: the dynamic object standing where the gate stands.
        for (uint32_t i = 0; !m_pGate; ++i) {
            auto* pHook = Object<CKHkDynamicObject>(i);
            ASSERT_NE(pHook, nullptr) << "no dynamic object at the gate";
            const CVector3 at = WorldPosition(pHook->m_pNode);
            if (std::fabs(at.x - kSampleStoneGate[0]) < 1e-3f && std::fabs(at.z - kSampleStoneGate[1]) < 1e-3f)
                m_pGate = pHook;
        }
        // The stones' first frame after their sector started is skipped.
        Until(0.2f, [] { return false; });
    }
    void TearDown() override {
        m_Clock.reset();
        if (m_pGame) m_pGame->m_pCurrentPlayer = nullptr;
        DemonstrationTest::TearDown();
    }

    // Frames until the arena's sector has streamed in, which starts the common sector and
    // the stones with it.
    bool CommonSectorStarted() {
        for (int i = 0; i < 600; ++i) {
            PlaceLeader(CVector3{0.0f, 0.0f, 0.0f});
            FrameWithSectors(kDt);
            const CKSector* pCommon = CKYellowPages::GetLevel()->GetSector(0);
            if (pCommon && pCommon->IsActive() && m_abSectorActive[0]) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    template <class T>
    T* Object(uint32_t a_ui32Instance) {
        return dynamic_cast<T*>(m_pLoading->GetObject(T::kCategory, T::kClassIndex, a_ui32Instance));
    }
    static CVector3 WorldPosition(CNode* a_pNode) {
        if (!a_pNode || !a_pNode->GetFrame()) return {NAN, NAN, NAN};
        return reinterpret_cast<const CMatrix*>(KitFrameGetLTM(a_pNode->GetFrame()))->m_Pos;
    }
    // Where the player sees the plate's top.
    float PlateTop(uint32_t a_ui32Stone) const {
        return WorldPosition(m_apStones[a_ui32Stone]->m_pPlateNode).y + kSampleStonePlateTop;
    }
    float GateHeight() const { return WorldPosition(m_pGate->m_pNode).y; }
    static CVector3 OnStone(uint32_t a_ui32Stone) {
        return {kSampleStones[a_ui32Stone][0], kSampleStonePlateTop, kSampleStones[a_ui32Stone][1]};
    }
    // Whether the navigation cell under the point is blocked for paths.
    static ::testing::AssertionResult CellBlocked(float a_fX, float a_fZ) {
        auto* pService = CKSrvPathFinding::Get();
        if (!pService) return ::testing::AssertionFailure() << "no path-finding service";
        const CVector3 point = {a_fX, 0.0f, a_fZ};
        CKPFPosition position;
        position.Set(&point, -1);
        CKPFGraphNode* pNode = pService->Locate(&position) ? pService->GetNode(position.m_i16Node) : nullptr;
        if (!pNode) return ::testing::AssertionFailure() << "no area holds (" << a_fX << ", " << a_fZ << ")";
        pNode->m_Grid.m_CellMap.SetIgnoreBlocked(false);
        CKPFCell cell;
        pNode->m_Grid.WorldToCell(&point, &cell);
        if (pNode->m_Grid.m_CellMap.IsBlocked(cell)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << a_fX << ", " << a_fZ << ") is free";
    }
    // The leader put at a_Where (where it stays while nobody steers it), then frames until
    // a_Done answers true; false when a_fSeconds ran out first.
    template <class Fn>
    bool StandUntil(const CVector3& a_Where, float a_fSeconds, Fn a_Done) {
        PlaceLeader(a_Where);
        for (float t = 0.0f; t < a_fSeconds; t += kDt) {
            FrameWithSectors(kDt);
            if (a_Done()) return true;
        }
        return false;
    }
    void Stand(const CVector3& a_Where, float a_fSeconds) {
        StandUntil(a_Where, a_fSeconds, [] { return false; });
    }
    // Frames where the leader stands now.
    template <class Fn>
    bool Until(float a_fSeconds, Fn a_Done) {
        for (float t = 0.0f; t < a_fSeconds; t += kDt) {
            FrameWithSectors(kDt);
            if (a_Done()) return true;
        }
        return false;
    }
    bool Stands(CKHkY6Hero* a_pHero, uint32_t a_ui32Stone) const {
        return a_pHero && a_pHero->GetGroundInfoIfStanding() ==
                              dynamic_cast<CKGroundObject*>(m_apStones[a_ui32Stone]->GetTopGround());
    }
    bool Chimes(uint32_t a_ui32Stone, uint32_t a_ui32Sound) const {
        const CKSoundDictionaryID* pSounds = m_apStones[a_ui32Stone]->m_pSounds;
        return pSounds && a_ui32Sound < pSounds->m_ui32Count && pSounds->m_ppSounds[a_ui32Sound]->IsPlaying();
    }

    CKY6Player m_Player;
    std::optional<FrameClock> m_Clock;
    CKHkPressionStone* m_apStones[kSampleStoneCount] = {};
    CKHkPressionStoneGroup* m_pGroup = nullptr;
    CKHkDynamicObject* m_pGate = nullptr;
};

const CVector3 kAway{0.0f, 0.0f, 0.0f};

TEST_F(SampleStones, TheStonesStandUpBlockingTheirCellsWhileNobodyIsOnThem) {
    Stand(kAway, 1.0f);
    for (uint32_t i = 0; i < kSampleStoneCount; ++i) {
        SCOPED_TRACE(i);
        const CKHkPressionStone& stone = *m_apStones[i];
        EXPECT_FALSE(stone.IsPressed());
        EXPECT_NEAR(PlateTop(i), kSampleStonePlateTop, 1e-4f) << "the plate stands up";
        const CVector3 at = WorldPosition(stone.GetNode());
        EXPECT_NEAR(at.x, kSampleStones[i][0], 1e-4f);
        EXPECT_NEAR(at.z, kSampleStones[i][1], 1e-4f);
        ASSERT_NE(stone.m_pSounds, nullptr);
        EXPECT_EQ(stone.m_pSounds->m_ui32Count, 2u);
        EXPECT_FALSE(Chimes(i, CKHkPressionStone::SOUND_PRESSED));
        // The cells of the stone's box (three across) are blocked, the ring round them free.
        for (float dx : {-1.0f, 0.0f, 1.0f})
            for (float dz : {-1.0f, 0.0f, 1.0f})
                EXPECT_TRUE(CellBlocked(kSampleStones[i][0] + dx, kSampleStones[i][1] + dz));
        for (float dz : {-2.0f, 2.0f}) EXPECT_FALSE(CellBlocked(kSampleStones[i][0], kSampleStones[i][1] + dz));
    }
    EXPECT_FALSE(m_pGroup->IsSolved());
    EXPECT_NEAR(GateHeight(), kSampleStoneGateHalf[1], 1e-4f) << "the gate is shut";
}

TEST_F(SampleStones, TheLeaderOnAStoneBringsAFollowerToTheOtherAndTheSolutionRaisesTheGate) {
    CKHkY6Hero* pLeader = CKLevelDemos::GetLeader();
    ASSERT_NE(pLeader, nullptr);
    // The leader steps on stone 0: the plate sinks to its depth and chimes as it gets there.
    bool bChimedAtDepth = false;
    ASSERT_TRUE(StandUntil(OnStone(0), 2.0f, [&] {
        bChimedAtDepth = Chimes(0, CKHkPressionStone::SOUND_PRESSED);
        return m_apStones[0]->IsPressed();
    })) << "the leader on stone 0 presses it";
    EXPECT_TRUE(bChimedAtDepth);
    EXPECT_FALSE(Chimes(0, CKHkPressionStone::SOUND_BURST));
    EXPECT_TRUE(Stands(pLeader, 0));
    EXPECT_EQ(m_apStones[0]->GetHero(), pLeader);
    EXPECT_NEAR(PlateTop(0), kSampleStonePlateTop + kSampleStoneDepth, 1e-4f) << "the plate is down";
    EXPECT_LT(PlateTop(0) - kSampleStonePlateTop, -0.1f) << "a sink the player sees";
    EXPECT_NEAR(pLeader->GetPosition()->y, kSampleStonePlateTop + kSampleStoneDepth, 0.02f) << "riding the plate down";

    // The group walks a follower onto stone 1 and keeps it there.
    ASSERT_TRUE(Until(6.0f, [&] { return m_apStones[1]->IsPressed(); }))
        << "a follower brought onto stone 1";
    CKHkY6Hero* pFollower = m_apStones[1]->GetHero();
    ASSERT_NE(pFollower, nullptr);
    EXPECT_NE(pFollower, pLeader);
    EXPECT_FALSE(pFollower->IsLeader());
    EXPECT_TRUE(Stands(pFollower, 1));
    const CVector3* pAt = pFollower->GetPosition();
    EXPECT_LT(std::hypot(pAt->x - kSampleStones[1][0], pAt->z - kSampleStones[1][1]), kSampleStonePlateHalf);
    EXPECT_NEAR(PlateTop(1), kSampleStonePlateTop + kSampleStoneDepth, 1e-4f);

    // Both down: solved once, the gate rises its whole way and stays up.
    Until(0.2f, [] { return false; });
    EXPECT_TRUE(m_pGroup->AreAllPressed());
    EXPECT_TRUE(m_pGroup->IsSolved());
    EXPECT_TRUE(Until(2.0f * kSampleStoneGateRise / kSampleStoneGateSpeed,
                          [&] { return GateHeight() >= kSampleStoneGateHalf[1] + kSampleStoneGateRise - 1e-3f; }))
        << "the gate rises its whole way";
    const CVector3 gate = WorldPosition(m_pGate->m_pNode);
    EXPECT_NEAR(gate.x, kSampleStoneGate[0], 1e-4f);
    EXPECT_NEAR(gate.z, kSampleStoneGate[1], 1e-4f);
    EXPECT_EQ(pFollower->GetHolder(), nullptr) << "the follower is let go once the puzzle is solved";

    // Solved for good: with the heroes gone the stones stay down and the gate up.
    Stand(kAway, 3.0f);
    EXPECT_FALSE(Stands(pLeader, 0));
    for (uint32_t i = 0; i < kSampleStoneCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(m_apStones[i]->IsPressed());
        EXPECT_NEAR(PlateTop(i), kSampleStonePlateTop + kSampleStoneDepth, 1e-4f);
    }
    EXPECT_NEAR(GateHeight(), kSampleStoneGateHalf[1] + kSampleStoneGateRise, 1e-3f);
}

TEST_F(SampleStones, AStoneTheLeaderStepsOffRisesAndTheFollowerIsLetGo) {
    ASSERT_TRUE(StandUntil(OnStone(0), 2.0f, [&] { return m_apStones[0]->IsPressed(); }));
    // The group has taken a follower to walk it over.
    CKHkY6Hero* pFollower = nullptr;
    CKGrpY6HeroBase* pHeroes = CKHkPressionStone::GetHeroGroup();
    ASSERT_NE(pHeroes, nullptr);
    ASSERT_TRUE(Until(1.0f, [&] {
        for (int32_t i = 0; i < pHeroes->GetHeroSlotCount() && !pFollower; ++i)
            if (CKHkY6Hero* pHero = pHeroes->GetHero(i); pHero && pHero->GetHolder() == m_pGroup) pFollower = pHero;
        return pFollower != nullptr;
    }));
    const CKHkPressionStone* pTarget = m_pGroup->GetAssignedStone(pFollower->GetHeroIndex());
    ASSERT_EQ(pTarget, m_apStones[1]) << "walked to the free stone";
    EXPECT_FALSE(CellBlocked(kSampleStones[1][0], kSampleStones[1][1])) << "its way onto the stone is open";
    Stand(kAway, 2.0f);
    EXPECT_FALSE(m_apStones[0]->IsPressed());
    EXPECT_NEAR(PlateTop(0), kSampleStonePlateTop, 1e-4f) << "risen again";
    EXPECT_EQ(pFollower->GetHolder(), nullptr);
    EXPECT_FALSE(m_pGroup->IsSolved());
    EXPECT_NEAR(GateHeight(), kSampleStoneGateHalf[1], 1e-4f) << "the gate stays shut";
    EXPECT_EQ(m_pGroup->GetAssignedStone(pFollower->GetHeroIndex()), nullptr);
    EXPECT_TRUE(CellBlocked(kSampleStones[1][0], kSampleStones[1][1])) << "the free stone blocks its cells again";
}

}  // namespace
