#pragma once
// Kinds of sample buffers a wave can be created in (system memory, a device's own
// memory). Wave headers name theirs by identifier; an output device brings its own.
#include <cstdint>

#include "platform/audio/AudioGuid.h"

struct AudioBufferKind {
    AudioGuid m_Id;
    uint32_t m_ui32ExtraSize = 0;  // bytes the kind keeps beside each wave
    const char* m_szName = "";
};

// Plain system memory; always registered.
extern const AudioBufferKind g_AudioMemoryBufferKind;

// At most kMaxAudioBufferKinds kinds besides memory; false when full or already there.
constexpr uint32_t kMaxAudioBufferKinds = 8;
bool AudioBufferKindRegister(const AudioBufferKind* a_pKind);
void AudioBufferKindUnregister(const AudioBufferKind* a_pKind);
const AudioBufferKind* AudioBufferKindFind(const AudioGuid& a_Id);
