// The screen-effect materials (kinds 7 and 8) as the null GPU sees them draw, and the
// device usage word that geometries set on their kit geometry after loading.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/CKGraphic.h"
#include "graphics/render/CMaterial.h"
#include "graphics/render/CSkinGeometry.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitSkin.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"
#include "graphics/GraphicsFixture.h"
#include "graphics/SceneTestSupport.h"

namespace screeneffecttest {

using platform::GpuBlend;
using platform::GpuPrimitive;

// Vertex i of every test mesh: at (i, 0.5 i, 1), normal (0, 0.6, 0.8), pre-lit colour
// (255, 128, 0, 128).
constexpr float kNormal[3] = {0.0f, 0.6f, 0.8f};
constexpr uint8_t kPrelit[4] = {255, 128, 0, 128};

// A kit geometry whose one mesh runs over every vertex (a strip) or every triangle (a
// list); its material is a_pShared (one more reference) or a new one.
KitGeometry* MakeKitGeometry(int32_t a_i32Vertices, int32_t a_i32Triangles, bool a_bStrip, KitMaterial* a_pShared) {
    // Positions, normals and pre-lit colours only: the mesh brings no texture coordinates, so the
    // u and v read back from a draw are worked out while drawing.
    const uint32_t ui32Format = KIT_GEOMETRY_POSITIONS | KIT_GEOMETRY_PRELIT | KIT_GEOMETRY_NORMALS |
                                (a_bStrip ? uint32_t(KIT_GEOMETRY_STRIPS) : 0u);
    KitGeometry* pGeometry = KitGeometryCreate(a_i32Vertices, a_i32Triangles, ui32Format, true);
    KitMorphTarget& target = pGeometry->m_pMorphTargets[0];
    for (int32_t i = 0; i < a_i32Vertices; ++i) {
        const float afPosition[3] = {float(i), 0.5f * float(i), 1.0f};
        std::memcpy(target.m_pPositions + 3 * i, afPosition, sizeof(afPosition));
        std::memcpy(target.m_pNormals + 3 * i, kNormal, sizeof(kNormal));
        std::memcpy(pGeometry->m_pColours + 4 * i, kPrelit, 4);
    }
    std::vector<uint16_t> indices;
    for (int32_t t = 0; t < a_i32Triangles; ++t) {
        // Triangle t joins vertices t, t + 1 and t + 2, so a caller must pass at least two more
        // vertices than triangles: 2 need 4, 38 need 40. The triangles are filled in for strips as
        // well; only the mesh indices differ.
        pGeometry->m_pTriangles[t] = KitTriangle{{uint16_t(t), uint16_t(t + 1), uint16_t(t + 2)}, 0};
        // A list repeats the three corners of each triangle, so 2 triangles give 6 indices, while
        // a strip over 4 vertices gives 4. The draw test counts on these sizes.
        if (!a_bStrip) indices.insert(indices.end(), {uint16_t(t), uint16_t(t + 1), uint16_t(t + 2)});
    }
    if (a_bStrip)
        for (int32_t i = 0; i < a_i32Vertices; ++i) indices.push_back(uint16_t(i));
    KitMaterialListReserve(&pGeometry->m_Materials, 1);
    // The reference is for this geometry's material list, which gives one up when the geometry
    // goes; without it the first of two sharing geometries would take the material from the other.
    if (a_pShared) KitMaterialAddRef(a_pShared);
    pGeometry->m_Materials.m_ppMaterials[0] = a_pShared ? a_pShared : KitMaterialCreate();
    pGeometry->m_Materials.m_i32Count = 1;
    KitMeshHeader* pHeader = KitGeometryCreateMeshHeader(pGeometry, 1, uint32_t(indices.size()), true);
    pHeader->m_ui32Kind = a_bStrip ? KIT_MESH_STRIPS : KIT_MESH_LISTS;
    KitMesh& mesh = pHeader->m_pMeshes[0];
    // The indices lie in the header's own block, straight after its single mesh. With a second
    // mesh this address would be that mesh, so the + 1 must follow the mesh count.
    mesh.m_pIndices = reinterpret_cast<uint16_t*>(pHeader->m_pMeshes + 1);
    mesh.m_ui32IndexCount = uint32_t(indices.size());
    mesh.m_pMaterial = pGeometry->m_Materials.m_ppMaterials[0];
    std::memcpy(mesh.m_pIndices, indices.data(), indices.size() * 2);
    pGeometry->m_pMeshHeader = pHeader;
    return pGeometry;
}

// Copies vertex a_i32Index out of the bytes of the last draw. When the draw had fewer vertices the
// result is all zero, so a missing draw fails the comparisons instead of reading past the buffer.
// The index must not be negative.
KitIm3DVertex LastVertex(int32_t a_i32Index) {
    const std::vector<uint8_t>& bytes = platform::NullPlatform::Get().gpu.m_LastVertices;
    KitIm3DVertex vertex{};
    if (bytes.size() >= size_t(a_i32Index + 1) * sizeof(vertex))
        std::memcpy(&vertex, bytes.data() + size_t(a_i32Index) * sizeof(vertex), sizeof(vertex));
    return vertex;
}

// Geometries and their materials made by a test, gone after it.
class EffectFixture : public graphicstest::GraphicsFixture {
protected:
    // The test's own objects go first, while what the base fixture set up is still there.
    void TearDown() override {
        DestroyMade();
        GraphicsFixture::TearDown();
    }
    // Geometries go before the materials they point to and before the frame their atomics stand
    // on. The lists and the frame pointer are emptied afterwards, so a second call does nothing;
    // GeometryUsage relies on that, as its teardown calls this and then the base teardown calls it
    // again.
    void DestroyMade() {
        for (CGeometry* p : m_Geometries) delete p;
        for (CMaterial* p : m_Materials) delete p;
        if (m_pFrame) KitFrameDestroyHierarchy(m_pFrame);
        m_Geometries.clear();
        m_Materials.clear();
        m_pFrame = nullptr;
    }

    // A geometry whose atomic (on the test's frame, when there is one) draws a_pKitGeometry.
    template <class T = CGeometry>
    T* MakeGeometry(KitGeometry* a_pKitGeometry) {
        T* pGeometry = new T();
        m_Geometries.push_back(pGeometry);
        pGeometry->m_pAtomic = KitAtomicCreate();
        KitAtomicSetGeometry(pGeometry->m_pAtomic, a_pKitGeometry);
        KitGeometryDestroy(a_pKitGeometry);  // the atomic holds it
        // The frame has to exist before the geometry is made: one created later would not reach
        // this atomic.
        if (m_pFrame) KitAtomicSetFrame(pGeometry->m_pAtomic, m_pFrame);
        return pGeometry;
    }
    // A kind-7 or kind-8 material read for the geometry (bound to its kit material).
    CMaterial* LoadEffectMaterial(CGeometry* a_pGeometry, uint32_t a_ui32Kind, float a_fCoefficient) {
        CMaterial* pMaterial = new CMaterial();
        // Listed before the record is read, so that teardown deletes the material even when the
        // load fails.
        m_Materials.push_back(pMaterial);
        scenetest::TableResolver resolver;
        // The record's first reference, 0, is an index into this table and so names the geometry.
        resolver.m_Objects = {a_pGeometry};
        testdata::ByteWriter record;
        record.Ref(0).U32(a_ui32Kind << CMaterial::kKindShift).Ref(-1).I32(1).F32(0.0f);
        // Only a kind-8 record carries the coefficient and the texture flag; a kind-7 record goes
        // straight on to the last float. Writing them for kind 7 would shift what follows.
        if (a_ui32Kind == 8) record.F32(a_fCoefficient).U16(0);  // no texture
        record.F32(50.0f);
        EXPECT_TRUE(scenetest::LoadRecord(pMaterial, record.bytes, &resolver));
        // For kind 7 this is the only way the coefficient gets in, since its record has no field
        // for it.
        pMaterial->SetEffectCoefficient(a_fCoefficient);
        pMaterial->AfterLoad(0);
        return pMaterial;
    }
    // The geometry takes the material and is set up by it, as after a level load.
    void Attach(CGeometry* a_pGeometry, CMaterial* a_pMaterial) {
        // The material must be in place before AfterLoad, which sets the geometry up according to
        // the material's kind.
        a_pGeometry->m_pMaterial = a_pMaterial;
        a_pGeometry->AfterLoad(0);
    }

    // Null unless a derived fixture creates it in SetUp; DestroyMade destroys it.
    KitFrame* m_pFrame = nullptr;
    std::vector<CGeometry*> m_Geometries;
    std::vector<CMaterial*> m_Materials;
};

// Drawn under the main camera, on a frame that doubles sizes and moves 10 along z; the
// renderer's view matrix is the identity until a frame is rendered.
class ScreenEffect : public EffectFixture {
protected:
    void SetUp() override {
        EffectFixture::SetUp();
        m_pFrame = KitFrameCreate();
        KitMatrix& modelling = m_pFrame->m_Modelling;
        // Vertex i at (i, 0.5 i, 1) therefore lands at (2i, i, 12) in the world: vertex 3 goes
        // from (3, 1.5, 1) to (6, 3, 12).
        modelling.m_afRight[0] = modelling.m_afUp[1] = modelling.m_afAt[2] = 2.0f;
        modelling.m_afPos[2] = 10.0f;
        // The matrix is no longer the identity, so no flag may go on saying that it is; the kit
        // could otherwise skip the transform.
        modelling.m_ui32Flags = 0;
        KitFrameUpdateObjects(m_pFrame);
        const KitMatrix* pView = Renderer()->GetViewMatrix();
        // The expected look-ups take view space to be world space, which holds only while this
        // matrix is the identity. A failure here keeps the test body from running.
        ASSERT_TRUE(pView->m_afRight[0] == 1 && pView->m_afUp[1] == 1 && pView->m_afAt[2] == 1 &&
                    pView->m_afPos[2] == 0);
        // The camera stays open for the whole test body, because the draws need a current camera;
        // TearDown closes it.
        ASSERT_NE(KitCameraBeginUpdate(Display()->GetMainCamera()), nullptr);
    }
    void TearDown() override {
        KitCameraEndUpdate(Display()->GetMainCamera());
        // The renderer lets go of the raster before it is destroyed, so that it is not left with a
        // dangling pointer.
        Renderer()->SetScreenCopy(nullptr);
        if (m_pScreenCopy) EXPECT_TRUE(KitRasterDestroy(m_pScreenCopy));
        EffectFixture::TearDown();
    }

    platform::NullGpu& Gpu() { return Null().gpu; }
    // A geometry with a material of its own; its colour (200, 100, 50, 255) is the
    // material colour when it draws.
    CGeometry* MakeEffectGeometry(uint32_t a_ui32Kind, int32_t a_i32Vertices, int32_t a_i32Triangles, bool a_bStrip,
                                  float a_fCoefficient = 0.0f) {
        CGeometry* pGeometry = MakeGeometry(MakeKitGeometry(a_i32Vertices, a_i32Triangles, a_bStrip, nullptr));
        pGeometry->m_Colour = {200, 100, 50, 255};
        Attach(pGeometry, LoadEffectMaterial(pGeometry, a_ui32Kind, a_fCoefficient));
        return pGeometry;
    }
    KitRaster* ScreenCopy() {
        // Made on first use and kept, so that several cases can share one raster and TearDown has
        // only one to destroy.
        if (!m_pScreenCopy) m_pScreenCopy = KitRasterCreateTyped(64, 64, 32, KIT_RASTER_TYPE_CAMERA_TEXTURE);
        return m_pScreenCopy;
    }

    KitRaster* m_pScreenCopy = nullptr;
};

TEST_F(ScreenEffect, ThePassesFollowTheKindAndTheScreenCopy) {
    struct Case {
        const char* m_szName;
        uint32_t m_ui32Kind;
        bool m_bScreenCopy;
        bool m_bStrip;
        int32_t m_i32Triangles;
        int m_iDraws;
        int32_t m_i32UsersLeft;
        GpuPrimitive m_eLast;
        bool m_bBlend;
        GpuBlend m_eSource, m_eDestination;
    } cases[] = {
        {"kind 7 without a screen copy draws nothing", 7, false, false, 2, 0, 0, {}, false, {}, {}},
        {"kind 8 without a screen copy draws only the environment pass", 8, false, false, 2, 1, 0,
         GpuPrimitive::Triangles, true, GpuBlend::SrcAlpha, GpuBlend::One},
        {"kind 7 refracts the screen copy, as a strip when stripped", 7, true, true, 2, 1, 0,
         GpuPrimitive::TriangleStrip, false, GpuBlend::One, GpuBlend::Zero},
        {"kind 8 with a screen copy draws both, the environment last", 8, true, false, 2, 2, 0, GpuPrimitive::Triangles,
         true, GpuBlend::SrcAlpha, GpuBlend::One},
        {"no triangles: nothing, and the count stays", 8, true, false, 0, 0, 1, {}, false, {}, {}},
    };
    // These starting values differ from what the passes draw with: vertex alpha is on here and off
    // in the draws, culling is none here and back faces in the refraction. A state that a pass
    // fails to put back shows up in the checks after the draw.
    KitRenderStateSet(KIT_RS_SRCBLEND, KIT_BLEND_SRCALPHA);
    KitRenderStateSet(KIT_RS_DESTBLEND, KIT_BLEND_INVSRCALPHA);
    KitRenderStateSet(KIT_RS_VERTEXALPHAENABLE, 1);
    KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_NONE);
    for (const Case& c : cases) {
        CGeometry* pGeometry = MakeEffectGeometry(c.m_ui32Kind, 4, c.m_i32Triangles, c.m_bStrip);
        Renderer()->SetScreenCopy(c.m_bScreenCopy ? ScreenCopy() : nullptr);
        while (Renderer()->GetScreenCopyUsers() > 0) Renderer()->LowerScreenCopyUsers();
        // The count is now exactly 1 whatever the case before left. Afterwards 0 means that the
        // draw gave up its use of the screen copy, and 1 that it returned before doing so, as it
        // does without triangles.
        Renderer()->AddScreenCopyUser();
        // The GPU's counter runs on through all cases, so only the difference belongs to this one.
        const int iDraws = Gpu().m_iDraws;
        pGeometry->Draw(nullptr);
        EXPECT_EQ(Gpu().m_iDraws - iDraws, c.m_iDraws) << c.m_szName;
        EXPECT_EQ(Renderer()->GetScreenCopyUsers(), c.m_i32UsersLeft) << c.m_szName;
        // Depth 0 means that each render state pushed during the draw was popped again, also on
        // the paths that draw nothing.
        EXPECT_EQ(Renderer()->GetRenderStateDepth(), 0) << c.m_szName;
        EXPECT_EQ(KitRenderStateGet(KIT_RS_SRCBLEND), uintptr_t(KIT_BLEND_SRCALPHA)) << c.m_szName;
        EXPECT_EQ(KitRenderStateGet(KIT_RS_VERTEXALPHAENABLE), 1u) << c.m_szName;
        EXPECT_EQ(KitRenderStateGet(KIT_RS_CULLMODE), uintptr_t(KIT_CULL_NONE)) << c.m_szName;
        EXPECT_EQ(KitRenderStateGet(KIT_RS_TEXTURERASTER), 0u) << c.m_szName;
        // Without a draw the last call and state still belong to an earlier case and say nothing
        // about this one.
        if (c.m_iDraws == 0) continue;
        const platform::GpuState& state = Gpu().m_LastState;
        EXPECT_EQ(Gpu().m_LastCall.primitive, c.m_eLast) << c.m_szName;
        EXPECT_EQ(Gpu().m_LastIndices.size(), c.m_bStrip ? 4u : 6u) << c.m_szName;
        EXPECT_EQ(state.blend, c.m_bBlend) << c.m_szName;
        EXPECT_EQ(state.srcBlend, c.m_eSource) << c.m_szName;
        EXPECT_EQ(state.dstBlend, c.m_eDestination) << c.m_szName;
        EXPECT_FALSE(state.vertexAlpha) << c.m_szName;
        EXPECT_EQ(state.alphaFunc, platform::GpuCompare::Always) << c.m_szName;
        // The GPU keeps only the last state. When kind 8 draws both passes that is the
        // environment's, so the refraction's state can be checked on kind 7 alone.
        if (c.m_ui32Kind == 7) {
            EXPECT_NE(state.texture, 0u) << "the screen copy";
            EXPECT_EQ(state.addressU, platform::GpuAddress::Clamp);
            EXPECT_EQ(state.cull, platform::GpuCull::Back);
            EXPECT_TRUE(state.depthWrite);
        } else {
            EXPECT_EQ(state.texture, 0u) << c.m_szName << ": the material has no texture";
        }
    }
}

TEST_F(ScreenEffect, VerticesAreInWorldSpaceWithTheirLookUpsAndModulatedColours) {
    // Kind 7 with coefficient 2: u, v = (view position + 2 x view normal) x and y over z.
    CGeometry* pRefraction = MakeEffectGeometry(7, 4, 2, false, 2.0f);
    Renderer()->SetScreenCopy(ScreenCopy());
    pRefraction->Draw(nullptr);
    // An assertion, because LastVertex gives zeros for missing vertices and the loop would then
    // report many misleading differences.
    ASSERT_EQ(Gpu().m_ui32LastVertexCount, 4u);
    for (int32_t i = 0; i < 4; ++i) {
        KitIm3DVertex vertex = LastVertex(i);
        const float fX = 2.0f * float(i), fY = float(i), fZ = 12.0f;
        EXPECT_FLOAT_EQ(vertex.pos[0], fX) << i;
        EXPECT_FLOAT_EQ(vertex.pos[1], fY) << i;
        EXPECT_FLOAT_EQ(vertex.pos[2], fZ) << i;
        EXPECT_NEAR(vertex.normal[1], 0.6f, 1e-3f) << i << ": the frame's scale does not reach the normals";
        EXPECT_NEAR(vertex.normal[2], 0.8f, 1e-3f) << i;
        // The normal (0, 0.6, 0.8) times coefficient 2 adds 1.2 to y and 1.6 to z. For vertex 3 at
        // (6, 3, 12) that gives u = 6 / 13.6 = 0.441 and v = 4.2 / 13.6 = 0.309.
        EXPECT_NEAR(vertex.u, fX / (fZ + 1.6f), 1e-3f) << i;
        EXPECT_NEAR(vertex.v, (fY + 1.2f) / (fZ + 1.6f), 1e-3f) << i;
        // Channel by channel: 200 x 255 / 255 = 200, 100 x 128 / 255 = 50.2 and so 50, 50 x 0 = 0,
        // 255 x 128 / 255 = 128.
        const uint8_t aExpected[4] = {200, 50, 0, 128};  // (200, 100, 50, 255) x (255, 128, 0, 128) / 255
        EXPECT_EQ(std::memcmp(vertex.rgba, aExpected, 4), 0) << i;
    }

    // Kind 8's environment pass maps the view normal: u = -(0.5 x + 0.5), v = -(0.5 y + 0.5).
    CGeometry* pEnvironment = MakeEffectGeometry(8, 4, 2, false);
    // With no screen copy kind 8 draws its environment pass alone, so the vertices read next are
    // that pass's.
    Renderer()->SetScreenCopy(nullptr);
    pEnvironment->Draw(nullptr);
    KitIm3DVertex vertex = LastVertex(3);
    // The normal's x is 0, so u = -(0 + 0.5) = -0.5; its y is 0.6, so v = -(0.3 + 0.5) = -0.8. All
    // vertices share the normal, so any one would do.
    EXPECT_NEAR(vertex.u, -0.5f, 1e-3f);
    EXPECT_NEAR(vertex.v, -0.8f, 1e-3f);
}

TEST_F(ScreenEffect, TheEnvironmentPassTakesACubeTextureAsACubeWithTheNormalsToSampleIt) {
    CGeometry* pEnvironment = MakeEffectGeometry(8, 4, 2, false);
    KitRaster* pCube = KitRasterCreate(2, 2, 32, KIT_RASTER_8888, KIT_D3D_A8R8G8B8, KIT_RASTER_CUBE, 1);
    ASSERT_NE(pCube, nullptr);
    for (uint32_t f = 0; f < 6; ++f) {
        KitRasterLevel* pLevel = KitRasterLevelOf(pCube, f, 0);
        for (uint32_t i = 0; i < pLevel->m_ui32Size; i += 4) {
            // Green marks the face, from 0 to 200 in steps of 40, which still fits a byte; blue
            // and red are the same on all six.
            const uint8_t aBgra[4] = {0, uint8_t(40 * f), 200, 255};
            std::memcpy(pLevel->m_pPixels + i, aBgra, 4);
        }
    }
    // The record was read without a texture, so the cube is put in by hand. The newest material is
    // the right one only because MakeEffectGeometry has just added it to the list.
    m_Materials.back()->m_Params.m_Effect.m_pTexture = KitTextureCreate(pCube);  // the material's from now on
    Renderer()->SetScreenCopy(nullptr);
    pEnvironment->Draw(nullptr);
    const platform::GpuState& state = Gpu().m_LastState;
    ASSERT_NE(state.texture, 0u);
    const platform::NullGpu::Texture& texture = Gpu().m_Textures.at(state.texture);
    // Must hold before the loop, which indexes the face data up to 5.
    ASSERT_EQ(texture.faces, 6);
    for (int f = 0; f < 6; ++f) {
        const std::vector<uint8_t>& face = texture.data[size_t(f)];
        ASSERT_EQ(face.size(), 16u) << f;
        // The kit's pixels are blue, green, red, alpha and the GPU's start with red: byte 0 turns
        // from 0 into 200, while green stays in byte 1 and still tells the face.
        EXPECT_EQ(face[1], 40 * f) << "face " << f << " in its place";
        EXPECT_EQ(face[0], 200) << f;
    }
    EXPECT_GE(state.layout.normal, 0) << "the cube is looked up along the normals";
    EXPECT_NEAR(LastVertex(3).normal[2], 0.8f, 1e-3f);
}

TEST_F(ScreenEffect, TheSharedBufferGrowsForALargerAtomic) {
    CGeometry* pSmall = MakeEffectGeometry(8, 3, 1, false);
    // Both geometries use this one kit material, and with it one effect material, so the two draws
    // go through the same material with 3 and then 40 vertices.
    KitMaterial* pShared = pSmall->GetRwGeometry()->m_Materials.m_ppMaterials[0];
    CGeometry* pLarge = MakeGeometry(MakeKitGeometry(40, 38, true, pShared));
    pLarge->m_Colour = pSmall->m_Colour;
    Attach(pLarge, pSmall->m_pMaterial);
    // Setting up the second geometry must leave the kit material bound to the same effect
    // material.
    ASSERT_EQ(CMaterial::FromKitMaterial(pShared), pSmall->m_pMaterial);

    const int iDraws = Gpu().m_iDraws;
    pSmall->Draw(nullptr);
    pLarge->Draw(nullptr);
    ASSERT_EQ(Gpu().m_iDraws - iDraws, 2);
    EXPECT_EQ(Gpu().m_ui32LastVertexCount, 40u);
    KitIm3DVertex last = LastVertex(39);
    // Vertex 39, the last one, is at 2 x 39 = 78. Its being right shows that the vertices beyond
    // the small atomic's three were written too.
    EXPECT_FLOAT_EQ(last.pos[0], 78.0f);
    EXPECT_FLOAT_EQ(last.pos[2], 12.0f);
    EXPECT_EQ(last.rgba[3], 128);
    // Drawn again after the growth, the small atomic must send its own 3 vertices and not the 40
    // that the buffer has held.
    pSmall->Draw(nullptr);
    EXPECT_EQ(Gpu().m_ui32LastVertexCount, 3u);
}

// ---------------------------------------------------------------- usage word

class GeometryUsage : public EffectFixture {
protected:
    void TearDown() override {
        // The adapter flag outlives the manager: read it again with no adapter.
        DestroyMade();
        m_pGraphic->Shutdown();
        m_pGraphic->ReadDeviceCaps();
        EXPECT_FALSE(CKGraphic::IsAtiAdapter());
        EffectFixture::TearDown();
    }
    // The graphics manager started again on an adapter of the vendor.
    void RestartOnVendor(uint32_t a_ui32Vendor) {
        // The manager is stopped first because the vendor is taken up when it starts: a changed id
        // under a running manager would not be noticed.
        m_pGraphic->Shutdown();
        Null().gpu.m_Caps.vendorId = a_ui32Vendor;
        // A failed assertion leaves only this helper, not the calling test, which is why the test
        // checks the adapter flag again.
        ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
    }
    template <class T>
    uint32_t UsageAfterLoad(uint32_t a_ui32Kind, int a_iLoadKind) {
        // One bare triangle with positions is enough, since nothing is drawn and only the usage
        // word is read.
        T* pGeometry = MakeGeometry<T>(KitGeometryCreate(3, 1, KIT_GEOMETRY_POSITIONS, true));
        CMaterial* pMaterial = new CMaterial();
        m_Materials.push_back(pMaterial);
        // The kind is written straight into the flags, with no record and no AfterLoad of the
        // material: the geometry's AfterLoad needs only these bits.
        pMaterial->m_ui32Flags = a_ui32Kind << CMaterial::kKindShift;
        pGeometry->m_pMaterial = pMaterial;
        pGeometry->AfterLoad(a_iLoadKind);
        return pGeometry->GetRwGeometry()->m_ui32Usage;
    }
};

TEST_F(GeometryUsage, ShaderKindsAskForTangentsAndSkinsOnVendor1002AreDynamic) {
    struct Case {
        const char* m_szName;
        bool m_bSkinned;
        uint32_t m_ui32Kind;
        int m_iLoadKind;
        uint32_t m_ui32Usage;
    };
    // The geometry's class is a template argument, so the table's flag has to choose between two
    // calls.
    auto run = [this](const Case& c) {
        const uint32_t ui32Usage = c.m_bSkinned ? UsageAfterLoad<CSkinGeometry>(c.m_ui32Kind, c.m_iLoadKind)
                                                : UsageAfterLoad<CGeometry>(c.m_ui32Kind, c.m_iLoadKind);
        EXPECT_EQ(ui32Usage, c.m_ui32Usage) << c.m_szName;
    };
    ASSERT_FALSE(CKGraphic::IsAtiAdapter());
    const Case others[] = {
        {"kind 10", false, 10, 0, KIT_GEOMETRY_USAGE_TANGENTS},
        {"kind 11", false, 11, 0, KIT_GEOMETRY_USAGE_TANGENTS},
        {"kind 8 asks for nothing", false, 8, 0, 0},
        {"another load kind changes nothing", false, 10, 1, 0},
        {"a skin elsewhere keeps its tangents", true, 10, 0, KIT_GEOMETRY_USAGE_TANGENTS},
    };
    // These run before the restart below, since the adapter flag holds for all geometries loaded
    // after it.
    for (const Case& c : others) run(c);

    RestartOnVendor(CKGraphic::kAtiVendorId);
    ASSERT_TRUE(CKGraphic::IsAtiAdapter());
    const Case ati[] = {
        {"a skin on vendor 0x1002 loses its tangents", true, 10, 0, KIT_GEOMETRY_USAGE_DYNAMIC_POSITIONS},
        {"a skin on vendor 0x1002 without shader kind", true, 0, 0, KIT_GEOMETRY_USAGE_DYNAMIC_POSITIONS},
        {"an unskinned geometry there keeps its tangents", false, 10, 0, KIT_GEOMETRY_USAGE_TANGENTS},
        {"another load kind changes nothing there", true, 0, 1, 0},
    };
    // The usage word is compared as a whole: for a skin of kind 10 the dynamic flag stands in
    // place of the tangents, not beside them.
    for (const Case& c : ati) run(c);
}

TEST_F(ScreenEffect, ASkinnedMeshIsPosedByItsBonesInWorldSpace) {
    // Vertices 0 and 1 on bone 0, vertex 2 half on each, vertex 3 on bone 1, which stands
    // 4 up in world space; the atomic's frame (scale 2, 10 along z) takes no part.
    CSkinGeometry* pSkinned = MakeGeometry<CSkinGeometry>(MakeKitGeometry(4, 2, false, nullptr));
    pSkinned->m_Colour = {200, 100, 50, 255};
    Attach(pSkinned, LoadEffectMaterial(pSkinned, 8, 0.0f));
    KitSkin* pSkin = KitSkinCreate(2, 4);
    ASSERT_NE(pSkin, nullptr);
    const float afWeights[4][4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}};
    // Each word holds four bone numbers, the lowest byte belonging to the first weight. 0x0100 is
    // bone 0 and then bone 1, which vertex 2 weighs half and half; 1 is bone 1 with vertex 3's
    // full weight.
    const uint32_t aui32Indices[4] = {0, 0, 0x0100, 1};
    std::memcpy(pSkin->m_pWeights, afWeights, sizeof(afWeights));
    std::memcpy(pSkin->m_pIndices, aui32Indices, sizeof(aui32Indices));
    ASSERT_TRUE(KitGeometrySetSkin(pSkinned->GetRwGeometry(), pSkin));

    const int iDraws = Gpu().m_iDraws;
    pSkinned->Draw(nullptr);
    EXPECT_EQ(Gpu().m_iDraws, iDraws) << "no bones: no pose to draw";

    // Two nodes, to match the two bones the skin was created for.
    KitHAnimHierarchy* pBones = KitHAnimHierarchyCreate(2, 0, kKitHAnimKeyFrameSize);
    ASSERT_NE(pBones, nullptr);
    pBones->m_pMatrices[0] = KitMatrix{};
    pBones->m_pMatrices[1] = KitMatrix{};
    pBones->m_pMatrices[1].m_afPos[1] = 4.0f;
    ASSERT_TRUE(KitSkinAtomicSetHAnimHierarchy(pSkinned->m_pAtomic, pBones));
    pSkinned->Draw(nullptr);
    ASSERT_EQ(Gpu().m_iDraws, iDraws + 1);
    // What bone 1's rise of 4 adds to y: nothing for vertices 0 and 1, 0.5 x 0 + 0.5 x 4 = 2 for
    // vertex 2 and all 4 for vertex 3. Vertex 2 so ends at y = 1 + 2 = 3 and vertex 3 at 1.5 + 4 =
    // 5.5.
    const float afRise[4] = {0.0f, 0.0f, 2.0f, 4.0f};
    for (int32_t i = 0; i < 4; ++i) {
        KitIm3DVertex vertex = LastVertex(i);
        EXPECT_FLOAT_EQ(vertex.pos[0], float(i)) << i;
        EXPECT_FLOAT_EQ(vertex.pos[1], 0.5f * float(i) + afRise[i]) << i;
        // Still 1: with the frame applied z would be 12.
        EXPECT_FLOAT_EQ(vertex.pos[2], 1.0f) << i;
        // The bones only move and do not turn, so the normals come through unchanged.
        EXPECT_NEAR(vertex.normal[1], 0.6f, 1e-5f) << i;
    }
    // The atomic lives until teardown, so it must let go of the bones before they are destroyed.
    KitSkinAtomicSetHAnimHierarchy(pSkinned->m_pAtomic, nullptr);
    KitHAnimHierarchyDestroy(pBones);
}

}  // namespace screeneffecttest
