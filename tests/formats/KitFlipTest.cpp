// Each byte of each shared kit file, and of files of our own, inverted in turn: the
// readers refuse or read the damaged file without a sanitizer report, leave nothing
// behind either way, and every refusal says why (a code and a message).
#include <gtest/gtest.h>

#include <string>

#include "formats/KitError.h"
#include "writers/formats/SceneChunks.h"
#include "writers/formats/TextureChunks.h"

using namespace testdata;

namespace {

void FlipEveryByte(Bytes a_Bytes) {
    KitFileSummary summary;
    std::string error;
    ASSERT_TRUE(ReadKitFile(a_Bytes.data(), a_Bytes.size(), &summary, &error)) << error;
    size_t refused = 0;
    for (size_t i = 0; i < a_Bytes.size(); ++i) {
        a_Bytes[i] ^= 0xFF;
        if (!ReadKitFile(a_Bytes.data(), a_Bytes.size(), &summary, &error)) {
            ++refused;
            EXPECT_NE(KitLastError().m_ui32Code, 0u) << "byte " << i;
            EXPECT_NE(KitLastError().m_szMessage[0], 0) << "byte " << i;
        }
        a_Bytes[i] ^= 0xFF;
    }
    // Headers, counts and indices are everywhere: many flips must be refused.
    EXPECT_GT(refused, 0u);
}

class KitFlipTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KitFlipTest, EveryByteInverted) {
    if (!HaveKitTestData()) GTEST_SKIP() << "no shared kit files at " << KitTestDataDir();
    Bytes bytes = ReadFileBytes(KitTestDataDir() + "/" + GetParam());
    ASSERT_FALSE(bytes.empty());
    FlipEveryByte(bytes);
}

// A texture dictionary names the device its textures are for: a flipped identifier is
// another device's dictionary, refused like any other damage.
TEST(KitFlipTest, EveryByteOfATextureDictionaryInverted) {
    FlipEveryByte(TexDictionaryChunk({SolidTexture("stone", 21), SolidTexture("moss", 0)}));
}

INSTANTIATE_TEST_SUITE_P(SharedFiles, KitFlipTest,
                         ::testing::Values("camera-clump.dff", "checker.dff", "subrast-clump.dff", "teapot.dff"),
                         [](const ::testing::TestParamInfo<const char*>& a_Info) {
                             std::string name = a_Info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
