#pragma once
// Little-endian values of the kit's streams, decoded from and encoded to bytes one at a time.
#include <bit>
#include <cstdint>
#include <cstring>

// Loops that decode long arrays are built twice on x86-64: as they are and, in a function
// marked KIT_AVX2 that inlines the same loop, for AVX2; HasAvx2() chooses at run time.
#if defined(__x86_64__)
#define KIT_AVX2 __attribute__((target("avx2")))
#define KIT_HAVE_AVX2_BUILD 1
#else
#define KIT_AVX2
#define KIT_HAVE_AVX2_BUILD 0
#endif
#define KIT_LOOP_BODY [[gnu::always_inline]] inline

namespace kitfields {

// Whether the processor runs AVX2 (asked once).
inline bool HasAvx2() {
#if KIT_HAVE_AVX2_BUILD
    static const bool s_bAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return s_bAvx2;
#else
    return false;
#endif
}

// One load of the field's bytes (one check under the address sanitizer, not four),
// swapped on a big-endian host.
inline uint32_t Le32(const uint8_t* a_p) {
    uint32_t ui32Value;
    std::memcpy(&ui32Value, a_p, sizeof(ui32Value));
    if constexpr (std::endian::native == std::endian::big) ui32Value = __builtin_bswap32(ui32Value);
    return ui32Value;
}
inline uint16_t Le16(const uint8_t* a_p) {
    uint16_t ui16Value;
    std::memcpy(&ui16Value, a_p, sizeof(ui16Value));
    if constexpr (std::endian::native == std::endian::big) ui16Value = __builtin_bswap16(ui16Value);
    return ui16Value;
}
inline int32_t LeI32(const uint8_t* a_p) { return int32_t(Le32(a_p)); }
// The bits as stored: a NaN keeps its payload.
inline float LeF32(const uint8_t* a_p) { return std::bit_cast<float>(Le32(a_p)); }
inline void PutLe32(uint8_t* a_p, uint32_t a_ui32Value) {
    for (int i = 0; i < 4; ++i) a_p[i] = uint8_t(a_ui32Value >> (8 * i));
}

}  // namespace kitfields
