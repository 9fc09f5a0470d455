#pragma once
// Turning a device-independent image into texture raster pixels, CPU side: the raster
// format an image asks for, writing the image into a raster's top level, and building the
// lower mip levels from the image by box filtering.
#include <cstdint>

struct KitImage;
struct KitRaster;

// The raster an image becomes: its width and height, a depth and a raster format the
// device takes (32-bit images 8888; 8-bit and 4-bit images their palette format, unless
// mip levels are asked for, since filtered levels leave the palette: then 8888 too).
// a_ui32Flags is the raster type in its low bits plus EKitRasterFormat flags
// (KIT_RASTER_MIPMAP, KIT_RASTER_AUTOMIPMAP); the answered format carries the type and
// those flags. False for an image of another depth or without pixels.
bool KitRasterGetFormatOfImage(const KitImage* a_pImage, uint32_t a_ui32Flags, int32_t* a_pi32Width,
                               int32_t* a_pi32Height, int32_t* a_pi32Depth, uint32_t* a_pui32Format);

// Writes the image into the top level of the raster's first face, converted to the
// raster's pixel format (a palette image into a palette raster keeps its indices and
// palette). False when the sizes differ, the raster is compressed, or a 32-bit image
// meets a palette raster or a palette too small for the image's.
bool KitRasterSetImage(KitRaster* a_pRaster, const KitImage* a_pImage);

// Fills every level below the top one: each pixel the average of the 2x2 pixels above it,
// starting from the image (a palette raster takes the nearest entry of its palette).
// False for the same mismatches as KitRasterSetImage.
bool KitRasterBuildMipmaps(KitRaster* a_pRaster, const KitImage* a_pImage);
