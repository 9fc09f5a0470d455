#pragma once
#include "platform/MessageBoxes.h"
#include "platform/Platform.h"

namespace platform {

// SDL's simple message box when a display is attached; otherwise, or when the box
// cannot be shown, the text goes to standard error and the caller goes on as if OK
// had been pressed.
class RealMessageBoxes : public MessageBoxes {
public:
    void Show(const char* text, const char* caption, EMessageBoxIcon icon) override;
};

}  // namespace platform
