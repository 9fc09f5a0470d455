#pragma once
// Shows a scripting counter (a time counter or an integer counter) on screen through a
// counter effect, while switched on by the on and off messages.
#include <cstdint>

#include "gameplay/CKHook.h"

class CKCounterFxDataInterface;
class CKIntegerCounterInterface;
class CKTimeCounterInterface;

class CKHkCounterWithDisplay : public CKHook {
    K_DECLARE_CLASS(CKHkCounterWithDisplay, CKHook)
public:
    enum ECounterType : int32_t { TIME_COUNTER = 0, INTEGER_COUNTER = 1 };
    static constexpr uint16_t kShowMessage = 0x996;
    static constexpr uint16_t kHideMessage = 0x997;

    // Updated before the other members of its bundle.
    CKHkCounterWithDisplay();

    // Kind 0: the hook record, the counter, the display, the counter type and a byte. A
    // counter that is not of its type, or a display that is not a counter effect, is
    // refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int OnCommand(void*) override { return 1; }
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Update(CKTimer* a_pFrame) override;

    void Show(bool a_bOn);

    CKObject* m_pCounter = nullptr;
    CKCounterFxDataInterface* m_pDisplay = nullptr;
    int32_t m_i32Type = -1;
    uint8_t m_ui8Byte = 0;  // read and kept
    float m_fLastValue = 0.0f;

private:
    CKTimeCounterInterface* TimeCounter() const;
    CKIntegerCounterInterface* IntegerCounter() const;
    // The counter's value as a float; false without a counter.
    bool ReadValue(float* a_pfValue) const;
};
