#pragma once
// What the input manager asks of a game pad. The concrete pad reads the platform's
// controllers; its 24 controls keep a current and a previous value each.
#include <cstdint>

class CApplicationRecord;
class CKTimer;

class CKInputPadBase {
public:
    static constexpr uint8_t kControlCount = 24;

    virtual ~CKInputPadBase() = default;
    virtual int Init(CApplicationRecord* a_pApplication) = 0;
    virtual int Shutdown() = 0;
    // Only the pad index is used; the options are kept for the data's sake.
    virtual int Create(int a_iUnused, uint8_t a_ui8PadIndex, int a_iUnused2, uint8_t a_ui8OptionA,
                       uint8_t a_ui8OptionB) = 0;
    // Run at every level start.
    virtual int OnLevelStart() { return 1; }
    // Both motors stop: while the game is blocked, at a respawn, when the game is suspended.
    virtual void StopMotorsBlocked() = 0;
    virtual void StopMotorsPlaced() = 0;
    virtual void StopMotorsSuspended() = 0;
    // Idle service while the game does not step, and after a suspension; nothing here.
    virtual void ServiceIdle() {}
    virtual void OnUnsuspend() {}
    virtual int Poll(CKTimer* a_pFrame) = 0;
    virtual uint8_t* GetCurrentValues() = 0;
    virtual uint8_t* GetPreviousValues() = 0;
    virtual void SetCurrentValues(const uint8_t* a_pValues) = 0;
    virtual void StartMotor(int a_iMotor, uint8_t a_ui8Level) = 0;
    virtual void SetMotor(int a_iMotor, uint8_t a_ui8Level) = 0;
    virtual void StopMotor(int a_iMotor) = 0;
    virtual void StopAllMotors() = 0;
    virtual void ClearMotor(int a_iMotor) = 0;
    virtual int IsRemovable() { return 0; }
    virtual int IsUsable() { return 1; }
    virtual int32_t* GetLabels() = 0;
    virtual uint8_t GetMotorLevel(int a_iMotor) = 0;
    virtual void ResetValues() = 0;
    // The renderer's per-frame pass; nothing on this platform.
    virtual void ServiceFrame(CKTimer* a_pFrame) { (void)a_pFrame; }
    virtual uint8_t GetControlCount() { return kControlCount; }
    // Pads of the Xbox family show their own button pictures.
    virtual bool IsXboxLayout() const { return false; }
    virtual void ResetLabels() = 0;
    // The buttons of the held controller (0 without one), and whether it has each of the
    // two directional groups (group 0 the left stick, 1 the direction pad): 1 or 0.
    virtual int GetButtonCount() const { return 0; }
    virtual uint8_t GetDirectionalCapability(int a_iGroup) const {
        (void)a_iGroup;
        return 0;
    }
    // The value the engine forwards to its managers; nothing on this platform.
    virtual void ForwardValue(uint32_t a_ui32Value) { (void)a_ui32Value; }
};
