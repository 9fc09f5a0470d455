#pragma once
// The sound manager, under the identity the core keeps for it. For now it mounts the audio file
// devices and keeps the master volume; output, sounds and streams come later.
#include "core/interfaces/CKSoundInterface.h"
#include "devices/DevicesClassIds.h"

class CKSoundManager : public CKSoundInterface {
    K_DECLARE_CLASS(CKSoundManager, CKSoundInterface)
public:
    CKSoundManager();

    // 0 when the audio file devices cannot be mounted.
    int Init(CApplicationRecord* a_pRecord) override;
    // The game loop ignores the answer.
    int Shutdown() override { return 0; }

    void SetMasterVolume(float a_fVolume) override;
    float GetMasterVolume() const override { return m_fMasterVolume; }

private:
    float m_fMasterVolume;
};
