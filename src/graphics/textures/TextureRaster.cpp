/*
 * Makes texture rasters from sizes or images, and chooses filters and formats from the device
 * flags and the display raster. Image loading goes through RasterFromImage, which asks the kit for
 * a fitting format, creates the raster with CreateTextureRaster and then fills it. The only state
 * kept here is the pointer to the display's raster, which is not owned.
 */
#include "graphics/textures/TextureRaster.h"

#include <atomic>

#include "graphics/CKGraphic.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitRasterImage.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

constexpr uint32_t kRasterTypeMask = 0xFF;
constexpr uint32_t kFilterMask = 0xFF;

std::atomic<const KitRaster*> g_pDrawTarget{nullptr};

// The longer side decides: 256 by 64 takes eight halvings to reach 1, so it has 9 levels.
uint32_t FullChainLevels(uint32_t a_ui32Width, uint32_t a_ui32Height) {
    uint32_t ui32Side = a_ui32Width > a_ui32Height ? a_ui32Width : a_ui32Height, ui32Levels = 1;
    while (ui32Side > 1) {
        ui32Side >>= 1;
        ++ui32Levels;
    }
    return ui32Levels;
}

// The pixel format a depth stands for when the flags name none.
uint32_t FormatOfDepth(int32_t a_i32Depth) {
    switch (a_i32Depth) {
        case 32: return KIT_RASTER_8888;
        case 24: return KIT_RASTER_888;
        case 16: return KIT_RASTER_565;
        case 8: return KIT_RASTER_PAL8 | KIT_RASTER_8888;
        case 4: return KIT_RASTER_PAL4 | KIT_RASTER_8888;
        default: return 0;
    }
}

bool FormatHasAlpha(uint32_t a_ui32Format) {
    // Palette formats count as having alpha whatever their pixel format says.
    if (a_ui32Format & (KIT_RASTER_PAL8 | KIT_RASTER_PAL4)) return true;
    uint32_t ui32Pixel = a_ui32Format & KIT_RASTER_PIXEL_MASK;
    return ui32Pixel == KIT_RASTER_8888 || ui32Pixel == KIT_RASTER_1555 || ui32Pixel == KIT_RASTER_4444;
}

}  // namespace

uint32_t GetTextureCaps() {
    // The directory's graphics manager may be a stand-in that keeps no flags.
    auto* pGraphic = CKGraphic::Get();
    return pGraphic ? pGraphic->GetCapsFlags() : 0;
}

KitRaster* CreateTextureRaster(int32_t a_i32Width, int32_t a_i32Height, int32_t a_i32Depth, uint32_t a_ui32Flags) {
    // Signs are tested before the casts to unsigned, where a negative side would look huge.
    if (a_i32Width <= 0 || a_i32Height <= 0) return nullptr;
    uint32_t ui32Format = a_ui32Flags & ~kRasterTypeMask;
    // The depth is consulted only when the flags name neither a pixel format nor a palette. Depth
    // 16 then gives 565, and a depth outside the table is refused.
    if (!(ui32Format & (KIT_RASTER_PIXEL_MASK | KIT_RASTER_PAL8 | KIT_RASTER_PAL4))) {
        uint32_t ui32Pixel = FormatOfDepth(a_i32Depth);
        if (!ui32Pixel) return nullptr;
        ui32Format |= ui32Pixel;
    }
    uint32_t ui32D3D = KitD3DFormatOfRasterFormat(ui32Format);
    if (!ui32D3D) return nullptr;
    uint32_t ui32Width = uint32_t(a_i32Width), ui32Height = uint32_t(a_i32Height);
    if (ui32Width > kKitRasterMaxSide || ui32Height > kKitRasterMaxSide) return nullptr;
    uint32_t ui32Levels = (ui32Format & KIT_RASTER_MIPMAP) ? FullChainLevels(ui32Width, ui32Height) : 1;
    KitRaster* pRaster = KitRasterCreate(ui32Width, ui32Height, uint32_t(a_i32Depth), ui32Format, ui32D3D,
                                         FormatHasAlpha(ui32Format) ? uint8_t(KIT_RASTER_HAS_ALPHA) : uint8_t(0), ui32Levels);
    // The type bits were masked out of the format above, so they are stored separately here.
    if (pRaster) pRaster->m_ui32Type = a_ui32Flags & kRasterTypeMask;
    return pRaster;
}

KitRaster* RasterFromImage(const KitImage* a_pImage, uint8_t a_ui8Mipmaps) {
    // From here on the request counts only if the device has mipmaps too; otherwise the raster
    // gets a single level and the smaller ones are not built.
    bool bMipmaps = a_ui8Mipmaps && (GetTextureCaps() & TEXTURE_CAPS_MIPMAPS);
    int32_t i32Width = 0, i32Height = 0, i32Depth = 0;
    uint32_t ui32Format = 0;
    if (!KitRasterGetFormatOfImage(a_pImage, kKitRasterTypeTexture | (bMipmaps ? uint32_t(KIT_RASTER_MIPMAP) : 0u), &i32Width,
                                   &i32Height, &i32Depth, &ui32Format))
        return nullptr;
    KitRaster* pRaster = CreateTextureRaster(i32Width, i32Height, i32Depth, ui32Format);
    if (!pRaster) return nullptr;
    // The image goes in first and the smaller levels are built after it. If either step fails, the
    // half-filled raster is destroyed.
    if (!KitRasterSetImage(pRaster, a_pImage) || (bMipmaps && !KitRasterBuildMipmaps(pRaster, a_pImage))) {
        KitRasterDestroy(pRaster);
        return nullptr;
    }
    return pRaster;
}

void SetTextureFilterByCaps(KitTexture* a_pTexture) {
    if (!a_pTexture) return;
    uint32_t ui32Caps = GetTextureCaps();
    // The raster's own format is checked as well as the device, so a texture without mip levels
    // never gets a mip filter.
    bool bMipmapped = a_pTexture->m_pRaster && (a_pTexture->m_pRaster->m_ui32Format & KIT_RASTER_MIPMAP);
    uint32_t ui32Filter;
    if (bMipmapped && (ui32Caps & TEXTURE_CAPS_MIPMAPS))
        ui32Filter = (ui32Caps & TEXTURE_CAPS_TRILINEAR) ? KIT_FILTER_LINEAR_MIP_LINEAR : KIT_FILTER_LINEAR_MIP_NEAREST;
    else
        ui32Filter = (ui32Caps & TEXTURE_CAPS_BILINEAR) ? KIT_FILTER_LINEAR : KIT_FILTER_NEAREST;
    // Only the low byte changes: 0x3301 becomes 0x3306 when the trilinear filter is chosen.
    a_pTexture->m_ui32FilterAddressing = (a_pTexture->m_ui32FilterAddressing & ~kFilterMask) | ui32Filter;
}

bool TextureSetImage(KitTexture* a_pTexture, const KitImage* a_pImage) {
    if (!a_pTexture) return false;
    // The new raster is made before the texture is touched, which is why a failure leaves the old
    // picture in place.
    KitRaster* pRaster = RasterFromImage(a_pImage, 0);
    if (!pRaster) return false;
    KitTextureSetRaster(a_pTexture, pRaster);
    return true;
}

void SetDrawTargetRaster(const KitRaster* a_pRaster) { g_pDrawTarget = a_pRaster; }

const KitRaster* GetDrawTargetRaster() { return g_pDrawTarget; }

uint32_t RasterFormatForDisplayDepth(bool a_bWithAlpha) {
    // The shared pointer is read once, so the null test and the depth come from the same raster
    // even if another thread changes the target.
    const KitRaster* pRaster = g_pDrawTarget;
    switch (pRaster ? pRaster->m_ui32Depth : 0) {
        case 4: return KIT_RASTER_PAL4;
        case 8: return KIT_RASTER_PAL8;
        case 16: return a_bWithAlpha ? KIT_RASTER_4444 : KIT_RASTER_565;
        case 24: return KIT_RASTER_888;
        // Without alpha, a 32-bit display gets the same 888 format as a 24-bit one.
        case 32: return a_bWithAlpha ? KIT_RASTER_8888 : KIT_RASTER_888;
        default: return 0;
    }
}
