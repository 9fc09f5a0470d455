#pragma once
// The off-screen rasters shared by every p-buffer and the screen post-effects: a pyramid of
// four down-scaled copies of the frame (level 0 refreshed once per frame from the frame
// buffer), up to four extra rasters that effects request, and the named texture that shows
// level 0. Also the drawings the effects make over these rasters: a textured screen quad,
// a four-tap down-sampling chain and a radial (zoom) blur. Main thread only.
#include <cstdint>

struct CColor;
struct KitRaster;
struct KitTexture;

namespace offscreen {

constexpr int kPyramidLevels = 4;
constexpr int kMaxExtraRasters = 4;
constexpr int kMaxBlurTaps = 10;
// Kit raster flags: a camera-texture raster of 8-bit red, green and blue, and an 8-bit
// palettised texture raster.
constexpr uint32_t kPyramidRasterFlags = 0x605;
constexpr uint32_t kPalettisedRasterFlags = 0x2504;
constexpr uint8_t kKindPalettised = 1;

struct ExtraRasterRequest {
    int32_t m_i32Level;  // pyramid level whose size it takes; -1 for 8 by 8
    uint8_t m_ui8Kind;
    uint8_t m_bRecreate;
    KitRaster* m_pRaster;
    int32_t m_i32Uses;  // draws in progress that read or write it
};

// P-buffer users: the first resets the cached frame size; the last destroys every shared
// raster and the p-buffer texture.
void RegisterUser();
void UnregisterUser();
int32_t GetUserCount();

// Takes the p-buffer texture (the caller's reference becomes the module's). A second
// texture gives back the reference of the first.
void SetPBufferTexture(KitTexture* a_pTexture);
KitTexture* GetPBufferTexture();

// Rebuilds the pyramid for a new frame size and (re-)creates the extra rasters marked for
// it. Answers whether level 0 exists.
bool PrepareRasters(uint32_t a_ui32FrameWidth, uint32_t a_ui32FrameHeight);
// Copies the frame buffer, scaled, into pyramid level 0 and stamps the frame number;
// false when this frame was copied already or there is nothing to copy into.
bool CopyFrame(KitRaster* a_pFrameBuffer, uint16_t a_ui16Frame);

KitRaster* GetPyramidRaster(int a_iLevel);
int32_t GetCachedWidth();
int32_t GetCachedHeight();
uint16_t GetLastCopyFrame();
// Frame copies made since the first user came.
uint32_t GetCopyCount();

// Answers the request index, the first one given back or the next; -1 (refused and
// reported) past four requests or for a level outside -1 to 3. A request stays until its
// owner gives it back: the last p-buffer user going destroys the rasters, not the requests.
int32_t RequestExtraRaster(int32_t a_i32Level, uint8_t a_ui8Kind);
// Destroys the request's raster and frees its index (ignored for an index that names none).
void ReleaseExtraRaster(int32_t a_i32Index);
KitRaster* GetExtraRaster(int32_t a_i32Index);
int32_t GetExtraRasterCount();
// The use count of a request (ignored for an index that names none).
void RaiseExtraRasterUse(int32_t a_i32Index);
void LowerExtraRasterUse(int32_t a_i32Index);
int32_t GetExtraRasterUses(int32_t a_i32Index);

// A sub-raster's rectangle in its parent as fractions; 0, 1, 0, 1 for a whole raster.
void GetSubRasterUV(const KitRaster* a_pRaster, float* a_pfLeft, float* a_pfRight, float* a_pfTop, float* a_pfBottom);

// Over the current camera's raster.
void DrawTexturedQuad(KitRaster* a_pRaster, uint32_t a_ui32SourceBlend, uint32_t a_ui32DestinationBlend,
                      const CColor& a_Colour, uint8_t a_bBilinear);
// The quad drawn by the 2D camera into a_pTarget (no depth raster); the 2D camera gets its
// own rasters back. False when there is no 2D camera or no target, or its update cannot begin.
bool DrawTexturedQuadInto(KitRaster* a_pTarget, KitRaster* a_pRaster, uint32_t a_ui32SourceBlend,
                          uint32_t a_ui32DestinationBlend, const CColor& a_Colour, uint8_t a_bBilinear);
// Each target from the one before it (the first from the source), through the 2D camera.
// False (reported) for a count outside 0 to 4 or a missing raster.
bool DownsampleChain(KitRaster* a_pSource, KitRaster* const* a_ppTargets, int32_t a_i32Count);
// False (reported) for a tap count outside 1 to 10 or a missing raster.
bool RadialBlur(KitRaster* a_pSource, KitRaster* a_pTarget, int32_t a_i32Taps, const float a_afCentre[2],
                float a_fStart, float a_fStep, float a_fTapAlpha, float a_fCentreAlpha);

// The states of sprites over the picture: no depth, fog or culling, clamped linear sampling
// of the texture, every alpha passing the test, blended by vertex alpha. The blend factors
// and shading are the caller's.
void SetSpriteStates(KitRaster* a_pTexture);

// Render states of the effects go through the renderer when there is one (it counts them).
void SetRenderState(uint32_t a_ui32KitState, uintptr_t a_uValue);
void SetAlphaBlending(bool a_bOn);

}  // namespace offscreen
