// The looks of scene nodes as the renderer would find them afterwards: the node's hidden
// bit, the renderables' alpha and translucency, the materials' textures and what the
// sprite-sheet and fill helpers wrote into the kit meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math/CColor.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/NodeLooks.h"
#include "graphics/SceneFixture.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/render/CMaterial.h"
#include "platform/kit/textures/KitTexture.h"
#include "support/gameplay/FakeCameraService.h"

namespace nodelooks {

class NodeLooks : public scenetest::SceneFixture {
protected:
    // The materials go before the textures that were set on them, and the scene's own teardown
    // comes last.
    void TearDown() override {
        for (CMaterial* p : m_Materials) delete p;
        for (KitTexture* p : m_Textures) KitTextureDestroy(p);
        SceneFixture::TearDown();
    }
    // A renderable with a mesh of the given vertices (positions and one set of texture
    // coordinates), appended to the node's list.
    CGeometry* AddMesh(CNode* a_pNode, int32_t a_i32Vertices) {
        CGeometry* pGeometry = MakeGeometry(0, 0, 0, 1);
        // With 0 vertices the renderable gets no mesh, which is enough for the tests of colours
        // and materials and is itself a case for the quad helpers.
        if (a_i32Vertices) {
            KitGeometry* pMesh = KitGeometryCreate(a_i32Vertices, 0, 0x00010002 | KIT_GEOMETRY_TEXTURED);
            KitAtomicSetGeometry(pGeometry->m_pAtomic, pMesh);
            // Gives up only the creator's hold on the mesh.
            KitGeometryDestroy(pMesh);  // the atomic holds it
        }
        // Walks the links themselves, so an empty list needs no special case. Appending keeps the
        // order of the calls, which the helpers rely on when they speak of the first and second
        // renderable.
        CGeometry** ppLink = &a_pNode->m_pFirstRenderable;
        while (*ppLink) ppLink = &(*ppLink)->m_pNextGeometry;
        *ppLink = pGeometry;
        return pGeometry;
    }
    CMaterial* GiveMaterial(CGeometry* a_pGeometry, uint32_t a_ui32Kind) {
        CMaterial* pMaterial = new CMaterial();
        m_Materials.push_back(pMaterial);
        pMaterial->m_pMaterial = KitMaterialCreate();
        pMaterial->m_ui32Flags = a_ui32Kind << CMaterial::kKindShift;
        a_pGeometry->m_pMaterial = pMaterial;
        return pMaterial;
    }
    // emplace_back returns the stored pointer, so the texture is noted for TearDown in the same
    // step that creates it.
    KitTexture* MakeTexture() { return m_Textures.emplace_back(KitTextureCreate(nullptr)); }
    static KitGeometry* Mesh(CGeometry* a_pGeometry) { return a_pGeometry->GetRwGeometry(); }
    // Three floats per vertex, so vertex i has its x at 3 * i; the texture coordinates below take
    // two floats per vertex.
    static float* Positions(CGeometry* a_pGeometry) { return Mesh(a_pGeometry)->m_pMorphTargets[0].m_pPositions; }
    static float* TexCoords(CGeometry* a_pGeometry) { return Mesh(a_pGeometry)->m_apTexCoords[0]; }

    std::vector<CMaterial*> m_Materials;
    std::vector<KitTexture*> m_Textures;
};

TEST_F(NodeLooks, VisibilityHidesAtZeroAndLeavesMaterialDrivenRenderablesOpaque) {
    CNode* pNode = Make<CNode>();
    CGeometry* pPlain = AddMesh(pNode, 0);
    CGeometry* pDriven = AddMesh(pNode, 0);
    CGeometry* pFlaggedKindZero = AddMesh(pNode, 0);
    // The flag counts only together with a material of another kind than 0. This renderable has
    // kind 3 and is left alone, while the third one has the flag but no material and must behave
    // like the plain one.
    pDriven->m_ui32Flags |= CRendable::kTranslucentByData;
    GiveMaterial(pDriven, 3);
    pFlaggedKindZero->m_ui32Flags |= CRendable::kTranslucentByData;  // no material: kind 0

    struct Case {
        uint8_t alpha;
        bool setHidden;
        bool hidden;
    };
    for (const Case& c : {Case{0, true, true}, Case{255, true, false}, Case{0, false, false}, Case{128, true, false}}) {
        // The hidden bit is read through IsFrozen. It is cleared before each case, so the result
        // does not come from the case before.
        pNode->SetFrozen(false);
        SetClumpVisibility(pNode, c.alpha, c.setHidden);
        SCOPED_TRACE(testing::Message() << "alpha " << int(c.alpha) << " set hidden " << c.setHidden);
        EXPECT_EQ(pNode->IsFrozen(), c.hidden);
        for (CGeometry* pGeometry : {pPlain, pFlaggedKindZero}) {
            EXPECT_EQ(pGeometry->m_Colour.a, c.alpha);
            // Anything below 255 makes the renderable translucent, including alpha 0 when the node
            // is not hidden.
            EXPECT_EQ((pGeometry->m_ui32Flags & CRendable::kTranslucent) != 0, c.alpha < 255);
        }
        // Its alpha stays at 255 in the four cases, even while the node is hidden at alpha 0.
        EXPECT_EQ(pDriven->m_Colour.a, 255);
        EXPECT_EQ(pDriven->m_ui32Flags & CRendable::kTranslucent, 0u);
    }
    SetClumpVisibility(nullptr, 0, true);  // ignored
}

TEST_F(NodeLooks, TranslucencyChangesMoveTheRenderableToAnotherList) {
    CNode* pNode = Make<CNode>();
    CGeometry* pGeometry = AddMesh(pNode, 0);
    const uint8_t* pRow = CGeometry::s_aaui8RenderListTable[0];
    // If both columns named the same list, the checks below would pass without any move.
    ASSERT_NE(pRow[CGeometry::COLUMN_BLENDED], pRow[CGeometry::COLUMN_OPAQUE]);
    SetClumpVisibility(pNode, 100, false);
    EXPECT_EQ(pGeometry->GetRenderList(), pRow[CGeometry::COLUMN_BLENDED]);
    // Going back to full alpha has to move the renderable back too, not only clear its flag.
    SetClumpVisibility(pNode, 255, false);
    EXPECT_EQ(pGeometry->GetRenderList(), pRow[CGeometry::COLUMN_OPAQUE]);
}

TEST_F(NodeLooks, TexturesGoToTheFirstTwoMaterialsWithTheirBlendBits) {
    CNode* pNode = Make<CNode>();
    CMaterial* pFirst = GiveMaterial(AddMesh(pNode, 0), 0);
    CMaterial* pSecond = GiveMaterial(AddMesh(pNode, 0), 0);
    CMaterial* pThird = GiveMaterial(AddMesh(pNode, 0), 0);
    KitTexture* pA = MakeTexture();
    KitTexture* pB = MakeTexture();
    SetNodeTextures(pNode, pA, pB);
    EXPECT_EQ(pFirst->GetTexture(), pA);
    EXPECT_EQ(pSecond->GetTexture(), pB);
    EXPECT_EQ(pThird->GetTexture(), nullptr);
    // The materials were made with kind 0 and so with empty flags; the two low bits can only come
    // from SetNodeTextures.
    EXPECT_EQ(pFirst->m_ui32Flags & 3u, 3u);
    EXPECT_EQ(pSecond->m_ui32Flags & 3u, 3u);
    EXPECT_EQ(pThird->m_ui32Flags & 3u, 0u);

    CNode* pLone = Make<CNode>();
    CMaterial* pOnly = GiveMaterial(AddMesh(pLone, 0), 0);
    // pB finds no renderable to go to and is dropped, while the first material still gets its
    // texture.
    SetNodeTextures(pLone, pA, pB);  // no second renderable
    EXPECT_EQ(pOnly->GetTexture(), pA);
}

struct SheetCase {
    uint8_t columns, rows, frame;
    float u0, u1, v0, v1;
};

TEST_F(NodeLooks, SpriteSheetFramePicksTheCellOfTheFrame) {
    CNode* pNode = Make<CNode>();
    CGeometry* pFirst = AddMesh(pNode, 4);
    CGeometry* pSecond = AddMesh(pNode, 4);
    const CKGaugeBar bar{2.0f, 0.5f, 0};
    // Frames count along the rows. Frame 5 of a 4 by 2 sheet is column 5 % 4 = 1 and row 5 / 4 =
    // 1, so u runs from 0.25 to 0.5 and v from 0.5 to 1. Frame 7 of 3 by 3 is column 1, row 2.
    for (const SheetCase& c : {SheetCase{4, 2, 5, 0.25f, 0.5f, 0.5f, 1.0f}, SheetCase{4, 2, 0, 0.0f, 0.25f, 0.0f, 0.5f},
                               SheetCase{1, 1, 0, 0.0f, 1.0f, 0.0f, 1.0f}, SheetCase{3, 3, 7, 1 / 3.f, 2 / 3.f, 2 / 3.f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << int(c.columns) << "x" << int(c.rows) << " frame " << int(c.frame));
        for (bool bSecond : {false, true}) {
            ASSERT_TRUE(SetSpriteSheetFrame(pNode, &bar, 1.0f, bSecond, c.columns, c.rows, c.frame));
            const float* pf = TexCoords(bSecond ? pSecond : pFirst);
            // The quad's corners go round the cell: (u0, v0), (u1, v0), (u1, v1), (u0, v1).
            const float afExpected[8] = {c.u0, c.v0, c.u1, c.v0, c.u1, c.v1, c.u0, c.v1};
            for (int i = 0; i < 8; ++i) EXPECT_NEAR(pf[i], afExpected[i], 1e-6f) << "coordinate " << i;
        }
    }
    // The second quad alone, without touching positions.
    Positions(pSecond)[3] = 42.0f;
    // The loop left the second quad on frame 7 of the 3 by 3 sheet, so the new values show that
    // this call wrote them. The 42 is a marker in vertex 1's x that must survive.
    SetSecondQuadFrame(pNode, 4, 2, 5);
    EXPECT_FLOAT_EQ(TexCoords(pSecond)[0], 0.25f);
    EXPECT_FLOAT_EQ(TexCoords(pSecond)[1], 0.5f);
    EXPECT_FLOAT_EQ(Positions(pSecond)[3], 42.0f);
    // The mesh must be unlocked again after the write.
    EXPECT_EQ(Mesh(pSecond)->m_ui32Locked, 0u);
}

TEST_F(NodeLooks, BarFillMovesOnlyTheEdgeOfItsMode) {
    CNode* pNode = Make<CNode>();
    CGeometry* pGeometry = AddMesh(pNode, 4);
    float* pf = Positions(pGeometry);
    struct Case {
        uint8_t mode;
        float fill;
        float x[4];
    };
    // L = 2, O = 0.5; every x starts at 9 so that untouched vertices show.
    for (const Case& c : {Case{0, 0.25f, {9, 1.0f, 0.5f, 9}}, Case{0, 1.0f, {9, 2.5f, 2.0f, 9}},
                          Case{1, 0.25f, {-0.5f, 9, 9, -1.0f}}, Case{1, 0.0f, {0.0f, 9, 9, -0.5f}}}) {
        // Mode 0 moves vertices 1 and 2: at fill 0.25 vertex 2 goes to L * fill = 0.5 and vertex 1
        // to 0.5 + O = 1. Mode 1 moves vertices 0 and 3 to the negative side: -0.5 and -0.5 - O =
        // -1. The 7 in y shows that only x is written.
        for (int i = 0; i < 4; ++i) pf[3 * i] = 9.0f, pf[3 * i + 1] = 7.0f;
        const CKGaugeBar bar{2.0f, 0.5f, c.mode};
        ASSERT_TRUE(SetSpriteSheetFrame(pNode, &bar, c.fill, false, 1, 1, 0));
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(pf[3 * i], c.x[i]) << "mode " << int(c.mode) << " fill " << c.fill << " vertex " << i;
            EXPECT_FLOAT_EQ(pf[3 * i + 1], 7.0f);
        }
    }
}

TEST_F(NodeLooks, QuadHelpersRefuseWhatTheyCannotWrite) {
    CNode* pNode = Make<CNode>();
    const CKGaugeBar bar{1.0f, 0.0f, 0};
    EXPECT_FALSE(SetSpriteSheetFrame(nullptr, &bar, 1.0f, false, 1, 1, 0));
    EXPECT_FALSE(SetSpriteSheetFrame(pNode, &bar, 1.0f, false, 1, 1, 0));  // no renderable
    AddMesh(pNode, 4);
    EXPECT_FALSE(SetSpriteSheetFrame(pNode, &bar, 1.0f, true, 1, 1, 0));  // no second one
    CNode* pSmall = Make<CNode>();
    // Three vertices are one too few for a quad.
    AddMesh(pSmall, 3);
    EXPECT_FALSE(SetSpriteSheetFrame(pSmall, &bar, 1.0f, false, 1, 1, 0));
    CNode* pNoMesh = Make<CNode>();
    AddMesh(pNoMesh, 0);
    EXPECT_FALSE(SetRadialFill(pNoMesh, 0.5f, 1, 1, 0));
    EXPECT_FALSE(SetRadialFill(nullptr, 0.5f, 1, 1, 0));
    // These two return nothing, so the test is only that they come back without touching a missing
    // quad.
    SetSecondQuadFrame(pNode, 4, 2, 5);  // no second renderable: nothing happens
    SetSecondQuadFrame(nullptr, 4, 2, 5);
}

TEST_F(NodeLooks, RadialFillCoversTheLastPartOfTheCircleEndingUp) {
    constexpr int32_t kVertices = 10;  // centre and nine outer vertices: eight steps
    CNode* pNode = Make<CNode>();
    CGeometry* pGeometry = AddMesh(pNode, kVertices);
    float* pf = Positions(pGeometry);
    // The centre is vertex 0, set away from the origin so that the outer vertices are seen to be
    // placed around it and to take over its z.
    pf[0] = 1.0f, pf[1] = 2.0f, pf[2] = 3.0f;
    const float* pUV = TexCoords(pGeometry);
    for (float fFill : {0.0f, 0.25f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "fill " << fFill);
        ASSERT_TRUE(SetRadialFill(pNode, fFill, 1, 1, 0));
        EXPECT_EQ(Mesh(pGeometry)->m_ui32Locked, 0u);
        EXPECT_FLOAT_EQ(pUV[0], 0.5f);
        EXPECT_FLOAT_EQ(pUV[1], 0.5f);
        // At fill 0.25 the first outer vertex stands at 0.75 of the circle, 270 degrees; eight
        // steps of 11.25 degrees bring the last one to 360, which is up again.
        for (int32_t i = 1; i < kVertices; ++i) {
            // Clockwise from up: angle a gives (sin a, cos a).
            const float fAngle = (1.0f - fFill) * kTwoPi + float(i - 1) * fFill * kTwoPi / float(kVertices - 2);
            const float fV = std::sin(fAngle), fW = std::cos(fAngle);
            EXPECT_NEAR(pf[3 * i], 1.0f + fV, 1e-5f) << "vertex " << i;
            EXPECT_NEAR(pf[3 * i + 1], 2.0f + fW, 1e-5f) << "vertex " << i;
            EXPECT_FLOAT_EQ(pf[3 * i + 2], 3.0f);
            EXPECT_NEAR(pUV[2 * i], (fV + 1.0f) / 2.0f, 1e-5f);
            // The second texture coordinate grows downwards: straight up has fW = 1 and gives 0,
            // straight down gives 1.
            EXPECT_NEAR(pUV[2 * i + 1], 0.5f - fW / 2.0f, 1e-5f);
        }
        // Whatever the fill, the last outer vertex points straight up.
        EXPECT_NEAR(pf[3 * (kVertices - 1)], 1.0f, 1e-5f);
        EXPECT_NEAR(pf[3 * (kVertices - 1) + 1], 3.0f, 1e-5f);
    }
    // Fill 0: every outer vertex on the up direction. Fill 1 starts there too and passes
    // straight down halfway.
    ASSERT_TRUE(SetRadialFill(pNode, 1.0f, 1, 1, 0));
    // At full fill a step is 45 degrees. Vertex 1 is at angle 0, y = 2 + 1; vertex 5 is four steps
    // on at 180 degrees, y = 2 - 1.
    EXPECT_NEAR(pf[3 * 1 + 1], 3.0f, 1e-5f);
    EXPECT_NEAR(pf[3 * 5 + 1], 1.0f, 1e-5f);
}

TEST_F(NodeLooks, RadialFillMapsIntoTheSheetCell) {
    CNode* pNode = Make<CNode>();
    CGeometry* pGeometry = AddMesh(pNode, 6);
    ASSERT_TRUE(SetRadialFill(pNode, 1.0f, 4, 2, 5));  // column 1, row 1
    const float* pUV = TexCoords(pGeometry);
    // The centre vertex takes the middle of the cell: one and a half cells of width 0.25 across,
    // one and a half of height 0.5 down.
    EXPECT_FLOAT_EQ(pUV[0], 1.5f * 0.25f);
    EXPECT_FLOAT_EQ(pUV[1], 1.5f * 0.5f);
    // Vertex 1 is straight up: (0.5, 0) of the whole sheet, into the cell.
    EXPECT_NEAR(pUV[2], 0.25f + 0.5f * 0.25f, 1e-5f);
    EXPECT_NEAR(pUV[3], 0.5f, 1e-5f);
    // The outer coordinates must stay inside column 1 and row 1, otherwise neighbouring frames
    // would show at the rim. The small margin allows for rounding in the sine and cosine.
    for (int i = 1; i < 6; ++i) {
        EXPECT_GE(pUV[2 * i], 0.25f - 1e-5f);
        EXPECT_LE(pUV[2 * i], 0.5f + 1e-5f);
        EXPECT_GE(pUV[2 * i + 1], 0.5f - 1e-5f);
        EXPECT_LE(pUV[2 * i + 1], 1.0f + 1e-5f);
    }
}

class FakeCamera : public testdata::FakeCameraService {
public:
    FakeCamera() { m_Position = {4, 5, 6}; }
};

TEST(CameraPosition, IsTheCameraServicesOrTheOrigin) {
    // Starts at 9 so that the zeros must have been written by the call, not left from before.
    CVector3 out{9, 9, 9};
    GetCameraPosition(&out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    FakeCamera camera;
    CKYellowPages::SetSrvCamera(&camera);
    GetCameraPosition(&out);
    // The camera is a local, so the directory lets go of it before the checks and before it is
    // destroyed.
    CKYellowPages::SetSrvCamera(nullptr);
    EXPECT_EQ(out.x, 4.0f);
    EXPECT_EQ(out.y, 5.0f);
    EXPECT_EQ(out.z, 6.0f);
}

}  // namespace nodelooks
