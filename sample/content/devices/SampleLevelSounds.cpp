/*
 * Fills the sample game file and level file with sound data. The game side declares the two
 * streamed waves and the sound manager's volume groups; the level side adds the room's reverb, the
 * short waves, the sounds that play them, the music list and the music service. Objects refer to
 * one another by class and instance number, so the order of records within a class is what keeps
 * the references right. Records are functions that write their bytes when called. AddSampleSounds
 * sets up the classes and must run before AddSampleSoundList, which appends to them.
 */
#include "sample/content/devices/SampleLevelSounds.h"

#include "devices/DevicesClassIds.h"
#include "graphics/GraphicsClassIds.h"
#include <string>

#include "writers/core/EngineRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/formats/SampleSounds.h"

namespace testdata {

// Written in this order by AddSampleSounds. The values at 0, 1, 5 and 7 are cast to whole numbers
// there, so a fraction in them would be lost.
const float kSampleRoomEnvironment[12] = {-1000.0f, -454.0f, 0.0f,   0.4f,   0.83f,  -1646.0f,
                                          0.002f,   53.0f,   0.003f, 100.0f, 100.0f, 5000.0f};

namespace {

int32_t Ref(const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

LevelFileWriter::ClassSpec& ClassOf(LevelFileWriter& a_Level, const CKClassIdentity& a_Class) {
    return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
}

// Holds the settings of one sound before they become a record, so each sound below names only what
// differs from the defaults.
struct SoundSpec {
    uint32_t wave = 0;
    float volume = 1.0f, pitch = 1.0f, pitchRange = 0.0f, pan = 0.0f, fadeIn = 0.0f, fadeOut = 0.0f;
    uint32_t flags = 0;
    int32_t limit = 1, policy = 0;
    int32_t attached = kNoRef;  // with flag 0x10
    float position[3] = {0.0f, 0.0f, 0.0f};
    float nearDistance = 1.0f, farDistance = 50.0f, delay = 0.0f;
    int32_t sector = -1;
};

Record SoundRecord(const SoundSpec& s) {
    // The spec is captured by value because the record can run after the caller's local spec is
    // gone.
    return [s](ByteWriter& out) {
        out.Ref(Ref(class_ids::CKWave, s.wave)).F32(s.volume).F32(s.pitch).F32(s.pitchRange).F32(s.pan);
        out.F32(s.fadeIn).F32(s.fadeOut).U32(s.flags).I32(s.limit).I32(s.policy);
        // Flag 0x10 changes the layout: one reference to the attached node takes the place of
        // three position floats. The flags are written earlier, so a reader knows which form
        // follows.
        if (s.flags & 0x10)
            out.Ref(s.attached);
        else
            out.F32(s.position[0]).F32(s.position[1]).F32(s.position[2]);
        out.F32(s.nearDistance).F32(s.farDistance).F32(s.delay);
        out.Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);  // no audibility box (flag 0x01 unset)
        out.I32(s.sector).U32(0);
    };
}

// Appends a_Records to a class the level creates.
uint32_t AppendLevelSoundRecords(LevelFileWriter& a_Level, const CKClassIdentity& a_Class,
                                 const std::vector<Record>& a_Records) {
    LevelFileWriter::ClassSpec& spec = ClassOf(a_Level, a_Class);
    // Taken before the counts grow, as the old count is the number of the first new instance. With
    // four sounds in the level and two appended, this returns 4 and the count becomes 6.
    const uint32_t ui32First = spec.B;
    spec.records.insert(spec.records.end(), a_Records.begin(), a_Records.end());
    const uint16_t ui16Added = static_cast<uint16_t>(a_Records.size());
    spec.Created(static_cast<uint16_t>(spec.A + ui16Added), static_cast<uint16_t>(spec.B + ui16Added));
    return ui32First;
}

}  // namespace

// Length in seconds of a streamed wave, summed over its music segments or speech lines; any other
// wave gives 0. Music holds two samples per frame, so 1000 samples count as 500 frames, while 1000
// speech samples count as 1000.
float SampleStreamDuration(uint32_t a_ui32Wave) {
    size_t frames = 0;
    if (a_ui32Wave == kSampleMusicWave)
        for (uint32_t s = 0; s < kSampleMusicSegments; ++s) frames += SampleMusicSignal(s).size() / 2;
    else if (a_ui32Wave == kSampleSpeechWave)
        for (uint32_t l = 0; l < kSampleSpeechLines; ++l) frames += SampleSpeechSignal(l).size();
    return static_cast<float>(frames) / kSampleSoundRate;
}

Record SampleSoundManagerGameRecord() {
    return [](ByteWriter& out) {
        out.F32(1.0f).F32(1.0f).F32(1.0f);
        out.U32(kSampleStreamWaveCount);
        for (uint32_t i = 0; i < kSampleStreamWaveCount; ++i) out.Ref(Ref(class_ids::CKStreamWave, i));
        // The name is written as a 16-bit length and its bytes, with no terminator: "Musics" takes
        // 2 + 6 bytes. The time to come back from ducking goes before the time to duck, and the
        // parameters keep that order.
        auto group = [&out](const std::string& a_Name, float a_fDuckLevel, float a_fUnduck, float a_fDuck) {
            out.U16(static_cast<uint16_t>(a_Name.size()));
            for (char c : a_Name) out.U8(static_cast<uint8_t>(c));
            out.F32(1.0f).F32(a_fDuckLevel).F32(a_fUnduck).F32(a_fDuck);
        };
        out.U32(2);
        group("Musics", kSampleMusicDuckLevel, kSampleMusicUnduckTime, kSampleMusicDuckTime);
        group("Speech", 0.8f, 0.8f, 0.8f);
    };
}

void AddSampleGameSounds(GameFileWriter& a_Game) {
    auto wave = [](const char* a_szFile, float a_fDuration) -> Record {
        // Only the pointer to the file name is captured, so the text must live until the record is
        // written.
        return [a_szFile, a_fDuration](ByteWriter& out) {
            const std::string name = a_szFile;
            out.U16(static_cast<uint16_t>(name.size()));
            for (char c : name) out.U8(static_cast<uint8_t>(c));
            out.F32(a_fDuration);
        };
    };
    // Ids and records pair up by position, and the position is the instance number: the music must
    // stand at kSampleMusicWave and the speech at kSampleSpeechWave, because the stream objects
    // refer to them by those numbers.
    a_Game.Created(class_ids::CKStreamWave.Id(), {Id{{0x52575331u, 0, 0, 0}}, Id{{0x52575332u, 0, 0, 0}}},
                   {wave(kSampleMusicFile, SampleStreamDuration(kSampleMusicWave)),
                    wave(kSampleSpeechFile, SampleStreamDuration(kSampleSpeechWave))});
    a_Game.Existing(class_ids::CKSoundManager.Id(), 1, {SampleSoundManagerGameRecord()});
    // The game flag; after the game file the service gives "Musics" its second player.
    a_Game.Existing(class_ids::CKSrvMusic.Id(), 1, {[](ByteWriter& out) { out.U8(0); }});
}

// Assigns the records of each class instead of appending, so a second call, or one after
// AddSampleSoundList, would drop the sounds added since.
void AddSampleSounds(LevelFileWriter& level) {
    ClassOf(level, class_ids::CKSoundOutputEffect).Created(1, 1).records = {[](ByteWriter& out) {
        out.U32(1);  // tag
        // The levels (room, room HF, reflections, reverb) are whole millibels, the rest floats.
        for (int i = 0; i < 12; ++i) {
            if (i == 0 || i == 1 || i == 5 || i == 7)
                out.I32(static_cast<int32_t>(kSampleRoomEnvironment[i]));
            else
                out.F32(kSampleRoomEnvironment[i]);
        }
    }};
    // Each reference names instance 0 of a class that this function creates with a single
    // instance.
    ClassOf(level, class_ids::CKSoundManager).Existing(1).records = {[](ByteWriter& out) {
        out.U32(1).Ref(Ref(class_ids::CKSoundOutputEffect, 0));
        out.U32(0);  // no level objects
        // Doppler, distance and velocity factors of the listener; the instances' velocity factor.
        out.F32(1.0f).F32(1.0f).F32(1.0f).F32(1.0f);
        out.Ref(Ref(class_ids::CKSoundDictionaryID, 0));
        out.U32(1).Ref(Ref(class_ids::CKSoundDictionary, 0));
    }};

    std::vector<Record> waves;
    for (uint32_t i = 0; i < kSampleWaveCount; ++i) {
        const uint32_t frames = SampleWaveFrames(i);
        // Captures this wave's frame count by value; the loop variable is gone when the record
        // runs. The rate goes out as 16 bits, so it cannot exceed 65535.
        waves.push_back([frames](ByteWriter& out) {
            out.F32(static_cast<float>(frames) / kSampleSoundRate).U16(static_cast<uint16_t>(kSampleSoundRate));
        });
    }
    ClassOf(level, class_ids::CKWave).Created(kSampleWaveCount, kSampleWaveCount).records = waves;
    ClassOf(level, class_ids::CKSoundDictionary).Created(1, 1).records = {[](ByteWriter& out) {
        out.U8(0).U32(kSampleWaveCount);
        // The references follow the order in which the waves were created, ahead of the raw
        // dictionary data.
        for (uint32_t i = 0; i < kSampleWaveCount; ++i) out.Ref(Ref(class_ids::CKWave, i));
        out.Raw(SampleSoundDictionary());
    }};

    SoundSpec hum;
    hum.wave = kSampleHum;
    hum.volume = 0.7f;
    hum.flags = 0x02 | 0x08 | 0x10;  // loops, starts with its sector, follows the lantern
    hum.attached = Ref(class_ids::CNode, kSampleLanternNode);
    hum.nearDistance = kSampleHumNear;
    hum.farDistance = kSampleHumFar;
    hum.fadeIn = 0.5f;
    hum.sector = 0;
    SoundSpec chime;
    chime.wave = kSampleChime;
    chime.pitchRange = kSampleChimePitchRange;  // each ring a little different
    chime.flags = 0x40;        // rings over the one before
    chime.limit = 3;
    // With the limit of 3, a fourth ring stops the one started last, the same policy as for the
    // placed sounds.
    chime.policy = 1;
    chime.position[0] = kSampleChimesX;
    chime.position[1] = kSampleChimesY - 1.0f;
    chime.nearDistance = 4.0f;
    chime.farDistance = kSampleChimeFar;
    SoundSpec tone;
    tone.wave = kSampleTone;
    tone.volume = 0.5f;
    tone.flags = 0x04;  // in front of the listener
    tone.position[2] = 10.0f;
    tone.farDistance = 100.0f;
    tone.nearDistance = 20.0f;
    // Starts as a copy of the finished tone, so a change to the tone's flags, position or
    // distances changes the noise too.
    SoundSpec noise = tone;
    noise.wave = kSampleNoise;
    noise.volume = 0.6f;
    // The order fixes each sound's instance number, and kSampleSoundCount must equal the number of
    // records listed.
    ClassOf(level, class_ids::CKSound).Created(kSampleSoundCount, kSampleSoundCount).records = {
        SoundRecord(hum), SoundRecord(chime), SoundRecord(tone), SoundRecord(noise)};
    ClassOf(level, class_ids::CKSoundDictionaryID).Created(1, 1).records = {[](ByteWriter& out) {
        out.U32(kSampleSoundCount);
        for (uint32_t i = 0; i < kSampleSoundCount; ++i) out.Ref(Ref(class_ids::CKSound, i));
        out.U32(0);
    }};

    // The music: one list of one track that repeats, so the track loops in its player; the
    // speech: one stream object set to a line before each play, ending with the line.
    auto streamObject = [](uint32_t a_ui32Wave, float a_fFadeIn, bool a_bLoop, float a_fVolume) -> Record {
        return [=](ByteWriter& out) {
            out.Ref(Ref(class_ids::CKStreamWave, a_ui32Wave)).F32(a_fFadeIn).F32(0.0f).F32(0.0f).F32(1.0f);
            out.U8(a_bLoop ? 1 : 0).F32(a_fVolume);
        };
    };
    // The order matters here too: the play list finds its track by kSampleMusicTrack.
    ClassOf(level, class_ids::CKStreamObject).Created(kSampleStreamObjectCount, kSampleStreamObjectCount).records = {
        streamObject(kSampleMusicWave, kSampleMusicFadeIn, true, 0.8f), streamObject(kSampleSpeechWave, 0.0f, false, 1.0f)};
    ClassOf(level, class_ids::CKMusicPlayList).Created(1, 1).records = {[](ByteWriter& out) {
        out.U8(1).Ref(Ref(class_ids::CKStreamObject, kSampleMusicTrack)).U32(0);
        out.F32(0.0f).F32(1.0f);      // value A, stop fade
        out.U8(0).U8(0).U8(0x01).U8(1);  // priority, loop-back position, repeat, resumable
    }};
    ClassOf(level, class_ids::CKSrvMusic).Existing(1).records = {[](ByteWriter& out) {
        out.U32(1).Ref(Ref(class_ids::CKMusicPlayList, 0));
        out.U8(1).U32(0);  // one priority level, no detectors
    }};
    // The music service joins the services the level lists so far.
    LevelFileWriter::ClassSpec& services = ClassOf(level, class_ids::CKServiceManager);
    // Reads the list back first because the assignment below replaces the record; without this the
    // services listed before would be lost. AddSampleInputGesture writes its list afresh, so it
    // has to run before this function or the music service drops out.
    std::vector<int32_t> listed = services.records.empty() ? std::vector<int32_t>{} : ServiceListRefs(services.records[0]);
    listed.push_back(Ref(class_ids::CKSrvMusic, 0));
    services.Existing(1).records = {ServiceListRecord(listed)};
}

// Adds one sound for each place and a list that names them, and returns the reference to that
// list. An empty input still makes a list, with a count of 0.
int32_t AddSampleSoundList(LevelFileWriter& level, const std::vector<SampleSoundPlace>& a_Sounds) {
    // Without the waves and the first list from AddSampleSounds there is nothing to refer to, so
    // the level is left without new sounds.
    if (ClassOf(level, class_ids::CKWave).B < kSampleWaveCount || ClassOf(level, class_ids::CKSoundDictionaryID).B == 0)
        return kNoRef;
    std::vector<Record> sounds;
    for (const SampleSoundPlace& place : a_Sounds) {
        SoundSpec sound;
        sound.wave = place.wave;
        sound.volume = place.volume;
        sound.pitch = place.pitch;
        // Several at once; past the limit the one started last stops for the new one.
        sound.flags = 0x40;
        sound.limit = place.limit;
        sound.policy = 1;
        for (int i = 0; i < 3; ++i) sound.position[i] = place.position[i];
        sound.nearDistance = place.nearDistance;
        sound.farDistance = place.farDistance;
        sounds.push_back(SoundRecord(sound));
    }
    // The sounds go in before the list, which needs their first number: with 4 returned and two
    // sounds added, the list refers to sounds 4 and 5.
    const uint32_t ui32First = AppendLevelSoundRecords(level, class_ids::CKSound, sounds);
    const uint32_t ui32Count = static_cast<uint32_t>(a_Sounds.size());
    const uint32_t ui32List = AppendLevelSoundRecords(
        level, class_ids::CKSoundDictionaryID, {[ui32First, ui32Count](ByteWriter& out) {
            out.U32(ui32Count);
            for (uint32_t i = 0; i < ui32Count; ++i) out.Ref(Ref(class_ids::CKSound, ui32First + i));
            out.U32(0);
        }});
    return Ref(class_ids::CKSoundDictionaryID, ui32List);
}

}  // namespace testdata
