// The sample level's movable characters with the game manager, frame by frame: the
// wanderer keeps inside its area, the path walker halts at each stop until the game
// manager releases it, the pacer walks its line there and back, and the fleers run from
// the camera target when it comes close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/math/CKRandom15.h"
#include "sample/DemonstrationFixture.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "support/SampleCharacters.h"
#include "support/SampleCollision.h"

using namespace testdata;

namespace {

class SampleCharacters : public DemonstrationTest {
protected:
    static constexpr float kDt = 0.05f;
    // Far from the fleers: the target waits here unless a test brings it close.
    const CVector3 kAway{-20.0f, 0.0f, -20.0f};

    void SetUp() override {
        DemonstrationTest::SetUp();
        CKRandom15::Seed(7);
        ASSERT_NO_FATAL_FAILURE(Play(true, AddSampleCharacters));
        // This fixture's game loop holds no service manager: the level's start reaches the
        // services (the life service's bundles start running) from here.
        m_pServices->ResetToInitial();
        Demos().HoldTargetAt(kAway);
        FrameWithSectors(kDt);
        ASSERT_EQ(Demos().GetNpcs().GetCount(), uint32_t(kSampleCharacterCount));
    }
    CKHkMovableCharacter* Character(uint32_t a_ui32Index) { return Demos().GetNpcs().GetCharacter(a_ui32Index); }
    // Steps until a_Done answers true; false when a_fSeconds ran out first.
    template <class Fn>
    bool RunUntil(float a_fSeconds, Fn a_Done) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kDt)); ++i) {
            FrameWithSectors(kDt);
            if (a_Done()) return true;
        }
        return false;
    }
};

TEST_F(SampleCharacters, TheWandererWalksAboutInsideItsArea) {
    CKHkMovableCharacter* pWanderer = Character(kSampleWanderer);
    float fTravelled = 0.0f, fMinX = 1e9f, fMaxX = -1e9f, fMinZ = 1e9f, fMaxZ = -1e9f;
    CVector3 last = pWanderer->GetPosition();
    RunUntil(40.0f, [&] {
        const CVector3 p = pWanderer->GetPosition();
        fTravelled += std::hypot(p.x - last.x, p.z - last.z);
        last = p;
        fMinX = std::min(fMinX, p.x), fMaxX = std::max(fMaxX, p.x);
        fMinZ = std::min(fMinZ, p.z), fMaxZ = std::max(fMaxZ, p.z);
        EXPECT_NEAR(p.y, 0.0f, 0.01f) << "on the arena floor";
        return false;
    });
    EXPECT_GE(fMinX, kSampleWanderArea[0]);
    EXPECT_LE(fMaxX, kSampleWanderArea[2]);
    EXPECT_GE(fMinZ, kSampleWanderArea[1]);
    EXPECT_LE(fMaxZ, kSampleWanderArea[3]);
    EXPECT_GT(fTravelled, 20.0f) << "it wanders rather than stands";
    EXPECT_GT(fMaxX - fMinX, 3.0f);
    EXPECT_GT(fMaxZ - fMinZ, 3.0f);
}

TEST_F(SampleCharacters, ThePathWalkerHaltsAtEachStopUntilTheGameManagerReleasesIt) {
    CKHkMovableCharacter* pWalker = Character(kSamplePathWalker);
    for (uint32_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const uint32_t ui32Released = Demos().GetNpcs().GetReleasesSent();
        ASSERT_TRUE(RunUntil(40.0f, [&] { return pWalker->GetState() == CKHkMovableCharacter::STATE_IDLE; }))
            << "it never halted";
        EXPECT_EQ(pWalker->m_ui8StopsReached, s + 1);
        EXPECT_NEAR(pWalker->m_fPathDistance, kSampleLapStops[s], 0.01f) << "at the stop";
        // It waits there, still, until the game manager releases it.
        const CVector3 halted = pWalker->GetPosition();
        RunUntil(CKNpcDemo::kStopSeconds - 0.5f, [] { return false; });
        EXPECT_EQ(pWalker->GetState(), CKHkMovableCharacter::STATE_IDLE);
        EXPECT_EQ(pWalker->GetPosition().x, halted.x);
        EXPECT_EQ(pWalker->GetPosition().z, halted.z);
        EXPECT_EQ(Demos().GetNpcs().GetReleasesSent(), ui32Released);
        ASSERT_TRUE(RunUntil(1.0f, [&] { return pWalker->GetState() == CKHkMovableCharacter::STATE_PATH_WALK; }));
        EXPECT_EQ(Demos().GetNpcs().GetReleasesSent(), ui32Released + 1);
        EXPECT_EQ(pWalker->m_ui8StopsReleased, s + 1);
        RunUntil(1.0f, [] { return false; });
        EXPECT_GT(pWalker->m_fPathDistance, kSampleLapStops[s] + 0.5f) << "it walks on";
    }
    // At the end of the lap its stops count again from the start.
    ASSERT_TRUE(RunUntil(30.0f, [&] { return Demos().GetNpcs().GetLapsStarted() > 0; }));
    EXPECT_EQ(pWalker->m_ui8StopsReached, 0);
    EXPECT_LT(pWalker->m_fPathDistance, kSampleLapStops[0]);
    ASSERT_TRUE(RunUntil(20.0f, [&] { return pWalker->GetState() == CKHkMovableCharacter::STATE_IDLE; }));
    EXPECT_NEAR(pWalker->m_fPathDistance, kSampleLapStops[0], 0.01f) << "the first stop again";
}

TEST_F(SampleCharacters, ThePacerWalksItsLineThereAndBack) {
    CKHkMovableCharacter* pPacer = Character(kSamplePacer);
    // x runs from one end of its line to the other and back, twice.
    int iTurns = 0;
    bool bOut = true;
    float fPrevious = pPacer->GetPosition().x;
    RunUntil(40.0f, [&] {
        const CVector3 p = pPacer->GetPosition();
        EXPECT_NEAR(p.z, kSamplePaceZ, 1e-3f) << "on its line";
        EXPECT_GE(p.x, kSamplePaceX[0] - 1e-3f);
        EXPECT_LE(p.x, kSamplePaceX[1] + 1e-3f);
        if (bOut && p.x < fPrevious) {
            EXPECT_GT(fPrevious, kSamplePaceX[1] - 0.2f) << "turned at the far end";
            bOut = false;
            ++iTurns;
        } else if (!bOut && p.x > fPrevious) {
            EXPECT_LT(fPrevious, kSamplePaceX[0] + 0.2f) << "turned at the near end";
            bOut = true;
            ++iTurns;
        }
        fPrevious = p.x;
        return iTurns >= 4;
    });
    EXPECT_GE(iTurns, 4);
}

TEST_F(SampleCharacters, TheFleersRunFromTheCameraTargetWhenItComesClose) {
    RunUntil(1.0f, [] { return false; });
    for (uint32_t c = kSampleFirstFleer; c <= kSampleSecondFleer; ++c)
        EXPECT_NE(Character(c)->GetState(), CKHkMovableCharacter::STATE_FLEE) << "the target is far";
    CKHkMovableCharacter* pFleer = Character(kSampleFirstFleer);
    const CVector3 p0 = pFleer->GetPosition();
    // The target comes to the fleer's side nearer the arena's centre.
    const CVector3 target{p0.x - 1.5f, 0.0f, p0.z + 1.5f};
    Demos().HoldTargetAt(target);
    ASSERT_TRUE(RunUntil(0.5f, [&] { return pFleer->GetState() == CKHkMovableCharacter::STATE_FLEE; }));
    const float fStart = std::hypot(p0.x - target.x, p0.z - target.z);
    float fFarthest = fStart;
    RunUntil(1.5f, [&] {
        const CVector3 p = pFleer->GetPosition();
        fFarthest = std::max(fFarthest, std::hypot(p.x - target.x, p.z - target.z));
        EXPECT_GE(p.x, kSampleFleeArea[0]);
        EXPECT_LE(p.x, kSampleFleeArea[2]);
        EXPECT_GE(p.z, kSampleFleeArea[1]);
        EXPECT_LE(p.z, kSampleFleeArea[3]);
        return false;
    });
    EXPECT_GT(fFarthest, fStart + 2.0f) << "it ran away from the target";
    // Taken away again, the target leaves them to wander.
    Demos().HoldTargetAt(kAway);
    EXPECT_TRUE(RunUntil(5.0f, [&] { return pFleer->GetState() != CKHkMovableCharacter::STATE_FLEE; }));
}

}  // namespace
