#pragma once
// One pad slot of the input manager. It holds one controller of the platform's input layer
// and presents it as the 24 pad controls (0..255, a current and a previous value each).
// Pads of the Xbox family are read the XInput way (analogue triggers, the slot as XInput
// user); every other pad the DirectInput way (sticks on a -255..255 range, triggers as
// buttons). Both drive two rumble motors.
#include <cstdint>

#include "devices/input/hardware/CKInputPadBase.h"

namespace platform {
class Input;
struct PadState;
}  // namespace platform

class CKInputPad : public CKInputPadBase {
public:
    static constexpr uint8_t kNoXInputUser = 255;
    static constexpr int kGuidSize = 16;
    // Input error codes: no input interface, no controller when polled, a failed read.
    static constexpr int kErrNoInterface = 0x30006, kErrNoController = 0x30025, kErrReadFailed = 0x30027;
    // The platform stops a rumble after about a minute unless it hears again.
    static constexpr uint32_t kRumbleDurationMs = 0xFFFF;
    static constexpr uint32_t kRumbleRefreshPolls = 1800;
    // The control numbers.
    enum EControl : uint8_t {
        LEFT_UP = 0, LEFT_DOWN, LEFT_LEFT, LEFT_RIGHT,
        RIGHT_UP, RIGHT_DOWN, RIGHT_LEFT, RIGHT_RIGHT,
        BUTTON_A, BUTTON_X, BUTTON_B, BUTTON_Y,
        LEFT_SHOULDER, LEFT_TRIGGER, RIGHT_SHOULDER, RIGHT_TRIGGER,
        BACK, START, LEFT_CLICK, RIGHT_CLICK,
        DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT,
    };

    CKInputPad();
    ~CKInputPad() override;

    int Init(CApplicationRecord* a_pApplication) override;
    int Shutdown() override;
    int Create(int a_iUnused, uint8_t a_ui8PadIndex, int a_iUnused2, uint8_t a_ui8OptionA,
               uint8_t a_ui8OptionB) override;
    void StopMotorsBlocked() override { StopAllMotors(); }
    void StopMotorsPlaced() override { StopAllMotors(); }
    void StopMotorsSuspended() override { StopAllMotors(); }
    int Poll(CKTimer* a_pFrame) override;
    uint8_t* GetCurrentValues() override { return m_aui8CurrentValues; }
    uint8_t* GetPreviousValues() override { return m_aui8PreviousValues; }
    void SetCurrentValues(const uint8_t* a_pValues) override;
    void StartMotor(int a_iMotor, uint8_t a_ui8Level) override;
    void SetMotor(int a_iMotor, uint8_t a_ui8Level) override;
    void StopMotor(int a_iMotor) override;
    void StopAllMotors() override;
    void ClearMotor(int a_iMotor) override;
    int32_t* GetLabels() override { return m_ai32Labels; }
    uint8_t GetMotorLevel(int a_iMotor) override { return m_aui8MotorLevels[a_iMotor == 1 ? 1 : 0]; }
    void ResetValues() override;
    void ResetLabels() override;

    // Takes the first attached controller that no other pad holds (and that matches the
    // required identity while OpenWithGuid runs): 1, or the input error code.
    int Open();
    // Lets the controller go; the slot stays without one until opened again.
    void Close();
    bool OpenWithGuid(const uint8_t* a_pGuid);
    // 0 without controller.
    int GetButtonCount() const override;
    // Every controller the platform opens has both sticks and a direction pad.
    uint8_t GetDirectionalCapability(int a_iGroup) const override {
        return HasDevice() && (a_iGroup == 0 || a_iGroup == 1) ? 1 : 0;
    }

    bool HasDevice() const { return m_i32Slot >= 0; }
    bool IsCreated() const { return m_bCreated != 0; }
    bool IsDisconnected() const { return m_bDisconnected != 0; }
    bool IsXboxLayout() const override { return m_bXboxLayout != 0; }
    uint8_t GetXInputUser() const { return m_ui8XInputUser; }
    uint8_t GetPadIndex() const { return m_ui8PadIndex; }
    // All zero while no controller is held.
    const uint8_t* GetControllerGuid() const { return m_aui8ControllerGuid; }

    // The identity of one controller while it stays plugged in: its model, told apart
    // from another of the same model by the platform's attachment number.
    static void MakeInstanceGuid(const platform::PadState& a_rState, uint8_t* a_pGuid);
    static bool GuidEquals(const uint8_t* a_pA, const uint8_t* a_pB);
    static bool IsNullGuid(const uint8_t* a_pGuid);

private:
    void Release();
    bool IsSlotHeldByOther(int32_t a_i32Slot) const;
    int ReadXInput(const platform::PadState& a_rState);
    int ReadDirectInput(const platform::PadState& a_rState);
    void Shift();
    void ReadButtons(const platform::PadState& a_rState);
    void SendMotors();
    static bool IsVibrationEnabled();

    uint8_t m_bCreated;
    uint8_t m_ui8PadIndex;
    platform::Input* m_pInput;
    int32_t m_i32Slot;  // the platform's pad slot; -1 without controller
    void* m_pWindow;
    uint8_t m_bDisconnected;
    uint8_t m_aui8ControllerGuid[kGuidSize];
    const uint8_t* m_pRequiredGuid;
    uint8_t m_bXboxLayout;
    uint8_t m_aui8CurrentValues[kControlCount];
    uint8_t m_aui8PreviousValues[kControlCount];
    int32_t m_ai32Labels[kControlCount];
    uint8_t m_aui8MotorLevels[2];
    uint8_t m_ui8XInputUser;
    // Retrying: a pad that was never closed on purpose looks again when a pad arrives.
    uint8_t m_bWantsController;
    uint32_t m_ui32SeenPadChanges;
    uint32_t m_ui32PollsSinceRumble;

    CKInputPad* m_pNextPad;  // every live pad, to keep one controller to one slot
    static CKInputPad* s_pFirstPad;
};
