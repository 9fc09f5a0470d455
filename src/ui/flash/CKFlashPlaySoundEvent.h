#pragma once
// Plays one sound of the movie's sound list as an interface sound.
#include <cstdint>

#include "ui/flash/CKFlashEventBase.h"

class CKFlashPlaySoundEvent : public CKFlashEventBase {
    K_DECLARE_CLASS(CKFlashPlaySoundEvent, CKFlashEventBase)
public:
    static constexpr int32_t kNoSound = -1;

    // The owner, then the sound index.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Fire() override;

    int32_t m_i32Sound = kNoSound;
};
