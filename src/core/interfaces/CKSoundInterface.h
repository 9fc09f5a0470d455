#pragma once
#include "core/objects/CKSystemManager.h"

// What the engine core asks of the sound manager.
class CKSoundInterface : public CKSystemManager {
public:
    virtual void SetMasterVolume(float a_fVolume) = 0;  // clamped to 0..1
    virtual float GetMasterVolume() const = 0;
};
