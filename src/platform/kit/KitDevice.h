#pragma once
// Kit internals shared by the files that draw: the started device, the render states, the
// current camera and the device copies of rasters. Not for use outside the kit.
#include <cstdint>

#include "platform/Gpu.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/KitMatrix.h"
#include "platform/kit/KitRenderState.h"

struct KitCamera;
struct KitRaster;

namespace kitdevice {

// The render states as the kit keeps them.
struct States {
    uintptr_t m_auValues[KIT_RS_COUNT] = {};
    uint32_t m_ui32FillMode = 3;
    uint32_t m_ui32ZFunc = KIT_CMP_LESSEQUAL;
    uint32_t m_ui32AlphaBlend = 0;
    float m_afAmbient[3] = {1, 1, 1};
    KitDeviceLight m_aLights[kKitMaxDeviceLights];
    int32_t m_i32Lights = 0;
    bool m_bTextureTransform = false;
    KitMatrix m_TextureTransform;
    uintptr_t m_auNumbered[kKitNumberedStates] = {};
};
States& RenderStates();
// Counts the changes of the render states through their setters (a state, the device
// states, the ambient light, the lights, the texture transform, a reset).
uint32_t StatesRevision();

// The GPU while the engine is started, else null; what is held (HoldDraw) is drawn before
// any call that draws, clears, changes the target or viewport, uploads, frees, reads or
// presents.
platform::Gpu* Device();
// A draw the 2D toolkit holds back to join it with the next one like it; a_pfnDraw draws
// it. The device draws it before anything else reaches it, and so does the end of the
// camera's update: nothing reaches the device out of order.
void HoldDraw(void (*a_pfnDraw)());
// Draws what is held now (nothing when nothing is).
void DrawHeld();
// Started, and the context current on the calling thread.
bool HasContext();
// Numbers the device starts: handles of another start are stale.
uint32_t Generation();
// The drawing thread frees what other threads dropped.
void FlushDropped();
// Frees a device object now when the calling thread holds the context, else at the next
// FlushDropped there. Handles of an earlier start are forgotten.
void DropTexture(uint32_t a_ui32Generation, uint32_t a_ui32Texture);
void DropTarget(uint32_t a_ui32Generation, uint32_t a_ui32Target);
void DropBuffer(uint32_t a_ui32Generation, uint32_t a_ui32Buffer);

KitCamera*& CurrentCamera();
// The current camera's matrices and fog range, for a draw (nothing without a camera).
void CameraState(platform::GpuState* a_pState);
// Where the current camera draws: its device target (0: the window), the target's size and
// the camera's rectangle in it (x, y, width, height from the top-left corner).
struct CameraTarget {
    platform::GpuTarget m_Target = 0;
    int32_t m_i32Width = 0, m_i32Height = 0;
    int32_t m_ai32Rect[4] = {0, 0, 0, 0};
};
bool CurrentCameraTarget(CameraTarget* a_pOut);
// Binds the current camera's target and viewport again, after drawing elsewhere.
bool RebindCamera();

// The pipeline state of an immediate 2D draw with the render states as they are now.
platform::GpuState Im2DState();
// Draws 2D vertices with a state made before (Im2DState, changed or not); false as
// KitIm2DRenderPrimitive is.
bool DrawIm2D(const platform::GpuState& a_State, EKitPrimitive a_ePrimitive, const KitIm2DVertex* a_pVertices,
              int32_t a_i32Count);
// Whether two draws' states agree in every field.
bool SameState(const platform::GpuState& a_First, const platform::GpuState& a_Second);

// The device texture of a texture or camera-texture raster, made or brought up to date
// first; 0 when it has none.
platform::GpuTexture TextureOf(KitRaster* a_pRaster);
// The device target a camera or camera-texture raster draws into (0: the window), and its
// size; false when it has none.
bool TargetOf(KitRaster* a_pRaster, platform::GpuTarget* a_pTarget, int32_t* a_pi32Width, int32_t* a_pi32Height);
// Whether a raster's pixels carry alpha (for the alpha blending that follows a texture).
bool RasterHasAlpha(const KitRaster* a_pRaster);

// The pipeline state of the render states and the current camera (view, projection, fog).
void BaseState(platform::GpuState* a_pState);
// Converts a kit matrix to 16 floats.
void ToFloats(const KitMatrix& a_Matrix, float a_afOut[16]);
platform::GpuPrimitive PrimitiveOf(int32_t a_i32Primitive, bool* a_pbValid);

}  // namespace kitdevice
