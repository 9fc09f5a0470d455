#pragma once
// A level's wave dictionary: its CKWave objects and the kit dictionary that holds their
// samples, read from the kit chunk that follows the record.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

struct AudioWaveDictionary;
class CKWave;

class CKSoundDictionary : public CKObject {
    K_DECLARE_CLASS(CKSoundDictionary, CKObject)
public:
    static constexpr uint8_t kKindRefused = 0xFD;

    CKSoundDictionary();
    ~CKSoundDictionary() override;

    // Destroys the kit waves and the kit dictionary, frees the list.
    void Release() override;
    int Notify(int a_iCode) override;
    // Kind 0: kind byte, wave count and references, then the kit's 0x809 chunk.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    AudioWaveDictionary* m_pKitDictionary;
    uint8_t m_ui8Kind;
    CKWave** m_ppWaves;
    uint32_t m_ui32WaveCapacity;
    uint32_t m_ui32WaveCount;
};
