#pragma once
// One running vibration request; the input manager keeps a fixed pool of them.
#include <cstdint>

struct CKVibrationNode {
    static constexpr float kNoEnd = -1.0f;
    CKVibrationNode* m_pNext = nullptr;
    void* m_pOwner = nullptr;
    uint8_t m_ui8Key = 0;
    uint8_t m_ui8Player = 0;
    uint8_t m_ui8Motor = 0;
    uint8_t m_ui8Strength = 0;
    float m_fDuration = kNoEnd;
    float m_fEndTime = kNoEnd;
};
