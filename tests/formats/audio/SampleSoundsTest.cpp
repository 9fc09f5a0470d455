/*
 * Checks the sample sounds by reading the generated files back through the real readers and
 * decoders and comparing the result with the signals they were made from. The dictionary goes
 * through the wave reader; the three stream files go through the header reader, a shared layout
 * check and then a decode of each segment or channel. PCM must match exactly, while ADPCM may
 * differ by less than one percent of the signal's energy. The fixture holds the dictionary or
 * header last read and frees it, and the helpers that inspect a stream need ReadStream to have run
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/audio/AudioStreamFile.h"
#include "formats/audio/AudioWaveStream.h"
#include "formats/KitError.h"
#include "formats/audio/StreamFileSource.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioWave.h"
#include "platform/audio/AudioWaveDictionary.h"
#include "platform/audio/StreamHeader.h"
#include "writers/formats/AudioChunks.h"
#include "sample/content/formats/SampleSounds.h"
#include "support/platform/TestFiles.h"

using namespace testdata;
using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

namespace sample_sounds_test {

// Returns interleaved samples, frames times channels. The check is an EXPECT because an ASSERT
// returns without a value and so cannot be used in a function that returns one.
Samples Decode(const AudioFormat& a_Format, const uint8_t* a_pData, uint32_t a_ui32Bytes) {
    AudioDecoder decoder;
    const char* why = nullptr;
    EXPECT_TRUE(AudioDecoderFind(a_Format, &decoder, &why)) << why;
    Samples out(size_t{AudioDecoderFrames(decoder, a_ui32Bytes)} * decoder.channels);
    AudioDecode(decoder, a_pData, a_ui32Bytes, out.data());
    return out;
}

// Error energy against signal energy: ADPCM of these tones keeps it well under 1 %.
double ErrorShare(const Samples& a_Got, const Samples& a_Want) {
    // Walks the wanted signal's length, so the decoded one must be at least as long; callers
    // compare the sizes first. For example, wanted {100, -100} against {110, -100} gives 100 /
    // 20000 = 0.005.
    double error = 0.0, signal = 0.0;
    for (size_t i = 0; i < a_Want.size(); ++i) {
        const double d = static_cast<double>(a_Got[i]) - a_Want[i];
        error += d * d;
        signal += static_cast<double>(a_Want[i]) * a_Want[i];
    }
    // A silent reference would divide by zero; 1.0 makes the callers' limit of 0.01 fail instead.
    return signal > 0.0 ? error / signal : 1.0;
}

// Counts sign changes in the first channel alone by stepping a whole frame at a time. Zero counts
// as positive, so {5, -3, 0, -1} has three crossings.
uint32_t Crossings(const Samples& a_Samples, uint32_t a_ui32Channels) {
    uint32_t count = 0;
    for (size_t i = a_ui32Channels; i < a_Samples.size(); i += a_ui32Channels)
        if ((a_Samples[i - a_ui32Channels] < 0) != (a_Samples[i] < 0)) ++count;
    return count;
}

class SampleSoundsTest : public ::testing::Test {
protected:
    void SetUp() override { KitErrorClear(); }
    // A test fills at most one of these pointers, so the other is still null here.
    void TearDown() override {
        AudioWaveDictionaryDestroy(m_pDictionary);
        StreamHeaderDestroy(m_pHeader);
    }
    // Reads a stream file as the stream source does; the data follow the header.
    StreamHeader* ReadStream(const Bytes& a_Bytes) {
        AudioReadStream stream(a_Bytes);
        // Starts at an arbitrary value that the reader has to replace with the ready notice.
        uint32_t notify = 99;
        m_pHeader = StreamHeaderRead(stream.get(), &notify);
        EXPECT_EQ(notify, STREAM_NOTIFY_READY);
        return m_pHeader;
    }
    // Checks the layout every stream file of the sample shares: one track, whole blocks,
    // segments one after another filling the data chunk; and every piece of the header
    // that may be left out is there: the identifiers and names of the stream, its segments
    // and its track, and the track's block size.
    void ExpectWholeBlocks(const Bytes& a_Bytes, uint32_t a_ui32BlockSize, uint32_t a_ui32Segments) {
        ASSERT_EQ(m_pHeader->m_ui32BlockSize, a_ui32BlockSize);
        ASSERT_EQ(m_pHeader->m_ui32SegmentCount, a_ui32Segments);
        ASSERT_EQ(m_pHeader->m_ui32TrackCount, 1u);
        const StreamTrack& track = m_pHeader->m_pTracks[0];
        EXPECT_EQ(track.m_ui32BytesPerBlock, a_ui32BlockSize);
        EXPECT_EQ(track.m_ui32BlockSize, a_ui32BlockSize);
        EXPECT_TRUE(m_pHeader->m_bHasId);
        EXPECT_NE(m_pHeader->m_szName, nullptr);
        EXPECT_TRUE(track.m_bHasId);
        EXPECT_NE(track.m_szName, nullptr);
        // Running end of the segments seen so far: each must start where the one before it ended,
        // and the sum must equal the data chunk's size.
        uint32_t next = 0;
        for (uint32_t s = 0; s < a_ui32Segments; ++s) {
            const StreamSegment& segment = m_pHeader->m_pSegments[s];
            EXPECT_TRUE(segment.m_bHasId) << "segment " << s;
            EXPECT_FALSE(segment.m_Id == m_pHeader->m_Id || segment.m_Id == track.m_Id) << "segment " << s;
            EXPECT_NE(segment.m_szName, nullptr);
            EXPECT_GT(segment.m_ui32DataSize, 0u);
            EXPECT_EQ(segment.m_ui32DataSize % a_ui32BlockSize, 0u) << "segment " << s;
            EXPECT_EQ(segment.m_ui32DataOffset, next) << "segment " << s;
            next += segment.m_ui32DataSize;
            StreamPosition position;
            // Asks for the segment's very start, which must lie at the first block's offset plus
            // the segment's own, with all of its blocks still to come.
            ASSERT_TRUE(StreamHeaderLocate(m_pHeader, s, 0, 0, &position)) << KitLastError().m_szMessage;
            EXPECT_EQ(position.m_ui64FilePosition, m_pHeader->m_ui32FirstBlockOffset + segment.m_ui32DataOffset);
            EXPECT_EQ(position.m_ui32BlocksRemaining, segment.m_ui32DataSize / a_ui32BlockSize);
            EXPECT_EQ(StreamSegmentLoopOffset(m_pHeader, s), 0u) << "segment " << s << " loops inside a block";
        }
        EXPECT_EQ(m_pHeader->m_ui32DataChunkSize, next);
        // The data reach exactly to the end of the file. The sum is widened first so that it
        // cannot wrap at 32 bits.
        EXPECT_EQ(uint64_t{m_pHeader->m_ui32FirstBlockOffset} + next, a_Bytes.size());
    }
    // Decodes the segment in one go with the first track's format, so it suits only data whose
    // channels are interleaved as the decoder expects. The ambience test, with its separate
    // channel runs, takes another way.
    Samples SegmentSamples(const Bytes& a_Bytes, uint32_t a_ui32Segment) const {
        const StreamSegment& segment = m_pHeader->m_pSegments[a_ui32Segment];
        const uint8_t* data = a_Bytes.data() + m_pHeader->m_ui32FirstBlockOffset + segment.m_ui32DataOffset;
        return Decode(m_pHeader->m_pTracks[0].m_Format, data, segment.m_ui32DataSize);
    }

    AudioWaveDictionary* m_pDictionary = nullptr;
    StreamHeader* m_pHeader = nullptr;
};

TEST_F(SampleSoundsTest, TheDictionaryReadsBackWithItsFourNamedWavesAndTheirSignals) {
    const Bytes container = SampleSoundDictionary();
    ASSERT_GT(container.size(), 12u);
    // The container's own header is checked by hand: the type in the low bytes, then the payload
    // size, least significant byte first, which leaves out the 12 header bytes.
    ASSERT_EQ(container[0] | container[1] << 8, 0x809);
    ASSERT_EQ(container[4] | container[5] << 8 | container[6] << 16, container.size() - 12);
    // The dictionary reader starts behind the container's header, so those 12 bytes are cut off.
    AudioReadStream stream(Bytes(container.begin() + 12, container.end()));
    m_pDictionary = WaveDictionaryStreamRead(nullptr, stream.get(), nullptr, nullptr, nullptr, 0);
    ASSERT_NE(m_pDictionary, nullptr) << KitLastError().m_szMessage;
    EXPECT_STREQ(m_pDictionary->m_szName, kSampleSoundDictionaryName);
    // Must hold before the loop, which indexes the tables of names and cases by wave.
    ASSERT_EQ(m_pDictionary->m_ui32Count, kSampleWaveCount);

    struct Case {
        uint32_t id;
        uint8_t bits, channels;
        AudioCoding coding;
        double minSeconds, maxSeconds;
    } cases[kSampleWaveCount] = {{AUDIO_FORMAT_PCM, 16, 1, AudioCoding::Pcm16, 0.45, 0.55},
                                 {AUDIO_FORMAT_PCM, 16, 1, AudioCoding::Pcm16, 0.05, 0.3},
                                 {AUDIO_FORMAT_IMA_ADPCM, 4, 1, AudioCoding::ImaAdpcm, 0.5, 1.0},
                                 {AUDIO_FORMAT_PCM, 16, 2, AudioCoding::Pcm16, 0.9, 1.1}};
    // Kept past the loop, since the checks below compare each signal in its own way.
    Samples decoded[kSampleWaveCount];
    for (uint32_t i = 0; i < kSampleWaveCount; ++i) {
        SCOPED_TRACE(kSampleWaveNames[i]);
        const AudioWave* wave = AudioWaveDictionaryWaveAt(m_pDictionary, i);
        ASSERT_NE(wave, nullptr);
        EXPECT_STREQ(wave->m_szName, kSampleWaveNames[i]);
        const AudioFormat& format = wave->m_StoredFormat;
        EXPECT_EQ(format.m_ui32SampleRate, kSampleSoundRate);
        EXPECT_TRUE(AudioFormatHasId(format, cases[i].id));
        EXPECT_EQ(format.m_ui8BitsPerSample, cases[i].bits);
        EXPECT_EQ(format.m_ui8Channels, cases[i].channels);
        EXPECT_EQ(wave->m_ui32Filled, wave->m_ui32DataSize);
        AudioDecoder decoder;
        ASSERT_TRUE(AudioDecoderFind(format, &decoder, nullptr));
        EXPECT_EQ(decoder.coding, cases[i].coding);
        decoded[i] = Decode(format, wave->m_pData, wave->m_ui32DataSize);
        // Samples divided by channels gives frames, and frames divided by the rate gives seconds.
        const double seconds = static_cast<double>(decoded[i].size() / cases[i].channels) / kSampleSoundRate;
        EXPECT_GT(seconds, cases[i].minSeconds);
        EXPECT_LT(seconds, cases[i].maxSeconds);
    }
    // The tone is stored exactly and crosses zero twice per cycle of 440 Hz.
    EXPECT_EQ(decoded[0], SampleToneSignal());
    // 440 Hz x 2 crossings x 0.5 s = 440, which also pins the tone's length to about half a
    // second.
    EXPECT_NEAR(Crossings(decoded[0], 1), 440, 4);
    // The noise burst is no tone: it crosses zero far more often.
    EXPECT_GT(Crossings(decoded[1], 1), 600u);
    // The chime comes back from ADPCM close to what was encoded.
    const Samples chime = SampleChimeSignal();
    // ErrorShare indexes both signals by the wanted length, so the sizes have to agree first.
    ASSERT_EQ(decoded[2].size(), chime.size());
    EXPECT_LT(ErrorShare(decoded[2], chime), 0.01);
    // The hum's last frame runs into its first as its neighbours do: it loops without a click.
    const Samples& hum = decoded[3];
    EXPECT_EQ(hum, SampleHumSignal());
    for (uint32_t c = 0; c < 2; ++c) {
        // The largest step between neighbouring frames of one channel is the measure: the jump
        // from the last frame back to the first may not exceed it.
        int maxStep = 0;
        // Samples are interleaved in stereo, so the previous one of the same channel lies two
        // places back.
        for (size_t i = 2 + c; i < hum.size(); i += 2) maxStep = std::max(maxStep, std::abs(hum[i] - hum[i - 2]));
        EXPECT_LE(std::abs(hum[c] - hum[hum.size() - 2 + c]), maxStep) << "channel " << c;
    }
}

TEST_F(SampleSoundsTest, MusicIsTwoLoopingAdpcmSegmentsOfWholeBlocksThatDecodeToTheMelody) {
    const Bytes bytes = SampleMusicStream();
    ASSERT_NE(ReadStream(bytes), nullptr) << KitLastError().m_szMessage;
    ExpectWholeBlocks(bytes, kSampleMusicBlockSize, kSampleMusicSegments);
    const StreamTrack& track = m_pHeader->m_pTracks[0];
    EXPECT_TRUE(AudioFormatHasId(track.m_Format, AUDIO_FORMAT_IMA_ADPCM));
    EXPECT_EQ(track.m_Format.m_ui8Channels, 2);
    EXPECT_EQ(track.m_Format.m_ui32SampleRate, kSampleSoundRate);
    EXPECT_EQ(track.m_ui32SamplesPerFrameUnit, kAudioImaUnitFrames);
    EXPECT_EQ(track.m_ui16FrameUnit, kAudioImaUnitBytes);
    EXPECT_EQ(track.m_ui16ChannelRun, kAudioImaRunBytes);

    for (uint32_t s = 0; s < kSampleMusicSegments; ++s) {
        SCOPED_TRACE(m_pHeader->m_pSegments[s].m_szName);
        ASSERT_NE(m_pHeader->m_pSegments[s].m_pui32LoopStarts, nullptr);
        // The loop starts at the segment's first sample, so playing on means repeating the whole
        // segment.
        EXPECT_EQ(m_pHeader->m_pSegments[s].m_pui32LoopStarts[0], 0u);
        const Samples decoded = SegmentSamples(bytes, s);
        const Samples want = SampleMusicSignal(s);
        ASSERT_EQ(decoded.size(), want.size());
        // The signal is stereo, so half its samples are frames.
        const double seconds = static_cast<double>(want.size() / 2) / kSampleSoundRate;
        EXPECT_GE(seconds, 2.0);
        EXPECT_LE(seconds, 4.0);
        EXPECT_LT(ErrorShare(decoded, want), 0.01);
        // Both ends are at silence, so a segment runs into itself or the other one cleanly.
        for (size_t i = 0; i < 4; ++i) {
            // Four samples are two stereo frames at each end. The bound is 300 rather than zero
            // because ADPCM does not give silence back exactly.
            EXPECT_LT(std::abs(decoded[i]), 300) << "start " << i;
            EXPECT_LT(std::abs(decoded[decoded.size() - 1 - i]), 300) << "end " << i;
        }
    }
    // Guards against a generator that ignores the segment number, which the comparisons above
    // would not notice.
    EXPECT_NE(SampleMusicSignal(0), SampleMusicSignal(1));
}

TEST_F(SampleSoundsTest, SpeechIsThreeLinesOfPcmSyllablesBetweenSilences) {
    const Bytes bytes = SampleSpeechStream();
    ASSERT_NE(ReadStream(bytes), nullptr) << KitLastError().m_szMessage;
    ExpectWholeBlocks(bytes, kSampleSpeechBlockSize, kSampleSpeechLines);
    const StreamTrack& track = m_pHeader->m_pTracks[0];
    EXPECT_TRUE(AudioFormatHasId(track.m_Format, AUDIO_FORMAT_PCM));
    EXPECT_EQ(track.m_Format.m_ui8Channels, 1);
    EXPECT_EQ(track.m_Format.m_ui8BitsPerSample, 16);
    EXPECT_EQ(track.m_ui16FrameUnit, 2);
    EXPECT_EQ(track.m_ui32SamplesPerFrameUnit, 1u);

    for (uint32_t s = 0; s < kSampleSpeechLines; ++s) {
        SCOPED_TRACE(m_pHeader->m_pSegments[s].m_szName);
        const Samples decoded = SegmentSamples(bytes, s);
        EXPECT_EQ(decoded, SampleSpeechSignal(s));
        // Syllables: runs of sound parted by silences of at least 50 ms.
        uint32_t syllables = 0, quiet = 0;
        // A run of more than 8 zeros ends the sound, so a wave merely passing through zero does
        // not. A new syllable counts only if it is the first or follows at least 50 ms of zeros;
        // at 22050 samples a second that would be 1102 of them. Shorter gaps join two runs into
        // one syllable.
        bool sounding = false;
        for (int16_t v : decoded) {
            if (v != 0) {
                // Has to look at the length of the silence before it is reset below.
                if (!sounding && (syllables == 0 || quiet >= kSampleSoundRate / 20)) ++syllables;
                sounding = true;
                quiet = 0;
            } else if (++quiet > 8) {
                sounding = false;
            }
        }
        EXPECT_GE(syllables, 2u);
        // After the loop the counter holds the zeros at the very end of the line.
        EXPECT_GE(quiet, kSampleSoundRate / 20) << "a line ends in silence";
    }
}

// Each block holds a run of the left channel, then one of the right; each channel decodes
// on its own across the blocks, from silence at the segment's start.
TEST_F(SampleSoundsTest, AmbienceIsAStereoConsoleAdpcmDroneInChannelRunsThatLoops) {
    const Bytes bytes = SampleAmbienceStream();
    ASSERT_NE(ReadStream(bytes), nullptr) << KitLastError().m_szMessage;
    ExpectWholeBlocks(bytes, kSampleAmbienceBlockSize, 1);
    const StreamTrack& track = m_pHeader->m_pTracks[0];
    EXPECT_TRUE(AudioFormatHasId(track.m_Format, AUDIO_FORMAT_CONSOLE_ADPCM));
    EXPECT_EQ(track.m_Format.m_ui8Channels, 2);
    EXPECT_EQ(track.m_ui16ChannelRun, kSampleAmbienceRunBytes);
    EXPECT_EQ(track.m_ui16FrameUnit, kAudioConsoleFrameBytes);
    EXPECT_EQ(track.m_ui32SamplesPerFrameUnit, kAudioConsoleFrameSamples);
    // The layout worked out from the header must agree with the file: two runs in each block, one
    // per channel.
    const StreamTrackLayout layout = StreamTrackLayoutOf(m_pHeader, 0);
    EXPECT_EQ(layout.m_ui32Runs, 2u);
    EXPECT_EQ(layout.m_ui32RunBytes, kSampleAmbienceRunBytes);
    ASSERT_NE(m_pHeader->m_pSegments[0].m_pui32LoopStarts, nullptr);
    EXPECT_EQ(m_pHeader->m_pSegments[0].m_pui32LoopStarts[0], 0u);
    EXPECT_EQ(m_pHeader->m_pSegments[0].m_ui32DataSize, kSampleAmbienceBlocks * kSampleAmbienceBlockSize);

    AudioDecoder decoder;
    ASSERT_TRUE(AudioDecoderFind(track.m_Format, &decoder, nullptr));
    // Each run holds a single channel, so the stereo decoder is narrowed to one channel.
    const AudioDecoder one = AudioDecoderOneChannel(decoder);
    const Samples want = SampleAmbienceSignal();
    const uint8_t* data = bytes.data() + m_pHeader->m_ui32FirstBlockOffset;
    const double hz[2] = {kSampleAmbienceLeftHz, kSampleAmbienceRightHz};
    for (uint32_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c == 0 ? "left" : "right");
        Samples got, expected;
        // Created anew for each channel and carried from block to block. ADPCM builds each sample
        // on earlier ones, so resetting it at a block or sharing it between channels would spoil
        // the signal.
        AudioDecodeHistory history;
        Samples run(AudioDecoderFrames(one, kSampleAmbienceRunBytes));
        for (uint32_t b = 0; b < kSampleAmbienceBlocks; ++b) {
            // Skips b whole blocks, then c runs: the right channel of the third block starts at 2
            // blocks plus 1 run.
            AudioDecode(one, data + b * kSampleAmbienceBlockSize + c * kSampleAmbienceRunBytes, kSampleAmbienceRunBytes,
                        run.data(), &history);
            got.insert(got.end(), run.begin(), run.end());
        }
        // Picks this channel out of the interleaved reference.
        for (size_t i = c; i < want.size(); i += 2) expected.push_back(want[i]);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_LT(ErrorShare(got, expected), 0.01);
        const double seconds = static_cast<double>(got.size()) / kSampleSoundRate;
        // Two crossings per cycle: a 100 Hz tone lasting 2 s would give 400. This also tells the
        // channels apart if their runs were exchanged.
        EXPECT_NEAR(Crossings(got, 1), 2.0 * hz[c] * seconds, 8.0);
        // The last sample runs into the first as its neighbours do: the loop has no click.
        int maxStep = 0;
        for (size_t i = 1; i < got.size(); ++i) maxStep = std::max(maxStep, std::abs(got[i] - got[i - 1]));
        EXPECT_LE(std::abs(got.front() - got.back()), maxStep);
    }
}

TEST_F(SampleSoundsTest, TheStreamFilesAreWrittenIntoAFolderByName) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("sample-sounds-" + std::to_string(random()));
    std::string error;
    // Neither the folder nor the one inside it has been made here, so the writer has to create
    // both levels.
    ASSERT_TRUE(WriteSampleStreams((folder / "sub").string(), &error)) << error;
    auto read = [&](const char* a_szName) { return testfiles::ReadFile((folder / "sub" / a_szName).string()); };
    EXPECT_EQ(read(kSampleMusicFile), SampleMusicStream());
    EXPECT_EQ(read(kSampleSpeechFile), SampleSpeechStream());
    EXPECT_EQ(read(kSampleAmbienceFile), SampleAmbienceStream());
    std::filesystem::remove_all(folder);

    // A plain file stands where the folder should be, so nothing can be written below it. It lies
    // beside the removed folder and needs its own clean-up.
    const std::filesystem::path blocked = folder.string() + "-file";
    { std::ofstream(blocked) << "x"; }
    EXPECT_FALSE(WriteSampleStreams(blocked.string(), &error));
    // The error has to name the file that could not be written.
    EXPECT_NE(error.find(kSampleMusicFile), std::string::npos) << error;
    std::filesystem::remove(blocked);
}

}  // namespace sample_sounds_test
