/*
 * Converts images to raster pixels in two independent steps that share one compatibility check:
 * one writes the top level, the other the levels below it. Both go through a tightly packed RGBA
 * buffer and then encode pixel by pixel, except that a palette raster's top level takes the
 * image's indices and palette directly. For a palette raster the top level must be written before
 * the mip levels, since these are matched against the palette stored by that first step. Neither
 * step raises the raster's revision, so the caller has to call KitRasterMarkChanged for an
 * existing device copy to be renewed.
 */
#include "platform/kit/textures/KitRasterImage.h"

#include <cstring>
#include <new>

#include "platform/kit/textures/KitImage.h"
#include "platform/kit/textures/KitRaster.h"

namespace {

// The raster type sits below the format bits.
constexpr uint32_t kTypeMask = 0xFF;

// Either palette flag counts. The raster format is tested here and not the Direct3D format, which
// names only the pixel layout.
bool IsPalette(const KitRaster* a_pRaster) { return (a_pRaster->m_ui32Format & (KIT_RASTER_PAL8 | KIT_RASTER_PAL4)) != 0; }

// The raster can hold the image's pixels at its top level.
bool Matches(const KitRaster* a_pRaster, const KitImage* a_pImage) {
    if (!a_pRaster || !a_pImage || !a_pImage->m_pPixels) return false;
    const KitRasterLevel* pTop = KitRasterLevelOf(a_pRaster, 0, 0);
    if (!pTop || !pTop->m_pPixels) return false;
    if (pTop->m_ui32Width != a_pImage->m_ui32Width || pTop->m_ui32Height != a_pImage->m_ui32Height) return false;
    KitD3DFormatInfo info = KitD3DFormatDescribe(a_pRaster->m_ui32D3DFormat);
    // A size of 0 means the device does not take the format, and compressed blocks cannot be
    // written one pixel at a time by EncodePixel.
    if (!info.m_ui32Bytes || info.m_bCompressed) return false;
    if (IsPalette(a_pRaster)) {
        // An image deeper than 8 bits has no indices to copy. The reverse is allowed: a palette
        // image may go into a raster without a palette, by way of RGBA.
        if (a_pImage->m_ui32Depth > 8 || !a_pRaster->m_pPalette) return false;
        // Keeps the palette copy in KitRasterSetImage within the raster's memory. A smaller image
        // palette passes.
        if (KitImagePaletteSize(a_pImage) > a_pRaster->m_ui32PaletteSize) return false;
    }
    return true;
}

// Stores the low byte first, as Direct3D lays out 16-bit pixels: 0x1234 is written as 0x34, 0x12.
// Writing bytes also avoids any demand on the alignment of a_pOut.
void Put16(uint8_t* a_pOut, uint32_t a_v) {
    a_pOut[0] = uint8_t(a_v);
    a_pOut[1] = uint8_t(a_v >> 8);
}

// The palette entry closest to the colour (squared distance over the four bytes).
uint8_t NearestEntry(const KitRaster* a_pRaster, const uint8_t a_aRgba[4]) {
    // A palette of 1024 bytes gives 256 entries and one of 128 bytes gives 32, so the index fits
    // the returned byte. The largest distance, 4 * 255 * 255 = 260100, is far below the starting
    // value.
    uint32_t ui32Entries = a_pRaster->m_ui32PaletteSize / 4, ui32Best = 0, ui32BestDistance = UINT32_MAX;
    // An exact match has distance 0 and ends the search early. Among equal distances the lowest
    // index wins, because only a strictly smaller one replaces it.
    for (uint32_t i = 0; i < ui32Entries && ui32BestDistance; ++i) {
        const uint8_t* p = a_pRaster->m_pPalette + i * 4;
        uint32_t ui32Distance = 0;
        for (int k = 0; k < 4; ++k) {
            int32_t d = int32_t(p[k]) - int32_t(a_aRgba[k]);
            ui32Distance += uint32_t(d * d);
        }
        if (ui32Distance < ui32BestDistance) {
            ui32BestDistance = ui32Distance;
            ui32Best = i;
        }
    }
    return uint8_t(ui32Best);
}

// One pixel in the raster's Direct3D layout.
void EncodePixel(const KitRaster* a_pRaster, const uint8_t a_aRgba[4], uint8_t* a_pOut) {
    uint32_t r = a_aRgba[0], g = a_aRgba[1], b = a_aRgba[2], a = a_aRgba[3];
    switch (a_pRaster->m_ui32D3DFormat) {
        case KIT_D3D_A8R8G8B8:
        case KIT_D3D_X8R8G8B8:
            // The 32-bit formats are named from the high byte down, so in memory blue comes first
            // and alpha last. The X8 format has no alpha, and its spare byte is filled with 255.
            a_pOut[0] = uint8_t(b);
            a_pOut[1] = uint8_t(g);
            a_pOut[2] = uint8_t(r);
            a_pOut[3] = a_pRaster->m_ui32D3DFormat == KIT_D3D_A8R8G8B8 ? uint8_t(a) : 255;
            break;
        // Channels are cut to their top bits without rounding, and the shifts bind tighter than
        // the bars. Red 255, green 128, blue 0 gives 31 << 11 | 32 << 5 = 0xFC00.
        case KIT_D3D_R5G6B5: Put16(a_pOut, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3); break;
        case KIT_D3D_X1R5G5B5: Put16(a_pOut, 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3); break;
        // One bit of alpha remains: 128 and above becomes opaque, 127 and below transparent.
        case KIT_D3D_A1R5G5B5: Put16(a_pOut, (a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3); break;
        // Four bits per channel: alpha 255, red 128, green 64, blue 32 gives 0xF842.
        case KIT_D3D_A4R4G4B4: Put16(a_pOut, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4); break;
        // The weights add up to 256, so the shift by 8 brings the sum back to a byte: white gives
        // (65280 + 128) >> 8 = 255.
        case KIT_D3D_L8: a_pOut[0] = uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8); break;
        case KIT_D3D_A8L8:
            a_pOut[0] = uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8);
            a_pOut[1] = uint8_t(a);
            break;
        case KIT_D3D_P8: a_pOut[0] = NearestEntry(a_pRaster, a_aRgba); break;
        default: break;
    }
}

// Writes w x h RGBA pixels into a level.
void EncodeLevel(const KitRaster* a_pRaster, KitRasterLevel* a_pLevel, const uint8_t* a_pRgba) {
    // The input has no row padding while the level may have some, so the source advances by width
    // and the destination by pitch. The buffer must hold the level's full width x height x 4
    // bytes.
    uint32_t ui32Bytes = KitD3DFormatDescribe(a_pRaster->m_ui32D3DFormat).m_ui32Bytes;
    for (uint32_t y = 0; y < a_pLevel->m_ui32Height; ++y)
        for (uint32_t x = 0; x < a_pLevel->m_ui32Width; ++x)
            EncodePixel(a_pRaster, a_pRgba + (size_t(y) * a_pLevel->m_ui32Width + x) * 4,
                        a_pLevel->m_pPixels + size_t(y) * a_pLevel->m_ui32Pitch + size_t(x) * ui32Bytes);
}

// The image as RGBA bytes, rows top first, no padding.
uint8_t* ImageToRgba(const KitImage* a_pImage) {
    // The caller owns the buffer and frees it with delete[]. Null means that memory ran out.
    uint8_t* pOut = new (std::nothrow) uint8_t[size_t(a_pImage->m_ui32Width) * a_pImage->m_ui32Height * 4];
    if (!pOut) return nullptr;
    for (uint32_t y = 0; y < a_pImage->m_ui32Height; ++y)
        for (uint32_t x = 0; x < a_pImage->m_ui32Width; ++x)
            KitImageGetRGBA(a_pImage, x, y, pOut + (size_t(y) * a_pImage->m_ui32Width + x) * 4);
    return pOut;
}

// The level below: each pixel the rounded average of the 2x2 block above it (an edge of
// one pixel repeats).
void BoxFilter(const uint8_t* a_pIn, uint32_t a_ui32InWidth, uint32_t a_ui32InHeight, uint8_t* a_pOut,
               uint32_t a_ui32OutWidth, uint32_t a_ui32OutHeight) {
    for (uint32_t y = 0; y < a_ui32OutHeight; ++y) {
        // The output size comes from the caller, so both samples are clamped to the input: from a
        // 4x1 level, the row below the first is the first row again.
        uint32_t y0 = 2 * y < a_ui32InHeight ? 2 * y : a_ui32InHeight - 1;
        uint32_t y1 = 2 * y + 1 < a_ui32InHeight ? 2 * y + 1 : y0;
        for (uint32_t x = 0; x < a_ui32OutWidth; ++x) {
            uint32_t x0 = 2 * x < a_ui32InWidth ? 2 * x : a_ui32InWidth - 1;
            uint32_t x1 = 2 * x + 1 < a_ui32InWidth ? 2 * x + 1 : x0;
            const uint8_t* p00 = a_pIn + (size_t(y0) * a_ui32InWidth + x0) * 4;
            const uint8_t* p01 = a_pIn + (size_t(y0) * a_ui32InWidth + x1) * 4;
            const uint8_t* p10 = a_pIn + (size_t(y1) * a_ui32InWidth + x0) * 4;
            const uint8_t* p11 = a_pIn + (size_t(y1) * a_ui32InWidth + x1) * 4;
            uint8_t* pOut = a_pOut + (size_t(y) * a_ui32OutWidth + x) * 4;
            // The bytes are added as int, so the sum of up to 1020 does not overflow, and the 2
            // rounds to nearest.
            for (int k = 0; k < 4; ++k) pOut[k] = uint8_t((p00[k] + p01[k] + p10[k] + p11[k] + 2) / 4);
        }
    }
}

}  // namespace

// On false the outputs are left as they were, so the caller must test the result before reading
// them.
bool KitRasterGetFormatOfImage(const KitImage* a_pImage, uint32_t a_ui32Flags, int32_t* a_pi32Width,
                               int32_t* a_pi32Height, int32_t* a_pi32Depth, uint32_t* a_pui32Format) {
    if (!a_pImage || !a_pImage->m_pPixels) return false;
    bool bMipmaps = (a_ui32Flags & KIT_RASTER_MIPMAP) != 0;
    uint32_t ui32Pixel = 0;
    int32_t i32Depth = 0;
    switch (a_pImage->m_ui32Depth) {
        case 32:
            ui32Pixel = KIT_RASTER_8888;
            i32Depth = 32;
            break;
        case 8:
        case 4:
            if (bMipmaps) {
                ui32Pixel = KIT_RASTER_8888;
                i32Depth = 32;
            } else {
                // The palette flag is joined with 8888, the format of the palette entries. An
                // 8-bit image with texture type 4 gives 0x2504; with KIT_RASTER_MIPMAP it takes
                // the branch above and gives 0x8504.
                ui32Pixel = (a_pImage->m_ui32Depth == 8 ? KIT_RASTER_PAL8 : KIT_RASTER_PAL4) | KIT_RASTER_8888;
                i32Depth = int32_t(a_pImage->m_ui32Depth);
            }
            break;
        default: return false;
    }
    *a_pi32Width = int32_t(a_pImage->m_ui32Width);
    *a_pi32Height = int32_t(a_pImage->m_ui32Height);
    *a_pi32Depth = i32Depth;
    *a_pui32Format = ui32Pixel | (a_ui32Flags & (kTypeMask | KIT_RASTER_MIPMAP | KIT_RASTER_AUTOMIPMAP));
    return true;
}

bool KitRasterSetImage(KitRaster* a_pRaster, const KitImage* a_pImage) {
    if (!Matches(a_pRaster, a_pImage)) return false;
    KitRasterLevel* pTop = KitRasterLevelOf(a_pRaster, 0, 0);
    if (IsPalette(a_pRaster)) {
        // Clearing first leaves zeros in the entries that a shorter image palette does not fill,
        // instead of the colours of an earlier image.
        std::memset(a_pRaster->m_pPalette, 0, a_pRaster->m_ui32PaletteSize);
        std::memcpy(a_pRaster->m_pPalette, a_pImage->m_pPalette, KitImagePaletteSize(a_pImage));
        // Indices take one byte per pixel, for 4-bit images too. Rows are copied singly because
        // the image's stride and the raster's pitch may differ.
        for (uint32_t y = 0; y < pTop->m_ui32Height; ++y)
            std::memcpy(pTop->m_pPixels + size_t(y) * pTop->m_ui32Pitch,
                        a_pImage->m_pPixels + size_t(y) * a_pImage->m_ui32Stride, pTop->m_ui32Width);
        return true;
    }
    uint8_t* pRgba = ImageToRgba(a_pImage);
    if (!pRgba) return false;
    EncodeLevel(a_pRaster, pTop, pRgba);
    delete[] pRgba;
    return true;
}

bool KitRasterBuildMipmaps(KitRaster* a_pRaster, const KitImage* a_pImage) {
    if (!Matches(a_pRaster, a_pImage)) return false;
    // A raster without lower levels counts as success, as there is nothing to fill.
    if (a_pRaster->m_ui32LevelCount < 2) return true;
    uint8_t* pAbove = ImageToRgba(a_pImage);
    if (!pAbove) return false;
    uint32_t ui32Width = a_pImage->m_ui32Width, ui32Height = a_pImage->m_ui32Height;
    // Each level is filtered from the RGBA pixels of the one above, not from its encoded form, so
    // the loss from 16-bit or palette encoding does not build up down the chain.
    for (uint32_t l = 1; l < a_pRaster->m_ui32LevelCount; ++l) {
        KitRasterLevel* pLevel = KitRasterLevelOf(a_pRaster, 0, l);
        uint8_t* pBelow = new (std::nothrow) uint8_t[size_t(pLevel->m_ui32Width) * pLevel->m_ui32Height * 4];
        if (!pBelow) {
            // Levels already encoded stay written when memory runs out; only the working buffer is
            // released.
            delete[] pAbove;
            return false;
        }
        BoxFilter(pAbove, ui32Width, ui32Height, pBelow, pLevel->m_ui32Width, pLevel->m_ui32Height);
        EncodeLevel(a_pRaster, pLevel, pBelow);
        delete[] pAbove;
        // The new level becomes the source of the next, so at most two buffers live at a time and
        // the last one is freed after the loop.
        pAbove = pBelow;
        ui32Width = pLevel->m_ui32Width;
        ui32Height = pLevel->m_ui32Height;
    }
    delete[] pAbove;
    return true;
}
