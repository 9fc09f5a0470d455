#pragma once
// What the wave reader needs of an output device: the buffer kind its waves live in.
// The playing side (voices, mixing) joins it later.
#include "platform/audio/AudioBufferKind.h"

struct AudioOutputDevice {
    const AudioBufferKind* m_pBufferKind = &g_AudioMemoryBufferKind;
    void (*m_pfnCloseStreams)(AudioOutputDevice*) = nullptr;
};
