#pragma once
// Byte patterns and whole-file reads and writes for the file and stream tests.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testfiles {

// Deterministic bytes that differ from block to block.
inline std::vector<uint8_t> Pattern(size_t a_Size, uint32_t a_ui32Seed = 7) {
    std::vector<uint8_t> bytes(a_Size);
    uint32_t x = a_ui32Seed;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

using testdata::WriteFile;

inline std::vector<uint8_t> ReadFile(const std::string& a_Path) {
    std::ifstream in(a_Path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testfiles
