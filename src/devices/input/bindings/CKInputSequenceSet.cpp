/*
 * Runs button sequences against a shared array of state bytes, one step of each sequence per
 * update. Update reads the binding bytes at the front of the array, checks the current step's
 * cancel and required conditions, and writes a result byte for each enabled or disabled sequence
 * behind them. That result is read back on the next call, so the array must keep its contents
 * between frames.
 */
#include "devices/input/bindings/CKInputSequenceSet.h"

#include "core/runtime/CKTimer.h"
#include "devices/input/bindings/CKInputBinding.h"
#include "devices/input/bindings/CKInputSequence.h"
#include "devices/input/bindings/CKInputSequenceStep.h"

namespace {

struct Bindings {
    const uint8_t* m_pStates;
    const CKInputBinding* m_pBindings;
    uint8_t m_ui8Count;

    // An index of 255 (kNoBinding) fails for every possible count, so an unset required condition
    // blocks its step while an unset cancel condition is ignored.
    bool Has(uint8_t a_ui8Binding) const { return a_ui8Binding < m_ui8Count; }
};

bool Cancelled(const CKInputSequenceStep& a_rStep, const Bindings& a_rB) {
    for (int i = 0; i < a_rStep.m_ui8CancelCount; ++i) {
        const CKInputCondition& c = a_rStep.m_pCancel[i];
        if (a_rB.Has(c.m_ui8Binding) && a_rB.m_pStates[c.m_ui8Binding] > c.m_ui8Threshold) return true;
    }
    return false;
}

// Every required condition holds. a_pReleased, when given, is set when a held condition
// of a later step lost its button.
bool RequiredHold(CKInputSequenceStep& a_rStep, const Bindings& a_rB, bool* a_pReleased) {
    bool bAll = true;
    for (int i = 0; i < a_rStep.m_ui8RequiredCount; ++i) {
        CKInputCondition& c = a_rStep.m_pRequired[i];
        if (!a_rB.Has(c.m_ui8Binding)) {
            bAll = false;
            continue;
        }
        // A hold time once met stays met, even if the button is released while the step waits for
        // its other conditions.
        if (c.m_bSatisfied) continue;
        if (c.m_fMinimumHoldTime != 0.0f) {
            const float fHeld = a_rB.m_pBindings[c.m_ui8Binding].GetHoldTime();
            if (fHeld != 0.0f && fHeld >= c.m_fMinimumHoldTime) {
                c.m_bSatisfied = 1;
            } else {
                // Zero means not held at all, which is a release; a hold that is merely too short
                // only keeps the step waiting.
                if (fHeld == 0.0f && a_pReleased) *a_pReleased = true;
                bAll = false;
            }
        } else if (a_rB.m_pStates[c.m_ui8Binding] < c.m_ui8Threshold) {
            bAll = false;
        }
    }
    return bAll;
}

}  // namespace

// Only the pointer is kept, so the array must hold a_ui8Count sequences and outlive its use here.
void CKInputSequenceSet::Init(uint8_t a_ui8Count, CKInputSequence* a_pSequences) {
    m_ui8SequenceCount = a_ui8Count;
    m_pSequences = a_pSequences;
}

void CKInputSequenceSet::SetSequenceEnabled(uint8_t a_ui8Index, uint8_t a_bEnable) {
    if (a_ui8Index >= m_ui8SequenceCount) return;
    CKInputSequence& rSequence = m_pSequences[a_ui8Index];
    rSequence.m_bEnabled = a_bEnable;
    rSequence.Reset();
}

void CKInputSequenceSet::Update(uint8_t* a_pStates, const CKInputBinding* a_pBindings, uint8_t a_ui8BindingCount,
                                CKTimer* a_pFrame) {
    if (!m_bEnabled) return;
    const Bindings b{a_pStates, a_pBindings, a_ui8BindingCount};
    const float fNow = a_pFrame ? a_pFrame->GetAccumulated(0) : 0.0f;
    for (int i = 0; i < m_ui8SequenceCount; ++i) {
        CKInputSequence& s = m_pSequences[i];
        // With 10 bindings, sequence 2 reports in byte 12.
        uint8_t& rState = a_pStates[a_ui8BindingCount + i];
        if (!s.m_bEnabled || !s.m_ui8StepCount) {
            rState = 0;
            continue;
        }
        // 255 is the completion left by an earlier update; resetting here lets the sequence be
        // judged afresh in this one.
        if (rState == 255) s.Reset();
        if (s.m_ui8CurrentStep == s.m_ui8StepCount) {
            rState = 255;
            continue;
        }
        CKInputSequenceStep& rStep = s.m_pSteps[s.m_ui8CurrentStep];
        if (s.m_ui8CurrentStep == 0) {
            // A cancel keeps the sequence from starting at all.
            if (Cancelled(rStep, b)) {
                s.Reset();
                rState = 0;
            } else if (RequiredHold(rStep, b, nullptr)) {
                rState = s.Advance();
                // The deadline is set once, by the first step, and covers all the later ones: a
                // first step at 10.0 with a window of 0.5 leaves them until just before 10.5.
                s.m_fDeadline = fNow + s.m_fTimeWindow;
            } else {
                rState = 0;
            }
        } else if (fNow < s.m_fDeadline) {
            if (Cancelled(rStep, b)) s.Reset();
            bool bReleased = false;
            const bool bHold = RequiredHold(rStep, b, &bReleased);
            if (bReleased) s.Reset();
            if (bHold) rState = s.Advance();
        } else {
            s.Reset();
        }
    }
}
