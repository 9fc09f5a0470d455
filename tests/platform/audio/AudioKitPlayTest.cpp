// The audio kit's playing side on the silent twin: waves decode once into a device
// buffer, voices and the listener reach the sources, the environment block is converted,
// and closing the output frees everything.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/null/NullPlatform.h"
#include "platform/Platform.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioKitError.h"
#include "platform/audio/AudioWave.h"

namespace {

// A one-channel wave of the given coding; format index -1 means no identifier (PCM).
AudioWave* MakeWave(int formatIndex, uint32_t frames, uint32_t storedRate, uint32_t playRate) {
    // Builds a sawtooth between -10000 and 9999, then stores it in the wanted coding. Any index
    // other than the two ADPCM ones, including -1, gets plain 16-bit samples. For ADPCM the byte
    // count comes from the encoder's own size function, so the last unit is padded to full length.
    std::vector<int16_t> pcm(frames);
    for (uint32_t i = 0; i < frames; ++i) pcm[i] = static_cast<int16_t>((i * 397) % 20000 - 10000);
    std::vector<uint8_t> bytes;
    uint8_t bits = 16;
    if (formatIndex == static_cast<int>(AUDIO_FORMAT_IMA_ADPCM)) {
        bytes.resize(AudioImaAdpcmBytesFor(frames, 1));
        AudioEncodeImaAdpcm(pcm.data(), frames, 1, bytes.data());
        bits = 4;
    } else if (formatIndex == static_cast<int>(AUDIO_FORMAT_CONSOLE_ADPCM)) {
        bytes.resize(AudioConsoleAdpcmBytesFor(frames, 1));
        AudioEncodeConsoleAdpcm(pcm.data(), frames, 1, bytes.data());
        bits = 4;
    } else {
        bytes.resize(frames * 2);
        std::memcpy(bytes.data(), pcm.data(), bytes.size());
    }
    AudioWave* wave = AudioWaveCreate(&g_AudioMemoryBufferKind, static_cast<uint32_t>(bytes.size()));
    AudioWaveFill(wave, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The stored format describes the bytes as they lie in the wave; m_Format below describes how
    // they are to be played. A playRate of 0 leaves the playing rate open, and the stored rate is
    // then used.
    wave->m_StoredFormat.m_ui32SampleRate = storedRate;
    wave->m_StoredFormat.m_ui8BitsPerSample = bits;
    wave->m_StoredFormat.m_ui8Channels = 1;
    wave->m_StoredFormat.m_ui32DataSize = static_cast<uint32_t>(bytes.size());
    // The identifier gets a heap copy because it has to outlive this function, and so that a test
    // can change one wave's identifier without touching the shared table.
    if (formatIndex >= 0) wave->m_StoredFormat.m_pFormatId = new AudioGuid(g_aAudioFormatIds[formatIndex]);
    wave->m_Format.m_ui32SampleRate = playRate;
    wave->m_Format.m_ui8Channels = 1;
    wave->m_Format.m_ui8BitsPerSample = 16;
    return wave;
}

// Every test runs against the null platform, whose audio part records what the kit sends to it.
// Tests act through the kit's functions and then look at that record through Null().
class AudioKitPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The null platform has to be chosen and reset before the output opens, because the device
        // is opened on whatever platform is current, and the counts checked later must start from
        // zero.
        platform::Platform::UseNull();
        platform::NullPlatform::Reset();
        m_pDevice = AudioOutputOpen();
        ASSERT_NE(m_pDevice, nullptr);
    }
    void TearDown() override {
        // A test that has closed the device itself sets m_pDevice to null, so this call can
        // receive null.
        AudioOutputClose(m_pDevice);
        platform::NullPlatform::Reset();
    }
    static platform::NullAudio& Null() { return platform::NullPlatform::Get().audio; }
    // The first source alive (the tests that ask make one).
    static uint32_t FirstSource() {
        // Looks through ids 1 to 63 and returns 0 when none is alive, so 0 is no valid source
        // here.
        for (uint32_t id = 1; id < 64; ++id)
            if (platform::NullAudio::Source s; Null().GetSource(id, &s)) return id;
        return 0;
    }

    AudioOutputDevice* m_pDevice = nullptr;
};

TEST_F(AudioKitPlayTest, AWaveDecodesOnceIntoABufferAtItsPlaybackRate) {
    EXPECT_EQ(m_pDevice->m_ui16VoiceCapacity, Null().m_uiMaxSources);
    // The expected frames are whole coding units: 100 frames take two IMA units of 64, giving 128,
    // or four console frames of 28, giving 112. PCM keeps its count. A play rate of 0 means the
    // stored rate.
    struct Case {
        int format;
        uint32_t frames, stored, play, expectedFrames;
    } cases[] = {{AUDIO_FORMAT_IMA_ADPCM, 100, 11025, 22050, 128},
                 {AUDIO_FORMAT_CONSOLE_ADPCM, 100, 11025, 22050, 112},
                 {AUDIO_FORMAT_PCM, 60, 22050, 0, 60},
                 {-1, 50, 44100, 0, 50}};
    for (const Case& c : cases) {
        AudioWave* wave = MakeWave(c.format, c.frames, c.stored, c.play);
        const uint32_t rate = c.play ? c.play : c.stored;
        // The duration follows the decoded frames and the playing rate: 128 frames stored at 11025
        // but played at 22050 last 128 / 22050 seconds. The frames are not resampled; the buffer
        // is only labelled with the other rate.
        EXPECT_FLOAT_EQ(AudioWaveGetDuration(wave), static_cast<float>(c.expectedFrames) / rate) << c.format;
        AudioVoice* first = AudioVoiceCreate(m_pDevice);
        AudioVoice* second = AudioVoiceCreate(m_pDevice);
        ASSERT_TRUE(AudioVoiceSetWave(first, wave));
        // The second voice must take the buffer decoded for the first, so the count below stays at
        // one.
        ASSERT_TRUE(AudioVoiceSetWave(second, wave));
        EXPECT_EQ(Null().BufferCount(), 1u) << "one decoded buffer per wave";
        platform::NullAudio::Buffer buffer;
        ASSERT_TRUE(Null().GetBuffer(wave->m_ui32PlayBuffer, &buffer));
        EXPECT_EQ(buffer.frames, c.expectedFrames);
        EXPECT_EQ(buffer.rate, rate);
        EXPECT_EQ(buffer.channels, 1u);
        EXPECT_EQ(AudioVoiceGetFrequency(first), static_cast<float>(rate));
        AudioWaveDestroy(wave);  // frees the buffer and lets go of both voices
        EXPECT_EQ(Null().BufferCount(), 0u);
        // The voices go after their wave, which works because destroying the wave has already
        // detached them.
        AudioVoiceDestroy(first);
        AudioVoiceDestroy(second);
    }
}

TEST_F(AudioKitPlayTest, AWaveWithoutDecoderIsRefusedWithTheAudioError) {
    // The bytes are proper IMA ADPCM and only the identifier is replaced, so the refusal can come
    // from nothing but the identifier.
    AudioWave* wave = MakeWave(AUDIO_FORMAT_IMA_ADPCM, 64, 22050, 22050);
    *wave->m_StoredFormat.m_pFormatId = g_aAudioFormatIds[AUDIO_FORMAT_WMA];
    AudioVoice* voice = AudioVoiceCreate(m_pDevice);
    // Clears any earlier message, so that the text checked below comes from this refused call.
    AudioKitErrorClear();
    EXPECT_FALSE(AudioVoiceSetWave(voice, wave));
    EXPECT_EQ(std::string(AudioKitLastError()).rfind("K_Err", 0), 0u) << AudioKitLastError();
    EXPECT_NE(std::strstr(AudioKitLastError(), "WMA"), nullptr) << AudioKitLastError();
    EXPECT_EQ(Null().BufferCount(), 0u);
    // A wave that cannot be decoded reports a length of zero.
    EXPECT_EQ(AudioWaveGetDuration(wave), 0.0f);
    AudioWaveDestroy(wave);
}

TEST_F(AudioKitPlayTest, VoicesAndTheListenerReachTheSourcesInKitAxes) {
    // One second of sound, long enough that the voice cannot reach the end during the short
    // advances below.
    AudioWave* wave = MakeWave(-1, 22050, 22050, 22050);
    AudioVoice* voice = AudioVoiceCreate(m_pDevice);
    ASSERT_TRUE(AudioVoiceSetWave(voice, wave));
    // Half the wave's rate of 22050, which must reach the source as pitch 0.5. In 0.1 seconds the
    // voice then moves 1102.5 frames, so from 2205 it arrives near 3307; the tolerance of 2 covers
    // the half frame and rounding.
    AudioVoiceSetFrequency(voice, 11025.0f);
    AudioVoiceSetPosition(voice, 2205);
    const float position[3] = {1.0f, 2.0f, 3.0f};
    AudioVoiceSetPosition3d(voice, position);
    AudioVoiceSetDistances(voice, 1.0f, 9.0f, 10.0f);
    AudioVoicePlay(voice);
    Null().Advance(0.1);  // half speed: 1102.5 more frames
    EXPECT_TRUE(AudioVoiceIsPlaying(voice));
    EXPECT_NEAR(AudioVoiceGetPosition(voice), 2205 + 1102, 2);
    AudioVoiceStop(voice);
    // Time goes on after the stop, so a voice that merely looked stopped would give a different
    // position the second time.
    const uint32_t kept = AudioVoiceGetPosition(voice);
    Null().Advance(0.1);
    EXPECT_EQ(AudioVoiceGetPosition(voice), kept) << "a stopped voice keeps its place";
    platform::NullAudio::Source source;
    ASSERT_TRUE(Null().GetSource(FirstSource(), &source));
    EXPECT_FLOAT_EQ(source.pitch, 0.5f);
    EXPECT_EQ(source.maximum, 10.0f);

    AudioListener* listener = AudioListenerCreate(m_pDevice);
    EXPECT_EQ(AudioListenerCreate(m_pDevice), nullptr) << "one listener per device";
    const float at[3] = {1.0f, 0.0f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f}, right[3] = {0.0f, 0.0f, 1.0f};
    // The vectors go in as right, up, at.
    AudioListenerSetOrientation(listener, right, up, at);
    AudioListenerSetPosition(listener, position);
    AudioListenerSetDistanceFactor(listener, 2.0f);
    const float velocity[3] = {4.0f, 0.0f, 0.0f};
    AudioListenerSetVelocity(listener, velocity);
    // The x axis is mirrored on the way to the device and z is kept: the position's 1 arrives as
    // -1 and its 3 as 3. The direction's x changes sign too.
    EXPECT_EQ(Null().m_afListenerPosition[0], -1.0f);
    EXPECT_EQ(Null().m_afListenerPosition[2], 3.0f);
    EXPECT_EQ(Null().m_afListenerAt[0], -1.0f);
    // Velocity is mirrored and also divided by the distance factor: 4 / 2 = 2, sent as -2. The
    // factor is set before the velocity.
    EXPECT_EQ(Null().m_afListenerVelocity[0], -2.0f) << "velocities in metres";
    AudioListenerSetDopplerFactor(listener, 0.5f);
    EXPECT_EQ(Null().m_fDoppler, 0.5f);
    AudioWaveDestroy(wave);
}

TEST_F(AudioKitPlayTest, TheEnvironmentIsConvertedAtTheEndOfAnUpdate) {
    // Twelve values of four bytes. Those at positions 0, 1, 5 and 7 are 32-bit integers and the
    // rest are floats, while the device receives all twelve as floats.
    uint8_t block[48];
    const int32_t integers[4] = {-1000, -100, -2602, 200};
    const int integerAt[4] = {0, 1, 5, 7};
    float expected[12] = {0, 0, 0.0f, 1.49f, 0.83f, 0, 0.007f, 0, 0.011f, 100.0f, 100.0f, 5000.0f};
    // Fills the whole block with floats first; the next loop then puts the integers over their
    // four places and writes the same numbers as floats into the expected list. The order matters,
    // as the zeros in those places are only fillers.
    for (int i = 0; i < 12; ++i) std::memcpy(block + 4 * i, &expected[i], 4);
    for (int k = 0; k < 4; ++k) {
        std::memcpy(block + 4 * integerAt[k], &integers[k], 4);
        expected[integerAt[k]] = static_cast<float>(integers[k]);
    }
    AudioOutputSetEnvironment(m_pDevice, block);
    EXPECT_EQ(Null().m_uiEnvironmentSets, 0u) << "applied only at the next update";
    AudioOutputBeginUpdate(m_pDevice);
    EXPECT_TRUE(AudioOutputInUpdate(m_pDevice));
    AudioOutputEndUpdate(m_pDevice);
    EXPECT_EQ(Null().m_uiEnvironmentSets, 1u);
    // Exact comparison is fine: the floats pass through unchanged, and integers this small convert
    // to float without rounding.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Null().m_afEnvironment[i], expected[i]) << i;
    AudioOutputBeginUpdate(m_pDevice);
    AudioOutputEndUpdate(m_pDevice);
    EXPECT_EQ(Null().m_uiEnvironmentSets, 1u) << "unchanged: not sent again";
    // Unlike the environment, the master volume reaches the device at once, with no update around
    // it.
    AudioOutputSetMasterVolume(m_pDevice, 0.25f);
    AudioOutputSetSpeakerLayout(m_pDevice, 5);
    EXPECT_EQ(Null().m_fMasterGain, 0.25f);
    EXPECT_EQ(AudioOutputGetSpeakerLayout(m_pDevice), 5u);
}

// The hook is a plain function pointer and cannot carry state, so the count lives outside the test
// and is set to zero before use.
int g_iStreamsClosed = 0;
void CountClose(AudioOutputDevice*) { ++g_iStreamsClosed; }

TEST_F(AudioKitPlayTest, ClosingTheOutputFreesEverything) {
    AudioWave* wave = MakeWave(-1, 100, 22050, 22050);
    AudioVoice* voice = AudioVoiceCreate(m_pDevice);
    // A second voice with no wave and no handle kept: only closing the device can free it, so the
    // source count below covers idle voices too.
    AudioVoiceCreate(m_pDevice);
    ASSERT_TRUE(AudioVoiceSetWave(voice, wave));
    ASSERT_NE(AudioListenerCreate(m_pDevice), nullptr);
    m_pDevice->m_pfnCloseStreams = &CountClose;
    g_iStreamsClosed = 0;
    AudioOutputClose(m_pDevice);
    // Keeps TearDown from closing the same device a second time.
    m_pDevice = nullptr;
    EXPECT_EQ(g_iStreamsClosed, 1);
    EXPECT_EQ(Null().SourceCount(), 0u);
    EXPECT_EQ(Null().BufferCount(), 0u);
    EXPECT_FALSE(Null().IsOutputOpen());
    // The wave outlives its device. Closing must clear its buffer id and device pointer, so that
    // AudioWaveDestroy does not reach for a device that is gone.
    EXPECT_EQ(wave->m_ui32PlayBuffer, 0u);
    EXPECT_EQ(wave->m_pPlayDevice, nullptr);
    AudioWaveDestroy(wave);

    platform::NullPlatform::Reset();
    // Set after the reset, so that the change applies to the fresh state. Without a device,
    // opening must give null; TearDown resets the platform again for the next test.
    Null().m_bHasDevice = false;
    EXPECT_EQ(AudioOutputOpen(), nullptr);
}

}  // namespace
