/*
 * Scales a raw value linearly between two bounds, clamping outside them.
 */
#include "devices/input/bindings/CKInputRangeFilter.h"

int CKInputRangeFilter::Init(uint8_t, const uint8_t* a_pFirst, const uint8_t*, uint8_t) {
    // Reads two bytes whatever the count says.
    m_ui8LowBound = a_pFirst[0];
    m_ui8HighBound = a_pFirst[1];
    return 1;
}

uint8_t CKInputRangeFilter::Filter(uint8_t a_ui8Raw) {
    if (a_ui8Raw <= m_ui8LowBound) return 0;
    if (a_ui8Raw >= m_ui8HighBound) return 255;
    // Here low < raw < high, so the span is never 0.
    return static_cast<uint8_t>((a_ui8Raw - m_ui8LowBound) * 255 / (m_ui8HighBound - m_ui8LowBound));
}
