// The sound manager: start-up without a sound card, speaker modes, volumes, the records
// of the output effects and the manager, bad records, and the wait for streams.
#include <gtest/gtest.h>

#include <cstring>

#include "core/runtime/CKThreads.h"
#include "core/runtime/CKTrcQueue.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/sound/CKSoundOutput.h"
#include "devices/sound/CKSoundOutputEffect.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "formats/KitError.h"
#include "SoundRig.h"
#include "writers/platform/ByteWriter.h"
#include "support/devices/InputFakes.h"
#include "support/core/MapResolver.h"

namespace {

using inputtest::BytesStream;
using soundtest::SoundRig;
using testdata::ByteWriter;

// Feeds hand-built byte records and direct calls to a sound manager on the silent output, then
// reads back the manager's fields and what the output received. The helpers write the records in
// the order Load reads them, and a resolver turns the integer references in a record into live
// objects made by the test. The kind passed to Load picks the record: 0 level, 1 game, 3 language.
// An effect's values are looked for on the output after a Step, because choosing an effect and
// sending it are separate stages. The test without a sound card stays outside the fixture, whose
// SetUp needs a working device.
class SoundManagerTest : public SoundRig {
protected:
    // The 52-byte record of an effect: tag, then twelve values 1..12 (floats).
    static ByteWriter EffectRecord(uint32_t tag) {
        // Value i is i * (tag + 1), so records with different tags share no value at the same
        // place: tag 1 gives 2, 4 .. 24 and tag 7 gives 8, 16 .. 96.
        ByteWriter w;
        w.U32(tag);
        for (int i = 1; i <= 12; ++i) w.F32(static_cast<float>(i) * (tag + 1));
        return w;
    }
    // The effect is kept in the rig's object list, so TearDown destroys it and a test must not.
    CKSoundOutputEffect* LoadedEffect(uint32_t tag) {
        CKSoundOutputEffect* effect = Make<CKSoundOutputEffect>();
        BytesStream in(EffectRecord(tag).bytes);
        EXPECT_EQ(effect->Load(in.Get(), 0), 1);
        return effect;
    }
    // The level record: effects, level objects, then the instance manager's part.
    static ByteWriter LevelRecord(std::vector<int32_t> effects, std::vector<int32_t> objects, int32_t sectorSounds,
                                  std::vector<int32_t> references) {
        ByteWriter w;
        w.U32(static_cast<uint32_t>(effects.size()));
        for (int32_t r : effects) w.Ref(r);
        w.U32(static_cast<uint32_t>(objects.size()));
        for (int32_t r : objects) w.Ref(r);
        w.F32(0.5f).F32(2.0f).F32(3.0f).F32(4.0f);  // Doppler, distance, listener velocity, velocity
        w.Ref(sectorSounds);
        // With no references this count is the last four bytes of the record, which the test of
        // bad records relies on when it patches the end.
        w.U32(static_cast<uint32_t>(references.size()));
        for (int32_t r : references) w.Ref(r);
        return w;
    }
};

// Builds and tears down the manager by hand in the same order as the rig, since the device has to
// be missing before Init runs.
TEST(SoundManagerNoCard, ShowsTheMessageAndKeepsRunningWithoutOutput) {
    soundtest::PoolScope pools;
    platform::Platform::UseNull();
    platform::NullPlatform::Reset();
    platform::NullPlatform::Get().audio.m_bHasDevice = false;
    CKSoundManager* manager = static_cast<CKSoundManager*>(CreateObjectById(CKSoundManager::kClassId));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Init(nullptr), 1);
    // This refers into the platform's own list, so it may be read only before the Reset at the
    // end.
    const auto& shown = platform::NullPlatform::Get().messageBoxes.m_Shown;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].m_Text,
              "No sound card decteted.\n\nPlease check if sound card is installed on your PC or if drivers are installed.");
    EXPECT_EQ(shown[0].m_Caption, "Sound card required :");
    EXPECT_EQ(manager->GetSpeakerMode(), 1);
    manager->SetSpeakerMode(3);
    // A mode asked for without an output is dropped and 1 stays, while the master volume below is
    // still stored.
    EXPECT_EQ(manager->GetSpeakerMode(), 1);
    manager->SetMasterVolume(0.5f);
    EXPECT_EQ(manager->GetMasterVolume(), 0.5f);
    EXPECT_EQ(manager->m_pInstances->m_ui32VoiceCount, 0u);
    manager->Shutdown();
    DestroyObject(manager);
    ShutdownFileDevices();
    platform::NullPlatform::Reset();
}

TEST_F(SoundManagerTest, SpeakerModesMapToKitLayoutsAndBack) {
    // Modes 0 to 5 give layout mode + 1. The values tried outside that range, 7 and -1, fall back
    // to layout 1, and the mode read back is then 0 rather than the one asked for.
    struct Case {
        int mode;
        uint32_t layout;
        int readBack;
    } cases[] = {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 4, 3}, {4, 5, 4}, {5, 6, 5}, {7, 1, 0}, {-1, 1, 0}};
    for (const Case& c : cases) {
        m_pManager->SetSpeakerMode(c.mode);
        EXPECT_EQ(Null().m_uiSpeakerLayout, c.layout) << c.mode;
        EXPECT_EQ(m_pManager->GetSpeakerMode(), c.readBack) << c.mode;
    }
}

TEST_F(SoundManagerTest, VolumesAreClampedAndMutingRestoresTheFirstSavedVolume) {
    struct Case {
        float in, stored;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}};
    // The comparisons are exact, so a volume already in 0..1 must be stored unchanged. The master
    // gain has to reach the output without a frame in between.
    for (const Case& c : cases) {
        m_pManager->SetEffectsVolume(c.in);
        EXPECT_EQ(m_pManager->GetEffectsVolume(), c.stored);
        m_pManager->SetMasterVolume(c.in);
        EXPECT_EQ(m_pManager->GetMasterVolume(), c.stored);
        EXPECT_EQ(Null().m_fMasterGain, c.stored);
    }
    // The effects volume is the fourth argument; its value differs from the other three so that a
    // mix-up shows.
    m_pManager->SetVolumes(0.8f, 0.5f, 0.5f, 0.6f);
    EXPECT_EQ(m_pManager->GetEffectsVolume(), 0.6f);
    m_pManager->RestoreEffects();  // without a mute: nothing
    EXPECT_EQ(m_pManager->GetEffectsVolume(), 0.6f);
    m_pManager->MuteEffects();
    // The second mute must not save the volume again: it would save 0, and the restore below would
    // then leave the effects silent.
    m_pManager->MuteEffects();
    EXPECT_EQ(m_pManager->GetEffectsVolume(), 0.0f);
    m_pManager->RestoreEffects();
    EXPECT_EQ(m_pManager->GetEffectsVolume(), 0.6f);
    EXPECT_EQ(m_pManager->GetMusicCoefficient(), 1.0f) << "no Musics group yet";
}

TEST_F(SoundManagerTest, AnOutputEffectReadsAndWritesItsFiftyTwoBytesAndReachesTheOutput) {
    CKSoundOutputEffect* effect = LoadedEffect(7);
    EXPECT_EQ(effect->m_ui32Tag, 7u);
    BytesStream out({}, CKStream::ACCESS_WRITE);
    EXPECT_EQ(effect->Save(out.Get(), 0), 1);
    EXPECT_EQ(out.Written(), EffectRecord(7).bytes);
    BytesStream other(EffectRecord(7).bytes);
    EXPECT_EQ(effect->Load(other.Get(), 1), 1) << "other kinds read nothing";
    EXPECT_EQ(other->Tell(), 0);

    // Message 0x0100 makes the effect current and answers 0; 0x0101 answers 1, and the output
    // still holds this effect's values after the next frame.
    EXPECT_EQ(effect->HandleMessage(0x0100, nullptr), 0);
    EXPECT_EQ(m_pManager->m_pOutput->m_pCurrentEffect, effect);
    EXPECT_EQ(effect->HandleMessage(0x0101, nullptr), 1);
    Step(0.01f);
    float expected[12];
    // Copies twelve floats, so the effect's parameter block must hold at least 48 bytes. With tag
    // 7 the three values compared are 24, 32 and 96.
    std::memcpy(expected, effect->m_pParameters, sizeof expected);
    for (int i : {2, 3, 11}) EXPECT_EQ(Null().m_afEnvironment[i], expected[i]) << i;
    // The cut record has another tag, 1, and ends inside its seventh value. If Load stored fields
    // as it read them, the tag would already have changed from 7 to 1.
    const std::vector<uint8_t> whole = EffectRecord(1).bytes;
    BytesStream cut(std::vector<uint8_t>(whole.begin(), whole.begin() + 30));
    EXPECT_EQ(effect->Load(cut.Get(), 0), 0);
    EXPECT_EQ(effect->m_ui32Tag, 7u) << "a cut record changes nothing";
}

TEST_F(SoundManagerTest, LoadsTheLevelTheGameAndTheLanguageRecords) {
    CKSoundOutputEffect* first = LoadedEffect(1);
    CKSoundOutputEffect* second = LoadedEffect(2);
    CKSoundDictionaryID* sectorSounds = Make<CKSoundDictionaryID>();
    testdata::MapResolver resolver;
    // References 10 and 11 are the effects and 20 the sector sounds; the level record below uses
    // them in different orders in its three lists.
    resolver.m_Objects = {{10, first}, {11, second}, {20, sectorSounds}};
    BytesStream level(LevelRecord({10, 11}, {20, 10, 11}, 20, {10, 11, 20}).bytes);
    level->SetReferenceResolver(&resolver);
    ASSERT_EQ(m_pManager->Load(level.Get(), 0), 1);
    CKSoundOutput* output = m_pManager->m_pOutput;
    ASSERT_EQ(output->m_ui32EffectCount, 2u);
    EXPECT_GE(output->m_ui32EffectCapacity, 2u);
    EXPECT_EQ(output->m_ppEffects[1], second);
    EXPECT_EQ(output->m_ui32LevelObjectCount, 3u);
    // The four factors in the record all differ, so reading them in the wrong order fails here.
    EXPECT_EQ(Listener()->m_fDopplerFactor, 0.5f);
    EXPECT_EQ(Listener()->m_fDistanceFactor, 2.0f);
    EXPECT_EQ(Listener()->m_fVelocityFactor, 3.0f);
    EXPECT_EQ(Instances()->m_fVelocityFactor, 4.0f);
    EXPECT_EQ(Instances()->m_pSectorSounds, sectorSounds);
    EXPECT_EQ(Instances()->m_ui32LevelReferenceCount, 3u);

    // The argument is an index, not a tag: 1 is the effect with tag 2, whose third value is 3 * 3
    // = 9. The first effect has tag 1 and a third value of 3 * 2 = 6.
    m_pManager->SelectOutputEffect(1);
    Step(0.01f);
    EXPECT_EQ(Null().m_afEnvironment[2], 3.0f * 3) << "the second effect's third value";
    // No Step follows, so StopRunning itself has to bring the first effect's values back to the
    // output.
    m_pManager->StopRunning();
    EXPECT_EQ(output->m_pCurrentEffect, nullptr);
    EXPECT_EQ(Null().m_afEnvironment[2], 3.0f * 2) << "the first effect again, through the wait's kit update";

    ByteWriter game;
    game.F32(0.9f).F32(0.7f).F32(0.6f).U32(0).U32(0);  // mix, no stream waves, no groups
    BytesStream gameIn(game.bytes);
    ASSERT_EQ(m_pManager->Load(gameIn.Get(), 1), 1);
    ByteWriter language;
    language.F32(0.25f).F32(0.5f).F32(0.75f);
    BytesStream languageIn(language.bytes);
    ASSERT_EQ(m_pManager->Load(languageIn.Get(), 3), 1);
    EXPECT_EQ(m_pManager->m_afGameMix[0], 0.9f);
    EXPECT_EQ(m_pManager->m_afGameMix[2], 0.6f);
    EXPECT_EQ(m_pManager->m_afLanguageMix[1], 0.5f);
    // The stream holds bytes that could be read, so a position of 0 shows that kind 2 succeeds
    // without reading.
    BytesStream nothing(language.bytes);
    EXPECT_EQ(m_pManager->Load(nothing.Get(), 2), 1);
    EXPECT_EQ(nothing->Tell(), 0);

    // The level's objects go with it: a listener that followed one follows the camera again.
    Listener()->SetTarget(sectorSounds);
    // Release has to drop the listener's target as well as the counts, or the listener would go on
    // following an object of the level that was let go.
    m_pManager->Release();
    EXPECT_EQ(output->m_ui32EffectCount, 0u);
    EXPECT_EQ(Instances()->m_ui32LevelReferenceCount, 0u);
    EXPECT_EQ(Listener()->m_pTarget, nullptr);
    EXPECT_EQ(Listener()->m_i32PositionMode, 0) << "back on the camera";
}

TEST_F(SoundManagerTest, BadRecordsAreRefusedAndLeaveNothingHalfBuilt) {
    CKSoundOutputEffect* effect = LoadedEffect(1);
    CKWave* notAnEffect = Make<CKWave>();
    testdata::MapResolver resolver;
    resolver.m_Objects = {{10, effect}, {30, notAnEffect}};
    // The count has nothing behind it. At four bytes an entry its size would be 2^32, which wraps
    // to 0 in 32 bits, so a check on the multiplied size could pass it.
    auto hugeEffects = [] {
        ByteWriter w;
        w.U32(0x40000000);
        return w;
    };
    // The effects part is good here and is read before the bad count, so the refusal also has to
    // undo the effects already taken.
    auto hugeReferences = [] {
        ByteWriter w = LevelRecord({10}, {}, -1, {});
        w.PatchU32(w.Size() - 4, 1000000);
        return w;
    };
    // Dropping six bytes removes the four-byte reference count and two bytes of the sector sounds
    // reference before it.
    const std::vector<uint8_t> level = LevelRecord({10}, {}, -1, {}).bytes;
    // A complete mix and no waves, then two groups announced with no data for them.
    ByteWriter groups;
    groups.F32(1.0f).F32(1.0f).F32(1.0f).U32(0).U32(2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int kind;
    } cases[] = {
        {"effect count past the end", hugeEffects().bytes, 0},
        {"an effect reference to a wave", LevelRecord({30}, {}, -1, {}).bytes, 0},
        {"level reference count past the end", hugeReferences().bytes, 0},
        {"a cut instance record", std::vector<uint8_t>(level.begin(), level.end() - 6), 0},
        {"stream groups", groups.bytes, 1},
        {"a cut mix", {0, 0, 128}, 3},
    };
    for (const Case& c : cases) {
        BytesStream in(c.bytes);
        in->SetReferenceResolver(&resolver);
        // Cleared for each case, so that the module and message checked below come from this Load
        // and not from the case before.
        KitErrorClear();
        EXPECT_EQ(m_pManager->Load(in.Get(), c.kind), 0) << c.name;
        EXPECT_EQ(m_pManager->m_pOutput->m_ui32EffectCount, 0u) << c.name;
        EXPECT_EQ(Instances()->m_ui32LevelReferenceCount, 0u) << c.name;
        EXPECT_EQ(KitLastError().m_ui32Module, KIT_MODULE_AUDIO) << c.name;
        EXPECT_NE(std::strstr(KitLastError().m_szMessage, "K_Err"), nullptr) << c.name;
    }
}

// A stream manager whose streams settle only after a number of tests.
class SlowStreams : public CKStreamManager {
public:
    // Counts from 1 and notes the first test at which a message was already waiting in the queue;
    // 0 means none has been seen yet.
    bool TestAll(int a_iKind) override {
        ++m_iCalls;
        m_iKind = a_iKind;
        if (m_iFirstPosted == 0 && CKYellowPages::GetTrcQueue()->GetPendingCount() > 0) m_iFirstPosted = m_iCalls;
        return m_iCalls >= m_iSettleAt;
    }
    int m_iCalls = 0, m_iSettleAt = 0, m_iFirstPosted = 0, m_iKind = -1;
};

TEST_F(SoundManagerTest, WaitingForStreamsPostsMessage200FromThe102ndIteration) {
    CKTrcQueue* queue = new CKTrcQueue();
    CKYellowPages::SetTrcQueue(queue);  // off: a posted message stays queued
    // The short wait has to come first: both passes share one queue, and the message posted by the
    // long wait stays in it.
    for (int settleAt : {101, 150}) {
        SlowStreams* streams = new SlowStreams;
        streams->Init(Instances());
        streams->m_iSettleAt = settleAt;
        delete m_pManager->m_pStreams;
        m_pManager->m_pStreams = streams;
        m_pManager->WaitForStreams(1);
        // One test per iteration, ending at the first that answers true.
        EXPECT_EQ(streams->m_iCalls, settleAt);
        EXPECT_EQ(streams->m_iKind, 1);
        EXPECT_EQ(m_pManager->m_bInWait, 0);
        if (settleAt == 101) {
            EXPECT_EQ(queue->GetPendingCount(), 0);
            continue;
        }
        // The message is seen by test 102 and not by test 101, so it is posted between the two; a
        // wait that settles at 101 posts nothing.
        EXPECT_EQ(streams->m_iFirstPosted, 102);
        ASSERT_EQ(queue->GetHeadMessage(), 200);
        EXPECT_EQ(queue->m_pPendingHead->m_ui32Value, 1u);
        EXPECT_EQ(queue->m_pPendingHead->m_ui32Priority, 2u);
        EXPECT_TRUE(queue->m_pPendingHead->m_pfnCallback(streams, 200, 1)) << "settled: the message may close";
    }
    // Unregistered before it is deleted, so nothing can reach the dead queue through the yellow
    // pages.
    CKYellowPages::SetTrcQueue(nullptr);
    delete queue;
}

TEST_F(SoundManagerTest, SuspendPausesOnceAndUnsuspendOnlyAfterASuspend) {
    // Five seconds is far more than the 1.2 the test runs, so the sound can't end by itself.
    CKSound* sound = MakeSound(MakeWave(5.0f, 22050));
    sound->Play(0.0f);
    Run(0.2f);
    CKSoundInstance* instance = sound->GetInstance(0);
    ASSERT_NE(instance->m_pVoice, nullptr);
    m_pManager->Unsuspend();
    EXPECT_FALSE(instance->m_ui32Flags & CKSoundInstance::PAUSED);
    m_pManager->Suspend();
    // Suspends are not counted: after two of them, the single Unsuspend below resumes the sound.
    m_pManager->Suspend();
    EXPECT_TRUE(instance->m_ui32Flags & CKSoundInstance::PAUSED);
    const float played = instance->GetPlayedTime();
    // The device clock moves on for half a second, yet the played time must stand still.
    Run(0.5f);
    EXPECT_NEAR(instance->GetPlayedTime(), played, 0.01f);
    m_pManager->Unsuspend();
    EXPECT_FALSE(instance->m_ui32Flags & CKSoundInstance::PAUSED);
    Run(0.5f);
    // The tolerance is a little more than one 0.05 s frame, as the resume may take effect a frame
    // late.
    EXPECT_NEAR(instance->GetPlayedTime(), played + 0.5f, 0.06f);
}

}  // namespace
