#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/real/RealAudio.h"
#include "platform/real/ReverbSettings.h"
#include "RealDeviceTestEnvironment.h"

// OpenAL Soft renders the mix into memory as floats: no device, no dither, no limiter,
// so what a source plays can be read back sample by sample.
namespace realaudio {

using platform::AudioSourceState;

constexpr uint32_t kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// frames of a 16-bit sine starting at frame first, so consecutive parts join seamlessly.
std::vector<int16_t> SineFrames(uint32_t first, uint32_t frames, double hertz, double amplitude) {
    std::vector<int16_t> out(frames);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(2 * kPi * hertz * (first + i) / kRate)));
    return out;
}

std::vector<float> ChannelOf(const std::vector<float>& stereo, int channel, size_t first = 0, size_t count = SIZE_MAX) {
    std::vector<float> out;
    for (size_t i = first * 2 + channel; i < stereo.size() && out.size() < count; i += 2) out.push_back(stereo[i]);
    return out;
}

double RmsOf(const std::vector<float>& v) {
    double sum = 0.0;
    for (float x : v) sum += double(x) * x;
    return v.empty() ? 0.0 : std::sqrt(sum / v.size());
}

int ZeroCrossingsOf(const std::vector<float>& v) {
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i) n += (v[i - 1] < 0.0f) != (v[i] < 0.0f);
    return n;
}

class RealAudioLoopbackTest : public testing::Test {
protected:
    void SetUp() override {
        UseHeadlessDevices();
        platform::AudioOutputConfig config;
        config.loopback = true;
        config.sampleRate = kRate;
        ASSERT_TRUE(audio.OpenOutput(config));
        const float origin[3] = {0, 0, 0}, at[3] = {0, 0, 1}, up[3] = {0, 1, 0};
        audio.ListenerSet(origin, origin, at, up);
    }

    std::vector<float> Render(uint32_t frames) {
        std::vector<float> out(size_t(frames) * 2, std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE(audio.RenderLoopback(out.data(), frames));
        return out;
    }
    uint32_t Buffer(const std::vector<int16_t>& samples, uint32_t channels = 1) {
        const uint32_t b = audio.CreateBuffer();
        EXPECT_TRUE(audio.FillBuffer(b, samples.data(), uint32_t(samples.size() / channels), channels, kRate));
        return b;
    }
    // A source with a static buffer, at the listener unless placed.
    uint32_t Voice(uint32_t buffer, bool relative = true) {
        const uint32_t s = audio.CreateSource();
        EXPECT_NE(s, 0u);
        audio.SourceSetRelative(s, relative);
        audio.SourceSetBuffer(s, buffer);
        return s;
    }

    platform::RealAudio audio;
};

TEST_F(RealAudioLoopbackTest, TheOutputIsTheLoopbackWeAskedFor) {
    EXPECT_TRUE(audio.IsOutputOpen());
    EXPECT_EQ(audio.OutputRate(), kRate);
    EXPECT_GE(audio.MaxSources(), 32u);
    EXPECT_FALSE(audio.OpenOutput(platform::AudioOutputConfig{true, kRate, 2}));  // one output at a time
    // The device's channels stay; the layout is only remembered.
    EXPECT_EQ(audio.GetSpeakerLayout(), 1u);
    audio.SetSpeakerLayout(5);
    EXPECT_EQ(audio.GetSpeakerLayout(), 5u);
    const std::vector<float> silence = Render(256);
    EXPECT_EQ(*std::max_element(silence.begin(), silence.end()), 0.0f);
    EXPECT_EQ(*std::min_element(silence.begin(), silence.end()), 0.0f);
}

TEST_F(RealAudioLoopbackTest, ASineComesOutAtItsFrequencyTimesThePitch) {
    const uint32_t buffer = Buffer(SineFrames(0, kRate, 441.0, 0.5));
    for (float pitch : {1.0f, 2.0f, 0.5f}) {
        const uint32_t s = Voice(buffer);
        audio.SourceSetPitch(s, pitch);
        audio.SourcePlay(s);
        // 20000 frames are 200 periods of 441 Hz: two crossings each.
        const int crossings = ZeroCrossingsOf(ChannelOf(Render(20000), 0));
        EXPECT_NEAR(crossings, 400 * pitch, 2) << "pitch " << pitch;
        audio.DestroySource(s);
    }
}

TEST_F(RealAudioLoopbackTest, TheLevelFollowsSourceAndMasterGain) {
    const uint32_t buffer = Buffer(SineFrames(0, kRate, 441.0, 0.5));
    struct Case {
        float source, master;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 1.0f}, {0.25f, 1.0f}, {1.0f, 0.5f}, {0.5f, 0.5f}, {0.0f, 1.0f}};
    double full = 0.0;
    for (const Case& c : cases) {
        const uint32_t s = Voice(buffer);
        audio.SourceSetGain(s, c.source);
        audio.SetMasterGain(c.master);
        audio.SourcePlay(s);
        const double rms = RmsOf(ChannelOf(Render(8820), 0));
        if (full == 0.0) full = rms;
        EXPECT_NEAR(rms / full, c.source * c.master, 0.005) << c.source << " x " << c.master;
        audio.DestroySource(s);
    }
    EXPECT_GT(full, 0.1);
}

// The listener stands at the origin looking along +Z: in the output's left-handed axes +X is
// on its right.
TEST_F(RealAudioLoopbackTest, ASourceIsPannedToTheSideItStandsOn) {
    const uint32_t buffer = Buffer(SineFrames(0, kRate, 441.0, 0.5));
    struct Case {
        float position[3];
        bool relative;
        int louder;  // 0 left, 1 right, -1 even
    } cases[] = {{{2, 0, 0}, false, 1}, {{-2, 0, 0}, false, 0}, {{0, 0, 0}, true, -1}, {{0, 0, 2}, false, -1}};
    for (const Case& c : cases) {
        const uint32_t s = Voice(buffer, c.relative);
        audio.SourceSetPosition(s, c.position);
        audio.SourcePlay(s);
        const std::vector<float> mix = Render(4410);
        const double left = RmsOf(ChannelOf(mix, 0)), right = RmsOf(ChannelOf(mix, 1));
        SCOPED_TRACE(testing::Message() << "x " << c.position[0] << " left " << left << " right " << right);
        EXPECT_GT(left + right, 0.1);
        if (c.louder == 1) EXPECT_GT(right, 10 * left);
        if (c.louder == 0) EXPECT_GT(left, 10 * right);
        if (c.louder == -1) EXPECT_NEAR(left, right, 1e-4 * right);
        audio.DestroySource(s);
    }
}

// Full up to the reference distance, fading linearly to silence at the roll-off end.
TEST_F(RealAudioLoopbackTest, DistanceFadesLinearlyToTheRolloffEnd) {
    const uint32_t buffer = Buffer(SineFrames(0, kRate, 441.0, 0.5));
    struct Case {
        float distance;
        double level;
    } cases[] = {{0.5f, 1.0}, {1.0f, 1.0}, {3.0f, 0.5}, {4.0f, 0.25}, {5.0f, 0.0}, {9.0f, 0.0}};
    double full = 0.0;
    for (const Case& c : cases) {
        const uint32_t s = Voice(buffer, false);
        const float position[3] = {0, 0, -c.distance};
        audio.SourceSetPosition(s, position);
        audio.SourceSetDistances(s, 1.0f, 5.0f, 10.0f);
        audio.SourcePlay(s);
        const double rms = RmsOf(ChannelOf(Render(4410), 0));
        if (full == 0.0) full = rms;
        EXPECT_NEAR(rms / full, c.level, 0.005) << "distance " << c.distance;
        audio.DestroySource(s);
    }
}

// Three buffers holding consecutive parts of one sine sound as the one sine: the mix
// follows it sample for sample across the joins, with the played buffers handed back.
TEST_F(RealAudioLoopbackTest, QueuedBuffersPlayAsOneStreamAndComeBackWhenPlayed) {
    constexpr uint32_t kPart = 4410;
    const std::vector<int16_t> whole = SineFrames(0, 3 * kPart, 441.0, 0.5);
    uint32_t parts[3];
    for (uint32_t i = 0; i < 3; ++i)
        parts[i] = Buffer(std::vector<int16_t>(whole.begin() + i * kPart, whole.begin() + (i + 1) * kPart));
    const uint32_t s = audio.CreateSource();
    audio.SourceSetRelative(s, true);
    for (uint32_t b : parts) EXPECT_TRUE(audio.SourceQueueBuffer(s, b));
    EXPECT_EQ(audio.SourceQueuedCount(s), 3u);
    audio.SourcePlay(s);

    std::vector<float> mix = Render(kPart + 600);
    uint32_t back[4] = {};
    ASSERT_EQ(audio.SourceUnqueueProcessed(s, back, 4), 1u);
    EXPECT_EQ(back[0], parts[0]);
    EXPECT_EQ(audio.SourceQueuedCount(s), 2u);
    EXPECT_EQ(audio.SourceGetState(s), AudioSourceState::Playing);
    const std::vector<float> rest = Render(2 * kPart - 600 + 400);
    mix.insert(mix.end(), rest.begin(), rest.end());

    // The panning gain from the first part, then every sample against the sine.
    const std::vector<float> left = ChannelOf(mix, 0);
    double num = 0.0, den = 0.0;
    for (uint32_t i = 0; i < 1000; ++i) num += left[i] * double(whole[i]), den += double(whole[i]) * whole[i];
    const double scale = num / den;
    ASSERT_GT(scale * 32768, 0.5);  // the centre's share of a full-scale sample
    double worst = 0.0;
    for (uint32_t i = 0; i < 3 * kPart; ++i) worst = std::max(worst, std::abs(left[i] - scale * whole[i]));
    EXPECT_LT(worst, 1e-4);
    for (uint32_t i = 3 * kPart; i < left.size(); ++i) ASSERT_EQ(left[i], 0.0f) << "after the queue ran dry";

    EXPECT_EQ(audio.SourceGetState(s), AudioSourceState::Stopped);
    ASSERT_EQ(audio.SourceUnqueueProcessed(s, back, 4), 2u);
    EXPECT_EQ(back[0], parts[1]);
    EXPECT_EQ(back[1], parts[2]);
    EXPECT_EQ(audio.SourceQueuedCount(s), 0u);
}

TEST_F(RealAudioLoopbackTest, AStaticBufferLoopsOrStopsAtItsEnd) {
    const uint32_t buffer = Buffer(SineFrames(0, 4410, 441.0, 0.5));
    for (bool looping : {true, false}) {
        const uint32_t s = Voice(buffer);
        audio.SourceSetLooping(s, looping);
        audio.SourcePlay(s);
        const std::vector<float> tail = ChannelOf(Render(3 * 4410 + 1000), 0, 3 * 4410);
        SCOPED_TRACE(looping ? "looping" : "once");
        EXPECT_EQ(audio.SourceGetState(s), looping ? AudioSourceState::Playing : AudioSourceState::Stopped);
        if (looping) EXPECT_GT(RmsOf(tail), 0.1);
        else EXPECT_EQ(RmsOf(tail), 0.0);
        audio.DestroySource(s);
    }
}

TEST_F(RealAudioLoopbackTest, PauseKeepsTheOffsetAndSetOffsetSeeks) {
    const uint32_t buffer = Buffer(SineFrames(0, kRate, 441.0, 0.5));
    const uint32_t s = Voice(buffer);
    audio.SourcePlay(s);
    Render(1000);
    EXPECT_EQ(audio.SourceGetOffset(s), 1000u);
    audio.SourcePause(s);
    EXPECT_EQ(audio.SourceGetState(s), AudioSourceState::Paused);
    EXPECT_EQ(RmsOf(Render(1000)), 0.0);
    EXPECT_EQ(audio.SourceGetOffset(s), 1000u);
    audio.SourcePlay(s);
    Render(500);
    EXPECT_EQ(audio.SourceGetOffset(s), 1500u);

    audio.SourceSetOffset(s, 30000);
    Render(100);
    EXPECT_EQ(audio.SourceGetOffset(s), 30100u);
    audio.SourceSetOffset(s, 2 * kRate);  // past the end: ignored
    EXPECT_EQ(audio.SourceGetOffset(s), 30100u);

    audio.SourceStop(s);
    EXPECT_EQ(audio.SourceGetState(s), AudioSourceState::Stopped);
    EXPECT_EQ(audio.SourceGetOffset(s), 0u);
}

// Changes inside a batch reach the mix together, when the batch ends.
TEST_F(RealAudioLoopbackTest, ABatchHoldsItsChangesUntilItEnds) {
    const uint32_t s = Voice(Buffer(SineFrames(0, kRate, 441.0, 0.5)));
    audio.SourcePlay(s);
    const double before = RmsOf(Render(4400));  // whole periods, so windows compare
    audio.BeginBatch();
    audio.BeginBatch();
    audio.SourceSetGain(s, 0.0f);
    audio.EndBatch();
    EXPECT_NEAR(RmsOf(Render(4400)), before, 1e-4 * before) << "inner end";
    audio.EndBatch();
    Render(1024);  // the gain glides to its new value
    EXPECT_EQ(RmsOf(Render(4410)), 0.0);
}

// The environment's reverb is heard from world sources after their sound ends; sources
// at the listener stay dry.
TEST_F(RealAudioLoopbackTest, TheEnvironmentReverberatesWorldSourcesOnly) {
    const float hall[12] = {-1000, -500, 0, 3.0f, 0.8f, -200, 0.02f, 200, 0.03f, 100, 100, 5000};
    ASSERT_TRUE(audio.SetEnvironment(hall));
    const uint32_t burst = Buffer(SineFrames(0, 2205, 441.0, 0.5));
    for (bool relative : {true, false}) {
        const uint32_t s = Voice(burst, relative);
        const float front[3] = {0, 0, relative ? 0.0f : -1.0f};
        audio.SourceSetPosition(s, front);
        audio.SourcePlay(s);
        const std::vector<float> mix = Render(2205 + 8820);
        const double tail = RmsOf(ChannelOf(mix, 0, 2205 + 2000));
        if (relative) EXPECT_LT(tail, 1e-6);
        else EXPECT_GT(tail, 1e-3);
        audio.DestroySource(s);
    }
}

TEST(ReverbSettingsTest, TheEnvironmentMapsToTheReverbRanges) {
    struct Case {
        float params[12];
        platform::ReverbSettings expected;
    } cases[] = {
        // Unity levels, values in range.
        {{0, 0, 1, 1.5f, 0.5f, 0, 0.1f, 0, 0.05f, 50, 25, 5000},
         {1.0f, 1.0f, 1.0f, 1.5f, 0.5f, 1.0f, 0.1f, 1.0f, 0.05f, 0.5f, 0.25f, 5000}},
        // Millibels to gain: -2000 mB is a tenth, -10000 nearly silent.
        {{-2000, -10000, 0, 1, 1, -2000, 0, -4000, 0, 100, 100, 1000},
         {0.1f, 1e-5f, 0.0f, 1.0f, 1.0f, 0.1f, 0.0f, 0.01f, 0.0f, 1.0f, 1.0f, 1000}},
        // Above the ranges: each clamps to the effect's top.
        {{1000, 1000, 20, 40, 5, 2000, 1, 3000, 1, 200, 200, 30000},
         {1.0f, 1.0f, 10.0f, 20.0f, 2.0f, 3.16f, 0.3f, 10.0f, 0.1f, 1.0f, 1.0f, 20000}},
        // Below the ranges (and not-a-number) clamp to the bottom.
        {{NAN, -20000, -1, 0, 0, NAN, -1, -100000, -1, -5, NAN, 10},
         {0.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1000}},
    };
    for (const Case& c : cases) {
        const platform::ReverbSettings r = platform::ReverbFromEnvironment(c.params);
        const platform::ReverbSettings& e = c.expected;
        const float got[12] = {r.gain, r.gainHF, r.roomRolloffFactor, r.decayTime, r.decayHFRatio, r.reflectionsGain,
                               r.reflectionsDelay, r.lateReverbGain, r.lateReverbDelay, r.diffusion, r.density,
                               r.hfReference};
        const float want[12] = {e.gain, e.gainHF, e.roomRolloffFactor, e.decayTime, e.decayHFRatio, e.reflectionsGain,
                                e.reflectionsDelay, e.lateReverbGain, e.lateReverbDelay, e.diffusion, e.density,
                                e.hfReference};
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-4f * std::max(1.0f, want[i])) << "room " << c.params[0] << " #" << i;
    }
}

// Closing with sources playing and buffers queued frees them all; every call after it,
// and every call on a handle of the closed output, does nothing.
TEST_F(RealAudioLoopbackTest, ClosingWithLiveObjectsIsCleanAndLaterCallsDoNothing) {
    const uint32_t a = Buffer(SineFrames(0, 4410, 441.0, 0.5));
    const uint32_t b = Buffer(SineFrames(0, 4410, 441.0, 0.5));
    const uint32_t played = Voice(a);
    audio.SourcePlay(played);
    const uint32_t streamed = audio.CreateSource();
    ASSERT_TRUE(audio.SourceQueueBuffer(streamed, b));
    audio.SourcePlay(streamed);
    audio.DestroyBuffer(a);  // still held by a source: freed once the source lets it go
    Render(1000);
    audio.CloseOutput();

    EXPECT_FALSE(audio.IsOutputOpen());
    EXPECT_EQ(audio.OutputRate(), 0u);
    EXPECT_EQ(audio.MaxSources(), 0u);
    EXPECT_EQ(audio.CreateBuffer(), 0u);
    EXPECT_EQ(audio.CreateSource(), 0u);
    float out[8];
    EXPECT_FALSE(audio.RenderLoopback(out, 4));
    EXPECT_FALSE(audio.SourceQueueBuffer(streamed, b));
    EXPECT_EQ(audio.SourceGetState(played), AudioSourceState::Initial);
    const float params[12] = {};
    EXPECT_FALSE(audio.SetEnvironment(params));
    audio.SourcePlay(played);
    audio.BeginBatch();
    audio.EndBatch();
    audio.CloseOutput();

    // A new output: the old handles name nothing in it.
    ASSERT_TRUE(audio.OpenOutput(platform::AudioOutputConfig{true, kRate, 2}));
    const uint32_t fresh = Voice(Buffer(SineFrames(0, 4410, 441.0, 0.5)));
    for (uint32_t old : {played, streamed, a, b}) EXPECT_NE(fresh, old);
    audio.SourcePlay(played);
    audio.SourcePlay(streamed);
    EXPECT_EQ(audio.SourceGetState(fresh), AudioSourceState::Initial);
    EXPECT_EQ(RmsOf(Render(1000)), 0.0);
    audio.DestroySource(fresh);
    audio.SourcePlay(fresh);
    EXPECT_EQ(audio.SourceGetState(fresh), AudioSourceState::Initial);
}

TEST(RealAudioMonoTest, AMonoLoopbackRendersOneSamplePerFrame) {
    platform::RealAudio audio;
    ASSERT_TRUE(audio.OpenOutput(platform::AudioOutputConfig{true, 22050, 1}));
    EXPECT_EQ(audio.OutputRate(), 22050u);
    const std::vector<int16_t> samples = SineFrames(0, 4410, 441.0, 0.5);
    const uint32_t b = audio.CreateBuffer();
    ASSERT_TRUE(audio.FillBuffer(b, samples.data(), 4410, 1, 22050));
    const uint32_t s = audio.CreateSource();
    audio.SourceSetBuffer(s, b);
    audio.SourcePlay(s);
    std::vector<float> out(1001, 7.0f);
    ASSERT_TRUE(audio.RenderLoopback(out.data(), 1000));
    EXPECT_EQ(out[1000], 7.0f);
    // The sine repeats every 100 frames: 10 periods in 1000 frames.
    out.pop_back();
    EXPECT_NEAR(ZeroCrossingsOf(out), 20, 2);
    EXPECT_GT(RmsOf(out), 0.1);
    EXPECT_FALSE(audio.OpenOutput(platform::AudioOutputConfig{true, 22050, 3}));
}

}  // namespace realaudio
