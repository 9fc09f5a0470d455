// The sample level's zones that steer the heroes, with the game manager and the real
// heroes, frame by frame: the leader stepping up to the lever has the tracker send the
// followers to the two markers beside it, each to its own, and they walk there; the leader
// walking off calls them back. The pass manager registers with the hero group and knows the
// stones' ground; the separation manager waits for a second player.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "game/structure/CKY6Player.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/managers/CKHkTrackerManager.h"
#include "heroes/managers/CKHkY6PassManager.h"
#include "heroes/managers/CKHkY6SeparationManager.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/heroes/SampleHeroZones.h"
#include "sample/content/level/puzzles/SampleStones.h"

using namespace testdata;

namespace {

class SampleHeroZones : public DemonstrationTest {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    void SetUp() override {
        DemonstrationTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            AddSampleNavigation(a_Level);
            Scripted()(a_Level);
            AddSampleHeroZones(a_Level);
        }));
        // The player whose lives the heroes live on: a hero without any refuses to be led.
        m_Player.m_ui8Lives = m_Player.m_ui8StartLives = 3;
        m_pGame->m_pCurrentPlayer = &m_Player;
        m_pServices->ResetToInitial();
        ASSERT_TRUE(LeaderNamed());
        ASSERT_TRUE(CommonSectorStarted());
        m_Clock.emplace(&m_Timer);
        m_pTracker = Object<CKHkTrackerManager>(0);
        m_pSeparation = Object<CKHkY6SeparationManager>(0);
        m_pPass = Object<CKHkY6PassManager>(0);
        ASSERT_NE(m_pTracker, nullptr);
        ASSERT_NE(m_pSeparation, nullptr);
        ASSERT_NE(m_pPass, nullptr);
        m_pGroup = dynamic_cast<CKGrpY6Hero*>(m_pGame->GetHeroGroup());
        ASSERT_NE(m_pGroup, nullptr);
    }
    void TearDown() override {
        m_Clock.reset();
        if (m_pGame) m_pGame->m_pCurrentPlayer = nullptr;
        DemonstrationTest::TearDown();
    }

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
    // The leader put at a_Where, then frames until a_Done answers true; false when
    // a_fSeconds ran out first.
    template <class Fn>
    bool StandUntil(const CVector3& a_Where, float a_fSeconds, Fn a_Done) {
        PlaceLeader(a_Where);
        for (float t = 0.0f; t < a_fSeconds; t += kDt) {
            FrameWithSectors(kDt);
            if (a_Done()) return true;
        }
        return false;
    }
    static float FlatDistance(const CVector3* a_pAt, const float (&a_Marker)[2]) {
        return std::hypot(a_pAt->x - a_Marker[0], a_pAt->z - a_Marker[1]);
    }
    // The followers of the group, now.
    std::vector<CKHkY6Hero*> Followers() const {
        std::vector<CKHkY6Hero*> followers;
        for (uint8_t i = 0; i < m_pGroup->GetFollowerCount(); ++i) followers.push_back(m_pGroup->GetFollowers()[i]);
        return followers;
    }

    CKY6Player m_Player;
    std::optional<FrameClock> m_Clock;
    CKHkTrackerManager* m_pTracker = nullptr;
    CKHkY6SeparationManager* m_pSeparation = nullptr;
    CKHkY6PassManager* m_pPass = nullptr;
    CKGrpY6Hero* m_pGroup = nullptr;
};

// Inside the tracker's zone, south-east of the lever (off the lever's own box and the
// sliding post's way).
const CVector3 kByTheLever{-3.0f, 0.0f, 5.0f};
const CVector3 kAway{8.0f, 0.0f, -2.0f};
const CVector3 kWestOfTheMiddle{-3.5f, 0.0f, 0.0f};

TEST_F(SampleHeroZones, TheLeaderByTheLeverSendsEachFollowerToAMarkerBesideIt) {
    ASSERT_TRUE(m_pTracker->IsRunning()) << "it runs from the start";
    ASSERT_EQ(m_pTracker->GetTargetCount(), kSampleTrackerMarkerCount);
    StandUntil(kAway, 0.5f, [] { return false; });
    for (uint8_t h = 0; h < 3; ++h) EXPECT_EQ(m_pTracker->GetTargetOf(h), -1) << "nobody sent while away";
    // The followers come along west of the arena's middle, as they would behind a leader
    // walking up to the lever.
    StandUntil(kWestOfTheMiddle, 4.0f, [] { return false; });
    for (uint8_t h = 0; h < 3; ++h) EXPECT_EQ(m_pTracker->GetTargetOf(h), -1) << "nor on the way";

    // Both followers sent, each to its own marker.
    ASSERT_EQ(Followers().size(), 2u);
    ASSERT_TRUE(StandUntil(kByTheLever, 0.5f, [&] {
        for (CKHkY6Hero* pFollower : Followers())
            if (m_pTracker->GetTargetOf(pFollower->GetHeroIndex()) < 0) return false;
        return true;
    })) << "the tracker sends the followers as the leader stands by the lever";
    const std::vector<CKHkY6Hero*> followers = Followers();
    const int32_t i32First = m_pTracker->GetTargetOf(followers[0]->GetHeroIndex());
    const int32_t i32Second = m_pTracker->GetTargetOf(followers[1]->GetHeroIndex());
    EXPECT_NE(i32First, i32Second);
    // The one examined first (last in the list) takes the marker nearest to the leader.
    EXPECT_EQ(i32Second, 0);
    for (CKHkY6Hero* pFollower : followers) EXPECT_FALSE(pFollower->IsFreeFollower()) << "on a go-to order";

    // They walk there.
    auto arrived = [&] {
        for (CKHkY6Hero* pFollower : followers) {
            const int32_t i32Marker = m_pTracker->GetTargetOf(pFollower->GetHeroIndex());
            if (i32Marker < 0 || FlatDistance(pFollower->GetPosition(), kSampleTrackerMarkers[i32Marker]) > 0.8f)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(StandUntil(kByTheLever, 12.0f, arrived)) << "both followers reach their markers";
    for (CKHkY6Hero* pFollower : followers) {
        const int32_t i32Marker = m_pTracker->GetTargetOf(pFollower->GetHeroIndex());
        ASSERT_GE(i32Marker, 0);
        EXPECT_LT(FlatDistance(pFollower->GetPosition(), kSampleTrackerMarkers[i32Marker]), 0.8f)
            << "hero " << int(pFollower->GetHeroIndex());
    }

    // The leader walks off: they are called back and follow again.
    EXPECT_TRUE(StandUntil(kAway, 1.0f, [&] {
        for (CKHkY6Hero* pFollower : followers)
            if (!pFollower->IsFreeFollower()) return false;
        return true;
    })) << "the followers follow again once the leader leaves the zone";
    for (CKHkY6Hero* pFollower : followers) EXPECT_EQ(m_pTracker->GetTargetOf(pFollower->GetHeroIndex()), -1);
}

TEST_F(SampleHeroZones, ThePassManagerJoinsTheGroupAndKnowsTheStonesAndOnePlayerIsNeverSeparated) {
    EXPECT_EQ(m_pGroup->m_pPassManager, m_pPass) << "registered as the level started";
    CKHkY6Hero* pLeader = CKLevelDemos::GetLeader();
    ASSERT_NE(pLeader, nullptr);
    StandUntil({kSampleStones[0][0], 0.0f, kSampleStones[0][1] + 1.2f}, 0.2f, [] { return false; });
    EXPECT_TRUE(m_pPass->IsInsideAnyZone(pLeader)) << "by the stones";
    StandUntil(kAway, 0.2f, [] { return false; });
    EXPECT_FALSE(m_pPass->IsInsideAnyZone(pLeader));

    // One player at the west end and nobody at the east: nothing separated.
    EXPECT_EQ(m_pSeparation->m_ui8Strict, 1);
    StandUntil({-20.0f, 0.0f, 0.0f}, 0.5f, [] { return false; });
    EXPECT_EQ(m_pSeparation->m_ui8Separated, 0);
    EXPECT_EQ(m_pGroup->m_ui32GroupFlags & CKGrpY6HeroBase::FLAG_SEPARATED, 0u);
}

TEST_F(SampleHeroZones, TheTwistersFunnelsWaitHiddenAndTheFirstHeroHoldsItsTwoButtons) {
    CKY6HeroTwisterCpnt* pTwister = m_pGroup->GetTwisterComponent();
    ASSERT_NE(pTwister, nullptr);
    ASSERT_TRUE(pTwister->m_pNodeA && pTwister->m_pNodeB);
    EXPECT_TRUE(pTwister->m_pNodeA->IsFrozen() && pTwister->m_pNodeB->IsFrozen()) << "nothing whirls before the move";
    const CVector3 where{2.0f, 0.0f, -10.0f}, ahead{0.0f, 0.0f, 1.0f};
    pTwister->Init(&where, &ahead);
    EXPECT_FALSE(pTwister->m_pNodeA->IsFrozen());
    EXPECT_FALSE(pTwister->m_pNodeB->IsFrozen());
    pTwister->Stop();
    EXPECT_TRUE(pTwister->m_pNodeA->IsFrozen() && pTwister->m_pNodeB->IsFrozen());

    // The start and the presses are the first hero's; the third hero has neither.
    const CKHkY6Hero* pFirst = m_pGroup->GetHero(0);
    const CKHkY6Hero* pThird = m_pGroup->GetHero(2);
    ASSERT_TRUE(pFirst && pThird);
    EXPECT_NE(pFirst->m_pInputBlockA, nullptr);
    EXPECT_NE(pFirst->m_pInputBlockB, nullptr);
    EXPECT_NE(pFirst->m_pInputBlockA, pFirst->m_pInputBlockB);
    EXPECT_EQ(pThird->m_pInputBlockA, nullptr);
}

}  // namespace
