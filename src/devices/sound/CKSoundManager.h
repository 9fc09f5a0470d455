#pragma once
// The sound manager (category 0, class index 3). For now it mounts the audio file
// devices and keeps the master volume; output, sounds and streams come later.
#include "core/interfaces/CKSoundInterface.h"

class CKSoundManager : public CKSoundInterface {
    K_DECLARE_CLASS(CKSoundManager, CKSoundInterface, 0, 3)
public:
    CKSoundManager();

    // 0 when the audio file devices cannot be mounted.
    int Init(CApplicationRecord* a_pRecord) override;
    // The game loop ignores the answer.
    int Shutdown() override { return 0; }
    void BeginFrame(CKTimer*) override {}
    void EndFrame(CKTimer*) override {}
    void ResetToInitial() override {}
    void StopRunning() override {}
    void Suspend() override {}
    void Unsuspend() override {}
    void Update(CKTimer*) override {}

    void SetMasterVolume(float a_fVolume) override;
    float GetMasterVolume() const override { return m_fMasterVolume; }

private:
    float m_fMasterVolume;
};
