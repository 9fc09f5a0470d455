/*
 * Reads one controller through the platform's input layer into control values of 0..255 and drives
 * its two motors. Create takes the shared input layer, and Open claims the first slot whose
 * controller no other pad holds, which it learns from a static list linking the pads. A successful
 * read in Poll shifts the current values to the previous ones and fills them again according to
 * the controller's layout. A pad left without a controller tries Open again when the input layer's
 * change count moves. Init comes before Create, because it clears what Create and Open set.
 */
#include "devices/input/hardware/CKInputPad.h"

#include <cstring>
#include <iterator>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "devices/input/CKILError.h"
#include "devices/input/CKInput.h"
#include "platform/Input.h"
#include "platform/Platform.h"

namespace {

// A stick or trigger value of the platform (-32768..32767) on the 0..255 scale of one
// direction: full travel either way gives 255.
uint8_t Positive(int32_t a_i32Value) { return static_cast<uint8_t>(a_i32Value * 255 / 32767); }
// The negative side is one step longer, hence the other divisor: -32768 gives 255 and -16384 gives
// 127.
uint8_t Negative(int32_t a_i32Value) { return static_cast<uint8_t>(-a_i32Value * 255 / 32768); }

// Writes one direction at most and nothing for 0, so both controls must have been cleared
// beforehand; Shift does that.
void SplitAxis(int32_t a_i32Value, uint8_t* a_pValues, uint8_t a_ui8Positive, uint8_t a_ui8Negative) {
    if (a_i32Value > 0)
        a_pValues[a_ui8Positive] = Positive(a_i32Value);
    else if (a_i32Value < 0)
        a_pValues[a_ui8Negative] = Negative(a_i32Value);
}

// A very light pull also reads as released: 128 * 255 / 32767 rounds down to 0, and 129 is the
// first value to give 1.
uint8_t Trigger(int16_t a_i16Value) { return a_i16Value > 0 ? Positive(a_i16Value) : 0; }

// The platform's sticks point down for positive y; XInput's point up.
// Mirrored bit for bit, so that either end of the travel still gives 255.
int32_t Upward(int16_t a_i16Y) { return ~static_cast<int32_t>(a_i16Y); }

struct PadButtonControl {
    platform::EPadButton button;
    uint8_t control;
};

// Buttons by their place on the pad; the guide button has no control.
constexpr PadButtonControl kPadButtons[] = {
    {platform::PAD_BUTTON_A, CKInputPad::BUTTON_A},
    {platform::PAD_BUTTON_X, CKInputPad::BUTTON_X},
    {platform::PAD_BUTTON_B, CKInputPad::BUTTON_B},
    {platform::PAD_BUTTON_Y, CKInputPad::BUTTON_Y},
    {platform::PAD_BUTTON_LEFT_SHOULDER, CKInputPad::LEFT_SHOULDER},
    {platform::PAD_BUTTON_RIGHT_SHOULDER, CKInputPad::RIGHT_SHOULDER},
    {platform::PAD_BUTTON_BACK, CKInputPad::BACK},
    {platform::PAD_BUTTON_START, CKInputPad::START},
    {platform::PAD_BUTTON_LEFT_STICK, CKInputPad::LEFT_CLICK},
    {platform::PAD_BUTTON_RIGHT_STICK, CKInputPad::RIGHT_CLICK},
    {platform::PAD_BUTTON_DPAD_UP, CKInputPad::DPAD_UP},
    {platform::PAD_BUTTON_DPAD_DOWN, CKInputPad::DPAD_DOWN},
    {platform::PAD_BUTTON_DPAD_LEFT, CKInputPad::DPAD_LEFT},
    {platform::PAD_BUTTON_DPAD_RIGHT, CKInputPad::DPAD_RIGHT},
};

}  // namespace

CKInputPad* CKInputPad::s_pFirstPad = nullptr;

CKInputPad::CKInputPad()
    : m_bCreated(0), m_ui8PadIndex(0), m_pInput(nullptr), m_i32Slot(-1), m_pWindow(nullptr), m_bDisconnected(1),
      m_aui8ControllerGuid{}, m_pRequiredGuid(nullptr), m_bXboxLayout(0), m_aui8CurrentValues{},
      m_aui8PreviousValues{}, m_aui8MotorLevels{}, m_ui8XInputUser(kNoXInputUser), m_bWantsController(0),
      m_ui32SeenPadChanges(0), m_ui32PollsSinceRumble(0), m_pNextPad(s_pFirstPad) {
    for (int32_t& i32Label : m_ai32Labels) i32Label = -1;
    // The initialiser list has already put the old head in m_pNextPad; setting the head earlier
    // would link the pad to itself.
    s_pFirstPad = this;
}

CKInputPad::~CKInputPad() {
    // Walks the links rather than the pads, so taking out the first pad needs no case of its own.
    for (CKInputPad** ppPad = &s_pFirstPad; *ppPad; ppPad = &(*ppPad)->m_pNextPad) {
        if (*ppPad != this) continue;
        *ppPad = m_pNextPad;
        break;
    }
}

int CKInputPad::Init(CApplicationRecord* a_pApplication) {
    ResetLabels();
    ResetValues();
    m_aui8MotorLevels[0] = m_aui8MotorLevels[1] = 0;
    m_pInput = nullptr;
    m_i32Slot = -1;
    m_pWindow = a_pApplication ? a_pApplication->m_pWindow : nullptr;
    m_bCreated = 0;
    m_bDisconnected = 1;
    std::memset(m_aui8ControllerGuid, 0, sizeof(m_aui8ControllerGuid));
    m_pRequiredGuid = nullptr;
    m_bXboxLayout = 0;
    m_ui8XInputUser = kNoXInputUser;
    // While this is 0, Poll does not look for a controller by itself.
    m_bWantsController = 0;
    return 1;
}

int CKInputPad::Create(int, uint8_t a_ui8PadIndex, int, uint8_t, uint8_t) {
    m_ui8PadIndex = a_ui8PadIndex;
    m_pInput = platform::Platform::Get().input;
    // The platform answers false when it cannot read pads at all.
    if (!m_pInput || !m_pInput->Open()) {
        // Also keeps Poll from trying again, since it looks for a controller only with an input
        // layer.
        m_pInput = nullptr;
        return kErrNoInterface;
    }
    // Set before Open, so that a pad that finds no controller now still looks again from Poll.
    m_bWantsController = 1;
    return Open();
}

int CKInputPad::Shutdown() {
    Close();
    // The input layer is shared with the mice and keyboards; its owner closes it.
    m_pInput = nullptr;
    return 1;
}

// Slot numbers mean the same controller only within one input layer, so pads on another one are
// passed over.
bool CKInputPad::IsSlotHeldByOther(int32_t a_i32Slot) const {
    for (const CKInputPad* pPad = s_pFirstPad; pPad; pPad = pPad->m_pNextPad)
        if (pPad != this && pPad->m_pInput == m_pInput && pPad->m_i32Slot == a_i32Slot) return true;
    return false;
}

int CKInputPad::Open() {
    // Lets go of the old controller first: when no slot fits, the pad ends up with none.
    Release();
    if (!m_pInput) return kErrNoInterface;
    // Taken before the search, so a controller that arrives during it still shows as a change at
    // the next Poll.
    m_ui32SeenPadChanges = m_pInput->PadChanges();
    platform::PadState state;
    int32_t i32Slot = 0;
    uint8_t aui8Guid[kGuidSize];
    for (; i32Slot < platform::kPadSlots; ++i32Slot) {
        if (!m_pInput->GetPad(i32Slot, &state) || IsSlotHeldByOther(i32Slot)) continue;
        MakeInstanceGuid(state, aui8Guid);
        if (m_pRequiredGuid && !GuidEquals(m_pRequiredGuid, aui8Guid)) continue;
        break;
    }
    // Reached without a break, the loop leaves the slot at kPadSlots; state and aui8Guid describe
    // a chosen controller only past this line.
    if (i32Slot == platform::kPadSlots) return IL_ERR_PAD_NOT_FOUND;
    m_i32Slot = i32Slot;
    std::memcpy(m_aui8ControllerGuid, aui8Guid, kGuidSize);
    m_bXboxLayout = state.layout == platform::PadLayout::Xbox;
    m_ui8XInputUser = m_bXboxLayout ? static_cast<uint8_t>(i32Slot) : kNoXInputUser;
    m_aui8CurrentValues[0] = 0;
    m_bCreated = 1;
    m_bDisconnected = 0;
    return 1;
}

void CKInputPad::Release() {
    m_i32Slot = -1;
    std::memset(m_aui8ControllerGuid, 0, sizeof(m_aui8ControllerGuid));
    m_bDisconnected = 1;
    m_ui8XInputUser = kNoXInputUser;
    m_bXboxLayout = 0;
}

// Unlike Release alone, this also stops Poll from looking for another controller.
void CKInputPad::Close() {
    Release();
    m_bWantsController = 0;
}

// The GUID is needed only during the call, and must not point at this pad's own
// m_aui8ControllerGuid, which Open zeroes before comparing. On failure the former controller is
// already released, and a later Poll may take any free one if the pad still wants a controller.
bool CKInputPad::OpenWithGuid(const uint8_t* a_pGuid) {
    m_pRequiredGuid = a_pGuid;
    int iResult = Open();
    m_pRequiredGuid = nullptr;
    if (iResult == 1) m_bWantsController = 1;
    return iResult == 1;
}

int CKInputPad::GetButtonCount() const { return HasDevice() ? static_cast<int>(std::size(kPadButtons)) : 0; }

int CKInputPad::Poll(CKTimer*) {
    // A pad that found no controller looks again whenever one arrives or leaves.
    if (!HasDevice() && m_bWantsController && m_pInput && m_pInput->PadChanges() != m_ui32SeenPadChanges) Open();
    if (!HasDevice()) return kErrNoController;

    platform::PadState state;
    int iResult = kErrReadFailed;
    if (m_pInput->GetPad(m_i32Slot, &state)) {
        // Another controller may have come into the slot since; it is this pad's now.
        MakeInstanceGuid(state, m_aui8ControllerGuid);
        m_bXboxLayout = state.layout == platform::PadLayout::Xbox;
        m_ui8XInputUser = m_bXboxLayout ? static_cast<uint8_t>(m_i32Slot) : kNoXInputUser;
        iResult = m_bXboxLayout ? ReadXInput(state) : ReadDirectInput(state);
        // A rumble is sent with a limited duration, so while either level is above 0 it is sent
        // again every kRumbleRefreshPolls polls; SendMotors restarts the count.
        if (m_aui8MotorLevels[0] | m_aui8MotorLevels[1]) {
            if (++m_ui32PollsSinceRumble >= kRumbleRefreshPolls) SendMotors();
        }
    } else {
        // The control values stay as the last good read left them.
        m_bDisconnected = 1;
    }
    // The GUID outlives a failed read, so the game is told at each Poll that fails here, not just
    // the first.
    if (m_bDisconnected && !IsNullGuid(m_aui8ControllerGuid)) {
        if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->OnPadDisconnected(this);
    }
    return iResult;
}

// The readers write only what is pushed or pressed; clearing here is what makes a released control
// read 0.
void CKInputPad::Shift() {
    std::memcpy(m_aui8PreviousValues, m_aui8CurrentValues, kControlCount);
    std::memset(m_aui8CurrentValues, 0, kControlCount);
}

void CKInputPad::ReadButtons(const platform::PadState& a_rState) {
    for (const PadButtonControl& entry : kPadButtons)
        if (a_rState.Pressed(entry.button)) m_aui8CurrentValues[entry.control] = 255;
}

int CKInputPad::ReadXInput(const platform::PadState& a_rState) {
    m_bDisconnected = 0;
    Shift();
    const int16_t* pAxes = a_rState.axes;
    // Upward turns -32768, fully up, into 32767, so LEFT_UP gets 255. A centred 0 becomes -1,
    // which scales to 0 and leaves the stick at rest.
    SplitAxis(Upward(pAxes[platform::PAD_AXIS_LEFT_Y]), m_aui8CurrentValues, LEFT_UP, LEFT_DOWN);
    SplitAxis(pAxes[platform::PAD_AXIS_LEFT_X], m_aui8CurrentValues, LEFT_RIGHT, LEFT_LEFT);
    SplitAxis(Upward(pAxes[platform::PAD_AXIS_RIGHT_Y]), m_aui8CurrentValues, RIGHT_UP, RIGHT_DOWN);
    SplitAxis(pAxes[platform::PAD_AXIS_RIGHT_X], m_aui8CurrentValues, RIGHT_RIGHT, RIGHT_LEFT);
    ReadButtons(a_rState);
    // Triggers keep their travel.
    m_aui8CurrentValues[LEFT_TRIGGER] = Trigger(pAxes[platform::PAD_AXIS_LEFT_TRIGGER]);
    m_aui8CurrentValues[RIGHT_TRIGGER] = Trigger(pAxes[platform::PAD_AXIS_RIGHT_TRIGGER]);
    return 1;
}

int CKInputPad::ReadDirectInput(const platform::PadState& a_rState) {
    m_bDisconnected = 0;
    Shift();
    const int16_t* pAxes = a_rState.axes;
    // The vertical axes are not mirrored here; the controls are swapped instead, so 32767 gives
    // LEFT_DOWN 255.
    SplitAxis(pAxes[platform::PAD_AXIS_LEFT_Y], m_aui8CurrentValues, LEFT_DOWN, LEFT_UP);
    SplitAxis(pAxes[platform::PAD_AXIS_LEFT_X], m_aui8CurrentValues, LEFT_RIGHT, LEFT_LEFT);
    SplitAxis(pAxes[platform::PAD_AXIS_RIGHT_Y], m_aui8CurrentValues, RIGHT_DOWN, RIGHT_UP);
    SplitAxis(pAxes[platform::PAD_AXIS_RIGHT_X], m_aui8CurrentValues, RIGHT_RIGHT, RIGHT_LEFT);
    ReadButtons(a_rState);
    // Such pads report their triggers as buttons: any pull presses them.
    if (Trigger(pAxes[platform::PAD_AXIS_LEFT_TRIGGER]) > 0) m_aui8CurrentValues[LEFT_TRIGGER] = 255;
    if (Trigger(pAxes[platform::PAD_AXIS_RIGHT_TRIGGER]) > 0) m_aui8CurrentValues[RIGHT_TRIGGER] = 255;
    return 1;
}

// Needs kControlCount bytes. The previous values stay, so a difference from them reads as a
// change.
void CKInputPad::SetCurrentValues(const uint8_t* a_pValues) {
    std::memcpy(m_aui8CurrentValues, a_pValues, kControlCount);
}

void CKInputPad::ResetValues() {
    std::memset(m_aui8CurrentValues, 0, kControlCount);
    std::memset(m_aui8PreviousValues, 0, kControlCount);
}

void CKInputPad::ResetLabels() {
    for (int32_t& i32Label : m_ai32Labels) i32Label = -1;
}

bool CKInputPad::IsVibrationEnabled() {
    CKInput* pInput = CKInput::Get();
    // With no input manager, vibration counts as enabled.
    return !pInput || pInput->IsVibrationEnabled();
}

// Motor 0 is the low-frequency (left) motor, motor 1 the high-frequency (right) one.
void CKInputPad::SendMotors() {
    m_ui32PollsSinceRumble = 0;
    if (!HasDevice()) return;
    // 257 stretches a byte over the full 16 bits: 255 * 257 = 65535, 128 * 257 = 32896.
    m_pInput->Rumble(m_i32Slot, static_cast<uint16_t>(m_aui8MotorLevels[0] * 257),
                     static_cast<uint16_t>(m_aui8MotorLevels[1] * 257), kRumbleDurationMs);
}

// Does nothing while vibration is switched off. Any motor number but 1 means motor 0.
void CKInputPad::StartMotor(int a_iMotor, uint8_t a_ui8Level) {
    if (!HasDevice() || !IsVibrationEnabled()) return;
    m_aui8MotorLevels[a_iMotor == 1 ? 1 : 0] = a_ui8Level;
    SendMotors();
}

// Unlike StartMotor, this does not ask the vibration setting, and it stores the level even without
// a controller.
void CKInputPad::SetMotor(int a_iMotor, uint8_t a_ui8Level) {
    m_aui8MotorLevels[a_iMotor == 1 ? 1 : 0] = a_ui8Level;
    SendMotors();
}

void CKInputPad::StopMotor(int a_iMotor) {
    if (!HasDevice()) return;
    // SendMotors sends both levels, so the other motor keeps running at its own.
    m_aui8MotorLevels[a_iMotor == 1 ? 1 : 0] = 0;
    SendMotors();
}

// Clears the level even without a controller, where StopMotor leaves it, so Poll has nothing to
// send again later.
void CKInputPad::ClearMotor(int a_iMotor) {
    m_aui8MotorLevels[a_iMotor == 1 ? 1 : 0] = 0;
    SendMotors();
}

void CKInputPad::StopAllMotors() {
    if (!HasDevice()) return;
    m_aui8MotorLevels[0] = m_aui8MotorLevels[1] = 0;
    SendMotors();
}

void CKInputPad::MakeInstanceGuid(const platform::PadState& a_rState, uint8_t* a_pGuid) {
    std::memcpy(a_pGuid, a_rState.guid, kGuidSize);
    // The last four bytes become the attachment number, lowest byte first: 0x0102 is stored as 02
    // 01 00 00. Controllers with the same platform GUID differ by it.
    for (int i = 0; i < 4; ++i) a_pGuid[12 + i] = static_cast<uint8_t>(a_rState.attachment >> (8 * i));
}

bool CKInputPad::GuidEquals(const uint8_t* a_pA, const uint8_t* a_pB) { return std::memcmp(a_pA, a_pB, kGuidSize) == 0; }

// All zeros is what Init and Release leave: no controller has been taken.
bool CKInputPad::IsNullGuid(const uint8_t* a_pGuid) {
    static constexpr uint8_t kNull[kGuidSize] = {};
    return GuidEquals(a_pGuid, kNull);
}
