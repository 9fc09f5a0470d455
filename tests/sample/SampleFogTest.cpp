// The sample level's fog with the game manager, frame by frame: the camera that holds the
// view gives the renderer its fog data, and the background manager's entries let the main
// pass draw in it; the arena's classic camera brings the cool haze, the corridor's path
// camera the warm one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cameras/service/CKSrvCamera.h"
#include "cameras/tracks/CKCameraClassicTrack2.h"
#include "cameras/tracks/CKCameraPathTrack.h"
#include "graphics/render/CBackgroundManager.h"
#include "graphics/render/CRenderer.h"
#include "graphics/render/CRenderList.h"
#include "platform/Gpu.h"
#include "platform/kit/KitDevice.h"
#include "sample/DemonstrationFixture.h"
#include "sample/content/level/SampleCameras.h"
#include "sample/content/level/SampleHeroes.h"

using namespace testdata;

namespace {

// Drawn among the main pass's opaque geometries: takes the pipeline state they draw with.
class FogProbe : public CRendable {
    K_DECLARE_CLASS_WITH(FogProbe, CRendable, CKClassIdentity::Concrete(13, 2150, "SampleFogProbe"))
public:
    static constexpr uint32_t kMainOpaqueList = 5;
    void Update(CRenderList** a_ppLists, CKTimer*, KitCamera*, int, float) override {
        a_ppLists[kMainOpaqueList]->Add(this);
    }
    void Draw(CKTimer*) override {
        platform::GpuState state;
        kitdevice::BaseState(&state);
        m_States.push_back(state);
    }
    std::vector<platform::GpuState> m_States;
};

class SampleFog : public DemonstrationTest {
protected:
    static constexpr float kDt = 0.05f;

    void SetUp() override {
        DemonstrationTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            AddSampleHeroes(a_Level);
            AddSampleCameras(a_Level, m_ui32CrateNode);
        }));
        // This fixture's game loop holds no service manager: the level's start reaches the
        // services from here, and so does the camera service's choice of its first camera.
        m_pServices->ResetToInitial();
        m_pServices->AfterLevelLoad();
        ASSERT_NE(CKSrvCamera::GetService(), nullptr);
    }

    // Steps until the camera of that class holds the view and its blend is over; false when
    // a_fSeconds ran out first.
    bool RunUntilSettledOn(uint32_t a_ui32ClassId, float a_fSeconds) {
        CKSrvCamera* pService = CKSrvCamera::GetService();
        for (int i = 0; i < int(std::lround(a_fSeconds / kDt)); ++i) {
            FrameWithSectors(kDt);
            CKObject* pCamera = pService->GetCurrentCamera();
            if (pCamera && pCamera->IsKindOf(a_ui32ClassId) && !(pService->m_ui32Flags & CKSrvCamera::kBlending))
                return true;
        }
        return false;
    }

    // The main pass's state in one frame.
    platform::GpuState MainPassState() {
        FogProbe probe;
        CRenderer* pRenderer = CRenderer::GetInstance();
        pRenderer->AddRendable(&probe);
        FrameWithSectors(kDt);
        pRenderer->RemoveRendable(&probe);
        EXPECT_EQ(probe.m_States.size(), 1u) << "drawn once in the frame";
        return probe.m_States.empty() ? platform::GpuState{} : probe.m_States.front();
    }

    static void ExpectFog(const platform::GpuState& a_State, const uint8_t a_aui8Colour[3], float a_fDensity) {
        EXPECT_TRUE(a_State.fog);
        EXPECT_EQ(a_State.fogType, platform::GpuFog::Exp);
        EXPECT_EQ(a_State.fogColour.r, a_aui8Colour[0]);
        EXPECT_EQ(a_State.fogColour.g, a_aui8Colour[1]);
        EXPECT_EQ(a_State.fogColour.b, a_aui8Colour[2]);
        EXPECT_FLOAT_EQ(a_State.fogDensity, a_fDensity);
    }
};

TEST_F(SampleFog, EverySectorsBackgroundEntryAsksForFogInTheMainPass) {
    CBackgroundManager* pBackgrounds = CRenderer::GetInstance()->GetBackgroundManager();
    ASSERT_NE(pBackgrounds, nullptr);
    ASSERT_EQ(pBackgrounds->GetEntryCount(), uint32_t(kSampleStreamedSectors + 1));
    for (int32_t k = 0; k <= kSampleStreamedSectors; ++k)
        EXPECT_EQ(pBackgrounds->GetEntry(k)->m_ui32Flags, CBackgroundEntry::kFogInMain) << "sector " << k;
}

TEST_F(SampleFog, TheArenasCameraDrawsTheSceneInItsCoolHaze) {
    ASSERT_TRUE(RunUntilSettledOn(CKCameraClassicTrack2::kClassId, 3.0f)) << "the classic camera takes the view";
    ExpectFog(MainPassState(), kSampleArenaFog, kSampleArenaFogDensity);
}

TEST_F(SampleFog, TheCorridorsCameraDrawsInTheWarmHaze) {
    ASSERT_TRUE(RunUntilSettledOn(CKCameraClassicTrack2::kClassId, 3.0f));
    // The middle of the corridor's camera sector, on the floor.
    PlaceLeader({(kSampleCorridorBox[0] + kSampleCorridorBox[3]) / 2, 0.0f,
                          (kSampleCorridorBox[2] + kSampleCorridorBox[5]) / 2});
    // The view travels there at its blend speed, the fog blending with it.
    ASSERT_TRUE(RunUntilSettledOn(CKCameraPathTrack::kClassId, 30.0f)) << "the path camera takes the view";
    ExpectFog(MainPassState(), kSampleSectorFog, kSampleSectorFogDensity);
}

}  // namespace
