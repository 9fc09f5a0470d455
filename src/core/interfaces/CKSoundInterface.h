#pragma once
#include "core/objects/CKSystemManager.h"

// What the engine core and the video layer ask of the sound manager.
class CKSoundInterface : public CKSystemManager {
public:
    virtual void SetMasterVolume(float a_fVolume) = 0;  // clamped to 0..1
    virtual float GetMasterVolume() const = 0;

    // A video with sound silences the effects and, when exclusive, holds the streams.
    virtual void MuteEffects() {}
    virtual void RestoreEffects() {}
    virtual void HoldStreams() {}
    // The stream manager's ReleaseHold, after the last exclusive video.
    virtual void ReleaseStreamHold() {}
    // The "Musics" and "Speech" group coefficients; a video's sound volumes.
    virtual float GetMusicCoefficient() const { return 1.0f; }
    virtual float GetSpeechCoefficient() const { return 1.0f; }
    // The player's settings: group volumes and the speaker mode (0 to 5; 1 without a device).
    virtual void SetVolumes(float a_fMaster, float a_fMusic, float a_fSpeech, float a_fEffects) {
        (void)a_fMaster, (void)a_fMusic, (void)a_fSpeech, (void)a_fEffects;
    }
    virtual void SetSpeakerMode(int a_iMode) { (void)a_iMode; }
    virtual int GetSpeakerMode() const { return 1; }
};
