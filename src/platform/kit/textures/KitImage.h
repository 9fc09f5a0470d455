#pragma once
// A device-independent image of the kit: rows of palette indices (depth 4 or 8, one byte
// per pixel) or of red, green, blue, alpha bytes (depth 32), top row first.
#include <cstdint>

constexpr uint32_t kKitImageMaxSide = 8192;

struct KitImage {
    uint32_t m_ui32Width = 0;
    uint32_t m_ui32Height = 0;
    uint32_t m_ui32Depth = 0;
    uint32_t m_ui32Stride = 0;  // ((depth + 7) / 8) x width, rounded up to 4
    uint8_t* m_pPixels = nullptr;
    uint8_t* m_pPalette = nullptr;  // 2^depth entries of red, green, blue, alpha; depths 4 and 8
};

uint32_t KitImageStrideOf(uint32_t a_ui32Width, uint32_t a_ui32Depth);
// With zeroed pixels and palette; null for a depth other than 4, 8 and 32, a side of 0
// or above the limit, or when memory runs out.
KitImage* KitImageCreate(uint32_t a_ui32Width, uint32_t a_ui32Height, uint32_t a_ui32Depth);
void KitImageDestroy(KitImage* a_pImage);
uint32_t KitImagePaletteSize(const KitImage* a_pImage);  // bytes
// The pixel's red, green, blue and alpha (an index past the palette reads as zero).
void KitImageGetRGBA(const KitImage* a_pImage, uint32_t a_ui32X, uint32_t a_ui32Y, uint8_t a_abOut[4]);
