/*
 * Makes the concrete pad, mouse and keyboard objects behind base-class pointers, each call
 * allocating a new one kept nowhere here.
 */
#include "devices/input/CKInputDeviceMaker.h"

#include "devices/input/CKInputKeyboard.h"
#include "devices/input/CKInputMouse.h"
#include "devices/input/CKInputPad.h"

CKInputPadBase* CKInputDeviceMaker::CreatePad() { return new CKInputPad; }
CKInputMouseBase* CKInputDeviceMaker::CreateMouse() { return new CKInputMouse; }
CKInputKeyboardBase* CKInputDeviceMaker::CreateKeyboard() { return new CKInputKeyboard; }
