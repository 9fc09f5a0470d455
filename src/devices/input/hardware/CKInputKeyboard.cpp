/*
 * Turns key events into three arrays of key values, indexed by key number. ApplyKeyMessage writes
 * the message values as events arrive, from the input layer inside Poll or from the window through
 * OnKeyMessage; Poll then moves the current values to the previous ones and takes the message
 * values as current. Two tables built at compile time translate between key numbers and virtual
 * keys, and the glyph lookups start from the virtual key. Init comes before Create, since it
 * clears the input layer pointer that Create sets.
 */
#include "devices/input/hardware/CKInputKeyboard.h"

#include <array>
#include <cstring>

#include "core/runtime/CApplicationRecord.h"
#include "platform/Input.h"
#include "platform/Platform.h"
#include "platform/Window.h"

namespace {

using namespace platform;

constexpr uint32_t kRightShiftScanCode = 0x36;

// Key index to virtual key; 0 where the key has none.
constexpr std::array<uint32_t, CKInputKeyboardBase::kKeyCount> MakeKeyTable() {
    std::array<uint32_t, CKInputKeyboardBase::kKeyCount> a{};
    a[0] = VKEY_ESCAPE;
    // Keys follow the top row, not the digits' values: keys 1 to 9 are 1 to 9, and 0 comes after
    // them as key 10.
    for (uint32_t i = 1; i <= 9; ++i) a[i] = VKEY_0 + i;
    a[10] = VKEY_0;
    a[11] = VKEY_OEM_MINUS;
    a[13] = VKEY_BACK;
    a[14] = VKEY_TAB;
    // A letter's virtual key is its capital's character code, so the characters serve as they are.
    // The loop bounds leave out each string's closing zero.
    const char szTop[] = "QWERTYUIOP", szMiddle[] = "ASDFGHJKL", szBottom[] = "ZXCVBNM";
    for (uint32_t i = 0; i < 10; ++i) a[15 + i] = static_cast<uint32_t>(szTop[i]);
    for (uint32_t i = 0; i < 9; ++i) a[29 + i] = static_cast<uint32_t>(szMiddle[i]);
    for (uint32_t i = 0; i < 7; ++i) a[43 + i] = static_cast<uint32_t>(szBottom[i]);
    a[26] = VKEY_OEM_PLUS;
    a[27] = VKEY_RETURN;
    a[28] = VKEY_LCONTROL;
    a[38] = VKEY_OEM_1;
    a[39] = VKEY_OEM_7;
    a[40] = VKEY_OEM_3;
    a[41] = VKEY_LSHIFT;
    a[50] = VKEY_OEM_COMMA;
    a[51] = VKEY_OEM_PERIOD;
    a[52] = VKEY_OEM_2;
    a[53] = VKEY_RSHIFT;
    a[54] = VKEY_MULTIPLY;
    a[55] = VKEY_LMENU;
    a[56] = VKEY_SPACE;
    a[57] = VKEY_CAPITAL;
    // The function keys lie in two runs: F1 to F10 at 58 to 67 here, F11 to F15 at 84 to 88 below.
    for (uint32_t i = 0; i < 10; ++i) a[58 + i] = VKEY_F1 + i;
    a[68] = VKEY_NUMLOCK;
    a[69] = VKEY_SCROLL;
    a[70] = VKEY_NUMPAD0 + 7;
    a[71] = VKEY_NUMPAD0 + 8;
    a[72] = VKEY_NUMPAD0 + 9;
    a[73] = VKEY_SUBTRACT;
    a[74] = VKEY_NUMPAD0 + 4;
    a[75] = VKEY_NUMPAD0 + 5;
    a[76] = VKEY_NUMPAD0 + 6;
    a[77] = VKEY_ADD;
    a[78] = VKEY_NUMPAD0 + 1;
    a[79] = VKEY_NUMPAD0 + 2;
    a[80] = VKEY_NUMPAD0 + 3;
    a[81] = VKEY_NUMPAD0;
    a[82] = VKEY_DECIMAL;
    a[83] = VKEY_OEM_102;
    for (uint32_t i = 0; i < 5; ++i) a[84 + i] = VKEY_F1 + 10 + i;
    a[89] = VKEY_KANA;
    a[90] = VKEY_OEM_8;
    a[91] = VKEY_OEM_6;
    a[92] = VKEY_OEM_5;
    a[93] = VKEY_OEM_4;
    a[100] = VKEY_KANJI;
    a[105] = VKEY_EXECUTE;  // stands for the numeric-pad Enter
    a[106] = VKEY_RCONTROL;
    a[115] = VKEY_DIVIDE;
    a[117] = VKEY_RMENU;
    a[118] = VKEY_PAUSE;
    a[119] = VKEY_HOME;
    a[120] = VKEY_UP;
    a[121] = VKEY_PRIOR;
    a[122] = VKEY_LEFT;
    a[123] = VKEY_RIGHT;
    a[124] = VKEY_END;
    a[125] = VKEY_DOWN;
    a[126] = VKEY_NEXT;
    a[127] = VKEY_INSERT;
    a[128] = VKEY_DELETE;
    a[129] = VKEY_LWIN;
    a[130] = VKEY_RWIN;
    a[131] = VKEY_APPS;
    return a;
}

constexpr std::array<uint32_t, CKInputKeyboardBase::kKeyCount> kKeyVirtualKeys = MakeKeyTable();

constexpr std::array<uint8_t, 256> MakeVirtualKeyTable() {
    std::array<uint8_t, 256> a{};
    for (uint8_t& ui8Key : a) ui8Key = CKInputKeyboard::kNoKey;
    // Keys without a virtual key are skipped; otherwise they would all claim entry 0.
    for (uint32_t i = 0; i < CKInputKeyboardBase::kKeyCount; ++i)
        if (kKeyVirtualKeys[i]) a[kKeyVirtualKeys[i]] = static_cast<uint8_t>(i);
    return a;
}

constexpr std::array<uint8_t, 256> kVirtualKeyKeys = MakeVirtualKeyTable();

}  // namespace

CKInputKeyboard::CKInputKeyboard()
    : m_pInput(nullptr), m_pWindow(nullptr), m_ui8ShiftDown(0), m_ui8ControlDown(0), m_ui8AltDown(0),
      m_aui8PressedSincePoll{} {}

uint32_t CKInputKeyboard::GetKeyVirtualKey(uint8_t a_ui8Key) {
    return a_ui8Key < kKeyCount ? kKeyVirtualKeys[a_ui8Key] : 0;
}

uint8_t CKInputKeyboard::GetVirtualKeyKey(uint32_t a_ui32VirtualKey) {
    return a_ui32VirtualKey < kVirtualKeyKeys.size() ? kVirtualKeyKeys[a_ui32VirtualKey] : kNoKey;
}

// Leaves the keyboard without an input layer, so until Create finds one the keys come through
// OnKeyMessage.
int CKInputKeyboard::Init(CApplicationRecord* a_pApplication) {
    m_bCreated = 0;
    for (int32_t& i32Label : m_ai32Labels) i32Label = -1;
    std::memset(m_aui8MessageValues, 0, kKeyCount);
    std::memset(m_aui8CurrentValues, 0, kKeyCount);
    std::memset(m_aui8PreviousValues, 0, kKeyCount);
    std::memset(m_aui8PressedSincePoll, 0, kKeyCount);
    m_ui8ShiftDown = m_ui8ControlDown = m_ui8AltDown = 0;
    m_pInput = nullptr;
    m_pWindow = a_pApplication ? a_pApplication->m_pWindow : nullptr;
    return 1;
}

// Succeeds even when the platform has no input layer: m_pInput is then null and OnKeyMessage keeps
// feeding the keys.
int CKInputKeyboard::Create() {
    // No device of its own: the input layer hands over the key events and tells whether
    // the window has the focus.
    m_pInput = platform::Platform::Get().input;
    std::memset(m_aui8CurrentValues, 0, kKeyCount);
    m_bCreated = 1;
    return 1;
}

int CKInputKeyboard::Poll() {
    if (m_pInput) {
        platform::KeyEvent key;
        while (m_pInput->TakeKey(&key)) ApplyKeyMessage(key.virtualKey, key.flags, key.down ? 1 : 0);
    }
    // Without an input layer there is no focus to ask about, and the keyboard counts as focused.
    if (!m_pInput || m_pInput->HasFocus()) {
        // Alt-graph arrives as left control with right alt: only right alt is meant.
        if (m_aui8MessageValues[kLeftControl] && m_aui8MessageValues[kRightAlt])
            m_aui8MessageValues[kLeftControl] = m_aui8PressedSincePoll[kLeftControl] = 0;
        // Must come before the loop below overwrites the current values, or no change between two
        // frames could be seen.
        std::memcpy(m_aui8PreviousValues, m_aui8CurrentValues, kKeyCount);
        // A key pressed and released between two polls has message value 0 but its pressed mark
        // set: it reads 255 now and 0 at the next poll.
        for (uint32_t i = 0; i < kKeyCount; ++i)
            m_aui8CurrentValues[i] = m_aui8PressedSincePoll[i] ? 255 : m_aui8MessageValues[i];
    } else {
        // Both arrays are cleared, so losing the focus does not look like a release of the held
        // keys. The message values are kept and go on following the events.
        std::memset(m_aui8CurrentValues, 0, kKeyCount);
        std::memset(m_aui8PreviousValues, 0, kKeyCount);
    }
    // Cleared in both cases, so a tap made without the focus does not turn up once it returns.
    std::memset(m_aui8PressedSincePoll, 0, kKeyCount);
    return 1;
}

// Keeps one bit per side in a_rDown and rewrites both keys from it. With left held (1), pressing
// right gives 3 and both keys read 255; releasing left then gives 2, and only the right key stays
// down.
void CKInputKeyboard::RefreshSides(uint8_t& a_rDown, uint8_t a_ui8Side, bool a_bDown, uint8_t a_ui8LeftKey,
                                   uint8_t a_ui8RightKey) {
    a_rDown = static_cast<uint8_t>(a_bDown ? a_rDown | a_ui8Side : a_rDown & ~a_ui8Side);
    if (a_bDown) m_aui8PressedSincePoll[a_ui8Side == SIDE_RIGHT ? a_ui8RightKey : a_ui8LeftKey] = 1;
    m_aui8MessageValues[a_ui8RightKey] = (a_rDown & SIDE_RIGHT) ? 255 : 0;
    m_aui8MessageValues[a_ui8LeftKey] = (a_rDown & SIDE_LEFT) ? 255 : 0;
}

void CKInputKeyboard::OnKeyMessage(uintptr_t a_wVirtualKey, intptr_t a_lFlags, int a_iDown) {
    // The input layer's events carry the same presses with every key of the table and the
    // extended bit; the window's messages would count them twice.
    if (m_pInput) return;
    ApplyKeyMessage(a_wVirtualKey, static_cast<uint32_t>(a_lFlags), a_iDown);
}

void CKInputKeyboard::ApplyKeyMessage(uintptr_t a_wVirtualKey, uint32_t a_ui32Flags, int a_iDown) {
    // Only 1 is a press; any other value releases the key.
    const uint8_t ui8Value = a_iDown == 1 ? 255 : 0;
    const bool bDown = ui8Value != 0;
    const bool bExtended = (a_ui32Flags & kKeyExtended) != 0;
    uint8_t ui8Key = kNoKey;
    switch (a_wVirtualKey) {
        // Both Enter keys send the same virtual key; the extended bit marks the one on the numeric
        // pad.
        case VKEY_RETURN: ui8Key = bExtended ? kPadEnter : kEnter; break;
        // A modifier named without its side: the scan code tells the shift keys apart, the
        // extended bit the control and alt keys; both keys of the pair are refreshed.
        case VKEY_SHIFT: {
            const bool bRight = ((a_ui32Flags >> kKeyScanShift) & 0xFFu) == kRightShiftScanCode;
            RefreshSides(m_ui8ShiftDown, bRight ? SIDE_RIGHT : SIDE_LEFT, bDown, kLeftShift, kRightShift);
            return;
        }
        case VKEY_CONTROL:
            RefreshSides(m_ui8ControlDown, bExtended ? SIDE_RIGHT : SIDE_LEFT, bDown, kLeftControl, kRightControl);
            return;
        case VKEY_MENU:
            RefreshSides(m_ui8AltDown, bExtended ? SIDE_RIGHT : SIDE_LEFT, bDown, kLeftAlt, kRightAlt);
            return;
        case VKEY_LSHIFT: RefreshSides(m_ui8ShiftDown, SIDE_LEFT, bDown, kLeftShift, kRightShift); return;
        case VKEY_RSHIFT: RefreshSides(m_ui8ShiftDown, SIDE_RIGHT, bDown, kLeftShift, kRightShift); return;
        case VKEY_LCONTROL: RefreshSides(m_ui8ControlDown, SIDE_LEFT, bDown, kLeftControl, kRightControl); return;
        case VKEY_RCONTROL: RefreshSides(m_ui8ControlDown, SIDE_RIGHT, bDown, kLeftControl, kRightControl); return;
        case VKEY_LMENU: RefreshSides(m_ui8AltDown, SIDE_LEFT, bDown, kLeftAlt, kRightAlt); return;
        case VKEY_RMENU: RefreshSides(m_ui8AltDown, SIDE_RIGHT, bDown, kLeftAlt, kRightAlt); return;
        // The key table has no entry for the separator, so without this case it would be dropped;
        // it shares key 52 with VKEY_OEM_2.
        case VKEY_SEPARATOR:
        case VKEY_OEM_2: ui8Key = 52; break;
        // The table gives this virtual key to key 105 only to stand for the numeric-pad Enter,
        // which arrives as VKEY_RETURN. The lookup below would press key 105 for it.
        case VKEY_EXECUTE: return;
        default:
            // Function keys are the game's own shortcuts, never a control.
            if (a_wVirtualKey >= VKEY_F1 && a_wVirtualKey < VKEY_F1 + 15) return;
            ui8Key = GetVirtualKeyKey(static_cast<uint32_t>(a_wVirtualKey));
            break;
    }
    // kNoKey is 255, far past the 144 entries, so it must not reach the writes below.
    if (ui8Key == kNoKey) return;
    m_aui8MessageValues[ui8Key] = ui8Value;
    if (bDown) m_aui8PressedSincePoll[ui8Key] = 1;
}

// A key without a virtual key, such as 12, gets the default glyph.
int CKInputKeyboard::GetKeyGlyphIndex(uint8_t a_ui8Key) {
    const uint32_t ui32VirtualKey = GetKeyVirtualKey(a_ui8Key);
    return ui32VirtualKey ? GetVirtualKeyGlyphIndex(ui32VirtualKey) : kDefaultGlyph;
}

int CKInputKeyboard::GetVirtualKeyGlyphIndex(uint32_t a_ui32VirtualKey) {
    struct Single {
        uint32_t virtualKey;
        int glyph;
    };
    static constexpr Single kSingles[] = {{8, 1},   {9, 2},    {12, 3},   {13, 4},   {16, 5},  {17, 6},  {18, 7},
                                          {19, 8},  {20, 9},   {21, 10},  {23, 13},  {24, 14}, {25, 15}, {144, 118},
                                          {145, 119}, {226, 163}, {229, 166}};
    struct Range {
        uint32_t first, last;
        int offset;
    };
    // Each offset closes the gap left by unused codes, so glyph numbers run on: 57 gives 47 and 65
    // gives 48. A code in neither table falls through to the default glyph.
    static constexpr Range kRanges[] = {{27, 57, -10}, {65, 93, -17},   {96, 135, -18},
                                        {160, 165, -34}, {186, 192, -36}, {219, 223, -62}, {246, 254, -64}};
    for (const Single& single : kSingles)
        if (single.virtualKey == a_ui32VirtualKey) return single.glyph;
    for (const Range& range : kRanges)
        if (a_ui32VirtualKey >= range.first && a_ui32VirtualKey <= range.last)
            return static_cast<int>(a_ui32VirtualKey) + range.offset;
    return kDefaultGlyph;
}
