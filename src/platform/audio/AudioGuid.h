#pragma once
// The audio kit's 16-byte identifiers: a u32, two u16 and eight bytes.
#include <cstdint>

struct AudioGuid {
    uint32_t m_ui32Data1 = 0;
    uint16_t m_ui16Data2 = 0;
    uint16_t m_ui16Data3 = 0;
    uint8_t m_aui8Data4[8] = {};

    bool operator==(const AudioGuid&) const = default;
};

constexpr uint32_t kAudioGuidSize = 16;
