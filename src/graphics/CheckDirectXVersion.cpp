#include "graphics/CheckDirectXVersion.h"

#include <cstdio>

#include "core/runtime/CoreUtilities.h"
#include "platform/Gpu.h"
#include "platform/Platform.h"

namespace {
// The version a DirectX 9.0c installation records; the stand-in device does what the
// game needs of one.
constexpr const char* kStandInVersion = "4.09.00.0904";
}  // namespace

bool CheckDirectXVersionText(const char* a_szVersion, char* a_szText, size_t a_Size) {
    if (!a_szVersion) return true;
    int iMajor = 0, iMinor = 0, iThird = 0, iBuild = 0;
    if (std::sscanf(a_szVersion, "%d.%d.%d.%d", &iMajor, &iMinor, &iThird, &iBuild) != 4) return true;
    if (a_szText)
        FormatBounded(a_szText, a_Size, "DirectX %d.%d %d", iMinor, (iBuild / 10) % 10, iBuild % 10);
    uint32_t ui32Minor = static_cast<uint32_t>(iMinor);
    uint32_t ui32Build = static_cast<uint32_t>(iBuild);
    if (ui32Minor < 9) return false;
    if (ui32Minor == 9 && ui32Build < 904) return false;
    return true;
}

bool CheckDirectXVersion(char* a_szText, size_t a_Size) {
    if (!platform::Get().gpu->Probe()) return false;
    return CheckDirectXVersionText(kStandInVersion, a_szText, a_Size);
}
