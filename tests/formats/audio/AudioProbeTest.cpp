/*
 * Compares the text AudioProbeDescribe prints for wave dictionaries and stream files with what is
 * expected, and checks the reason it gives for bytes it refuses. Small specs are built here,
 * turned into bytes by the chunk writers and handed to the probe. Each spec has its full expected
 * text beside it, so the two have to change together. The built-in sample sounds are matched by
 * fragments of their text. The count of loaded dictionaries is state outside the tests, and one
 * test compares it before and after probing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/AudioBufferKind.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioWaveDictionary.h"
#include "writers/formats/AudioChunks.h"
#include "tools/audio/AudioProbe.h"
#include "sample/content/formats/SampleSounds.h"

using namespace testdata;
using Bytes = std::vector<uint8_t>;

namespace audio_probe_test {

AudioFormatSpec Format(uint32_t a_ui32Index, uint8_t a_ui8Bits, uint8_t a_ui8Channels, uint32_t a_ui32Rate) {
    return {.rate = a_ui32Rate, .bits = a_ui8Bits, .channels = a_ui8Channels, .id = g_aAudioFormatIds[a_ui32Index]};
}

// A null name leaves the field unset, which the probe prints as "(no name)". The byte count goes
// into both the format's data size and the samples, so header and data agree.
WaveSpec Wave(const char* a_szName, AudioFormatSpec a_Format, uint32_t a_ui32Bytes) {
    WaveSpec wave;
    wave.stored = a_Format;
    wave.stored.dataSize = a_ui32Bytes;
    if (a_szName) wave.name = a_szName;
    wave.samples = Bytes(a_ui32Bytes, 0x80);
    return wave;
}

// Two ADPCM stereo units and a PCM wave, one of a format without a decoder.
DictionarySpec Dictionary() {
    DictionarySpec dictionary;
    dictionary.name = "Effects";
    dictionary.waves = {Wave("Step", Format(AUDIO_FORMAT_PCM, 16, 1, 8000), 1600),
                        Wave("Bell", Format(AUDIO_FORMAT_IMA_ADPCM, 4, 2, 16000), 144),
                        Wave(nullptr, Format(AUDIO_FORMAT_WMA, 8, 1, 10000), 500)};
    return dictionary;
}

// Frames follow from the bytes. 1600 bytes of 16-bit mono are 800 frames, 0.1 s at 8000 Hz. 144
// bytes of stereo ADPCM are two units of 72 bytes with 64 frames each, 128 in all. The WMA wave is
// counted at 8 bits a frame: 500.
const char* const kDictionaryText =
    "wave dictionary \"Effects\": 3 waves\n"
    "  wave 0 \"Step\": 8000 Hz, 16 bits, 1 channel, PCM 16-bit, 800 frames, 0.100 s\n"
    "  wave 1 \"Bell\": 16000 Hz, 4 bits, 2 channels, IMA ADPCM, 128 frames, 0.008 s\n"
    "  wave 2 (no name): 10000 Hz, 8 bits, 1 channel, WMA, no decoder, 500 frames, 0.050 s\n";

// Two segments of 64-byte blocks, the second ending in a part block, and a mono PCM
// track beside one without a format.
StreamSpec Stream() {
    return {.name = "Talk",
            .blockSize = 64,
            .segments = {{.name = "Hello", .loopStarts = std::vector<uint32_t>{0, 16}, .dataSize = 192},
                         {.dataSize = 100, .dataOffset = 192}},
            .tracks = {{.name = "Voice", .format = Format(AUDIO_FORMAT_PCM, 16, 1, 16), .bytesPerBlock = 32},
                       {.bytesPerBlock = 32, .blockOffset = 32}},
            .data = Bytes(292, 0)};
}

// Track 0 has 32 bytes in each block, 16 frames of 16-bit mono, so at 16 Hz a block lasts one
// second. The 36 bytes after the second segment's whole block add nothing to its 1.000 s.
const char* const kStreamText =
    "stream file \"Talk\": block size 64 bytes, 2 segments, 2 tracks\n"
    "  segment 0 \"Hello\": 192 bytes, 3 blocks, 3.000 s, loop starts 0, 16\n"
    "  segment 1 (no name): 100 bytes, 1 block and 36 bytes, 1.000 s, loop starts none\n"
    "  track 0 \"Voice\": PCM 16-bit, 16 Hz, 1 channel, 32 bytes per block, frame unit 2 bytes\n"
    "  track 1 (no name): no format, 32 bytes per block, frame unit 2 bytes\n";

// The first argument is taken by value, so the caller's bytes stay as they were.
Bytes Joined(Bytes a_A, const Bytes& a_B) {
    a_A.insert(a_A.end(), a_B.begin(), a_B.end());
    return a_A;
}

TEST(AudioProbeTest, DictionariesAndStreamFilesArePrintedHeaderByHeader) {
    // The count is noted and not assumed to be zero, so the check holds whatever was loaded
    // before.
    const uint32_t loaded = AudioWaveDictionaryLoadedCount();
    // In the last case the chunk in front takes 12 header bytes and 4 of data. The container is
    // told it starts at 16, since its header stores a position in the file.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* text;
    } cases[] = {{"container", SoundDictionaryChunk(Dictionary()), kDictionaryText},
                 {"dictionary chunks", WaveDictionaryChunks(Dictionary()), kDictionaryText},
                 {"stream file", StreamContainer(Stream()), kStreamText},
                 {"stream after another chunk", Joined(AudioChunk(0x123, Bytes(4, 0)), StreamContainer(Stream(), 16)),
                  kStreamText}};
    for (const Case& c : cases) {
        std::string text, error;
        EXPECT_TRUE(AudioProbeDescribe(c.bytes, &text, &error)) << c.what << ": " << error;
        EXPECT_EQ(text, c.text) << c.what;
    }
    EXPECT_EQ(AudioWaveDictionaryLoadedCount(), loaded) << "the probe left a dictionary behind";
}

TEST(AudioProbeTest, TheSampleSoundsShowTheirWavesAndSegments) {
    std::string text, error;
    ASSERT_TRUE(AudioProbeDescribe(SampleSoundDictionary(), &text, &error)) << error;
    EXPECT_NE(text.find("wave 2 \"Chime\": 22050 Hz, 4 bits, 1 channel, IMA ADPCM, "), std::string::npos) << text;
    EXPECT_NE(text.find("wave 1 \"Noise\": 22050 Hz, 16 bits, 1 channel, PCM 16-bit, 3308 frames, 0.150 s"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("wave 3 \"Hum\": 22050 Hz, 16 bits, 2 channels, PCM 16-bit, 22050 frames, 1.000 s"),
              std::string::npos)
        << text;
    ASSERT_TRUE(AudioProbeDescribe(SampleMusicStream(), &text, &error)) << error;
    // 64512 bytes in 16 blocks is 4032 a block. Two channels of 36 bytes make 56 units of 64
    // frames, so 16 blocks hold 57344 frames, or 2.601 s at 22050 Hz.
    EXPECT_NE(text.find("segment 1 \"Chorus\": 64512 bytes, 16 blocks, 2.601 s, loop starts 0"), std::string::npos)
        << text;
    EXPECT_NE(text.find("track 0 \"Music\": IMA ADPCM, 22050 Hz, 2 channels, 4032 bytes per block, frame unit 36 bytes\n"),
              std::string::npos)
        << text;
    ASSERT_TRUE(AudioProbeDescribe(SampleAmbienceStream(), &text, &error)) << error;
    EXPECT_NE(text.find("segment 0 \"Loop\": 60480 bytes, 15 blocks, 2.400 s, loop starts 0"), std::string::npos) << text;
    // Each channel has one run of half the block, 4032 / 2 = 2016 bytes, which is 126 whole units
    // of 16.
    EXPECT_NE(text.find("track 0 \"Drone\": console ADPCM, 22050 Hz, 2 channels, 4032 bytes per block, frame unit 16 "
                        "bytes, channels in runs of 2016 bytes\n"),
              std::string::npos)
        << text;
}

TEST(AudioProbeTest, BytesNeitherReaderTakesAreRefusedWithTheReason) {
    Bytes container = SoundDictionaryChunk(Dictionary());
    // The cut removes more than the last wave's 500 sample bytes. The bytes still start as a
    // dictionary, so the refusal names that kind alone.
    container.resize(container.size() - 1000);
    StreamSpec noData = Stream();
    noData.dataType = 0x810;
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] = {{"empty", {}, "not a wave dictionary or stream file: "},
                 {"another chunk", AudioChunk(0x10, Bytes(8, 0)), "not a wave dictionary or stream file: "},
                 {"cut dictionary", container, "not a wave dictionary: "},
                 {"no data chunk", StreamContainer(noData), "not a wave dictionary or stream file: chunk 0x80E at offset"}};
    for (const Case& c : cases) {
        // The text starts out filled to show that a refusal empties it.
        std::string text = "old", error;
        EXPECT_FALSE(AudioProbeDescribe(c.bytes, &text, &error)) << c.what;
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this is a prefix test. The size check after it asks for a detail behind the prefix.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.what << ": " << error;
        EXPECT_GT(error.size(), std::string(c.reason).size()) << c.what << ": no reason given";
        EXPECT_TRUE(text.empty()) << c.what;
    }
}

}  // namespace audio_probe_test
