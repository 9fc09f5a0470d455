/*
 * Keeps the last error message of each thread in a fixed buffer of its own, cutting longer text to
 * 255 characters.
 */
#include "platform/audio/AudioKitError.h"

#include <cstdarg>
#include <cstdio>

namespace {
thread_local char t_szMessage[256] = {};
}

const char* AudioKitLastError() { return t_szMessage; }

void AudioKitErrorClear() { t_szMessage[0] = 0; }

void AudioKitErrorSet(const char* a_szFormat, ...) {
    va_list args;
    va_start(args, a_szFormat);
    std::vsnprintf(t_szMessage, sizeof t_szMessage, a_szFormat, args);
    va_end(args);
}
