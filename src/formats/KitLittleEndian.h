#pragma once
// Little-endian values of the kit's streams, decoded from and encoded to bytes one at a time.
#include <bit>
#include <cstdint>

namespace kitfields {

inline uint32_t Le32(const uint8_t* a_p) {
    return uint32_t(a_p[0]) | uint32_t(a_p[1]) << 8 | uint32_t(a_p[2]) << 16 | uint32_t(a_p[3]) << 24;
}
inline uint16_t Le16(const uint8_t* a_p) { return uint16_t(a_p[0] | a_p[1] << 8); }
inline int32_t LeI32(const uint8_t* a_p) { return int32_t(Le32(a_p)); }
// The bits as stored: a NaN keeps its payload.
inline float LeF32(const uint8_t* a_p) { return std::bit_cast<float>(Le32(a_p)); }
inline void PutLe32(uint8_t* a_p, uint32_t a_ui32Value) {
    for (int i = 0; i < 4; ++i) a_p[i] = uint8_t(a_ui32Value >> (8 * i));
}

}  // namespace kitfields
