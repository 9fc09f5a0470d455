#pragma once
#include "core/loc/CKLocText.h"

// A text found by number; the manager's own instance is the default text.
class CKTrcText : public CKLocText {
    K_DECLARE_CLASS(CKTrcText, CKLocText)
};
