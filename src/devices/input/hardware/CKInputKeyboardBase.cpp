/*
 * Starts a keyboard with its key values at 0 and labels at -1.
 */
#include "devices/input/hardware/CKInputKeyboardBase.h"

CKInputKeyboardBase::CKInputKeyboardBase()
    : m_bCreated(0), m_aui8MessageValues{}, m_aui8CurrentValues{}, m_aui8PreviousValues{} {
    for (int32_t& i32Label : m_ai32Labels) i32Label = -1;
}
