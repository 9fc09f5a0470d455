/*
 * Declares a read-only record of the game's sizes, texts and resource numbers.
 */
#pragma once
#include <cstdint>

// The static description of the game.
struct CGameDescription {
    // The definition fills the fields by position, so a new field must take the same place in
    // both.
    uint32_t m_ui32LevelCount;         // 12: profile records per slot
    uint32_t m_ui32FirstBlockSize;     // 12288
    uint32_t m_ui32SecondBlockSize;    // 3072
    uint32_t m_ui32ProfileRecordSize;  // 6144
    const char* m_szTitle;
    const char* m_szPublisher;
    const char* m_szShortName;
    const char* m_szPlatformProjectId;
    const char* m_szProjectId;
    const char* m_szVersion;
    uint32_t m_ui32IconResource;
    uint32_t m_ui32FailureTextResource;
    uint32_t m_ui32FailureCaptionResource;
    uint32_t m_ui32TitleResource;

    static const CGameDescription& Get();
};
