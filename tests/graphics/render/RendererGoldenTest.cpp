// The renderer's frames on the real GPU (SDL offscreen, Mesa), against golden pictures:
// small scenes loaded from level records (a texture dictionary, geometries, nodes,
// materials, the graphics manager's record naming the scene root) and drawn by the
// graphics manager through its render lists. Each test also checks a few pixels itself,
// so that a wrong golden cannot pass unseen. The fixture and the scene writer are in
// GoldenFixture.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/loading/CKLoadingManager.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "formats/BinStream.h"
#include "formats/scene/ClumpStream.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "core/memory/CKHeapObject.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "graphics/postfx/CDistortionScreenData.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/postfx/CKPBuffer.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CLightComponent.h"
#include "graphics/render/CLightManager.h"
#include "graphics/render/CLightSet.h"
#include "graphics/render/CMaterial.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGLight.h"
#include "graphics/scene/CSGRootNode.h"
#include "graphics/scene/SceneLoadErrors.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKShadowInstance.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "platform/Platform.h"
#include "platform/real/RealGpu.h"
#include "platform/real/RealWindow.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "support/platform/GoldenPicture.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/core/KwnWriters.h"
#include "writers/formats/SceneChunks.h"
#include "graphics/GoldenFixture.h"
#include "graphics/GraphicsFixture.h"
#include "graphics/SceneTestSupport.h"

using namespace testdata;

namespace {

using namespace goldentest;

class RendererGoldenTest : public GoldenFixture {};

// ---------------------------------------------------------------- lights

// Three white boxes under one global light set fed by one scene light with an ambient
// component (0.2) and a directional one (0.8, travelling away from the camera and down):
// the right box faces the camera (0.2 + 0.8 x 0.8), the left one takes the set in its
// ambient-only form (the average of the two lit components), and the top one, tilted
// 45 degrees about x, shows one face almost fully lit and one barely.
TEST_F(RendererGoldenTest, BoxesTakeTheAmbientAndDirectionalLightOfTheirSet) {
    Box facing;
    facing.hx = facing.hy = facing.hz = 0.8f;
    facing.x = 2.0f;
    Box ambientOnly = facing;
    ambientOnly.x = -2.0f;
    Box tilted = facing;
    tilted.x = 0.0f;
    tilted.y = 1.8f;
    Scene scene;
    scene.boxes = {facing, ambientOnly, tilted};
    ASSERT_TRUE(Import(scene));
    const CVector3 pivot{0.0f, 1.8f, 0.0f}, axis{1.0f, 0.0f, 0.0f};
    NodeOf(2)->RotateAroundPoint(&pivot, &axis, 45.0f);

    auto component = [this](CColor a_Colour, CVector3 a_Direction) {
        CLightComponent* p = Build<CLightComponent>();
        p->m_ui32Flags = CLightComponent::kFlagGivesColour;
        p->m_Colour = a_Colour;
        p->m_Direction = a_Direction;
        return p;
    };
    CLightSet* pSet = Build<CLightSet>();
    for (CLightComponent*& p : pSet->m_apComponents) p = component(CColor::Black, {0, 0, 0});
    CSGLight* pLight = Build<CSGLight>();
    pLight->m_ppComponents = static_cast<CLightComponent**>(MemAlloc(2 * sizeof(CLightComponent*)));
    ASSERT_NE(pLight->m_ppComponents, nullptr);
    pLight->m_ppComponents[0] = component(CColor{51, 51, 51, 255}, {0, 0, 1});
    pLight->m_ppComponents[1] = component(CColor{204, 204, 204, 255}, {0, -0.6f, 0.8f});
    pLight->m_ui32ComponentCount = 2;
    pLight->m_LightSets.Append(pSet);
    Renderer()->GetSceneRootA()->AddChild(pLight);
    // As a level names it: the light manager among the renderer's renderables.
    CLightManager* pManager = Renderer()->GetLightManager();
    ASSERT_NE(pManager, nullptr);
    pManager->m_LightSets.Append(pSet);
    Renderer()->AddRendable(pManager);
    for (uint32_t i = 0; i < 3; ++i) NodeOf(i)->m_pFirstRenderable->SetLightSet(pSet);
    NodeOf(1)->m_pFirstRenderable->m_ui32Flags |= CRendable::kAmbientOnly;

    Picture picture = Frame();
    EXPECT_TRUE(picture.Is(40, 60, {214, 214, 214})) << "ambient and the directional light at 0.8";
    EXPECT_TRUE(picture.Is(120, 60, {127, 127, 127})) << "the average of the two lit components";
    const Rgb upper = picture.At(80, 16), lower = picture.At(80, 32);
    const Rgb bright = upper.r > lower.r ? upper : lower, dim = upper.r > lower.r ? lower : upper;
    EXPECT_TRUE(Picture::Near(bright, {253, 253, 253})) << "the face turned toward the light";
    EXPECT_TRUE(Picture::Near(dim, {80, 80, 80})) << "the face turned away";
    EXPECT_TRUE(picture.Is(2, 2, kClear));
    EXPECT_TRUE(picture.MatchesGolden("renderer_lit_boxes"));

    Renderer()->GetSceneRootA()->RemoveChild(pLight);
    Renderer()->RemoveRendable(pManager);
    pManager->m_LightSets.m_ui32Count = 0;
}

// ---------------------------------------------------------------- opaque and translucent

// A grey opaque box in the middle and two pairs of translucent boxes, each a front box
// (z = -3) over a back box (z = +3): blue over green at the upper left, red over cyan at
// the lower right. The front boxes also cover a corner of the grey box, the back boxes
// reach behind it. The first pair comes front first in the level, the second back first:
// only drawing by distance, far to near, lays each front box over its back box (a front
// box drawn first would hide the back one with its depth).
TEST_F(RendererGoldenTest, TranslucentBoxesBlendFarToNearOverTheOpaqueOnes) {
    constexpr uint32_t kTranslucentList = 12 | 0x100 | CRendable::kTranslucentByData;  // chained translucent, mode 1
    Box grey;
    grey.hx = grey.hy = 0.8f, grey.hz = 0.5f;
    grey.colour = {200, 200, 200, 255};
    Box front;
    front.x = 1.19f, front.y = 0.92f, front.z = -3.0f;
    front.hx = 0.89f, front.hy = 0.62f, front.hz = 0.25f;
    front.geometryFlags = kTranslucentList;
    front.materialFlags = CMaterial::kTranslucent | CMaterial::kBlended;
    Box back = front;
    back.x = 1.51f, back.y = 0.97f, back.z = 3.0f;
    back.hx = 1.51f, back.hy = 1.37f;
    Box blue = front, green = back, red = front, cyan = back;
    blue.colour = {0, 0, 255, 128};
    green.colour = {0, 255, 0, 128};
    red.colour = {255, 0, 0, 128};
    cyan.colour = {0, 255, 255, 128};
    for (Box* pBox : {&red, &cyan}) pBox->x = -pBox->x, pBox->y = -pBox->y;
    Scene scene;
    scene.boxes = {blue, grey, green, cyan, red};
    ASSERT_TRUE(Import(scene));
    Picture picture = Frame();

    // Half of each translucent colour over what lies behind it.
    auto over = [](Rgb a_Top, Rgb a_Below) {
        auto mix = [](int t, int b) { return int(std::lround(t * 128 / 255.0 + b * 127 / 255.0)); };
        return Rgb{mix(a_Top.r, a_Below.r), mix(a_Top.g, a_Below.g), mix(a_Top.b, a_Below.b)};
    };
    const Rgb kGrey{200, 200, 200}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kRed{255, 0, 0}, kCyan{0, 255, 255};
    EXPECT_TRUE(picture.Is(2, 2, kClear));
    EXPECT_TRUE(picture.Is(92, 46, kGrey));
    EXPECT_TRUE(picture.Is(47, 35, over(kBlue, over(kGreen, kClear)))) << "blue laid over green";
    EXPECT_TRUE(picture.Is(113, 85, over(kRed, over(kCyan, kClear)))) << "red laid over cyan";
    EXPECT_TRUE(picture.Is(20, 20, over(kBlue, kClear)));
    EXPECT_TRUE(picture.Is(40, 60, over(kGreen, kClear)));
    EXPECT_TRUE(picture.Is(67, 47, over(kBlue, kGrey))) << "blue over the grey box";
    EXPECT_TRUE(picture.Is(72, 58, kGrey)) << "green hidden behind the grey box";
    EXPECT_TRUE(picture.Is(88, 62, kGrey)) << "cyan hidden behind the grey box";
    EXPECT_TRUE(picture.MatchesGolden("renderer_translucent_order"));
}

// ---------------------------------------------------------------- alpha test

// Two quads with the same 4x4 texture over a yellow wall: opaque white texels and red ones
// of alpha 180. The left quad's material is translucent (flag 0x1), so its geometry is in
// the alpha-tested list, which keeps only alpha above 200: its red texels are cut out and
// the wall shows through. The right quad, opaque, shows the red texels as they are.
TEST_F(RendererGoldenTest, TheAlphaTestedListCutsOutTexelsAtOrBelowTheReference) {
    Scene scene;
    scene.textures = {CheckerTexture("cutout", 4, {255, 255, 255, 255}, {255, 0, 0, 180})};
    scene.textures[0].m_ui32Filter = 0x3301;  // nearest, clamped
    Box wall;
    wall.z = 3, wall.hx = 4, wall.hy = 2;
    wall.colour = {255, 220, 0, 255};
    Box cut;
    cut.x = 1.6f, cut.hx = cut.hy = 1.2f, cut.hz = 0.1f;
    cut.texture = "cutout";
    cut.tile = 2.4f;  // the face shows the texture once
    cut.geometryFlags = 6;
    cut.materialFlags = CMaterial::kTranslucent;
    Box solid = cut;
    solid.x = -1.6f;
    solid.geometryFlags = 5;
    solid.materialFlags = 0;
    scene.boxes = {wall, cut, solid};
    ASSERT_TRUE(Import(scene));
    Picture picture = Frame();

    // Each quad spans 48 pixels, 12 a texel; the texel at the top left is white.
    const Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kYellow{255, 220, 0};
    EXPECT_TRUE(picture.Is(2, 2, kClear));
    EXPECT_TRUE(picture.Is(30, 42, kWhite)) << "cut-out quad, white texel";
    EXPECT_TRUE(picture.Is(42, 42, kYellow)) << "cut-out quad, red texel cut: the wall";
    EXPECT_TRUE(picture.Is(94, 42, kWhite)) << "opaque quad, white texel";
    EXPECT_TRUE(picture.Is(106, 42, kRed)) << "opaque quad, red texel drawn";
    EXPECT_TRUE(picture.MatchesGolden("renderer_alpha_test"));
}

// ---------------------------------------------------------------- particle tanks

// A tank of three particles (1 x 1 unit, at x = +1.5, 0 and -1.5 in the plane z = 0: red,
// green and blue, alpha 128) drawn in alpha-blend mode, camera-facing, over a grey box
// behind the middle one. Each particle is a 20-pixel square: half its colour over the clear
// colour, the middle one over the box where they overlap.
TEST_F(RendererGoldenTest, AParticleTankDrawsBlendedCameraFacingQuads) {
    Box grey;
    grey.z = 3.0f;
    grey.hx = grey.hy = 0.5f;
    grey.colour = {200, 200, 200, 255};
    Scene scene;
    scene.boxes = {grey};
    ASSERT_TRUE(Import(scene));

    ParticleTankSpec spec;
    spec.geometry.flags = CRendable::kTranslucent | (1u << CRendable::kModeShift);
    spec.mask = KIT_PRT_POSITION | KIT_PRT_COLOUR | KIT_PRT_CONST_SIZE;
    spec.dataFlags = KIT_PRT_POSITION | KIT_PRT_COLOUR;
    spec.count = 3;
    spec.maxCount = 4;
    spec.sphere = {0, 0, 0, 3};
    spec.data = {FloatBytes({1.5f, 0, 0, 0, 0, 0, -1.5f, 0, 0, 0, 0, 0}),
                 {255, 0, 0, 128, 0, 255, 0, 128, 0, 0, 255, 128, 0, 0, 0, 0}, FloatBytes({1.0f, 1.0f})};
    ByteWriter out;
    ParticleTankRecord(spec)(out);
    CParticleGeometry* pParticles = Build<CParticleGeometry>();
    ASSERT_TRUE(scenetest::LoadRecord(pParticles, out.bytes, nullptr)) << LastRecordError();
    pParticles->ChooseRenderList();
    ASSERT_EQ(pParticles->GetRenderList(), 13u);
    CNode* pNode = NodeOf(0);
    pParticles->m_pNextGeometry = pNode->m_pFirstRenderable;
    pNode->m_pFirstRenderable = pParticles;
    Picture picture = Frame();

    auto half = [](Rgb a_Top, Rgb a_Below) {
        auto mix = [](int t, int b) { return int(std::lround(t * 128 / 255.0 + b * 127 / 255.0)); };
        return Rgb{mix(a_Top.r, a_Below.r), mix(a_Top.g, a_Below.g), mix(a_Top.b, a_Below.b)};
    };
    EXPECT_TRUE(picture.Is(2, 2, kClear));
    EXPECT_TRUE(picture.Is(50, 60, half({255, 0, 0}, kClear))) << "+x is drawn on the left";
    EXPECT_TRUE(picture.Is(80, 60, half({0, 255, 0}, {200, 200, 200}))) << "the middle particle over the box";
    EXPECT_TRUE(picture.Is(88, 52, half({0, 255, 0}, kClear))) << "past the box's corner";
    EXPECT_TRUE(picture.Is(110, 60, half({0, 0, 255}, kClear)));
    EXPECT_TRUE(picture.Is(65, 60, kClear)) << "between two particles";
    EXPECT_TRUE(picture.MatchesGolden("renderer_particle_tank"));
    pNode->m_pFirstRenderable = pParticles->m_pNextGeometry;
}

// ---------------------------------------------------------------- culling

// Eight boxes in two rows, culling modes 0 to 3 from left to right (red, green, blue,
// white). The top boxes have true bounding spheres; the bottom ones a sphere 40 units above
// the box, outside the view: modes 0 and 1 cull those, mode 2 never culls, mode 3 draws
// nothing at all.
TEST_F(RendererGoldenTest, CullingModesDrawTestOrNeverCullOrDrawNothing) {
    const Colour aColours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    Scene scene;
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t mode = 0; mode < 4; ++mode) {
            Box box;
            box.x = 3.0f - 2.0f * float(mode), box.y = row ? -1.4f : 1.4f;
            box.hx = box.hy = 0.7f;
            box.colour = aColours[mode];
            box.nodeFlags = mode << CSGLeaf::kCullModeShift;
            box.sphereOffsetY = row ? 40.0f : 0.0f;
            scene.boxes.push_back(box);
        }
    ASSERT_TRUE(Import(scene));
    Frame();
    Picture picture = Frame();  // mode 1 prepared its spheres in the first frame only

    const Rgb aSeen[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int mode = 0; mode < 4; ++mode) {
        const int x = 20 + 40 * mode;
        EXPECT_TRUE(picture.Is(x, 32, mode == 3 ? kClear : aSeen[mode])) << "true sphere, mode " << mode;
        EXPECT_TRUE(picture.Is(x, 88, mode == 2 ? aSeen[mode] : kClear)) << "sphere out of view, mode " << mode;
    }
    EXPECT_TRUE(picture.MatchesGolden("renderer_culling_modes"));
}

// ---------------------------------------------------------------- frozen subtrees

// Two branches: the left node is frozen, with a child below it; the middle node is not,
// but its child below is frozen and has a child of its own (lower right); the middle node
// has a second, free child (upper right). A frozen node hides itself and everything below
// it; clearing the bit shows them again.
TEST_F(RendererGoldenTest, AFrozenNodeHidesItsWholeSubtree) {
    Box p, c, q, d, e, f;
    p.x = 2.5f, p.y = 1.2f;
    p.colour = {255, 0, 0, 255};
    p.nodeFlags = CSGLeaf::kFlagFrozen;
    c.y = -2.4f, c.parent = 0;
    c.colour = {255, 128, 128, 255};
    q.y = 1.2f;
    q.colour = {0, 255, 0, 255};
    d.y = -2.4f, d.parent = 2;
    d.colour = {0, 0, 255, 255};
    d.nodeFlags = CSGLeaf::kFlagFrozen;
    e.x = -2.5f, e.parent = 3;
    e.colour = {128, 128, 255, 255};
    f.x = -2.5f, f.parent = 2;
    f.colour = {128, 255, 128, 255};
    for (Box* pBox : {&p, &c, &q, &d, &e, &f}) pBox->hx = pBox->hy = 0.8f;
    Scene scene;
    scene.boxes = {p, c, q, d, e, f};
    ASSERT_TRUE(Import(scene));
    Picture picture = Frame();

    struct Seen {
        int x, y;
        Rgb colour;
    } const aBoxes[6] = {{30, 36, {255, 0, 0}},   {30, 84, {255, 128, 128}}, {80, 36, {0, 255, 0}},
                         {80, 84, {0, 0, 255}},   {130, 84, {128, 128, 255}}, {130, 36, {128, 255, 128}}};
    const bool abShown[6] = {false, false, true, false, false, true};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(picture.Is(aBoxes[i].x, aBoxes[i].y, abShown[i] ? aBoxes[i].colour : kClear)) << "box " << i;
    EXPECT_TRUE(picture.MatchesGolden("renderer_frozen_subtree"));

    NodeOf(0)->SetFrozen(false);
    NodeOf(3)->SetFrozen(false);
    picture = Frame();
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(picture.Is(aBoxes[i].x, aBoxes[i].y, aBoxes[i].colour)) << "box " << i;
}

// ---------------------------------------------------------------- fog

// Fog comes on in a pass only with a background entry that asks for it; without one the
// passes switch off whatever fog the kit had on, and the box keeps its own colour.
TEST_F(RendererGoldenTest, WithoutABackgroundEntryThePassesDrawWithoutFog) {
    Box box;
    box.z = 40, box.hx = box.hy = 10;
    box.colour = {0, 0, 255, 255};
    Scene scene;
    scene.boxes = {box};
    ASSERT_TRUE(Import(scene));
    KitRenderStateSet(KIT_RS_FOGENABLE, 1);
    KitRenderStateSet(KIT_RS_FOGTYPE, KIT_FOG_LINEAR);
    KitRenderStateSet(KIT_RS_FOGCOLOR, 0xFFFF00FFu);
    KitCameraSetFogDistance(MainCamera(), 1.0f);
    Picture picture = Frame();
    EXPECT_EQ(Renderer()->GetFlags() & CRenderer::kFlagFog, 0u);
    EXPECT_TRUE(picture.Is(80, 60, {0, 0, 255}));
    EXPECT_EQ(KitRenderStateGet(KIT_RS_FOGENABLE), 0u);
}

// ---------------------------------------------------------------- textures

// Four quads showing a 2x2 red and green checker three times across (u and v from 0 to 3),
// each with its own texture: nearest and wrapped (upper left), linear and wrapped (upper
// right), nearest and clamped (lower left), linear and clamped (lower right).
TEST_F(RendererGoldenTest, TexturesKeepTheirFilterAndAddressing) {
    const uint32_t aui32Filters[4] = {0x1101, 0x1102, 0x3301, 0x3302};
    const char* aszNames[4] = {"nearwrap", "linwrap", "nearclamp", "linclamp"};
    Scene scene;
    for (int i = 0; i < 4; ++i) {
        scene.textures.push_back(CheckerTexture(aszNames[i], 2, {255, 0, 0, 255}, {0, 255, 0, 255}));
        scene.textures.back().m_ui32Filter = aui32Filters[i];
        Box quad;
        quad.x = i % 2 ? -1.1f : 1.1f, quad.y = i / 2 ? -1.1f : 1.1f;
        quad.hx = quad.hy = 0.9f, quad.hz = 0.1f;
        quad.texture = aszNames[i];
        quad.tile = 0.6f;  // 1.8 units show the texture three times
        scene.boxes.push_back(quad);
    }
    ASSERT_TRUE(Import(scene));
    Picture picture = Frame();

    // Quads of 36 pixels from x = 40 and 84, y = 20 and 64: a texel is 6 pixels. Which of
    // red and green a point shows (linear filtering mixes in some of the other).
    const int aiLeft[4] = {40, 84, 40, 84}, aiTop[4] = {20, 20, 64, 64};
    auto texel = [&](int i, float u, float v) {
        return picture.At(aiLeft[i] + int(u * 12.0f), aiTop[i] + int(v * 12.0f));
    };
    auto shows = [&](int i, float u, float v) {
        Rgb c = texel(i, u, v);
        return c.r > c.g + 100 ? 'r' : c.g > c.r + 100 ? 'g' : '?';
    };
    for (int i = 0; i < 4; ++i) {
        const bool bWrap = i < 2;
        EXPECT_EQ(shows(i, 0.25f, 0.25f), 'r') << aszNames[i];
        EXPECT_EQ(shows(i, 0.75f, 0.25f), 'g') << aszNames[i];
        EXPECT_EQ(shows(i, 1.25f, 0.25f), bWrap ? 'r' : 'g') << aszNames[i] << ": u past 1";
        EXPECT_EQ(shows(i, 2.25f, 2.75f), bWrap ? 'g' : 'r') << aszNames[i] << ": u and v past 2";
    }
    // Half-way between two texels: nearest picks one, linear mixes them.
    for (int i = 0; i < 4; ++i) {
        Rgb between = texel(i, 0.5f, 0.25f);
        bool bMixed = between.r > 60 && between.r < 200 && between.g > 60 && between.g < 200;
        EXPECT_EQ(bMixed, i % 2 == 1) << aszNames[i] << ": " << between.r << "," << between.g;
    }
    EXPECT_TRUE(picture.MatchesGolden("renderer_texture_filters"));
}

// A DXT1 texture of four 4x4 blocks (red, green, blue, white) on one quad, decoded by the
// device.
TEST_F(RendererGoldenTest, ADxt1TextureIsDecodedOnTheDevice) {
    const Colour aBlocks[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Colour& c = aBlocks[(y / 4) * 2 + x / 4];
            std::copy(c.begin(), c.end(), rgba.begin() + (y * 8 + x) * 4);
        }
    Scene scene;
    scene.textures = {Dxt1Texture("blocks", 8, rgba, 0x3301)};
    Box quad;
    quad.hx = quad.hy = 1.5f, quad.hz = 0.1f;
    quad.texture = "blocks";
    quad.tile = 3.0f;
    scene.boxes = {quad};
    ASSERT_TRUE(Import(scene));
    Picture picture = Frame();
    EXPECT_TRUE(picture.Is(65, 45, {255, 0, 0}));
    EXPECT_TRUE(picture.Is(95, 45, {0, 255, 0}));
    EXPECT_TRUE(picture.Is(65, 75, {0, 0, 255}));
    EXPECT_TRUE(picture.Is(95, 75, {255, 255, 255}));
    EXPECT_TRUE(picture.Is(45, 60, kClear));
    EXPECT_TRUE(picture.MatchesGolden("renderer_dxt1"));
}

// ---------------------------------------------------------------- shared clumps

// Each clump of the shared kit files, its atomics hung on nodes under a scene root built
// here and drawn by the renderer, the camera looking at the whole clump. Without light
// sets the geometries draw unlit: flat, in their material colours.
class RendererClumpTest : public RendererGoldenTest, public testing::WithParamInterface<const char*> {
protected:
    // The clump's world-space box from its vertices.
    static void Extent(KitClump* a_pClump, CVector3* a_pMin, CVector3* a_pMax) {
        *a_pMin = {1e30f, 1e30f, 1e30f};
        *a_pMax = {-1e30f, -1e30f, -1e30f};
        for (KitAtomic* pAtomic = a_pClump->m_pAtomics; pAtomic; pAtomic = pAtomic->m_pNext) {
            const KitGeometry* pGeometry = pAtomic->m_pGeometry;
            if (!pGeometry || !pAtomic->m_pFrame || !pGeometry->m_pMorphTargets[0].m_pPositions) continue;
            const KitMatrix& m = *KitFrameGetLTM(pAtomic->m_pFrame);
            const float* pf = pGeometry->m_pMorphTargets[0].m_pPositions;
            for (int32_t v = 0; v < pGeometry->m_i32Vertices; ++v, pf += 3) {
                float w[3];
                for (int k = 0; k < 3; ++k)
                    w[k] = pf[0] * m.m_afRight[k] + pf[1] * m.m_afUp[k] + pf[2] * m.m_afAt[k] + m.m_afPos[k];
                a_pMin->x = std::min(a_pMin->x, w[0]), a_pMax->x = std::max(a_pMax->x, w[0]);
                a_pMin->y = std::min(a_pMin->y, w[1]), a_pMax->y = std::max(a_pMax->y, w[1]);
                a_pMin->z = std::min(a_pMin->z, w[2]), a_pMax->z = std::max(a_pMax->z, w[2]);
            }
        }
    }

    static KitClump* ReadClump(const std::string& a_Path) {
        Bytes bytes = ReadFileBytes(a_Path);
        BinStream* pStream = BinStreamOpenMemory(bytes.data(), uint32_t(bytes.size()));
        KitClump* pClump = nullptr;
        if (pStream && BinStreamFindChunk(pStream, CHUNK_CLUMP, nullptr, nullptr)) pClump = ClumpStreamRead(pStream);
        if (pStream) BinStreamClose(pStream, nullptr);
        return pClump;
    }
};

TEST_P(RendererClumpTest, EachSharedClumpMatchesItsPicture) {
    if (!HaveKitTestData()) GTEST_SKIP() << "no shared kit files at " << KitTestDataDir();
    const std::string name = GetParam();
    KitClump* pClump = ReadClump(KitTestDataDir() + "/" + name + ".dff");
    ASSERT_NE(pClump, nullptr) << name;
    CSGRootNode* pRoot = Build<CSGRootNode>();
    int iAtomics = 0;
    Rgb firstColour{-1, -1, -1};
    for (KitAtomic* pAtomic = pClump->m_pAtomics; pAtomic; pAtomic = pAtomic->m_pNext, ++iAtomics) {
        CNode* pNode = Build<CNode>();
        pNode->SetMatrix(reinterpret_cast<const CMatrix*>(KitFrameGetLTM(pAtomic->m_pFrame)));
        pNode->m_ui32Flags = CNode::CULL_NEVER << CSGLeaf::kCullModeShift;
        CGeometry* pGeometry = Build<CGeometry>();
        pGeometry->m_pAtomic = KitAtomicClone(pAtomic);
        pGeometry->m_ui32Flags = 5;
        // The geometry's colour goes into its first material when it draws: the clump's own.
        const KitMaterialList& materials = pAtomic->m_pGeometry->m_Materials;
        if (materials.m_i32Count > 0) std::memcpy(&pGeometry->m_Colour, materials.m_ppMaterials[0]->m_aui8Colour, 4);
        if (iAtomics == 0) firstColour = {pGeometry->m_Colour.r, pGeometry->m_Colour.g, pGeometry->m_Colour.b};
        KitAtomicSetFrame(pGeometry->m_pAtomic, pNode->m_pFrame);
        pNode->m_pFirstRenderable = pGeometry;
        pRoot->AddChild(pNode);
    }
    CVector3 lo, hi;
    Extent(pClump, &lo, &hi);
    KitClumpDestroy(pClump);
    ASSERT_GT(iAtomics, 0);
    Renderer()->SetSceneRoots(pRoot, nullptr);

    const CVector3 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const float fRadius = std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                    (hi.z - lo.z) * (hi.z - lo.z)) / 2;
    // From the front, a little above and to the side; the sphere fits the view's height.
    CVector3 at{-0.35f, -0.3f, 0.89f};
    const float fLength = std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z);
    at = {at.x / fLength, at.y / fLength, at.z / fLength};
    const float fDistance = fRadius * 1.1f / 0.375f;
    PlaceCamera({centre.x - at.x * fDistance, centre.y - at.y * fDistance, centre.z - at.z * fDistance}, at, {0, 1, 0},
                std::max(fDistance - 2 * fRadius, fDistance * 0.01f), fDistance + 2 * fRadius);
    Picture picture = Frame();
    EXPECT_GT(picture.Covered(), kWidth * kHeight / 50) << name << " covers a real share of the picture";
    EXPECT_TRUE(picture.Is(2, 2, kClear)) << name;
    int iFirstColour = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) iFirstColour += Picture::Near(picture.At(x, y), firstColour, 0) ? 1 : 0;
    EXPECT_GT(iFirstColour, kWidth * kHeight / 100) << name << ": the first material's colour, unlit";
    EXPECT_TRUE(picture.MatchesGolden(("renderer_clump_" + name).c_str()));
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, RendererClumpTest,
                         testing::Values("teapot", "checker", "subrast-clump", "camera-clump"),
                         [](const testing::TestParamInfo<const char*>& a_Info) {
                             std::string name = a_Info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// ---------------------------------------------------------------- shadows

// A grey floor seen from above and in front, a red box floating 1 unit over it and the
// box's blob shadow on the floor straight below it, in the middle of the picture: the
// blob texture's alpha times the shadow colour's (200), scaled to 3/4 by the height.
TEST_F(RendererGoldenTest, ABlobShadowLiesOnTheFloorUnderItsCaster) {
    Box floor;
    floor.y = -1.5f;
    floor.hx = 3, floor.hy = 0.2f, floor.hz = 3;
    floor.colour = {200, 200, 200, 255};
    Box caster;
    caster.hx = caster.hy = caster.hz = 0.3f;
    caster.colour = {220, 40, 40, 255};
    Scene scene;
    scene.textures = {BlobTexture("blob", 32)};
    scene.boxes = {floor, caster};
    ASSERT_TRUE(Import(scene));
    PlaceCamera({0, 3, -8}, {0, -0.4734f, 0.8809f}, {0, 1, 0}, 0.1f, 100.0f);

    CKSrvShadow* pShadows = Build<CKSrvShadow>();
    ShadowServiceSpec service;
    service.texture = "blob";
    ASSERT_TRUE(scenetest::LoadRecord(pShadows, [&] {
        ByteWriter out;
        ShadowServiceRecord(service)(out);
        return out.bytes;
    }(), m_pLoading));
    ASSERT_NE(pShadows->GetTexture(), nullptr);
    pShadows->Init();
    CKShadowCpnt* pComponent = Build<CKShadowCpnt>();
    ShadowComponentSpec parameters;
    parameters.width = parameters.length = 2.0f;
    parameters.minScale = 0.5f;
    parameters.always = 1;
    ASSERT_TRUE(scenetest::LoadRecord(pComponent, [&] {
        ByteWriter out;
        ShadowComponentRecord(parameters)(out);
        return out.bytes;
    }(), nullptr));
    CKShadowCaster record;
    record.m_Position = {0, -1.3f, 0};
    record.m_fHeight = 1.0f;
    pShadows->AddCaster(pComponent, NodeOf(1), &record);
    Frame();  // places the nodes
    scenetest::TestTimer timer;
    timer.Set(0.0f, 0.0f);
    pShadows->Update(&timer);
    ASSERT_EQ(pShadows->GetDrawnCount(), 1u);
    Picture picture = Frame();
    pShadows->Release();
    pShadows->Shutdown();

    const int iCentre = int(std::lround(200 * (255 - 200) / 255.0));
    EXPECT_TRUE(picture.Is(80, 60, {iCentre, iCentre, iCentre}, 6)) << "the blob's dark middle";
    EXPECT_TRUE(picture.Is(80, 75, {200, 200, 200})) << "bare floor in front of the shadow";
    EXPECT_TRUE(picture.Is(2, 2, kClear));
    EXPECT_TRUE(picture.MatchesGolden("renderer_blob_shadow"));
}

// ---------------------------------------------------------------- screen effects

// A white box on the left over the clear colour, under a colour fade from transparent red
// to opaque red (blend mode 1: source alpha over the picture) stopped half way: one frame
// of 0.5 s of a fade of 1 s leaves the fade's alpha at 127.
TEST_F(RendererGoldenTest, AColourFadeHalfWayBlendsHalfItsColourOverThePicture) {
    Box white;
    white.x = 2.0f;
    white.hx = white.hy = 1.5f;
    Scene scene;
    scene.boxes = {white};
    ASSERT_TRUE(Import(scene));
    CColorizedScreenFx* pFade = Build<CColorizedScreenFx>();
    pFade->Start(CColor{255, 0, 0, 0}, 1, 0, 1, CColor{255, 0, 0, 255}, 1.0f, 1.0f);
    pFade->m_ui32Flags |= CColorizedScreenFx::kActive;
    Renderer()->AddRendable(pFade);
    scenetest::TestTimer timer;
    timer.Set(0.0f, 0.5f);
    Picture picture = Frame(&timer);
    Renderer()->RemoveRendable(pFade);
    ASSERT_EQ(pFade->m_CurrentColour.a, 127);

    auto over = [](Rgb a_Below) {
        auto mix = [](int a_iFade, int a_iBelow) { return int(std::lround(a_iFade * 127 / 255.0 + a_iBelow * 128 / 255.0)); };
        return Rgb{mix(255, a_Below.r), mix(0, a_Below.g), mix(0, a_Below.b)};
    };
    EXPECT_TRUE(picture.Is(40, 60, over({255, 255, 255}))) << "the white box under the fade";
    EXPECT_TRUE(picture.Is(120, 60, over(kClear))) << "the clear colour under the fade";
    EXPECT_TRUE(picture.Is(2, 2, over(kClear))) << "the fade covers the whole screen";
    EXPECT_TRUE(picture.MatchesGolden("renderer_colour_fade_half_way"));
}

// Copies the frame through the p-buffer from inside the renderer's frame, as the scene
// does, and draws the distortion in the post pass after the copy (same key, queued later).
class DistortionCarrier : public graphicstest::FakeRendable {
public:
    DistortionCarrier() : FakeRendable("distortion", CKPBuffer::kPostList) {}
    void Update(CRenderList** a_ppLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iCull, float a_fMax) override {
        m_pPBuffer->Update(a_ppLists, a_pFrame, a_pCamera, a_iCull, a_fMax);
        FakeRendable::Update(a_ppLists, a_pFrame, a_pCamera, a_iCull, a_fMax);
    }
    void Draw(CKTimer* a_pFrame) override { m_Fx.Draw(a_pFrame); }

    CKPBuffer* m_pPBuffer = nullptr;
    CDistortionScreenFx m_Fx;
};

// A small red box in the middle of a green and blue checkered wall, under a distortion of
// amplitude 0.2 about the middle: every grid vertex within 0.2 of the middle looks at the
// middle itself, and the ring of vertices just past it looks 0.2 toward the middle, still
// inside the red box, so the box grows from 16 pixels to the grid square from a third of
// the screen to two thirds. The rest of the wall is drawn pulled in toward the middle.
TEST_F(RendererGoldenTest, TheDistortionPullsTheCopiedFrameTowardItsCentre) {
    Box wall;
    wall.z = 2.0f;
    wall.hx = 6.0f, wall.hy = 5.0f, wall.hz = 0.1f;
    wall.texture = "cells";
    wall.tile = 3.0f;
    Box red;
    red.hx = red.hy = 0.4f, red.hz = 0.1f;
    red.colour = {255, 0, 0, 255};
    Scene scene;
    scene.textures = {CheckerTexture("cells", 4, {0, 200, 0, 255}, {0, 0, 200, 255})};
    scene.boxes = {wall, red};
    ASSERT_TRUE(Import(scene));
    const Picture plain = Frame();

    CKPBuffer* pPBuffer = Build<CKPBuffer>();
    ASSERT_TRUE(scenetest::LoadRecord(pPBuffer, [] {
        ByteWriter out;
        PBufferRecord({})(out);
        return out.bytes;
    }(), nullptr));
    CDistortionScreenData* pData = Build<CDistortionScreenData>();
    DistortionDataSpec spec;
    spec.duration = 10.0f;
    spec.keys = {{0.0f, 0.2f}, {10.0f, 0.2f}};
    ASSERT_TRUE(scenetest::LoadRecord(pData, [&] {
        ByteWriter out;
        DistortionDataRecord(spec)(out);
        return out.bytes;
    }(), nullptr));
    DistortionCarrier carrier;
    carrier.m_pPBuffer = pPBuffer;
    carrier.m_Fx.SetData(pData);
    Renderer()->AddRendable(&carrier);
    // The distortion's clock is the unscaled game time.
    scenetest::TestTimer timer;
    timer.Set(0.0f, 0.5f);
    timer.m_afDelta[1] = 0.5f;
    const Picture distorted = Frame(&timer);
    Renderer()->RemoveRendable(&carrier);
    EXPECT_EQ(pPBuffer->GetQueueCount(), 1u);
    EXPECT_TRUE(carrier.m_Fx.IsActive());
    pPBuffer->Release();

    auto isRed = [](Rgb c) { return c.r > 200 && c.g < 40 && c.b < 40; };
    auto isWall = [](Rgb c) { return c.r < 40 && (c.g > 40 || c.b > 40); };
    EXPECT_TRUE(isRed(plain.At(80, 60)));
    EXPECT_TRUE(isRed(distorted.At(80, 60))) << "the middle stays";
    for (auto [x, y] : {std::pair{60, 60}, std::pair{100, 60}, std::pair{80, 44}, std::pair{62, 45}, std::pair{98, 76}}) {
        EXPECT_TRUE(isWall(plain.At(x, y))) << x << "," << y << " shows the wall without the distortion";
        EXPECT_TRUE(isRed(distorted.At(x, y))) << x << "," << y << " shows the middle's red under the distortion";
    }
    for (auto [x, y] : {std::pair{2, 2}, std::pair{157, 117}, std::pair{30, 60}})
        EXPECT_TRUE(isWall(distorted.At(x, y))) << x << "," << y << " shows the wall pulled in";
    int iChanged = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) iChanged += Picture::Near(plain.At(x, y), distorted.At(x, y), 10) ? 0 : 1;
    EXPECT_GT(iChanged, kWidth * kHeight / 4) << "the whole wall moves";
    EXPECT_TRUE(distorted.MatchesGolden("renderer_distortion"));
}

}  // namespace
