#pragma once
// What a game object hands the input manager to make the pads rumble: which motor, how
// strong, for whom, and either until stopped or for a time.
#include <cstdint>

#include "core/objects/CKComponent.h"
#include "devices/DevicesClassIds.h"

class CKVibrationData : public CKComponent {
    K_DECLARE_CLASS(CKVibrationData, CKComponent)
public:
    static constexpr uint8_t kEveryPlayer = 255, kNobody = 254;

    CKVibrationData();

    // Only kind 0 moves data: motor, strength, duration, timed (7 bytes).
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    void* m_pOwner;
    uint8_t m_ui8Key;
    uint8_t m_ui8Player;
    uint8_t m_ui8Motor;
    uint8_t m_ui8Strength;
    uint8_t m_ui8Timed;  // 1: ends after its duration
    float m_fDuration;
};
