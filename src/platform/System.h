#pragma once
// What the machine says about itself: paths, language, resources, display.
#include <cstddef>
#include <cstdint>

namespace platform {

class System {
public:
    virtual ~System() = default;
    // Full path of the running program; false when unknown.
    virtual bool GetExecutablePath(char* out, size_t size) = 0;
    // The user's documents folder; false when unknown.
    virtual bool GetDocumentsFolder(char* out, size_t size) = 0;
    // The system's default language as a Windows language identifier (primary language
    // in the low 10 bits).
    virtual uint32_t GetSystemLanguageId() = 0;
    // Built-in string resources; false when the resource does not exist.
    virtual bool LoadString(uint32_t id, char* out, size_t size) = 0;
    // Whether a display is attached (message boxes and windows can be shown).
    virtual bool HasDisplay() = 0;
};

}  // namespace platform
