// Sound dictionaries read their waves' samples from the kit chunk after their record;
// sounds and waves read their level records.
#include <gtest/gtest.h>

#include "devices/sound/CKSoundDictionary.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "formats/KitError.h"
#include "platform/audio/AudioKitParts.h"
#include "platform/audio/AudioWaveDictionary.h"
#include "SoundRig.h"
#include "writers/formats/AudioChunks.h"
#include "writers/platform/ByteWriter.h"
#include "support/devices/InputFakes.h"
#include "support/core/MapResolver.h"

namespace {

using inputtest::BytesStream;
using testdata::ByteWriter;

// Gives each test two empty waves, known to the resolver under references 1 and 2, and helpers
// that build the bytes of a dictionary. A stream needs the resolver set before Load, or the
// references in the record could not be turned into waves.
class SoundDictionaryTest : public soundtest::SoundRig {
protected:
    // Each frame takes two bytes, one 16-bit sample, so 441 frames make 882 bytes. The sample
    // content does not matter, as the tests check frame counts and rates.
    static testdata::WaveSpec Wave(uint32_t frames, uint32_t rate) {
        testdata::WaveSpec wave;
        wave.stored.rate = rate;
        wave.stored.dataSize = frames * 2;
        wave.samples.assign(frames * 2, 0x11);
        wave.bufferKind = g_AudioMemoryBufferKind.m_Id;
        return wave;
    }
    // Kind byte, two wave references, then whatever follows.
    static std::vector<uint8_t> Record(uint8_t kind, const std::vector<uint8_t>& after) {
        ByteWriter w;
        w.U8(kind).U32(2).Ref(1).Ref(2).Raw(after);
        return w.bytes;
    }
    void SetUp() override {
        SoundRig::SetUp();
        m_pFirst = Make<CKWave>();
        m_pSecond = Make<CKWave>();
        m_Resolver.m_Objects = {{1, m_pFirst}, {2, m_pSecond}};
    }

    testdata::MapResolver m_Resolver;
    CKWave* m_pFirst = nullptr;
    CKWave* m_pSecond = nullptr;
};

// Follows the samples from the chunk to the null audio's buffer: the dictionary's wave at index i
// goes to the i-th referenced wave, and a voice then plays it.
TEST_F(SoundDictionaryTest, TheWavesGetTheKitWavesOfTheChunkInOrderAndPlay) {
    testdata::DictionarySpec spec;
    // The two waves differ in length and rate so that a swap would show. The second holds 2205
    // frames at 22050 Hz, which is 0.1 seconds.
    spec.waves = {Wave(441, 44100), Wave(2205, 22050)};
    BytesStream in(Record(0, testdata::SoundDictionaryChunk(spec)));
    in->SetReferenceResolver(&m_Resolver);
    CKSoundDictionary* dictionary = Make<CKSoundDictionary>();
    ASSERT_EQ(dictionary->Load(in.Get(), 0), 1) << KitLastError().m_szMessage;
    // Nothing may be left over, since the record and the chunk after it must both be consumed.
    EXPECT_EQ(in->Remaining(), 0);
    ASSERT_EQ(dictionary->m_ui32WaveCount, 2u);
    ASSERT_NE(m_pSecond->m_pKitWave, nullptr);
    EXPECT_EQ(m_pFirst->m_pKitWave, AudioWaveDictionaryWaveAt(dictionary->m_pKitDictionary, 0));
    EXPECT_EQ(m_pSecond->m_pKitWave->m_StoredFormat.m_ui32SampleRate, 22050u);

    // The second wave has not loaded a level record of its own here, so its duration and rate are
    // set by hand to match the samples.
    m_pSecond->m_fDuration = 0.1f;
    m_pSecond->m_ui16SampleRate = 22050;
    CKSound* sound = MakeSound(m_pSecond);
    sound->Play(0.0f);
    Run(0.1f);
    CKSoundInstance* instance = sound->GetInstance(0);
    ASSERT_NE(instance->m_pVoice, nullptr);
    platform::NullAudio::Source source;
    ASSERT_TRUE(Null().GetSource(instance->m_pVoice->m_pKitVoice->m_ui32Source, &source));
    platform::NullAudio::Buffer buffer;
    // The chain runs from instance to voice to audio source to buffer, and the buffer must hold
    // the second wave's frames and rate.
    ASSERT_TRUE(Null().GetBuffer(source.buffer, &buffer));
    EXPECT_EQ(buffer.frames, 2205u);
    EXPECT_EQ(buffer.rate, 22050u);

    // The sound is stopped and stepped once before the release, so that no voice is left playing
    // from buffers that are about to go.
    sound->Stop(true);
    Step(0.01f);
    dictionary->Release();
    // The release also clears the waves' pointers to the kit waves, which would otherwise point to
    // freed memory.
    EXPECT_EQ(m_pSecond->m_pKitWave, nullptr);
    EXPECT_EQ(Null().BufferCount(), 0u) << "the kit waves took their buffers with them";
}

TEST_F(SoundDictionaryTest, RefusedKindsBadChunksAndMissingChunks) {
    testdata::DictionarySpec spec;
    spec.waves = {Wave(10, 22050)};
    spec.count = 5;  // more waves than the list holds
    const std::vector<uint8_t> bad = testdata::SoundDictionaryChunk(spec);
    const std::vector<uint8_t> trailer = {0xAB, 0xCD};
    // A refused kind ends the load after its one byte, leaving 4 bytes of count, two references of
    // 4 and 2 of trailer, 14 in all. A bad chunk fails the load but is still consumed. A missing
    // chunk is no error: the load answers 1 and the waves stay without samples. In the last row
    // the stream ends right after a huge wave count, so no reference can be read.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int answer;
        int64_t left;  // bytes of the stream left after the load
    } cases[] = {
        {"refused kind", Record(0xFD, trailer), 0, 14},
        {"an unreadable chunk is passed over", Record(0, bad), 0, 0},
        {"no chunk: the waves keep no samples", Record(0, {}), 1, 0},
        {"a wave count past the end", {0, 0xFF, 0xFF, 0xFF, 0x0F}, 0, 0},
    };
    // The rows share the fixture's two waves, so none of them may leave a kit wave behind for the
    // next.
    for (Case& c : cases) {
        BytesStream in(c.bytes);
        in->SetReferenceResolver(&m_Resolver);
        CKSoundDictionary* dictionary = Make<CKSoundDictionary>();
        EXPECT_EQ(dictionary->Load(in.Get(), 0), c.answer) << c.name;
        EXPECT_EQ(in->Remaining(), c.left) << c.name;
        EXPECT_EQ(dictionary->m_pKitDictionary, nullptr) << c.name;
        EXPECT_EQ(m_pFirst->m_pKitWave, nullptr) << c.name;
    }
}

TEST_F(SoundDictionaryTest, SoundsAndWavesReadTheirLevelRecords) {
    ByteWriter waveRecord;
    // A wave's record is a float duration followed by a 16-bit sample rate.
    waveRecord.F32(1.5f).U16(22050);
    BytesStream waveIn(waveRecord.bytes);
    ASSERT_EQ(m_pFirst->Load(waveIn.Get(), 0), 1);
    EXPECT_EQ(m_pFirst->m_fDuration, 1.5f);
    EXPECT_EQ(m_pFirst->m_ui16SampleRate, 22050);

    CKSound* anchor = Make<CKSound>();
    m_Resolver.m_Objects[3] = anchor;
    // The record has two forms, chosen by the ATTACHED flag, so the same checks run once with no
    // flags and once with the sound attached to an object.
    for (uint32_t flags : {0u, uint32_t(CKSound::ATTACHED | CKSound::LOOP)}) {
        ByteWriter w;
        w.Ref(1).F32(0.5f).F32(1.25f).F32(0.1f).F32(-0.5f).F32(0.2f).F32(0.3f).U32(flags).I32(4).I32(2);
        // An attached sound stores a reference to its object where a free one stores three
        // position floats. Reading the wrong form would shift every field after it.
        if (flags & CKSound::ATTACHED) w.Ref(3);
        else w.F32(1.0f).F32(2.0f).F32(3.0f);
        // The second corner given to Box is the minimum, so its -3 is expected back as m_Min.z
        // below.
        w.F32(5.0f).F32(50.0f).F32(2.0f).Box(1, 2, 3, -1, -2, -3).I32(7).U32(99);
        BytesStream in(w.bytes);
        in->SetReferenceResolver(&m_Resolver);
        CKSound* sound = Make<CKSound>();
        ASSERT_EQ(sound->Load(in.Get(), 0), 1);
        EXPECT_EQ(in->Remaining(), 0);
        EXPECT_EQ(sound->GetWave(), m_pFirst);
        EXPECT_EQ(sound->m_fPitch, 1.25f);
        EXPECT_EQ(sound->m_i32LimitPolicy, 2);
        EXPECT_EQ(sound->m_fFarDistance, 50.0f);
        EXPECT_EQ(sound->m_AudibilityBox.m_Min.z, -3.0f);
        EXPECT_EQ(sound->m_i32Sector, 7);
        EXPECT_EQ(sound->m_ui32Extra, 99u);
        EXPECT_EQ(sound->m_pAttachedObject, flags ? anchor : nullptr);
        // The free sound takes the second of its three floats, 2. The attached one reads no
        // position and keeps 0.
        EXPECT_EQ(sound->m_Position.y, flags ? 0.0f : 2.0f);
        EXPECT_EQ(sound->HandleMessage(0x0100, nullptr), 0);
        EXPECT_EQ(sound->HandleMessage(0x0102, nullptr), 1);
        EXPECT_EQ(sound->AfterLoad(0), 1);
        // AfterLoad, not Load, puts the sound in the manager's list, and at its end.
        EXPECT_EQ(Instances()->m_ppSounds[Instances()->m_ui32SoundCount - 1], sound) << "joins the sound list";
    }
}

// Both sounds belong to sector 3, but just one has the SECTOR_START flag, which separates starting
// by sector from stopping by sector.
TEST_F(SoundDictionaryTest, SectorSoundsStartAndStopWithTheirSector) {
    CKSound* automatic = MakeSound(MakeWave(5.0f, 22050));
    automatic->m_ui32Flags = CKSound::SECTOR_START;
    automatic->m_i32Sector = 3;
    CKSound* manual = MakeSound(MakeWave(5.0f, 22050));
    manual->m_i32Sector = 3;
    m_Resolver.m_Objects = {{1, automatic}, {2, manual}};
    ByteWriter list;
    list.U32(2).Ref(1).Ref(2).U32(0);
    BytesStream in(list.bytes);
    in->SetReferenceResolver(&m_Resolver);
    CKSoundDictionaryID* sectorSounds = Make<CKSoundDictionaryID>();
    ASSERT_EQ(sectorSounds->Load(in.Get(), 0), 1);
    // The manager finds a sector's sounds through this list, so it is set before any sector event
    // is sent.
    Instances()->m_pSectorSounds = sectorSounds;
    automatic->AfterLoad(0);
    manual->AfterLoad(0);
    // Sector 2 matches neither sound, so nothing may start.
    m_pManager->OnSectorLoaded(2);
    EXPECT_FALSE(automatic->IsPlaying());
    m_pManager->OnSectorLoaded(3);
    EXPECT_TRUE(automatic->IsPlaying());
    EXPECT_FALSE(manual->IsPlaying());
    manual->Play(0.0f);
    // Unloading stops whatever plays in the sector, including the sound that was started by hand
    // and lacks the flag.
    m_pManager->OnSectorUnloading(3);
    EXPECT_FALSE(automatic->IsPlaying());
    EXPECT_FALSE(manual->IsPlaying());
}

}  // namespace
