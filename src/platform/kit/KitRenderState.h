#pragma once
// The kit's render states and the few device states the engine sets past the kit. They
// are kept by the kit and handed to the GPU with every draw.
#include <cstdint>

#include "platform/kit/KitMatrix.h"

enum EKitRenderState {
    KIT_RS_TEXTURERASTER,      // a KitRaster pointer, 0 for none
    KIT_RS_TEXTUREADDRESS,     // sets U and V
    KIT_RS_TEXTUREADDRESSU,
    KIT_RS_TEXTUREADDRESSV,
    KIT_RS_TEXTUREFILTER,      // EKitTextureFilter
    KIT_RS_ZTESTENABLE,
    KIT_RS_ZWRITEENABLE,
    KIT_RS_SHADEMODE,
    KIT_RS_SRCBLEND,
    KIT_RS_DESTBLEND,
    KIT_RS_VERTEXALPHAENABLE,
    KIT_RS_BORDERCOLOR,        // 0xAARRGGBB
    KIT_RS_FOGENABLE,
    KIT_RS_FOGCOLOR,           // 0xAARRGGBB
    KIT_RS_FOGTYPE,
    KIT_RS_FOGDENSITY,         // the bits of a float
    KIT_RS_CULLMODE,
    KIT_RS_ALPHATESTFUNCTION,
    KIT_RS_ALPHATESTFUNCTIONREF,
    KIT_RS_COUNT
};
enum EKitBlend {
    KIT_BLEND_ZERO = 1,
    KIT_BLEND_ONE,
    KIT_BLEND_SRCCOLOR,
    KIT_BLEND_INVSRCCOLOR,
    KIT_BLEND_SRCALPHA,
    KIT_BLEND_INVSRCALPHA,
    KIT_BLEND_DESTALPHA,
    KIT_BLEND_INVDESTALPHA,
    KIT_BLEND_DESTCOLOR,
    KIT_BLEND_INVDESTCOLOR
};
// 0 (no mode) culls nothing, as KIT_CULL_NONE.
enum EKitCull { KIT_CULL_NONE = 1, KIT_CULL_BACK, KIT_CULL_FRONT };
enum EKitCompare {
    KIT_CMP_NEVER = 1,
    KIT_CMP_LESS,
    KIT_CMP_EQUAL,
    KIT_CMP_LESSEQUAL,
    KIT_CMP_GREATER,
    KIT_CMP_NOTEQUAL,
    KIT_CMP_GREATEREQUAL,
    KIT_CMP_ALWAYS
};
enum EKitFog { KIT_FOG_LINEAR = 1, KIT_FOG_EXPONENTIAL, KIT_FOG_EXPONENTIAL2 };
enum EKitShade { KIT_SHADE_FLAT = 1, KIT_SHADE_GOURAUD };
enum EKitAddress { KIT_ADDRESS_WRAP = 1, KIT_ADDRESS_MIRROR, KIT_ADDRESS_CLAMP, KIT_ADDRESS_BORDER };

// False, and nothing changed, for a state or a value out of its range. Setting the vertex
// alpha or the texture raster also sets alpha blending: on with vertex alpha or a raster
// with alpha, else off.
bool KitRenderStateSet(EKitRenderState a_eState, uintptr_t a_uValue);
uintptr_t KitRenderStateGet(EKitRenderState a_eState);

// States the engine sets by their number in the kit where what they do is not known here:
// kept as set and read back, never sent to the device. Numbers from kKitNumberedStates on
// are refused (false, nothing kept); they read as 0, as every one does after a reset.
constexpr uint32_t kKitNumberedStates = 32;
bool KitRenderStateSetNumbered(uint32_t a_ui32Number, uintptr_t a_uValue);
uintptr_t KitRenderStateGetNumbered(uint32_t a_ui32Number);

// Direct3D 9 numbering kept.
enum EKitDeviceState : uint32_t {
    KIT_D3DRS_FILLMODE = 8,          // 1 point, 2 wire, 3 solid
    KIT_D3DRS_ZFUNC = 23,            // EKitCompare
    KIT_D3DRS_ALPHABLENDENABLE = 27  // 0 or 1
};
bool KitDeviceRenderStateSet(uint32_t a_ui32State, uint32_t a_ui32Value);
uint32_t KitDeviceRenderStateGet(uint32_t a_ui32State);
// The ambient light of lit geometry (white until set).
void KitDeviceSetAmbient(const float a_afRgb[3]);
void KitDeviceGetAmbient(float a_afRgb[3]);
// Directional lights of lit geometry (at most kKitMaxDeviceLights; none until set): the
// world direction the light travels and its colour.
struct KitDeviceLight {
    float m_afDirection[3] = {0, 0, 1};
    float m_afColour[3] = {1, 1, 1};
};
constexpr int32_t kKitMaxDeviceLights = 4;
// False, and nothing changed, for a count outside 0 to kKitMaxDeviceLights.
bool KitDeviceSetLights(const KitDeviceLight* a_pLights, int32_t a_i32Count);
// The texture-coordinate transform of a stage (only stage 0 draws; null clears). For
// two coordinates: u' = u right.x + v up.x + at.x, v' = u right.y + v up.y + at.y.
void KitDeviceSetTextureTransform(int32_t a_i32Stage, const KitMatrix* a_pMatrix);
// Every state back to its value at engine start.
void KitRenderStateReset();
