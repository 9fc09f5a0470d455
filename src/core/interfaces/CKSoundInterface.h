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
};
