/*
 * Draws vertices straight from the caller's memory, in screen space (2D) or in the world (3D).
 * Both paths build a GPU state, then meet in one draw routine that checks the input, copies
 * vertices and indices into two shared growing buffers and issues the call. The 3D path works in
 * steps on one global batch: transform stores it, any number of render calls draw it, and end
 * empties it. The state builder and the state comparison for 2D are also offered to the rest of
 * the kit.
 */
#include "platform/kit/KitImmediate.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/Gpu.h"
#include "platform/kit/KitDevice.h"

namespace {

// A dynamic buffer that grows by doubling; rewritten for each immediate draw.
struct Stream {
    // The device generation that the buffer belongs to; a handle from another generation means
    // nothing to the current device.
    uint32_t m_ui32Generation = 0;
    platform::GpuBuffer m_Buffer = 0;
    uint32_t m_ui32Capacity = 0;
};

bool Fill(Stream& a_Stream, platform::GpuBufferKind a_eKind, const void* a_pData, uint32_t a_ui32Bytes,
          platform::GpuBuffer* a_pBuffer) {
    platform::Gpu* pGpu = kitdevice::Device();
    if (!pGpu || !kitdevice::HasContext() || a_ui32Bytes == 0) return false;
    // After a change of generation the old handle is forgotten rather than destroyed, and capacity
    // 0 forces a new buffer below.
    if (a_Stream.m_ui32Generation != kitdevice::Generation()) a_Stream = Stream{kitdevice::Generation(), 0, 0};
    if (a_ui32Bytes > a_Stream.m_ui32Capacity) {
        // Sizes are 4096 times a power of two: 10000 bytes pass 8192 and get 16384. Later draws up
        // to that size reuse the buffer.
        uint32_t ui32Capacity = 4096;
        while (ui32Capacity < a_ui32Bytes) ui32Capacity *= 2;
        if (a_Stream.m_Buffer) pGpu->DestroyBuffer(a_Stream.m_Buffer);
        a_Stream.m_Buffer = pGpu->CreateBuffer(a_eKind, ui32Capacity, nullptr, true);
        // A failed creation leaves capacity 0, so the next draw tries again instead of writing to
        // a missing buffer.
        a_Stream.m_ui32Capacity = a_Stream.m_Buffer ? ui32Capacity : 0;
        if (!a_Stream.m_Buffer) return false;
    }
    if (!pGpu->UpdateBuffer(a_Stream.m_Buffer, 0, a_ui32Bytes, a_pData)) return false;
    *a_pBuffer = a_Stream.m_Buffer;
    return true;
}

Stream g_Vertices, g_Indices;

// Each index must name one of the vertices supplied: with 4 vertices, 3 passes and 4 refuses the
// whole draw. This keeps the GPU from reading beyond the part of the buffer just written.
bool IndicesFit(const uint16_t* a_pIndices, int32_t a_i32Indices, int32_t a_i32Vertices) {
    if (!a_pIndices || a_i32Indices <= 0) return false;
    for (int32_t i = 0; i < a_i32Indices; ++i)
        if (a_pIndices[i] >= a_i32Vertices) return false;
    return true;
}

// Draws with the render states under the current camera.
bool DrawImmediate(platform::GpuState& a_State, int32_t a_i32Primitive, const void* a_pVertices, uint32_t a_ui32Stride,
                   int32_t a_i32Count, const uint16_t* a_pIndices, int32_t a_i32Indices) {
    bool bValid = false;
    platform::GpuPrimitive ePrimitive = kitdevice::PrimitiveOf(a_i32Primitive, &bValid);
    // The vertex limit keeps every vertex within reach of a 16-bit index. Without a context or a
    // current camera nothing can be drawn, so that is refused before any buffer is touched.
    if (!bValid || !a_pVertices || a_i32Count <= 0 || a_i32Count > 65535 || !kitdevice::HasContext() ||
        !kitdevice::CurrentCamera())
        return false;
    // Null indices select a plain draw; given indices must be present in number and in range.
    if (a_pIndices && !IndicesFit(a_pIndices, a_i32Indices, a_i32Count)) return false;
    kitdevice::FlushDropped();
    platform::GpuDrawCall call;
    call.primitive = ePrimitive;
    call.vertexCount = uint32_t(a_i32Count);
    if (!Fill(g_Vertices, platform::GpuBufferKind::Vertex, a_pVertices, a_ui32Stride * uint32_t(a_i32Count), &call.vertices))
        return false;
    if (a_pIndices) {
        // Two bytes per 16-bit index, so 6 indices upload 12 bytes.
        if (!Fill(g_Indices, platform::GpuBufferKind::Index, a_pIndices, uint32_t(a_i32Indices) * 2, &call.indices))
            return false;
        call.indexCount = uint32_t(a_i32Indices);
    }
    return kitdevice::Device()->Draw(a_State, call);
}

// The batch kept between transform and end. It holds copies, so the caller's vertices and matrix
// may go as soon as the transform returns.
struct Im3D {
    std::vector<KitIm3DVertex> m_Vertices;
    KitMatrix m_Ltm;
    bool m_bLtm = false;
    uint32_t m_ui32Flags = 0;
};
Im3D g_Im3D;

// Built anew for each render call, so two draws of the same batch each start from the base state
// of their moment.
platform::GpuState Im3DState() {
    platform::GpuState state;
    kitdevice::BaseState(&state);
    // Without a matrix the world transform stays as the base state set it.
    if (g_Im3D.m_bLtm) kitdevice::ToFloats(g_Im3D.m_Ltm, state.world);
    if (g_Im3D.m_ui32Flags & KIT_IM3D_VERTEXALPHA) {
        state.vertexAlpha = true;
        state.blend = true;
    }
    state.layout.stride = sizeof(KitIm3DVertex);
    state.layout.position = offsetof(KitIm3DVertex, pos);
    state.layout.normal = offsetof(KitIm3DVertex, normal);
    state.layout.colour = offsetof(KitIm3DVertex, rgba);
    state.layout.uv = offsetof(KitIm3DVertex, u);
    return state;
}

}  // namespace

namespace kitdevice {

// Screen-space vertices carry no normal, so that layout entry is left alone, and fog is switched
// off for them.
platform::GpuState Im2DState() {
    platform::GpuState state;
    BaseState(&state);
    state.fog = false;
    state.layout.stride = sizeof(KitIm2DVertex);
    state.layout.position = offsetof(KitIm2DVertex, x);
    state.layout.colour = offsetof(KitIm2DVertex, rgba);
    state.layout.uv = offsetof(KitIm2DVertex, u);
    state.layout.screenSpace = true;
    return state;
}

bool DrawIm2D(const platform::GpuState& a_State, EKitPrimitive a_ePrimitive, const KitIm2DVertex* a_pVertices,
              int32_t a_i32Count) {
    // The draw routine takes a state it could change, so it gets a copy and the caller's stays as
    // it was.
    platform::GpuState state = a_State;
    return DrawImmediate(state, a_ePrimitive, a_pVertices, sizeof(KitIm2DVertex), a_i32Count, nullptr, 0);
}

// Compares field by field, because padding bytes in the whole structure could differ between equal
// states. A field added to the GPU state must be added here too, or states that differ only in it
// will pass as the same.
bool SameState(const platform::GpuState& a, const platform::GpuState& b) {
    // Compares bits, and whole arrays since they are taken by reference. 0.0 and -0.0 count as
    // different, which errs towards reporting a change.
    auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
    auto sameColour = [](platform::Color x, platform::Color y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    };
    const platform::GpuVertexLayout &la = a.layout, &lb = b.layout;
    if (a.depthTest != b.depthTest || a.depthWrite != b.depthWrite || a.depthFunc != b.depthFunc || a.blend != b.blend ||
        a.srcBlend != b.srcBlend || a.dstBlend != b.dstBlend || a.alphaFunc != b.alphaFunc || a.alphaRef != b.alphaRef ||
        a.cull != b.cull || a.fill != b.fill || a.shade != b.shade || a.fog != b.fog || a.fogType != b.fogType ||
        !sameColour(a.fogColour, b.fogColour) || !same(a.fogStart, b.fogStart) || !same(a.fogEnd, b.fogEnd) ||
        !same(a.fogDensity, b.fogDensity) || a.texture != b.texture || a.filter != b.filter ||
        a.addressU != b.addressU || a.addressV != b.addressV || !sameColour(a.borderColour, b.borderColour) ||
        a.textureTransform != b.textureTransform || !same(a.textureMatrix, b.textureMatrix) ||
        a.vertexAlpha != b.vertexAlpha || a.lighting != b.lighting || !same(a.ambient, b.ambient) ||
        !same(a.materialColour, b.materialColour) || !same(a.materialAmbient, b.materialAmbient) ||
        !same(a.materialDiffuse, b.materialDiffuse) || a.lightCount != b.lightCount || !same(a.world, b.world) ||
        !same(a.view, b.view) || !same(a.projection, b.projection) || a.boneCount != b.boneCount ||
        a.bones != b.bones)
        return false;
    // All light slots are compared, not just the first lightCount, so a leftover difference in an
    // unused slot also makes the states differ.
    for (int i = 0; i < platform::GpuState::kMaxLights; ++i)
        if (!same(a.lights[i].direction, b.lights[i].direction) || !same(a.lights[i].colour, b.lights[i].colour))
            return false;
    return la.stride == lb.stride && la.position == lb.position && la.normal == lb.normal && la.colour == lb.colour &&
           la.uv == lb.uv && la.screenSpace == lb.screenSpace && la.boneIndices == lb.boneIndices &&
           la.boneWeights == lb.boneWeights;
}

}  // namespace kitdevice

bool KitIm2DRenderPrimitive(EKitPrimitive a_ePrimitive, const KitIm2DVertex* a_pVertices, int32_t a_i32Count) {
    platform::GpuState state = kitdevice::Im2DState();
    return DrawImmediate(state, a_ePrimitive, a_pVertices, sizeof(KitIm2DVertex), a_i32Count, nullptr, 0);
}

bool KitIm2DRenderIndexedPrimitive(EKitPrimitive a_ePrimitive, const KitIm2DVertex* a_pVertices, int32_t a_i32Count,
                                   const uint16_t* a_pIndices, int32_t a_i32Indices) {
    // Checked here because the shared draw routine would take null indices as a request for a
    // plain draw.
    if (!a_pIndices) return false;
    platform::GpuState state = kitdevice::Im2DState();
    return DrawImmediate(state, a_ePrimitive, a_pVertices, sizeof(KitIm2DVertex), a_i32Count, a_pIndices, a_i32Indices);
}

float KitIm2DGetNearScreenZ() { return 0.0f; }
float KitIm2DGetFarScreenZ() { return 1.0f; }

bool KitIm3DTransform(const KitIm3DVertex* a_pVertices, int32_t a_i32Count, const KitMatrix* a_pLtm, uint32_t a_ui32Flags) {
    // Refused input leaves the previous batch in place.
    if (!a_pVertices || a_i32Count <= 0 || a_i32Count > 65535) return false;
    g_Im3D.m_Vertices.assign(a_pVertices, a_pVertices + a_i32Count);
    // No vertex is transformed here; the matrix is only kept and becomes the world transform when
    // the batch is drawn.
    g_Im3D.m_bLtm = a_pLtm != nullptr;
    if (a_pLtm) g_Im3D.m_Ltm = *a_pLtm;
    g_Im3D.m_ui32Flags = a_ui32Flags;
    return true;
}

bool KitIm3DRenderPrimitive(EKitPrimitive a_ePrimitive) {
    if (g_Im3D.m_Vertices.empty()) return false;
    platform::GpuState state = Im3DState();
    return DrawImmediate(state, a_ePrimitive, g_Im3D.m_Vertices.data(), sizeof(KitIm3DVertex),
                         int32_t(g_Im3D.m_Vertices.size()), nullptr, 0);
}

bool KitIm3DRenderIndexedPrimitive(EKitPrimitive a_ePrimitive, const uint16_t* a_pIndices, int32_t a_i32Indices) {
    // An empty batch means that no transform came first or that the batch has been ended.
    if (g_Im3D.m_Vertices.empty() || !a_pIndices) return false;
    platform::GpuState state = Im3DState();
    return DrawImmediate(state, a_ePrimitive, g_Im3D.m_Vertices.data(), sizeof(KitIm3DVertex),
                         int32_t(g_Im3D.m_Vertices.size()), a_pIndices, a_i32Indices);
}

void KitIm3DEnd() {
    // Clearing keeps the vector's memory, so a later batch of similar size needs no new
    // allocation. The old matrix may stay, as it is read only while m_bLtm is set.
    g_Im3D.m_Vertices.clear();
    g_Im3D.m_bLtm = false;
    g_Im3D.m_ui32Flags = 0;
}
