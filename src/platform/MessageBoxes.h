#pragma once
// Plain OK boxes; with no display their text goes to standard error.
#include <cstdint>

namespace platform {

enum EMessageBoxIcon : uint32_t { MB_ICON_NONE = 0, MB_ICON_ERROR = 1, MB_ICON_INFORMATION = 2 };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a plain OK box. With no display the text goes to standard error.
    virtual void Show(const char* text, const char* caption, EMessageBoxIcon icon) = 0;
};

}  // namespace platform
