#pragma once
// A two-dimensional brush: corner colours and texture coordinates kept as a bilinear
// patch (A = corner 3, B = corner 2 - corner 3, C = corner 0, D = corner 1 - corner 0),
// with an optional texture.
#include <cstdint>

struct KitTexture;

struct Brush2dGroup {
    float m_afColour[4] = {};  // red, green, blue, alpha on the 0-255 scale
    float m_fU = 0.0f;
    float m_fV = 0.0f;
};

enum EBrush2dFlags : uint32_t {
    BRUSH2D_COLOURS_DIFFER = 1u << 0,
    BRUSH2D_TEXTURED = 1u << 1,
};

struct Brush2d {
    Brush2dGroup m_aGroups[4];     // A, B, C, D
    uint8_t m_aui8Colour[4] = {};  // corner 3's colour as bytes, red first
    uint32_t m_ui32Flags = 0;
    KitTexture* m_pTexture = nullptr;
    uint32_t m_ui32Kept = 0;
    float m_fWidth = 0.5f;
    int32_t m_i32RefCount = 1;
};

// White at every corner, coordinates 0, no texture, width 0.5, one reference.
Brush2d* Brush2dCreate();
void Brush2dAddRef(Brush2d* a_pBrush);
// Drops a reference; the last one releases the texture and frees the brush.
void Brush2dDestroy(Brush2d* a_pBrush);
// Four corner colours (red, green, blue, alpha bytes).
void Brush2dSetColours(Brush2d* a_pBrush, const uint8_t a_aui8Corners[4][4]);
// Four corner (u, v) pairs.
void Brush2dSetUVs(Brush2d* a_pBrush, const float a_afCorners[4][2]);
// Takes over the caller's reference (null detaches); releases the previous texture.
void Brush2dSetTexture(Brush2d* a_pBrush, KitTexture* a_pTexture);
// Recomputes the cached colour bytes from group A and flag bit 0 from the groups.
void Brush2dSyncColour(Brush2d* a_pBrush);
