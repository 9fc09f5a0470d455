/*
 * Both routes out, the SDL box and the line on standard error, share one pair of strings, so null
 * text or caption becomes empty before either is tried.
 */
#include "platform/real/RealMessageBoxes.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/System.h"

namespace platform {

void RealMessageBoxes::Show(const char* text, const char* caption, EMessageBoxIcon icon) {
    if (!text) text = "";
    if (!caption) caption = "";
    if (Get().system->HasDisplay()) {
        Uint32 flags = icon == MB_ICON_ERROR ? SDL_MESSAGEBOX_ERROR
                       : icon == MB_ICON_INFORMATION ? SDL_MESSAGEBOX_INFORMATION
                                                     : 0;
        if (SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0) return;
    }
    size_t length = std::strlen(text);
    // The length is tested first so that empty text never reads text[-1].
    std::fprintf(stderr, "%s: %s%s", caption, text, length && text[length - 1] == '\n' ? "" : "\n");
    std::fflush(stderr);
}

}  // namespace platform
