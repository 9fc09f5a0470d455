/*
 * Checks the animation reader on chunks built by the test writers, with key frames in a standard
 * and a compressed form. Each chunk goes through the fixture's Open, which closes the stream
 * before it and consumes the chunk header, so AnimationStreamRead starts at the data. The tests
 * then look at decoded reals, links between key frames that turn from byte offsets into indices,
 * scaled translations, and the error record after a refusal. An animation that was read belongs to
 * the test, which destroys it.
 */
#include <cmath>
#include <vector>

#include "formats/TextureTestFixture.h"
#include "formats/anim/AnimationStream.h"
#include "platform/kit/anim/KitAnimation.h"

using namespace testdata;

namespace {

class AnimationStreamTest : public TextureTestBase {};

TEST_F(AnimationStreamTest, PackedRealsDecode) {
    // A packed real has a sign bit, four exponent bits with a bias of 15 and eleven fraction bits.
    // 0x7000 has exponent 14 and fraction 0, so it is 0.5; 0x0000 and 0x8000 are the exceptions
    // and mean zero.
    struct Case {
        uint16_t packed;
        float value;
    } cases[] = {
        {0x7800, 1.0f}, {0xF800, -1.0f}, {0x7000, 0.5f}, {0x0000, 0.0f}, {0x8000, -0.0f},
        {0x7FFF, 1.99951171875f}, {0x0001, std::ldexp(1.0f + std::ldexp(1.0f, -11), -15)},
    };
    for (const Case& c : cases) {
        float f = KitPackedRealDecode(c.packed);
        EXPECT_EQ(f, c.value) << std::hex << c.packed;
        // 0.0f and -0.0f compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(f), std::signbit(c.value)) << std::hex << c.packed;
    }
}

TEST_F(AnimationStreamTest, StandardKeyFramesLinkByOffset) {
    // The last member is the byte offset of the previous key frame. A record takes 36 bytes, so 72
    // / 36 links to index 2; -1 means no link.
    std::vector<AnimKeyStandard> keys = {
        {0, {0, 0, 0, 1}, {1, 2, 3}, 0},   // links to itself: none
        {0, {0, 0, 0, 1}, {4, 5, 6}, -1},
        {1, {0, 1, 0, 0}, {7, 8, 9}, 0},
        {2, {0, 0, 1, 0}, {0, 0, 0}, 72},  // key frame 2
    };
    KitAnimation* pAnimation = AnimationStreamRead(Open(AnimationChunk(keys, 2.0f, 0x1234)));
    ASSERT_NE(pAnimation, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(pAnimation->m_ui32Scheme, 1u);
    EXPECT_EQ(pAnimation->m_ui32KeyFrameCount, 4u);
    EXPECT_EQ(pAnimation->m_ui32Flags, 0x1234u);
    EXPECT_EQ(pAnimation->m_fDuration, 2.0f);
    const int32_t expected[] = {kKitNoKeyFrame, kKitNoKeyFrame, 0, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pAnimation->m_pStandard[i].m_i32Previous, expected[i]) << i;
    EXPECT_EQ(pAnimation->m_pStandard[2].m_afTranslation[2], 9.0f);
    EXPECT_EQ(pAnimation->m_pStandard[2].m_afRotation[1], 1.0f);
    KitAnimationDestroy(pAnimation);
}

TEST_F(AnimationStreamTest, CompressedKeyFramesScaleTheirTranslation) {
    const float offset[3] = {10.0f, 0, 0}, scale[3] = {0.5f, 1, 1};
    std::vector<AnimKeyCompressed> keys = {{0, {0, 0, 0, 0x7800}, {0x7800, 0, 0xF800}, -1},
                                           {1, {0x7000, 0, 0, 0}, {0, 0, 0}, 0}};
    KitAnimation* pAnimation = AnimationStreamRead(Open(AnimationChunkCompressed(keys, 1.0f, offset, scale)));
    ASSERT_NE(pAnimation, nullptr) << KitLastError().m_szMessage;
    // Offset plus scale times the decoded value: 10 + 0.5 * 1 = 10.5. The third component gives 0
    // + 1 * -1 = -1.
    EXPECT_EQ(KitAnimCompressedTranslation(pAnimation, 0, 0), 10.5f);
    EXPECT_EQ(KitAnimCompressedTranslation(pAnimation, 0, 2), -1.0f);
    EXPECT_EQ(KitPackedRealDecode(pAnimation->m_pCompressed[1].m_aui16Rotation[0]), 0.5f);
    EXPECT_EQ(pAnimation->m_pCompressed[1].m_i32Previous, 0);
    KitAnimationDestroy(pAnimation);

    // No key frames: still the 24 bytes of offset and scale.
    pAnimation = AnimationStreamRead(Open(AnimationChunkCompressed({}, 0, offset, scale)));
    ASSERT_NE(pAnimation, nullptr) << KitLastError().m_szMessage;
    EXPECT_EQ(pAnimation->m_ui32KeyFrameCount, 0u);
    EXPECT_EQ(pAnimation->m_Compressed.m_afOffset[0], 10.0f);
    KitAnimationDestroy(pAnimation);
}

TEST_F(AnimationStreamTest, BadAnimationsFail) {
    Bytes tooMany = AnimationChunk({}, 0);
    // The data follows the 12-byte chunk header and starts with version, scheme and key frame
    // count, a word each, so the count is at 12 + 8 and the scheme at 12 + 4.
    tooMany[12 + 8] = 0xFF, tooMany[12 + 9] = 0xFF, tooMany[12 + 10] = 0xFF;  // K = 0xFFFFFF
    Bytes badScheme = AnimationChunk({}, 0);
    badScheme[12 + 4] = 3;
    // The bad offsets fail for different reasons: 20 is no multiple of 36, while 72 would be index
    // 2 in an array of two.
    struct Case {
        const char* what;
        Bytes chunk;
        uint32_t module, code;
    } cases[] = {
        {"version 0x101: no code", AnimationChunk({}, 0, 0, 0x101), 0, KIT_ERR_NONE},
        {"scheme 3", badScheme, kKitModuleAnimation, kKitAnimErrBadScheme},
        {"key frames beyond the data", tooMany, KIT_MODULE_GRAPHICS, KIT_ERR_BAD_DATA},
        {"offset off the records", AnimationChunk({{0, {}, {}, -1}, {0, {}, {}, 20}}, 0), KIT_MODULE_GRAPHICS,
         KIT_ERR_BAD_DATA},
        {"offset past the array", AnimationChunk({{0, {}, {}, -1}, {0, {}, {}, 72}}, 0), KIT_MODULE_GRAPHICS,
         KIT_ERR_BAD_DATA},
        {"header without flags and duration", Chunk(0x1B, Words({0x100, 1, 0})), KIT_MODULE_GRAPHICS, KIT_ERR_SHORT_READ},
    };
    for (const Case& c : cases) {
        KitErrorClear();
        EXPECT_EQ(AnimationStreamRead(Open(c.chunk)), nullptr) << c.what;
        EXPECT_EQ(KitLastError().m_ui32Code, c.code) << c.what;
        // An unsupported version returns null without recording an error, so there is no module to
        // compare.
        if (c.code) {
            EXPECT_EQ(KitLastError().m_ui32Module, c.module) << c.what;
        }
    }
}

}  // namespace
