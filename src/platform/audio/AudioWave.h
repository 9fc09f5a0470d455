#pragma once
// A wave: its stored and playback formats, identifier, name, flags and sample buffer.
// The samples are kept as the file stores them; decoding to the playback format is the
// player's business.
#include <cstdint>

#include "platform/audio/AudioFormat.h"

struct AudioBufferKind;
struct AudioOutputDevice;
struct AudioWaveDictionary;

enum EAudioWaveFlags : uint32_t {
    AUDIO_WAVE_MARKED = 0x1,    // a one-channel wave whose options had bit 0 or 1
    AUDIO_WAVE_OPTION_3 = 0x8,  // option bit 3, kept as it is
};

struct AudioWave {
    AudioFormat m_StoredFormat;
    AudioFormat m_Format;  // playback format
    AudioGuid* m_pId = nullptr;
    char* m_szName = nullptr;
    uint32_t m_ui32Flags = 0;
    const AudioBufferKind* m_pBufferKind = nullptr;
    AudioGuid* m_pDeviceKindId = nullptr;  // kept only when read without an output device
    uint8_t* m_pData = nullptr;
    uint32_t m_ui32DataSize = 0;  // bytes of m_pData
    uint32_t m_ui32Filled = 0;    // bytes the file gave
    AudioWaveDictionary* m_pDictionary = nullptr;
    AudioWave* m_pNext = nullptr;
    AudioWave* m_pPrevious = nullptr;
    // The decoded samples on an output device, made at the first bind to a voice.
    AudioOutputDevice* m_pPlayDevice = nullptr;
    uint32_t m_ui32PlayBuffer = 0;
    AudioWave* m_pPlayNext = nullptr;  // the device's list of waves with a buffer
    AudioWave* m_pPlayPrevious = nullptr;
};

// Zero-filled sample buffer of a_ui32DataSize bytes; null when memory ran out.
AudioWave* AudioWaveCreate(const AudioBufferKind* a_pKind, uint32_t a_ui32DataSize);
// Leaves its dictionary first and frees its decoded buffer.
void AudioWaveDestroy(AudioWave* a_pWave);
// Copies into the sample buffer at a byte offset; false when the bytes do not fit.
bool AudioWaveFill(AudioWave* a_pWave, uint32_t a_ui32Offset, const uint8_t* a_pBytes, uint32_t a_ui32Count);
// Frees the decoded buffer on its output device (nothing when it has none).
void AudioWaveFreePlayBuffer(AudioWave* a_pWave);
