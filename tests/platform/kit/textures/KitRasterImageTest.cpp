// Images into texture rasters on the CPU: the format an image asks for, its pixels in the
// raster's layout, and mip levels filtered down from it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/kit/textures/KitImage.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitRasterImage.h"

namespace {

using RgbaBytes = std::vector<uint8_t>;

// Puts small hand-written images into CPU rasters and compares the bytes that come back. Image32
// and PaletteImage make the source and Raster the target; KitRasterSetImage fills the top level,
// KitRasterBuildMipmaps the smaller ones, and Decode turns a level into red, green, blue, alpha
// bytes whatever its stored format. The deleters hand images and rasters to the kit's destroy
// functions, so they are freed even when a failed ASSERT leaves a test early.
struct ImageDeleter {
    void operator()(KitImage* p) const { KitImageDestroy(p); }
};
struct RasterDeleter {
    void operator()(KitRaster* p) const { KitRasterDestroy(p); }
};
using ImagePtr = std::unique_ptr<KitImage, ImageDeleter>;
using RasterPtr = std::unique_ptr<KitRaster, RasterDeleter>;

// A 32-bit image of the given pixels, row by row.
ImagePtr Image32(uint32_t a_ui32Width, uint32_t a_ui32Height, const RgbaBytes& a_Pixels) {
    // Copied row by row because the image's stride need not equal width * 4. The vector must hold
    // width * height * 4 bytes.
    ImagePtr image(KitImageCreate(a_ui32Width, a_ui32Height, 32));
    for (uint32_t y = 0; y < a_ui32Height; ++y)
        std::memcpy(image->m_pPixels + y * image->m_ui32Stride, &a_Pixels[y * a_ui32Width * 4], a_ui32Width * 4);
    return image;
}

// A palette image whose every pixel is the index, the palette holding one colour there.
ImagePtr PaletteImage(uint32_t a_ui32Depth, uint8_t a_ui8Index, const RgbaBytes& a_Colour) {
    // Pixels take a whole byte at depth 4 as well as 8, so two bytes fill a row. The index must
    // lie inside the palette: at most 15 for depth 4.
    ImagePtr image(KitImageCreate(2, 2, a_ui32Depth));
    for (uint32_t y = 0; y < 2; ++y) std::memset(image->m_pPixels + y * image->m_ui32Stride, a_ui8Index, 2);
    std::memcpy(image->m_pPalette + a_ui8Index * 4, a_Colour.data(), 4);
    return image;
}

RasterPtr Raster(uint32_t a_ui32Width, uint32_t a_ui32Height, uint32_t a_ui32Format, uint32_t a_ui32Levels = 1) {
    // The depth argument stays 32 even for 16-bit and palette formats; the pixel layout follows
    // from the raster format.
    return RasterPtr(KitRasterCreate(a_ui32Width, a_ui32Height, 32, a_ui32Format, KitD3DFormatOfRasterFormat(a_ui32Format),
                                     0, a_ui32Levels));
}

RgbaBytes Decode(const KitRaster* a_pRaster, uint32_t a_ui32Level) {
    const KitRasterLevel* pLevel = KitRasterLevelOf(a_pRaster, 0, a_ui32Level);
    // Sized from the level, not the raster, so a smaller level gives fewer bytes. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value; on failure the
    // bytes may still be zeros.
    RgbaBytes out(size_t(pLevel->m_ui32Width) * pLevel->m_ui32Height * 4);
    EXPECT_TRUE(KitRasterDecodeRGBA8(a_pRaster, 0, a_ui32Level, out.data()));
    return out;
}

TEST(KitRasterImage, FormatOfAnImageFollowsItsDepthAndTheMipmapFlag) {
    // The flags asked for come back inside the format. An 8-bit image with 4 gives 0x2504 at depth
    // 8, but with 0x8000 added it gives 0x8504 at depth 32.
    struct Case {
        uint32_t depth, flags;
        int32_t rasterDepth;
        uint32_t format;
    } cases[] = {
        {32, 4, 32, 0x504},
        {32, 4 | 0x8000, 32, 0x8504},
        {8, 4, 8, 0x2504},
        {4, 4, 4, 0x4504},
        // Filtered levels do not keep to a palette.
        {8, 4 | 0x8000, 32, 0x8504},
        {4, 4 | 0x8000 | 0x1000, 32, 0x9504},
    };
    for (const Case& c : cases) {
        // Odd and unequal sides would show a swapped or rounded size.
        ImagePtr image(KitImageCreate(5, 3, c.depth));
        int32_t w = 0, h = 0, d = 0;
        uint32_t format = 0;
        ASSERT_TRUE(KitRasterGetFormatOfImage(image.get(), c.flags, &w, &h, &d, &format)) << c.depth;
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        EXPECT_EQ(d, c.rasterDepth) << c.depth << " " << c.flags;
        EXPECT_EQ(format, c.format) << c.depth << " " << c.flags;
    }
    int32_t w, h, d;
    uint32_t format;
    // The outputs are uninitialised here, so only the return value may be looked at.
    EXPECT_FALSE(KitRasterGetFormatOfImage(nullptr, 4, &w, &h, &d, &format));
}

TEST(KitRasterImage, SetImageWritesThePixelsInTheRastersFormat) {
    RgbaBytes pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    ImagePtr image = Image32(2, 2, pixels);

    RasterPtr exact = Raster(2, 2, KIT_RASTER_8888);
    ASSERT_TRUE(KitRasterSetImage(exact.get(), image.get()));
    EXPECT_EQ(Decode(exact.get(), 0), pixels);
    // The first pixel is pure red, so its blue byte is 0 and its red byte, third in memory, is
    // 255.
    EXPECT_EQ(exact->m_pLevels[0].m_pPixels[0], 0) << "stored blue, green, red, alpha";
    EXPECT_EQ(exact->m_pLevels[0].m_pPixels[2], 255);

    RasterPtr packed = Raster(2, 2, KIT_RASTER_565);
    ASSERT_TRUE(KitRasterSetImage(packed.get(), image.get()));
    // Low bits are cut, then the rest is spread over the full range again: red 10 keeps 10 >> 3 =
    // 1 and returns as 8, green 20 keeps 5 and returns as 20, blue 30 keeps 3 and returns as 24.
    // The format has no alpha, so it reads as 255.
    EXPECT_EQ(Decode(packed.get(), 0), (RgbaBytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 8, 20, 24, 255}));

    RasterPtr fourBits = Raster(2, 2, KIT_RASTER_4444);
    ASSERT_TRUE(KitRasterSetImage(fourBits.get(), image.get()));
    // Four bits come back times 17: alpha 128 keeps 8 and gives 136, while 10, 20, 30, 40 keep 0,
    // 1, 1, 2 and give 0, 17, 17, 34.
    EXPECT_EQ(Decode(fourBits.get(), 0), (RgbaBytes{255, 0, 0, 255, 0, 255, 0, 136, 0, 0, 255, 0, 0, 17, 17, 34}));

    RasterPtr other = Raster(2, 1, KIT_RASTER_8888);
    EXPECT_FALSE(KitRasterSetImage(other.get(), image.get())) << "sizes differ";
    RasterPtr palette = Raster(2, 2, KIT_RASTER_PAL8 | KIT_RASTER_8888);
    EXPECT_FALSE(KitRasterSetImage(palette.get(), image.get())) << "a 32-bit image has no palette to give";
}

TEST(KitRasterImage, APaletteImageKeepsItsIndicesAndPalette) {
    RgbaBytes colour = {1, 2, 3, 4};
    ImagePtr image8 = PaletteImage(8, 200, colour);
    RasterPtr raster8 = Raster(2, 2, KIT_RASTER_PAL8 | KIT_RASTER_8888);
    ASSERT_TRUE(KitRasterSetImage(raster8.get(), image8.get()));
    // The raw index is stored, not a colour.
    EXPECT_EQ(raster8->m_pLevels[0].m_pPixels[3], 200);
    EXPECT_EQ(Decode(raster8.get(), 0), (RgbaBytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));

    // 15 is the last index a 4-bit palette can hold.
    ImagePtr image4 = PaletteImage(4, 15, colour);
    RasterPtr raster4 = Raster(2, 2, KIT_RASTER_PAL4 | KIT_RASTER_8888);
    ASSERT_TRUE(KitRasterSetImage(raster4.get(), image4.get()));
    EXPECT_EQ(Decode(raster4.get(), 0), (RgbaBytes{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_FALSE(KitRasterSetImage(raster4.get(), image8.get())) << "256 entries do not fit a 4-bit palette";

    // Into a raster without palette the colours are looked up.
    RasterPtr plain = Raster(2, 2, KIT_RASTER_8888);
    ASSERT_TRUE(KitRasterSetImage(plain.get(), image8.get()));
    EXPECT_EQ(Decode(plain.get(), 0), Decode(raster8.get(), 0));
}

TEST(KitRasterImage, MipLevelsAverageTwoByTwoBlocks) {
    // 4 x 2: two 2x2 blocks, one of black and white, one of red and blue.
    RgbaBytes pixels = {0,   0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255,
                   255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255};
    ImagePtr image = Image32(4, 2, pixels);
    // Three levels take 4 x 2 down to 2 x 1 and then 1 x 1.
    RasterPtr raster = Raster(4, 2, KIT_RASTER_8888 | KIT_RASTER_MIPMAP, 3);
    ASSERT_TRUE(KitRasterSetImage(raster.get(), image.get()));
    ASSERT_TRUE(KitRasterBuildMipmaps(raster.get(), image.get()));
    EXPECT_EQ(Decode(raster.get(), 0), pixels) << "the top level stays the image";
    // Two black and two white pixels average 510 / 4 = 127.5, rounded up to 128. Two red and two
    // blue give 128 in each of those channels and no green.
    EXPECT_EQ(Decode(raster.get(), 1), (RgbaBytes{128, 128, 128, 255, 128, 0, 128, 255}));
    // 2 x 1 to 1 x 1: the one row counts twice.
    EXPECT_EQ(Decode(raster.get(), 2), (RgbaBytes{128, 64, 128, 255}));

    // An odd side drops its last column and row.
    RgbaBytes odd(3 * 3 * 4, 0);
    for (size_t i = 0; i < odd.size(); i += 4) odd[i + 3] = 255;
    // The only red inside the 2 x 2 block, so the average is 200 / 4 = 50; counting the far corner
    // would raise it.
    odd[0] = 200;
    odd[8 * 4] = 255;  // the corner left out of the block
    ImagePtr oddImage = Image32(3, 3, odd);
    RasterPtr oddRaster = Raster(3, 3, KIT_RASTER_8888 | KIT_RASTER_MIPMAP, 2);
    // Built without KitRasterSetImage first, so the level has to come from the image passed in.
    ASSERT_TRUE(KitRasterBuildMipmaps(oddRaster.get(), oddImage.get()));
    EXPECT_EQ(Decode(oddRaster.get(), 1), (RgbaBytes{50, 0, 0, 255}));
}

TEST(KitRasterImage, MipLevelsOfAPaletteRasterTakeTheNearestEntry) {
    ImagePtr image(KitImageCreate(2, 2, 8));
    const uint8_t kEntries[3][4] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {120, 120, 120, 255}};
    std::memcpy(image->m_pPalette, kEntries, sizeof(kEntries));
    // A black and a white pixel in each row average to 128. Entry 2, at 120, is 8 away, while
    // white is 127 away and black 128.
    image->m_pPixels[0] = 0;
    image->m_pPixels[1] = 1;
    image->m_pPixels[image->m_ui32Stride] = 0;
    image->m_pPixels[image->m_ui32Stride + 1] = 1;
    RasterPtr raster = Raster(2, 2, KIT_RASTER_PAL8 | KIT_RASTER_8888 | KIT_RASTER_MIPMAP, 2);
    ASSERT_TRUE(KitRasterSetImage(raster.get(), image.get()));
    ASSERT_TRUE(KitRasterBuildMipmaps(raster.get(), image.get()));
    EXPECT_EQ(raster->m_pLevels[1].m_pPixels[0], 2) << "grey 128 is nearest to entry 2";
}

TEST(KitRasterImage, CompressedRastersTakeNoImage) {
    ImagePtr image = Image32(4, 4, RgbaBytes(64, 9));
    // Created directly because the helper derives the Direct3D format from the raster format, and
    // here DXT1 is given outright.
    RasterPtr raster(KitRasterCreate(4, 4, 4, 0, KIT_D3D_DXT1, KIT_RASTER_COMPRESSED, 1));
    // With a raster present and its size equal to the image's, the refusals below can only be
    // about the compression.
    ASSERT_NE(raster, nullptr);
    EXPECT_FALSE(KitRasterSetImage(raster.get(), image.get()));
    EXPECT_FALSE(KitRasterBuildMipmaps(raster.get(), image.get()));
}

}  // namespace
