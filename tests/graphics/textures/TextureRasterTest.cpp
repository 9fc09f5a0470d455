// Rasters made from images, filters chosen from the device's capabilities, and the
// raster format of the display's depth.
#include <cstring>

#include "TextureFixture.h"
#include "platform/kit/textures/KitImage.h"

using namespace texturetest;

namespace {

// Works on rasters and images without a store or dictionary, so each test destroys what it makes.
class TextureRasterTest : public TextureFixture {
protected:
    // A 4 x 4 image: the left half red, the right half blue.
    static KitImage* HalfAndHalf() {
        // The caller owns the image. Rows are addressed by the stride, which may be wider than the
        // 16 bytes of their pixels.
        KitImage* pImage = KitImageCreate(4, 4, 32);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                std::memcpy(pImage->m_pPixels + y * pImage->m_ui32Stride + x * 4,
                            x < 2 ? "\xFF\x00\x00\xFF" : "\x00\x00\xFF\xFF", 4);
        return pImage;
    }
};

TEST_F(TextureRasterTest, MipLevelsOnlyWhenAskedAndTheDeviceHasThem) {
    // The caps are those of the device and "asked" is the caller's wish. Only both together give
    // the chain 4, 2, 1, three levels; the filtering caps alone give no mip levels.
    struct Case {
        uint32_t caps;
        uint8_t asked;
        uint32_t levels;
    } cases[] = {
        {0, 1, 1},
        {TEXTURE_CAPS_BILINEAR | TEXTURE_CAPS_TRILINEAR, 1, 1},
        {TEXTURE_CAPS_MIPMAPS, 0, 1},
        {TEXTURE_CAPS_MIPMAPS, 1, 3},
    };
    KitImage* pImage = HalfAndHalf();
    for (const Case& c : cases) {
        SetCaps(c.caps);
        KitRaster* pRaster = RasterFromImage(pImage, c.asked);
        ASSERT_NE(pRaster, nullptr) << c.caps;
        EXPECT_EQ(pRaster->m_ui32LevelCount, c.levels) << c.caps << " " << int(c.asked);
        // The mipmap bit of the format must go with the level count, since the filter is later
        // chosen by it.
        EXPECT_EQ((pRaster->m_ui32Format & KIT_RASTER_MIPMAP) != 0, c.levels > 1);
        EXPECT_EQ(pRaster->m_ui32Format & KIT_RASTER_PIXEL_MASK, uint32_t(KIT_RASTER_8888));
        EXPECT_EQ(pRaster->m_ui32Type, kKitRasterTypeTexture);
        Rgba top = Decode(pRaster);
        EXPECT_EQ(Rgba(top.begin(), top.begin() + 4), (Rgba{255, 0, 0, 255}));
        // The last level is one pixel, the mean of the red and the blue half: 255 / 2 = 127.5,
        // rounded up to 128 in both channels, with alpha still 255.
        if (c.levels == 3) EXPECT_EQ(Decode(pRaster, 2), (Rgba{128, 0, 128, 255}));
        // The raster has its own pixels, so the image can serve the next case.
        KitRasterDestroy(pRaster);
    }
    KitImageDestroy(pImage);
}

TEST_F(TextureRasterTest, APaletteImageGivesAPaletteRasterWithoutMipmaps) {
    SetCaps(TEXTURE_CAPS_MIPMAPS);
    KitImage* pImage = KitImageCreate(2, 2, 8);
    // A palette entry has four bytes, so offset 4 is entry 1. The first pixel points to it and has
    // to decode to 10, 11, 12, 13; the other pixels are not looked at.
    std::memcpy(pImage->m_pPalette + 4, "\x0A\x0B\x0C\x0D", 4);
    pImage->m_pPixels[0] = 1;
    KitRaster* pFlat = RasterFromImage(pImage, 0);
    ASSERT_NE(pFlat, nullptr);
    EXPECT_EQ(pFlat->m_ui32Format, uint32_t(KIT_RASTER_PAL8 | KIT_RASTER_8888));
    EXPECT_EQ(pFlat->m_ui32Depth, 8u);
    Rgba flat = Decode(pFlat);
    EXPECT_EQ(Rgba(flat.begin(), flat.begin() + 4), (Rgba{10, 11, 12, 13}));
    // Averaged colours need not be in the palette, so the same image with mip levels becomes a
    // 32-bit raster without the palette bit: 2 x 2 and 1 x 1, two levels.
    KitRaster* pMipped = RasterFromImage(pImage, 1);
    ASSERT_NE(pMipped, nullptr);
    EXPECT_EQ(pMipped->m_ui32Format, uint32_t(KIT_RASTER_8888 | KIT_RASTER_MIPMAP));
    EXPECT_EQ(pMipped->m_ui32LevelCount, 2u);
    KitRasterDestroy(pFlat);
    KitRasterDestroy(pMipped);
    KitImageDestroy(pImage);
}

TEST_F(TextureRasterTest, AnImageNoRasterCanHoldGivesNone) {
    // One pixel wider than a raster may be. The image itself can be made, so the refusal comes
    // from the raster.
    KitImage* pWide = KitImageCreate(kKitRasterMaxSide + 1, 1, 32);
    ASSERT_NE(pWide, nullptr);
    EXPECT_EQ(RasterFromImage(pWide, 0), nullptr);
    EXPECT_EQ(RasterFromImage(nullptr, 0), nullptr);
    KitImageDestroy(pWide);
}

TEST_F(TextureRasterTest, FilterFollowsTheCapabilities) {
    // A mip filter, 5 or 6, needs both a mipmapped raster and the caps for mipmaps, and trilinear
    // then decides between the two. Otherwise bilinear gives 2 and its absence 1.
    struct Case {
        bool mipmapped;
        uint32_t caps, filter;
    } cases[] = {
        {true, TEXTURE_CAPS_MIPMAPS | TEXTURE_CAPS_TRILINEAR | TEXTURE_CAPS_BILINEAR, 6},
        {true, TEXTURE_CAPS_MIPMAPS | TEXTURE_CAPS_BILINEAR, 5},
        {true, TEXTURE_CAPS_MIPMAPS, 5},
        // A mipmapped raster on a device without mipmaps never gets a mip filter.
        {true, TEXTURE_CAPS_BILINEAR | TEXTURE_CAPS_TRILINEAR, 2},
        {true, 0, 1},
        {false, TEXTURE_CAPS_MIPMAPS | TEXTURE_CAPS_TRILINEAR | TEXTURE_CAPS_BILINEAR, 2},
        {false, TEXTURE_CAPS_MIPMAPS, 1},
    };
    for (const Case& c : cases) {
        SetCaps(c.caps);
        uint32_t ui32Format = KIT_RASTER_8888 | (c.mipmapped ? KIT_RASTER_MIPMAP : 0);
        KitTexture* pTexture = KitTextureCreate(CreateTextureRaster(4, 4, 32, ui32Format | kKitRasterTypeTexture));
        ASSERT_NE(pTexture->m_pRaster, nullptr);
        // The start value 4 is expected in none of the cases, so a filter left untouched would
        // show. The addressing, 0x32 in the next byte, has to survive: filter 6 gives 0x3206.
        pTexture->m_ui32FilterAddressing = 0x3204;
        SetTextureFilterByCaps(pTexture);
        EXPECT_EQ(pTexture->m_ui32FilterAddressing, 0x3200u | c.filter) << c.mipmapped << " caps " << c.caps;
        KitTextureDestroy(pTexture);
    }
    // No graphics manager in the directory: no capabilities.
    CKYellowPages::SetGraphic(nullptr);
    // This texture has no raster either, so the choice must bear both gaps and fall back to the
    // plainest filter, 1.
    KitTexture* pBare = KitTextureCreate(nullptr);
    SetTextureFilterByCaps(pBare);
    EXPECT_EQ(pBare->m_ui32FilterAddressing, 1u);
    KitTextureDestroy(pBare);
}

TEST_F(TextureRasterTest, SetImageReplacesTheRasterWithOneWithoutMipLevels) {
    SetCaps(TEXTURE_CAPS_MIPMAPS);
    // Size and pixel format differ from the image's, so a raster that was kept or merely refilled
    // could not pass.
    KitTexture* pTexture = KitTextureCreate(CreateTextureRaster(8, 8, 16, KIT_RASTER_565 | kKitRasterTypeTexture));
    KitImage* pImage = HalfAndHalf();
    ASSERT_TRUE(TextureSetImage(pTexture, pImage));
    ASSERT_NE(pTexture->m_pRaster, nullptr);
    EXPECT_EQ(pTexture->m_pRaster->m_ui32Width, 4u);
    // One level although the device has mipmaps: replacing the picture does not ask for them.
    EXPECT_EQ(pTexture->m_pRaster->m_ui32LevelCount, 1u);
    Rgba pixels = Decode(pTexture->m_pRaster);
    // The last pixel lies in the right half, which is blue.
    EXPECT_EQ(Rgba(pixels.end() - 4, pixels.end()), (Rgba{0, 0, 255, 255}));

    // The new raster has to exist before the old one is given up. With a null image there is none,
    // so the texture must keep the very same raster.
    KitRaster* pKept = pTexture->m_pRaster;
    EXPECT_FALSE(TextureSetImage(pTexture, nullptr));
    EXPECT_EQ(pTexture->m_pRaster, pKept) << "a failed replacement keeps the raster";
    KitImageDestroy(pImage);
    KitTextureDestroy(pTexture);
}

TEST_F(TextureRasterTest, DisplayDepthGivesTheRasterFormat) {
    // Checked before the loop sets a display raster; 0 stands for no format, as it also does for
    // the depth of 15 below.
    EXPECT_EQ(RasterFormatForDisplayDepth(true), 0u) << "no display raster";
    // Alpha matters at two depths only: 16 gives 0x300 or 0x200, and 32 gives 0x500 or 0x600.
    struct Case {
        uint32_t depth, withAlpha, withoutAlpha;
    } cases[] = {
        {4, 0x4000, 0x4000}, {8, 0x2000, 0x2000}, {16, 0x300, 0x200},
        {24, 0x600, 0x600},  {32, 0x500, 0x600},  {15, 0, 0},
    };
    // One raster on the stack serves all cases with just its depth changed. TearDown clears the
    // draw target, so no pointer to it stays behind.
    KitRaster display;
    for (const Case& c : cases) {
        display.m_ui32Depth = c.depth;
        SetDrawTargetRaster(&display);
        EXPECT_EQ(RasterFormatForDisplayDepth(true), c.withAlpha) << c.depth;
        EXPECT_EQ(RasterFormatForDisplayDepth(false), c.withoutAlpha) << c.depth;
    }
}

TEST_F(TextureRasterTest, RasterFlagsWithoutAPixelFormatTakeTheDepths) {
    // The 4 in the flags is the raster's type, which comes back apart from the format. Without
    // format bits the depth chooses: 16 gives 0x200, 8 gives 0x2500. In the last row the 0x300
    // given wins over the depth of 32. With 0x8000 the 8 x 4 raster gets the levels 8, 4, 2 and 1
    // wide, four in all.
    struct Case {
        int32_t depth;
        uint32_t flags, format, d3d, levels;
    } cases[] = {
        {32, 4, 0x500, KIT_D3D_A8R8G8B8, 1},
        {24, 4, 0x600, KIT_D3D_X8R8G8B8, 1},
        {16, 4, 0x200, KIT_D3D_R5G6B5, 1},
        {8, 4, 0x2500, KIT_D3D_P8, 1},
        {4, 4 | 0x8000, 0xC500, KIT_D3D_P8, 4},
        {32, 4 | 0x300, 0x300, KIT_D3D_A4R4G4B4, 1},
    };
    for (const Case& c : cases) {
        KitRaster* pRaster = CreateTextureRaster(8, 4, c.depth, c.flags);
        ASSERT_NE(pRaster, nullptr) << c.depth;
        EXPECT_EQ(pRaster->m_ui32Format, c.format) << c.depth;
        EXPECT_EQ(pRaster->m_ui32D3DFormat, c.d3d) << c.depth;
        EXPECT_EQ(pRaster->m_ui32LevelCount, c.levels) << c.depth;
        EXPECT_EQ(pRaster->m_ui32Type, 4u);
        KitRasterDestroy(pRaster);
    }
    // Refused sizes and depths give null and no raster to destroy. The sides are signed, so a
    // negative one has to be caught as well as zero and one beyond the limit.
    EXPECT_EQ(CreateTextureRaster(8, 4, 12, 4), nullptr) << "a depth with no format";
    EXPECT_EQ(CreateTextureRaster(0, 4, 32, 4), nullptr);
    EXPECT_EQ(CreateTextureRaster(-8, 4, 32, 4), nullptr);
    EXPECT_EQ(CreateTextureRaster(8, 1 << 20, 32, 4), nullptr);
}

}  // namespace
