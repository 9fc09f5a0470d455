/*
 * Builds texture dictionary chunks in memory from editable specs, reads them back and checks the
 * decoded pixels, the kept fields, the list order and the error codes. Most tests go from a
 * NativeTextureSpec through a chunk builder and an opened stream to the reader, and then compare
 * RGBA bytes. The compressed block test skips the stream and fills rasters directly. Dictionaries
 * sit in a global list and errors in a global record, so loops here destroy or clear them between
 * cases, to keep one case from answering for the next.
 */
#include <cstring>
#include <string>
#include <vector>

#include "formats/TextureTestFixture.h"
#include "formats/textures/TexDictionaryStream.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexture.h"

using namespace testdata;

namespace {

using Rgba = std::vector<uint8_t>;

class TexDictionaryStreamTest : public TextureTestBase {
protected:
    KitTexDictionary* Read(const Bytes& a_Chunk) { return TexDictionaryStreamRead(Open(a_Chunk)); }
    // One native texture read through a dictionary.
    KitTexture* ReadOne(const NativeTextureSpec& a_Spec) {
        // The texture is returned while its dictionary stays alive and owns it. A caller that
        // wants to free both destroys the dictionary, which it can reach through
        // KitTexDictionaryNewest because it was the last one made. After a failed read the result
        // is null and KitLastError holds the reason.
        KitTexDictionary* pDictionary = Read(TexDictionaryChunk({a_Spec}));
        return pDictionary ? pDictionary->m_pFirst : nullptr;
    }
    // Gives four bytes per pixel in the order red, green, blue, alpha. A level that does not
    // exist, or one the decoder refuses, gives an empty vector, so a comparison with expected
    // pixels fails instead of passing on zeroed memory.
    static Rgba Decode(const KitRaster* a_pRaster, uint32_t a_ui32Face = 0, uint32_t a_ui32Level = 0) {
        const KitRasterLevel* pLevel = KitRasterLevelOf(a_pRaster, a_ui32Face, a_ui32Level);
        if (!pLevel) return {};
        Rgba out(size_t(pLevel->m_ui32Width) * pLevel->m_ui32Height * 4);
        if (!KitRasterDecodeRGBA8(a_pRaster, a_ui32Face, a_ui32Level, out.data())) return {};
        return out;
    }
};

// Pixels of each format, with the colours worked out by hand.
TEST_F(TexDictionaryStreamTest, UncompressedFormatsDecode) {
    // The sizes are 256 entries and 32 entries of four bytes each. One entry is filled in each
    // palette and the rest stay zero, so a wrong index shows up as zeros. Palette bytes are
    // already in red, green, blue, alpha order, unlike the A8R8G8B8 pixels, which start with blue.
    Bytes palette8(1024, 0), palette4(128, 0);
    std::memcpy(&palette8[2 * 4], "\x01\x02\x03\x04", 4);
    std::memcpy(&palette4[31 * 4], "\x09\x08\x07\x06", 4);
    // Pixels are little-endian and short channels are widened to the full 0 to 255 range. For the
    // grey case the bytes 0x10, 0x84 make 0x8410: red 16 and blue 16 of 31 become 132, and green
    // 32 of 63 becomes 130. For A4R4G4B4 the word is 0xF0A5, so alpha 15, red 0, green 10 and blue
    // 5 become 255, 0, 170 and 85.
    struct Case {
        const char* what;
        uint32_t format, d3d;
        uint8_t depth;
        // The palette stays empty for formats without one. Even the 4-bit palette uses a whole
        // byte per pixel as its index, which is how 31 reaches the last entry and 40 can point
        // past the table, where the result is transparent black.
        Bytes palette, pixels;
        Rgba expected;
    } cases[] = {
        {"A8R8G8B8", 0x500, 21, 32, {}, {0x10, 0x20, 0x30, 0x40}, {0x30, 0x20, 0x10, 0x40}},
        {"X8R8G8B8", 0x600, 22, 32, {}, {1, 2, 3, 0}, {3, 2, 1, 255}},
        {"R5G6B5 red", 0x200, 23, 16, {}, {0x00, 0xF8}, {255, 0, 0, 255}},
        {"R5G6B5 grey", 0x200, 23, 16, {}, {0x10, 0x84}, {132, 130, 132, 255}},
        {"A1R5G5B5 clear red", 0x100, 25, 16, {}, {0x00, 0x7C}, {255, 0, 0, 0}},
        {"A1R5G5B5 blue", 0x100, 25, 16, {}, {0x1F, 0x80}, {0, 0, 255, 255}},
        {"X1R5G5B5", 0xA00, 24, 16, {}, {0x1F, 0x00}, {0, 0, 255, 255}},
        {"A4R4G4B4", 0x300, 26, 16, {}, {0xA5, 0xF0}, {0, 170, 85, 255}},
        {"L8", 0x400, 50, 8, {}, {77}, {77, 77, 77, 255}},
        {"8-bit palette", 0x2500, 41, 8, palette8, {2}, {1, 2, 3, 4}},
        {"4-bit palette, last entry", 0x4500, 41, 4, palette4, {31}, {9, 8, 7, 6}},
        {"4-bit palette, index past it", 0x4500, 41, 4, palette4, {40}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        NativeTextureSpec spec;
        spec.m_ui32Format = c.format;
        spec.m_ui32D3DFormat = c.d3d;
        spec.m_ui8Depth = c.depth;
        spec.m_Palette = c.palette;
        spec.m_Levels = {c.pixels};
        KitTexture* pTexture = ReadOne(spec);
        ASSERT_NE(pTexture, nullptr) << c.what << ": " << KitLastError().m_szMessage;
        EXPECT_EQ(Decode(pTexture->m_pRaster), c.expected) << c.what;
        // The texture goes with its dictionary, so this has to come after the last use of
        // pTexture.
        KitTexDictionaryDestroy(KitTexDictionaryNewest());
    }
}

TEST_F(TexDictionaryStreamTest, CompressedBlocksDecode) {
    auto Pixel = [](const Rgba& a_Out, int a_i) { return Rgba(a_Out.begin() + 4 * a_i, a_Out.begin() + 4 * a_i + 4); };
    struct Case {
        const char* what;
        uint32_t d3d;
        // Index bits are taken from the lowest upward. 0xE4 is 11 10 01 00 in binary, so a row
        // reads 0, 1, 2, 3. The DXT5 alphas use three bits per pixel in the same way: 0x88, 0x0E
        // make 0x0E88, which splits into 0, 1, 2 and 7.
        Bytes block;
        // Interpolated values are cut, not rounded: the midpoint of 0 and 255 is 127, and 6/7 of
        // 255 is 218. A four-bit alpha is multiplied by 17, so 8 gives 136.
        Rgba pixels[4];  // the first row
    } cases[] = {
        // Red and blue end points, row indices 0, 1, 2, 3.
        {"DXT1 four colours", KIT_D3D_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4},
         {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        // color0 <= color1: a midpoint and transparent black.
        {"DXT1 three colours", KIT_D3D_DXT1, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4},
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        // Alpha nibbles 0, 15, 1, 8; white.
        {"DXT3", KIT_D3D_DXT3, {0xF0, 0x81, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0},
         {{255, 255, 255, 0}, {255, 255, 255, 255}, {255, 255, 255, 17}, {255, 255, 255, 136}}},
        // Alpha 255 and 0, indices 0, 1, 2, 7: 255, 0, 6/7 of 255, 1/7 of 255.
        {"DXT5 eight alphas", KIT_D3D_DXT5, {0xFF, 0x00, 0x88, 0x0E, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0},
         {{255, 255, 255, 255}, {255, 255, 255, 0}, {255, 255, 255, 218}, {255, 255, 255, 36}}},
        // Alpha 0 and 255, indices 2, 6, 7, 0: 1/5 of 255, 0, 255, 0.
        {"DXT5 six alphas", KIT_D3D_DXT5, {0x00, 0xFF, 0xF2, 0x01, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0},
         {{255, 255, 255, 51}, {255, 255, 255, 0}, {255, 255, 255, 255}, {255, 255, 255, 0}}},
    };
    for (const Case& c : cases) {
        // Made without a dictionary, so the test owns this raster and destroys it itself at the
        // end of the pass.
        KitRaster* pRaster = KitRasterCreate(4, 4, 16, KIT_RASTER_565, c.d3d, KIT_RASTER_COMPRESSED, 1);
        ASSERT_NE(pRaster, nullptr) << c.what;
        // A 4x4 level is exactly one block, 8 bytes for DXT1 and 16 for DXT3 and DXT5. The copy
        // below relies on this size, which is why a mismatch ends the test here.
        ASSERT_EQ(pRaster->m_pLevels[0].m_ui32Size, c.block.size()) << c.what;
        std::memcpy(pRaster->m_pLevels[0].m_pPixels, c.block.data(), c.block.size());
        Rgba out = Decode(pRaster);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel(out, i), c.pixels[i]) << c.what << " pixel " << i;
        KitRasterDestroy(pRaster);
    }
    // A 2x2 level decodes the corner of its block only.
    KitRaster* pSmall = KitRasterCreate(2, 2, 16, KIT_RASTER_565, KIT_D3D_DXT1, KIT_RASTER_COMPRESSED, 1);
    // A level smaller than a block still stores the whole 8-byte block.
    std::memcpy(pSmall->m_pLevels[0].m_pPixels, cases[0].block.data(), 8);
    Rgba small = Decode(pSmall);
    // Two by two pixels of four bytes. The check stops the test before Pixel reads bytes 8 to 11
    // of a shorter buffer.
    ASSERT_EQ(small.size(), 16u);
    // The output is two pixels wide, so pixel 2 starts the second row, and index 0 there is red. A
    // decoder that stepped by the block's width of four would leave the first row's third colour,
    // 170, 0, 85, here.
    EXPECT_EQ(Pixel(small, 2), (Rgba{255, 0, 0, 255}));  // row 1, column 0
    KitRasterDestroy(pSmall);
}

TEST_F(TexDictionaryStreamTest, NativeTextureKeepsItsFieldsLevelsAndFaces) {
    NativeTextureSpec spec;
    spec.m_Name = "Rock";
    spec.m_Mask = "RockA";
    // The upper half is filled with ones to show that the reader keeps just the low 16 bits,
    // 0x2206.
    spec.m_ui32Filter = 0xFFFF2206;
    // 0x8000 is the mipmap bit and 0x200 the 5-6-5 format, which has to agree with the Direct3D
    // code on the next line.
    spec.m_ui32Format = 0x8200;
    spec.m_ui32D3DFormat = KIT_D3D_R5G6B5;
    spec.m_ui8Depth = 16;
    spec.m_ui16Width = 4;
    spec.m_ui16Height = 2;
    spec.m_ui8Levels = 3;
    // 4x2, 2x1, 1x1; the last level's single row padded to 4 bytes.
    spec.m_Levels = {Bytes(16, 0), Bytes(4, 0), {0x00, 0xF8, 0xEE, 0xEE}};
    KitTexture* pTexture = ReadOne(spec);
    ASSERT_NE(pTexture, nullptr) << KitLastError().m_szMessage;
    EXPECT_STREQ(pTexture->m_szName, "Rock");
    EXPECT_STREQ(pTexture->m_szMask, "RockA");
    EXPECT_EQ(pTexture->m_ui32FilterAddressing, 0x2206u);
    const KitRaster* pRaster = pTexture->m_pRaster;
    EXPECT_EQ(pRaster->m_ui32LevelCount, 3u);
    EXPECT_EQ(pRaster->m_pLevels[1].m_ui32Width, 2u);
    EXPECT_EQ(pRaster->m_pLevels[1].m_ui32Height, 1u);
    // The two stored pixel bytes make 0xF800, pure red. The 0xEE padding after them must not reach
    // the result.
    EXPECT_EQ(Decode(pRaster, 0, 2), (Rgba{255, 0, 0, 255}));

    // Without the mipmap bit one level is read whatever the count says; a cube has six faces.
    NativeTextureSpec cube = SolidTexture("sky", KIT_D3D_A8R8G8B8);
    cube.m_ui8Levels = 5;
    cube.m_ui8Flags = KIT_RASTER_CUBE;
    cube.m_Levels.assign(6, cube.m_Levels[0]);
    // Marks the last face alone as opaque green, so finding it at face 5 shows that all six were
    // read in their stored order. The length is passed explicitly because the literal begins with
    // a zero byte, which string functions would take for its end.
    std::memcpy(cube.m_Levels[5].data(), "\x00\xFF\x00\xFF", 4);
    KitTexture* pCube = ReadOne(cube);
    ASSERT_NE(pCube, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(pCube->m_pRaster->m_ui32FaceCount, 6u);
    EXPECT_EQ(pCube->m_pRaster->m_ui32LevelCount, 1u);
    Rgba face5 = Decode(pCube->m_pRaster, 5);
    EXPECT_EQ(Rgba(face5.begin(), face5.begin() + 4), (Rgba{0, 255, 0, 255}));

    // Automatic mipmaps: one level stored.
    NativeTextureSpec automatic = SolidTexture("auto", KIT_D3D_DXT1);
    // The header announces three levels and sets the mipmap bit, yet the data holds one. The
    // automatic setting, present both in the format and in the flags, is what makes the reader
    // expect a single level.
    automatic.m_ui32Format |= KIT_RASTER_AUTOMIPMAP | KIT_RASTER_MIPMAP;
    automatic.m_ui8Levels = 3;
    automatic.m_ui8Flags |= KIT_RASTER_AUTO_MIPS;
    KitTexture* pAuto = ReadOne(automatic);
    ASSERT_NE(pAuto, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(pAuto->m_pRaster->m_ui32LevelCount, 1u);
}

TEST_F(TexDictionaryStreamTest, NativeTexturesTheDeviceCannotTakeFail) {
    // Each spec starts from a plain A8R8G8B8 texture and gets one edit, so the named fault is the
    // reason for the failure. Two edits replace the whole spec first, because their fault needs a
    // compressed or a palette texture. The lambdas passed in must not capture, since they convert
    // to a plain function pointer.
    auto With = [](void (*a_pfnEdit)(NativeTextureSpec&)) {
        NativeTextureSpec spec = SolidTexture("t", KIT_D3D_A8R8G8B8);
        a_pfnEdit(spec);
        return spec;
    };
    // Some cases sit right at a limit. A 4x4 texture halves to 2x2 and 1x1, so three levels are
    // the most it can have and four are refused. A name of 32 letters leaves no terminator in its
    // field.
    struct Case {
        const char* what;
        NativeTextureSpec spec;
        uint32_t code;
    } cases[] = {
        {"platform 8", With([](NativeTextureSpec& s) { s.m_ui32Platform = 8; }), KIT_ERR_BAD_DATA},
        {"raster type 5", With([](NativeTextureSpec& s) { s.m_ui8Type = 5; }), KIT_ERR_BAD_DATA},
        {"format and code disagree", With([](NativeTextureSpec& s) { s.m_ui32Format = 0x200; }), KIT_ERR_BAD_DATA},
        {"unknown code", With([](NativeTextureSpec& s) { s.m_ui32Format = 0, s.m_ui32D3DFormat = 999; }),
         KIT_ERR_BAD_DATA},
        {"compressed flag on a plain code", With([](NativeTextureSpec& s) { s.m_ui8Flags = KIT_RASTER_COMPRESSED; }),
         KIT_ERR_BAD_DATA},
        {"automatic mipmaps without the format bit", With([](NativeTextureSpec& s) { s.m_ui8Flags = KIT_RASTER_AUTO_MIPS; }),
         KIT_ERR_BAD_DATA},
        {"depth of another format", With([](NativeTextureSpec& s) { s.m_ui8Depth = 16; }), KIT_ERR_BAD_DATA},
        {"width 0", With([](NativeTextureSpec& s) { s.m_ui16Width = 0; }), KIT_ERR_BAD_DATA},
        {"width 5000", With([](NativeTextureSpec& s) { s.m_ui16Width = 5000; }), KIT_ERR_BAD_DATA},
        {"mipmaps with 0 levels", With([](NativeTextureSpec& s) { s.m_ui32Format |= 0x8000, s.m_ui8Levels = 0; }),
         KIT_ERR_BAD_DATA},
        {"4x4 with 4 levels", With([](NativeTextureSpec& s) { s.m_ui32Format |= 0x8000, s.m_ui8Levels = 4; }),
         KIT_ERR_BAD_DATA},
        {"level byte count wrong", With([](NativeTextureSpec& s) { s.m_Levels[0].pop_back(); }), KIT_ERR_BAD_DATA},
        {"levels missing", With([](NativeTextureSpec& s) { s.m_Levels.clear(); }), KIT_ERR_BAD_DATA},
        {"cube not square", With([](NativeTextureSpec& s) { s.m_ui8Flags = KIT_RASTER_CUBE, s.m_ui16Height = 2; }),
         KIT_ERR_BAD_DATA},
        {"palette on a compressed raster",
         With([](NativeTextureSpec& s) { s = SolidTexture("t", KIT_D3D_DXT1), s.m_ui32Format |= 0x2000; }),
         KIT_ERR_BAD_DATA},
        {"palette format with no palette code",
         With([](NativeTextureSpec& s) { s = SolidTexture("t", KIT_D3D_P8), s.m_ui32D3DFormat = KIT_D3D_L8; }),
         KIT_ERR_BAD_DATA},
        {"unterminated name", With([](NativeTextureSpec& s) { s.m_Name = std::string(32, 'n'); }), KIT_ERR_BAD_DATA},
    };
    for (const Case& c : cases) {
        // Without this, the code left by the previous case could satisfy the check below.
        KitErrorClear();
        EXPECT_EQ(Read(TexDictionaryChunk({SolidTexture("good", KIT_D3D_A8R8G8B8), c.spec})), nullptr) << c.what;
        EXPECT_EQ(Code(), c.code) << c.what;
        // The error names the native texture chunk and not the dictionary chunk around it.
        EXPECT_EQ(KitLastError().m_ui32ChunkType, uint32_t(CHUNK_NATIVE_TEXTURE)) << c.what;
        // The texture read before the bad one went with the dictionary.
        EXPECT_EQ(KitTexDictionaryNewest(), nullptr) << c.what;
    }
}

TEST_F(TexDictionaryStreamTest, DictionaryDeviceAndOrder) {
    std::vector<NativeTextureSpec> textures = {SolidTexture("first", 21), SolidTexture("second", 23),
                                               SolidTexture("third", 41), SolidTexture("fourth", 0)};
    for (uint16_t ui16Device : {uint16_t(0), uint16_t(2)}) {
        KitTexDictionary* pDictionary = Read(TexDictionaryChunk(textures, ui16Device));
        ASSERT_NE(pDictionary, nullptr) << ui16Device << ": " << KitLastError().m_szMessage;
        // Ends the test on a wrong count, before the walk below follows three links.
        ASSERT_EQ(pDictionary->m_ui32Count, 4u);
        // Each texture went to the front.
        EXPECT_STREQ(pDictionary->m_pFirst->m_szName, "fourth");
        EXPECT_STREQ(pDictionary->m_pFirst->m_pNext->m_pNext->m_pNext->m_szName, "first");
        // Leaves the global list empty, which the last check of this test needs in order to show
        // that the refused dictionary left nothing behind.
        KitTexDictionaryDestroy(pDictionary);
    }
    // Another device's dictionary: none, and the refusal says why.
    EXPECT_EQ(Read(TexDictionaryChunk(textures, 3)), nullptr);
    EXPECT_EQ(Code(), uint32_t(KIT_ERR_BAD_DATA));
    EXPECT_NE(std::string(KitLastError().m_szMessage).find("device 3"), std::string::npos) << KitLastError().m_szMessage;
    EXPECT_EQ(KitTexDictionaryNewest(), nullptr);
}

TEST_F(TexDictionaryStreamTest, CountsAndSizesBeyondTheDataFail) {
    // The low half of the word is the texture count and the high half the device, so this
    // announces 65535 textures for device 2 and supplies none.
    Bytes tooMany = Chunk(0x16, Cat({Struct(Words({0x0002FFFF})), Extension()}));
    EXPECT_EQ(Read(tooMany), nullptr);
    EXPECT_EQ(Code(), uint32_t(KIT_ERR_BAD_DATA));
    // A struct larger than its native texture chunk.
    Bytes inner = Cat({Header(0x15, 24), Header(0x1, 200), Bytes(200, 0), Extension()});
    KitErrorClear();
    EXPECT_EQ(Read(Chunk(0x16, Cat({Struct(Words({0x00020001})), inner, Extension()}))), nullptr);
    EXPECT_EQ(Code(), uint32_t(KIT_ERR_BAD_DATA));
    // A native texture of another version.
    Bytes old = NativeTextureChunk(SolidTexture("t", 21));
    // Bytes 8 to 11 of a chunk header hold the version, after the type and the size. Stored
    // little-endian, these four make 0x310.
    old[8] = 0x10, old[9] = 0x03, old[10] = 0, old[11] = 0;
    KitErrorClear();
    EXPECT_EQ(Read(Chunk(0x16, Cat({Struct(Words({0x00020001})), old, Extension()}))), nullptr);
    EXPECT_EQ(Code(), uint32_t(KIT_ERR_BAD_VERSION));
}

}  // namespace
