// Writes the audio fuzzer's first inputs: a picking byte, a flags byte, then valid wave
// dictionaries, waves and stream files made by the test writers.
#include <string>

#include "fuzz/seeds/SeedMain.h"
#include "platform/audio/AudioBufferKind.h"
#include "platform/audio/AudioFormat.h"
#include "writers/formats/AudioChunks.h"

using namespace testdata;
using Bytes = std::vector<uint8_t>;

namespace {

// The body starts at offset 2, so Input(1, 0x2D, wave) gives the bytes 01 2D and then the chunk
// unchanged.
Bytes Input(uint8_t pick, uint8_t flags, const Bytes& body) {
    Bytes out = {pick, flags};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The samples argument counts bytes, not sample frames, whatever the bits and channels: 64 at 16
// bits mono is 32 frames, 32 at 8 bits stereo is 16. The stored dataSize and the bytes pushed
// below both come from it, so they agree.
WaveSpec Wave(const std::string& name, uint8_t bits, uint8_t channels, size_t samples) {
    WaveSpec wave;
    wave.stored.bits = bits;
    wave.stored.channels = channels;
    wave.stored.dataSize = static_cast<uint32_t>(samples);
    wave.stored.id = g_aAudioFormatIds[AUDIO_FORMAT_PCM];
    wave.stored.extra = Bytes{1, 2, 3, 4};
    wave.name = name;
    wave.id = AudioGuid{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    wave.bufferKind = g_AudioMemoryBufferKind.m_Id;
    wave.options = 1;
    // The cast keeps the low eight bits, so the ramp wraps: byte 36 is 252 and byte 37 is 3.
    for (size_t i = 0; i < samples; ++i) wave.samples.push_back(static_cast<uint8_t>(i * 7));
    return wave;
}

DictionarySpec Dictionary(uint8_t flags) {
    DictionarySpec dictionary;
    dictionary.id = AudioGuid{0xCAFEF00D, 3, 4, {5, 6, 7, 8, 9, 10, 11, 12}};
    dictionary.name = "Sounds";
    dictionary.flags = flags;
    dictionary.waves = {Wave("Step", 16, 1, 64), Wave("Bell", 8, 2, 32), Wave("Hum", 32, 1, 16)};
    // The stored format is copied first, which gives playback a value to write through; after the
    // next line the two differ only in their format id.
    dictionary.waves[1].playback = dictionary.waves[1].stored;
    dictionary.waves[1].playback->id = g_aAudioFormatIds[AUDIO_FORMAT_DSP_ADPCM];
    return dictionary;
}

StreamSpec Stream() {
    StreamSpec stream;
    stream.name = "Music";
    stream.blockSize = 64;
    StreamSegmentSpec segment;
    segment.name = "Intro";
    segment.dataSize = 128;
    segment.loopStarts = std::vector<uint32_t>{8, 40};
    segment.markers = std::vector<StreamMarkerSpec>{{AudioGuid{1, 2, 3, {}}, "Cue"}};
    // Both segments are copies, so only the second needs its offset moved: 128 bytes each, filling
    // the 256 bytes of data.
    stream.segments = {segment, segment};
    stream.segments[1].dataOffset = 128;
    StreamTrackSpec track;
    track.format = AudioFormatSpec{};
    track.format->id = g_aAudioFormatIds[AUDIO_FORMAT_IMA_ADPCM];
    track.format->channels = 2;
    track.bytesPerBlock = 32;
    track.name = "Main";
    // The two tracks share each 64-byte block, 32 bytes apiece with the second starting at 32, so
    // a segment spans two blocks.
    stream.tracks = {track, track};
    stream.tracks[1].blockOffset = 32;
    stream.data = Bytes(256, 0x11);
    return stream;
}

}  // namespace

bool WriteSeeds(const std::string& folder) {
    Bytes wave = WaveChunk(Wave("Solo", 16, 1, 48), false);
    // The chain stops at the first file that can't be written, leaving the later seeds unwritten
    // and returning false.
    bool ok = WriteFile(folder + "/dictionary", Input(0, 0, WaveDictionaryChunks(Dictionary(0)))) &&
              WriteFile(folder + "/dictionary-swapped", Input(0, 0, WaveDictionaryChunks(Dictionary(0x8)))) &&
              WriteFile(folder + "/dictionary-given", Input(4, 0, WaveDictionaryChunks(Dictionary(0)))) &&
              WriteFile(folder + "/sound-dictionary", Input(3, 0, SoundDictionaryChunk(Dictionary(0)))) &&
              WriteFile(folder + "/wave", Input(1, 0x2D, wave)) &&
              WriteFile(folder + "/wave-device", Input(5, 0x40, wave)) &&
              WriteFile(folder + "/stream", Input(2, 0, StreamContainer(Stream())));
    return ok;
}
