// Streamed music through the real audio stand-in: OpenAL Soft renders the mix into memory
// as floats, so what the stream players play can be compared sample by sample. The kit
// players are polled between rendered slices, as the worker would between mixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "devices/sound/LoopbackAudio.h"
#include "StreamRig.h"

namespace {

using soundtest::StreamWorld;

constexpr uint32_t kRate = testdata::kSampleSoundRate;
// One segment of the sample music: 16 blocks of 3584 frames.
constexpr uint32_t kSegmentFrames = 16 * 3584;
constexpr uint32_t kSlice = 512;

double Rms(const std::vector<float>& a_Mix, size_t a_First, size_t a_Count) {
    double sum = 0.0;
    for (size_t i = a_First * 2; i < (a_First + a_Count) * 2; ++i) sum += double(a_Mix[i]) * a_Mix[i];
    return std::sqrt(sum / double(a_Count * 2));
}

// Largest difference between a stretch of one mix and a scaled stretch of another.
double MaxDifference(const std::vector<float>& a_A, size_t a_FirstA, const std::vector<float>& a_B, size_t a_FirstB,
                     size_t a_Count, double a_dScale = 1.0) {
    double worst = 0.0;
    for (size_t i = 0; i < a_Count * 2; ++i)
        worst = std::max(worst, std::fabs(double(a_A[a_FirstA * 2 + i]) - a_dScale * a_B[a_FirstB * 2 + i]));
    return worst;
}

class StreamLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Platform::UseNull();
        platform::NullPlatform::Reset();
        platform::Get().audio = &m_Audio;
        AudioStreamPlayersSetManual(true);
        m_pManager = static_cast<CKSoundManager*>(CreateObjectById(CKSoundManager::kClassId));
        ASSERT_NE(m_pManager, nullptr);
        CKYellowPages::SetSoundManager(m_pManager);
        ASSERT_EQ(m_pManager->Init(nullptr), 1);
        ASSERT_TRUE(m_pManager->m_pOutput->IsOpen());
        m_bWasActive = IsWindowActive();
        SetWindowActive(true);
        m_World.Open(::testing::UnitTest::GetInstance()->current_test_info()->name());
        inputtest::BytesStream in(soundtest::GameRecord({}, {{"Musics", 1.0f, 0.5f, 0.1f, 0.1f}}).bytes);
        ASSERT_EQ(m_pManager->Load(in.Get(), 1), 1);
        m_pMusic = m_pManager->m_pStreams->FindGroup("Musics");
        m_pWave = static_cast<CKStreamWave*>(CreateObjectById(CKStreamWave::kClassId));
        m_pWave->SetFileName(testdata::kSampleMusicFile);
        m_pWave->m_fDuration = 2.6f;
        m_pObject = static_cast<CKStreamObject*>(CreateObjectById(CKStreamObject::kClassId));
        m_pObject->m_pWave = m_pWave;
        m_pObject->m_bLoop = 1;
    }
    void TearDown() override {
        DestroyObject(m_pObject);
        DestroyObject(m_pWave);
        m_pManager->Shutdown();
        DestroyObject(m_pManager);
        CKYellowPages::SetSoundManager(nullptr);
        ShutdownFileDevices();
        m_World.Close();
        AudioStreamPlayersSetManual(false);
        SetWindowActive(m_bWasActive);
        platform::NullPlatform::Reset();
        platform::Platform::UseNull();
    }

    void Update(float a_fSeconds) {
        AudioStreamPlayersPoll();
        m_World.m_fNow += a_fSeconds;
        m_World.m_pTimer->At(m_World.m_fNow);
        m_pManager->BeginFrame(m_World.m_pTimer);
        m_pManager->Update(m_World.m_pTimer);
        m_pManager->EndFrame(m_World.m_pTimer);
    }
    // Starts the object and runs frames, rendering nothing, until its stream plays: the
    // first frame rendered afterwards is the first frame of the stream.
    CKStreamPlayer* Start() {
        m_pObject->Play(m_pMusic, false);
        for (int i = 0; i < 500; ++i) {
            Update(0.0f);
            CKStreamPlayer* player = m_pObject->m_pPlayer;
            if (player && player->m_ui8State == CKStreamPlayer::PLAYING &&
                player->GetKitState() == AUDIO_STREAM_PLAYING)
                return player;
        }
        ADD_FAILURE() << "the stream never played";
        return nullptr;
    }
    // Renders frames in slices, a manager frame after each.
    std::vector<float> Render(uint32_t a_ui32Frames) {
        std::vector<float> mix(size_t(a_ui32Frames) * 2, 0.0f);
        for (uint32_t done = 0; done < a_ui32Frames; done += kSlice) {
            const uint32_t n = std::min(kSlice, a_ui32Frames - done);
            EXPECT_TRUE(m_Audio.RenderLoopback(mix.data() + size_t(done) * 2, n));
            Update(float(n) / kRate);
        }
        return mix;
    }

    soundtest::PoolScope m_Pools;
    soundtest::LoopbackAudio<kRate> m_Audio;
    StreamWorld m_World;
    CKSoundManager* m_pManager = nullptr;
    CKStreamGroup* m_pMusic = nullptr;
    CKStreamWave* m_pWave = nullptr;
    CKStreamObject* m_pObject = nullptr;
    bool m_bWasActive = false;
};

TEST_F(StreamLoopbackTest, ALoopingSegmentRepeatsWithoutAGapOrAClick) {
    ASSERT_NE(Start(), nullptr);
    const uint32_t extra = 4000;
    const std::vector<float> mix = Render(2 * kSegmentFrames + extra);
    // Each pass is the one before it, sample for sample, across the splice.
    const double level = Rms(mix, 0, kSegmentFrames);
    EXPECT_GT(level, 0.02);
    EXPECT_LT(MaxDifference(mix, kSegmentFrames, mix, 0, kSegmentFrames + extra), 1e-5);
    // The splice steps no further than the music does anywhere else.
    double largestStep = 0.0;
    for (size_t i = 2; i < size_t(kSegmentFrames) * 2; ++i) largestStep = std::max(largestStep, double(std::fabs(mix[i] - mix[i - 2])));
    for (size_t c = 0; c < 2; ++c)
        EXPECT_LE(std::fabs(mix[size_t(kSegmentFrames) * 2 + c] - mix[size_t(kSegmentFrames - 1) * 2 + c]), largestStep);
    // And it is the music: the rendered channel sum follows the segment's signal.
    const std::vector<int16_t> signal = testdata::SampleMusicSignal(0);
    ASSERT_EQ(signal.size(), size_t(kSegmentFrames) * 2);
    double dot = 0.0, energyMix = 0.0, energySignal = 0.0;
    for (size_t i = 0; i < kSegmentFrames; ++i) {
        const double m = double(mix[2 * i]) + mix[2 * i + 1];
        const double s = double(signal[2 * i]) + signal[2 * i + 1];
        dot += m * s;
        energyMix += m * m;
        energySignal += s * s;
    }
    EXPECT_GT(dot / std::sqrt(energyMix * energySignal), 0.98) << "correlation with the encoded signal";
}

TEST_F(StreamLoopbackTest, DuckingLowersTheMusicAndUnduckingRestoresIt) {
    ASSERT_NE(Start(), nullptr);
    const std::vector<float> reference = Render(kSegmentFrames);
    m_pMusic->Duck(false);
    const uint32_t fade = kRate / 4;  // the 0.1 s fade and some
    const std::vector<float> ducked = Render(kSegmentFrames);
    const size_t window = kSegmentFrames - fade;
    EXPECT_NEAR(Rms(ducked, fade, window) / Rms(reference, fade, window), 0.5, 0.005);
    EXPECT_LT(MaxDifference(ducked, fade, reference, fade, window, 0.5), 1e-4) << "the same music at half level";
    EXPECT_LT(Rms(ducked, 0, 64), Rms(reference, 0, 64) * 1.01) << "no overshoot as it starts";
    m_pMusic->Unduck();
    const std::vector<float> restored = Render(kSegmentFrames);
    EXPECT_LT(MaxDifference(restored, fade, reference, fade, window), 1e-4);
}

TEST_F(StreamLoopbackTest, AHeldStreamIsSilentAndResumesAtTheSavedSegmentAndTime) {
    // The reference: segment 1 from its start.
    m_pObject->SetNextSegment(1, 0.0f);
    ASSERT_NE(Start(), nullptr);
    const uint32_t reference = kRate * 3 / 2;
    const std::vector<float> first = Render(reference);
    EXPECT_GT(Rms(first, 0, reference), 0.02);
    m_pObject->Stop(false);
    m_pManager->WaitForStreams(0);

    m_pObject->SetNextSegment(1, 0.0f);
    CKStreamPlayer* player = Start();
    ASSERT_NE(player, nullptr);
    const std::vector<float> before = Render(kRate);
    EXPECT_LT(MaxDifference(before, 0, first, 0, kRate), 1e-5);
    m_pManager->HoldStreams();
    ASSERT_EQ(player->m_ui8State, CKStreamPlayer::SUSPENDED);
    EXPECT_EQ(player->m_i32SavedSegment, 1);
    const double saved = player->m_fSavedTime;
    EXPECT_NEAR(saved, 1.0, 0.01);
    const std::vector<float> held = Render(kRate / 5);
    EXPECT_EQ(*std::max_element(held.begin(), held.end()), 0.0f);
    EXPECT_EQ(*std::min_element(held.begin(), held.end()), 0.0f);

    m_pManager->ReleaseStreamHold();
    ASSERT_EQ(Start(), player);
    const uint32_t compared = 4000;
    const std::vector<float> after = Render(compared);
    // Where in the reference the resumed sound lies: a seek lands on a whole ADPCM unit.
    const long savedFrame = std::lround(saved * kRate);
    long bestAt = -1;
    double best = 1e9;
    for (long at = savedFrame - 256; at <= savedFrame + 256; ++at) {
        const double d = MaxDifference(after, 0, first, size_t(at), compared);
        if (d < best) best = d, bestAt = at;
    }
    EXPECT_LT(best, 1e-5);
    EXPECT_LE(std::labs(bestAt - savedFrame), 64);
    EXPECT_EQ(bestAt % 64, 0);
}

// A seek while the music plays (the track moving to its other segment): what was playing
// goes on until the new place has been read, and the new place follows it at once, with no
// silence between them.
TEST_F(StreamLoopbackTest, ASeekWhilePlayingLeavesNoSilence) {
    // The references: each segment from its start.
    std::vector<float> segments[2];
    for (int32_t i32Segment : {0, 1}) {
        m_pObject->SetNextSegment(i32Segment, 0.0f);
        ASSERT_NE(Start(), nullptr);
        segments[i32Segment] = Render(kRate);
        EXPECT_GT(Rms(segments[i32Segment], 0, kRate), 0.02);
        m_pObject->Stop(false);
        m_pManager->WaitForStreams(0);
    }
    CKStreamPlayer* player = Start();
    ASSERT_NE(player, nullptr);
    const uint32_t played = kRate / 2;  // in the middle of a note
    const std::vector<float> before = Render(played);
    ASSERT_LT(MaxDifference(before, 0, segments[0], 0, played), 1e-5);
    m_pObject->SetNextSegment(1, 0.0f);
    const std::vector<float> after = Render(kRate / 2);
    // Where the second segment begins: within a few slices of the seek.
    const uint32_t compared = kRate / 8;
    size_t start = 0;
    while (start < 8 * kSlice && MaxDifference(after, start, segments[1], 0, compared) > 1e-5) ++start;
    ASSERT_LT(start, 8 * kSlice) << "the second segment never began";
    EXPECT_LT(MaxDifference(after, 0, segments[0], played, start), 1e-5)
        << "the first segment did not go on until the second began (" << start << " frames)";
    int32_t i32Segment = -1;
    float fTime = -1.0f;
    m_pObject->GetPosition(&i32Segment, &fTime);
    EXPECT_EQ(i32Segment, 1);
    EXPECT_NEAR(fTime, float(kRate / 2 - start) / kRate, 0.2f);
}

}  // namespace
