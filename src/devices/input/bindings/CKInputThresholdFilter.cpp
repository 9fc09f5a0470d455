/*
 * Maps a raw state to one of two outputs by a threshold, or, with toggle, reports a press only
 * when it ends.
 */
#include "devices/input/bindings/CKInputThresholdFilter.h"

int CKInputThresholdFilter::Init(uint8_t, const uint8_t* a_pFirst, const uint8_t* a_pSecond, uint8_t a_ui8Toggle) {
    m_ui8Threshold = a_pFirst[0];
    m_ui8LowOutput = a_pSecond[0];
    m_ui8HighOutput = a_pSecond[1];
    m_bToggle = a_ui8Toggle;
    m_bArmed = 0;
    return 1;
}

uint8_t CKInputThresholdFilter::Filter(uint8_t a_ui8Raw) {
    if (!m_bToggle) return a_ui8Raw > m_ui8Threshold ? m_ui8HighOutput : m_ui8LowOutput;
    if (a_ui8Raw > m_ui8Threshold) {
        m_bArmed = 1;
        return m_ui8LowOutput;
    }
    // With threshold 127, raw values 200, 200, 50, 50 give low, low, high, low: disarming limits
    // the high output to one call.
    if (m_bArmed) {
        m_bArmed = 0;
        return m_ui8HighOutput;
    }
    return m_ui8LowOutput;
}

uint8_t CKInputThresholdFilter::Test(uint8_t a_ui8Raw) const {
    return a_ui8Raw > m_ui8Threshold ? m_ui8HighOutput : m_ui8LowOutput;
}
