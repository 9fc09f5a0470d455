// The screen effects and the blending of scene lights on the real GPU (SDL offscreen,
// Mesa), against golden pictures: the lens flare's row of sprites, the radial blur and the
// glow of the post-rendering effect, and light sets lit by one or two scene lights. Each
// test also measures a property of its picture that only the effect gives, so that a
// golden taken from a wrong picture cannot pass unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/math/CAxisAlignedBox.h"
#include "core/memory/CKHeapObject.h"
#include "graphics/postfx/CBlurData.h"
#include "graphics/postfx/CHDRData.h"
#include "graphics/postfx/CKPBuffer.h"
#include "graphics/postfx/CLensFlareData.h"
#include "graphics/postfx/CLensFlareFx.h"
#include "graphics/postfx/CPostRenderingFx.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CLightComponent.h"
#include "graphics/render/CLightManager.h"
#include "graphics/render/CLightSet.h"
#include "graphics/scene/nodes/CSGLight.h"
#include "graphics/scene/CSGRootNode.h"
#include "graphics/scene/SceneLoadErrors.h"
#include "graphics/GoldenFixture.h"
#include "graphics/SceneTestSupport.h"

namespace effectsgolden {

using namespace goldentest;

std::vector<uint8_t> Bytes(const Record& a_Record) {
    ByteWriter out;
    a_Record(out);
    return out.bytes;
}

int Brightness(Rgb a_Colour) { return a_Colour.r + a_Colour.g + a_Colour.b; }

// Pixels where two pictures differ by more than a_iBy in some channel.
int DifferingPixels(const Picture& a_A, const Picture& a_B, int a_iBy) {
    int iCount = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) iCount += Picture::Near(a_A.At(x, y), a_B.At(x, y), a_iBy) ? 0 : 1;
    return iCount;
}

// Pixels of the green and blue wall that mix both colours: the nearest-sampled cells
// show none, a blur spreads each cell into its neighbours.
int MixedWallPixels(const Picture& a_Picture) {
    int iCount = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = a_Picture.At(x, y);
            iCount += c.r < 40 && c.g > 40 && c.b > 40 ? 1 : 0;
        }
    return iCount;
}

// The mean brightness gained from a_Before to a_After over the band of pixels 2 to 12
// pixels outside the square of half side a_iHalf about (a_iX, a_iY).
double BandGain(const Picture& a_Before, const Picture& a_After, int a_iX, int a_iY, int a_iHalf) {
    long lGain = 0, lCount = 0;
    for (int y = std::max(0, a_iY - a_iHalf - 12); y <= std::min(kHeight - 1, a_iY + a_iHalf + 12); ++y)
        for (int x = std::max(0, a_iX - a_iHalf - 12); x <= std::min(kWidth - 1, a_iX + a_iHalf + 12); ++x) {
            const int iOut = std::max(std::abs(x - a_iX), std::abs(y - a_iY)) - a_iHalf;
            if (iOut < 2) continue;
            lGain += Brightness(a_After.At(x, y)) - Brightness(a_Before.At(x, y));
            ++lCount;
        }
    return lCount ? double(lGain) / double(lCount) : 0.0;
}

class EffectsGoldenTest : public GoldenFixture {
protected:
    void TearDown() override {
        if (m_pPostFx) {
            Renderer()->RemoveRendable(m_pPostFx);
            Renderer()->RemoveRendable(m_pPBuffer);
            m_pPBuffer->Release();
        }
        GoldenFixture::TearDown();
    }

    // The post-rendering effect as a level builds it: a p-buffer that copies the frame into
    // the off-screen pyramid, updated by the effect, which then draws from the pyramid.
    void StartPostRendering(uint32_t a_ui32BlurLevel) {
        m_pPBuffer = Build<CKPBuffer>();
        ASSERT_TRUE(scenetest::LoadRecord(m_pPBuffer, Bytes(PBufferRecord({})), nullptr));
        scenetest::TableResolver resolver;
        resolver.m_Objects = {m_pPBuffer};
        PostRenderingSpec spec;
        spec.updated = 0;
        spec.blurLevel = a_ui32BlurLevel;
        CPostRenderingFx* pFx = Build<CPostRenderingFx>();
        ASSERT_TRUE(scenetest::LoadRecord(pFx, Bytes(PostRenderingRecord(spec)), &resolver)) << LastRecordError();
        pFx->AfterLoad(0);
        Renderer()->AddRendable(pFx);
        m_pPostFx = pFx;
    }

    CKPBuffer* m_pPBuffer = nullptr;
    CPostRenderingFx* m_pPostFx = nullptr;
};

// ---------------------------------------------------------------- lens flare

// A flare of four sprites, each the whole blob texture (soft discs, added to the picture):
// a white one at the light, a blue one half way to the centre whose colour follows the
// light's place on the screen, an orange one half way beyond the centre and a small violet
// one at the mirror of the light that grows with its distance from the centre. A small
// lamp box stands at the light; a grey box at the upper left is the scene.
struct FlareScene {
    static constexpr float kLampDepth = 2.0f;  // 16 pixels a unit
    static LensFlareDataSpec Data(float a_fLightX, float a_fLightY) {
        LensFlareDataSpec spec;
        spec.du = spec.dv = 1.0f;
        spec.position = {a_fLightX, a_fLightY, kLampDepth};
        // Colour alpha 0: every sprite fully opaque wherever the light stands.
        spec.elements = {{1.0f, 0.3f, 0, 0, {255, 255, 230, 0}, 0},
                         {0.5f, 0.16f, 0, 0, {60, 60, 255, 0}, CLensFlareData::kEdgeRed | CLensFlareData::kEdgeGreen |
                                                                     CLensFlareData::kEdgeBlue},
                         {-0.5f, 0.2f, 0, 0, {255, 140, 40, 0}, 0},
                         {-1.0f, 0.14f, 0, 0, {200, 60, 200, 0}, CLensFlareData::kSizeGrows << CLensFlareData::kSizeModeShift}};
        return spec;
    }
};

class LensFlareGoldenTest : public EffectsGoldenTest {
protected:
    // The frame with the flare of a light at (a_fX, a_fY) on the lamp plane.
    Picture FlareFrame(float a_fX, float a_fY) {
        Box lamp;
        lamp.x = a_fX, lamp.y = a_fY, lamp.z = FlareScene::kLampDepth;
        lamp.hx = lamp.hy = lamp.hz = 0.15f;
        lamp.colour = {255, 255, 200, 255};
        Box grey;
        grey.x = 3.0f, grey.y = 1.8f;
        grey.hx = grey.hy = 0.5f;
        grey.colour = {120, 120, 120, 255};
        Scene scene;
        scene.textures = {BlobTexture("flare", 32)};
        scene.boxes = {lamp, grey};
        EXPECT_TRUE(Import(scene));
        CLensFlareData* pData = Build<CLensFlareData>();
        EXPECT_TRUE(scenetest::LoadRecord(pData, Bytes(LensFlareDataRecord(FlareScene::Data(a_fX, a_fY))), m_pLoading))
            << LastRecordError();
        EXPECT_NE(pData->m_pTexture, nullptr);
        CLensFlareFx* pFlare = Build<CLensFlareFx>();
        pFlare->m_pData = pData;
        pFlare->SetActive(1);
        Renderer()->AddRendable(pFlare);
        Picture picture = Frame();
        Renderer()->RemoveRendable(pFlare);
        return picture;
    }
};

// The light in the middle of the screen: every sprite lies on the centre (the growing one
// has no size there), one round bright spot over the lamp; the rest of the picture keeps
// the scene.
TEST_F(LensFlareGoldenTest, ALightAtTheCentreStacksEverySpriteOnIt) {
    const Picture picture = FlareFrame(0.0f, 0.0f);
    EXPECT_TRUE(picture.Is(80, 60, {255, 255, 255}, 1)) << "the sprites add up to white";
    // The light the flare adds, weighed over the picture, is centred on the middle; the
    // largest sprite is 19 pixels, so nothing of it lies farther out.
    double fSum = 0, fX = 0, fY = 0;
    int iFar = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (x >= 6 && x <= 34 && y >= 10 && y <= 38) continue;  // the grey box
            const int iAdded = Brightness(picture.At(x, y)) - Brightness(kClear);
            if (iAdded <= 9) continue;
            fSum += iAdded, fX += iAdded * (x + 0.5), fY += iAdded * (y + 0.5);
            iFar += (x + 0.5 - 80) * (x + 0.5 - 80) + (y + 0.5 - 60) * (y + 0.5 - 60) > 22 * 22 ? 1 : 0;
        }
    ASSERT_GT(fSum, 0.0);
    EXPECT_NEAR(fX / fSum, 80.0, 1.5);
    EXPECT_NEAR(fY / fSum, 60.0, 1.5);
    EXPECT_EQ(iFar, 0) << "pixels of the flare far from the centre";
    EXPECT_GT(Brightness(picture.At(98, 60)), Brightness(kClear) + 20) << "the largest sprite's rim";
    EXPECT_TRUE(picture.Is(20, 24, {120, 120, 120}));
    EXPECT_TRUE(picture.MatchesGolden("effects_lens_flare_centre"));
}

// The light near the right edge, above the middle: at (-4.4, 1.5) on the lamp plane it is
// drawn at (150.4, 36). The sprites lie along the line from there through the centre
// (80, 60) at their positions: 1 on the light, 0.5 at (115.2, 48), -0.5 at (44.8, 72) and -1
// at (9.6, 84). The blue sprite takes the colour of the edge the light stands by: the
// light's direction from the centre (0.95, -0.32) gives red 241 and green and blue 82.
TEST_F(LensFlareGoldenTest, ALightNearTheRightEdgeLaysTheRowThroughTheCentre) {
    const Picture picture = FlareFrame(-4.4f, 1.5f);
    struct Sprite {
        float position;
        int radius;
    } const aSprites[4] = {{1.0f, 19}, {0.5f, 10}, {-0.5f, 13}, {-1.0f, 8}};
    const float fDx = 150.4f - 80.0f, fDy = 36.0f - 60.0f;
    const float fLength = std::sqrt(fDx * fDx + fDy * fDy);
    long lOnLine = 0, lOffLine = 0;
    for (const Sprite& s : aSprites) {
        const int x = int(std::lround(80.0f + fDx * s.position)), y = int(std::lround(60.0f + fDy * s.position));
        // The same distance from the sprite, across the line instead of along it.
        const int iAcross = s.radius + 8;
        const int xOff = int(std::lround(float(x) - fDy / fLength * float(iAcross)));
        const int yOff = int(std::lround(float(y) + fDx / fLength * float(iAcross)));
        EXPECT_GT(Brightness(picture.At(x, y)), Brightness(kClear) + 150) << "sprite at " << s.position;
        EXPECT_TRUE(picture.Is(xOff, yOff, kClear)) << "beside the sprite at " << s.position;
        lOnLine += Brightness(picture.At(x, y));
        lOffLine += Brightness(picture.At(xOff, yOff));
    }
    EXPECT_GT(lOnLine, 3 * lOffLine) << "the flare lies along the line through the centre";
    // Half way between the light and the centre: the edge's red, not the sprite's own blue.
    const Rgb tinted = picture.At(115, 48);
    EXPECT_GT(tinted.r, tinted.b + 80) << tinted.r << "," << tinted.g << "," << tinted.b;
    EXPECT_TRUE(picture.Is(80, 60, kClear)) << "nothing at the centre itself";
    EXPECT_TRUE(picture.Is(20, 24, {120, 120, 120}));
    EXPECT_TRUE(picture.MatchesGolden("effects_lens_flare_right_edge"));
}

// ---------------------------------------------------------------- blur and glow

// A green and blue checkered wall with a white box in the middle, sharp edges everywhere,
// under a constant radial blur: eight zoomed copies of pyramid level 0 (64 by 32) toward
// the centre, laid over the picture at 80% alpha.
TEST_F(EffectsGoldenTest, ARadialBlurSoftensTheEdgesOfThePicture) {
    Box wall;
    wall.z = 2.0f;
    wall.hx = 6.0f, wall.hy = 5.0f, wall.hz = 0.1f;
    wall.texture = "cells";
    wall.tile = 6.0f;  // cells of 24 pixels
    Box white;
    white.hx = white.hy = 0.8f;
    Scene scene;
    scene.textures = {CheckerTexture("cells", 4, {0, 200, 0, 255}, {0, 0, 200, 255})};
    scene.textures[0].m_ui32Filter = 0x1101;  // nearest: hard edges between the cells
    scene.boxes = {wall, white};
    ASSERT_TRUE(Import(scene));
    const Picture plain = Frame();

    ASSERT_NO_FATAL_FAILURE(StartPostRendering(0));
    BlurDataSpec spec;
    spec.tapCount = 8;
    spec.startInset = 1.0f;
    spec.insetStep = 2.0f;
    spec.tapAlpha = spec.opacity = 0.8f;
    CBlurData* pBlur = Build<CBlurData>();
    ASSERT_TRUE(scenetest::LoadRecord(pBlur, Bytes(BlurDataRecord(spec)), nullptr)) << LastRecordError();
    m_pPostFx->m_pBlurData = pBlur;
    m_pPostFx->m_ui32Flags |= CPostRenderingFx::kBlurOn;
    const Picture blurred = Frame();
    EXPECT_EQ(m_pPBuffer->GetQueueCount(), 1u) << "the effect updates its p-buffer";
    EXPECT_FLOAT_EQ(m_pPostFx->GetBlurStrength(), 1.0f);

    EXPECT_GT(DifferingPixels(plain, blurred, 10), kWidth * kHeight / 4) << "the blur reaches the whole picture";
    EXPECT_EQ(MixedWallPixels(plain), 0) << "hard edges between the cells";
    EXPECT_GT(MixedWallPixels(blurred), kWidth * kHeight / 5) << "cells spread into their neighbours";
    // The white box bleeds outward into the wall, most of all away from the centre.
    EXPECT_TRUE(plain.Is(80, 60, {255, 255, 255}));
    EXPECT_GT(Brightness(blurred.At(80, 60)), 3 * 200) << "the middle stays bright";
    EXPECT_GT(Brightness(blurred.At(100, 60)), Brightness(plain.At(100, 60)) + 150) << "white zoomed over the wall";
    EXPECT_TRUE(blurred.MatchesGolden("effects_radial_blur"));
}

// A white box in the middle of the dark clear colour under the glow: pyramid level 3 (8 by
// 4) squared, so that only bright parts keep much, and added at full alpha. The glow of a
// source so small spreads about a glow texel (20 by 30 pixels) around the box; the
// half-texel correction of the magnified source sets it a little up and to the left.
TEST_F(EffectsGoldenTest, TheGlowBleedsLightAroundBrightObjects) {
    Box white;
    white.hx = white.hy = 1.5f;  // 60 pixels
    Scene scene;
    scene.boxes = {white};
    ASSERT_TRUE(Import(scene));
    const Picture plain = Frame();

    ASSERT_NO_FATAL_FAILURE(StartPostRendering(0));
    HDRDataSpec spec;
    spec.alpha = 1.0f;
    spec.blendMode = 2;  // added
    spec.mode = CHDRData::kModeSquare;
    CHDRData* pHDR = Build<CHDRData>();
    ASSERT_TRUE(scenetest::LoadRecord(pHDR, Bytes(HDRDataRecord(spec)), nullptr)) << LastRecordError();
    m_pPostFx->m_pHDRData = pHDR;
    m_pPostFx->m_ui32Flags |= CPostRenderingFx::kHDROn;
    const Picture glowing = Frame();

    EXPECT_TRUE(glowing.Is(80, 60, {255, 255, 255})) << "the bright box stays white";
    EXPECT_TRUE(plain.Is(45, 60, kClear));
    const double fNear = BandGain(plain, glowing, 80, 60, 30);
    double fFar = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 150; x < kWidth; ++x) fFar += Brightness(glowing.At(x, y)) - Brightness(plain.At(x, y));
    fFar /= 10.0 * kHeight;
    EXPECT_GT(fNear, 12.0) << "the glow about the box";
    EXPECT_GT(fNear, 4 * std::max(fFar, 1.0)) << "against the far edge of the picture: " << fFar;
    EXPECT_GT(Brightness(glowing.At(45, 60)), Brightness(kClear) + 35) << "beside the box";
    EXPECT_TRUE(glowing.MatchesGolden("effects_glow"));
}

// ---------------------------------------------------------------- light sets

// Three white boxes, each drawn with its own light set whose box holds it, and two scene
// lights in the same row: an orange one whose box reaches the left and the middle box's
// sets, and a blue one whose box reaches the right box's set and half of the middle one's.
// The middle set takes both, each by the share of its box the light covers (1 and 0.5):
// two thirds orange and one third blue.
TEST_F(EffectsGoldenTest, ASetInTheOverlapOfTwoLightsBlendsThemByTheirCover) {
    Scene scene;
    for (float x : {2.0f, 0.0f, -2.0f}) {
        Box box;
        box.x = x;
        box.hx = box.hy = 0.7f;
        scene.boxes.push_back(box);
    }
    ASSERT_TRUE(Import(scene));

    auto component = [this](CColor a_Colour) {
        CLightComponent* p = Build<CLightComponent>();
        p->m_ui32Flags = CLightComponent::kFlagGivesColour;
        p->m_Colour = a_Colour;
        p->m_Direction = {0, 0, 1};
        return p;
    };
    auto box = [](float a_fMinX, float a_fMaxX, float a_fHalf) {
        CAxisAlignedBox b;
        b.m_Min = CVector3{a_fMinX, -a_fHalf, -a_fHalf};
        b.m_Max = CVector3{a_fMaxX, a_fHalf, a_fHalf};
        return b;
    };
    CLightManager* pManager = Renderer()->GetLightManager();
    ASSERT_NE(pManager, nullptr);
    std::vector<CLightSet*> sets;
    for (uint32_t i = 0; i < 3; ++i) {
        CLightSet* pSet = Build<CLightSet>();
        pSet->m_ui32Flags = CLightSet::kBoundsFixed;
        const float x = 2.0f - 2.0f * float(i);
        pSet->m_LocalBox = box(x - 0.8f, x + 0.8f, 1.0f);
        for (CLightComponent*& p : pSet->m_apComponents) p = component(CColor::Black);
        pManager->m_LightSets.Append(pSet);
        NodeOf(i)->m_pFirstRenderable->SetLightSet(pSet);
        sets.push_back(pSet);
    }
    auto light = [&](CColor a_Colour, CAxisAlignedBox a_Box) {
        CSGLight* pLight = Build<CSGLight>();
        pLight->m_ppComponents = static_cast<CLightComponent**>(MemAlloc(sizeof(CLightComponent*)));
        if (pLight->m_ppComponents) {
            pLight->m_ppComponents[0] = component(a_Colour);
            pLight->m_ui32ComponentCount = 1;
        }
        pLight->m_LocalBox = a_Box;
        for (CLightSet* pSet : sets) pLight->m_LightSets.Append(pSet);
        Renderer()->GetSceneRootA()->AddChild(pLight);
        return pLight;
    };
    CSGLight* pOrange = light(CColor{230, 70, 20, 255}, box(-1.0f, 3.0f, 2.0f));
    CSGLight* pBlue = light(CColor{20, 110, 230, 255}, box(-3.0f, 0.0f, 2.0f));
    ASSERT_NE(pOrange->m_ppComponents, nullptr);
    ASSERT_NE(pBlue->m_ppComponents, nullptr);
    Renderer()->AddRendable(pManager);
    const Picture picture = Frame();
    Renderer()->GetSceneRootA()->RemoveChild(pOrange);
    Renderer()->GetSceneRootA()->RemoveChild(pBlue);
    Renderer()->RemoveRendable(pManager);
    pManager->m_LightSets.m_ui32Count = 0;

    // +x is drawn on the left: the left box at x = 40, the middle at 80, the right at 120.
    const Rgb orange{230, 70, 20}, blue{20, 110, 230};
    const Rgb left = picture.At(40, 60), middle = picture.At(80, 60), right = picture.At(120, 60);
    EXPECT_TRUE(Picture::Near(left, orange)) << "the orange light alone";
    EXPECT_TRUE(Picture::Near(right, blue)) << "the blue light alone";
    // (1 x orange + 0.5 x blue) / 1.5 in each channel.
    EXPECT_TRUE(Picture::Near(middle, {160, 83, 90})) << "two thirds orange, one third blue";
    auto between = [](int a_iValue, int a_iA, int a_iB) {
        return a_iValue > std::min(a_iA, a_iB) + 20 && a_iValue < std::max(a_iA, a_iB) - 20;
    };
    EXPECT_TRUE(between(middle.r, left.r, right.r) && between(middle.b, left.b, right.b))
        << "the middle box lies between the two lights";
    EXPECT_LT(std::abs(middle.r - left.r), std::abs(middle.r - right.r)) << "nearer the light that covers more";
    EXPECT_TRUE(picture.Is(2, 2, kClear));
    EXPECT_TRUE(picture.MatchesGolden("effects_light_set_overlap"));
}

}  // namespace effectsgolden
