// audioprobe: prints the header of an audio file, and renders what it plays.
//
//   audioprobe [--wav out.wav] file
//
// A wave dictionary (a file holding a 0x809 container, or its 0x80A chunk directly) gives
// each wave's name, rate, bits, channels, decoder (or the format that has none), frames
// and length; a stream file (".rws") gives its block size, its segments (size, blocks,
// length, loop starts) and its tracks (decoder, rate, channels, bytes per block, frame
// unit, and the channel runs when each channel has its own). A file the readers refuse
// ends the run with their message and exit code 1. With --wav, the waves one after the
// other through a voice of the audio kit, or the segments one after the other through a
// stream player, are mixed by the OpenAL loopback renderer into a 16-bit stereo 44100 Hz
// WAV file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/real/RealAudio.h"
#include "tools/audio/AudioProbe.h"
#include "tools/audio/AudioProbeRender.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: audioprobe [--wav out.wav] file\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string wav;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--wav") == 0) {
        if (arg + 1 >= argc) return Usage();
        wav = argv[arg + 1];
        arg += 2;
    }
    if (argc - arg != 1 || argv[arg][0] == '-') return Usage();
    const std::string name = argv[arg];
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "audioprobe: %s: cannot be read\n", name.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string text, error;
    if (!testdata::AudioProbeDescribe(bytes, &text, &error)) {
        std::fprintf(stderr, "audioprobe: %s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    std::fputs(text.c_str(), stdout);
    if (wav.empty()) return 0;

    platform::RealAudio audio;
    platform::Audio* const silent = platform::Get().audio;
    platform::Get().audio = &audio;
    testdata::AudioProbeRendering rendering;
    const bool rendered = testdata::AudioProbeRender(name, bytes, &rendering, &error);
    platform::Get().audio = silent;
    if (!rendered) {
        std::fprintf(stderr, "audioprobe: %s: cannot be rendered: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    const std::vector<uint8_t> file = testdata::AudioProbeWavBytes(rendering.stereo, testdata::kAudioProbeRate);
    std::ofstream out(wav, std::ios::binary);
    if (!out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()))) {
        std::fprintf(stderr, "audioprobe: %s: cannot be written\n", wav.c_str());
        return 1;
    }
    for (const std::string& part : rendering.parts) std::printf("rendered %s\n", part.c_str());
    std::printf("wrote %s: %zu frames, %.3f s at %u Hz, 16-bit stereo\n", wav.c_str(), rendering.stereo.size() / 2,
                static_cast<double>(rendering.stereo.size() / 2) / testdata::kAudioProbeRate, testdata::kAudioProbeRate);
    return 0;
}
