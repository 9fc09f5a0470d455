/*
 * Reads image chunks built from small specs and checks the pixel rows, the palette and the refusal
 * of bad headers. The stored stride may differ from the one the image keeps, so rows are compared
 * after being cut or padded. The fixture base supplies Open, which yields the stream for the
 * reader, and Code, which gives the last error.
 */
#include <vector>

#include "formats/TextureTestFixture.h"
#include "formats/textures/ImageStream.h"
#include "platform/kit/textures/KitImage.h"

using namespace testdata;

namespace {

class ImageStreamTest : public TextureTestBase {};

// Values start at 1, so in these small buffers a zero can be told apart as padding the reader
// added.
Bytes Counting(size_t a_Size) {
    Bytes out(a_Size);
    for (size_t i = 0; i < a_Size; ++i) out[i] = static_cast<uint8_t>(i + 1);
    return out;
}

// The image's own stride is the row rounded up to 4 bytes. With a stored stride of 3 the second
// row starts at the fourth byte, giving 4, 5, 6 and a zero; with 8 it starts at the ninth, giving
// 9 to 12, and 13 to 16 are skipped.
TEST_F(ImageStreamTest, StoredStrideIsCutOrPadded) {
    struct Case {
        int32_t width, depth, stride;
        uint32_t ownStride;
        std::vector<uint8_t> row1;  // the second row as kept
    } cases[] = {
        {3, 8, 4, 4, {5, 6, 7, 8}},   // same stride: read whole
        {3, 8, 3, 4, {4, 5, 6, 0}},   // 3 bytes per row, the rest zero
        {3, 8, 8, 4, {9, 10, 11, 12}},  // 4 bytes per row, 4 skipped
        {1, 32, 4, 4, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        ImageSpec spec{c.width, 2, c.depth, c.stride, Counting(size_t(2 * c.stride)), {}};
        // A palette has 4 bytes for each of 2^depth entries, 1024 at depth 8. Depth 32 gets none.
        if (c.depth <= 8) spec.m_Palette = Bytes(size_t(4) << c.depth, 0xEE);
        KitImage* pImage = ImageStreamRead(Open(ImageChunk(spec)));
        ASSERT_NE(pImage, nullptr) << c.stride << ": " << KitLastError().m_szMessage;
        EXPECT_EQ(pImage->m_ui32Stride, c.ownStride);
        EXPECT_EQ(std::vector<uint8_t>(pImage->m_pPixels + c.ownStride, pImage->m_pPixels + 2 * c.ownStride), c.row1)
            << c.stride;
        KitImageDestroy(pImage);
    }
}

TEST_F(ImageStreamTest, PaletteByDepth) {
    Bytes palette16(64, 0);
    // Entry 15 is the last of 16 and starts at byte 15 * 4 = 60, so the pixel value 15 tests the
    // far end of the palette.
    palette16[60] = 1, palette16[61] = 2, palette16[62] = 3, palette16[63] = 4;
    KitImage* pImage = ImageStreamRead(Open(ImageChunk({1, 1, 4, 4, {15, 0, 0, 0}, palette16})));
    ASSERT_NE(pImage, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(KitImagePaletteSize(pImage), 64u);
    uint8_t ab[4];
    KitImageGetRGBA(pImage, 0, 0, ab);
    EXPECT_EQ(std::vector<uint8_t>(ab, ab + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    KitImageDestroy(pImage);

    // Depth 32 has none: bytes after the pixels are the struct's surplus.
    pImage = ImageStreamRead(Open(ImageChunk({1, 1, 32, 4, {9, 8, 7, 6}, Bytes(8, 0xEE)})));
    ASSERT_NE(pImage, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(pImage->m_pPalette, nullptr);
    KitImageGetRGBA(pImage, 0, 0, ab);
    EXPECT_EQ(std::vector<uint8_t>(ab, ab + 4), (std::vector<uint8_t>{9, 8, 7, 6}));
    KitImageDestroy(pImage);
}

// The codes separate bad values from missing ones: a header of three words lacks the stride and is
// a short read, while 1000 rows backed by 4 bytes, or depth 8 without its palette, are bad data.
TEST_F(ImageStreamTest, BadImagesFail) {
    struct Case {
        const char* what;
        Bytes chunk;
        uint32_t code;
    } cases[] = {
        {"depth 16", ImageChunk({1, 1, 16, 4, Bytes(4, 0), {}}), KIT_ERR_BAD_DATA},
        {"negative width", ImageChunk({-1, 1, 32, 4, Bytes(4, 0), {}}), KIT_ERR_BAD_DATA},
        {"zero height", ImageChunk({1, 0, 32, 4, {}, {}}), KIT_ERR_BAD_DATA},
        {"negative stride", ImageChunk({1, 1, 32, -4, {}, {}}), KIT_ERR_BAD_DATA},
        {"rows past the struct", ImageChunk({1, 1000, 32, 4, Bytes(4, 0), {}}), KIT_ERR_BAD_DATA},
        {"palette missing", ImageChunk({1, 1, 8, 4, Bytes(4, 0), {}}), KIT_ERR_BAD_DATA},
        {"header short", Chunk(0x18, Struct(Words({1, 1, 32}))), KIT_ERR_SHORT_READ},
        {"struct of an old version", Chunk(0x18, Struct(Words({1, 1, 32, 4, 0}), 0x310)), KIT_ERR_BAD_VERSION},
    };
    for (const Case& c : cases) {
        // Clears the previous case's error so that the code compared belongs to this read.
        KitErrorClear();
        EXPECT_EQ(ImageStreamRead(Open(c.chunk)), nullptr) << c.what;
        EXPECT_EQ(Code(), c.code) << c.what;
    }
}

}  // namespace
