#pragma once
// What the input manager asks of a mouse, and the 14 controls it shares with the
// bindings (a current and a previous value each) and their labels.
#include <cstdint>

class CApplicationRecord;
class CKTimer;

class CKInputMouseBase {
public:
    static constexpr uint8_t kControlCount = 14;

    CKInputMouseBase();
    virtual ~CKInputMouseBase() = default;
    virtual int Init(CApplicationRecord* a_pApplication) = 0;
    virtual int Shutdown() = 0;
    virtual int Create() = 0;
    virtual int Poll() = 0;

    uint8_t m_bCreated;
    uint8_t m_aui8CurrentValues[kControlCount];
    uint8_t m_aui8PreviousValues[kControlCount];
    int32_t m_ai32Labels[kControlCount];
    // 0..1 inside the game window; -1 outside or without focus.
    float m_fCursorX;
    float m_fCursorY;
};
