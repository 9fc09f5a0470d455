#pragma once
// The player's settings as the save file holds them: 96 bytes, little-endian, stored
// unchanged after the 32-bit language in the settings part. In memory the block is a
// record; it reaches the file only through Write and Read, field by field.
#include <cstdint>

class CKStream;

struct SSettingsBlock {
    static constexpr uint32_t kSize = 96;
    static constexpr uint32_t kGuidSize = 16;
    static constexpr int32_t kSpeakerCount = 6;
    static constexpr int32_t kAspectCount = 4;

    int32_t m_i32Language = 0;          // 0
    uint8_t m_bSequenceTexts = 1;       // 4 (then 3 bytes of padding)
    int32_t m_i32SpeakerIndex = 0;      // 8, 0 to 5
    int32_t m_i32AspectIndex = 0;       // 12, 0 to 3
    float m_fEffectsVolume = 0.5f;      // 16
    float m_fSpeechVolume = 0.8f;       // 20
    float m_fMusicVolume = 0.5f;        // 24
    uint8_t m_bVibration = 0;           // 28
    uint8_t m_bFlag29 = 0;              // 29
    uint8_t m_bFlag30 = 0;              // 30 (then 1 byte of padding)
    int32_t m_i32ScreenOffsetX = 0;     // 32
    int32_t m_i32ScreenOffsetY = 0;     // 36
    uint8_t m_bQuietAutosave = 1;       // 40 (then 3 bytes of padding)
    float m_fGamma = 0.5f;              // 44, 0 to 1
    int32_t m_i32Width = 0;             // 48
    int32_t m_i32Height = 0;            // 52
    int32_t m_i32Depth = 0;             // 56
    int32_t m_i32MultiSample = 0;       // 60
    uint8_t m_aaui8PadGuid[2][kGuidSize] = {};  // 64 and 80

    // The 96 bytes, padding zero.
    void Write(uint8_t* a_pOut) const;
    // Takes the 96 bytes as they stand.
    void Read(const uint8_t* a_pIn);
    void Write(CKStream* a_pStream) const;
    // False, and the block unchanged, when the stream does not hold 96 bytes.
    bool Read(CKStream* a_pStream);
    // Whether what the block holds can be put in force: indexes in their tables, volumes
    // and gamma between 0 and 1 (a damaged block is refused rather than applied).
    bool IsSane() const;
};
