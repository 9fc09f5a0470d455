#pragma once
// The one application record: window, size, colours, flags and the game's names.
#include <cstdint>

#include "core/io/CUniqueId.h"

struct CColor;

class CApplicationRecord {
public:
    void* m_pWindow;
    int32_t m_i32Width;
    int32_t m_i32Height;
    uint32_t m_ui32Depth;
    uint8_t m_aui8BackColor[4];  // red, green, blue, alpha
    uint8_t m_bFullScreen;
    uint8_t m_bMenuFlag;         // set by the command-line pass, read by the game's menus
    void* m_pInstance;
    char m_szClassName[40];
    char m_szTitle[50];
    char m_szPublisher[40];
    char m_szShortName[20];
    char m_szPlatformProjectId[22];
    CUniqueId m_GameStateId;
    int32_t m_i32GameStateIndex;  // -1 = none
    uint8_t m_bPerformanceAnalysis;
    uint8_t m_bRelaunch;

    // Back to the state before the entry runs: empty texts, zero numbers, index -1.
    void Reset();
};

CApplicationRecord* GetApplicationRecord();
