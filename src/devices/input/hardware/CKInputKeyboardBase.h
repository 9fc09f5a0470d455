#pragma once
// What the input manager asks of a keyboard, and its 144 keys: the values the key
// messages wrote, and the current and previous values the bindings read.
#include <cstdint>

class CApplicationRecord;

class CKInputKeyboardBase {
public:
    static constexpr uint8_t kKeyCount = 144;

    CKInputKeyboardBase();
    virtual ~CKInputKeyboardBase() = default;
    virtual int Init(CApplicationRecord* a_pApplication) = 0;
    virtual int Shutdown() { return 1; }
    virtual int Create() = 0;
    virtual int Poll() = 0;
    virtual void OnKeyMessage(uintptr_t a_wVirtualKey, intptr_t a_lFlags, int a_iDown) {
        (void)a_wVirtualKey, (void)a_lFlags, (void)a_iDown;
    }
    virtual int GetKeyGlyphIndex(uint8_t a_ui8Key) { (void)a_ui8Key; return -1; }
    virtual int GetVirtualKeyGlyphIndex(uint32_t a_ui32VirtualKey) { (void)a_ui32VirtualKey; return -1; }
    // The key is held this frame (false for a key past the table).
    bool IsKeyDown(uint8_t a_ui8Key) const { return a_ui8Key < kKeyCount && m_aui8CurrentValues[a_ui8Key] != 0; }

    uint8_t m_bCreated;
    uint8_t m_aui8MessageValues[kKeyCount];
    uint8_t m_aui8CurrentValues[kKeyCount];
    uint8_t m_aui8PreviousValues[kKeyCount];
    int32_t m_ai32Labels[kKeyCount];
};
