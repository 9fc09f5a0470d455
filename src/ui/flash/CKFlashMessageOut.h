#pragma once
// A message from the game to a movie: bound to a button label, pressed with Trigger.
#include "ui/flash/CKFlashMessageBase.h"

class CKFlashMessageOut : public CKFlashMessageBase {
    K_DECLARE_CLASS(CKFlashMessageOut, CKFlashMessageBase)
};
