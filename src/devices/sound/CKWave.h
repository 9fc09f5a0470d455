#pragma once
// A sample of a level: its length and rate, and the kit wave its dictionary gives it.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

struct AudioWave;

class CKWave : public CKObject {
    K_DECLARE_CLASS(CKWave, CKObject)
public:
    CKWave() = default;

    // Kind 0: duration (f32) and sample rate (u16), 6 bytes.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    float m_fDuration = 0.0f;
    uint16_t m_ui16SampleRate = 0;
    AudioWave* m_pKitWave = nullptr;  // set by the dictionary that reads the samples
};
