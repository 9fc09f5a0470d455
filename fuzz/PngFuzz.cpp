// Reads arbitrary bytes as a PNG picture from memory: anything that is not a whole
// picture within the limits is refused with a message, and a picture that is read has
// exactly its pixels' bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/PngFile.h"

namespace {

// A lower budget than the reader's own, so one input costs little to decode.
constexpr uint64_t kMaxPixels = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    int32_t i32Width = -1, i32Height = -1;
    std::vector<uint8_t> rgba;
    std::string error;
    if (platform::ReadPngMemory(a_pData, a_Size, &i32Width, &i32Height, &rgba, &error, kMaxPixels)) {
        if (i32Width <= 0 || i32Height <= 0 || uint64_t(i32Width) * uint64_t(i32Height) > kMaxPixels ||
            rgba.size() != size_t(i32Width) * size_t(i32Height) * 4)
            std::abort();
    } else if (error.rfind("K_Err: ", 0) != 0 || i32Width != -1 || !rgba.empty()) {
        std::abort();
    }
    return 0;
}
