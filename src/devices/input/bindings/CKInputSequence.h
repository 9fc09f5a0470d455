#pragma once
// A timed chain of steps. Its state byte shows the progress and reaches 255 on completion.
#include <cstdint>

class CKInputSequenceStep;

class CKInputSequence {
public:
    virtual ~CKInputSequence() = default;

    // No steps leaves the sequence disabled, every field 0.
    void Init(uint8_t a_ui8StepCount, CKInputSequenceStep* a_pSteps, float a_fTimeWindow, uint8_t a_bEnabled);
    void Reset();
    // Leaves the current step; answers the progress (step x 255 / step count).
    uint8_t Advance();

    uint8_t m_bEnabled = 0;
    uint8_t m_ui8StepCount = 0;
    uint8_t m_ui8CurrentStep = 0;
    CKInputSequenceStep* m_pSteps = nullptr;
    float m_fTimeWindow = 0.0f;
    float m_fDeadline = 0.0f;
};
