// Writes the stream player fuzzer's first inputs: a mode byte (bit 0 loops, bit 1 seeks),
// then small stream files of PCM and ADPCM tracks made by the test writers.
#include <string>

#include "fuzz/seeds/SeedMain.h"
#include "platform/audio/AudioFormat.h"
#include "support/AudioChunks.h"

using namespace testdata;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint32_t kBlock = 256;

Bytes Input(uint8_t mode, const Bytes& body) {
    Bytes out = {mode};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Stream(uint8_t channels, bool adpcm, bool loopInside) {
    StreamSpec spec;
    StreamTrackSpec track;
    AudioFormatSpec format;
    format.channels = channels;
    format.bits = adpcm ? 4 : 16;
    if (adpcm) format.id = g_aAudioFormatIds[AUDIO_FORMAT_ID_4];
    track.format = format;
    uint32_t block = adpcm ? 36u * channels * 2 : kBlock;
    track.bytesPerBlock = block;
    track.frameUnit = adpcm ? 36 : 2;
    track.samplesPerFrameUnit = adpcm ? 64 : 1;
    track.channelRun = static_cast<uint16_t>(adpcm ? 4 : block / channels);
    spec.blockSize = block;
    spec.tracks = {track};
    StreamSegmentSpec first, second;
    first.dataSize = 3 * block;
    if (loopInside) first.loopStarts = std::vector<uint32_t>{2 * block + block / 2};
    second.dataSize = 2 * block;
    second.dataOffset = first.dataSize;
    spec.segments = {first, second};
    spec.data.resize(5 * block);
    for (size_t i = 0; i < spec.data.size(); ++i) spec.data[i] = static_cast<uint8_t>(i * 13);
    return StreamContainer(spec);
}

}  // namespace

bool WriteSeeds(const std::string& folder) {
    return WriteFile(folder + "/pcm-mono", Input(0, Stream(1, false, false))) &&
           WriteFile(folder + "/pcm-stereo-loop", Input(1, Stream(2, false, true))) &&
           WriteFile(folder + "/adpcm-seek", Input(0x16, Stream(2, true, false))) &&
           WriteFile(folder + "/adpcm-loop", Input(3, Stream(1, true, true)));
}
