// The screen effects as their nodes play them, drawn on the real GPU (SDL offscreen, Mesa)
// against golden pictures: the screen filter's tint and a flash sprite over the game (the
// billboards drawn through the real 2D toolkit the way the interface draws its pictures),
// and the HDR glow and the blur on the post-rendering chain of a level. Each test also
// measures what only the effect gives the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/objects/CKClassRegistry.h"
#include "effects/FxTestClasses.h"
#include "effects/interfaces/CKBillboard2dInterface.h"
#include "effects/screen/CKBlurFxData.h"
#include "effects/screen/CKBlurNodeFx.h"
#include "effects/screen/CKFilterFxData.h"
#include "effects/screen/CKFilterNode2dFx.h"
#include "effects/screen/CKFlashFxData.h"
#include "effects/screen/CKFlashNode2dFx.h"
#include "effects/screen/CKHDRFxData.h"
#include "effects/screen/CKHDRNodeFx.h"
#include "effects/service/CKSrvFx.h"
#include "graphics/GoldenFixture.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/postfx/CBlurData.h"
#include "graphics/postfx/CHDRData.h"
#include "graphics/postfx/CKPBuffer.h"
#include "graphics/postfx/CPostRenderingFx.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/2d/KitToolkit2d.h"
#include "platform/kit/textures/KitTexture.h"
#include "support/core/MapResolver.h"
#include "writers/effects/ScreenFxRecords.h"
#include "support/core/RecordingManager2d.h"
#include "support/effects/RecordingBillboard.h"

namespace screenfxgolden {

using namespace goldentest;

// A picture over the game as the interface draws one: a unit square about its centre,
// scaled to its size in screen fractions, turned, filled with its brush in its blend mode.
class GoldenBillboard : public testdata::RecordingBillboard {
    // The class id belongs to this test class alone, while the recording base still keeps what the
    // nodes set, so Draw works from the same fields that the nodes write.
    K_DECLARE_CLASS_WITH(GoldenBillboard, RecordingBillboard, CKClassIdentity::Concrete(12, 2531, "GoldenBillboard"))
public:
    // Starts as a full-screen white layer in alpha blending: centre 0.5, size 1. The brush and
    // path must exist before the body runs, because the final RebuildBrush call writes to the
    // brush.
    GoldenBillboard() : m_pBrush(Brush2dCreate()), m_pShape(Path2dCreate()) {
        m_afCentre[0] = m_afCentre[1] = 0.5f;
        m_afSize[0] = m_afSize[1] = 1.0f;
        m_Colour = CColor{255, 255, 255, 255};
        m_ui8BlendMode = 1;
        Path2dSetNodeCount(m_pShape, 4);
        static const float s_aafCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        // Each node carries the outward normal of the edge that ends at it: corner 0 closes the
        // left side, so its normal is (-1, 0), and corner 1 ends the bottom side with (0, -1).
        // Keep this table in step with the corner order.
        static const float s_aafNormals[4][2] = {{-1.0f, 0.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
        for (uint32_t i = 0; i < 4; ++i) {
            Path2dNode& node = m_pShape->m_pNodes[i];
            node.m_ui32Kind = i == 0 ? PATH2D_MOVE : PATH2D_LINE;
            node.m_fX = s_aafCorners[i][0];
            node.m_fY = s_aafCorners[i][1];
            node.m_fNormalX = s_aafNormals[i][0];
            node.m_fNormalY = s_aafNormals[i][1];
            // The sides are one unit long, so corner i lies i units along the outline from the
            // first one.
            node.m_fLength = float(i);
        }
        m_pShape->m_bClosed = 1;
        RebuildBrush();
    }
    ~GoldenBillboard() override {
        Brush2dDestroy(m_pBrush);
        Path2dDestroy(m_pShape);
    }

    // The brush takes one colour for each corner; giving the same one to all four makes the fill
    // flat, with the alpha carried along for the blend modes that use it.
    void SetBrushColour(const CColor& a_Colour) override {
        RecordingBillboard::SetBrushColour(a_Colour);
        uint8_t aui8Corners[4][4];
        for (auto& corner : aui8Corners) corner[0] = a_Colour.r, corner[1] = a_Colour.g, corner[2] = a_Colour.b, corner[3] = a_Colour.a;
        Brush2dSetColours(m_pBrush, aui8Corners);
    }
    void SetBrushTexture(KitTexture* a_pTexture) override {
        RecordingBillboard::SetBrushTexture(a_pTexture);
        // Comparing with the brush's own pointer keeps a repeated call from adding another
        // reference to the same texture. For a new texture the reference is taken before the brush
        // receives it; null takes none, and RebuildBrush then turns texturing off.
        if (a_pTexture == m_pBrush->m_pTexture) return;
        if (a_pTexture) KitTextureAddRef(a_pTexture);
        Brush2dSetTexture(m_pBrush, a_pTexture);
        RebuildBrush();
    }
    // Answers from the brush itself, so a caller sees the texture that Draw will really use.
    KitTexture* GetBrushTexture() const override { return m_pBrush->m_pTexture; }
    void RebuildBrush() override {
        RecordingBillboard::RebuildBrush();
        // The 2D view has y pointing up while v runs down the picture, so the lower corners take v
        // = 1 and the upper ones v = 0. Without the swap the pictures would stand on their heads.
        static const float s_aafUVs[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
        Brush2dSetUVs(m_pBrush, s_aafUVs);
        // The flag has to follow the texture both ways, since a brush can lose its texture as well
        // as gain one.
        if (m_pBrush->m_pTexture)
            m_pBrush->m_ui32Flags |= BRUSH2D_TEXTURED;
        else
            m_pBrush->m_ui32Flags &= ~BRUSH2D_TEXTURED;
    }

    // In the 2D view: x from 0 to the aspect, y from 0 to 1.
    void Draw(float a_fAspect) const {
        // Source and destination factors indexed by blend mode: 0 replaces the picture, 1 blends
        // by alpha, 2 adds the source scaled by its alpha, 3 darkens by the source colour. The
        // filter test uses 1 and the flash test 2.
        static const EKitBlend s_aBlends[4][2] = {{KIT_BLEND_ONE, KIT_BLEND_ZERO},
                                                  {KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA},
                                                  {KIT_BLEND_SRCALPHA, KIT_BLEND_ONE},
                                                  {KIT_BLEND_ZERO, KIT_BLEND_INVSRCCOLOR}};
        Kit2dToolkit* pToolkit = Kit2dGet();
        // A mode past the end of the table falls back to alpha blending instead of reading outside
        // it.
        const uint8_t ui8Mode = m_ui8BlendMode < 4 ? m_ui8BlendMode : 1;
        pToolkit->SetBlend(s_aBlends[ui8Mode][0], s_aBlends[ui8Mode][1]);
        pToolkit->Push();
        // Positions and sizes are screen fractions but the view is as wide as the aspect, so x is
        // multiplied by it and y is not. With an aspect of 4/3, a centre of 0.3 lands at x = 0.4,
        // and a width of 0.25 becomes 1/3, the same as a height of 1/3. The centre is set before
        // the scale so that the size does not move it.
        pToolkit->Translate(a_fAspect * m_afCentre[0], m_afCentre[1]);
        pToolkit->Scale(a_fAspect * m_afSize[0], m_afSize[1]);
        pToolkit->Rotate(m_fRotation);
        pToolkit->FillPath(m_pShape, m_pBrush);
        pToolkit->Pop();
        // The toolkit's blend state outlives Pop, so alpha blending is put back for whatever is
        // drawn next.
        pToolkit->SetBlend(s_aBlends[1][0], s_aBlends[1][1]);
    }

    Brush2d* m_pBrush;
    Path2d* m_pShape;
};

// The renderer's 2D manager while these tests run: its overlay scene holds the nodes'
// billboards, drawn at the end of the overlay pass on the display's 2D camera.
class GoldenManager2d : public CKObject, public testdata::RecordingManager2d {
    // It carries the identity of the engine's 2D manager, which lets the fixture's class override
    // put it in that manager's place.
    K_DECLARE_CLASS_WITH(GoldenManager2d, CKObject, class_ids::CManager2d)
public:
    // The overlay pointer refers to a member, so it stays valid for as long as the manager lives.
    GoldenManager2d() { m_pOverlay = &m_Scene; }
    void Shutdown() override {
        RecordingManager2d::Shutdown();
        // Closes the toolkit only if this manager opened it; clearing the flag makes a second
        // Shutdown harmless.
        if (m_bOpened) Kit2dClose();
        m_bOpened = false;
    }
    // Gives false while the renderer, its display or the 2D camera is absent. The toolkit is
    // opened once, on the first call that finds a camera; later calls just renew the camera and
    // the view, which spans 0 to the aspect by 0 to 1, the space Draw places its billboards in.
    bool RefreshViewport() override {
        RecordingManager2d::RefreshViewport();
        CRenderer* pRenderer = CRenderer::GetInstance();
        CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr;
        KitCamera* pCamera = pDisplay ? pDisplay->Get2DCamera() : nullptr;
        if (!pCamera) return false;
        if (!m_bOpened) m_bOpened = Kit2dOpen(pCamera);
        m_fAspect = pDisplay->GetAspect().m_fFrameAspect;
        Kit2dGet()->SetCamera(pCamera);
        Kit2dGet()->SetViewWindow(Kit2dView{0.0f, 0.0f, m_fAspect, 1.0f});
        return true;
    }
    // Draws in the order of the scene's list, so a later billboard lies over an earlier one, and
    // passes over objects of other classes. The aspect is the one stored by the last
    // RefreshViewport that found a camera.
    void Render(CKTimer* a_pFrame) override {
        RecordingManager2d::Render(a_pFrame);
        for (CKObject* pObject : m_Scene.m_Objects)
            if (auto* pBoard = dynamic_cast<GoldenBillboard*>(pObject)) pBoard->Draw(m_fAspect);
    }

    testdata::RecordingScene2d m_Scene;
    bool m_bOpened = false;
};

// The plain sum of the channels, from 0 to 765 for 8-bit colours, so a gain of 25 means about 8
// per channel.
int Brightness(Rgb a_Colour) { return a_Colour.r + a_Colour.g + a_Colour.b; }

class ScreenFxGolden : public GoldenFixture {
protected:
    // Numbers under which the resolver finds the fixture's objects. The two billboards take 800
    // and 801, the nodes 810 to 813, and the level's glow and blur records 900 to 902 and 910; the
    // ranges must not overlap.
    enum ScreenRef : int32_t { REF_BOARD = 800, REF_FILTER = 810, REF_FLASH, REF_BLUR_NODE, REF_HDR_NODE };

    void SetUp() override {
        GoldenFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so it has to
        // be checked here before the engine is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Without the override in place no billboard would reach the picture, and the tests would
        // fail far from the cause.
        ASSERT_NE(dynamic_cast<GoldenManager2d*>(CKYellowPages::GetManager2d()), nullptr);
    }
    void TearDown() override {
        // Nothing was added to the renderer unless the level was imported. The service stops its
        // nodes and the chain leaves the renderer before the base fixture takes the rest down.
        if (m_bLoaded) {
            m_Service.StopRunning();
            Renderer()->RemoveRendable(Post());
        }
        GoldenFixture::TearDown();
    }

    // The scene with the post-rendering chain of a level: a frame copy, the effect, its
    // glow records (a target, the HDR node's stack and default records) and a blur record;
    // then the effect service with one node of each class, the billboards in its 2D nodes.
    void ImportWithScreenFx(const Scene& a_Scene, const HDRDataSpec& a_Glow, const BlurDataSpec& a_Blur) {
        LevelFileWriter level = SceneLevelFile(a_Scene);
        auto classOf = [&level](const CKClassIdentity& c) -> LevelFileWriter::ClassSpec& {
            return level.Class(c.m_ui16Category, c.m_ui16ClassIndex);
        };
        PBufferSpec copy;
        copy.texture = "";
        classOf(class_ids::CKPBuffer).Created(1, 1).records = {PBufferRecord(copy)};
        PostRenderingSpec post;
        // The chain refers to the frame copy by class and instance, so this 0 is the first and
        // only CKPBuffer of the level.
        post.updated = Ref(class_ids::CKPBuffer, 0);
        post.blurLevel = 0;
        classOf(class_ids::CPostRenderingFx).Created(1, 1).records = {PostRenderingRecord(post)};
        HDRDataSpec off;
        off.alpha = 0.0f;
        // The order matters: instance 0 is the glow a test asks for, 1 the node's stack record and
        // 2 its default record. The last two start at alpha 0, so no glow shows until a request is
        // played.
        classOf(class_ids::CHDRData).Created(3, 3).records = {HDRDataRecord(a_Glow), HDRDataRecord(off), HDRDataRecord(off)};
        classOf(class_ids::CBlurData).Created(1, 1).records = {BlurDataRecord(a_Blur)};
        m_Data.Write(LevelFileName(kLevel), level.Build());
        ASSERT_EQ(m_pLoading->ImportKLevel(kLevel), 1) << m_pLoading->GetLastError();
        // Set as soon as the import succeeds, so that TearDown undoes it even when a later
        // assertion here fails.
        m_bLoaded = true;
        ASSERT_NE(Post(), nullptr);
        Renderer()->AddRendable(Post());

        // The records below name their objects by number, so the resolver must know them all
        // before the first record is loaded.
        for (int i = 0; i < 2; ++i) m_Resolver.m_Objects[REF_BOARD + i] = &m_Boards[i];
        m_Resolver.m_Objects[REF_FILTER] = &m_Filter;
        m_Resolver.m_Objects[REF_FLASH] = &m_Flash;
        m_Resolver.m_Objects[REF_BLUR_NODE] = &m_Blur;
        m_Resolver.m_Objects[REF_HDR_NODE] = &m_HDR;
        for (uint32_t i = 0; i < 3; ++i) m_Resolver.m_Objects[900 + int32_t(i)] = LevelObject<CHDRData>(i);
        m_Resolver.m_Objects[910] = LevelObject<CBlurData>(0);
        // These nodes need no more than the common prefix, which names their billboard or kNoRef.
        // The assertion leaves the lambda only; the tests catch a failure by wrapping the whole
        // import in ASSERT_NO_FATAL_FAILURE.
        auto node = [this](CKObject& a_Node, int32_t a_i32Object) {
            ByteWriter out;
            WriteFxNodePrefix(out, a_i32Object);
            ASSERT_TRUE(scenetest::LoadRecord(&a_Node, out.bytes, &m_Resolver)) << LastRecordError();
        };
        node(m_Filter, REF_BOARD);
        node(m_Flash, REF_BOARD + 1);
        node(m_Blur, kNoRef);
        // 901 and 902 are level instances 1 and 2, the stack and default records; 900, the target,
        // is left for the test's own data to name.
        ASSERT_TRUE(scenetest::LoadRecord(&m_HDR, RecordData(HDRNodeRecord(901, 902)), &m_Resolver)) << LastRecordError();
        m_HDR.AfterLoad(0);
        FxServiceSpec service;
        // Node lists are keyed by class id, which is how a data being played can reach a node of
        // its kind. The HDR node is listed among the globals instead.
        service.classes = {{int32_t(CKFilterNode2dFx::kClassId), {{0, {REF_FILTER}}}},
                           {int32_t(CKFlashNode2dFx::kClassId), {{0, {REF_FLASH}}}},
                           {int32_t(CKBlurNodeFx::kClassId), {{0, {REF_BLUR_NODE}}}}};
        service.globals = {REF_HDR_NODE};
        // Loaded last, because its record refers to the nodes prepared above.
        ASSERT_TRUE(scenetest::LoadRecord(&m_Service, RecordData(FxServiceRecord(service)), &m_Resolver)) << LastRecordError();
        m_Service.AfterLoad(0);
    }

    // The cast is unchecked: category and index both come from T, so the object found is expected
    // to be of that class. The instance counts from 0 in the order of the records written to the
    // level.
    template <class T>
    T* LevelObject(uint32_t a_ui32Instance) const {
        return static_cast<T*>(m_pLoading->GetObject(T::kCategory, T::kClassIndex, a_ui32Instance));
    }
    CPostRenderingFx* Post() const { return LevelObject<CPostRenderingFx>(0); }
    template <class T>
    void LoadData(T& a_Data, const Record& a_Record) {
        // A failed load returns from this helper alone and skips AfterLoad, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(scenetest::LoadRecord(&a_Data, RecordData(a_Record), &m_Resolver)) << LastRecordError();
        a_Data.AfterLoad(0);
    }
    // The effect service's frame, then the picture.
    Picture EffectFrame(float a_fDelta = 0.1f) {
        // The service is updated before the frame is drawn, so a message sent just before this
        // call already shows in the picture returned.
        m_Timer.Set(0.0f, a_fDelta);
        m_Service.Update(&m_Timer);
        return Frame(&m_Timer);
    }
    static testing::AssertionResult ScreenGolden(const Picture& a_Picture, const char* a_szName) {
        return testsupport::MatchesGolden("effects", a_szName, kWidth, kHeight, a_Picture.pixels.data(), kTolerance,
                                          false, kAllowedPixels);
    }

    // As a member it is in force from the fixture's construction, before SetUp starts the engine
    // and the 2D manager is created.
    testdata::ScopedClassOverride m_Manager2d = testdata::OverrideClass<GoldenManager2d>();
    CKSrvFx m_Service;
    CKFilterNode2dFx m_Filter;
    CKFlashNode2dFx m_Flash;
    CKBlurNodeFx m_Blur;
    CKHDRNodeFx m_HDR;
    // The first belongs to the filter node, the second to the flash node.
    GoldenBillboard m_Boards[2];
    testdata::MapResolver m_Resolver;
    scenetest::TestTimer m_Timer;
    bool m_bLoaded = false;
};

// A white box in the middle of the dark clear colour.
Scene WhiteBoxScene(float a_fHalf) {
    Box white;
    white.hx = white.hy = a_fHalf;
    Scene scene;
    scene.boxes = {white};
    return scene;
}

// An orange tint at half alpha over the whole picture, alpha blended: every pixel moves half
// way to orange, the box and the background alike.
TEST_F(ScreenFxGolden, TheFilterTintsTheWholePicture) {
    ASSERT_NO_FATAL_FAILURE(ImportWithScreenFx(WhiteBoxScene(1.0f), HDRDataSpec{}, BlurDataSpec{}));
    // Taken before anything is played, as the baseline that shows the chain and the idle nodes
    // leave the picture alone.
    const Picture plain = EffectFrame();
    FilterDataSpec spec;
    spec.colourRate = 0.0f;
    // With equal start and end colours the tint does not depend on how far the effect has run.
    spec.start = spec.end = {255, 120, 0, 128};
    spec.blendMode = 1;
    CKFilterFxData tint;
    ASSERT_NO_FATAL_FAILURE(LoadData(tint, FilterDataRecord(spec)));
    ASSERT_EQ(tint.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    const Picture tinted = EffectFrame();
    const float fA = 128.0f / 255.0f;
    // The expected alpha blend, rounded to the nearest integer. Alpha is 128/255, about 0.502, so
    // white becomes (255, 187, 127): red stays full, green is 60.2 + 127 and blue keeps 127 of its
    // 255.
    auto mix = [fA](Rgb a_Under) {
        return Rgb{int(255 * fA + a_Under.r * (1 - fA) + 0.5f), int(120 * fA + a_Under.g * (1 - fA) + 0.5f),
                   int(a_Under.b * (1 - fA) + 0.5f)};
    };
    EXPECT_TRUE(plain.Is(5, 5, kClear));
    EXPECT_TRUE(tinted.Is(5, 5, mix(kClear), 4)) << "the background";
    EXPECT_TRUE(tinted.Is(80, 60, mix({255, 255, 255}), 4)) << "the box";
    EXPECT_TRUE(tinted.Is(kWidth - 2, kHeight - 2, mix(kClear), 4)) << "the far corner: the layer covers the screen";
    EXPECT_TRUE(ScreenGolden(tinted, "screen_filter_tint"));
    // The layer must be gone in the next frame, which also proves that the tint came from this
    // data.
    ASSERT_EQ(tint.HandleMessage(CKFilterFxData::kMsgStop, nullptr), 0);
    EXPECT_TRUE(EffectFrame().Is(5, 5, kClear)) << "gone once stopped";
}

// A soft disc (the blob texture), added to the picture in amber, a quarter of the screen
// across, centred at (0.3, 0.6) of the screen: (48, 48) from the top left.
TEST_F(ScreenFxGolden, AFlashSpriteAddsItsPictureWhereItStands) {
    Scene scene = WhiteBoxScene(0.5f);
    scene.textures = {BlobTexture("flare", 32)};
    ASSERT_NO_FATAL_FAILURE(ImportWithScreenFx(scene, HDRDataSpec{}, BlurDataSpec{}));
    const Picture plain = EffectFrame();
    FlashDataSpec spec;
    spec.fadeIn = 0.0f;  // straight into its hold
    // Far longer than the single 0.1 s frame drawn, so the node is still holding when its phase is
    // checked.
    spec.holdTime = 5.0f;
    spec.texture = "flare";
    spec.colour = {255, 200, 80, 255};
    spec.blendMode = 2;
    // The picture is 160 by 120, so a quarter of the width and a third of the height are both 40
    // pixels: a round disc reaching 20 pixels from (48, 48). The point tested 40 pixels above the
    // centre therefore lies well outside it.
    spec.startSize = spec.endSize = {0.25f, 1.0f / 3.0f};
    spec.startPos = spec.endPos = {0.3f, 0.6f};
    // No spin, size or move phases, so the sprite stands still and the golden picture does not
    // depend on timing.
    spec.spinPhases = spec.sizePhases = spec.movePhases = 0;
    spec.startAngle = 0.0f;
    CKFlashFxData flash;
    ASSERT_NO_FATAL_FAILURE(LoadData(flash, FlashDataRecord(spec)));
    ASSERT_NE(flash.GetTexture(), nullptr) << "the level's texture of that name";
    ASSERT_EQ(flash.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    const Picture flashed = EffectFrame();
    EXPECT_EQ(m_Flash.GetPhase(), CKFlashNode2dFx::PHASE_HOLD);
    EXPECT_GT(flashed.At(48, 48).r, plain.At(48, 48).r + 150) << "amber added at the centre";
    // The sprite's colour has 175 more red than blue, so the sum must lean to red; a plain white
    // flash would pass the check above but fail this one.
    EXPECT_GT(flashed.At(48, 48).r, flashed.At(48, 48).b + 60);
    EXPECT_TRUE(flashed.Is(48, 48 - 40, plain.At(48, 8), 3)) << "above the disc";
    EXPECT_TRUE(flashed.Is(120, 60, plain.At(120, 60), 3)) << "away from it";
    EXPECT_TRUE(flashed.Is(80, 60, {255, 255, 255})) << "the box keeps its place";
    EXPECT_TRUE(ScreenGolden(flashed, "screen_flash_sprite"));
}

// The glow of the post-rendering chain, switched on by the HDR node playing a plain
// request of time 0: the node's default record takes the target at once.
TEST_F(ScreenFxGolden, TheHDRNodeGlowsAroundBrightObjects) {
    HDRDataSpec glow;
    glow.alpha = 1.0f;
    glow.blendMode = 2;
    glow.mode = CHDRData::kModeSquare;
    glow.colour = {255, 200, 140, 255};
    ASSERT_NO_FATAL_FAILURE(ImportWithScreenFx(WhiteBoxScene(1.5f), glow, BlurDataSpec{}));
    const Picture plain = EffectFrame();
    CKHDRFxData data;
    // 900 is level instance 0, the glow record built above, and the time of 0 makes the change
    // complete within one frame.
    ASSERT_NO_FATAL_FAILURE(LoadData(data, HDRFxDataRecord(900, 0.0f)));
    ASSERT_EQ(data.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    const Picture glowing = EffectFrame();
    ASSERT_TRUE(Post()->m_ui32Flags & CPostRenderingFx::kHDROn);
    // The chain reads the node's default record, not the requested one, which serves only as the
    // target to reach.
    EXPECT_EQ(Post()->m_pHDRData, LevelObject<CHDRData>(2));
    EXPECT_TRUE(glowing.Is(80, 60, {255, 255, 255})) << "the bright box stays white";
    long lGain = 0;
    // Columns 20 to 48 make 29 pixels, hence the division below. The gain is averaged over the
    // strip beside the box, so it does not hang on one pixel.
    for (int x = 20; x <= 48; ++x) lGain += Brightness(glowing.At(x, 60)) - Brightness(plain.At(x, 60));
    EXPECT_GT(lGain / 29, 25) << "light beside the box";
    // Compares gains rather than colours, so the background's own tint plays no part: the glow's
    // red is 255 against a blue of 140.
    EXPECT_GT(glowing.At(45, 60).r - plain.At(45, 60).r, glowing.At(45, 60).b - plain.At(45, 60).b)
        << "warm: the glow takes the record's colour";
    EXPECT_TRUE(ScreenGolden(glowing, "screen_hdr_glow"));
    // Faded out, the node ends and the picture is plain again.
    float fRate = 2.0f;
    ASSERT_EQ(data.HandleMessage(CKHDRFxData::kMsgStopDefault, &fRate), 0);
    // Bounded at three long frames, so a node that never ends fails the check below instead of
    // hanging the test.
    for (int i = 0; i < 3 && !m_HDR.IsIdle(); ++i) EffectFrame(1.0f);
    EXPECT_TRUE(m_HDR.IsIdle());
    EXPECT_FALSE(Post()->m_ui32Flags & CPostRenderingFx::kHDROn);
}

// A green and blue checkered wall with a white box, under the blur node's radial blur.
TEST_F(ScreenFxGolden, TheBlurNodeSoftensThePicture) {
    Box wall;
    wall.z = 2.0f;
    // Wide and set behind the white box, so that the cells fill much of the picture and give the
    // blur plenty of hard edges.
    wall.hx = 6.0f, wall.hy = 5.0f, wall.hz = 0.1f;
    wall.texture = "cells";
    wall.tile = 6.0f;
    Box white;
    white.hx = white.hy = 0.8f;
    Scene scene;
    scene.textures = {CheckerTexture("cells", 4, {0, 200, 0, 255}, {0, 0, 200, 255})};
    scene.textures[0].m_ui32Filter = 0x1101;
    scene.boxes = {wall, white};
    BlurDataSpec blur;
    blur.tapCount = 8;
    blur.startInset = 1.0f;
    blur.insetStep = 2.0f;
    blur.tapAlpha = blur.opacity = 0.8f;
    ASSERT_NO_FATAL_FAILURE(ImportWithScreenFx(scene, HDRDataSpec{}, blur));
    const Picture plain = EffectFrame();
    BlurFxDataSpec spec;
    // The number under which the import registered the level's blur record.
    spec.blur = 910;
    CKBlurFxData data;
    ASSERT_NO_FATAL_FAILURE(LoadData(data, BlurFxDataRecord(spec)));
    ASSERT_EQ(data.HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    const Picture blurred = EffectFrame();
    EXPECT_TRUE(Post()->m_ui32Flags & CPostRenderingFx::kBlurOn);
    int iMixedBefore = 0, iMixedAfter = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgb a = plain.At(x, y), b = blurred.At(x, y);
            // Counts pixels where green and blue are mixed. A pure cell has one of the two at 0,
            // while an even mix of (0, 200, 0) and (0, 0, 200) gives (0, 100, 100). The limit on
            // red leaves out the white box and its smeared edges.
            iMixedBefore += a.r < 40 && a.g > 40 && a.b > 40 ? 1 : 0;
            iMixedAfter += b.r < 40 && b.g > 40 && b.b > 40 ? 1 : 0;
        }
    EXPECT_EQ(iMixedBefore, 0) << "hard edges between the cells";
    // A fifth of the picture is 3840 of 19200 pixels, more than a thin softening along the cell
    // edges would be likely to give.
    EXPECT_GT(iMixedAfter, kWidth * kHeight / 5) << "cells spread into their neighbours";
    EXPECT_TRUE(ScreenGolden(blurred, "screen_blur"));
    ASSERT_EQ(data.HandleMessage(CKBlurFxData::kMsgStop, nullptr), 0);
    // No frame is drawn between the message and this check, so the stop itself has to clear the
    // flag.
    EXPECT_FALSE(Post()->m_ui32Flags & CPostRenderingFx::kBlurOn);
}

}  // namespace screenfxgolden
