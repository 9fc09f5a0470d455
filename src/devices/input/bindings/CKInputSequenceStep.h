#pragma once
// One step of a command sequence: bindings that must hold and bindings that cancel.
#include <cstdint>

// A binding's state against a threshold, optionally held for a minimum time.
struct CKInputCondition {
    static constexpr uint8_t kNoBinding = 255;

    uint8_t m_ui8Binding = kNoBinding;
    // Required: holds at or above it. Cancel: triggers above it.
    uint8_t m_ui8Threshold = 0;
    float m_fMinimumHoldTime = 0.0f;  // 0 = not used
    uint8_t m_bSatisfied = 0;         // the hold time was met in the current step
};

class CKInputSequenceStep {
public:
    virtual ~CKInputSequenceStep() = default;

    uint8_t m_ui8RequiredCount = 0;
    uint8_t m_ui8CancelCount = 0;
    CKInputCondition* m_pRequired = nullptr;
    CKInputCondition* m_pCancel = nullptr;
};
