#pragma once
// Waves and wave dictionaries of the audio kit, read from a kit stream.
#include <cstdint>

struct AudioBufferKind;
struct AudioFormat;
struct AudioOutputDevice;
struct AudioWave;
struct AudioWaveDictionary;
struct BinStream;

enum EWaveReadFlags : uint32_t {
    WAVE_READ_OPTIONS_OVERRIDE = 0x1,  // take the wave options from WAVE_READ_OPTION_MARK, not the file
    WAVE_READ_OPTION_MARK = 0x2,
    WAVE_READ_NO_NAME = 0x4,
    WAVE_READ_NO_ID = 0x8,
    WAVE_READ_SWAP = 0x10,
    WAVE_READ_FILE_RATE = 0x20,  // the file's playback rate even when a target format has one
};

// Sound effects are short; a wave claiming more is refused before anything is allocated.
constexpr uint32_t kAudioMaxWaveBytes = 64u << 20;
// Size of the buffer the wave data of a dictionary goes through.
constexpr uint32_t kAudioSharedBufferSize = 65536;
// The least a wave takes in a file: three chunk headers and the fixed record.
constexpr uint32_t kAudioMinWaveBytes = 3 * 12 + 4 + 28 + 28 + 4;

// Reads a wave whose 0x802 header the caller has found: the header chunk (0x803) and the
// data chunk (0x804). With an output device the wave lives in the device's buffer kind;
// else in a_pKind, else in the registered kind the header names. A data chunk shorter than
// the samples gives a wave with what it holds. The new wave joins a_pDictionary when given.
AudioWave* WaveStreamRead(BinStream* a_pStream, const AudioBufferKind* a_pKind, const AudioOutputDevice* a_pDevice,
                          const AudioFormat* a_pTarget, uint32_t a_ui32ReadFlags, AudioWaveDictionary* a_pDictionary);

// Reads a dictionary header (0x80A), the wave list (0x80C) and its waves. With a_pDictionary
// given its header chunk is skipped and the waves are added to it. On failure every wave
// this call added is destroyed, and so is a dictionary it created.
AudioWaveDictionary* WaveDictionaryStreamRead(AudioWaveDictionary* a_pDictionary, BinStream* a_pStream,
                                              const AudioOutputDevice* a_pDevice, const AudioBufferKind* a_pKind,
                                              const AudioFormat* a_pTarget, uint32_t a_ui32ReadFlags);
