#pragma once
// Sample-format descriptor of waves and stream tracks.
#include <cstdint>

#include "platform/audio/AudioGuid.h"

enum EAudioFormatFlags : uint8_t {
    AUDIO_FORMAT_MATCHED = 0x1,  // takes part in format matching
    AUDIO_FORMAT_ONE_RUN = 0x4,  // all channels form one run: block arithmetic counts one channel
};

// The format identifiers the readers know, in the order the kit lists them, by what
// they hold.
enum EAudioFormatIndex : uint32_t {
    AUDIO_FORMAT_CONSOLE_ADPCM,  // 4-bit, 16-byte frames of 28 samples with a predictor pair each
    AUDIO_FORMAT_PCM,            // linear PCM, 16-bit signed (8-bit unsigned when its bits say 8)
    AUDIO_FORMAT_FLOAT,          // 32-bit float
    AUDIO_FORMAT_DSP_ADPCM,      // 4-bit console DSP ADPCM
    AUDIO_FORMAT_IMA_ADPCM,      // IMA ADPCM in 36-byte frames; stereo stream tracks get fixed frame units
    AUDIO_FORMAT_AC3,
    AUDIO_FORMAT_WMA,
    AUDIO_FORMAT_MP3,
    AUDIO_FORMAT_IMA_ADPCM_2,    // the same IMA ADPCM under a second identifier
    AUDIO_FORMAT_UNNAMED,        // known to the readers, its coding recorded nowhere
    AUDIO_FORMAT_ID_COUNT
};
extern const AudioGuid g_aAudioFormatIds[AUDIO_FORMAT_ID_COUNT];

struct AudioFormat {
    uint32_t m_ui32SampleRate = 0;
    AudioGuid* m_pFormatId = nullptr;  // owned; null when the file gives none
    uint32_t m_ui32DataSize = 0;       // bytes of sample data in this format
    uint8_t m_ui8BitsPerSample = 0;
    uint8_t m_ui8Channels = 0;
    uint32_t m_ui32ExtraSize = 0;
    uint8_t* m_pExtra = nullptr;  // owned, m_ui32ExtraSize bytes; null when none
    uint8_t m_ui8Flags = 0;
    uint8_t m_ui8Reserved = 0;
};

// Index of a known identifier, or AUDIO_FORMAT_ID_COUNT.
uint32_t AudioFormatIdIndex(const AudioGuid& a_Id);
// What a known identifier holds, for messages ("PCM", "WMA"); "" past the table.
const char* AudioFormatIdName(uint32_t a_ui32Index);
bool AudioFormatHasId(const AudioFormat& a_Format, uint32_t a_ui32Index);
// Deep copy (identifier and extra bytes); false when memory ran out (a_pTo is then empty).
bool AudioFormatCopy(AudioFormat* a_pTo, const AudioFormat& a_From);
// Frees the identifier and extra bytes and zeroes the descriptor.
void AudioFormatClear(AudioFormat* a_pFormat);
// Same fields, identifier and extra bytes.
bool AudioFormatEqual(const AudioFormat& a_A, const AudioFormat& a_B);
