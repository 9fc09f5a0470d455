#pragma once
// Real SDL, GL and OpenAL back ends run headless in the tests: SDL draws offscreen on
// Mesa through EGL and OpenAL plays into its null device.
#include <cstdlib>

#include "platform/real/RealPlatform.h"

inline void UseHeadlessDevices() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
}
