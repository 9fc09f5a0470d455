#include "devices/input/hardware/CKInputMouse.h"

#include <algorithm>
#include <cstring>

#include "core/runtime/CApplicationRecord.h"
#include "platform/Input.h"
#include "platform/Platform.h"

namespace {

void AddDistance(uint8_t& a_rValue, int64_t a_i64Distance) {
    a_rValue = static_cast<uint8_t>(std::min<int64_t>(a_rValue + std::min<int64_t>(a_i64Distance, 255), 255));
}

// A positive distance goes to one control, any other to its opposite.
void SplitDistance(uint8_t* a_pValues, int32_t a_i32Distance, uint8_t a_ui8Positive, uint8_t a_ui8Negative) {
    if (a_i32Distance > 0)
        AddDistance(a_pValues[a_ui8Positive], a_i32Distance);
    else
        AddDistance(a_pValues[a_ui8Negative], -static_cast<int64_t>(a_i32Distance));
}

}  // namespace

CKInputMouse::CKInputMouse() : m_pInput(nullptr), m_pWindow(nullptr) {}

uint8_t CKInputMouse::ButtonControl(int a_iButton) {
    if (a_iButton == 0) return BUTTON_LEFT;
    if (a_iButton == 1) return BUTTON_RIGHT;
    return static_cast<uint8_t>(BUTTON_MIDDLE + (a_iButton - 2));
}

int CKInputMouse::Init(CApplicationRecord* a_pApplication) {
    m_bCreated = 0;
    for (int32_t& i32Label : m_ai32Labels) i32Label = -1;
    std::memset(m_aui8CurrentValues, 0, sizeof(m_aui8CurrentValues));
    std::memset(m_aui8PreviousValues, 0, sizeof(m_aui8PreviousValues));
    m_fCursorX = m_fCursorY = -1.0f;
    m_pInput = nullptr;
    m_pWindow = a_pApplication ? a_pApplication->m_pWindow : nullptr;
    return 1;
}

int CKInputMouse::Create() {
    m_pInput = platform::Platform::Get().input;
    if (!m_pInput) return kErrNoDevice;
    // False only says that pads cannot be read; the mouse still is.
    m_pInput->Open();
    // Motion gathered before the mouse existed is not this game's.
    platform::MouseState discarded;
    m_pInput->TakeMouse(&discarded);
    std::memset(m_aui8CurrentValues, 0, sizeof(m_aui8CurrentValues));
    m_bCreated = 1;
    return 1;
}

int CKInputMouse::Shutdown() {
    // The input layer is shared with the pads and keyboards; its owner closes it.
    m_pInput = nullptr;
    return 1;
}

int CKInputMouse::Poll() {
    m_fCursorX = m_fCursorY = -1.0f;
    std::memcpy(m_aui8PreviousValues, m_aui8CurrentValues, kControlCount);
    std::memset(m_aui8CurrentValues, 0, kControlCount);
    if (!m_pInput) return kErrPollWithoutDevice;
    platform::MouseState state;
    m_pInput->TakeMouse(&state);
    // Without the focus the mouse belongs to another program: what it did is dropped.
    if (!m_pInput->HasFocus()) return 1;

    if (state.inside && state.clientWidth > 0 && state.clientHeight > 0) {
        m_fCursorX = static_cast<float>(state.x) / static_cast<float>(state.clientWidth);
        m_fCursorY = 1.0f - static_cast<float>(state.y) / static_cast<float>(state.clientHeight);
    }
    SplitDistance(m_aui8CurrentValues, state.moveX, MOVE_RIGHT, MOVE_LEFT);
    SplitDistance(m_aui8CurrentValues, state.moveY, MOVE_DOWN, MOVE_UP);
    SplitDistance(m_aui8CurrentValues, state.wheel, WHEEL_AWAY, WHEEL_TOWARD);
    // Only the press counts, on the frame it arrives; a held button is not pressed again.
    for (int iButton = 0; iButton < platform::kMouseButtons; ++iButton)
        if ((state.pressed >> iButton) & 1u) m_aui8CurrentValues[ButtonControl(iButton)] = kPressValue;
    return 1;
}
