/*
 * Converts levels to linear gains and percentages to fractions, passes the other parameters
 * through, and holds each result within the limits EFX defines for it.
 */
#include "platform/real/ReverbSettings.h"

#include <AL/efx.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Not-a-number falls to the low end rather than reaching the device.
float ReverbClamp(float value, float low, float high) {
    // Written as a negated test because comparisons with NaN are false: NaN lands here, where
    // "value < low" would let it pass.
    if (!(value >= low)) return low;
    return std::min(value, high);
}

// 2000 millibels are a factor of ten in amplitude: 0 gives 1.0, -2000 gives 0.1 and -10000 gives
// 0.00001, before clamping.
float ReverbGain(float millibels, float low, float high) {
    if (std::isnan(millibels)) return low;
    return ReverbClamp(std::pow(10.0f, millibels / 2000.0f), low, high);
}

}  // namespace

ReverbSettings ReverbFromEnvironment(const float params[12]) {
    ReverbSettings r;
    r.gain = ReverbGain(params[0], AL_EAXREVERB_MIN_GAIN, AL_EAXREVERB_MAX_GAIN);
    r.gainHF = ReverbGain(params[1], AL_EAXREVERB_MIN_GAINHF, AL_EAXREVERB_MAX_GAINHF);
    r.roomRolloffFactor =
        ReverbClamp(params[2], AL_EAXREVERB_MIN_ROOM_ROLLOFF_FACTOR, AL_EAXREVERB_MAX_ROOM_ROLLOFF_FACTOR);
    r.decayTime = ReverbClamp(params[3], AL_EAXREVERB_MIN_DECAY_TIME, AL_EAXREVERB_MAX_DECAY_TIME);
    r.decayHFRatio = ReverbClamp(params[4], AL_EAXREVERB_MIN_DECAY_HFRATIO, AL_EAXREVERB_MAX_DECAY_HFRATIO);
    r.reflectionsGain =
        ReverbGain(params[5], AL_EAXREVERB_MIN_REFLECTIONS_GAIN, AL_EAXREVERB_MAX_REFLECTIONS_GAIN);
    r.reflectionsDelay =
        ReverbClamp(params[6], AL_EAXREVERB_MIN_REFLECTIONS_DELAY, AL_EAXREVERB_MAX_REFLECTIONS_DELAY);
    r.lateReverbGain =
        ReverbGain(params[7], AL_EAXREVERB_MIN_LATE_REVERB_GAIN, AL_EAXREVERB_MAX_LATE_REVERB_GAIN);
    r.lateReverbDelay =
        ReverbClamp(params[8], AL_EAXREVERB_MIN_LATE_REVERB_DELAY, AL_EAXREVERB_MAX_LATE_REVERB_DELAY);
    // Scaled before clamping, since the limits are fractions: 50 percent becomes 0.5, and 150
    // becomes 1.5 and is then cut to the maximum.
    r.diffusion = ReverbClamp(params[9] / 100.0f, AL_EAXREVERB_MIN_DIFFUSION, AL_EAXREVERB_MAX_DIFFUSION);
    r.density = ReverbClamp(params[10] / 100.0f, AL_EAXREVERB_MIN_DENSITY, AL_EAXREVERB_MAX_DENSITY);
    r.hfReference = ReverbClamp(params[11], AL_EAXREVERB_MIN_HFREFERENCE, AL_EAXREVERB_MAX_HFREFERENCE);
    return r;
}

}  // namespace platform
