// The sample level's sky with the game manager, frame by frame: the level's managers find
// the weather centre, the clear sky shows at the start, the storm comes when the leader
// walks onto the patch and goes when it walks off, and a requester's push blends the storm
// in and its pop blends it back out.
#include <gtest/gtest.h>

#include "core/interfaces/CKGameManagerInterface.h"
#include "effects/sky/CCloudsNodeFx.h"
#include "effects/sky/CGlowNodeFx.h"
#include "effects/sky/CKHkWeatherCenter.h"
#include "effects/sky/CKWeatherPreset.h"
#include "gameplay/level/CKGrpLevelManager.h"
#include "graphics/CDisplay.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/effects/SampleSky.h"

using namespace testdata;

namespace {

// Every test starts with the leader clear of the storm patch and a few frames run, so the clear
// sky is the state each one departs from. Tests then move the leader or call the weather centre,
// step frames with the sectors, and compare three views of the weather: the centre's presets, the
// clouds node's current values and the display's clear colour. The centre and the clouds node are
// looked up once in SetUp and kept for the test.
class SampleSky : public DemonstrationTest {
protected:
    void SetUp() override {
        DemonstrationTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            Scripted()(a_Level);
            AddSampleSky(a_Level);
        }));
        m_pServices->ResetToInitial();
        m_pServices->AfterLevelLoad();
        ASSERT_TRUE(LeaderNamed());
        PlaceLeader(kAway);
        Frames(0.2f);
        m_pCentre = Level<CKHkWeatherCenter>();
        ASSERT_NE(m_pCentre, nullptr);
        m_pClouds = Level<CCloudsNodeFx>();
        ASSERT_NE(m_pClouds, nullptr);
    }
    void Frames(float a_fSeconds) {
        // Rounded to the nearest whole frame: a quotient that comes out as 5.9999 gives 6 frames,
        // where a plain cast would give 5.
        for (int i = 0; i < int(std::lround(a_fSeconds / kStep)); ++i) FrameWithSectors(kStep);
    }
    static uint32_t ClearColour() {
        auto* pDisplay = CDisplay::Get();
        // With no display the result has all its bits set, so the caller gets a value to compare
        // instead of a null access.
        return pDisplay ? pDisplay->GetClearColour() : 0xFFFFFFFFu;
    }
    // Clear of the patch, the lever and the signpost.
    const CVector3 kAway{8.0f, 0.0f, -8.0f};
    // The patch is stored as x, z, x, z of two opposite corners, so the middle is the mean of
    // entries 0 and 2 and of entries 1 and 3: corners at x 2 and 6 would give 4.
    const CVector3 kOnPatch{(kSampleStormPatch[0] + kSampleStormPatch[2]) / 2.0f, 0.0f,
                            (kSampleStormPatch[1] + kSampleStormPatch[3]) / 2.0f};
    CKHkWeatherCenter* m_pCentre = nullptr;
    CCloudsNodeFx* m_pClouds = nullptr;
};

TEST_F(SampleSky, TheLevelsManagersFindTheCentreWhichShowsTheClearSky) {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    ASSERT_NE(pGame, nullptr);
    auto* pManagers = dynamic_cast<CKGrpLevelManager*>(pGame->GetLevelManagerGroup());
    ASSERT_NE(pManagers, nullptr);
    EXPECT_EQ(pManagers->FindWeatherCenter(), m_pCentre);
    EXPECT_NE(dynamic_cast<CKWeatherCenterInterface*>(pManagers->FindWeatherCenter()), nullptr);

    EXPECT_EQ(m_pCentre->m_ui8PresetCount, 2u);
    // The base preset counts as a stack entry, so a depth of 1 means that nobody has pushed
    // anything.
    EXPECT_EQ(m_pCentre->GetStackDepth(), 1u);
    EXPECT_EQ(m_pCentre->GetTopPreset(), kSampleClearPreset);
    EXPECT_TRUE(m_pClouds->IsEnabled());
    EXPECT_EQ(m_pClouds->m_Current.m_ui32CloudCount, kSampleClearClouds);
    ASSERT_NE(m_pClouds->GetTank(), nullptr);
    EXPECT_GT(m_pClouds->GetTank()->m_ui32Count, 0u) << "the layer drifts over the arena";
    EXPECT_EQ(ClearColour(), kSampleClearSky);
    for (uint32_t g = 0; g < kSampleGlowNodes; ++g) {
        auto* pGlow = dynamic_cast<CGlowNodeFx*>(
            CKYellowPages::GetLoadingManager()->GetObject(CGlowNodeFx::kCategory, CGlowNodeFx::kClassIndex, g));
        ASSERT_NE(pGlow, nullptr);
        ASSERT_NE(pGlow->GetTank(), nullptr);
        EXPECT_EQ(pGlow->GetTank()->m_ui32Count, 2u);
    }
}

TEST_F(SampleSky, TheStormComesWithTheLeaderOnThePatchAndGoesWhenItLeaves) {
    PlaceLeader(kOnPatch);
    Frames(0.3f);
    EXPECT_EQ(m_pCentre->GetBasePreset(), kSampleStormPreset);
    EXPECT_EQ(m_pClouds->m_Current.m_ui32CloudCount, kSampleStormClouds);
    EXPECT_EQ(ClearColour(), kSampleStormSky);
    // The patch changes the base preset in place. Were it a push, the depth would be 2 here.
    EXPECT_EQ(m_pCentre->GetStackDepth(), 1u);
    PlaceLeader(kAway);
    Frames(0.3f);
    EXPECT_EQ(m_pCentre->GetBasePreset(), kSampleClearPreset);
    EXPECT_EQ(m_pClouds->m_Current.m_ui32CloudCount, kSampleClearClouds);
    EXPECT_EQ(ClearColour(), kSampleClearSky);
}

TEST_F(SampleSky, ARequestersPushBlendsTheStormInAndItsPopBlendsItOut) {
    auto* pWeather = dynamic_cast<CKWeatherCenterInterface*>(m_pCentre);
    ASSERT_NE(pWeather, nullptr);
    // Only the address matters: it tells the centre who is asking, and the pop below must pass the
    // same one.
    int requester = 0;
    pWeather->PushPreset(kSampleStormPreset, 1.0f, &requester);
    Frames(0.5f);
    // A copy, so the checks below keep the colour of this moment, half a second into a one second
    // blend.
    const CColor midway = m_pCentre->m_pLive->m_SkyColour;
    EXPECT_LT(m_pClouds->m_fBlendProgress, 1.0f);
    EXPECT_GT(m_pClouds->m_Current.m_ui32CloudCount, kSampleClearClouds);
    EXPECT_LT(m_pClouds->m_Current.m_ui32CloudCount, kSampleStormClouds);
    // The cast keeps the lowest byte of the packed colour, which is its red: 0xFF302010 would give
    // 0x10.
    EXPECT_LT(midway.r, uint8_t(kSampleClearSky)) << "between the two skies";
    EXPECT_GT(midway.r, uint8_t(kSampleStormSky));
    // 1.2 s since the push, past the end of the 1 s blend, so the storm's values are expected
    // exactly.
    Frames(0.7f);
    EXPECT_EQ(m_pCentre->m_fBlendProgress, 1.0f);
    EXPECT_EQ(m_pClouds->m_Current.m_ui32CloudCount, kSampleStormClouds);
    EXPECT_EQ(ClearColour(), kSampleStormSky);

    // The blend out takes the same second, and is checked at the same two moments, 0.5 s and 1.2 s
    // after the call.
    pWeather->PopPreset(kSampleStormPreset, 1.0f, &requester);
    Frames(0.5f);
    EXPECT_LT(m_pClouds->m_Current.m_ui32CloudCount, kSampleStormClouds);
    EXPECT_GT(m_pCentre->m_pLive->m_SkyColour.r, uint8_t(kSampleStormSky));
    Frames(0.7f);
    EXPECT_EQ(m_pClouds->m_Current.m_ui32CloudCount, kSampleClearClouds);
    EXPECT_EQ(ClearColour(), kSampleClearSky);
    // The pushed entry has gone from the stack and the base is left alone on it.
    EXPECT_EQ(m_pCentre->GetStackDepth(), 1u);
}

}  // namespace
