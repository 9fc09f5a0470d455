#pragma once
// PNG pictures on disk: red, green, blue, alpha bytes, rows top first.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Pictures larger than this on a side are refused when read.
constexpr int32_t kPngMaxSide = 16384;

// False with a "K_Err: ..." message in *error when the file cannot be written.
bool WritePng(const char* path, int32_t width, int32_t height, const uint8_t* rgba, std::string* error);
// False with a "K_Err: ..." message when the file is missing, is not a PNG, or is too large;
// any PNG layout is converted to RGBA.
bool ReadPng(const char* path, int32_t* width, int32_t* height, std::vector<uint8_t>* rgba, std::string* error);

}  // namespace platform
