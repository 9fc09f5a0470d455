#pragma once
// The audio kit's output device: what the wave reader needs (the buffer kind its waves live
// in) and the playing side's state (voices, master volume, speaker layout, environment).
#include <cstdint>

#include "platform/audio/AudioBufferKind.h"

struct AudioListener;
struct AudioVoice;
struct AudioWave;

struct AudioOutputDevice {
    const AudioBufferKind* m_pBufferKind = &g_AudioMemoryBufferKind;
    // Voices the output can play at once (the platform's source count, at most 65535).
    uint16_t m_ui16VoiceCapacity = 0;
    float m_fMasterVolume = 1.0f;
    // 1 stereo, 2 mono, 3 headphones, 4 surround, 5 5.1, 6 7.1.
    uint32_t m_ui32SpeakerLayout = 1;
    // Twelve 4-byte environment values in the kit's order; EndUpdate applies them when marked.
    uint8_t m_aui8Environment[48] = {};
    bool m_bEnvironmentChanged = false;
    bool m_bInUpdate = false;
    // World units per metre; scales the velocities the Doppler shift is computed from.
    float m_fDistanceFactor = 1.0f;
    // The stream players register here; AudioOutputClose calls it first.
    void (*m_pfnCloseStreams)(AudioOutputDevice*) = nullptr;

    // What the device holds and frees on close.
    AudioVoice* m_pFirstVoice = nullptr;
    AudioListener* m_pListener = nullptr;
    AudioWave* m_pFirstPlayWave = nullptr;  // waves with a decoded buffer on this device
};
