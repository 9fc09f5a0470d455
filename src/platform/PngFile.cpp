/*
 * Reads and writes RGBA pictures through libpng's simplified png_image interface. Both readers let
 * libpng parse the header, then pass the image to FinishRead, which applies the size limits before
 * it allocates pixels and decodes. Width, height and pixels reach the caller only after a full
 * decode, so a failed read leaves them as they were. Failures go through Fail, which fills the
 * optional message and returns false.
 */
#include "platform/PngFile.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// Deflate turns one byte into at most 1032: a picture whose pixels, at one bit each, need
// more than that from the bytes there are is cut short, and is refused before its pixels
// are allocated.
constexpr uint64_t kDeflateMaxRatio = 1032;

// Returning false lets a caller report and leave in one statement; error may be null when the text
// is not wanted.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = "K_Err: " + text;
    return false;
}

// Checks the header that png_image_begin_read_* filled in, then decodes into RGBA.
// Frees the image in every case.
bool FinishRead(png_image* image, const std::string& name, uint64_t available, uint64_t maxPixels, int32_t* width,
                int32_t* height, std::vector<uint8_t>* rgba, std::string* error) {
    std::string size = std::to_string(image->width) + "x" + std::to_string(image->height);
    // Widened before multiplying, since the product of two 32-bit sides can overflow: 65536 x
    // 65536 would wrap to 0.
    uint64_t pixels = uint64_t(image->width) * image->height;
    std::string refusal;
    // Sides first, then the pixel budget, then the cut-short test. For the last, 1000 x 1000 needs
    // at least 125000 bytes at one bit a pixel: 121 source bytes inflate to at most 124872 and are
    // refused, while 122 give 125904 and pass.
    if (image->width == 0 || image->height == 0 || image->width > png_uint_32(kPngMaxSide) ||
        image->height > png_uint_32(kPngMaxSide))
        refusal = name + " is " + size + ", outside 1 to " + std::to_string(kPngMaxSide);
    else if (pixels > std::min(maxPixels, kPngMaxPixels))
        refusal = name + " is " + size + ", more than " + std::to_string(std::min(maxPixels, kPngMaxPixels)) + " pixels";
    else if ((pixels + 7) / 8 > available * kDeflateMaxRatio)
        refusal = name + " is cut short: " + size + " pixels cannot come from " + std::to_string(available) + " bytes";
    if (!refusal.empty()) {
        png_image_free(image);
        return Fail(error, refusal);
    }
    // Set before PNG_IMAGE_SIZE, which counts bytes by this format: four for each pixel.
    image->format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(*image));
    if (!png_image_finish_read(image, nullptr, out.data(), 0, nullptr)) {
        std::string message = image->message;
        png_image_free(image);
        return Fail(error, "cannot read " + name + ": " + message);
    }
    *width = int32_t(image->width);
    *height = int32_t(image->height);
    // The last step, once nothing can fail; it replaces whatever the vector held without copying
    // the pixels.
    rgba->swap(out);
    return true;
}

}  // namespace

bool WritePng(const char* path, int32_t width, int32_t height, const uint8_t* rgba, std::string* error) {
    if (!path || !rgba || width <= 0 || height <= 0) return Fail(error, "no picture to write");
    png_image image;
    // libpng wants the structure zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path, 0, rgba, 0, nullptr))
        return Fail(error, std::string("cannot write ") + path + ": " + image.message);
    return true;
}

bool ReadPng(const char* path, int32_t* width, int32_t* height, std::vector<uint8_t>* rgba, std::string* error) {
    if (!path || !width || !height || !rgba) return Fail(error, "nowhere to read a picture into");
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return Fail(error, std::string("cannot read ") + path + ": " + image.message);
    std::error_code failed;
    uint64_t available = std::filesystem::file_size(path, failed);
    // The largest value whose product with the ratio still fits in 64 bits, so the test in
    // FinishRead cannot overflow.
    if (failed) available = UINT64_MAX / kDeflateMaxRatio;  // the decoder still stops at the end
    return FinishRead(&image, path, available, kPngMaxPixels, width, height, rgba, error);
}

bool ReadPngMemory(const uint8_t* data, size_t size, int32_t* width, int32_t* height, std::vector<uint8_t>* rgba,
                   std::string* error, uint64_t maxPixels) {
    if (!width || !height || !rgba) return Fail(error, "nowhere to read a picture into");
    if (!data || size == 0) return Fail(error, "no picture bytes to read");
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return Fail(error, std::string("cannot read a picture in memory: ") + image.message);
    return FinishRead(&image, "the picture in memory", size, maxPixels, width, height, rgba, error);
}

}  // namespace platform
