// PNG pictures on disk and the golden-picture comparison the GPU tests use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/PngFile.h"
#include "support/GoldenPicture.h"

namespace {

namespace fs = std::filesystem;

class PngFileTest : public testing::Test {
protected:
    void SetUp() override {
        m_Dir = fs::temp_directory_path() /
                ("png_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }
    fs::path m_Dir;
};

TEST_F(PngFileTest, PicturesComeBackAsTheyWereWritten) {
    std::vector<uint8_t> pixels(5 * 3 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 + 7);
    std::string path = (m_Dir / "p.png").string(), error;
    ASSERT_TRUE(platform::WritePng(path.c_str(), 5, 3, pixels.data(), &error)) << error;
    int32_t w = 0, h = 0;
    std::vector<uint8_t> read;
    ASSERT_TRUE(platform::ReadPng(path.c_str(), &w, &h, &read, &error)) << error;
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(read, pixels);
}

TEST_F(PngFileTest, MissingOrBrokenFilesAreRefusedWithAMessage) {
    std::string missing = (m_Dir / "none.png").string(), broken = (m_Dir / "broken.png").string();
    std::ofstream(broken) << "\x89PNG\r\n\x1a\n not really";
    for (const std::string& path : {missing, broken}) {
        int32_t w = 7, h = 7;
        std::vector<uint8_t> read(3, 1);
        std::string error;
        EXPECT_FALSE(platform::ReadPng(path.c_str(), &w, &h, &read, &error));
        EXPECT_EQ(error.rfind("K_Err: ", 0), 0u) << error;
        EXPECT_EQ(w, 7) << "nothing half-read";
        EXPECT_EQ(read.size(), 3u);
    }
    std::string error;
    EXPECT_FALSE(platform::WritePng((m_Dir / "no" / "such" / "folder.png").c_str(), 1, 1,
                                    std::vector<uint8_t>(4).data(), &error));
    EXPECT_EQ(error.rfind("K_Err: ", 0), 0u) << error;
}

// The committed scene picture against itself, then with one pixel moved by 3.
TEST_F(PngFileTest, GoldenComparisonHoldsItsToleranceAndWritesTheDifference) {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> golden;
    std::string error;
    ASSERT_TRUE(platform::ReadPng(K_TESTS_DIR "/platform/golden/kit_scene.png", &w, &h, &golden, &error)) << error;
    EXPECT_TRUE(testsupport::MatchesGolden("platform", "kit_scene", w, h, golden.data(), 0, true));
    uint8_t& green = golden[(size_t(10) * w + 20) * 4 + 1];
    green = uint8_t(green < 128 ? green + 3 : green - 3);
    testing::AssertionResult strict = testsupport::MatchesGolden("platform", "kit_scene", w, h, golden.data(), 2, true);
    EXPECT_FALSE(strict);
    EXPECT_NE(std::string(strict.message()).find("1 pixels differ"), std::string::npos) << strict.message();
    EXPECT_NE(std::string(strict.message()).find("first at 20,10"), std::string::npos) << strict.message();
    EXPECT_TRUE(fs::exists(fs::path(K_GOLDEN_OUT_DIR) / "platform" / "kit_scene.diff.png"));
    EXPECT_TRUE(testsupport::MatchesGolden("platform", "kit_scene", w, h, golden.data(), 3, true));
    EXPECT_TRUE(testsupport::MatchesGolden("platform", "kit_scene", w, h, golden.data(), 2, true, 1)) << "one may differ";
    green = uint8_t(green < 128 ? green + 6 : green - 6);
    golden[(size_t(11) * w + 20) * 4] ^= 0x40;
    EXPECT_FALSE(testsupport::MatchesGolden("platform", "kit_scene", w, h, golden.data(), 2, true, 1)) << "two differ";
    EXPECT_FALSE(testsupport::MatchesGolden("platform", "kit_scene", w - 1, h, golden.data(), 255, true)) << "size";
    EXPECT_FALSE(testsupport::MatchesGolden("platform", "no_such_picture", w, h, golden.data(), 255, true));
}

}  // namespace
