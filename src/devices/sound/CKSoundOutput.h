#pragma once
// The sound manager's output: the kit's output device, its voice capacity and master
// volume, and the level's environment effects.
#include <cstdint>


struct AudioOutputDevice;
class CKObject;
class CKSoundOutputEffect;

class CKSoundOutput {
public:
    CKSoundOutput();
    ~CKSoundOutput();

    // Opens the kit output; false (handles null) when no device opens.
    bool Open();
    // Closes the kit output and frees both lists.
    void Close();
    bool IsOpen() const { return m_pKitOutput != nullptr; }

    // Grows a list to hold a_ui32Count entries (count + 1 when it must grow); false when
    // memory ran out (the list is then unchanged).
    static bool Reserve(CKObject*** a_pppData, uint32_t* a_pui32Capacity, uint32_t a_ui32Count);

    AudioOutputDevice* m_pKitOutput;
    AudioOutputDevice* m_pKitDevice;  // the device object of the output (the same here)
    uint16_t m_ui16VoiceCapacity;
    float m_fMasterVolume;
    CKObject** m_ppEffects;  // CKSoundOutputEffect
    uint32_t m_ui32EffectCapacity;
    uint32_t m_ui32EffectCount;
    CKObject** m_ppLevelObjects;
    uint32_t m_ui32LevelObjectCapacity;
    uint32_t m_ui32LevelObjectCount;
    CKSoundOutputEffect* m_pCurrentEffect;
};
