#pragma once
// An input device as a button prompt pictures its controls: the font code of the control
// bound to a command, and what kind of control it is (an analog one blinks between its
// two pictures, the special ones show their second picture).
#include <cstdint>

struct CKGlyphControl {
    enum EKind : uint8_t { kButton = 0, kAnalog = 1, kSpecialFirst = 2, kSpecialSecond = 3 };

    uint8_t m_ui8Kind = kButton;
    uint8_t m_bLargeIcon = 0;  // the prompt takes its far size
    uint8_t m_bScaled = 0;     // the prompt follows the input service's prompt scale

    bool IsAnalog() const { return m_ui8Kind == kAnalog; }
    bool IsSpecial() const { return m_ui8Kind == kSpecialFirst || m_ui8Kind == kSpecialSecond; }
    bool WantsScaling() const { return m_bScaled != 0; }
};

class CKGlyphDeviceInterface {
public:
    // The code a control without picture shows ('?').
    static constexpr int32_t kNoGlyph = 0x3F;

    virtual ~CKGlyphDeviceInterface() = default;
    // The font code of the control bound to the command (-1: the device's default
    // control), kNoGlyph when none; the control record, or null, in *a_ppControl.
    virtual int32_t GetCommandCode(int32_t a_i32Command, const CKGlyphControl** a_ppControl) = 0;
};
