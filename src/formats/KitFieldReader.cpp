#include "formats/KitFieldReader.h"

#include <bit>
#include <cstring>

namespace kitfields {

// Arrays of one plain number type: on a little-endian host the stored bytes already are
// the values, element by element, so one copy decodes them.
void DecodeU32s(uint32_t* a_pOut, const uint8_t* a_p, size_t a_Count) {
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(a_pOut, a_p, a_Count * 4);
    else
        for (size_t i = 0; i < a_Count; ++i) a_pOut[i] = Le32(a_p + 4 * i);
}

void DecodeF32s(float* a_pOut, const uint8_t* a_p, size_t a_Count) {
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(a_pOut, a_p, a_Count * 4);
    else
        for (size_t i = 0; i < a_Count; ++i) a_pOut[i] = LeF32(a_p + 4 * i);
}

void DecodeU16s(uint16_t* a_pOut, const uint8_t* a_p, size_t a_Count) {
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(a_pOut, a_p, a_Count * 2);
    else
        for (size_t i = 0; i < a_Count; ++i) a_pOut[i] = Le16(a_p + 2 * i);
}

}  // namespace kitfields
