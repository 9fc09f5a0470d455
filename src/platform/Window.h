#pragma once
// The window, its messages and its procedure.
#include <cstddef>
#include <cstdint>

namespace platform {

// The window procedure's message numbers (our own values).
enum EWindowMessage : uint32_t {
    WM_NULL = 0,
    WM_SIZE,
    WM_ACTIVATEAPP,
    WM_CLOSE,
    WM_DISPLAYCHANGE,
    WM_KEYDOWN,
    WM_KEYUP,
    WM_SYSKEYDOWN,
    WM_SYSKEYUP,
    WM_SYSCOMMAND,
    WM_MOUSEMOVE,
    WM_LBUTTONDOWN,
    WM_LBUTTONUP,
    WM_RBUTTONDOWN,
    WM_RBUTTONUP,
    WM_MOUSEWHEEL,
    WM_SIZING,
    WM_QUIT,
    WM_USER = 0x400,
};

// WM_SYSCOMMAND codes in wParam.
enum ESysCommand : uint32_t {
    SC_SCREENSAVE = 1,
    SC_OTHER = 2,
};

// Virtual key codes carried in wParam of the key messages and in the input layer's key
// events: the values of the window procedure's virtual-key table.
enum EVirtualKey : uint32_t {
    VKEY_NONE = 0,
    // clang-format off
    // Editing and lock keys.
    VKEY_BACK = 0x08, VKEY_TAB = 0x09, VKEY_CLEAR = 0x0C, VKEY_RETURN = 0x0D, VKEY_PAUSE = 0x13,
    VKEY_CAPITAL = 0x14, VKEY_KANA = 0x15, VKEY_KANJI = 0x19, VKEY_ESCAPE = 0x1B, VKEY_SPACE = 0x20,
    // Either shift, control or alt key; the key events of the input layer name the side.
    VKEY_SHIFT = 0x10, VKEY_CONTROL = 0x11, VKEY_MENU = 0x12,
    // The navigation block.
    VKEY_PRIOR = 0x21, VKEY_NEXT = 0x22, VKEY_END = 0x23, VKEY_HOME = 0x24,
    VKEY_LEFT = 0x25, VKEY_UP = 0x26, VKEY_RIGHT = 0x27, VKEY_DOWN = 0x28,
    VKEY_EXECUTE = 0x2B, VKEY_SNAPSHOT = 0x2C, VKEY_INSERT = 0x2D, VKEY_DELETE = 0x2E,
    VKEY_0 = 0x30,  // '0'..'9' follow
    VKEY_A = 0x41,  // 'A'..'Z' follow
    VKEY_LWIN = 0x5B, VKEY_RWIN = 0x5C, VKEY_APPS = 0x5D,
    // The numeric keypad: NUMPAD0..NUMPAD9 follow the first.
    VKEY_NUMPAD0 = 0x60, VKEY_MULTIPLY = 0x6A, VKEY_ADD = 0x6B, VKEY_SEPARATOR = 0x6C,
    VKEY_SUBTRACT = 0x6D, VKEY_DECIMAL = 0x6E, VKEY_DIVIDE = 0x6F, VKEY_NUMLOCK = 0x90,
    VKEY_F1 = 0x70,  // F1..F24 follow
    VKEY_SCROLL = 0x91,
    // Modifiers by side.
    VKEY_LSHIFT = 0xA0, VKEY_RSHIFT = 0xA1, VKEY_LCONTROL = 0xA2, VKEY_RCONTROL = 0xA3,
    VKEY_LMENU = 0xA4, VKEY_RMENU = 0xA5,
    // Punctuation, named after a US layout: 1 ;:  2 /?  3 `~  4 [{  5 \|  6 ]}  7 '"; 102 the
    // extra key beside left shift on ISO keyboards.
    VKEY_OEM_1 = 0xBA, VKEY_OEM_PLUS = 0xBB, VKEY_OEM_COMMA = 0xBC, VKEY_OEM_MINUS = 0xBD,
    VKEY_OEM_PERIOD = 0xBE, VKEY_OEM_2 = 0xBF, VKEY_OEM_3 = 0xC0, VKEY_OEM_4 = 0xDB,
    VKEY_OEM_5 = 0xDC, VKEY_OEM_6 = 0xDD, VKEY_OEM_7 = 0xDE, VKEY_OEM_8 = 0xDF, VKEY_OEM_102 = 0xE2,
    // clang-format on
};

using WindowHandle = void*;

struct WindowMessage {
    WindowHandle window = nullptr;
    uint32_t message = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Packs a width and a height into lParam as WM_SIZE carries them (low and high word).
inline intptr_t MakeSizeParam(uint32_t width, uint32_t height) {
    return static_cast<intptr_t>((width & 0xFFFFu) | ((height & 0xFFFFu) << 16));
}


class Window {
public:
    virtual ~Window() = default;
    // Registers the procedure that DispatchMessage calls for this window.
    virtual bool RegisterClass(const char* className, WindowProc proc) = 0;
    virtual bool UnregisterClass(const char* className) = 0;
    virtual WindowHandle Create(const char* className, const char* title, int width, int height, bool fullScreen) = 0;
    virtual bool Destroy(WindowHandle window) = 0;
    virtual void SetTitle(WindowHandle window, const char* title) = 0;
    virtual void Show(WindowHandle window) = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual void ClipCursor(WindowHandle window, bool clip) = 0;
    // The desktop's display mode; false when it cannot be read.
    virtual bool GetDesktopSize(int* width, int* height) = 0;
    virtual bool GetClientSize(WindowHandle window, int* width, int* height) = 0;
    // Gamma of the display (1.0 neutral); false when the display cannot set it.
    virtual bool SetGamma(WindowHandle window, float gamma) = 0;
    virtual bool CanSetGamma(WindowHandle window) = 0;
    // The display's gamma ramp: 256 entries each for red, green and blue (0 to 65535).
    // False when it cannot be read or written.
    virtual bool GetGammaRamp(WindowHandle window, uint16_t* red, uint16_t* green, uint16_t* blue) = 0;
    virtual bool SetGammaRamp(WindowHandle window, const uint16_t* red, const uint16_t* green,
                              const uint16_t* blue) = 0;
    // True when another process holds the window of this class and title.
    virtual bool IsAlreadyRunning(const char* className, const char* title) = 0;
};

}  // namespace platform
