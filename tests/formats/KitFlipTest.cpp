// Each byte of each shared kit file inverted in turn: the readers refuse or read the
// damaged file without a sanitizer report, and leave nothing behind either way.
#include <gtest/gtest.h>

#include <string>

#include "formats/KitError.h"
#include "support/SceneChunks.h"

using namespace testdata;

namespace {

class KitFlipTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KitFlipTest, EveryByteInverted) {
    if (!HaveKitTestData()) GTEST_SKIP() << "no shared kit files at " << KitTestDataDir();
    Bytes bytes = ReadFileBytes(KitTestDataDir() + "/" + GetParam());
    ASSERT_FALSE(bytes.empty());
    KitFileSummary summary;
    std::string error;
    ASSERT_TRUE(ReadKitFile(bytes.data(), bytes.size(), &summary, &error)) << error;
    size_t refused = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] ^= 0xFF;
        if (!ReadKitFile(bytes.data(), bytes.size(), &summary, &error)) {
            ++refused;
            EXPECT_NE(KitLastError().m_ui32Code, 0u) << "byte " << i;
        }
        bytes[i] ^= 0xFF;
    }
    // Headers, counts and indices are everywhere: many flips must be refused.
    EXPECT_GT(refused, 0u);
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
