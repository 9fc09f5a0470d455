// The camera service's fog as the renderer draws it on the real GPU (SDL offscreen, Mesa):
// a floor and two red boxes, one near and one far, loaded from a level that also holds a
// fixed camera with a sky-blue fog data and the background manager's entry asking for fog
// in the main pass. The boxes draw unlit, so each pixel is the box colour mixed toward the
// fog colour by exp(-density x depth); the tests check those pixels against the formula
// and the whole frame against a golden picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "BlendFixture.h"
#include "cameras/camera/CKCameraBase.h"
#include "cameras/camera/CKCameraFogDatas.h"
#include "cameras/service/CKSrvCamera.h"
#include "cameras/tracks/CKCameraRigidTrack.h"
#include "graphics/GoldenFixture.h"
#include "graphics/render/CBackgroundManager.h"
#include "writers/cameras/CameraRecords.h"
#include "writers/cameras/TrackRecords.h"

namespace {

using namespace goldentest;
using namespace testdata;

constexpr Rgb kBoxColour{220, 40, 40};
constexpr Rgb kSkyFog{60, 160, 230};
constexpr float kSkyFogDensity = 0.04f;

// The camera sits at z = -8; the boxes' front faces face it squarely, so each face lies at
// one depth.
constexpr float kNearFaceDepth = 9.5f;
constexpr float kFarFaceDepth = 47.5f;
// Where the faces show in the 160 x 120 frame (+x is drawn on the left).
constexpr int kNearX = 48, kNearY = 62;
constexpr int kFarX = 100, kFarY = 40;

// The frame's scene: a long grey floor, a small box near on the left, a big one far on the
// right, both standing on the floor.
Scene FogScene() {
    Box floor;
    floor.y = -1.6f, floor.z = 25.0f;
    floor.hx = 12.0f, floor.hy = 0.1f, floor.hz = 30.0f;
    floor.colour = {200, 200, 200, 255};
    Box nearBox;
    nearBox.x = 2.0f, nearBox.y = -0.5f, nearBox.z = kNearFaceDepth - 8.0f + 0.5f;
    nearBox.hx = nearBox.hy = 1.0f, nearBox.hz = 0.5f;
    nearBox.colour = {uint8_t(kBoxColour.r), uint8_t(kBoxColour.g), uint8_t(kBoxColour.b), 255};
    Box farBox = nearBox;
    farBox.x = -6.0f, farBox.y = 4.5f, farBox.z = kFarFaceDepth - 8.0f + 0.5f;
    farBox.hx = farBox.hy = 6.0f;
    Scene scene;
    scene.boxes = {floor, nearBox, farBox};
    return scene;
}

// The box colour behind a_fDepth units of exponential fog.
Rgb Fogged(Rgb a_Fog, float a_fDensity, float a_fDepth) {
    const double f = std::exp(-double(a_fDensity) * a_fDepth);
    auto mix = [f](int a_iFog, int a_iBox) { return int(std::lround(a_iFog + (a_iBox - a_iFog) * f)); };
    return {mix(a_Fog.r, kBoxColour.r), mix(a_Fog.g, kBoxColour.g), mix(a_Fog.b, kBoxColour.b)};
}

// What the camera service holds when the frame is drawn.
enum class ServiceState {
    kCameraWithFog,   // the fixed camera with the sky fog is current
    kNoCamera,        // no current camera: the service answers the default fog
    kHalfWayToFog,    // half way through a blend from a camera without fog data to it
};

struct FogCase {
    const char* name;
    ServiceState state;
    uint32_t entryFlags;  // the background manager's entry
    Rgb fog;              // the main pass's fog colour the frame should show
    float density;        // and its density; 0: no fog
    const char* golden;   // null: no picture of its own
};

void PrintTo(const FogCase& a_Case, std::ostream* a_pOut) { *a_pOut << a_Case.name; }

const FogCase kCases[] = {
    {"CameraFog", ServiceState::kCameraWithFog, CBackgroundEntry::kFogInMain, kSkyFog, kSkyFogDensity,
     "camera_fog_sky"},
    // White at density 0.01, as without a camera service.
    {"DefaultFogWithoutACamera", ServiceState::kNoCamera, CBackgroundEntry::kFogInMain, {255, 255, 255}, 0.01f,
     "camera_fog_default"},
    // The colours half way and truncated (157.5, 207.5, 242.5); the density half way too.
    {"HalfWayThroughABlend", ServiceState::kHalfWayToFog, CBackgroundEntry::kFogInMain, {157, 207, 242}, 0.025f,
     "camera_fog_half_blend"},
    // The camera's fog stays out of a main pass whose entry does not ask for it.
    {"NoFogWhenOnlyTheBackgroundAsks", ServiceState::kCameraWithFog, CBackgroundEntry::kFogInBackground, kBoxColour,
     0.0f, nullptr},
    {"NoMainFogWithABlendedFogDistance", ServiceState::kCameraWithFog,
     CBackgroundEntry::kFogInMain | CBackgroundEntry::kBlendedFogDistance, kBoxColour, 0.0f, nullptr},
};

class CameraFogPicture : public GoldenFixture, public testing::WithParamInterface<FogCase> {
protected:
    void SetUp() override {
        GoldenFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_Service.emplace();  // in the directory of managers while it lives
    }
    void TearDown() override {
        if (m_Service) {
            m_Service->m_pCurrentCamera = m_Service->m_pPreviousCamera = nullptr;
            m_Service.reset();
        }
        GoldenFixture::TearDown();
    }

    // The scene's level with the fog data, the fixed camera carrying it, and the background
    // manager (listed among the renderer's renderables) with one entry of these flags.
    testing::AssertionResult ImportWithFog(uint32_t a_ui32EntryFlags) {
        LevelFileWriter level = SceneLevelFile(FogScene());
        auto classOf = [&level](const CKClassIdentity& c) -> LevelFileWriter::ClassSpec& {
            return level.Class(c.m_ui16Category, c.m_ui16ClassIndex);
        };
        FogDatasSpec fog;
        fog.colour1 = {uint8_t(kSkyFog.r), uint8_t(kSkyFog.g), uint8_t(kSkyFog.b), 255};
        fog.value1 = 20.0f;
        fog.value2 = kSkyFogDensity;
        fog.colour2 = {90, 90, 90, 255};  // the second pass's: must not show in the main pass
        classOf(class_ids::CKCameraFogDatas).Created(1, 1).records = {FogDatasRecord(fog)};
        FixTrackSpec camera;
        camera.camera.fogDatas = Ref(class_ids::CKCameraFogDatas, 0);
        classOf(class_ids::CKCameraFixTrack).Created(1, 1).records = {FixTrackRecord(camera)};
        BackgroundEntrySpec entry;
        entry.flags = a_ui32EntryFlags;
        classOf(class_ids::CBackgroundManager).Existing(1).records = {BackgroundManagerRecord({entry})};
        RendererSpec renderer;
        renderer.rootA = Ref(class_ids::CSGRootNode, 0);
        renderer.renderables = {Ref(class_ids::CBackgroundManager, 0)};
        classOf(class_ids::CKGraphic).records = {GraphicRecord(renderer)};

        m_Data.Write(LevelFileName(kLevel), level.Build());
        if (m_pLoading->ImportKLevel(kLevel) != 1)
            return testing::AssertionFailure() << "the level was refused: " << m_pLoading->GetLastError();
        m_pCamera = dynamic_cast<CKCameraBase*>(m_pLoading->GetObject(
            class_ids::CKCameraFixTrack.m_ui16Category, class_ids::CKCameraFixTrack.m_ui16ClassIndex, 0));
        if (!m_pCamera || !m_pCamera->m_pFogDatas)
            return testing::AssertionFailure() << "the camera or its fog data did not load";
        if (Renderer()->GetBackgroundManager()->GetEntryCount() != 1)
            return testing::AssertionFailure() << "the background manager has no entry";
        return testing::AssertionSuccess();
    }

    void Prepare(ServiceState a_eState) {
        CKSrvCamera& s = *m_Service;
        switch (a_eState) {
            case ServiceState::kCameraWithFog: s.m_pCurrentCamera = m_pCamera; break;
            case ServiceState::kNoCamera: break;
            case ServiceState::kHalfWayToFog:
                s.m_pPreviousCamera = &m_NoFogCamera;
                s.m_pCurrentCamera = m_pCamera;
                s.m_ui32Flags |= CKSrvCamera::kBlending;
                s.m_fBlendDuration = 2.0f;
                s.m_fBlendElapsed = 0.0f;
                s.StartFogBlend(false);
                s.m_fBlendElapsed = 1.0f;
                s.UpdateFogBlend(1.0f);
                break;
        }
    }

    std::optional<CKSrvCamera> m_Service;
    CKCameraBase* m_pCamera = nullptr;
    blendtest::TestCamera m_NoFogCamera;  // no fog data
};

TEST_P(CameraFogPicture, TheMainPassFadesTheBoxesTowardTheServicesFog) {
    const FogCase& c = GetParam();
    ASSERT_TRUE(ImportWithFog(c.entryFlags));
    Prepare(c.state);
    const Picture picture = Frame();

    auto expected = [&c](float a_fDepth) { return c.density > 0 ? Fogged(c.fog, c.density, a_fDepth) : kBoxColour; };
    const Rgb nearColour = expected(kNearFaceDepth), farColour = expected(kFarFaceDepth);
    EXPECT_TRUE(picture.Is(kNearX, kNearY, nearColour)) << "the near box";
    EXPECT_TRUE(picture.Is(kFarX, kFarY, farColour)) << "the far box";
    EXPECT_TRUE(picture.Is(2, 2, kClear)) << "the fog does not touch the cleared sky";
    if (c.density > 0) {
        // The far box lies deeper in the fog than the near one.
        auto toFog = [&c](Rgb a_Colour) {
            return std::abs(a_Colour.r - c.fog.r) + std::abs(a_Colour.g - c.fog.g) + std::abs(a_Colour.b - c.fog.b);
        };
        EXPECT_LT(toFog(picture.At(kFarX, kFarY)), toFog(picture.At(kNearX, kNearY)));
    }
    if (c.golden)
        EXPECT_TRUE(testsupport::MatchesGolden("cameras", c.golden, kWidth, kHeight, picture.pixels.data(), kTolerance,
                                               false, kAllowedPixels));
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraFogPicture, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FogCase>& a_Info) { return std::string(a_Info.param.name); });

}  // namespace
