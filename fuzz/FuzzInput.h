#pragma once
// One fuzz input holds a level file and a sector file: a 32-bit little-endian length of
// the level file, the level file, then the sector file.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzinput {

inline std::vector<uint8_t> Join(const std::vector<uint8_t>& level, const std::vector<uint8_t>& sector) {
    std::vector<uint8_t> out;
    uint32_t n = static_cast<uint32_t>(level.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), level.begin(), level.end());
    out.insert(out.end(), sector.begin(), sector.end());
    return out;
}

}  // namespace fuzzinput
