/*
 * Answers questions about the machine and the user from /proc, environment variables and tables
 * built into the code. Nothing is cached, so a changed variable shows at the next call. The two
 * path lookups refuse a buffer that is too small, while LoadString cuts its text to fit.
 */
#include "platform/real/RealSystem.h"

#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <cstring>

namespace platform {

bool RealSystem::GetExecutablePath(char* out, size_t size) {
    if (size == 0) return false;
    ssize_t n = readlink("/proc/self/exe", out, size - 1);
    // readlink neither terminates the path nor reports that it cut it, so a result that fills the
    // room given counts as cut and is refused.
    if (n <= 0 || static_cast<size_t>(n) >= size - 1) return false;
    out[n] = 0;
    return true;
}

bool RealSystem::GetDocumentsFolder(char* out, size_t size) {
    const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
    if (documents && *documents) {
        if (std::strlen(documents) >= size) return false;
        std::strcpy(out, documents);
        return true;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) return false;
    size_t length = std::strlen(home);
    // "/Documents" and the terminator take 11 bytes: a home of 10 characters passes from a size of
    // 22 up.
    if (length + 11 >= size) return false;
    std::strcpy(out, home);
    std::strcpy(out + length, home[length - 1] == '/' ? "Documents" : "/Documents");
    return true;
}

uint32_t LanguageIdFromLocale(const char* locale) {
    static const struct {
        const char* m_szCode;
        uint32_t m_ui32Primary;
    } s_aLanguages[] = {
        {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
        {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
        {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14},
        {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B},
        {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22},
        {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A},
        {"hy", 0x2B}, {"az", 0x2C}, {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37}, {"fo", 0x38},
        {"hi", 0x39}, {"ms", 0x3E}, {"kk", 0x3F}, {"ky", 0x40}, {"sw", 0x41}, {"uz", 0x43},
    };
    uint32_t primary = 0x09;
    if (locale && std::strlen(locale) >= 2) {
        // The code must be followed by the end or a separator: "de_DE.UTF-8" matches "de", but
        // "fil_PH" does not match "fi" and stays English.
        for (const auto& language : s_aLanguages)
            if (std::strncmp(locale, language.m_szCode, 2) == 0 && (locale[2] == 0 || locale[2] == '_' ||
                                                                     locale[2] == '.' || locale[2] == '@')) {
                primary = language.m_ui32Primary;
                break;
            }
    }
    // The sub-language sits above the ten bits of the primary one: German, 0x07, gives 0x407.
    return primary | (1u << 10);
}

uint32_t RealSystem::GetSystemLanguageId() {
    // The first variable that is not empty decides, even if its language is unknown: LC_ALL=C
    // gives English whatever LANG says.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return LanguageIdFromLocale(value);
    }
    return LanguageIdFromLocale(nullptr);
}

const char* BuiltInString(uint32_t id) {
    switch (id) {
        case 201:
            return "Direct 3D initialization failed.\nPossible causes:\nOld or corrupted graphics driver\n"
                   "Direct3D improperly installed\nHardware acceleration disabled\n"
                   "Starting the application with the workstation locked.";
        case 202:
            return "Initialization failed";
        case 203:
            return "Brelune at the Certamic Games";
        default:
            return nullptr;
    }
}

bool RealSystem::LoadString(uint32_t id, char* out, size_t size) {
    const char* text = BuiltInString(id);
    if (!text || size == 0) return false;
    // strncpy leaves no terminator when the text fills the room, hence the zero below; with size
    // 10, string 202 becomes "Initializ".
    std::strncpy(out, text, size - 1);
    out[size - 1] = 0;
    return true;
}

bool RealSystem::HasDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // These SDL drivers put nothing on a screen, so they overrule DISPLAY and WAYLAND_DISPLAY.
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace platform
