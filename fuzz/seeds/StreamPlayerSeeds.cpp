// Writes the stream player fuzzer's first inputs: a mode byte (bit 0 loops, bit 1 seeks),
// then small stream files of PCM, IMA ADPCM and console ADPCM (in channel runs) tracks
// made by the test writers.
#include <string>

#include "fuzz/seeds/SeedMain.h"
#include "platform/audio/AudioFormat.h"
#include "writers/formats/AudioChunks.h"

using namespace testdata;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kBlock = 256;

Bytes Input(uint8_t mode, const Bytes& body) {
    Bytes out = {mode};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

enum class Coding { Pcm, ImaAdpcm, ConsoleAdpcmRuns };

// Builds a stream of one track in two segments, three blocks and then two. The PCM layout is set
// first and each ADPCM branch replaces it, so a new coding must set the block size and all three
// track units.
Bytes Stream(uint8_t channels, Coding coding, bool loopInside) {
    StreamSpec spec;
    StreamTrackSpec track;
    AudioFormatSpec format;
    format.channels = channels;
    format.bits = coding == Coding::Pcm ? 16 : 4;
    uint32_t block = kBlock;
    track.frameUnit = 2;
    track.samplesPerFrameUnit = 1;
    track.channelRun = static_cast<uint16_t>(block / channels);
    if (coding == Coding::ImaAdpcm) {
        format.id = g_aAudioFormatIds[AUDIO_FORMAT_IMA_ADPCM];
        // Two 36-byte frames for each channel: 72 bytes in mono, 144 in stereo. A frame's 4-byte
        // header leaves 32 bytes, which at 4 bits a sample give the 64 samples below.
        block = 36u * channels * 2;
        track.frameUnit = 36;
        track.samplesPerFrameUnit = 64;
        track.channelRun = 4;
    } else if (coding == Coding::ConsoleAdpcmRuns) {
        // Each channel in its own run of four 16-byte frames.
        format.id = g_aAudioFormatIds[AUDIO_FORMAT_CONSOLE_ADPCM];
        block = 64u * channels;
        track.frameUnit = 16;
        track.samplesPerFrameUnit = 28;
        track.channelRun = 64;
    }
    track.format = format;
    track.bytesPerBlock = block;
    spec.blockSize = block;
    spec.tracks = {track};
    StreamSegmentSpec first, second;
    first.dataSize = 3 * block;
    // The loop starts halfway through the first segment's third block: at byte 640 of 768 for
    // 256-byte PCM blocks.
    if (loopInside) first.loopStarts = std::vector<uint32_t>{2 * block + block / 2};
    second.dataSize = 2 * block;
    second.dataOffset = first.dataSize;
    spec.segments = {first, second};
    spec.data.resize(5 * block);
    // The pattern wraps at 256 and is the same on each run, so the seeds can be reproduced.
    for (size_t i = 0; i < spec.data.size(); ++i) spec.data[i] = static_cast<uint8_t>(i * 13);
    return StreamContainer(spec);
}

}  // namespace

bool WriteSeeds(const std::string& folder) {
    // The streams with a loop start are those whose mode has bit 0 set. 0x16 has bit 1 set and bit
    // 0 clear, so it seeks without looping; 3 does both.
    return WriteFile(folder + "/pcm-mono", Input(0, Stream(1, Coding::Pcm, false))) &&
           WriteFile(folder + "/pcm-stereo-loop", Input(1, Stream(2, Coding::Pcm, true))) &&
           WriteFile(folder + "/adpcm-seek", Input(0x16, Stream(2, Coding::ImaAdpcm, false))) &&
           WriteFile(folder + "/adpcm-loop", Input(3, Stream(1, Coding::ImaAdpcm, true))) &&
           WriteFile(folder + "/console-runs-loop", Input(3, Stream(2, Coding::ConsoleAdpcmRuns, true))) &&
           WriteFile(folder + "/console-runs-seek", Input(0x16, Stream(2, Coding::ConsoleAdpcmRuns, false)));
}
