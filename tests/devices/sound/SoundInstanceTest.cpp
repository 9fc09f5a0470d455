// Sounds and their instances on the silent twin: play rules, frequencies, ranking for
// voices, virtual time and the fade and delay state machine.
#include <gtest/gtest.h>

#include "devices/sound/streams/CKStreamManager.h"
#include "platform/audio/AudioKitParts.h"
#include "SoundRig.h"

namespace {

using soundtest::SoundRig;

// GetInstance returns null past the last instance, which ends the loop. An instance that is fading
// out still counts as live.
int LiveInstances(const CKSound* sound) {
    int live = 0;
    for (int i = 0; CKSoundInstance* p = sound->GetInstance(i); ++i) live += p->m_ui8State != CKSoundInstance::FINISHED;
    return live;
}

class SoundInstanceTest : public SoundRig {};

// With a single audio source there is a single voice, so any two sounds must compete for it. The
// count is set in the constructor because that runs before SetUp.
class SoundOneVoiceTest : public SoundRig {
protected:
    SoundOneVoiceTest() { m_uiSources = 1; }
};

TEST_F(SoundInstanceTest, PlayFollowsTheInstanceFlagsAndTheLimitPolicy) {
    // The table gives, for a number of plays in a row, how many instances are left and how many of
    // them fade. A looping sound restarts even with MULTI_INSTANCE set. At a limit of 2, policy 0
    // drops the third play, policy 1 stops an instance to make room, and policy 2 fades one, so
    // three are live for a while. With no fade time, policy 2 acts like policy 1.
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t limit, policy;
        float fadeOut;
        int plays, live, fading;
    } cases[] = {
        {"single restarts", 0, 0, 0, 0.0f, 2, 1, 0},
        {"looping multi restarts", CKSound::MULTI_INSTANCE | CKSound::LOOP, 5, 0, 0.0f, 2, 1, 0},
        {"multi sounds twice", CKSound::MULTI_INSTANCE, 5, 0, 0.0f, 2, 2, 0},
        {"limit refuses", CKSound::MULTI_INSTANCE, 2, 0, 0.0f, 3, 2, 0},
        {"limit stops the newest", CKSound::MULTI_INSTANCE, 2, 1, 1.0f, 3, 2, 0},
        {"limit fades the newest", CKSound::MULTI_INSTANCE, 2, 2, 1.0f, 3, 3, 1},
        {"limit fade without time stops", CKSound::MULTI_INSTANCE, 2, 2, 0.0f, 3, 2, 0},
    };
    CKWave* wave = MakeWave(2.0f, 22050);
    for (const Case& c : cases) {
        CKSound* sound = MakeSound(wave);
        sound->m_ui32Flags = c.flags;
        sound->m_i32InstanceLimit = c.limit;
        sound->m_i32LimitPolicy = c.policy;
        sound->m_fFadeOutTime = c.fadeOut;
        // Play answers 1 even when the limit refuses the new instance, so the result does not tell
        // whether anything started. No time passes between the plays, so none ends by itself.
        for (int i = 0; i < c.plays; ++i) EXPECT_EQ(sound->Play(0.0f), 1);
        EXPECT_EQ(LiveInstances(sound), c.live) << c.name;
        int fading = 0;
        for (int i = 0; CKSoundInstance* p = sound->GetInstance(i); ++i) fading += p->m_ui8State == CKSoundInstance::FADE_OUT;
        EXPECT_EQ(fading, c.fading) << c.name;
        EXPECT_TRUE(sound->IsPlaying()) << c.name;
        sound->Stop(true);
        EXPECT_FALSE(sound->IsPlaying()) << c.name;
        Step(0.01f);
    }
}

TEST_F(SoundInstanceTest, NothingPlaysWithoutSamplesOrWhileStreamsAreHeld) {
    CKWave* wave = MakeWave(1.0f, 22050);
    CKSound* music = MakeSound(wave);
    music->m_ui32Flags = CKSound::MUSIC;
    // A hold keeps music from starting, although Play is called as usual. After the hold is
    // released, a new Play starts it.
    m_pManager->HoldStreams();
    music->Play(0.0f);
    EXPECT_FALSE(music->IsPlaying());
    m_pManager->ReleaseStreamHold();
    music->Play(0.0f);
    EXPECT_TRUE(music->IsPlaying());

    // This wave has no samples. Play and Stop still answer 1, and no instance is left playing.
    CKWave* silent = Make<CKWave>();
    CKSound* bare = MakeSound(silent);
    EXPECT_EQ(bare->Play(0.0f), 1);
    EXPECT_EQ(bare->Stop(false), 1);
    EXPECT_FALSE(bare->IsPlaying());
}

TEST_F(SoundInstanceTest, StartFrequencyIsClampedTo100To100000Hz) {
    // The frequency is pitch times rate, then clamped. A rate of 48 is raised to 100 and 10 *
    // 22050 = 220500 is cut to 100000, while 2 * 50000 meets the upper bound exactly. A pitch of 0
    // gives 100 and not silence.
    struct Case {
        float pitch;
        uint16_t rate;
        float hz;
    } cases[] = {{1.0f, 22050, 22050.0f}, {1.0f, 48, 100.0f}, {0.5f, 1000, 500.0f}, {10.0f, 22050, 100000.0f},
                 {2.0f, 50000, 100000.0f}, {0.0f, 22050, 100.0f}};
    for (const Case& c : cases) {
        CKWave* wave = MakeWave(0.1f, c.rate);
        CKSound* sound = MakeSound(wave);
        sound->SetPitch(c.pitch);
        EXPECT_EQ(sound->GetFrequency(), c.hz) << c.pitch << " x " << c.rate;
    }
    CKSound* varied = MakeSound(MakeWave(0.1f, 1000));
    varied->m_fPitchRange = 0.5f;
    // The pitch varies at random by up to 0.5 around 1, so a rate of 1000 gives 500 to 1500 Hz.
    // Many draws are taken because one could fall inside by luck.
    for (int i = 0; i < 50; ++i) {
        const float hz = varied->GetFrequency();
        EXPECT_GE(hz, 500.0f);
        EXPECT_LE(hz, 1500.0f);
    }
}

TEST_F(SoundInstanceTest, SettersKeepTheirBounds) {
    CKSound* sound = MakeSound(MakeWave(0.1f, 22050));
    sound->m_fNearDistance = 2.0f;
    sound->m_fFarDistance = 10.0f;
    // Near and far bound each other: a near distance of 20 is cut to the far distance of 10, and
    // below a far distance of 1 is raised to the near one of 2.
    sound->SetNearDistance(20.0f);
    EXPECT_EQ(sound->m_fNearDistance, 10.0f);
    sound->SetNearDistance(2.0f);
    sound->SetFarDistance(1.0f);
    EXPECT_EQ(sound->m_fFarDistance, 2.0f);
    // This position is meant to be lost: switching to 3D places the sound by its pan, and a pan of
    // 0 lies straight ahead at z = 10.
    sound->SetPosition({5.0f, 6.0f, 7.0f});
    sound->Set2D(false);  // recomputes the pan position: (0, 0, 10)
    EXPECT_NEAR(sound->m_Position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(sound->m_Position.z, 10.0f, 1e-5f);
    // The pan is clamped to -1 before the position is worked out, so the sound lands at x = 10 and
    // not beyond. Negative pan lies on the positive x side.
    sound->SetPan(-3.0f);
    EXPECT_EQ(sound->m_fPan, -1.0f);
    EXPECT_NEAR(sound->m_Position.x, 10.0f, 1e-5f);
    sound->SetVolume(1.5f);
    EXPECT_EQ(sound->m_fVolume, 1.0f);
}

// A larger number wins a voice. The values fit roughly 9804 divided by the first argument, plus 9:
// for 4 that is 2451 + 9 = 2460. An argument of 0 is the exception and gives 0. Holding a voice
// adds about a tenth of 9804, which keeps voices from jumping between sounds of nearly equal rank.
TEST(SoundPriority, NearFirstAndAHeldVoiceAddsAbout980) {
    EXPECT_EQ(CKSoundInstanceManager::ComputePriority(0.0f, false), 0u) << "at the listener";
    const uint32_t near = CKSoundInstanceManager::ComputePriority(1.0f, false);
    const uint32_t farther = CKSoundInstanceManager::ComputePriority(4.0f, false);
    const uint32_t held = CKSoundInstanceManager::ComputePriority(1.0f, true);
    EXPECT_EQ(near, 9813u);
    EXPECT_EQ(farther, 2460u);
    EXPECT_NEAR(static_cast<double>(held) - near, 980.4, 1.0);
    EXPECT_EQ(CKSoundInstanceManager::ComputePriority(1e12f, false), 9u) << "every instance gets at least 9";
}

TEST_F(SoundOneVoiceTest, TheNearerInstanceHoldsTheVoiceAndKeepsItAgainstAnEqualNewcomer) {
    ASSERT_EQ(Instances()->m_ui32VoiceCount, 1u);
    CKWave* wave = MakeWave(5.0f, 22050);
    // The farther sound is played first, so the nearer one must win by rank and not by order.
    CKSound* far = MakeSound(wave, 2.0f, 0.0f, 0.0f);
    CKSound* near = MakeSound(wave, 1.0f, 0.0f, 0.0f);
    far->Play(0.0f);
    near->Play(0.0f);
    Run(0.2f);
    EXPECT_NE(near->GetInstance(0)->m_pVoice, nullptr);
    EXPECT_EQ(far->GetInstance(0)->m_pVoice, nullptr);
    // This sound is at distance 1 like the holder, but in another direction. The bonus for holding
    // a voice decides, and the holder keeps it.
    CKSound* newcomer = MakeSound(wave, 0.0f, 0.0f, -1.0f);
    newcomer->Play(0.0f);
    Run(0.2f);
    EXPECT_NE(near->GetInstance(0)->m_pVoice, nullptr);
    EXPECT_EQ(newcomer->GetInstance(0)->m_pVoice, nullptr);
    EXPECT_EQ(Instances()->m_pRenderList->m_pSound, near);

    CKSound* here = MakeSound(wave);  // at the listener
    here->Play(0.0f);
    Step(0.05f);
    // A sound exactly at the listener gets the lowest priority there is, below the 9 of a very
    // distant one.
    EXPECT_EQ(here->GetInstance(0)->m_ui32Priority, 0u);
}

// An instance without a voice keeps counting its play time, so that it can return at the place it
// would have reached.
TEST_F(SoundOneVoiceTest, AnInstanceOutOfRangeRunsOnVirtually) {
    CKSound* sound = MakeSound(MakeWave(5.0f, 22050));
    sound->m_fFarDistance = 10.0f;
    sound->Play(0.0f);
    Run(1.0f);
    CKSoundInstance* instance = sound->GetInstance(0);
    ASSERT_NE(instance->m_pVoice, nullptr);
    // The listener moves 50 away, well past the far distance of 10, so the next step takes the
    // voice away.
    PlaceListener(50.0f, 0.0f, 0.0f);
    Step(0.05f);
    ASSERT_EQ(instance->m_pVoice, nullptr) << "culled";
    const float left = PlayedSeconds(instance);
    // One second without a voice and the two steps of 0.05 after the return add up to the 1.1
    // expected below. The tolerance is about one step.
    Run(1.0f);
    PlaceListener(0.0f, 0.0f, 0.0f);
    Step(0.05f);
    Step(0.05f);
    ASSERT_NE(instance->m_pVoice, nullptr);
    // The instance came back 1.1 s later and has played one more frame on its voice.
    EXPECT_NEAR(PlayedSeconds(instance), left + 1.1f, 0.06f);
}

// The cycle is PLAY, DELAY, PLAY. The voice is given back during the delay, so that other sounds
// can use it.
TEST_F(SoundInstanceTest, ALoopingSoundWithDelayWaitsInSilenceBetweenRepetitions) {
    CKSound* sound = MakeSound(MakeWave(1.0f, 22050));
    sound->m_ui32Flags = CKSound::LOOP;
    sound->m_fDelay = 2.0f;
    sound->Play(0.0f);
    CKSoundInstance* instance = sound->GetInstance(0);
    // The time limits in the loops make the test fail instead of hanging if a state is never
    // reached.
    float t = 0.0f;
    while (instance->m_ui8State != CKSoundInstance::DELAY && t < 5.0f) Step(0.05f), t += 0.05f;
    EXPECT_NEAR(t, 1.05f, 0.11f) << "the wave ends, then the voice goes back";
    EXPECT_EQ(instance->m_pVoice, nullptr);
    // The first voice in the array is free again, which shows that the waiting instance holds
    // none.
    EXPECT_EQ(Instances()->FindFreeVoice(), &Instances()->m_pVoices[0]);
    const float delayFrom = t;
    while (instance->m_ui8State == CKSoundInstance::DELAY && t < 10.0f) Step(0.05f), t += 0.05f;
    EXPECT_NEAR(t - delayFrom, 2.0f, 0.06f);
    EXPECT_EQ(instance->m_ui8State, CKSoundInstance::PLAY);
    // The state returns to PLAY before a voice is assigned, so one more step is needed before the
    // voice is checked.
    Step(0.05f);
    ASSERT_NE(instance->m_pVoice, nullptr);
    EXPECT_LT(PlayedSeconds(instance), 0.06f) << "from the start again";
}

TEST_F(SoundInstanceTest, AFadeOutStartsBeforeTheEndAndFinishesTheInstance) {
    CKSound* sound = MakeSound(MakeWave(3.0f, 22050));
    sound->m_fFadeOutTime = 1.0f;
    sound->Play(0.0f);
    CKSoundInstance* instance = sound->GetInstance(0);
    float t = 0.0f;
    while (instance->m_ui8State != CKSoundInstance::FADE_OUT && t < 5.0f) Step(0.05f), t += 0.05f;
    // A wave of 3 seconds with a fade of 1 must start fading at about 2, so that the ramp ends
    // with the samples.
    EXPECT_NEAR(t, 2.05f, 0.11f);
    Run(0.5f);
    t += 0.5f;
    // Half a second into a ramp of one second the volume is about half.
    EXPECT_NEAR(instance->m_Volume.m_fValue, 0.5f, 0.06f);
    while (sound->IsPlaying() && t < 6.0f) Step(0.05f), t += 0.05f;
    EXPECT_NEAR(t, 3.1f, 0.11f) << "the ramp ends a second after it began";
}

TEST_F(SoundInstanceTest, StoppingDuringTheFadeOutOfALoopFinishesIt) {
    CKSound* sound = MakeSound(MakeWave(1.0f, 22050));
    sound->m_ui32Flags = CKSound::LOOP;
    sound->m_fFadeOutTime = 1.0f;
    sound->Play(0.0f);
    Run(0.5f);
    CKSoundInstance* instance = sound->GetInstance(0);
    // A stop that is not immediate starts the fade at once, half a second into the wave.
    Instances()->StopInstance(instance, false);
    EXPECT_EQ(instance->m_ui8State, CKSoundInstance::FADE_OUT);
    // The wave of 1 second passes its end during this fade, at 0.5 + 0.9 = 1.4, and the loop keeps
    // it sounding. The next 0.2 seconds take the ramp past its full second, and the instance must
    // finish instead of looping on.
    Run(0.9f);
    EXPECT_TRUE(sound->IsPlaying());
    Run(0.2f);
    EXPECT_FALSE(sound->IsPlaying()) << "finished, not started again";
}

// Covers a sound begun during a pause, for instance one that belongs to a pause screen: it plays
// on after the resume but is finished, not paused, by the following pause.
TEST_F(SoundInstanceTest, AnInstanceStartedWhilePausedFinishesAtTheNextPause) {
    CKWave* wave = MakeWave(5.0f, 22050);
    CKSound* before = MakeSound(wave);
    CKSound* during = MakeSound(wave);
    before->Play(0.0f);
    Run(0.5f);
    CKSoundInstance* kept = before->GetInstance(0);
    const float played = PlayedSeconds(kept);
    Instances()->PauseAll();
    // Played while everything is paused, which is what marks the new instance with
    // FINISH_AT_NEXT_PAUSE.
    during->Play(0.0f);
    Run(1.0f);
    EXPECT_NEAR(PlayedSeconds(kept), played, 0.01f) << "paused voices keep their place";
    Instances()->ResumeAll();
    CKSoundInstance* late = during->GetInstance(0);
    EXPECT_TRUE(late->m_ui32Flags & CKSoundInstance::FINISH_AT_NEXT_PAUSE);
    EXPECT_FALSE(kept->m_ui32Flags & CKSoundInstance::FINISH_AT_NEXT_PAUSE);
    Step(0.05f);
    Instances()->PauseAll();
    EXPECT_EQ(late->m_ui8State, CKSoundInstance::FINISHED);
    // The instance from before the first pause is paused again and survives, since it does not
    // carry the flag.
    EXPECT_NE(kept->m_ui8State, CKSoundInstance::FINISHED);
}

TEST_F(SoundInstanceTest, PushedVolumesFollowTheMixingRule) {
    CKWave* wave = MakeWave(2.0f, 22050);
    CKSound* effect = MakeSound(wave, 0.0f, 0.0f, 1.0f);
    CKSound* music = MakeSound(wave, 0.0f, 0.0f, 2.0f);
    music->m_ui32Flags = CKSound::MUSIC;
    effect->m_fVolume = music->m_fVolume = 0.5f;
    // Music takes its factors from entry 0 of both mixes and effects take theirs from entry 2.
    m_pManager->m_afGameMix[0] = 0.8f, m_pManager->m_afGameMix[2] = 0.5f;
    m_pManager->m_afLanguageMix[0] = 0.5f, m_pManager->m_afLanguageMix[2] = 0.5f;
    m_pManager->SetEffectsVolume(0.4f);
    effect->Play(0.0f);
    music->Play(0.0f);
    Run(0.1f);
    // The effect's gain is 0.4 * 0.5 * 0.5 * 0.5 = 0.05 and the music's is 0.8 * 0.5 * 0.5 = 0.2.
    // The effects volume of 0.4 does not touch the music. The sounds stand at distances 1 and 2,
    // yet distance is no part of the gain pushed to the source.
    for (auto [sound, gain] : {std::pair{effect, 0.4f * 0.5f * 0.5f * 0.5f}, std::pair{music, 0.8f * 0.5f * 0.5f}}) {
        CKSoundInstance* instance = sound->GetInstance(0);
        ASSERT_NE(instance->m_pVoice, nullptr);
        platform::NullAudio::Source source;
        ASSERT_TRUE(Null().GetSource(instance->m_pVoice->m_pKitVoice->m_ui32Source, &source));
        EXPECT_NEAR(source.gain, gain, 1e-6f);
    }
}

}  // namespace
