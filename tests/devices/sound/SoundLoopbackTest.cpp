// Sounds played by the sound manager through the real audio stand-in: OpenAL Soft renders
// the mix into memory, so pitch, level and the side a sound comes from can be measured.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "LoopbackAudio.h"
#include "SoundRig.h"

namespace {

constexpr unsigned kMixRate = 44100;
constexpr uint16_t kSineRate = 22050;

class SoundLoopbackTest : public soundtest::SoundRig {
protected:
    platform::Audio* Output() override { return &m_Audio; }

    // A looping 440 Hz sine at the wave rate.
    CKWave* SineWave() {
        CKWave* wave = MakeWave(1.0f, kSineRate);
        AudioWave* kit = wave->m_pKitWave;
        std::vector<int16_t> samples(kit->m_ui32DataSize / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(16000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / kSineRate));
        std::memcpy(kit->m_pData, samples.data(), kit->m_ui32DataSize);
        kit->m_ui32Filled = kit->m_ui32DataSize;
        return wave;
    }
    // Runs a manager frame, then renders a tenth of a second; answers the last render.
    std::vector<float> Listen() {
        std::vector<float> mix(kMixRate / 10 * 2);
        Step(0.1f);
        EXPECT_TRUE(m_Audio.RenderLoopback(mix.data(), kMixRate / 10));
        return mix;
    }
    static double Rms(const std::vector<float>& mix, int channel) {
        double sum = 0.0;
        for (size_t i = channel; i < mix.size(); i += 2) sum += double(mix[i]) * mix[i];
        return std::sqrt(sum / double(mix.size() / 2));
    }
    static int Crossings(const std::vector<float>& mix) {
        int n = 0;
        for (size_t i = 2; i < mix.size(); i += 2) n += (mix[i - 2] < 0.0f) != (mix[i] < 0.0f);
        return n;
    }

    soundtest::LoopbackAudio<kMixRate> m_Audio;
};

TEST_F(SoundLoopbackTest, AWavePlaysAtItsPitchAndAtTheSoundsVolume) {
    PlaceListener(0.0f, 0.0f, 0.0f);
    CKSound* sound = MakeSound(SineWave(), 0.0f, 0.0f, 0.5f);
    sound->m_ui32Flags |= CKSound::LOOP;
    ASSERT_EQ(sound->Play(0.0f), 1);
    // The instance takes its voice in the frame after it starts; the mix follows changes
    // from its next block on: one render to settle each time.
    Listen();
    Listen();
    const std::vector<float> full = Listen();
    EXPECT_NEAR(Crossings(full), 88, 2);  // 440 Hz for 0.1 s
    sound->m_fVolume = 0.5f;
    Listen();
    const std::vector<float> half = Listen();
    const double ratio = (Rms(half, 0) + Rms(half, 1)) / (Rms(full, 0) + Rms(full, 1));
    EXPECT_GT(Rms(full, 0) + Rms(full, 1), 0.05);
    EXPECT_NEAR(ratio, 0.5, 0.02);
}

// The camera's right vector points to the screen's left, so a sound at -x (with the
// listener unturned) is on the screen's right and must be heard on the right.
TEST_F(SoundLoopbackTest, ASoundIsHeardOnTheSideOfTheScreenItStandsOn) {
    PlaceListener(0.0f, 0.0f, 0.0f);
    struct Case {
        float x;
        bool right;
    } cases[] = {{-5.0f, true}, {5.0f, false}};
    for (const Case& c : cases) {
        CKSound* sound = MakeSound(SineWave(), c.x, 0.0f, 0.0f);
        sound->m_ui32Flags |= CKSound::LOOP;
        ASSERT_EQ(sound->Play(0.0f), 1);
        Listen();
        Listen();
        const std::vector<float> mix = Listen();
        const double left = Rms(mix, 0), right = Rms(mix, 1);
        SCOPED_TRACE(testing::Message() << "x " << c.x << " left " << left << " right " << right);
        EXPECT_GT(left + right, 0.01);
        EXPECT_GT(c.right ? right : left, 4.0 * (c.right ? left : right));
        Instances()->StopAll();
    }
}

}  // namespace
