/*
 * Starts a mouse with its control values at 0, labels at -1 and no cursor position.
 */
#include "devices/input/hardware/CKInputMouseBase.h"

CKInputMouseBase::CKInputMouseBase() : m_bCreated(0), m_aui8CurrentValues{}, m_aui8PreviousValues{},
                                       m_fCursorX(-1.0f), m_fCursorY(-1.0f) {
    for (int32_t& i32Label : m_ai32Labels) i32Label = -1;
}
