#pragma once
// Texture rasters made from images, the filtering a texture gets from what the device
// can do, and the raster format that matches the display's depth.
#include <cstdint>

struct KitImage;
struct KitRaster;
struct KitTexture;

// The graphics manager's capability flags that textures look at.
enum ETextureCaps : uint32_t {
    TEXTURE_CAPS_BILINEAR = 1,
    TEXTURE_CAPS_MIPMAPS = 2,
    TEXTURE_CAPS_TRILINEAR = 4,
};
// The graphics manager's flags; 0 without one.
uint32_t GetTextureCaps();

// A raster of the size and depth with the raster flags: the raster type in the low bits
// and the raster format above them. A format without a pixel format takes the one of its
// depth (32 8888, 24 888, 16 565, 8 and 4 their palettes). With the mipmap flag the raster
// has every level down to 1 by 1. Null when the device cannot hold it.
KitRaster* CreateTextureRaster(int32_t a_i32Width, int32_t a_i32Height, int32_t a_i32Depth, uint32_t a_ui32Flags);

// A texture raster holding the image; with mip levels only when asked and the device has
// mipmaps. Null, with nothing left behind, when any step fails.
KitRaster* RasterFromImage(const KitImage* a_pImage, uint8_t a_ui8Mipmaps);

// Filter 6 or 5 (trilinear or not) for a mipmapped raster on a device with mipmaps, else
// 2 or 1 (bilinear or not). The addressing is kept.
void SetTextureFilterByCaps(KitTexture* a_pTexture);

// Gives the texture a raster without mip levels made from the image, destroying the one
// it had; false (and the texture unchanged) when no raster can be made.
bool TextureSetImage(KitTexture* a_pTexture, const KitImage* a_pImage);

// The display's raster, whose depth decides the format of pictures drawn straight to the
// screen. The directory of managers has no draw-target entry yet: the display records its
// raster here (null when it has none).
void SetDrawTargetRaster(const KitRaster* a_pRaster);
const KitRaster* GetDrawTargetRaster();
// The raster format for the display's depth (0 without a display raster or for a depth
// that has none).
uint32_t RasterFormatForDisplayDepth(bool a_bWithAlpha);
