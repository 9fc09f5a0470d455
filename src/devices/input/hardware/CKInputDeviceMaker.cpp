/*
 * Each call makes a new device on which only the constructor has run; the caller owns it and calls
 * Init and Create.
 */
#include "devices/input/hardware/CKInputDeviceMaker.h"

#include "devices/input/hardware/CKInputKeyboard.h"
#include "devices/input/hardware/CKInputMouse.h"
#include "devices/input/hardware/CKInputPad.h"

CKInputPadBase* CKInputDeviceMaker::CreatePad() { return new CKInputPad; }
CKInputMouseBase* CKInputDeviceMaker::CreateMouse() { return new CKInputMouse; }
CKInputKeyboardBase* CKInputDeviceMaker::CreateKeyboard() { return new CKInputKeyboard; }
