#pragma once
#include "platform/Platform.h"
#include "platform/System.h"

namespace platform {

class RealSystem : public System {
public:
    bool GetExecutablePath(char* out, size_t size) override;
    bool GetDocumentsFolder(char* out, size_t size) override;
    uint32_t GetSystemLanguageId() override;
    bool LoadString(uint32_t id, char* out, size_t size) override;
    bool HasDisplay() override;
};

// Windows language identifier (primary language, default sub-language) of a locale
// name such as "de_DE.UTF-8"; English for names it does not know.
uint32_t LanguageIdFromLocale(const char* locale);
// The built-in string resources: 201 and 202 (the failure box) and 203 (the title).
const char* BuiltInString(uint32_t id);

}  // namespace platform
