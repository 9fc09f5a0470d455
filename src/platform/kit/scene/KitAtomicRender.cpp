// Drawing atomics: the geometry's device copy (an interleaved vertex buffer and the
// meshes' indices), made at the first draw on the thread that holds the context, then
// every mesh drawn with its material. A native geometry's vertices are decoded from its
// Direct3D 9 streams by their declaration, and its meshes' indices carried past their base.
// A skinned atomic with a hierarchy is drawn posed: skinned by the device when it can hold
// the skin's bones, else by the kit into a dynamic vertex buffer of the atomic's own.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "platform/Gpu.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/anim/KitSkin.h"
#include "platform/kit/textures/KitTexture.h"

// Where a geometry's vertices are read from: its own arrays, or those decoded from its
// native streams (kept in its device copy).
struct KitVertexSource {
    uint32_t m_ui32Count = 0;
    const float* m_pPositions = nullptr;  // x, y, z per vertex
    const float* m_pNormals = nullptr;    // null without normals
    const uint8_t* m_pColours = nullptr;  // red, green, blue, alpha per vertex; null without
    const float* m_pUv = nullptr;         // u, v per vertex; null without
};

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
    KitVertexSource m_Source;
    // A native geometry's vertices, decoded.
    std::vector<float> m_Positions, m_Normals, m_Uv;
    std::vector<uint8_t> m_Colours;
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

KitVertexSource SourceOf(const KitGeometry* a_pGeometry) {
    const KitMorphTarget& target = a_pGeometry->m_pMorphTargets[0];
    KitVertexSource source;
    source.m_ui32Count = uint32_t(a_pGeometry->m_i32Vertices);
    source.m_pPositions = target.m_pPositions;
    source.m_pNormals = target.m_pNormals;
    source.m_pColours = a_pGeometry->m_pColours;
    source.m_pUv = a_pGeometry->m_apTexCoords[0];
    return source;
}

// The vertices, interleaved: position, then normal, colour and first coordinate set where
// the source has them.
std::vector<uint8_t> Interleave(const KitVertexSource& a_Source, platform::GpuVertexLayout* a_pLayout) {
    platform::GpuVertexLayout layout;
    uint16_t ui16Stride = 12;
    if (a_Source.m_pNormals) {
        layout.normal = int16_t(ui16Stride);
        ui16Stride += 12;
    }
    if (a_Source.m_pColours) {
        layout.colour = int16_t(ui16Stride);
        ui16Stride += 4;
    }
    if (a_Source.m_pUv) {
        layout.uv = int16_t(ui16Stride);
        ui16Stride += 8;
    }
    layout.stride = ui16Stride;
    size_t count = a_Source.m_ui32Count;
    std::vector<uint8_t> bytes(count * ui16Stride);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = bytes.data() + i * ui16Stride;
        std::memcpy(p, a_Source.m_pPositions + i * 3, 12);
        if (layout.normal >= 0) std::memcpy(p + layout.normal, a_Source.m_pNormals + i * 3, 12);
        if (layout.colour >= 0) std::memcpy(p + layout.colour, a_Source.m_pColours + i * 4, 4);
        if (layout.uv >= 0) std::memcpy(p + layout.uv, a_Source.m_pUv + i * 2, 8);
    }
    *a_pLayout = layout;
    return bytes;
}

// ---------------------------------------------------------------- native streams

// Direct3D 9 vertex declaration: element types and usages the drawing reads.
enum ENativeType : uint8_t {
    NATIVE_FLOAT1 = 0, NATIVE_FLOAT2, NATIVE_FLOAT3, NATIVE_FLOAT4, NATIVE_COLOUR, NATIVE_UBYTE4, NATIVE_SHORT2,
    NATIVE_SHORT4, NATIVE_UBYTE4N, NATIVE_SHORT2N, NATIVE_SHORT4N, NATIVE_USHORT2N, NATIVE_USHORT4N, NATIVE_UDEC3,
    NATIVE_DEC3N, NATIVE_HALF2, NATIVE_HALF4, NATIVE_UNUSED
};
enum ENativeUsage : uint8_t { NATIVE_POSITION = 0, NATIVE_NORMAL = 3, NATIVE_TEXCOORD = 5, NATIVE_COLOR = 10 };
constexpr uint16_t kNativeEndStream = 0xFF;

uint32_t NativeTypeSize(uint8_t a_ui8Type) {
    static const uint8_t kSizes[NATIVE_UNUSED] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return a_ui8Type < NATIVE_UNUSED ? kSizes[a_ui8Type] : 0;
}

float HalfToFloat(uint16_t a_ui16) {
    const int iExponent = (a_ui16 >> 10) & 0x1F;
    const float fMantissa = float(a_ui16 & 0x3FF);
    const float fMagnitude = iExponent == 0 ? std::ldexp(fMantissa, -24)
                             : iExponent == 31 ? INFINITY
                                               : std::ldexp(1024.0f + fMantissa, iExponent - 25);
    return (a_ui16 & 0x8000) ? -fMagnitude : fMagnitude;
}

// One element of one vertex as up to four values; the missing ones are 0, 0, 0, 1.
void DecodeElement(uint8_t a_ui8Type, const uint8_t* a_p, float a_afOut[4]) {
    a_afOut[0] = a_afOut[1] = a_afOut[2] = 0.0f;
    a_afOut[3] = 1.0f;
    auto u16 = [a_p](int i) { return uint16_t(a_p[2 * i] | a_p[2 * i + 1] << 8); };
    auto s16 = [&](int i) { return int16_t(u16(i)); };
    switch (a_ui8Type) {
        case NATIVE_FLOAT1: case NATIVE_FLOAT2: case NATIVE_FLOAT3: case NATIVE_FLOAT4:
            std::memcpy(a_afOut, a_p, NativeTypeSize(a_ui8Type));
            break;
        case NATIVE_COLOUR:  // blue, green, red, alpha in memory
            for (int i = 0; i < 4; ++i) a_afOut[i] = a_p[i == 3 ? 3 : 2 - i] / 255.0f;
            break;
        case NATIVE_UBYTE4: for (int i = 0; i < 4; ++i) a_afOut[i] = a_p[i]; break;
        case NATIVE_UBYTE4N: for (int i = 0; i < 4; ++i) a_afOut[i] = a_p[i] / 255.0f; break;
        case NATIVE_SHORT4: a_afOut[2] = s16(2), a_afOut[3] = s16(3); [[fallthrough]];
        case NATIVE_SHORT2: a_afOut[0] = s16(0), a_afOut[1] = s16(1); break;
        case NATIVE_SHORT4N: a_afOut[2] = std::max(s16(2) / 32767.0f, -1.0f), a_afOut[3] = std::max(s16(3) / 32767.0f, -1.0f); [[fallthrough]];
        case NATIVE_SHORT2N: a_afOut[0] = std::max(s16(0) / 32767.0f, -1.0f), a_afOut[1] = std::max(s16(1) / 32767.0f, -1.0f); break;
        case NATIVE_USHORT4N: a_afOut[2] = u16(2) / 65535.0f, a_afOut[3] = u16(3) / 65535.0f; [[fallthrough]];
        case NATIVE_USHORT2N: a_afOut[0] = u16(0) / 65535.0f, a_afOut[1] = u16(1) / 65535.0f; break;
        case NATIVE_UDEC3: case NATIVE_DEC3N: {
            const uint32_t ui32 = uint32_t(a_p[0]) | uint32_t(a_p[1]) << 8 | uint32_t(a_p[2]) << 16 | uint32_t(a_p[3]) << 24;
            for (int i = 0; i < 3; ++i) {
                const uint32_t ui32Field = (ui32 >> (10 * i)) & 0x3FF;
                a_afOut[i] = a_ui8Type == NATIVE_UDEC3
                                 ? float(ui32Field)
                                 : std::max(float(int32_t(ui32Field << 22) >> 22) / 511.0f, -1.0f);
            }
            break;
        }
        case NATIVE_HALF4: a_afOut[2] = HalfToFloat(u16(2)), a_afOut[3] = HalfToFloat(u16(3)); [[fallthrough]];
        case NATIVE_HALF2: a_afOut[0] = HalfToFloat(u16(0)), a_afOut[1] = HalfToFloat(u16(1)); break;
        default: break;
    }
}

// The element a declaration gives for a usage (index 0), when its stream holds it whole.
struct NativeElement {
    const uint8_t* m_pData = nullptr;  // the first vertex's
    uint32_t m_ui32Stride = 0;
    uint8_t m_ui8Type = NATIVE_UNUSED;
};
NativeElement FindElement(const KitNativeData* a_pNative, uint8_t a_ui8Usage) {
    for (uint32_t e = 0; e < a_pNative->m_ui32DeclarationCount; ++e) {
        const uint8_t* p = a_pNative->m_pDeclaration + 8 * e;
        const uint16_t ui16Stream = uint16_t(p[0] | p[1] << 8), ui16Offset = uint16_t(p[2] | p[3] << 8);
        if (ui16Stream == kNativeEndStream) break;
        if (p[6] != a_ui8Usage || p[7] != 0 || ui16Stream > 1) continue;
        const uint32_t ui32Size = NativeTypeSize(p[4]);
        const uint32_t ui32Stride = a_pNative->m_aaui32StreamRecord[ui16Stream][2];
        const uint8_t* pData = a_pNative->m_apStreamData[ui16Stream];
        if (!ui32Size || !pData || uint64_t(ui16Offset) + ui32Size > ui32Stride ||
            uint64_t(a_pNative->m_ui32VertexCount) * ui32Stride > a_pNative->m_aui32StreamBytes[ui16Stream])
            continue;
        return {pData + ui16Offset, ui32Stride, p[4]};
    }
    return {};
}

// Decodes a_ui32Width values of every vertex of the element into a_pOut (empty without it).
bool DecodeStream(const NativeElement& a_Element, uint32_t a_ui32Count, uint32_t a_ui32Width, std::vector<float>* a_pOut) {
    if (!a_Element.m_pData) return false;
    a_pOut->resize(size_t(a_ui32Count) * a_ui32Width);
    float af[4];
    for (uint32_t v = 0; v < a_ui32Count; ++v) {
        DecodeElement(a_Element.m_ui8Type, a_Element.m_pData + size_t(v) * a_Element.m_ui32Stride, af);
        std::memcpy(a_pOut->data() + size_t(v) * a_ui32Width, af, a_ui32Width * sizeof(float));
    }
    return true;
}

// The native streams' positions (needed), normals, diffuse colours and first coordinate set,
// decoded into the device copy.
bool DecodeNative(const KitNativeData* a_pNative, KitGeometryInstance* a_pInstance) {
    const uint32_t ui32Count = a_pNative->m_ui32VertexCount;
    if (!ui32Count || !DecodeStream(FindElement(a_pNative, NATIVE_POSITION), ui32Count, 3, &a_pInstance->m_Positions))
        return false;
    KitVertexSource& source = a_pInstance->m_Source;
    source.m_ui32Count = ui32Count;
    source.m_pPositions = a_pInstance->m_Positions.data();
    if (DecodeStream(FindElement(a_pNative, NATIVE_NORMAL), ui32Count, 3, &a_pInstance->m_Normals))
        source.m_pNormals = a_pInstance->m_Normals.data();
    if (DecodeStream(FindElement(a_pNative, NATIVE_TEXCOORD), ui32Count, 2, &a_pInstance->m_Uv))
        source.m_pUv = a_pInstance->m_Uv.data();
    std::vector<float> colours;
    if (DecodeStream(FindElement(a_pNative, NATIVE_COLOR), ui32Count, 4, &colours)) {
        a_pInstance->m_Colours.resize(colours.size());
        for (size_t i = 0; i < colours.size(); ++i)
            a_pInstance->m_Colours[i] = uint8_t(std::lround(std::clamp(colours[i], 0.0f, 1.0f) * 255.0f));
        source.m_pColours = a_pInstance->m_Colours.data();
    }
    return true;
}

// The native meshes: mesh m takes the next index count of the bin mesh from the native
// indices, each carried past the mesh's base. A mesh naming a vertex past the streams is
// dropped.
void CollectNativeParts(const KitGeometry* a_pGeometry, uint32_t a_ui32Vertices, std::vector<uint16_t>* a_pIndices,
                        std::vector<KitGeometryInstance::Part>* a_pParts) {
    const KitNativeData* pNative = a_pGeometry->m_pNative;
    const KitMeshHeader* pHeader = a_pGeometry->m_pMeshHeader;
    if (!pHeader || !pNative->m_pIndices) return;
    const platform::GpuPrimitive ePrimitive = pHeader->m_ui32Kind == KIT_MESH_STRIPS ? platform::GpuPrimitive::TriangleStrip
                                                                                     : platform::GpuPrimitive::Triangles;
    const uint32_t ui32Limit = std::min<uint32_t>(a_ui32Vertices, 65536);
    uint64_t ui64First = 0;
    for (uint32_t m = 0; m < pHeader->m_ui32MeshCount; ++m) {
        const KitMesh& mesh = pHeader->m_pMeshes[m];
        const uint64_t ui64Start = ui64First;
        ui64First += mesh.m_ui32IndexCount;
        if (!mesh.m_ui32IndexCount || m >= pNative->m_ui32MeshCount || ui64First > pNative->m_ui32IndexCount) continue;
        const KitNativeMesh& native = pNative->m_pMeshes[m];
        const uint16_t* pIndices = pNative->m_pIndices + ui64Start;
        const bool bFits = std::all_of(pIndices, pIndices + mesh.m_ui32IndexCount, [&](uint16_t a_ui16Index) {
            return uint64_t(a_ui16Index) + native.m_ui32BaseIndex < ui32Limit;
        });
        if (!bFits) continue;
        KitGeometryInstance::Part part;
        part.m_ui32FirstIndex = uint32_t(a_pIndices->size());
        part.m_ui32IndexCount = mesh.m_ui32IndexCount;
        part.m_pMaterial = native.m_pMaterial ? native.m_pMaterial : mesh.m_pMaterial;
        part.m_ePrimitive = ePrimitive;
        for (uint32_t i = 0; i < mesh.m_ui32IndexCount; ++i)
            a_pIndices->push_back(uint16_t(pIndices[i] + native.m_ui32BaseIndex));
        a_pParts->push_back(part);
    }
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
    const KitNativeData* pNative = a_pGeometry->m_pNative;
    if (!pNative && (a_pGeometry->m_i32Vertices <= 0 || a_pGeometry->m_i32MorphTargets <= 0 ||
                     !a_pGeometry->m_pMorphTargets[0].m_pPositions))
        return nullptr;
    pInstance = new (std::nothrow) KitGeometryInstance;
    if (!pInstance) return nullptr;
    if (pNative) {
        if (!DecodeNative(pNative, pInstance)) {
            delete pInstance;
            return nullptr;
        }
    } else {
        pInstance->m_Source = SourceOf(a_pGeometry);
    }
    platform::Gpu* pGpu = kitdevice::Device();
    std::vector<uint8_t> vertices = Interleave(pInstance->m_Source, &pInstance->m_Layout);
    std::vector<uint16_t> indices;
    if (pNative)
        CollectNativeParts(a_pGeometry, pInstance->m_Source.m_ui32Count, &indices, &pInstance->m_Parts);
    else
        CollectParts(a_pGeometry, &indices, &pInstance->m_Parts);
    pInstance->m_ui32Generation = kitdevice::Generation();
    pInstance->m_ui32Serial = NextSerial();
    pInstance->m_ui32VertexCount = pInstance->m_Source.m_ui32Count;
    // A native geometry that morphs keeps its streams in dynamic buffers.
    const bool bDynamic = pNative && (pNative->m_abDynamic[0] || pNative->m_abDynamic[1]);
    pInstance->m_Vertices =
        pGpu->CreateBuffer(platform::GpuBufferKind::Vertex, uint32_t(vertices.size()), vertices.data(), bDynamic);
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
bool SkinFits(const KitSkin* a_pSkin, const KitVertexSource& a_Source) {
    if (a_pSkin->m_ui32BoneCount == 0 || a_pSkin->m_ui32BoneCount > 256 || a_pSkin->m_ui32VertexCount != a_Source.m_ui32Count)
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
    const KitVertexSource& source = a_pGeometryInstance->m_Source;
    if (!SkinFits(a_pSkin, source)) return nullptr;
    pSkinned = new (std::nothrow) KitSkinInstance;
    if (!pSkinned) return nullptr;
    platform::Gpu* pGpu = kitdevice::Device();
    uint32_t ui32Bones = a_pSkin->m_ui32BoneCount;
    size_t vertices = source.m_ui32Count;
    pSkinned->m_ui32Generation = kitdevice::Generation();
    pSkinned->m_ui32GeometrySerial = a_pGeometryInstance->m_ui32Serial;
    pSkinned->m_bDevice = uint32_t(pGpu->Caps().maxBones) >= ui32Bones;
    pSkinned->m_Matrices.resize(ui32Bones);
    platform::GpuVertexLayout layout;
    std::vector<uint8_t> bytes = Interleave(source, &layout);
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
          const KitMatrix* a_pWorld, const KitVertexSource& a_Source) {
    uint32_t ui32Bones = uint32_t(a_pSkinned->m_Matrices.size());
    if (!KitSkinBuildMatrices(a_pSkin, a_pHierarchy, a_pWorld, a_pSkinned->m_Matrices.data(), ui32Bones))
        return false;
    if (a_pSkinned->m_bDevice) {
        for (uint32_t b = 0; b < ui32Bones; ++b)
            kitdevice::ToFloats(a_pSkinned->m_Matrices[b], &a_pSkinned->m_BoneFloats[size_t(b) * 16]);
        return true;
    }
    bool bNormals = !a_pSkinned->m_Normals.empty();
    if (!KitSkinVertices(a_pSkin, a_pSkinned->m_Matrices.data(), ui32Bones, a_Source.m_pPositions,
                         bNormals ? a_Source.m_pNormals : nullptr, a_pSkinned->m_Positions.data(),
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
            !Pose(pSkinned, pSkin, pHierarchy, KitSkinAtomicPoseToWorld(a_pAtomic, pHierarchy), pInstance->m_Source))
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
