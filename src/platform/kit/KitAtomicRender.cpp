// Drawing atomics: the geometry's device copy (an interleaved vertex buffer and the
// meshes' indices), made at the first draw on the thread that holds the context, then
// every mesh drawn with its material.
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "platform/Gpu.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/KitRaster.h"
#include "platform/kit/KitScene.h"
#include "platform/kit/KitTexture.h"

struct KitGeometryInstance {
    struct Part {
        uint32_t m_ui32FirstIndex = 0;
        uint32_t m_ui32IndexCount = 0;
        KitMaterial* m_pMaterial = nullptr;
        platform::GpuPrimitive m_ePrimitive = platform::GpuPrimitive::Triangles;
    };
    uint32_t m_ui32Generation = 0;
    platform::GpuBuffer m_Vertices = 0;
    platform::GpuBuffer m_Indices = 0;
    uint32_t m_ui32VertexCount = 0;
    platform::GpuVertexLayout m_Layout;
    std::vector<Part> m_Parts;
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

KitAtomic* KitAtomicDefaultRender(KitAtomic* a_pAtomic) {
    if (!a_pAtomic || !kitdevice::HasContext() || !kitdevice::CurrentCamera()) return nullptr;
    KitGeometry* pGeometry = a_pAtomic->m_pGeometry;
    if (!pGeometry || pGeometry->m_ui32Locked) return nullptr;
    kitdevice::FlushDropped();
    KitGeometryInstance* pInstance = Instance(pGeometry);
    if (!pInstance) return nullptr;
    platform::GpuState state;
    kitdevice::BaseState(&state);
    if (a_pAtomic->m_pFrame) kitdevice::ToFloats(*KitFrameGetLTM(a_pAtomic->m_pFrame), state.world);
    state.layout = pInstance->m_Layout;
    state.vertexAlpha = true;
    bool bLit = (pGeometry->m_ui32Format & KIT_GEOMETRY_LIGHT) && pInstance->m_Layout.normal >= 0;
    state.lighting = bLit;
    platform::Gpu* pGpu = kitdevice::Device();
    for (const KitGeometryInstance::Part& part : pInstance->m_Parts) {
        platform::GpuState partState = state;
        ApplyMaterial(&partState, pGeometry, part.m_pMaterial, bLit);
        platform::GpuDrawCall call;
        call.primitive = part.m_ePrimitive;
        call.vertices = pInstance->m_Vertices;
        call.vertexCount = pInstance->m_ui32VertexCount;
        call.indices = pInstance->m_Indices;
        call.firstIndex = part.m_ui32FirstIndex;
        call.indexCount = part.m_ui32IndexCount;
        pGpu->Draw(partState, call);
    }
    return a_pAtomic;
}
