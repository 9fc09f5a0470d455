#pragma once
// Immediate-mode drawing: vertices handed in at each call, drawn at once with the current
// render states under the current camera.
#include <cstdint>

#include "platform/kit/KitMatrix.h"

// Screen pixels from the top-left corner; z from KitIm2DGetNearScreenZ to
// KitIm2DGetFarScreenZ; rhw the reciprocal of the view depth (for perspective-correct
// texturing).
struct KitIm2DVertex {
    float x, y, z, rhw;
    uint8_t rgba[4];
    float u, v;
};
struct KitIm3DVertex {
    float pos[3];
    float normal[3];
    uint8_t rgba[4];
    float u, v;
};
static_assert(sizeof(KitIm3DVertex) == 36, "immediate 3D vertices are 36 bytes");

enum EKitPrimitive {
    KIT_PRIM_LINELIST = 1,
    KIT_PRIM_POLYLINE,
    KIT_PRIM_TRILIST,
    KIT_PRIM_TRISTRIP,
    KIT_PRIM_TRIFAN,
    KIT_PRIM_POINTLIST
};

// False without a current camera on a thread with the context, for no vertices, or an
// index past the vertices.
bool KitIm2DRenderPrimitive(EKitPrimitive a_ePrimitive, const KitIm2DVertex* a_pVertices, int32_t a_i32Count);
bool KitIm2DRenderIndexedPrimitive(EKitPrimitive a_ePrimitive, const KitIm2DVertex* a_pVertices, int32_t a_i32Count,
                                   const uint16_t* a_pIndices, int32_t a_i32Indices);
float KitIm2DGetNearScreenZ();
float KitIm2DGetFarScreenZ();

// Flags of KitIm3DTransform.
enum EKitIm3DFlags : uint32_t {
    KIT_IM3D_VERTEXALPHA = 0x01,  // blend with the vertices' alpha
    KIT_IM3D_VERTEXXYZ = 0x02,
    KIT_IM3D_NOCLIP = 0x04,
    KIT_IM3D_ALLOPAQUE = 0x08,
    KIT_IM3D_VERTEXRGBA = 0x10,
    KIT_IM3D_VERTEXUV = 0x20,
};
// Keeps the vertices (at most 65535) and their matrix (null: already in world space) for
// the render calls that follow, until KitIm3DEnd.
bool KitIm3DTransform(const KitIm3DVertex* a_pVertices, int32_t a_i32Count, const KitMatrix* a_pLtm,
                      uint32_t a_ui32Flags);
bool KitIm3DRenderPrimitive(EKitPrimitive a_ePrimitive);
bool KitIm3DRenderIndexedPrimitive(EKitPrimitive a_ePrimitive, const uint16_t* a_pIndices, int32_t a_i32Indices);
void KitIm3DEnd();
