/*
 * Puts the frame's rows in top-down order, then either stores it as the golden or compares it with
 * the golden byte by byte. The update branch returns before the golden is read, so a wrong size or
 * picture there is simply overwritten. In a comparison, an unreadable golden or a different size
 * ends the check before the pixel loop. The frame is saved only when the check fails, and the
 * difference picture only when pixels were compared.
 */
#include "support/platform/GoldenPicture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/PngFile.h"

namespace testsupport {

namespace {

// Copies whole rows, so a_pRgba must hold width x height x 4 bytes with no padding. With three
// rows stored bottom first, output row 0 comes from input row 2, row 1 from row 1 and row 2 from
// row 0.
std::vector<uint8_t> TopFirst(int a_iWidth, int a_iHeight, const uint8_t* a_pRgba, bool a_bTopRowFirst) {
    size_t row = size_t(a_iWidth) * 4;
    std::vector<uint8_t> out(row * size_t(a_iHeight));
    for (int y = 0; y < a_iHeight; ++y)
        std::memcpy(out.data() + size_t(y) * row, a_pRgba + size_t(a_bTopRowFirst ? y : a_iHeight - 1 - y) * row, row);
    return out;
}

}  // namespace

testing::AssertionResult MatchesGolden(const char* a_szSuite, const char* a_szName, int a_iWidth, int a_iHeight,
                                       const uint8_t* a_pRgba, int a_iTolerance, bool a_bTopRowFirst,
                                       int a_iAllowedPixels) {
    namespace fs = std::filesystem;
    std::vector<uint8_t> frame = TopFirst(a_iWidth, a_iHeight, a_pRgba, a_bTopRowFirst);
    fs::path golden = fs::path(K_GOLDEN_SOURCE_DIR) / a_szSuite / "golden" / (std::string(a_szName) + ".png");
    fs::path outDir = fs::path(K_GOLDEN_OUTPUT_DIR) / a_szSuite;
    std::string error;
    const char* szUpdate = std::getenv("K_UPDATE_GOLDEN");
    // Just the exact text "1" rewrites the golden; any other value, such as "true", still
    // compares.
    if (szUpdate && std::strcmp(szUpdate, "1") == 0) {
        std::error_code ignored;
        fs::create_directories(golden.parent_path(), ignored);
        if (!platform::WritePng(golden.c_str(), a_iWidth, a_iHeight, frame.data(), &error))
            return testing::AssertionFailure() << error;
        return testing::AssertionSuccess() << "wrote " << golden;
    }
    std::error_code ignored;
    fs::create_directories(outDir, ignored);
    fs::path actualPath = outDir / (std::string(a_szName) + ".png");
    fs::path diffPath = outDir / (std::string(a_szName) + ".diff.png");
    int32_t w = 0, h = 0;
    std::vector<uint8_t> expected;
    if (!platform::ReadPng(golden.c_str(), &w, &h, &expected, &error)) {
        platform::WritePng(actualPath.c_str(), a_iWidth, a_iHeight, frame.data(), nullptr);
        return testing::AssertionFailure() << error << "; the frame is in " << actualPath
                                           << " (K_UPDATE_GOLDEN=1 writes the golden)";
    }
    // Must come before the loop below, which indexes the golden's bytes with the frame's offsets.
    if (w != a_iWidth || h != a_iHeight) {
        platform::WritePng(actualPath.c_str(), a_iWidth, a_iHeight, frame.data(), nullptr);
        return testing::AssertionFailure() << golden << " is " << w << "x" << h << ", the frame " << a_iWidth << "x"
                                           << a_iHeight << "; the frame is in " << actualPath;
    }
    std::vector<uint8_t> diff(frame.size());
    int iWrong = 0, iWorst = 0, iFirstX = -1, iFirstY = -1;
    for (size_t p = 0; p < frame.size(); p += 4) {
        bool bWrong = false;
        for (size_t c = 0; c < 4; ++c) {
            int d = std::abs(int(frame[p + c]) - int(expected[p + c]));
            // Alpha is forced opaque so that the difference picture can be seen; an alpha
            // difference still counts below. In the other channels a difference of 5 shows as 40,
            // and 32 or more saturates at 255.
            diff[p + c] = c == 3 ? 255 : uint8_t(d * 8 > 255 ? 255 : d * 8);
            if (d > iWorst) iWorst = d;
            // A difference equal to the tolerance passes, and a pixel counts once however many of
            // its channels are off.
            bWrong = bWrong || d > a_iTolerance;
        }
        // The count rises for every wrong pixel, but only the first sets the position: at width
        // 100, byte offset 1000 is pixel 250, so x 50, y 2.
        if (bWrong && iWrong++ == 0) {
            iFirstX = int(p / 4) % a_iWidth;
            iFirstY = int(p / 4) / a_iWidth;
        }
    }
    if (!iWrong) return testing::AssertionSuccess();
    if (iWrong <= a_iAllowedPixels)
        return testing::AssertionSuccess() << iWrong << " pixels differ by more than " << a_iTolerance << " (at most "
                                           << a_iAllowedPixels << " may)";
    platform::WritePng(actualPath.c_str(), a_iWidth, a_iHeight, frame.data(), nullptr);
    platform::WritePng(diffPath.c_str(), a_iWidth, a_iHeight, diff.data(), nullptr);
    return testing::AssertionFailure() << iWrong << " pixels differ from " << golden << " by more than " << a_iTolerance
                                       << " (worst " << iWorst << ", first at " << iFirstX << "," << iFirstY
                                       << " from the top left; " << a_iAllowedPixels << " may); frame " << actualPath
                                       << ", difference " << diffPath;
}

}  // namespace testsupport
