#pragma once
// The output the sound manager opens, rendered on demand into memory as float stereo at a
// fixed rate: OpenAL Soft's loopback device, so what the game plays can be measured.
#include <cstdlib>

#include "platform/real/RealAudio.h"

namespace soundtest {

template <unsigned t_uiRate>
class LoopbackAudio : public platform::RealAudio {
public:
    LoopbackAudio() { setenv("ALSOFT_DRIVERS", "null", 0); }
    bool OpenOutput(const platform::AudioOutputConfig& a_Config) override {
        platform::AudioOutputConfig config = a_Config;
        config.loopback = true;
        config.sampleRate = t_uiRate;
        config.channels = 2;
        return RealAudio::OpenOutput(config);
    }
};

}  // namespace soundtest
