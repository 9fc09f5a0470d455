// Writes the PNG fuzzer's first inputs: small pictures of every colour type and depth
// built by hand, and one written by the encoder (compressed, filtered rows).
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMain.h"
#include "platform/PngFile.h"
#include "writers/platform/ByteWriter.h"
#include "writers/platform/PngBytes.h"

using namespace testdata;

namespace {

// Rows of a picture whose pixels take a_BytesPerRow bytes each row: filter 0, a ramp.
std::vector<uint8_t> Rows(uint32_t a_ui32Height, size_t a_BytesPerRow) {
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < a_ui32Height; ++y) {
        rows.push_back(0);
        for (size_t x = 0; x < a_BytesPerRow; ++x) rows.push_back(static_cast<uint8_t>(x * 7 + y * 13));
    }
    return rows;
}

}  // namespace

bool WriteSeeds(const std::string& folder) {
    std::vector<uint8_t> pixels(4 * 3 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 11);
    std::string error;
    return WriteFile(folder + "/rgba", PngRgba(4, 3, pixels)) &&
           WriteFile(folder + "/grey", PngBytes(5, 2, 8, 0, Rows(2, 5))) &&
           WriteFile(folder + "/grey1", PngBytes(9, 2, 1, 0, Rows(2, 2))) &&
           WriteFile(folder + "/rgb", PngBytes(3, 3, 8, 2, Rows(3, 9))) &&
           WriteFile(folder + "/grey-alpha", PngBytes(2, 2, 8, 4, Rows(2, 4))) &&
           WriteFile(folder + "/rgba16", PngBytes(2, 2, 16, 6, Rows(2, 16))) &&
           platform::WritePng((folder + "/written").c_str(), 4, 3, pixels.data(), &error);
}
