// The sample level's ball course with the game manager and the real heroes, frame by
// frame: a ball lies in play by the leader's start; the machine presents a pool ball and
// rolls it out; a pool ball kicked at the cup is caught, swallowed and goes out of play,
// the cup closes, and the machine presents a new ball from the freed pool.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "heroes/group/CKGrpY6Hero.h"
#include "puzzles/balls/CKHeroBallSpawnerCpnt.h"
#include "puzzles/balls/CKHkHeroBall.h"
#include "puzzles/balls/CKHkHeroBallSpawner.h"
#include "puzzles/pushstacks/CKHkPushStackType2.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/SampleNavigation.h"
#include "sample/content/level/puzzles/SampleBallCourse.h"

using namespace testdata;

namespace {

class SampleBallCourse : public DemonstrationTest {
protected:
    static constexpr float kDt = 1.0f / 30.0f;

    void SetUp() override {
        DemonstrationTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            AddSampleNavigation(a_Level);
            Scripted()(a_Level);
            AddSampleBallCourse(a_Level);
        }));
        m_pServices->ResetToInitial();
        ASSERT_TRUE(LeaderNamed());
        for (int i = 0; i < 600 && !m_abSectorActive[0]; ++i) {
            FrameWithSectors(kDt);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(m_abSectorActive[0]);
        m_pSpawner = dynamic_cast<CKHkHeroBallSpawner*>(m_pLoading->GetObject(2, CKHkHeroBallSpawner::kClassIndex, 0));
        m_pCup = dynamic_cast<CKHkPushStackType2*>(m_pLoading->GetObject(2, CKHkPushStackType2::kClassIndex, 0));
        ASSERT_NE(m_pSpawner, nullptr);
        ASSERT_NE(m_pCup, nullptr);
        for (uint32_t b = 0; b < kSampleBallCount; ++b) {
            m_apBalls[b] = dynamic_cast<CKHkHeroBall*>(m_pLoading->GetObject(2, CKHkHeroBall::kClassIndex, b));
            ASSERT_NE(m_apBalls[b], nullptr) << b;
        }
    }
    // Frames with the followers kept east of the start, out of the course.
    void Frames(float a_fSeconds) {
        for (float t = 0.0f; t < a_fSeconds; t += kDt) {
            CKGrpY6Hero* pHeroes = CKLevelDemos::GetHeroes();
            for (int32_t i = 1; pHeroes && i < int32_t(kSampleHeroCount); ++i)
                if (CKHkY6Hero* pHero = pHeroes->GetHero(i)) {
                    const CVector3 spot = {3.0f + float(i), 0.0f, 2.0f};
                    pHero->PlaceHero(&spot, &pHero->m_Facing, false, false, -1, false);
                }
            FrameWithSectors(kDt);
        }
    }
    // Frames until the condition holds, at most the seconds given.
    template <typename F>
    bool FramesUntil(F a_Done, float a_fSeconds) {
        for (float t = 0.0f; t < a_fSeconds; t += kDt) {
            if (a_Done()) return true;
            Frames(kDt);
        }
        return a_Done();
    }
    static CVector3 At(const CKHkHeroBall* a_pBall) {
        CVector3 at;
        a_pBall->GetPosition(&at);
        return at;
    }

    CKHkHeroBallSpawner* m_pSpawner = nullptr;
    CKHkPushStackType2* m_pCup = nullptr;
    CKHkHeroBall* m_apBalls[kSampleBallCount] = {};
};

TEST_F(SampleBallCourse, ABallLiesByTheStartOnTheFloorAndTheMachineRollsOutItsPool) {
    const CVector3 away = {4.0f, 0.0f, -1.0f};
    PlaceLeader(away);
    Frames(0.5f);
    CKHkHeroBall* pFirst = m_apBalls[0];
    ASSERT_TRUE(pFirst->IsInPlay());
    const CVector3 first = At(pFirst);
    EXPECT_NEAR(first.x, kSampleBallStart[0], 0.3f);
    EXPECT_NEAR(first.z, kSampleBallStart[1], 0.3f);
    EXPECT_NEAR(first.y, kSampleBallRadius, 0.1f) << "resting on the arena floor";
    EXPECT_TRUE(m_pCup->IsOpen());
    // Both pool balls come out and roll free of the machine.
    ASSERT_TRUE(FramesUntil([&] { return m_apBalls[1]->IsInPlay() && m_apBalls[2]->IsInPlay() && !m_pSpawner->GetCurrentBall(); },
                            15.0f));
    for (uint32_t b = 1; b < kSampleBallCount; ++b) {
        EXPECT_FALSE(m_apBalls[b]->IsCarried()) << b;
        EXPECT_TRUE(m_apBalls[b]->HasFlag(CKHkHeroBall::FLAG_PLAYABLE)) << b;
        EXPECT_LT(At(m_apBalls[b]).x, kSampleBallSpawner[0] - 1.0f) << "rolled west out of the machine's face";
    }
    EXPECT_EQ(m_pSpawner->GetListCount(), kSampleBallPool);
}

TEST_F(SampleBallCourse, APoolBallKickedAtTheCupIsSwallowedAndTheMachinePresentsANewOne) {
    const CVector3 away = {4.0f, 0.0f, -1.0f};
    PlaceLeader(away);
    ASSERT_TRUE(FramesUntil([&] { return m_apBalls[1]->IsInPlay() && m_apBalls[2]->IsInPlay() && !m_pSpawner->GetCurrentBall(); },
                            15.0f));
    ASSERT_FALSE(m_pSpawner->m_pSpawnerCpnt->HasFreeBall());
    CKHkHeroBall* pBall = m_apBalls[1];
    // Kicked from two cells east of the cup straight at it.
    const CVector3 from = {kSampleBallCup[0] + 2.5f, kSampleBallRadius, kSampleBallCup[1]};
    pBall->Respawn(&from);
    pBall->SetFlag(CKHkHeroBall::FLAG_PLAYABLE, true);
    pBall->Kick(-1.0f, 0.1f, 0.0f, 6.0f);
    ASSERT_TRUE(FramesUntil([&] { return m_pCup->GetBall() == pBall; }, 2.0f)) << "the cup catches it";
    // Swallowed: out of play, the cup closed; the pool has room again, and the machine
    // produces the swallowed ball on the same frame and presents it.
    ASSERT_TRUE(FramesUntil([&] { return m_pCup->GetBall() == nullptr; }, 5.0f)) << "swallowed";
    EXPECT_FALSE(m_pCup->IsOpen()) << "closed after the swallow";
    EXPECT_EQ(m_pSpawner->GetCurrentBall(), pBall);
    ASSERT_TRUE(FramesUntil([&] { return m_pSpawner->IsPlaying(CKHkHeroBallSpawner::ANIM_PRESENT); }, 3.0f));
    EXPECT_TRUE(pBall->IsInPlay());
    EXPECT_TRUE(pBall->IsCarried()) << "held on the machine's face";
    // The cup opens again after its closed time.
    EXPECT_TRUE(FramesUntil([&] { return m_pCup->IsOpen(); }, kSampleBallCupClosed + 2.0f));
}

}  // namespace
