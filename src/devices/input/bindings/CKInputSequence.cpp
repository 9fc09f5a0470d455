/*
 * Keeps the position in a chain of input steps and reports progress as a byte. The step array is
 * borrowed from the caller and must outlive its use here.
 */
#include "devices/input/bindings/CKInputSequence.h"

#include "devices/input/bindings/CKInputSequenceStep.h"

namespace {

void ClearSatisfied(CKInputSequenceStep& a_rStep) {
    for (int i = 0; i < a_rStep.m_ui8RequiredCount; ++i) a_rStep.m_pRequired[i].m_bSatisfied = 0;
    for (int i = 0; i < a_rStep.m_ui8CancelCount; ++i) a_rStep.m_pCancel[i].m_bSatisfied = 0;
}

}  // namespace

void CKInputSequence::Init(uint8_t a_ui8StepCount, CKInputSequenceStep* a_pSteps, float a_fTimeWindow,
                           uint8_t a_bEnabled) {
    if (!a_ui8StepCount) {
        m_bEnabled = m_ui8StepCount = m_ui8CurrentStep = 0;
        m_pSteps = nullptr;
        m_fTimeWindow = m_fDeadline = 0.0f;
        return;
    }
    m_bEnabled = a_bEnabled;
    m_ui8StepCount = a_ui8StepCount;
    m_pSteps = a_pSteps;
    m_fTimeWindow = a_fTimeWindow;
    m_ui8CurrentStep = 0;
    m_fDeadline = 0.0f;
}

// Enabled flag, time window and steps are kept, so the sequence can start over without Init.
void CKInputSequence::Reset() {
    m_ui8CurrentStep = 0;
    m_fDeadline = 0.0f;
    for (int i = 0; i < m_ui8StepCount; ++i) ClearSatisfied(m_pSteps[i]);
}

uint8_t CKInputSequence::Advance() {
    if (m_ui8CurrentStep < m_ui8StepCount) {
        // Clears the marks of the step being left, so they are not still set on the next run.
        ClearSatisfied(m_pSteps[m_ui8CurrentStep]);
        ++m_ui8CurrentStep;
    }
    // Four steps give 63, 127, 191 and 255; further calls stay at 255.
    return m_ui8StepCount ? static_cast<uint8_t>(m_ui8CurrentStep * 255 / m_ui8StepCount) : 0;
}
