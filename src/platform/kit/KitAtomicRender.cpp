// Drawing atomics: the geometry's device copy (an interleaved vertex buffer and the
// meshes' indices), made at the first draw on the thread that holds the context, then
// every mesh drawn with its material. A skinned atomic with a hierarchy is drawn posed:
// skinned by the device when it can hold the skin's bones, else by the kit into a dynamic
// vertex buffer of the atomic's own.
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "platform/Gpu.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/KitHAnim.h"
#include "platform/kit/KitRaster.h"
#include "platform/kit/KitScene.h"
#include "platform/kit/KitSkin.h"
#include "platform/kit/KitTexture.h"

struct KitGeometryInstance {
    struct Part {
        uint32_t m_ui32FirstIndex = 0;
        uint32_t m_ui32IndexCount = 0;
        KitMaterial* m_pMaterial = nullptr;
        platform::GpuPrimitive m_ePrimitive = platform::GpuPrimitive::Triangles;
    };
    uint32_t m_ui32Generation = 0;
    uint32_t m_ui32Serial = 0;  // tells a rebuilt copy from the one a skinned atomic took
    platform::GpuBuffer m_Vertices = 0;
    platform::GpuBuffer m_Indices = 0;
    uint32_t m_ui32VertexCount = 0;
    platform::GpuVertexLayout m_Layout;
    std::vector<Part> m_Parts;
};

// What a skinned atomic draws from. Device skinning: a static buffer of the geometry's
// vertices with their bone indices and weights, and room for the bone matrices. Kit
// skinning: a dynamic buffer rewritten every draw from the interleaved bytes kept here.
// Everything is sized once; a draw allocates nothing.
struct KitSkinInstance {
    uint32_t m_ui32Generation = 0;
    uint32_t m_ui32GeometrySerial = 0;
    bool m_bDevice = false;
    platform::GpuBuffer m_Vertices = 0;
    platform::GpuVertexLayout m_Layout;
    std::vector<KitMatrix> m_Matrices;  // one per bone
    std::vector<float> m_BoneFloats;    // device skinning: 16 per bone
    std::vector<float> m_Positions;     // kit skinning: the posed vertices
    std::vector<float> m_Normals;
    std::vector<uint8_t> m_Bytes;
};

namespace {

KitMaterial* MaterialAt(const KitGeometry* a_pGeometry, uint32_t a_ui32Index) {
    return a_ui32Index < uint32_t(a_pGeometry->m_Materials.m_i32Count) ? a_pGeometry->m_Materials.m_ppMaterials[a_ui32Index]
                                                                       : nullptr;
}

// The vertices, interleaved: position, then normal, colour and first coordinate set where
// the geometry has them.
std::vector<uint8_t> Interleave(const KitGeometry* a_pGeometry, platform::GpuVertexLayout* a_pLayout) {
    const KitMorphTarget& target = a_pGeometry->m_pMorphTargets[0];
    platform::GpuVertexLayout layout;
    uint16_t ui16Stride = 12;
    if (target.m_pNormals) {
        layout.normal = int16_t(ui16Stride);
        ui16Stride += 12;
    }
    if (a_pGeometry->m_pColours) {
        layout.colour = int16_t(ui16Stride);
        ui16Stride += 4;
    }
    if (a_pGeometry->m_apTexCoords[0]) {
        layout.uv = int16_t(ui16Stride);
        ui16Stride += 8;
    }
    layout.stride = ui16Stride;
    size_t count = size_t(a_pGeometry->m_i32Vertices);
    std::vector<uint8_t> bytes(count * ui16Stride);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = bytes.data() + i * ui16Stride;
        std::memcpy(p, target.m_pPositions + i * 3, 12);
        if (layout.normal >= 0) std::memcpy(p + layout.normal, target.m_pNormals + i * 3, 12);
        if (layout.colour >= 0) std::memcpy(p + layout.colour, a_pGeometry->m_pColours + i * 4, 4);
        if (layout.uv >= 0) std::memcpy(p + layout.uv, a_pGeometry->m_apTexCoords[0] + i * 2, 8);
    }
    *a_pLayout = layout;
    return bytes;
}

// The meshes of the bin-mesh header; without one, the triangles grouped by material. An
// index past the vertices drops its mesh (a triangle, when grouping).
void CollectParts(const KitGeometry* a_pGeometry, std::vector<uint16_t>* a_pIndices,
                  std::vector<KitGeometryInstance::Part>* a_pParts) {
    uint32_t ui32Vertices = uint32_t(a_pGeometry->m_i32Vertices);
    const KitMeshHeader* pHeader = a_pGeometry->m_pMeshHeader;
    if (pHeader && pHeader->m_ui32MeshCount) {
        platform::GpuPrimitive ePrimitive = pHeader->m_ui32Kind == KIT_MESH_STRIPS ? platform::GpuPrimitive::TriangleStrip
                                                                                 : platform::GpuPrimitive::Triangles;
        for (uint32_t m = 0; m < pHeader->m_ui32MeshCount; ++m) {
            const KitMesh& mesh = pHeader->m_pMeshes[m];
            if (!mesh.m_pIndices || !mesh.m_ui32IndexCount) continue;
            bool bFits = true;
            for (uint32_t i = 0; i < mesh.m_ui32IndexCount && bFits; ++i) bFits = mesh.m_pIndices[i] < ui32Vertices;
            if (!bFits) continue;
            KitGeometryInstance::Part part;
            part.m_ui32FirstIndex = uint32_t(a_pIndices->size());
            part.m_ui32IndexCount = mesh.m_ui32IndexCount;
            part.m_pMaterial = mesh.m_pMaterial ? mesh.m_pMaterial : MaterialAt(a_pGeometry, mesh.m_ui32MaterialIndex);
            part.m_ePrimitive = ePrimitive;
            a_pIndices->insert(a_pIndices->end(), mesh.m_pIndices, mesh.m_pIndices + mesh.m_ui32IndexCount);
            a_pParts->push_back(part);
        }
        return;
    }
    int32_t i32Materials = a_pGeometry->m_Materials.m_i32Count > 0 ? a_pGeometry->m_Materials.m_i32Count : 1;
    for (int32_t m = 0; m < i32Materials; ++m) {
        KitGeometryInstance::Part part;
        part.m_ui32FirstIndex = uint32_t(a_pIndices->size());
        for (int32_t t = 0; t < a_pGeometry->m_i32Triangles; ++t) {
            const KitTriangle& triangle = a_pGeometry->m_pTriangles[t];
            bool bMine = a_pGeometry->m_Materials.m_i32Count > 0 ? triangle.m_ui16Material == m : true;
            if (!bMine || triangle.m_aui16Vertex[0] >= ui32Vertices || triangle.m_aui16Vertex[1] >= ui32Vertices ||
                triangle.m_aui16Vertex[2] >= ui32Vertices)
                continue;
            a_pIndices->insert(a_pIndices->end(), triangle.m_aui16Vertex, triangle.m_aui16Vertex + 3);
        }
        part.m_ui32IndexCount = uint32_t(a_pIndices->size()) - part.m_ui32FirstIndex;
        part.m_pMaterial = MaterialAt(a_pGeometry, uint32_t(m));
        if (part.m_ui32IndexCount) a_pParts->push_back(part);
    }
}

uint32_t NextSerial() {
    static uint32_t s_ui32Serial = 0;
    return ++s_ui32Serial;
}

KitGeometryInstance* Instance(KitGeometry* a_pGeometry) {
    KitGeometryInstance* pInstance = a_pGeometry->m_pInstance;
    if (pInstance && pInstance->m_ui32Generation == kitdevice::Generation()) return pInstance;
    // A copy of an earlier device start holds nothing alive.
    delete pInstance;
    a_pGeometry->m_pInstance = nullptr;
    if (a_pGeometry->m_pNative || a_pGeometry->m_i32Vertices <= 0 || a_pGeometry->m_i32MorphTargets <= 0 ||
        !a_pGeometry->m_pMorphTargets[0].m_pPositions)
        return nullptr;
    pInstance = new (std::nothrow) KitGeometryInstance;
    if (!pInstance) return nullptr;
    platform::Gpu* pGpu = kitdevice::Device();
    std::vector<uint8_t> vertices = Interleave(a_pGeometry, &pInstance->m_Layout);
    std::vector<uint16_t> indices;
    CollectParts(a_pGeometry, &indices, &pInstance->m_Parts);
    pInstance->m_ui32Generation = kitdevice::Generation();
    pInstance->m_ui32Serial = NextSerial();
    pInstance->m_ui32VertexCount = uint32_t(a_pGeometry->m_i32Vertices);
    pInstance->m_Vertices =
        pGpu->CreateBuffer(platform::GpuBufferKind::Vertex, uint32_t(vertices.size()), vertices.data(), false);
    if (!indices.empty())
        pInstance->m_Indices = pGpu->CreateBuffer(platform::GpuBufferKind::Index, uint32_t(indices.size() * 2),
                                                  indices.data(), false);
    if (!pInstance->m_Vertices || (!indices.empty() && !pInstance->m_Indices)) {
        pGpu->DestroyBuffer(pInstance->m_Vertices);
        pGpu->DestroyBuffer(pInstance->m_Indices);
        delete pInstance;
        return nullptr;
    }
    a_pGeometry->m_pInstance = pInstance;
    return pInstance;
}

// A skin the device can draw from: one index and weight group per vertex, at least one
// bone, and no weighted slot naming a bone past the skin's.
bool SkinFits(const KitSkin* a_pSkin, const KitGeometry* a_pGeometry) {
    if (a_pSkin->m_ui32BoneCount == 0 || a_pSkin->m_ui32BoneCount > 256 ||
        a_pSkin->m_ui32VertexCount != uint32_t(a_pGeometry->m_i32Vertices))
        return false;
    for (uint32_t v = 0; v < a_pSkin->m_ui32VertexCount; ++v)
        for (uint32_t slot = 0; slot < 4; ++slot)
            if (a_pSkin->m_pWeights[4 * v + slot] != 0.0f &&
                ((a_pSkin->m_pIndices[v] >> (8 * slot)) & 0xFF) >= a_pSkin->m_ui32BoneCount)
                return false;
    return true;
}

void DropSkinInstance(KitAtomic* a_pAtomic) {
    KitSkinInstance* pSkinned = a_pAtomic->m_pSkinInstance;
    if (!pSkinned) return;
    kitdevice::DropBuffer(pSkinned->m_ui32Generation, pSkinned->m_Vertices);
    delete pSkinned;
    a_pAtomic->m_pSkinInstance = nullptr;
}

// The skinned atomic's copy, made when missing or made for another device start or
// another copy of the geometry; null when the skin does not fit the geometry.
KitSkinInstance* SkinInstance(KitAtomic* a_pAtomic, const KitSkin* a_pSkin, const KitGeometryInstance* a_pGeometryInstance) {
    KitSkinInstance* pSkinned = a_pAtomic->m_pSkinInstance;
    if (pSkinned && pSkinned->m_ui32Generation == kitdevice::Generation() &&
        pSkinned->m_ui32GeometrySerial == a_pGeometryInstance->m_ui32Serial)
        return pSkinned;
    DropSkinInstance(a_pAtomic);
    const KitGeometry* pGeometry = a_pAtomic->m_pGeometry;
    if (!SkinFits(a_pSkin, pGeometry)) return nullptr;
    pSkinned = new (std::nothrow) KitSkinInstance;
    if (!pSkinned) return nullptr;
    platform::Gpu* pGpu = kitdevice::Device();
    uint32_t ui32Bones = a_pSkin->m_ui32BoneCount;
    size_t vertices = size_t(pGeometry->m_i32Vertices);
    pSkinned->m_ui32Generation = kitdevice::Generation();
    pSkinned->m_ui32GeometrySerial = a_pGeometryInstance->m_ui32Serial;
    pSkinned->m_bDevice = uint32_t(pGpu->Caps().maxBones) >= ui32Bones;
    pSkinned->m_Matrices.resize(ui32Bones);
    platform::GpuVertexLayout layout;
    std::vector<uint8_t> bytes = Interleave(pGeometry, &layout);
    if (pSkinned->m_bDevice) {
        // The bone indices (slot 0 first) and weights follow each vertex's own bytes.
        uint16_t ui16Stride = layout.stride;
        layout.boneIndices = int16_t(ui16Stride);
        layout.boneWeights = int16_t(ui16Stride + 4);
        layout.stride = uint16_t(ui16Stride + 20);
        std::vector<uint8_t> skinned(vertices * layout.stride);
        for (size_t v = 0; v < vertices; ++v) {
            uint8_t* p = skinned.data() + v * layout.stride;
            std::memcpy(p, bytes.data() + v * ui16Stride, ui16Stride);
            for (int slot = 0; slot < 4; ++slot) p[layout.boneIndices + slot] = uint8_t(a_pSkin->m_pIndices[v] >> (8 * slot));
            std::memcpy(p + layout.boneWeights, a_pSkin->m_pWeights + 4 * v, 16);
        }
        pSkinned->m_BoneFloats.resize(size_t(ui32Bones) * 16);
        pSkinned->m_Vertices =
            pGpu->CreateBuffer(platform::GpuBufferKind::Vertex, uint32_t(skinned.size()), skinned.data(), false);
    } else {
        pSkinned->m_Positions.resize(vertices * 3);
        if (layout.normal >= 0) pSkinned->m_Normals.resize(vertices * 3);
        pSkinned->m_Vertices = pGpu->CreateBuffer(platform::GpuBufferKind::Vertex, uint32_t(bytes.size()), bytes.data(), true);
        pSkinned->m_Bytes = std::move(bytes);
    }
    pSkinned->m_Layout = layout;
    if (!pSkinned->m_Vertices) {
        delete pSkinned;
        return nullptr;
    }
    a_pAtomic->m_pSkinInstance = pSkinned;
    return pSkinned;
}

// Poses the skinned copy from the hierarchy's matrices, carried into the world by a_pWorld
// when given: the bone matrices for the device, or the kit's skinned vertices written into
// the dynamic buffer. False when the hierarchy cannot pose the skin.
bool Pose(KitSkinInstance* a_pSkinned, const KitSkin* a_pSkin, const KitHAnimHierarchy* a_pHierarchy,
          const KitMatrix* a_pWorld, const KitGeometry* a_pGeometry) {
    uint32_t ui32Bones = uint32_t(a_pSkinned->m_Matrices.size());
    if (!KitSkinBuildMatrices(a_pSkin, a_pHierarchy, a_pWorld, a_pSkinned->m_Matrices.data(), ui32Bones))
        return false;
    if (a_pSkinned->m_bDevice) {
        for (uint32_t b = 0; b < ui32Bones; ++b)
            kitdevice::ToFloats(a_pSkinned->m_Matrices[b], &a_pSkinned->m_BoneFloats[size_t(b) * 16]);
        return true;
    }
    const KitMorphTarget& target = a_pGeometry->m_pMorphTargets[0];
    bool bNormals = !a_pSkinned->m_Normals.empty();
    if (!KitSkinVertices(a_pSkin, a_pSkinned->m_Matrices.data(), ui32Bones, target.m_pPositions,
                         bNormals ? target.m_pNormals : nullptr, a_pSkinned->m_Positions.data(),
                         bNormals ? a_pSkinned->m_Normals.data() : nullptr))
        return false;
    const platform::GpuVertexLayout& layout = a_pSkinned->m_Layout;
    size_t vertices = a_pSkinned->m_Positions.size() / 3;
    for (size_t v = 0; v < vertices; ++v) {
        uint8_t* p = a_pSkinned->m_Bytes.data() + v * layout.stride;
        std::memcpy(p + layout.position, &a_pSkinned->m_Positions[v * 3], 12);
        if (bNormals) std::memcpy(p + layout.normal, &a_pSkinned->m_Normals[v * 3], 12);
    }
    return kitdevice::Device()->UpdateBuffer(a_pSkinned->m_Vertices, 0, uint32_t(a_pSkinned->m_Bytes.size()),
                                             a_pSkinned->m_Bytes.data());
}

platform::GpuAddress AddressBits(uint32_t a_ui32Bits, platform::GpuAddress a_eDefault) {
    return a_ui32Bits >= 1 && a_ui32Bits <= 4 ? platform::GpuAddress(a_ui32Bits - 1) : a_eDefault;
}

// The material's colour, coefficients and texture over the render states.
void ApplyMaterial(platform::GpuState* a_pState, const KitGeometry* a_pGeometry, const KitMaterial* a_pMaterial,
                   bool a_bLit) {
    const uint8_t kWhite[4] = {255, 255, 255, 255};
    const uint8_t* pColour = a_pMaterial ? a_pMaterial->m_aui8Colour : kWhite;
    bool bModulate = a_bLit || (a_pGeometry->m_ui32Format & KIT_GEOMETRY_MODULATE_COLOUR);
    for (int i = 0; i < 4; ++i) a_pState->materialColour[i] = bModulate ? pColour[i] / 255.0f : 1.0f;
    a_pState->materialAmbient = a_pMaterial ? a_pMaterial->m_fAmbient : 1.0f;
    a_pState->materialDiffuse = a_pMaterial ? a_pMaterial->m_fDiffuse : 1.0f;
    const KitTexture* pTexture = a_pMaterial ? a_pMaterial->m_pTexture : nullptr;
    a_pState->texture = pTexture ? kitdevice::TextureOf(pTexture->m_pRaster) : 0;
    if (!pTexture) return;
    // The texture's own filtering and addressing, where it names them.
    uint32_t ui32Word = pTexture->m_ui32FilterAddressing;
    uint32_t ui32Filter = ui32Word & 0xFF;
    if (ui32Filter >= KIT_FILTER_NEAREST && ui32Filter <= KIT_FILTER_LINEAR_MIP_LINEAR)
        a_pState->filter = platform::GpuFilter(ui32Filter - KIT_FILTER_NEAREST);
    a_pState->addressU = AddressBits((ui32Word >> 8) & 0xF, a_pState->addressU);
    a_pState->addressV = AddressBits((ui32Word >> 12) & 0xF, a_pState->addressV);
}

}  // namespace

void KitGeometryReleaseInstance(KitGeometry* a_pGeometry) {
    KitGeometryInstance* pInstance = a_pGeometry ? a_pGeometry->m_pInstance : nullptr;
    if (!pInstance) return;
    kitdevice::DropBuffer(pInstance->m_ui32Generation, pInstance->m_Vertices);
    kitdevice::DropBuffer(pInstance->m_ui32Generation, pInstance->m_Indices);
    delete pInstance;
    a_pGeometry->m_pInstance = nullptr;
}

void KitAtomicReleaseSkinInstance(KitAtomic* a_pAtomic) {
    if (a_pAtomic) DropSkinInstance(a_pAtomic);
}

KitAtomic* KitAtomicDefaultRender(KitAtomic* a_pAtomic) {
    if (!a_pAtomic || !kitdevice::HasContext() || !kitdevice::CurrentCamera()) return nullptr;
    KitGeometry* pGeometry = a_pAtomic->m_pGeometry;
    if (!pGeometry || pGeometry->m_ui32Locked) return nullptr;
    kitdevice::FlushDropped();
    KitGeometryInstance* pInstance = Instance(pGeometry);
    if (!pInstance) return nullptr;
    platform::GpuState state;
    kitdevice::BaseState(&state);
    platform::GpuBuffer vertices = pInstance->m_Vertices;
    state.layout = pInstance->m_Layout;
    const KitSkin* pSkin = KitGeometryGetSkin(pGeometry);
    const KitHAnimHierarchy* pHierarchy = pSkin ? KitSkinAtomicGetHAnimHierarchy(a_pAtomic) : nullptr;
    if (pHierarchy) {
        // The skin matrices place the vertices, not the frame (which they take in already for
        // a skeleton posed in its own space).
        KitSkinInstance* pSkinned = SkinInstance(a_pAtomic, pSkin, pInstance);
        if (!pSkinned ||
            !Pose(pSkinned, pSkin, pHierarchy, KitSkinAtomicPoseToWorld(a_pAtomic, pHierarchy), pGeometry))
            return nullptr;
        vertices = pSkinned->m_Vertices;
        state.layout = pSkinned->m_Layout;
        if (pSkinned->m_bDevice) {
            state.boneCount = int32_t(pSkinned->m_Matrices.size());
            state.bones = pSkinned->m_BoneFloats.data();
        }
    } else if (a_pAtomic->m_pFrame) {
        kitdevice::ToFloats(*KitFrameGetLTM(a_pAtomic->m_pFrame), state.world);
    }
    state.vertexAlpha = true;
    bool bLit = (pGeometry->m_ui32Format & KIT_GEOMETRY_LIGHT) && state.layout.normal >= 0;
    state.lighting = bLit;
    platform::Gpu* pGpu = kitdevice::Device();
    for (const KitGeometryInstance::Part& part : pInstance->m_Parts) {
        platform::GpuState partState = state;
        ApplyMaterial(&partState, pGeometry, part.m_pMaterial, bLit);
        platform::GpuDrawCall call;
        call.primitive = part.m_ePrimitive;
        call.vertices = vertices;
        call.vertexCount = pInstance->m_ui32VertexCount;
        call.indices = pInstance->m_Indices;
        call.firstIndex = part.m_ui32FirstIndex;
        call.indexCount = part.m_ui32IndexCount;
        pGpu->Draw(partState, call);
    }
    return a_pAtomic;
}
