/*
 * Exercises streamed audio playback end to end: tests build small stream containers in memory,
 * write them to a temporary folder and let a player read, decode and queue them. A null audio
 * output that records what it is given stands at the far end, so the queued samples can be
 * compared one by one with those the container was built from. The fixture installs that output,
 * owns the players and checks on teardown that no source, buffer or file is left open. Tests
 * either wait while the player runs by itself, or switch on manual mode and drive it with polls;
 * in both, the output's clock moves only when a test advances it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "formats/audio/AudioStreamPlayer.h"
#include "formats/audio/StreamFileSource.h"
#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioKit.h"
#include "platform/kit/KitFileSystem.h"
#include "writers/formats/AudioChunks.h"
#include "support/core/Eventually.h"

using namespace testdata;
using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

namespace {

constexpr uint32_t kRate = 22050;
// Bytes, not samples: a block of mono 16-bit sound holds 512 samples, about 23 ms at kRate. The
// ADPCM cases replace it with a block size of their own.
constexpr uint32_t kBlock = 1024;

// Remembers the samples of every buffer in the order they were queued, and the calls that
// fill buffers (F), stop (S) and play (P) sources, in order.
class RecordingAudio : public platform::NullAudio {
public:
    bool FillBuffer(uint32_t buffer, const int16_t* samples, uint32_t frames, uint32_t channels, uint32_t rate) override {
        // Logged before the base call, and Call() lets go of the lock before NullAudio runs, so
        // m_Lock is not held across the base class's work.
        Call('F');
        return NullAudio::FillBuffer(buffer, samples, frames, channels, rate);
    }
    void SourceStop(uint32_t source) override {
        Call('S');
        NullAudio::SourceStop(source);
    }
    void SourcePlay(uint32_t source) override {
        Call('P');
        NullAudio::SourcePlay(source);
    }
    std::string Calls() {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Calls;
    }
    void ClearCalls() {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Calls.clear();
    }
    // Records what is handed to the output, not what has sounded: a buffer's samples count as soon
    // as it is queued, though the clock may not have reached them. The samples are read back from
    // the buffer, so they are the ones FillBuffer stored. A handle that GetBuffer does not know
    // records nothing but is still passed on.
    bool SourceQueueBuffer(uint32_t source, uint32_t buffer) override {
        Buffer b;
        if (GetBuffer(buffer, &b)) {
            // The lock covers only the copy and ends with this block, before the base call below.
            // A test may call Queued() while the player is queueing, which is why that method
            // returns a copy made under the same lock.
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Queued.insert(m_Queued.end(), b.samples.begin(), b.samples.end());
            m_uiChannels = b.channels;
        }
        return NullAudio::SourceQueueBuffer(source, buffer);
    }
    Samples Queued() {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Queued;
    }
    std::mutex m_Lock;
    Samples m_Queued;
    // The channel count of the last buffer queued; earlier ones are overwritten.
    uint32_t m_uiChannels = 0;

private:
    void Call(char a_cCall) {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Calls += a_cCall;
    }
    std::string m_Calls;
};

// Gives values from -30000 to 29999 in steps of 37, wrapping at 60000: with seed 1 the first
// samples are -29000, -28963 and so on. As 37 and 60000 share no factor, no value comes twice
// within 60000 samples, so a skipped, repeated or swapped sample shows up in a comparison. The
// seed shifts the start by 1000, which tells segments, blocks and channels apart.
Samples Ramp(size_t a_Count, int a_iSeed) {
    Samples out(a_Count);
    for (size_t i = 0; i < a_Count; ++i) out[i] = static_cast<int16_t>((i * 37 + a_iSeed * 1000) % 60000 - 30000);
    return out;
}

// Appends the samples low byte first, whatever the byte order of the machine: -29000 is 0x8EB8 and
// goes out as B8 8E. The cast to unsigned before the shift keeps the sign bit from being dragged
// along.
void PutSamples(Bytes* a_pOut, const Samples& a_Samples) {
    for (int16_t v : a_Samples) {
        a_pOut->push_back(static_cast<uint8_t>(v & 0xFF));
        a_pOut->push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
    }
}

// Leaves the format identifier unset; the cases in MakeTrack that need one fill it in, and those
// with coded sound also replace the 16 bits.
AudioFormatSpec Pcm16(uint8_t a_ui8Channels) {
    AudioFormatSpec format;
    format.rate = kRate;
    format.channels = a_ui8Channels;
    format.bits = 16;
    return format;
}

// A mono 16-bit stream of two segments; segment 0 holds a_ui32Samples0 samples (padded to
// whole blocks with a loop start at its end), segment 1 a_ui32Blocks1 whole blocks.
struct PcmStream {
    Samples m_Segment0, m_Segment1;
    StreamSpec m_Spec;
};
PcmStream MonoStream(uint32_t a_ui32Samples0, uint32_t a_ui32Blocks1) {
    PcmStream s;
    s.m_Segment0 = Ramp(a_ui32Samples0, 1);
    s.m_Segment1 = Ramp(a_ui32Blocks1 * kBlock / 2, 2);
    // Rounds the bytes up to whole blocks. 1792 samples are 3584 bytes, and (3584 + 1023) / 1024
    // gives 4 blocks, of which the last is half padding.
    uint32_t ui32Blocks0 = (a_ui32Samples0 * 2 + kBlock - 1) / kBlock;
    StreamSpec& spec = s.m_Spec;
    spec.blockSize = kBlock;
    StreamSegmentSpec first;
    first.dataSize = ui32Blocks0 * kBlock;
    // A byte offset within the segment, hence the factor 2: for 1792 samples the loop point is
    // 3584, while dataSize is 4096.
    first.loopStarts = std::vector<uint32_t>{a_ui32Samples0 * 2};
    StreamSegmentSpec second;
    second.dataSize = a_ui32Blocks1 * kBlock;
    // Segment 1 begins after segment 0's padding, not after its last sample. The order in which
    // spec.data is filled below has to agree with this offset.
    second.dataOffset = first.dataSize;
    spec.segments = {first, second};
    StreamTrackSpec track;
    track.format = Pcm16(1);
    track.frameUnit = 2;
    track.channelRun = kBlock;
    track.bytesPerBlock = kBlock;
    spec.tracks = {track};
    PutSamples(&spec.data, s.m_Segment0);
    // Two padding bytes read as one sample give 0x7777, or 30583, which lies above the highest
    // value Ramp can produce. A single padding sample that reaches the output therefore cannot
    // pass for sound.
    spec.data.resize(first.dataSize, 0x77);  // padding that must never play
    PutSamples(&spec.data, s.m_Segment1);
    return s;
}

class AudioStreamPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::NullPlatform::Reset();
        platform::Platform::UseNull();
        // Has to follow the two calls above, which set up the null platform; from here on the
        // player's sound goes to the recorder. The pointer refers to a member of the fixture, so
        // it must not be used once the test is over.
        platform::Get().audio = &m_Audio;
        ASSERT_TRUE(m_Audio.OpenOutput({}));
        // The test's name in the folder keeps tests of one run from writing over each other's
        // files.
        m_Folder = std::filesystem::temp_directory_path() /
                   ("streamplayer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override {
        // Players go first, as the counts below can only reach zero once their sources, buffers
        // and files have been given back. Manual mode is set without naming a player, so it is
        // switched off here lest it carry over into the next test.
        for (AudioStreamPlayer* p : m_Players) AudioStreamPlayerDestroy(p);
        AudioStreamPlayersSetManual(false);
        EXPECT_EQ(AudioStreamPlayerCount(), 0u);
        EXPECT_EQ(m_Audio.SourceCount(), 0u);
        EXPECT_EQ(m_Audio.BufferCount(), 0u);
        EXPECT_EQ(KitFileDeviceOpenCount(KitStandardFileDevice()), 0u);
        m_Audio.CloseOutput();
        platform::NullPlatform::Reset();
        platform::Platform::UseNull();
        std::filesystem::remove_all(m_Folder);
    }
    std::string Write(const std::string& a_Name, const Bytes& a_Bytes) {
        std::string path = (m_Folder / a_Name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a player can open the path. Writing the same name again replaces the
        // contents, which the tests that loop over cases rely on.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(a_Bytes.data()),
                                                    static_cast<std::streamsize>(a_Bytes.size()));
        return path;
    }
    // Hands the player to the fixture, which destroys it in TearDown. A test that destroys a
    // player itself must also clear m_Players, or it would be destroyed twice.
    AudioStreamPlayer* Player() {
        AudioStreamPlayer* p = AudioStreamPlayerCreate(&m_Device);
        if (p) m_Players.push_back(p);
        return p;
    }
    // Turns the clock a little each time the condition is looked at.
    bool PlayUntil(AudioStreamPlayer* a_pPlayer, uint32_t a_ui32State) {
        return Eventually([&] {
            m_Audio.Advance(0.004);
            return AudioStreamPlayerGetState(a_pPlayer) == a_ui32State;
        });
    }
    // The manual mode counterpart of PlayUntil. The condition is looked at right after a whole
    // poll and before the clock moves, so a test sees the state exactly as that poll left it. It
    // gives up after 5000 rounds, which is 20 seconds of output time, so a stuck player fails
    // instead of hanging the run.
    bool PollUntil(const std::function<bool()>& a_Ready) {
        for (int i = 0; i < 5000; ++i) {
            AudioStreamPlayersPoll();
            if (a_Ready()) return true;
            m_Audio.Advance(0.004);
        }
        return false;
    }

    RecordingAudio m_Audio;
    AudioOutputDevice m_Device;
    std::filesystem::path m_Folder;
    // Holds the players still to be destroyed; the pointers are owned by this list in effect, not
    // by the tests.
    std::vector<AudioStreamPlayer*> m_Players;
};

TEST_F(AudioStreamPlayerTest, OpeningGoesThroughOpeningToStoppedAndSetsTheCloseHook) {
    AudioStreamPlayer* p = Player();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_Device.m_pfnCloseStreams != nullptr, true);
    EXPECT_EQ(AudioStreamPlayerGetState(p), AUDIO_STREAM_NONE);
    // The path string is a temporary that dies at the end of this statement while the file is
    // still being opened, so the call relies on the player not holding on to the pointer.
    AudioStreamPlayerSetSource(p, Write("a.rws", StreamContainer(MonoStream(2048, 2).m_Spec)).c_str());
    EXPECT_EQ(AudioStreamPlayerGetState(p), AUDIO_STREAM_OPENING);
    EXPECT_TRUE(PlayUntil(p, AUDIO_STREAM_STOPPED));
    EXPECT_STREQ(AudioStreamPlayerGetError(p), "");
    AudioStreamPlayerSetSource(p, nullptr);
    EXPECT_EQ(AudioStreamPlayerGetState(p), AUDIO_STREAM_NONE);
    // Closing the output takes its players with it.
    m_Device.m_pfnCloseStreams(&m_Device);
    // The hook has already destroyed the player, so TearDown must not find it in the list.
    m_Players.clear();
    EXPECT_EQ(AudioStreamPlayerCount(), 0u);
}

// With the streams closed a player opens nothing: no media and a reason, at once; opened
// again, the same file opens.
TEST_F(AudioStreamPlayerTest, ClosedStreamsOpenNoFile) {
    AudioStreamPlayer* p = Player();
    ASSERT_NE(p, nullptr);
    const std::string path = Write("a.rws", StreamContainer(MonoStream(2048, 2).m_Spec));
    AudioStreamPlayersSetClosed(true);
    AudioStreamPlayerSetSource(p, path.c_str());
    // Opened again before the checks, so that they show the refusal stays with the player and is
    // not retried. The setting names no player, and leaving it closed would reach beyond this
    // test.
    AudioStreamPlayersSetClosed(false);
    EXPECT_EQ(AudioStreamPlayerGetState(p), AUDIO_STREAM_NO_MEDIA);
    // rfind with start position 0 can match only at index 0, so this asks whether the error begins
    // with the prefix.
    EXPECT_EQ(std::string(AudioStreamPlayerGetError(p)).rfind("K_Err: ", 0), 0u) << AudioStreamPlayerGetError(p);
    EXPECT_EQ(KitFileDeviceOpenCount(KitStandardFileDevice()), 0u);
    AudioStreamPlayerSetSource(p, path.c_str());
    EXPECT_TRUE(PlayUntil(p, AUDIO_STREAM_STOPPED));
    EXPECT_STREQ(AudioStreamPlayerGetError(p), "");
}

// Drives the file source by hand, without a player. Segment 0 is 20 blocks long, so the eleven
// blocks taken here, 0 to 10, all come from it and their indices simply count up.
TEST_F(AudioStreamPlayerTest, SourceNotifiesReadyAndItsRingHoldsSevenBlocksRefilledWhenFourAreFree) {
    std::string path = Write("ring.rws", StreamContainer(MonoStream(20 * kBlock / 2, 1).m_Spec));
    std::vector<uint32_t> notes;
    StreamFileSource source;
    StreamFileSourceParams params;
    params.m_szFileName = path.c_str();
    params.m_ui32BlocksPerRead = 7;
    params.m_ui32SpliceCount = 2;
    // A lambda without captures converts to the plain function pointer; the vector travels in
    // m_pNotifyUser instead and must outlive the source.
    params.m_pfnNotify = [](StreamFileSource*, uint32_t code, void* user) {
        static_cast<std::vector<uint32_t>*>(user)->push_back(code);
    };
    params.m_pNotifyUser = &notes;
    ASSERT_EQ(StreamFileSourceBegin(&source, &params), 1u);
    // Bounded, as are the loops below, so that a source that makes no progress fails the next
    // check instead of looping forever.
    for (int i = 0; i < 100 && !StreamFileSourceReady(&source); ++i) StreamFileSourceAdvance(&source);
    // Compares the whole list: exactly one notification, with code 0, may have arrived by the time
    // the source is ready.
    ASSERT_EQ(notes, std::vector<uint32_t>{0});
    EXPECT_EQ(source.m_ui32BlockCount, 7u);

    EXPECT_EQ(StreamFileSourceReadAhead(&source), uint32_t(STREAM_READ_QUEUED));
    for (int i = 0; i < 100 && StreamFileSourceStarved(&source); ++i) StreamFileSourceAdvance(&source);
    EXPECT_EQ(source.m_ui32Reads, 1u);
    EXPECT_EQ(StreamFileSourceBlocksInUse(&source), 7u);
    // Takes the next block, checks its place in the stream and frees it at once. An ASSERT inside
    // a lambda leaves only the lambda, so the test itself goes on after such a failure.
    auto takeAndReturn = [&](uint32_t a_ui32Expected) {
        StreamBlockDescriptor block;
        uint8_t* pData = StreamFileSourceTakeBlock(&source, &block);
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(block.m_ui32BlockIndex, a_ui32Expected);
        StreamFileSourceReturnBlock(&source, pData);
    };
    // The limit from both sides: with blocks 0 to 2 returned, three of seven places are free and
    // no read is queued; returning block 3 makes four and the read goes out.
    for (uint32_t i = 0; i < 3; ++i) takeAndReturn(i);
    EXPECT_EQ(StreamFileSourceReadAhead(&source), uint32_t(STREAM_READ_NOTHING));
    takeAndReturn(3);
    EXPECT_EQ(StreamFileSourceReadAhead(&source), uint32_t(STREAM_READ_QUEUED));
    for (int i = 0; i < 100 && source.m_bBusy; ++i) StreamFileSourceAdvance(&source);
    EXPECT_EQ(source.m_ui32Reads, 2u);
    // Seven more blocks: 4 to 6 are left from the first read and 7 to 10 come from the second,
    // which shows that the second read filled just the places freed before it.
    for (uint32_t i = 4; i < 11; ++i) takeAndReturn(i);
    StreamFileSourceClose(&source);
    // Closed a second time on purpose: a source that is already closed has to accept it.
    StreamFileSourceClose(&source);
    EXPECT_EQ(KitFileDeviceOpenCount(KitStandardFileDevice()), 0u);
}

enum class Coding { Pcm, LabelledPcm, ImaAdpcm, ConsoleAdpcmRuns };

struct PlayCase {
    const char* m_szName;
    uint32_t m_ui32Channels;
    Coding m_Coding;
};

// A smooth tone of amplitude 8000 for the ADPCM cases, since such coders store differences and
// follow gentle curves better than the jumps of Ramp. Channel 0 advances 0.01 radians per frame
// and channel 1 0.03, so swapped channels do not match.
Samples Tune(size_t a_Count, uint32_t a_ui32Channels) {
    Samples out(a_Count);
    for (size_t i = 0; i < a_Count; ++i)
        out[i] = static_cast<int16_t>(8000 * std::sin(static_cast<double>(i / a_ui32Channels) * (0.01 + 0.02 * (i % a_ui32Channels))));
    return out;
}

// The track's bytes as the file holds them, and the samples the player must give.
void MakeTrack(const PlayCase& a_Case, uint32_t a_ui32Blocks, StreamSpec* a_pSpec, Samples* a_pExpected) {
    StreamSpec& spec = *a_pSpec;
    StreamTrackSpec track;
    const uint32_t ui32Channels = a_Case.m_ui32Channels;
    track.format = Pcm16(static_cast<uint8_t>(ui32Channels));
    uint32_t ui32Block = kBlock;
    AudioDecoder decoder;
    const char* why;
    switch (a_Case.m_Coding) {
    case Coding::ImaAdpcm: {
        ui32Block = 14 * kAudioImaUnitBytes * ui32Channels;
        track.format->id = g_aAudioFormatIds[AUDIO_FORMAT_IMA_ADPCM];
        track.format->bits = 4;
        track.samplesPerFrameUnit = 64;
        track.frameUnit = 36;
        track.channelRun = 4;
        uint32_t ui32Frames = a_ui32Blocks * 14 * kAudioImaUnitFrames;
        Samples in = Tune(ui32Frames * ui32Channels, ui32Channels);
        spec.data.resize(AudioImaAdpcmBytesFor(ui32Frames, ui32Channels));
        AudioEncodeImaAdpcm(in.data(), ui32Frames, ui32Channels, spec.data.data());
        AudioFormat format;
        AudioGuid id = g_aAudioFormatIds[AUDIO_FORMAT_IMA_ADPCM];
        // The format points at the local id just for the lookup and is cleared before the decoder
        // is used. The same is done in the console case below.
        format.m_pFormatId = &id;
        format.m_ui8Channels = static_cast<uint8_t>(ui32Channels);
        ASSERT_TRUE(AudioDecoderFind(format, &decoder, &why));
        format.m_pFormatId = nullptr;
        // The output has to have its full size first, as AudioDecode is given a bare pointer to
        // write through.
        a_pExpected->resize(ui32Frames * ui32Channels);
        AudioDecode(decoder, spec.data.data(), static_cast<uint32_t>(spec.data.size()), a_pExpected->data());
        break;
    }
    case Coding::ConsoleAdpcmRuns: {
        // Each channel coded on its own across the blocks, in runs of 20 frames per block;
        // what the player gives is each channel decoded as one piece, interleaved.
        const uint32_t ui32Run = 20 * kAudioConsoleFrameBytes;
        const uint32_t ui32PerRun = 20 * kAudioConsoleFrameSamples;
        ui32Block = ui32Run * ui32Channels;
        track.format->id = g_aAudioFormatIds[AUDIO_FORMAT_CONSOLE_ADPCM];
        track.format->bits = 4;
        track.samplesPerFrameUnit = kAudioConsoleFrameSamples;
        track.frameUnit = kAudioConsoleFrameBytes;
        track.channelRun = static_cast<uint16_t>(ui32Run);
        const uint32_t ui32Frames = a_ui32Blocks * ui32PerRun;
        const Samples in = Tune(ui32Frames * ui32Channels, ui32Channels);
        std::vector<Bytes> coded(ui32Channels);
        a_pExpected->resize(ui32Frames * ui32Channels);
        for (uint32_t c = 0; c < ui32Channels; ++c) {
            Samples mono(ui32Frames), decoded(ui32Frames);
            // Picks channel c out of the interleaved tune, so that it can be coded as a mono
            // stream from beginning to end.
            for (uint32_t i = 0; i < ui32Frames; ++i) mono[i] = in[i * ui32Channels + c];
            coded[c].resize(AudioConsoleAdpcmBytesFor(ui32Frames, 1));
            AudioEncodeConsoleAdpcm(mono.data(), ui32Frames, 1, coded[c].data());
            AudioGuid id = g_aAudioFormatIds[AUDIO_FORMAT_CONSOLE_ADPCM];
            AudioFormat format;
            format.m_pFormatId = &id;
            format.m_ui8Channels = 1;
            ASSERT_TRUE(AudioDecoderFind(format, &decoder, &why));
            format.m_pFormatId = nullptr;
            AudioDecode(decoder, coded[c].data(), static_cast<uint32_t>(coded[c].size()), decoded.data());
            for (uint32_t i = 0; i < ui32Frames; ++i) (*a_pExpected)[i * ui32Channels + c] = decoded[i];
            // Far from silence: a player that dropped the history between blocks would not match.
            EXPECT_GT(std::abs(decoded[ui32PerRun]), 100);
        }
        // Cuts the separately coded channels into runs and lays them block by block. For stereo
        // the file holds run 0 of channel 0, run 0 of channel 1, then run 1 of channel 0, so a
        // channel's coded data goes on only in the next block.
        for (uint32_t b = 0; b < a_ui32Blocks; ++b)
            for (uint32_t c = 0; c < ui32Channels; ++c)
                spec.data.insert(spec.data.end(), coded[c].begin() + b * ui32Run, coded[c].begin() + (b + 1) * ui32Run);
        break;
    }
    case Coding::LabelledPcm:
        // Interleaved frames (all channels one run), labelled with the PCM identifier.
        track.format->id = g_aAudioFormatIds[AUDIO_FORMAT_PCM];
        track.format->flags = AUDIO_FORMAT_ONE_RUN;
        // Four bytes for stereo: one frame with both channels. The file order is then already the
        // output order, so the ramp serves unchanged as the expected samples.
        track.frameUnit = static_cast<uint16_t>(2 * ui32Channels);
        track.channelRun = track.frameUnit;
        *a_pExpected = Ramp(a_ui32Blocks * kBlock / 2, 5);
        PutSamples(&spec.data, *a_pExpected);
        break;
    case Coding::Pcm: {
        // Channels in separate runs within each block.
        track.frameUnit = 2;
        track.channelRun = static_cast<uint16_t>(kBlock / ui32Channels);
        // Samples per channel in one block: 512 for mono, 256 for stereo.
        uint32_t ui32PerRun = kBlock / ui32Channels / 2;
        for (uint32_t b = 0; b < a_ui32Blocks; ++b) {
            std::vector<Samples> runs(ui32Channels);
            // The seed differs for each block and channel as long as there are at most four
            // channels: block 1 starts at seed 4, after 0 to 3 for block 0.
            for (uint32_t c = 0; c < ui32Channels; ++c) runs[c] = Ramp(ui32PerRun, static_cast<int>(b * 4 + c));
            for (uint32_t c = 0; c < ui32Channels; ++c) PutSamples(&spec.data, runs[c]);
            // The file holds a block's channels one after the other, but the player must give them
            // interleaved, so the expected samples take one from each run in turn.
            for (uint32_t i = 0; i < ui32PerRun; ++i)
                for (uint32_t c = 0; c < ui32Channels; ++c) a_pExpected->push_back(runs[c][i]);
        }
        break;
    }
    }
    spec.blockSize = ui32Block;
    track.bytesPerBlock = ui32Block;
    spec.tracks = {track};
    StreamSegmentSpec segment;
    // Must equal the number of bytes the case above put into spec.data, which is why the cases
    // produce whole blocks only.
    segment.dataSize = a_ui32Blocks * ui32Block;
    spec.segments = {segment};
}

TEST_F(AudioStreamPlayerTest, NonLoopingStreamsPlayEverySampleInOrderAndEndStopped) {
    const PlayCase cases[] = {{"PCM mono", 1, Coding::Pcm},
                              {"PCM stereo in runs", 2, Coding::Pcm},
                              {"PCM stereo labelled PCM", 2, Coding::LabelledPcm},
                              {"IMA ADPCM stereo", 2, Coding::ImaAdpcm},
                              {"console ADPCM mono", 1, Coding::ConsoleAdpcmRuns},
                              {"console ADPCM stereo in runs", 2, Coding::ConsoleAdpcmRuns}};
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        StreamSpec spec;
        Samples expected;
        MakeTrack(c, 13, &spec, &expected);
        // The recorder outlives the player of each round, so without this the comparison would
        // include the samples of earlier cases.
        m_Audio.m_Queued.clear();
        AudioStreamPlayer* p = Player();
        AudioStreamPlayerSetSource(p, Write("play.rws", StreamContainer(spec)).c_str());
        ASSERT_TRUE(PlayUntil(p, AUDIO_STREAM_STOPPED)) << AudioStreamPlayerGetError(p);
        AudioStreamPlayerPlay(p);
        // Waiting for playing first is needed because the player is already stopped before it
        // starts: the wait for the end could otherwise be met by the old state.
        ASSERT_TRUE(PlayUntil(p, AUDIO_STREAM_PLAYING));
        ASSERT_TRUE(PlayUntil(p, AUDIO_STREAM_STOPPED));
        EXPECT_EQ(m_Audio.m_uiChannels, c.m_ui32Channels);
        // Compared as a bool so that a mismatch reports the two lengths instead of printing
        // thousands of samples.
        EXPECT_TRUE(m_Audio.Queued() == expected) << m_Audio.Queued().size() << " samples, " << expected.size() << " expected";
        AudioStreamPlayerDestroy(p);
        m_Players.clear();
    }
}

TEST_F(AudioStreamPlayerTest, LoopingJoinsTheLoopPointToTheSegmentStartWithoutGapOrRepeat) {
    // 3.5 blocks of sound: the loop point lies inside the last block.
    PcmStream s = MonoStream(7 * kBlock / 4, 2);
    AudioStreamPlayer* p = Player();
    AudioStreamPlayerSetSource(p, Write("loop.rws", StreamContainer(s.m_Spec)).c_str());
    ASSERT_TRUE(PlayUntil(p, AUDIO_STREAM_STOPPED));
    AudioStreamPlayerSetLoop(p, true);
    AudioStreamPlayerPlay(p);
    // Three whole passes of 1792 samples and 100 of the fourth, 5476 in all, so the join is
    // crossed three times. Sample 1792 has to be the segment's first one again.
    size_t wanted = s.m_Segment0.size() * 3 + 100;
    ASSERT_TRUE(Eventually([&] {
        m_Audio.Advance(0.004);
        return m_Audio.Queued().size() >= wanted;
    }));
    EXPECT_NE(AudioStreamPlayerGetState(p), AUDIO_STREAM_STOPPED);
    AudioStreamPlayerStop(p);
    EXPECT_EQ(AudioStreamPlayerGetState(p), AUDIO_STREAM_STOPPED);
    Samples played = m_Audio.Queued();
    for (size_t i = 0; i < wanted; ++i) {
        ASSERT_EQ(played[i], s.m_Segment0[i % s.m_Segment0.size()]) << "sample " << i;
    }
}

TEST_F(AudioStreamPlayerTest, PositionInSecondsIsRoundedUpToAFrameUnitAndPlaysFromThere) {
    PcmStream s = MonoStream(2 * kBlock / 2, 12);
    AudioStreamPlayersSetManual(true);
    AudioStreamPlayer* p = Player();
    AudioStreamPlayerSetSource(p, Write("seek.rws", StreamContainer(s.m_Spec)).c_str());
    ASSERT_TRUE(PollUntil([&] { return AudioStreamPlayerGetState(p) == AUDIO_STREAM_STOPPED; }));
    const float fSeconds = 0.1001f;  // 2207.2 samples
    // 2207.2 rounds up to 2208, which is 4 * 512 + 160: playback has to start 160 samples into the
    // segment's fifth block, not at a block boundary.
    const uint32_t ui32First = static_cast<uint32_t>(std::ceil(fSeconds * kRate));
    AudioStreamPlayerSetPosition(p, 1, fSeconds);
    // Neither value is a possible answer, so a call that leaves its outputs untouched fails the
    // checks.
    int32_t i32Segment = -1;
    float fAt = -1;
    AudioStreamPlayerGetPosition(p, &i32Segment, &fAt);
    EXPECT_EQ(i32Segment, 1);
    EXPECT_FLOAT_EQ(fAt, static_cast<float>(ui32First) / kRate);
    AudioStreamPlayerPlay(p);
    ASSERT_TRUE(PollUntil([&] { return m_Audio.Queued().size() >= 2000; }));
    Samples played = m_Audio.Queued();
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(played[i], s.m_Segment1[ui32First + i]) << "sample " << i;
    AudioStreamPlayerGetPosition(p, &i32Segment, &fAt);
    EXPECT_EQ(i32Segment, 1);
    EXPECT_GE(fAt, static_cast<float>(ui32First) / kRate);
}

// A seek while playing: the old place sounds on until the new place's first buffer has
// been filled, and from the old place's stop to the new one's play nothing is decoded, so
// that however long decoding takes no silence falls between them.
TEST_F(AudioStreamPlayerTest, ASeekWhilePlayingStopsTheOldPlaceOnlyWhenTheNewOneIsDecoded) {
    PcmStream s = MonoStream(2 * kBlock / 2, 12);
    AudioStreamPlayersSetManual(true);
    AudioStreamPlayer* p = Player();
    AudioStreamPlayerSetSource(p, Write("seek.rws", StreamContainer(s.m_Spec)).c_str());
    ASSERT_TRUE(PollUntil([&] { return AudioStreamPlayerGetState(p) == AUDIO_STREAM_STOPPED; }));
    AudioStreamPlayerSetPosition(p, 1, 0.0f);
    AudioStreamPlayerPlay(p);
    ASSERT_TRUE(PollUntil([&] { return AudioStreamPlayerGetState(p) == AUDIO_STREAM_PLAYING; }));
    // The queue full: no buffer has played out.
    for (int i = 0; i < 20; ++i) AudioStreamPlayersPoll();
    const size_t queued = m_Audio.Queued().size();
    m_Audio.ClearCalls();
    AudioStreamPlayerSetPosition(p, 1, 0.1001f);
    EXPECT_EQ(m_Audio.Calls().find('S'), std::string::npos) << "stopped at once: " << m_Audio.Calls();
    // Ends after the poll that queued the first new buffer, so the log read next holds that poll's
    // calls in full.
    ASSERT_TRUE(PollUntil([&] { return m_Audio.Queued().size() > queued; })) << m_Audio.Calls();
    const std::string calls = m_Audio.Calls();
    const size_t stop = calls.find('S');
    ASSERT_NE(stop, std::string::npos) << calls;
    // Looks backwards from the first stop for a fill: a log of FSP passes, while SFP fails because
    // nothing was decoded before the stop.
    EXPECT_NE(calls.rfind('F', stop), std::string::npos) << "the old place stopped before the new one was decoded: " << calls;
    const size_t play = calls.find('P', stop);
    ASSERT_NE(play, std::string::npos) << calls;
    // The first fill after the stop and the first after the play must be the same one, or both be
    // absent. FSPF gives index 3 twice and passes; FSFP gives 2 and then none, and fails.
    EXPECT_EQ(calls.find('F', stop), calls.find('F', play)) << "decoded between the stop and the play: " << calls;
    EXPECT_EQ(AudioStreamPlayerGetState(p), AUDIO_STREAM_PLAYING);
    // From the new place on.
    ASSERT_TRUE(PollUntil([&] { return m_Audio.Queued().size() >= queued + 1000; }));
    const Samples played = m_Audio.Queued();
    const uint32_t ui32First = static_cast<uint32_t>(std::ceil(0.1001f * kRate));
    // Starting right at the border also shows that nothing more of the old place was queued after
    // the seek.
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(played[queued + i], s.m_Segment1[ui32First + i]) << "sample " << i;
}

TEST_F(AudioStreamPlayerTest, PauseIsPausingUntilTheOutputPausesThenPaused) {
    AudioStreamPlayersSetManual(true);
    AudioStreamPlayer* p = Player();
    AudioStreamPlayerSetSource(p, Write("pause.rws", StreamContainer(MonoStream(8 * kBlock, 1).m_Spec)).c_str());
    ASSERT_TRUE(PollUntil([&] { return AudioStreamPlayerGetState(p) == AUDIO_STREAM_STOPPED; }));
    AudioStreamPlayerPlay(p);
    ASSERT_TRUE(PollUntil([&] { return AudioStreamPlayerGetState(p) == AUDIO_STREAM_PLAYING; }));
    // Set before the pause and read from the source at the end, so the values have to survive
    // pausing and resuming.
    AudioStreamPlayerSetVolume(p, 0.25f);
    AudioStreamPlayerSetPitch(p, 1.5f);
    AudioStreamPlayerPause(p);
    EXPECT_EQ(AudioStreamPlayerGetState(p), AUDIO_STREAM_PAUSING);
    // One poll, with no clock step, must be enough to turn pausing into paused; the same holds for
    // the return to playing below.
    AudioStreamPlayersPoll();
    EXPECT_EQ(AudioStreamPlayerGetState(p), AUDIO_STREAM_PAUSED);
    AudioStreamPlayerPlay(p);
    AudioStreamPlayersPoll();
    EXPECT_EQ(AudioStreamPlayerGetState(p), AUDIO_STREAM_PLAYING);
    platform::NullAudio::Source source;
    ASSERT_TRUE(m_Audio.GetSource(1, &source));  // the player's source is the output's first handle
    EXPECT_FLOAT_EQ(source.gain, 0.25f);
    EXPECT_FLOAT_EQ(source.pitch, 1.5f);
}

// The count a run checks to tell a machine that could not keep pace from a fault: a gap
// is counted when the output ran dry while play went on, not when it was paused or ended.
TEST_F(AudioStreamPlayerTest, AnOutputThatRunsDryWhilePlayingCountsOneUnderrunAndAPauseOrTheEndNone) {
    AudioStreamPlayersSetManual(true);
    AudioStreamPlayer* p = Player();
    AudioStreamPlayerSetSource(p, Write("dry.rws", StreamContainer(MonoStream(40 * kBlock, 1).m_Spec)).c_str());
    ASSERT_TRUE(PollUntil([&] { return AudioStreamPlayerGetState(p) == AUDIO_STREAM_STOPPED; }));
    // The count belongs to no single player and may already be above zero, so the test compares
    // differences.
    const uint32_t ui32Before = AudioStreamPlayersUnderruns();
    AudioStreamPlayerPlay(p);
    ASSERT_TRUE(PollUntil([&] { return AudioStreamPlayerGetState(p) == AUDIO_STREAM_PLAYING; }));
    AudioStreamPlayerPause(p);
    AudioStreamPlayersPoll();
    // Far longer than the queued sound lasts; being paused, the output must not be taken for one
    // that ran dry.
    m_Audio.Advance(1.0);
    AudioStreamPlayerPlay(p);
    AudioStreamPlayersPoll();
    EXPECT_EQ(AudioStreamPlayersUnderruns(), ui32Before);
    // A second without a poll plays out the four queued buffers (some 0.19 s).
    m_Audio.Advance(1.0);
    EXPECT_TRUE(PollUntil([&] { return AudioStreamPlayersUnderruns() != ui32Before; }));
    EXPECT_EQ(AudioStreamPlayersUnderruns(), ui32Before + 1);
    // Segment 0 lasts about 1.9 seconds, so playback recovers from the gap and goes on to its end,
    // where the queue empties once more without being counted.
    ASSERT_TRUE(PollUntil([&] { return AudioStreamPlayerGetState(p) == AUDIO_STREAM_STOPPED; }));
    EXPECT_EQ(AudioStreamPlayersUnderruns(), ui32Before + 1);
}

struct BadCase {
    const char* m_szName;
    std::string m_File;
    std::function<Bytes()> m_Bytes;
    const char* m_szSays = "";  // in the error after "K_Err: "
};

TEST_F(AudioStreamPlayerTest, BadFilesEndInNoMediaWithAReasonAndNothingLeft) {
    auto valid = [] { return StreamContainer(MonoStream(2048, 1).m_Spec); };
    // Makes a generator that starts from a fresh valid stream and applies one change, so that the
    // change alone can be the reason for the failure. The change is captured by copy because the
    // generator runs later, in the loop below.
    auto withSpec = [](std::function<void(StreamSpec&)> a_Change) {
        return [a_Change] {
            StreamSpec spec = MonoStream(2048, 1).m_Spec;
            a_Change(spec);
            return StreamContainer(spec);
        };
    };
    const BadCase cases[] = {
        {"four-letter extension", "a.rwsx", valid},
        {"no dot", "arws", valid},
        {"missing file", "", nullptr},
        {"header followed by another chunk", "b.rws", withSpec([](StreamSpec& s) { s.dataType = 0x80C; })},
        {"header image longer than the file", "c.rws", [] {
             Bytes bytes = StreamContainer(MonoStream(2048, 1).m_Spec);
             bytes.resize(80);
             return bytes;
         }},
        {"block size 0", "d.rws", withSpec([](StreamSpec& s) { s.blockSize = 0; })},
        {"segment count too large", "e.rws", withSpec([](StreamSpec& s) { s.segmentCount = 0x10000000; })},
        {"track count too large", "f.rws", withSpec([](StreamSpec& s) { s.trackCount = 0x7FFFFFFF; })},
        {"unknown track format", "g.rws",
         withSpec([](StreamSpec& s) { s.tracks[0].format->id = AudioGuid{0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}; })},
        {"format without a decoder", "h.rws",
         withSpec([](StreamSpec& s) { s.tracks[0].format->id = g_aAudioFormatIds[AUDIO_FORMAT_DSP_ADPCM]; }),
         "no decoder for DSP ADPCM"},
        {"MP3 track", "h2.rws",
         withSpec([](StreamSpec& s) { s.tracks[0].format->id = g_aAudioFormatIds[AUDIO_FORMAT_MP3]; }),
         "no decoder for MP3"},
        {"segment past the data", "i.rws", withSpec([](StreamSpec& s) { s.segments[1].dataSize = 1u << 30; })},
        {"no container", "j.rws", [] { return AudioChunk(0x80C, Bytes(40, 1)); }},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        // A case without a generator writes no file and uses a path where none exists.
        std::string path = c.m_Bytes ? Write(c.m_File, c.m_Bytes()) : (m_Folder / "missing.rws").string();
        AudioStreamPlayer* p = Player();
        AudioStreamPlayerSetSource(p, path.c_str());
        EXPECT_TRUE(PlayUntil(p, AUDIO_STREAM_NO_MEDIA)) << AudioStreamPlayerGetState(p);
        EXPECT_EQ(std::string(AudioStreamPlayerGetError(p)).rfind("K_Err: ", 0), 0u) << AudioStreamPlayerGetError(p);
        EXPECT_NE(std::string(AudioStreamPlayerGetError(p)).find(c.m_szSays), std::string::npos)
            << AudioStreamPlayerGetError(p);
        // Play on a player without media must be ignored, neither starting it nor altering its
        // state.
        AudioStreamPlayerPlay(p);
        EXPECT_EQ(AudioStreamPlayerGetState(p), AUDIO_STREAM_NO_MEDIA);
        // Checked while the player still exists: the file has to be closed when opening fails, not
        // only when the player is destroyed.
        EXPECT_EQ(KitFileDeviceOpenCount(KitStandardFileDevice()), 0u);
        AudioStreamPlayerDestroy(p);
        m_Players.clear();
    }
}

TEST_F(AudioStreamPlayerTest, AFileCutShortWhilePlayingStopsInNoMedia) {
    PcmStream s = MonoStream(60 * kBlock / 2, 1);
    std::string path = Write("cut.rws", StreamContainer(s.m_Spec));
    AudioStreamPlayer* p = Player();
    AudioStreamPlayerSetSource(p, path.c_str());
    ASSERT_TRUE(PlayUntil(p, AUDIO_STREAM_STOPPED));
    AudioStreamPlayerPlay(p);
    // The clock stands still in this wait, so no queued sound plays out before the cut and most of
    // the 60 blocks are still to be read.
    ASSERT_TRUE(Eventually([&] { return !m_Audio.Queued().empty(); }));
    // Leaves 3072 bytes of a file whose first segment alone has 61440, so a later read runs past
    // the new end and has to end playback with an error.
    std::filesystem::resize_file(path, 3 * kBlock);
    EXPECT_TRUE(PlayUntil(p, AUDIO_STREAM_NO_MEDIA));
    EXPECT_NE(std::string(AudioStreamPlayerGetError(p)).find("failed"), std::string::npos) << AudioStreamPlayerGetError(p);
}

}  // namespace
