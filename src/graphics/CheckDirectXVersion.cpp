/*
 * Decides whether the machine's graphics support is sufficient, in the form of a DirectX version
 * check. A GPU probe is turned into one of two fixed version texts, which is then parsed and
 * compared with 9.0 build 904. The steps are separate functions, so a value or text can also be
 * checked directly.
 */
#include "graphics/CheckDirectXVersion.h"

#include <cstdio>

#include "core/runtime/CoreUtilities.h"
#include "platform/Gpu.h"
#include "platform/Platform.h"

namespace {
constexpr const char* kUsableVersion = "4.09.00.0904";    // DirectX 9.0c
constexpr const char* kUnusableVersion = "4.08.01.0881";  // DirectX 8.1
}  // namespace

DirectXVersionValue ReadDirectXVersionValue() {
    const bool bUsable = platform::Get().gpu->Probe();
    return DirectXVersionValue{true, true, DirectXVersionValue::kTypeString, bUsable ? kUsableVersion : kUnusableVersion};
}

// Only a version that parses and is too old gives false; a null or malformed text passes and
// leaves the output text unwritten.
bool CheckDirectXVersionText(const char* a_szVersion, char* a_szText, size_t a_Size) {
    if (!a_szVersion) return true;
    int iMajor = 0, iMinor = 0, iThird = 0, iBuild = 0;
    if (std::sscanf(a_szVersion, "%d.%d.%d.%d", &iMajor, &iMinor, &iThird, &iBuild) != 4) return true;
    // For 4.09.00.0904 the build is read as decimal 904, giving "DirectX 9.0 4".
    if (a_szText)
        FormatBounded(a_szText, a_Size, "DirectX %d.%d %d", iMinor, (iBuild / 10) % 10, iBuild % 10);
    const uint32_t ui32Minor = static_cast<uint32_t>(iMinor);
    const uint32_t ui32Build = static_cast<uint32_t>(iBuild);
    if (ui32Minor < 9) return false;
    // The build matters only for minor version 9; 10 and above pass with any build.
    if (ui32Minor == 9 && ui32Build < 904) return false;
    return true;
}

bool CheckDirectXVersionValue(const DirectXVersionValue& a_Value, char* a_szText, size_t a_Size) {
    if (!a_Value.m_bKeyOpened) return true;
    if (!a_Value.m_bQueried || a_Value.m_uType != DirectXVersionValue::kTypeString) return true;
    return CheckDirectXVersionText(a_Value.m_szText, a_szText, a_Size);
}

bool CheckDirectXVersion(char* a_szText, size_t a_Size) {
    return CheckDirectXVersionValue(ReadDirectXVersionValue(), a_szText, a_Size);
}
