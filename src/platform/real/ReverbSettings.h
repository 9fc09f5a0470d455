#pragma once
// The kit's twelve environment parameters (the I3DL2 listener set: levels in millibels,
// times in seconds, diffusion and density in percent) turned into the values of an EFX
// reverb effect, each clamped to the range the effect accepts.

namespace platform {

struct ReverbSettings {
    float gain = 0.0f;              // room
    float gainHF = 0.0f;            // room HF
    float roomRolloffFactor = 0.0f;
    float decayTime = 0.0f;
    float decayHFRatio = 0.0f;
    float reflectionsGain = 0.0f;
    float reflectionsDelay = 0.0f;
    float lateReverbGain = 0.0f;    // reverb
    float lateReverbDelay = 0.0f;
    float diffusion = 0.0f;         // 0..1
    float density = 0.0f;           // 0..1
    float hfReference = 0.0f;       // Hz
};

// params: 0 room (mB), 1 room HF (mB), 2 room rolloff factor, 3 decay time, 4 decay HF
// ratio, 5 reflections (mB), 6 reflections delay, 7 reverb (mB), 8 reverb delay,
// 9 diffusion (%), 10 density (%), 11 HF reference (Hz).
ReverbSettings ReverbFromEnvironment(const float params[12]);

}  // namespace platform
