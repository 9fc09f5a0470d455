/*
 * Draws one atomic in immediate mode from vertices worked out on the CPU. Positions and normals
 * are first brought into world space in the material's work array, by the frame's matrix or by the
 * skin's bones. Texture coordinates are then derived from them in view space, so that order is
 * fixed. The refraction step also writes the colours, which the environment pass reuses while
 * replacing only the coordinates. Render states changed for the passes are put back before the
 * function returns.
 */
#include "graphics/render/RenderScreenEffectAtomic.h"

#include <cstring>
#include <vector>

#include "core/math/CMatrix.h"
#include "graphics/render/CMaterial.h"
#include "graphics/render/CRenderer.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/KitPluginData.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/anim/KitSkin.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

// The work array is sized in the material's own entries and then cast to vertices, so the two
// sizes must agree.
static_assert(sizeof(KitIm3DVertex) == CMaterial::kWorkEntrySize, "the material's buffer holds immediate vertices");
// ToMatrix copies raw bytes, so matrices of different sizes would make it read past its source or
// leave part of the result unset.
static_assert(sizeof(CMatrix) == sizeof(KitMatrix), "the kit's matrix layout");

constexpr int32_t kStride = sizeof(KitIm3DVertex);
// A vertex exactly in the camera plane divides by this instead of 0.
constexpr float kNearestDepth = 0.000001f;
// Used when a geometry has no pre-lit colours: multiplying by 255 and dividing by 255 leaves the
// material's colour unchanged.
constexpr uint8_t kWhite[4] = {255, 255, 255, 255};

CMatrix ToMatrix(const KitMatrix& a_Matrix) {
    CMatrix matrix;
    std::memcpy(&matrix, &a_Matrix, sizeof(matrix));
    return matrix;
}

CVector3* PositionOf(KitIm3DVertex* a_pVertex) { return reinterpret_cast<CVector3*>(a_pVertex->pos); }
CVector3* NormalOf(KitIm3DVertex* a_pVertex) { return reinterpret_cast<CVector3*>(a_pVertex->normal); }

// World positions and unit normals of the first morph target.
void TransformVertices(KitIm3DVertex* a_pVertices, const KitGeometry* a_pGeometry, KitFrame* a_pFrame) {
    const KitMorphTarget& target = a_pGeometry->m_pMorphTargets[0];
    const int32_t i32Count = a_pGeometry->m_i32Vertices;
    CMatrix world;
    world.SetIdentity();
    // Without a frame the matrix stays identity and the stored positions count as world positions.
    if (a_pFrame) world = ToMatrix(*KitFrameGetLTM(a_pFrame));
    world.TransformPointsStrided(PositionOf(a_pVertices), kStride,
                                 reinterpret_cast<const CVector3*>(target.m_pPositions), sizeof(CVector3), i32Count);
    if (!target.m_pNormals) {
        // The buffer is reused between draws, so zeros must be written over old normals. A zero
        // normal gives no refraction push and an environment coordinate of -0.5 both ways.
        for (int32_t i = 0; i < i32Count; ++i) *NormalOf(&a_pVertices[i]) = CVector3::Zero;
        return;
    }
    // A scaled frame must not stretch the normals.
    CMatrix rotation = world;
    rotation.Orthonormalize();
    rotation.TransformVectorsStrided(NormalOf(a_pVertices), kStride,
                                     reinterpret_cast<const CVector3*>(target.m_pNormals), sizeof(CVector3), i32Count);
}

// World positions and unit normals of a skinned geometry, posed by its atomic's bone
// hierarchy (carried into the world by a_pWorld when given); false, with nothing to draw,
// when the hierarchy cannot pose the skin. The skinning works in arrays kept from draw to draw.
bool SkinVertices(KitIm3DVertex* a_pVertices, const KitGeometry* a_pGeometry, const KitSkin* a_pSkin,
                  const KitHAnimHierarchy* a_pHierarchy, const KitMatrix* a_pWorld) {
    const KitMorphTarget& target = a_pGeometry->m_pMorphTargets[0];
    const uint32_t ui32Count = static_cast<uint32_t>(a_pGeometry->m_i32Vertices);
    // Skin data is kept per vertex, so a skin made for another vertex count cannot be matched to
    // this geometry.
    if (a_pSkin->m_ui32VertexCount != ui32Count) return false;
    // These arrays only grow, and each thread has its own. They can be longer than the current
    // skin needs, which is why the bone and vertex counts are used below and not the vector sizes.
    static thread_local std::vector<KitMatrix> s_Matrices;
    static thread_local std::vector<float> s_Positions, s_Normals;
    if (s_Matrices.size() < a_pSkin->m_ui32BoneCount) s_Matrices.resize(a_pSkin->m_ui32BoneCount);
    // Both arrays are resized together, so testing the positions covers the normals too.
    if (s_Positions.size() < 3 * size_t(ui32Count)) {
        s_Positions.resize(3 * size_t(ui32Count));
        s_Normals.resize(3 * size_t(ui32Count));
    }
    const uint32_t ui32Bones = a_pSkin->m_ui32BoneCount;
    // Bone matrices come first because the vertices are blended with them. If either step fails,
    // nothing has been copied to the vertex buffer yet.
    if (!KitSkinBuildMatrices(a_pSkin, a_pHierarchy, a_pWorld, s_Matrices.data(), ui32Bones) ||
        !KitSkinVertices(a_pSkin, s_Matrices.data(), ui32Bones, target.m_pPositions, target.m_pNormals,
                         s_Positions.data(), target.m_pNormals ? s_Normals.data() : nullptr))
        return false;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        // The blended arrays are packed at three floats, 12 bytes, per vertex, while the immediate
        // vertices have other fields between, so each vertex is copied by itself.
        std::memcpy(a_pVertices[i].pos, &s_Positions[3 * size_t(i)], 12);
        if (target.m_pNormals)
            std::memcpy(a_pVertices[i].normal, &s_Normals[3 * size_t(i)], 12);
        else
            *NormalOf(&a_pVertices[i]) = CVector3::Zero;
    }
    return true;
}

// Where each vertex looks into the screen copy: its view-space position pushed along its
// view-space normal by the coefficient, divided by depth. Colours are the material's
// colour modulated by the pre-lit colours.
void FillRefraction(KitIm3DVertex* a_pVertices, const KitGeometry* a_pGeometry, const CMatrix& a_View,
                    float a_fCoefficient, const uint8_t a_aui8Colour[4]) {
    for (int32_t i = 0; i < a_pGeometry->m_i32Vertices; ++i) {
        KitIm3DVertex& vertex = a_pVertices[i];
        CVector3 position, normal;
        a_View.TransformPoints(&position, PositionOf(&vertex), 1);
        a_View.TransformVectors(&normal, NormalOf(&vertex), 1);
        float fZ = position.z + normal.z * a_fCoefficient;
        if (fZ == 0.0f) fZ = kNearestDepth;
        // A view-space position of (1, 2, 4) with normal (1, 0, 0) and coefficient 2 gives u = (1
        // + 2) / 4 = 0.75 and v = 2 / 4 = 0.5. With coefficient 0, u would be 0.25.
        vertex.u = (position.x + normal.x * a_fCoefficient) / fZ;
        vertex.v = (position.y + normal.y * a_fCoefficient) / fZ;
        const uint8_t* pPrelit = a_pGeometry->m_pColours ? a_pGeometry->m_pColours + 4 * i : kWhite;
        // The product is formed as an int, so it cannot overflow a byte before the division: 128 *
        // 128 / 255 is 64, rounded down.
        for (int c = 0; c < 4; ++c) vertex.rgba[c] = static_cast<uint8_t>(a_aui8Colour[c] * pPrelit[c] / 255);
    }
}

// The environment look-up: the view-space normal mapped onto the texture.
void FillEnvironment(KitIm3DVertex* a_pVertices, int32_t a_i32Count, const CMatrix& a_View) {
    for (int32_t i = 0; i < a_i32Count; ++i) {
        CVector3 normal;
        a_View.TransformVectors(&normal, NormalOf(&a_pVertices[i]), 1);
        // A component of 1 gives -1, 0 gives -0.5 and -1 gives 0. Under wrap addressing a
        // coordinate of -0.25 reads the same place as 0.75.
        a_pVertices[i].u = -(0.5f * normal.x + 0.5f);
        a_pVertices[i].v = -(0.5f * normal.y + 0.5f);
    }
}

// The copy is written opaque, with source one, destination zero and blending off. Culling and
// depth states set here also hold for an environment pass that follows, since SetEnvironmentStates
// does not touch them.
void SetRefractionStates(CRenderer* a_pRenderer, KitRaster* a_pScreenCopy) {
    a_pRenderer->WriteKitState(KIT_RS_CULLMODE, KIT_CULL_BACK);
    a_pRenderer->WriteKitState(KIT_RS_TEXTURERASTER, reinterpret_cast<uintptr_t>(a_pScreenCopy));
    a_pRenderer->WriteKitState(KIT_RS_TEXTUREFILTER, KIT_FILTER_LINEAR);
    // The push along the normal can carry a coordinate past the edge of the copy. Clamping repeats
    // the border there, where wrapping would show the opposite side of the screen.
    a_pRenderer->WriteKitState(KIT_RS_TEXTUREADDRESS, KIT_ADDRESS_CLAMP);
    a_pRenderer->WriteKitState(KIT_RS_ZTESTENABLE, 1);
    a_pRenderer->WriteKitState(KIT_RS_ZWRITEENABLE, 1);
    a_pRenderer->WriteKitState(KIT_RS_SRCBLEND, KIT_BLEND_ONE);
    a_pRenderer->WriteKitState(KIT_RS_DESTBLEND, KIT_BLEND_ZERO);
    a_pRenderer->WriteKitState(KIT_RS_ALPHATESTFUNCTION, KIT_CMP_ALWAYS);
    a_pRenderer->WriteKitState(KIT_RS_VERTEXALPHAENABLE, 0);
    // Written after the raster, because setting a raster changes this switch as well.
    a_pRenderer->WriteDeviceState(KIT_D3DRS_ALPHABLENDENABLE, 0);
}

void SetEnvironmentStates(CRenderer* a_pRenderer, const KitTexture* a_pTexture) {
    a_pRenderer->WriteKitState(KIT_RS_TEXTURERASTER,
                               a_pTexture ? reinterpret_cast<uintptr_t>(a_pTexture->m_pRaster) : 0);
    if (a_pTexture) {
        // The low byte is the filter, bits 8 to 11 address U and bits 12 to 15 address V: 0x1102
        // holds filter 2 and address mode 1 both ways.
        const uint32_t ui32Word = a_pTexture->m_ui32FilterAddressing;
        const uint32_t ui32Filter = ui32Word & 0xFF;
        // A filter outside the known range leaves the current one in force.
        if (ui32Filter >= KIT_FILTER_NEAREST && ui32Filter <= KIT_FILTER_LINEAR_MIP_LINEAR)
            a_pRenderer->WriteKitState(KIT_RS_TEXTUREFILTER, ui32Filter);
        const uint32_t ui32U = (ui32Word >> 8) & 0xF;
        const uint32_t ui32V = (ui32Word >> 12) & 0xF;
        // One state sets both directions, so the stored mode is used only when U and V agree on a
        // known one; otherwise both wrap.
        const bool bAgree = ui32U == ui32V && ui32U >= KIT_ADDRESS_WRAP && ui32U <= KIT_ADDRESS_BORDER;
        a_pRenderer->WriteKitState(KIT_RS_TEXTUREADDRESS, bAgree ? ui32U : uint32_t(KIT_ADDRESS_WRAP));
    }
    // The texture is weighted by source alpha, which FillRefraction put in the vertex colours, and
    // added to what is already on the screen.
    a_pRenderer->WriteKitState(KIT_RS_SRCBLEND, KIT_BLEND_SRCALPHA);
    a_pRenderer->WriteKitState(KIT_RS_DESTBLEND, KIT_BLEND_ONE);
    a_pRenderer->WriteKitState(KIT_RS_ALPHATESTFUNCTION, KIT_CMP_ALWAYS);
    a_pRenderer->WriteKitState(KIT_RS_VERTEXALPHAENABLE, 0);
    a_pRenderer->WriteDeviceState(KIT_D3DRS_ALPHABLENDENABLE, 1);
}

}  // namespace

KitAtomic* RenderScreenEffectAtomic(KitAtomic* a_pAtomic) {
    KitGeometry* pGeometry = a_pAtomic ? a_pAtomic->m_pGeometry : nullptr;
    if (!pGeometry || pGeometry->m_i32Vertices <= 0 || pGeometry->m_i32Triangles <= 0) return nullptr;
    KitMaterial* pKitMaterial =
        pGeometry->m_Materials.m_i32Count > 0 ? pGeometry->m_Materials.m_ppMaterials[0] : nullptr;
    CMaterial* pMaterial = CMaterial::FromKitMaterial(pKitMaterial);
    CRenderer* pRenderer = CRenderer::GetInstance();
    if (!pMaterial || !pRenderer) return nullptr;
    const KitSkin* pSkin = KitGeometryGetSkin(pGeometry);
    const KitHAnimHierarchy* pHierarchy = pSkin ? KitSkinAtomicGetHAnimHierarchy(a_pAtomic) : nullptr;
    if (pSkin && !pHierarchy) {
        // A skin without its bones has no pose to draw.
        pRenderer->LowerScreenCopyUsers();
        return nullptr;
    }
    const KitMeshHeader* pHeader = pGeometry->m_pMeshHeader;
    // Only the first mesh is drawn, with the first material of the geometry.
    const KitMesh* pMesh = pHeader && pHeader->m_ui32MeshCount ? &pHeader->m_pMeshes[0] : nullptr;
    if (!pMesh || !pMesh->m_pIndices || !pMesh->m_ui32IndexCount || pGeometry->m_i32MorphTargets <= 0 ||
        !pGeometry->m_pMorphTargets[0].m_pPositions)
        return nullptr;
    // One buffer per material, grown for an atomic with more vertices than the last.
    const int32_t i32Count = pGeometry->m_i32Vertices;
    KitIm3DVertex* pVertices =
        reinterpret_cast<KitIm3DVertex*>(pMaterial->GetWorkArray(a_pAtomic, static_cast<uint32_t>(i32Count)));
    if (!pVertices) return nullptr;

    const CMatrix view = ToMatrix(*pRenderer->GetViewMatrix());
    if (!pSkin) {
        TransformVertices(pVertices, pGeometry, a_pAtomic->m_pFrame);
    } else if (!SkinVertices(pVertices, pGeometry, pSkin, pHierarchy, KitSkinAtomicPoseToWorld(a_pAtomic, pHierarchy))) {
        pRenderer->LowerScreenCopyUsers();
        return nullptr;
    }
    // Runs even when there is no screen copy, because the environment pass needs the colours
    // written here.
    FillRefraction(pVertices, pGeometry, view, pMaterial->GetEffectCoefficient(), pKitMaterial->m_aui8Colour);

    pRenderer->PushRenderStates();
    // The stack keeps neither the texture nor its addressing nor the blending switch.
    const uintptr_t uRaster = KitRenderStateGet(KIT_RS_TEXTURERASTER);
    // U and V are saved apart since they may differ, which the combined addressing state could not
    // restore.
    const uintptr_t uAddressU = KitRenderStateGet(KIT_RS_TEXTUREADDRESSU);
    const uintptr_t uAddressV = KitRenderStateGet(KIT_RS_TEXTUREADDRESSV);
    const uint32_t ui32Blending = KitDeviceRenderStateGet(KIT_D3DRS_ALPHABLENDENABLE);
    const EKitPrimitive ePrimitive =
        (pGeometry->m_ui32Format & KIT_GEOMETRY_STRIPS) ? KIT_PRIM_TRISTRIP : KIT_PRIM_TRILIST;
    const uint16_t* pIndices = pMesh->m_pIndices;
    const int32_t i32Indices = static_cast<int32_t>(pMesh->m_ui32IndexCount);
    constexpr uint32_t kImmediateFlags = KIT_IM3D_VERTEXXYZ | KIT_IM3D_VERTEXRGBA | KIT_IM3D_VERTEXUV;
    bool bDrawn = false;
    // Without a screen copy the refraction is skipped, but a kind 8 material still gets its
    // environment pass.
    if (KitRaster* pScreenCopy = pRenderer->GetScreenCopy()) {
        SetRefractionStates(pRenderer, pScreenCopy);
        // No matrix is passed because the vertices are already in world space.
        if (KitIm3DTransform(pVertices, i32Count, nullptr, kImmediateFlags))
            bDrawn |= KitIm3DRenderIndexedPrimitive(ePrimitive, pIndices, i32Indices);
    }
    if (pMaterial->GetKind() == 8) {
        FillEnvironment(pVertices, i32Count, view);
        SetEnvironmentStates(pRenderer, pMaterial->GetEffectTexture());
        // The vertices are transformed again because their texture coordinates have changed since
        // the first pass.
        if (KitIm3DTransform(pVertices, i32Count, nullptr, kImmediateFlags))
            bDrawn |= KitIm3DRenderIndexedPrimitive(ePrimitive, pIndices, i32Indices);
    }
    KitIm3DEnd();
    pRenderer->LowerScreenCopyUsers();
    pRenderer->PopRenderStates();
    // The raster brings its own blending switch with it; the saved switch goes back last.
    pRenderer->WriteKitState(KIT_RS_TEXTURERASTER, uRaster);
    pRenderer->WriteKitState(KIT_RS_TEXTUREADDRESSU, uAddressU);
    pRenderer->WriteKitState(KIT_RS_TEXTUREADDRESSV, uAddressV);
    pRenderer->WriteDeviceState(KIT_D3DRS_ALPHABLENDENABLE, ui32Blending);
    return bDrawn ? a_pAtomic : nullptr;
}
