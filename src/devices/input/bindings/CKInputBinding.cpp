/*
 * Turns the values of mapped controls into one state byte per binding and times how long the input
 * is held. Update takes the strongest value, filters it, then passes it on or makes a pulse of it.
 * The state byte belongs to the caller and carries last frame's output into the next call. Filter
 * and mapping are borrowed: they are attached here and never deleted.
 */
#include "devices/input/bindings/CKInputBinding.h"

#include <algorithm>

#include "core/runtime/CKTimer.h"
#include "devices/input/bindings/CKInputFilter.h"
#include "devices/input/bindings/CKInputMapping.h"

namespace {

// Bindings date presses on the frame record's third channel.
float Now(CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->GetAccumulated(2) : 0.0f; }

}  // namespace

CKInputBinding::CKInputBinding()
    : m_bEnabled(1),
      m_bLatched(0),
      m_ui8RawValue(0),
      m_ui8PreviousState(0),
      m_pFilter(nullptr),
      m_pMapping(nullptr),
      m_bContinuous(0),
      m_fPressStartTime(0.0f),
      m_fHoldTime(0.0f),
      m_bWaitingForChange(1),
      m_ui8Flag(0) {}

void CKInputBinding::Update(uint8_t& a_rState, CKTimer* a_pFrame) {
    // Saved before the byte is overwritten, because the pulse branch below compares the new value
    // with it.
    m_ui8PreviousState = a_rState;
    if (!m_pMapping) {
        a_rState = 0;
        return;
    }
    const float fNow = Now(a_pFrame);
    uint8_t ui8Raw = 0;
    // Alternatives 1 and 4 are left out: they do not drive the state, though 4 serves in the
    // waiting check below.
    for (int iAlternative : {2, 0, 3})
        if (const uint8_t* pValue = m_pMapping->m_apCurrentValues[iAlternative]) ui8Raw = std::max(ui8Raw, *pValue);
    m_ui8RawValue = ui8Raw;
    const uint8_t ui8Value = m_pFilter ? m_pFilter->Filter(ui8Raw) : ui8Raw;

    // After construction or Reset the binding stays silent while the filtered value equals the
    // previous value of the shown control, or 0 if none is shown. A shown key still held at 255
    // thus gives nothing until its value changes.
    if (m_bWaitingForChange) {
        const uint8_t* pShown = m_pMapping->m_apPreviousValues[4];
        if (ui8Value == (pShown ? *pShown : 0)) {
            a_rState = 0;
            m_fPressStartTime = fNow;
            m_fHoldTime = 0.0f;
            return;
        }
        m_bWaitingForChange = 0;
    }

    if (m_bContinuous) {
        a_rState = ui8Value;
    } else if (m_bLatched) {
        a_rState = 0;
        if (ui8Value) {
            m_fHoldTime = fNow - m_fPressStartTime;
        } else {
            m_bLatched = 0;
            m_fPressStartTime = fNow;
            m_fHoldTime = 0.0f;
        }
        return;
    } else if (ui8Value == m_ui8PreviousState) {
        a_rState = 0;
    } else {
        a_rState = ui8Value;
        m_bLatched = 1;
    }

    // The start time follows the clock while the value is 0, so a hold counts from the last idle
    // frame. Idle at 2.0 and pressed at 2.5 and 3.0 gives hold times of 0.5 and 1.0.
    if (ui8Value) {
        m_fHoldTime = fNow - m_fPressStartTime;
    } else {
        m_fPressStartTime = fNow;
        m_fHoldTime = 0.0f;
    }
}

void CKInputBinding::Reset() {
    m_bWaitingForChange = 1;
    m_ui8RawValue = 0;
    m_ui8PreviousState = 0;
    m_fHoldTime = 0.0f;
    m_fPressStartTime = 0.0f;
    m_bLatched = 0;
}

void CKInputBinding::SetFilter(CKInputFilter* a_pFilter, uint8_t a_ui8Count, const uint8_t* a_pFirst,
                               const uint8_t* a_pSecond, uint8_t a_ui8Continuous, uint8_t a_ui8Toggle) {
    m_pFilter = a_pFilter;
    if (m_pFilter) m_pFilter->Init(a_ui8Count, a_pFirst, a_pSecond, a_ui8Toggle);
    // Set even when the filter is null; Update then uses the raw value unfiltered.
    m_bContinuous = a_ui8Continuous;
}

void CKInputBinding::SetMapping(CKInputMapping* a_pMapping, uint8_t a_ui8Device, uint8_t a_ui8Control,
                                CKInput* a_pInput, int32_t a_i32Kind, int a_iAlternative) {
    m_pMapping = a_pMapping;
    if (m_pMapping) m_pMapping->MapControl(a_ui8Device, a_ui8Control, a_pInput, a_i32Kind, a_iAlternative);
}

void CKInputBinding::ClearLinks() {
    m_pFilter = nullptr;
    m_pMapping = nullptr;
}

void CKInputBinding::CopyAlternative(int a_iTo, int a_iFrom) {
    if (m_pMapping) m_pMapping->CopyAlternative(a_iTo, a_iFrom);
}

void CKInputBinding::SelectScheme(int32_t a_i32Scheme) {
    // The scheme number is used directly as an alternative index, and CopyAlternative does not
    // check its indices, so the range is checked here.
    if (!m_pMapping || a_i32Scheme < 0 || a_i32Scheme >= CKInputMapping::kAlternativeCount) return;
    if (m_pMapping->m_apCurrentValues[a_i32Scheme]) m_pMapping->CopyAlternative(4, a_i32Scheme);
}
