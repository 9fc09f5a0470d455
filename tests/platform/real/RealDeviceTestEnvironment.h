#pragma once
// Real SDL, GL and OpenAL back ends run headless in the tests: SDL draws offscreen on
// Mesa through EGL and OpenAL plays into its null device.
#include <cstdlib>

#include "platform/real/RealPlatform.h"

inline void UseHeadlessDevices() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
}

// Set before any test runs: OpenAL reads its drivers once, at its first use in the process,
// which may be a test of another file that the shuffled order puts first.
[[maybe_unused]] inline const bool g_bHeadlessDevices = (UseHeadlessDevices(), true);
