#pragma once
// PNG pictures on disk and in memory: red, green, blue, alpha bytes, rows top first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Pictures larger than this on a side, or with more pixels than the budget, are refused
// when read.
constexpr int32_t kPngMaxSide = 16384;
constexpr uint64_t kPngMaxPixels = uint64_t(64) * 1024 * 1024;

// False with a "K_Err: ..." message in *error when the file cannot be written.
bool WritePng(const char* path, int32_t width, int32_t height, const uint8_t* rgba, std::string* error);
// False with a "K_Err: ..." message when the file is missing, is not a PNG, is cut short or
// is too large; any PNG layout is converted to RGBA. Nothing is changed on failure.
bool ReadPng(const char* path, int32_t* width, int32_t* height, std::vector<uint8_t>* rgba, std::string* error);
// The same over bytes in memory; maxPixels lowers the pixel budget (never raises it).
bool ReadPngMemory(const uint8_t* data, size_t size, int32_t* width, int32_t* height, std::vector<uint8_t>* rgba,
                   std::string* error, uint64_t maxPixels = kPngMaxPixels);

}  // namespace platform
