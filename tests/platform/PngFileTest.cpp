// PNG pictures on disk and in memory, and the golden-picture comparison the GPU tests use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/PngFile.h"
#include "support/platform/GoldenPicture.h"
#include "writers/platform/PngBytes.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own under the system's temporary directory and removes it with
// everything in it afterwards. The folder name is made of the run's random seed and the test's
// name without its suite, so two suites that share this fixture need different test names to stay
// apart when run side by side.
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
    // The factor 13 is odd, so the byte values repeat only after 256 steps and all 60 bytes differ
    // (i = 19 gives 254, i = 20 wraps to 11). Swapped channels, rows or columns would therefore
    // show. Alpha varies too: the first pixel's is 46.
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
    // The literal opens with the eight bytes of the PNG signature and no valid chunk follows, so
    // the refusal has to come from what is behind the signature. The unnamed stream closes at the
    // end of the statement, before the file is read.
    std::ofstream(broken) << "\x89PNG\r\n\x1a\n not really";
    for (const std::string& path : {missing, broken}) {
        // Values that no reading would leave by chance: a refused call must not touch the size or
        // the pixel vector.
        int32_t w = 7, h = 7;
        std::vector<uint8_t> read(3, 1);
        std::string error;
        EXPECT_FALSE(platform::ReadPng(path.c_str(), &w, &h, &read, &error));
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for the prefix.
        EXPECT_EQ(error.rfind("K_Err: ", 0), 0u) << error;
        EXPECT_EQ(w, 7) << "nothing half-read";
        EXPECT_EQ(read.size(), 3u);
    }
    std::string error;
    // Only m_Dir exists, so the file's parent folders are missing and the writer must report that
    // instead of creating them. The four bytes are one RGBA pixel, and the temporary vector lives
    // until the call returns.
    EXPECT_FALSE(platform::WritePng((m_Dir / "no" / "such" / "folder.png").c_str(), 1, 1,
                                    std::vector<uint8_t>(4).data(), &error));
    EXPECT_EQ(error.rfind("K_Err: ", 0), 0u) << error;
}

// Every reading runs twice: over the bytes in memory and over a file holding them.
class PngReadTest : public PngFileTest {
protected:
    // The defaults are marks rather than results: ExpectRefused looks for -7 and {1, 2, 3} to see
    // that a refused reading left its outputs alone.
    struct Result {
        bool m_bRead = false;
        int32_t m_i32Width = -7, m_i32Height = -7;
        std::vector<uint8_t> m_Rgba = {1, 2, 3};
        std::string m_Error;
    };
    Result FromMemory(const std::vector<uint8_t>& a_Bytes, uint64_t a_ui64MaxPixels = platform::kPngMaxPixels) {
        Result result;
        result.m_bRead = platform::ReadPngMemory(a_Bytes.data(), a_Bytes.size(), &result.m_i32Width, &result.m_i32Height,
                                                 &result.m_Rgba, &result.m_Error, a_ui64MaxPixels);
        return result;
    }
    // Binary mode keeps newline bytes inside the picture unchanged. The unnamed stream is closed,
    // and so flushed, at the end of its statement, before ReadPng opens the same path. Each call
    // overwrites read.png, so one test can go through many pictures.
    Result FromDisk(const std::vector<uint8_t>& a_Bytes) {
        std::string path = (m_Dir / "read.png").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(a_Bytes.data()), std::streamsize(a_Bytes.size()));
        Result result;
        result.m_bRead = platform::ReadPng(path.c_str(), &result.m_i32Width, &result.m_i32Height, &result.m_Rgba, &result.m_Error);
        return result;
    }
    static void ExpectRefused(const Result& a_Result, const char* a_szWhy) {
        EXPECT_FALSE(a_Result.m_bRead);
        EXPECT_EQ(a_Result.m_Error.rfind("K_Err: ", 0), 0u) << a_Result.m_Error;
        EXPECT_NE(a_Result.m_Error.find(a_szWhy), std::string::npos) << a_Result.m_Error;
        EXPECT_EQ(a_Result.m_i32Width, -7) << "nothing half-read";
        EXPECT_EQ(a_Result.m_Rgba, (std::vector<uint8_t>{1, 2, 3}));
    }
};

TEST_F(PngReadTest, HandBuiltPicturesReadTheSameFromMemoryAndDisk) {
    // Six pixels with alphas from 0 to 255. The third is blue with alpha 0 and must come back with
    // its blue intact, so colours may be neither multiplied by alpha nor dropped when transparent.
    // Six pixels are also just one more than the budget of 5 used at the end.
    std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6, 1, 2, 3, 4, 50, 60, 70, 80};
    std::vector<uint8_t> png = testdata::PngRgba(3, 2, pixels);
    for (const Result& result : {FromMemory(png), FromDisk(png)}) {
        ASSERT_TRUE(result.m_bRead) << result.m_Error;
        EXPECT_EQ(result.m_i32Width, 3);
        EXPECT_EQ(result.m_i32Height, 2);
        EXPECT_EQ(result.m_Rgba, pixels);
    }
    // A lower budget given by the caller holds.
    ExpectRefused(FromMemory(png, 5), "more than 5 pixels");
}

TEST_F(PngReadTest, TruncatedAndHugePicturesAreRefusedWithAMessage) {
    // The cut below keeps 8 signature bytes, the 25-byte header chunk, the 8 bytes of length and
    // type that open the next chunk, and 1000 bytes of data: 1041 in all. The encoded picture must
    // stay longer than that, or the iterators would run past its end; these even rows would shrink
    // far below it if the builder compressed them well.
    std::vector<uint8_t> whole = testdata::PngRgba(64, 64, std::vector<uint8_t>(64 * 64 * 4, 0x5A));
    // Cut inside the image data: the header is read, the rows run out.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 8 + 25 + 8 + 1000);
    // Rows of a 16384 x 4096 picture at 1 bit per pixel would take 8 MB even packed:
    // 100 bytes of data cannot hold them.
    std::vector<uint8_t> tiny(100, 0);
    // The third member is a piece of the message that must turn up, which pins down the check that
    // refused the picture and not just that it was refused.
    struct Case {
        const char* m_szName;
        std::vector<uint8_t> m_Bytes;
        const char* m_szWhy;
    };
    // The sizes sit on the edges of the limits. 16384 x 8192 is 134217728 pixels, twice the
    // budget, though each side is allowed. 16384 x 4096 is exactly 67108864, so it passes the
    // budget and must be stopped by the check of data against rows. The last two numbers before
    // the data are bit depth and colour type: 8 and 6 for RGBA, 1 and 0 for one-bit grey.
    const Case cases[] = {
        {"cut in its rows", cut, "cannot read"},
        {"cut in its signature", std::vector<uint8_t>(whole.begin(), whole.begin() + 5), "cannot read"},
        {"100000 x 100000", testdata::PngBytes(100000, 100000, 8, 6, tiny), "100000x100000, outside 1 to 16384"},
        {"zero wide", testdata::PngBytes(0, 10, 8, 6, tiny), "cannot read"},
        {"16384 x 8192, over the pixel budget", testdata::PngBytes(16384, 8192, 1, 0, tiny), "more than 67108864 pixels"},
        {"16384 x 4096 from 100 bytes", testdata::PngBytes(16384, 4096, 1, 0, tiny), "cut short"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_szName);
        ExpectRefused(FromMemory(test.m_Bytes), test.m_szWhy);
        ExpectRefused(FromDisk(test.m_Bytes), test.m_szWhy);
    }
    // A caller cannot raise the budget.
    ExpectRefused(FromMemory(testdata::PngBytes(16384, 8192, 1, 0, tiny), platform::kPngMaxPixels * 2),
                  "more than 67108864 pixels");
    // Called directly because FromMemory passes the data pointer of a vector, whereas this case
    // wants a null pointer with length 0.
    Result none;
    EXPECT_FALSE(platform::ReadPngMemory(nullptr, 0, &none.m_i32Width, &none.m_i32Height, &none.m_Rgba, &none.m_Error));
    ExpectRefused(none, "no picture bytes");
}

// The committed scene picture against itself, then with one pixel moved by 3.
TEST_F(PngFileTest, GoldenComparisonHoldsItsToleranceAndWritesTheDifference) {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> golden;
    std::string error;
    ASSERT_TRUE(platform::ReadPng(K_TESTS_DIR "/platform/golden/kit_scene.png", &w, &h, &golden, &error)) << error;
    EXPECT_TRUE(testsupport::MatchesGolden("platform", "kit_scene", w, h, golden.data(), 0, true));
    // Column 20 of row 10, second channel. This is a reference into the vector, so golden must not
    // be resized while it is in use. The cast makes the index arithmetic run in size_t.
    uint8_t& green = golden[(size_t(10) * w + 20) * 4 + 1];
    // Moves towards the middle of the range so that the byte cannot wrap: 100 becomes 103, 200
    // becomes 197. The difference is exactly 3 either way, which tolerance 2 must refuse and
    // tolerance 3 must accept.
    green = uint8_t(green < 128 ? green + 3 : green - 3);
    testing::AssertionResult strict = testsupport::MatchesGolden("platform", "kit_scene", w, h, golden.data(), 2, true);
    EXPECT_FALSE(strict);
    EXPECT_NE(std::string(strict.message()).find("1 pixels differ"), std::string::npos) << strict.message();
    // The message gives column before row.
    EXPECT_NE(std::string(strict.message()).find("first at 20,10"), std::string::npos) << strict.message();
    EXPECT_TRUE(fs::exists(fs::path(K_GOLDEN_OUT_DIR) / "platform" / "kit_scene.diff.png"));
    EXPECT_TRUE(testsupport::MatchesGolden("platform", "kit_scene", w, h, golden.data(), 3, true));
    EXPECT_TRUE(testsupport::MatchesGolden("platform", "kit_scene", w, h, golden.data(), 2, true, 1)) << "one may differ";
    // Keeps this pixel outside tolerance 2 whichever way it moves: 100 went to 103 and now 109, 9
    // away; 126 went to 129 and now returns to 123, still 3 away.
    green = uint8_t(green < 128 ? green + 6 : green - 6);
    // Flipping this bit changes red by exactly 64 without wrapping. It is the pixel one row below,
    // so two pixels now differ where the last argument allows one.
    golden[(size_t(11) * w + 20) * 4] ^= 0x40;
    EXPECT_FALSE(testsupport::MatchesGolden("platform", "kit_scene", w, h, golden.data(), 2, true, 1)) << "two differ";
    // With tolerance 255 no channel difference can count, so in these last two calls only the
    // wrong width and the absent golden picture can cause the refusal.
    EXPECT_FALSE(testsupport::MatchesGolden("platform", "kit_scene", w - 1, h, golden.data(), 255, true)) << "size";
    EXPECT_FALSE(testsupport::MatchesGolden("platform", "no_such_picture", w, h, golden.data(), 255, true));
}

}  // namespace
