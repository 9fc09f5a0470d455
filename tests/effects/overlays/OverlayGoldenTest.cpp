// The overlay effects on the real GPU (SDL offscreen, Mesa), against golden pictures: the
// screen distortion as its node plays it, centred on a scene node; the lens flare of the
// second of two plays (the first one gone); and a radial gauge at half its value. Each
// level holds the screen effects as a game level does (the distortion drawn by the
// post-rendering effect over the frame copy), and each test also measures what only the
// effect gives, so that a golden taken from a wrong picture cannot pass unseen.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "effects/overlays/CKCounterFxData.h"
#include "effects/overlays/CKCounterNodeFx.h"
#include "effects/overlays/CKDistortionFxData.h"
#include "effects/overlays/CKDistortionNodeFx.h"
#include "effects/overlays/CKLensFlareFxData.h"
#include "effects/overlays/CKLensFlareNodeFx.h"
#include "effects/service/CKSrvFx.h"
#include "graphics/GoldenFixture.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/postfx/CLensFlareFx.h"
#include "graphics/scene/CSGRootNode.h"
#include "writers/effects/OverlayRecords.h"
#include "support/gameplay/FakeCameraService.h"

namespace overlaygolden {

using namespace goldentest;

// Sprites drawn translucent and alpha blended.
constexpr uint32_t kOverlaySpriteFlags = 13u | 0x800u | (1u << 8);

int Brightness(Rgb a_Colour) { return a_Colour.r + a_Colour.g + a_Colour.b; }

int32_t FullId(const CKClassIdentity& a_Class) {
    return static_cast<int32_t>(a_Class.m_ui16Category + 64u * a_Class.m_ui16ClassIndex);
}

LevelFileWriter::ClassSpec& ClassIn(LevelFileWriter& a_Level, const CKClassIdentity& a_Class) {
    return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
}

// Appends records to a class the scene's level made already (or makes it).
void AppendTo(LevelFileWriter& a_Level, const CKClassIdentity& a_Class, const std::vector<Record>& a_Records) {
    LevelFileWriter::ClassSpec& spec = ClassIn(a_Level, a_Class);
    spec.records.insert(spec.records.end(), a_Records.begin(), a_Records.end());
    const auto ui16Count = static_cast<uint16_t>(spec.records.size());
    spec.Created(ui16Count, ui16Count);
}

class OverlayGoldenTest : public GoldenFixture {
protected:
    void SetUp() override {
        GoldenFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_Camera.m_Position = CVector3{0.0f, 0.0f, -8.0f};
        m_Camera.m_Direction = CVector3{0.0f, 0.0f, 1.0f};
        CKYellowPages::SetSrvCamera(&m_Camera);
    }
    void TearDown() override {
        CKYellowPages::SetCommonSectorScene(nullptr);
        CKYellowPages::SetSrvCamera(nullptr);
        if (m_pService) m_pService->Release();
        m_pService.reset();
        GoldenFixture::TearDown();
    }

    // The scene's level, the renderer's record listing a_Renderables, and what a_Add puts
    // in; then the effect service over the pools given.
    ::testing::AssertionResult ImportWith(const Scene& a_Scene, const std::vector<int32_t>& a_Renderables,
                                          const std::function<void(LevelFileWriter&)>& a_Add,
                                          const FxServiceSpec& a_Pools) {
        LevelFileWriter level = SceneLevelFile(a_Scene);
        RendererSpec renderer;
        renderer.rootA = Ref(class_ids::CSGRootNode, 0);
        renderer.renderables = a_Renderables;
        ClassIn(level, class_ids::CKGraphic).Existing(1).records = {GraphicRecord(renderer)};
        a_Add(level);
        m_Data.Write(LevelFileName(kLevel), level.Build());
        if (m_pLoading->ImportKLevel(kLevel) != 1)
            return ::testing::AssertionFailure() << "the level was refused: " << m_pLoading->GetLastError();
        CKYellowPages::SetCommonSectorScene(Renderer()->GetSceneRootA());
        m_pService = std::make_unique<CKSrvFx>();
        if (!scenetest::LoadRecord(m_pService.get(), RecordData(FxServiceRecord(a_Pools)), m_pLoading))
            return ::testing::AssertionFailure() << "the effect service was refused: " << LastRecordError();
        m_pService->AfterLoad(0);
        return ::testing::AssertionSuccess();
    }
    template <class T>
    T* Object(uint32_t a_ui32Instance) const {
        return dynamic_cast<T*>(m_pLoading->GetObject(T::kCategory, T::kClassIndex, a_ui32Instance));
    }
    // The effect service's frame, then the picture drawn with the same frame record.
    Picture PlayedFrame(float a_fStep) {
        m_Timer.Set(0.0f, a_fStep);
        m_Timer.m_afDelta[1] = a_fStep;
        m_pService->Update(&m_Timer);
        return Frame(&m_Timer);
    }

    testdata::FakeCameraService m_Camera;
    std::unique_ptr<CKSrvFx> m_pService;
    scenetest::TestTimer m_Timer;
};

// ---------------------------------------------------------------- distortion

// A small red box right of the middle on a green and blue checkered wall, under a
// distortion of amplitude 0.2 that its node centres on the box: the box grows into the
// grid squares about its own place (120, 60), not about the screen's middle.
TEST_F(OverlayGoldenTest, TheDistortionPlayedByItsNodeCentresOnItsSourceNode) {
    Box wall;
    wall.z = 2.0f;
    wall.hx = 6.0f, wall.hy = 5.0f, wall.hz = 0.1f;
    wall.texture = "cells";
    wall.tile = 3.0f;
    Box red;
    red.x = -2.0f;
    red.hx = red.hy = 0.4f, red.hz = 0.1f;
    red.colour = {255, 0, 0, 255};
    Scene scene;
    scene.textures = {CheckerTexture("cells", 4, {0, 200, 0, 255}, {0, 0, 200, 255})};
    scene.boxes = {wall, red};
    auto add = [](LevelFileWriter& a_Level) {
        AppendTo(a_Level, class_ids::CDistortionScreenFx, {RendableRecord(16)});
        DistortionDataSpec spec;
        spec.duration = 10.0f;
        spec.keys = {{0.0f, 0.2f}, {10.0f, 0.2f}};
        AppendTo(a_Level, class_ids::CDistortionScreenData, {DistortionDataRecord(spec)});
        PBufferSpec pbuffer;
        pbuffer.texture = "";
        AppendTo(a_Level, class_ids::CKPBuffer, {PBufferRecord(pbuffer)});
        PostRenderingSpec post;
        post.updated = Ref(class_ids::CKPBuffer, 0);
        post.drawn = Ref(class_ids::CDistortionScreenFx, 0);
        AppendTo(a_Level, class_ids::CPostRenderingFx, {PostRenderingRecord(post)});
        AppendTo(a_Level, class_ids::CKDistortionFxData,
                 {DistortionFxDataRecord(0, Ref(class_ids::CDistortionScreenData, 0))});
        AppendTo(a_Level, class_ids::CKDistortionNodeFx, {PlainFxNodeRecord(kNoRef)});
    };
    FxServiceSpec pools;
    pools.classes = {{FullId(class_ids::CKDistortionNodeFx), {{0, {Ref(class_ids::CKDistortionNodeFx, 0)}}}}};
    ASSERT_TRUE(ImportWith(scene, {Ref(class_ids::CPostRenderingFx, 0)}, add, pools));
    const Picture plain = PlayedFrame(0.0f);

    // Borrowed, centred on the box and let go, as a gameplay object plays it.
    int owner = 0;
    CKFxNodeInterface* pNode = BorrowFxNode(Object<CKDistortionFxData>(0), &owner, true);
    ASSERT_NE(pNode, nullptr);
    auto* pDistortion = dynamic_cast<CKDistortionNodeInterface*>(pNode);
    ASSERT_NE(pDistortion, nullptr);
    pDistortion->SetSourceNode(NodeOf(1), &owner);
    pNode->Release(&owner);
    const Picture distorted = PlayedFrame(0.5f);
    EXPECT_FALSE(pNode->IsIdle());
    EXPECT_TRUE(Object<CDistortionScreenFx>(0)->IsActive());

    auto isRed = [](Rgb c) { return c.r > 200 && c.g < 40 && c.b < 40; };
    EXPECT_TRUE(isRed(plain.At(120, 60)));
    EXPECT_TRUE(isRed(distorted.At(120, 60))) << "the source stays where it is";
    for (auto [x, y] : {std::pair{104, 60}, std::pair{136, 60}, std::pair{120, 46}, std::pair{120, 74}}) {
        EXPECT_FALSE(isRed(plain.At(x, y))) << x << "," << y;
        EXPECT_TRUE(isRed(distorted.At(x, y))) << x << "," << y << " shows the source's red";
    }
    // The red spreads about the box, not about the middle of the screen.
    double fSum = 0, fX = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (isRed(distorted.At(x, y))) fSum += 1, fX += x + 0.5;
    ASSERT_GT(fSum, 0.0);
    EXPECT_NEAR(fX / fSum, 120.0, 6.0);
    EXPECT_FALSE(isRed(distorted.At(80, 60)));
    EXPECT_TRUE(testsupport::MatchesGolden("effects", "overlay_distortion_on_source", kWidth, kHeight,
                                           distorted.pixels.data(), kTolerance, false, kAllowedPixels));
}

// ---------------------------------------------------------------- lens flare

// Two lens-flare data, each a single soft sprite on its light: the first's light low on
// the left (drawn at (48, 84)), the second's high on the right (120, 44). Both are played,
// one after the other: only the second's flare is on the screen.
TEST_F(OverlayGoldenTest, OnlyTheLensFlarePlayedLastIsDrawn) {
    Box grey;
    grey.x = 3.0f, grey.y = 1.8f;
    grey.hx = grey.hy = 0.5f;
    grey.colour = {120, 120, 120, 255};
    Scene scene;
    scene.textures = {BlobTexture("flare", 32)};
    scene.boxes = {grey};
    auto flare = [](float a_fX, float a_fY) {
        LensFlareDataSpec spec;
        spec.du = spec.dv = 1.0f;
        spec.position = {a_fX, a_fY, 2.0f};
        spec.elements = {{1.0f, 0.3f, 0, 0, {255, 250, 220, 0}, 0}};
        return LensFlareDataRecord(spec);
    };
    auto add = [&](LevelFileWriter& a_Level) {
        AppendTo(a_Level, class_ids::CLensFlareFx, {RendableRecord(16)});
        AppendTo(a_Level, class_ids::CLensFlareData, {flare(2.0f, -1.5f), flare(-2.5f, 1.0f)});
        AppendTo(a_Level, class_ids::CKLensFlareFxData,
                 {LensFlareFxDataRecord(0, Ref(class_ids::CLensFlareData, 0)),
                  LensFlareFxDataRecord(0, Ref(class_ids::CLensFlareData, 1))});
        AppendTo(a_Level, class_ids::CKLensFlareNodeFx, {PlainFxNodeRecord(kNoRef), PlainFxNodeRecord(kNoRef)});
    };
    FxServiceSpec pools;
    pools.classes = {{FullId(class_ids::CKLensFlareNodeFx),
                      {{0, {Ref(class_ids::CKLensFlareNodeFx, 0), Ref(class_ids::CKLensFlareNodeFx, 1)}}}}};
    ASSERT_TRUE(ImportWith(scene, {Ref(class_ids::CLensFlareFx, 0)}, add, pools));
    ASSERT_NE(Object<CLensFlareData>(0)->m_pTexture, nullptr) << "the sprite's picture from the level";

    EXPECT_EQ(Object<CKLensFlareFxData>(0)->HandleMessage(0x1B00, nullptr), 0);
    const Picture first = PlayedFrame(0.1f);
    EXPECT_EQ(Object<CKLensFlareFxData>(1)->HandleMessage(0x1B00, nullptr), 0);
    const Picture second = PlayedFrame(0.1f);
    EXPECT_TRUE(Object<CKLensFlareNodeFx>(0)->IsIdle()) << "the first flare's node gave way";
    EXPECT_FALSE(Object<CKLensFlareNodeFx>(1)->IsIdle());

    EXPECT_GT(Brightness(first.At(48, 84)), Brightness(kClear) + 300) << "the first flare on its light";
    EXPECT_TRUE(first.Is(120, 44, kClear));
    EXPECT_GT(Brightness(second.At(120, 44)), Brightness(kClear) + 300) << "the second flare on its light";
    EXPECT_TRUE(second.Is(48, 84, kClear)) << "and the first no more";
    EXPECT_TRUE(second.Is(20, 24, {120, 120, 120}));
    EXPECT_TRUE(testsupport::MatchesGolden("effects", "overlay_lens_flare_second_play", kWidth, kHeight,
                                           second.pixels.data(), kTolerance, false, kAllowedPixels));
}

// ---------------------------------------------------------------- radial gauge

// A gauge at half its value in front of a grey wall: a pie coloured by its curve (red at
// empty, green at full: olive at a half) filling the left half of the disc, from the
// bottom up to the top, under the ring of its quad's picture.
TEST_F(OverlayGoldenTest, ARadialGaugeAtAHalfFillsTheLeftHalfOfItsDisc) {
    Box wall;
    wall.z = 3.0f;
    wall.hx = 8.0f, wall.hy = 6.0f, wall.hz = 0.1f;
    wall.colour = {90, 90, 100, 255};
    Scene scene;
    scene.textures = {AimTexture("ring", 64)};
    scene.boxes = {wall};
    auto add = [](LevelFileWriter& a_Level) {
        const uint32_t ui32Geometry = static_cast<uint32_t>(ClassIn(a_Level, class_ids::CGeometry).records.size());
        const uint32_t ui32Material = static_cast<uint32_t>(ClassIn(a_Level, class_ids::CMaterial).records.size());
        const uint32_t ui32Node = static_cast<uint32_t>(ClassIn(a_Level, class_ids::CNode).records.size());
        GeometrySpec pie, quad;
        pie.flags = quad.flags = kOverlaySpriteFlags;
        pie.nextGeometry = Ref(class_ids::CGeometry, ui32Geometry + 1);
        pie.material = Ref(class_ids::CMaterial, ui32Material);
        quad.material = Ref(class_ids::CMaterial, ui32Material + 1);
        pie.atomic = StandaloneAtomic(GaugePieGeometry(49));
        quad.atomic = StandaloneAtomic(GaugeQuadGeometry(""));
        AppendTo(a_Level, class_ids::CGeometry, {GeometryRecord(pie), GeometryRecord(quad)});
        MaterialSpec pieMaterial, quadMaterial;
        pieMaterial.geometry = Ref(class_ids::CGeometry, ui32Geometry);
        quadMaterial.geometry = Ref(class_ids::CGeometry, ui32Geometry + 1);
        AppendTo(a_Level, class_ids::CMaterial, {MaterialRecord(pieMaterial), MaterialRecord(quadMaterial)});
        // Out of the scene until the gauge plays.
        NodeSpec gauge;
        gauge.flags = 0x4;
        gauge.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry);
        AppendTo(a_Level, class_ids::CNode, {NodeRecord(gauge)});
        CounterNodeSpec node;
        node.gauge = Ref(class_ids::CNode, ui32Node);
        node.textureA = "ring";
        AppendTo(a_Level, class_ids::CKCounterNodeFx, {CounterNodeRecord(node)});
        CounterFxDataSpec data;
        data.maximum = 6.0f;
        data.fadeIn = 0.0f;
        data.baseScale = 2.0f;
        data.colourKeys = {{0.0f, {255, 0, 0, 255}}, {1.0f, {0, 255, 0, 255}}};
        AppendTo(a_Level, class_ids::CKCounterFxData, {CounterFxDataRecord(data)});
    };
    FxServiceSpec pools;
    pools.classes = {{FullId(class_ids::CKCounterNodeFx), {{0, {Ref(class_ids::CKCounterNodeFx, 0)}}}}};
    ASSERT_TRUE(ImportWith(scene, {}, add, pools));
    const Picture empty = PlayedFrame(0.0f);
    CKCounterFxData* pData = Object<CKCounterFxData>(0);
    pData->SetValue(3.0f);
    pData->Spawn();
    ASSERT_TRUE(pData->HasNode());
    const Picture half = PlayedFrame(0.1f);

    // At depth 8 the disc's radius of 2 is 40 pixels about the middle; the ring lies at 32.
    const Rgb olive{127, 127, 0};
    for (auto [x, y] : {std::pair{65, 50}, std::pair{65, 70}, std::pair{70, 35}, std::pair{58, 66}}) {
        EXPECT_TRUE(half.Is(x, y, olive, 6)) << "the filled half";
        EXPECT_TRUE(half.Is(160 - x, y, empty.At(160 - x, y), 3)) << "the empty half shows the wall";
    }
    EXPECT_TRUE(half.Is(80, 60 - 32, {255, 70, 50}, 30)) << "the ring at the top";
    EXPECT_TRUE(half.Is(80 + 32, 60, {255, 70, 50}, 30)) << "the ring on the empty side";
    EXPECT_TRUE(half.Is(5, 5, empty.At(5, 5), 3)) << "nothing outside the disc";
    EXPECT_TRUE(testsupport::MatchesGolden("effects", "overlay_radial_gauge_half", kWidth, kHeight,
                                           half.pixels.data(), kTolerance, false, kAllowedPixels));
}

}  // namespace overlaygolden
