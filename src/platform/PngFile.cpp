#include "platform/PngFile.h"

#include <png.h>

#include <cstring>

namespace platform {

namespace {

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = "K_Err: " + text;
    return false;
}

}  // namespace

bool WritePng(const char* path, int32_t width, int32_t height, const uint8_t* rgba, std::string* error) {
    if (!path || !rgba || width <= 0 || height <= 0) return Fail(error, "no picture to write");
    png_image image;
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
    if (image.width == 0 || image.height == 0 || image.width > png_uint_32(kPngMaxSide) ||
        image.height > png_uint_32(kPngMaxSide)) {
        std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
        png_image_free(&image);
        return Fail(error, std::string(path) + " is " + size + ", outside 1 to " + std::to_string(kPngMaxSide));
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return Fail(error, std::string("cannot read ") + path + ": " + message);
    }
    *width = int32_t(image.width);
    *height = int32_t(image.height);
    rgba->swap(pixels);
    return true;
}

}  // namespace platform
