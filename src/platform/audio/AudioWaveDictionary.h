#pragma once
// A wave dictionary: its identifier, name, flags and the waves it owns, in reading order.
// Every dictionary is on the list of loaded dictionaries from creation to destruction.
#include <cstdint>

struct AudioGuid;
struct AudioWave;

enum EAudioDictionaryFlags : uint8_t {
    AUDIO_DICTIONARY_POOLED = 0x1,
    AUDIO_DICTIONARY_NOT_OWNED = 0x4,
    AUDIO_DICTIONARY_SWAPPED = 0x8,  // stored in the opposite byte order
};

struct AudioWaveDictionary {
    AudioGuid* m_pId = nullptr;
    char* m_szName = nullptr;
    uint8_t m_ui8Flags = 0;
    AudioWave* m_pFirst = nullptr;
    AudioWave* m_pLast = nullptr;
    uint32_t m_ui32Count = 0;
    AudioWaveDictionary* m_pNextLoaded = nullptr;
    AudioWaveDictionary* m_pPreviousLoaded = nullptr;
};

AudioWaveDictionary* AudioWaveDictionaryCreate();
// Destroys the waves it still holds, then leaves the loaded list.
void AudioWaveDictionaryDestroy(AudioWaveDictionary* a_pDictionary);
void AudioWaveDictionaryAdd(AudioWaveDictionary* a_pDictionary, AudioWave* a_pWave);
void AudioWaveDictionaryRemove(AudioWaveDictionary* a_pDictionary, AudioWave* a_pWave);
AudioWave* AudioWaveDictionaryWaveAt(const AudioWaveDictionary* a_pDictionary, uint32_t a_ui32Index);
uint32_t AudioWaveDictionaryLoadedCount();
