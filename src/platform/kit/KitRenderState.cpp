/*
 * Keeps one set of render states, checks enumerated values as they are set, and turns the set into
 * a GpuState for drawing. The setters write into the single States object behind RenderStates and
 * raise a revision number for the states that reach the device. BaseState reads that object, maps
 * the kit's numbering to the GPU's and lets the camera add its part. Alpha blending has two
 * writers, the device state and a rule derived from texture raster and vertex alpha, so whichever
 * is called later wins.
 */
#include "platform/kit/KitRenderState.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

using platform::GpuState;

bool InRange(uintptr_t a_uValue, uintptr_t a_uLow, uintptr_t a_uHigh) { return a_uValue >= a_uLow && a_uValue <= a_uHigh; }

// Splits 0xAARRGGBB into red, green, blue, alpha: 0x80FF4000 gives 0xFF, 0x40, 0x00, 0x80.
platform::Color ColourOf(uintptr_t a_uArgb) {
    uint32_t ui32 = uint32_t(a_uArgb);
    return {uint8_t(ui32 >> 16), uint8_t(ui32 >> 8), uint8_t(ui32), uint8_t(ui32 >> 24)};
}

// The subtraction needs GpuCompare to list the same functions in the same order from 0:
// KIT_CMP_LESSEQUAL, 4, becomes 3. Values out of range turn into Always.
platform::GpuCompare CompareOf(uintptr_t a_uValue) {
    return a_uValue >= KIT_CMP_NEVER && a_uValue <= KIT_CMP_ALWAYS ? platform::GpuCompare(a_uValue - KIT_CMP_NEVER)
                                                                   : platform::GpuCompare::Always;
}

// Relies on matching order like CompareOf: KIT_BLEND_SRCALPHA, 5, becomes 4. Values out of range
// turn into One.
platform::GpuBlend BlendOf(uintptr_t a_uValue) {
    return a_uValue >= KIT_BLEND_ZERO && a_uValue <= KIT_BLEND_INVDESTCOLOR ? platform::GpuBlend(a_uValue - KIT_BLEND_ZERO)
                                                                            : platform::GpuBlend::One;
}

platform::GpuAddress AddressOf(uintptr_t a_uValue) {
    return a_uValue >= KIT_ADDRESS_WRAP && a_uValue <= KIT_ADDRESS_BORDER ? platform::GpuAddress(a_uValue - KIT_ADDRESS_WRAP)
                                                                         : platform::GpuAddress::Wrap;
}

// Works from the stored values, so they must be written before this runs. It overwrites whatever
// KIT_D3DRS_ALPHABLENDENABLE had set.
void UpdateAlphaBlend(kitdevice::States& a_States) {
    KitRaster* pRaster = reinterpret_cast<KitRaster*>(a_States.m_auValues[KIT_RS_TEXTURERASTER]);
    a_States.m_ui32AlphaBlend = (a_States.m_auValues[KIT_RS_VERTEXALPHAENABLE] || kitdevice::RasterHasAlpha(pRaster)) ? 1 : 0;
}

// Raised by the setters of drawn states, even when the new value equals the old. It is unsigned
// and wraps, so compare it for equality, not order.
uint32_t g_ui32StatesRevision = 0;

}  // namespace

namespace kitdevice {

// Hands out the object itself; a write made directly through the reference does not raise the
// revision.
States& RenderStates() {
    static States s_States;
    return s_States;
}

uint32_t StatesRevision() { return g_ui32StatesRevision; }

// Writes the rows one after another and adds the fourth column 0, 0, 0, 1. A position of (5, 6, 7)
// lands in elements 12 to 14, with 1 in element 15.
void ToFloats(const KitMatrix& a_Matrix, float a_afOut[16]) {
    const float* apRows[4] = {a_Matrix.m_afRight, a_Matrix.m_afUp, a_Matrix.m_afAt, a_Matrix.m_afPos};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) a_afOut[r * 4 + c] = apRows[r][c];
        a_afOut[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
    }
}

// The numbers are those of EKitPrimitive. An unknown one still returns Triangles, so the caller
// has to look at the flag before using the result.
platform::GpuPrimitive PrimitiveOf(int32_t a_i32Primitive, bool* a_pbValid) {
    *a_pbValid = true;
    switch (a_i32Primitive) {
        case 1: return platform::GpuPrimitive::Lines;
        case 2: return platform::GpuPrimitive::LineStrip;
        case 3: return platform::GpuPrimitive::Triangles;
        case 4: return platform::GpuPrimitive::TriangleStrip;
        case 5: return platform::GpuPrimitive::TriangleFan;
        case 6: return platform::GpuPrimitive::Points;
        default: *a_pbValid = false; return platform::GpuPrimitive::Triangles;
    }
}

// Fills the caller's state from the kept values. The texture matrix and the lights past the count
// are not written, so they mean something only together with their flag and count.
void BaseState(GpuState* a_pState) {
    const States& states = RenderStates();
    const uintptr_t* v = states.m_auValues;
    GpuState& s = *a_pState;
    s.depthTest = v[KIT_RS_ZTESTENABLE] != 0;
    s.depthWrite = v[KIT_RS_ZWRITEENABLE] != 0;
    // Depth function, blending and fill mode come from the device states, not from the kit's value
    // array.
    s.depthFunc = CompareOf(states.m_ui32ZFunc);
    s.blend = states.m_ui32AlphaBlend != 0;
    s.srcBlend = BlendOf(v[KIT_RS_SRCBLEND]);
    s.dstBlend = BlendOf(v[KIT_RS_DESTBLEND]);
    s.alphaFunc = CompareOf(v[KIT_RS_ALPHATESTFUNCTION]);
    s.alphaRef = uint8_t(v[KIT_RS_ALPHATESTFUNCTIONREF]);
    // Both 0 and KIT_CULL_NONE end up as None.
    s.cull = v[KIT_RS_CULLMODE] == KIT_CULL_BACK    ? platform::GpuCull::Back
             : v[KIT_RS_CULLMODE] == KIT_CULL_FRONT ? platform::GpuCull::Front
                                                    : platform::GpuCull::None;
    s.fill = states.m_ui32FillMode == 1 ? platform::GpuFill::Point
             : states.m_ui32FillMode == 2 ? platform::GpuFill::Wire
                                          : platform::GpuFill::Solid;
    s.shade = v[KIT_RS_SHADEMODE] == KIT_SHADE_FLAT ? platform::GpuShade::Flat : platform::GpuShade::Gouraud;
    s.fog = v[KIT_RS_FOGENABLE] != 0;
    s.fogType = v[KIT_RS_FOGTYPE] == KIT_FOG_EXPONENTIAL    ? platform::GpuFog::Exp
                : v[KIT_RS_FOGTYPE] == KIT_FOG_EXPONENTIAL2 ? platform::GpuFog::Exp2
                                                            : platform::GpuFog::Linear;
    s.fogColour = ColourOf(v[KIT_RS_FOGCOLOR]);
    s.fogDensity = std::bit_cast<float>(uint32_t(v[KIT_RS_FOGDENSITY]));
    // The raster is kept as a bare pointer and looked up here at every call, so it has to stay
    // alive for as long as it is set.
    s.texture = TextureOf(reinterpret_cast<KitRaster*>(v[KIT_RS_TEXTURERASTER]));
    uintptr_t uFilter = v[KIT_RS_TEXTUREFILTER];
    s.filter = uFilter >= KIT_FILTER_NEAREST && uFilter <= KIT_FILTER_LINEAR_MIP_LINEAR
                   ? platform::GpuFilter(uFilter - KIT_FILTER_NEAREST)
                   : platform::GpuFilter::Linear;
    s.addressU = AddressOf(v[KIT_RS_TEXTUREADDRESSU]);
    s.addressV = AddressOf(v[KIT_RS_TEXTUREADDRESSV]);
    s.borderColour = ColourOf(v[KIT_RS_BORDERCOLOR]);
    s.textureTransform = states.m_bTextureTransform;
    if (states.m_bTextureTransform) ToFloats(states.m_TextureTransform, s.textureMatrix);
    s.vertexAlpha = v[KIT_RS_VERTEXALPHAENABLE] != 0;
    for (int i = 0; i < 3; ++i) s.ambient[i] = states.m_afAmbient[i];
    s.lightCount = states.m_i32Lights;
    for (int32_t l = 0; l < states.m_i32Lights && l < platform::GpuState::kMaxLights; ++l)
        for (int i = 0; i < 3; ++i) {
            s.lights[l].direction[i] = states.m_aLights[l].m_afDirection[i];
            s.lights[l].colour[i] = states.m_aLights[l].m_afColour[i];
        }
    // Runs after the kept states are in place, on the same GpuState.
    CameraState(a_pState);
}

}  // namespace kitdevice

void KitRenderStateReset() {
    ++g_ui32StatesRevision;
    kitdevice::States& states = kitdevice::RenderStates();
    // Assigning a fresh object also resets what the list below does not name: lights, ambient,
    // texture transform, device states and numbered states.
    states = kitdevice::States{};
    uintptr_t* v = states.m_auValues;
    v[KIT_RS_TEXTURERASTER] = 0;
    v[KIT_RS_TEXTUREADDRESS] = KIT_ADDRESS_WRAP;
    v[KIT_RS_TEXTUREADDRESSU] = KIT_ADDRESS_WRAP;
    v[KIT_RS_TEXTUREADDRESSV] = KIT_ADDRESS_WRAP;
    v[KIT_RS_TEXTUREFILTER] = KIT_FILTER_LINEAR;
    v[KIT_RS_ZTESTENABLE] = 1;
    v[KIT_RS_ZWRITEENABLE] = 1;
    v[KIT_RS_SHADEMODE] = KIT_SHADE_GOURAUD;
    v[KIT_RS_SRCBLEND] = KIT_BLEND_SRCALPHA;
    v[KIT_RS_DESTBLEND] = KIT_BLEND_INVSRCALPHA;
    v[KIT_RS_VERTEXALPHAENABLE] = 0;
    v[KIT_RS_BORDERCOLOR] = 0;
    v[KIT_RS_FOGENABLE] = 0;
    v[KIT_RS_FOGCOLOR] = 0xFF000000u;
    v[KIT_RS_FOGTYPE] = KIT_FOG_LINEAR;
    // Stored as the float's bits, which BaseState casts back; a plain 1 would read as a tiny
    // density.
    v[KIT_RS_FOGDENSITY] = std::bit_cast<uint32_t>(1.0f);
    v[KIT_RS_CULLMODE] = KIT_CULL_BACK;
    v[KIT_RS_ALPHATESTFUNCTION] = KIT_CMP_ALWAYS;
    v[KIT_RS_ALPHATESTFUNCTIONREF] = 0;
}

bool KitRenderStateSet(EKitRenderState a_eState, uintptr_t a_uValue) {
    // The values each state takes: a raster pointer, colours of 32 bits, the bits of a
    // float, or a range of the state's enumeration.
    struct Range {
        uintptr_t m_uLow, m_uHigh;
    };
    // Indexed by EKitRenderState, so the rows must stay in the order of that enumeration, and a
    // new state needs its row at the same place.
    static const Range kRanges[KIT_RS_COUNT] = {
        {0, UINTPTR_MAX},                                   // texture raster
        {KIT_ADDRESS_WRAP, KIT_ADDRESS_BORDER},             // address
        {KIT_ADDRESS_WRAP, KIT_ADDRESS_BORDER},             // address u
        {KIT_ADDRESS_WRAP, KIT_ADDRESS_BORDER},             // address v
        {KIT_FILTER_NEAREST, KIT_FILTER_LINEAR_MIP_LINEAR}, // filter
        {0, 1},                                             // z test
        {0, 1},                                             // z write
        {KIT_SHADE_FLAT, KIT_SHADE_GOURAUD},                // shade mode
        {KIT_BLEND_ZERO, KIT_BLEND_INVDESTCOLOR},           // source blend
        {KIT_BLEND_ZERO, KIT_BLEND_INVDESTCOLOR},           // destination blend
        {0, 1},                                             // vertex alpha
        {0, 0xFFFFFFFFu},                                   // border colour
        {0, 1},                                             // fog
        {0, 0xFFFFFFFFu},                                   // fog colour
        {KIT_FOG_LINEAR, KIT_FOG_EXPONENTIAL2},             // fog type
        {0, 0xFFFFFFFFu},                                   // fog density
        {0, KIT_CULL_FRONT},                                // cull mode
        {KIT_CMP_NEVER, KIT_CMP_ALWAYS},                    // alpha test function
        {0, 255},                                           // alpha test reference
    };
    // The state is tested first, since it indexes the table in the rest of the condition.
    if (a_eState < 0 || a_eState >= KIT_RS_COUNT || !InRange(a_uValue, kRanges[a_eState].m_uLow, kRanges[a_eState].m_uHigh))
        return false;
    // The table admits any 32 bits, but not all of them make a usable density: 0xBF800000 is -1.0
    // and is refused, as are infinities and NaN.
    if (a_eState == KIT_RS_FOGDENSITY) {
        float fDensity = std::bit_cast<float>(uint32_t(a_uValue));
        if (!std::isfinite(fDensity) || fDensity < 0.0f) return false;
    }
    kitdevice::States& states = kitdevice::RenderStates();
    uintptr_t* v = states.m_auValues;
    ++g_ui32StatesRevision;
    v[a_eState] = a_uValue;
    // The joint value is only a shortcut, as drawing reads U and V. After clamp here and then wrap
    // on U alone, the joint state still reads back clamp.
    if (a_eState == KIT_RS_TEXTUREADDRESS) v[KIT_RS_TEXTUREADDRESSU] = v[KIT_RS_TEXTUREADDRESSV] = a_uValue;
    // Needed on these two states only, because they are the inputs of the derived blending.
    if (a_eState == KIT_RS_TEXTURERASTER || a_eState == KIT_RS_VERTEXALPHAENABLE) UpdateAlphaBlend(states);
    return true;
}

uintptr_t KitRenderStateGet(EKitRenderState a_eState) {
    if (a_eState < 0 || a_eState >= KIT_RS_COUNT) return 0;
    return kitdevice::RenderStates().m_auValues[a_eState];
}

// The revision stays as it is, since these values never reach a GpuState.
bool KitRenderStateSetNumbered(uint32_t a_ui32Number, uintptr_t a_uValue) {
    if (a_ui32Number >= kKitNumberedStates) return false;
    kitdevice::RenderStates().m_auNumbered[a_ui32Number] = a_uValue;
    return true;
}

uintptr_t KitRenderStateGetNumbered(uint32_t a_ui32Number) {
    return a_ui32Number < kKitNumberedStates ? kitdevice::RenderStates().m_auNumbered[a_ui32Number] : 0;
}

// A blend setting made here lasts until the next change of texture raster or vertex alpha, so set
// it after those.
bool KitDeviceRenderStateSet(uint32_t a_ui32State, uint32_t a_ui32Value) {
    kitdevice::States& states = kitdevice::RenderStates();
    ++g_ui32StatesRevision;
    switch (a_ui32State) {
        case KIT_D3DRS_FILLMODE:
            if (a_ui32Value < 1 || a_ui32Value > 3) return false;
            states.m_ui32FillMode = a_ui32Value;
            return true;
        case KIT_D3DRS_ZFUNC:
            if (a_ui32Value < KIT_CMP_NEVER || a_ui32Value > KIT_CMP_ALWAYS) return false;
            states.m_ui32ZFunc = a_ui32Value;
            return true;
        case KIT_D3DRS_ALPHABLENDENABLE:
            if (a_ui32Value > 1) return false;
            states.m_ui32AlphaBlend = a_ui32Value;
            return true;
        default: return false;
    }
}

// An unknown state reads as 0, which is also what disabled blending gives.
uint32_t KitDeviceRenderStateGet(uint32_t a_ui32State) {
    const kitdevice::States& states = kitdevice::RenderStates();
    switch (a_ui32State) {
        case KIT_D3DRS_FILLMODE: return states.m_ui32FillMode;
        case KIT_D3DRS_ZFUNC: return states.m_ui32ZFunc;
        case KIT_D3DRS_ALPHABLENDENABLE: return states.m_ui32AlphaBlend;
        default: return 0;
    }
}

void KitDeviceSetAmbient(const float a_afRgb[3]) {
    ++g_ui32StatesRevision;
    for (int i = 0; i < 3; ++i) kitdevice::RenderStates().m_afAmbient[i] = a_afRgb[i];
}

void KitDeviceGetAmbient(float a_afRgb[3]) {
    for (int i = 0; i < 3; ++i) a_afRgb[i] = kitdevice::RenderStates().m_afAmbient[i];
}

bool KitDeviceSetLights(const KitDeviceLight* a_pLights, int32_t a_i32Count) {
    // BaseState passes the full light count on but copies at most kMaxLights entries, so a larger
    // kit limit would announce lights that were never filled in.
    static_assert(kKitMaxDeviceLights <= platform::GpuState::kMaxLights, "the device draws every kit light");
    // A null array is accepted with a count of 0, which turns the lights off.
    if (a_i32Count < 0 || a_i32Count > kKitMaxDeviceLights || (a_i32Count && !a_pLights)) return false;
    kitdevice::States& states = kitdevice::RenderStates();
    ++g_ui32StatesRevision;
    for (int32_t i = 0; i < a_i32Count; ++i) states.m_aLights[i] = a_pLights[i];
    // Entries past the new count keep their old values; the count alone decides which are drawn.
    states.m_i32Lights = a_i32Count;
    return true;
}

void KitDeviceSetTextureTransform(int32_t a_i32Stage, const KitMatrix* a_pMatrix) {
    if (a_i32Stage != 0) return;
    kitdevice::States& states = kitdevice::RenderStates();
    ++g_ui32StatesRevision;
    // Null only clears the flag. The old matrix stays stored, but BaseState ignores it until
    // another one is set.
    states.m_bTextureTransform = a_pMatrix != nullptr;
    if (a_pMatrix) states.m_TextureTransform = *a_pMatrix;
}
