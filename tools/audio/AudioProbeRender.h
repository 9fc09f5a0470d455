#pragma once
// What audioprobe --wav renders: every wave of a wave dictionary one after the other
// through a kit voice, or every segment of a stream file through a kit stream player,
// mixed by the current platform audio's loopback output into 16-bit stereo at 44100 Hz.
#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

constexpr uint32_t kAudioProbeRate = 44100;

struct AudioProbeRendering {
    std::vector<int16_t> stereo;  // interleaved left, right
    std::vector<std::string> parts;  // one line per wave or segment: its name and frames
};

// a_Path names the file the bytes came from (stream players read it themselves). False,
// with the reason, when the output does not open or the file plays nothing.
bool AudioProbeRender(const std::string& a_Path, const std::vector<uint8_t>& a_Bytes, AudioProbeRendering* a_pOut,
                      std::string* a_pError);
// A canonical 44-byte-header PCM file of the frames.
std::vector<uint8_t> AudioProbeWavBytes(const std::vector<int16_t>& a_Stereo, uint32_t a_ui32Rate);

}  // namespace testdata
