#pragma once
// The kit's matrix: three axes and a position, each padded to 16 bytes, and the type bits.
#include <cstdint>

struct KitMatrix {
    float m_afRight[3] = {1, 0, 0};
    uint32_t m_ui32Flags = 0;  // bit 0 normal, bit 1 orthogonal
    float m_afUp[3] = {0, 1, 0};
    uint32_t m_ui32Pad1 = 0;
    float m_afAt[3] = {0, 0, 1};
    uint32_t m_ui32Pad2 = 0;
    float m_afPos[3] = {0, 0, 0};
    uint32_t m_ui32Pad3 = 0;
};
