#pragma once
// The sample level's sounds: the sound manager's record (a small room's reverb as its one
// output effect, the listener's factors and the list of sounds that start with their
// sector), a sound dictionary holding the sample waves, and four sounds placed in the
// level: a hum that loops at the lantern the character carries and starts with the common
// sector, the chimes' ring on their rail, and two interface sounds (a tone and a noise
// burst) heard in front of the listener. The sound manager must exist when the level loads.
// The game file adds the streamed side: the music and speech stream waves and their groups;
// the level plays the music through the music service's one list (a track that loops the
// music stream) and has a stream object for the speech lines.
#include <cstdint>
#include <vector>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The level's sounds, in instance order.
enum ESampleSound : uint32_t { kSampleHumSound, kSampleChimeSound, kSampleToneSound, kSampleNoiseSound, kSampleSoundCount };
constexpr float kSampleHumNear = 2.0f;
constexpr float kSampleHumFar = 40.0f;
constexpr float kSampleChimeFar = 60.0f;
// The twelve environment values of the room (levels in mB, times in s, percentages, Hz).
extern const float kSampleRoomEnvironment[12];

// The game file's stream waves, in order, and the level's stream objects.
enum ESampleStreamWave : uint32_t { kSampleMusicWave, kSampleSpeechWave, kSampleStreamWaveCount };
enum ESampleStreamObject : uint32_t { kSampleMusicTrack, kSampleSpeechLine, kSampleStreamObjectCount };
// The "Musics" group while speech plays, and the seconds to go down and to come back. The
// level is the group's whole volume while ducked, whatever the player's music volume: well
// under the game's default music volume (0.5), so that the music clearly dips.
constexpr float kSampleMusicDuckLevel = 0.15f;
constexpr float kSampleMusicDuckTime = 0.5f;
constexpr float kSampleMusicUnduckTime = 1.0f;
constexpr float kSampleMusicFadeIn = 1.0f;

// Seconds of a stream file: all its segments.
float SampleStreamDuration(uint32_t a_ui32Wave);

void AddSampleSounds(LevelFileWriter& a_Level);

// A sound of one of the sample waves at a point of the level, for the sound list of a
// later piece: it plays when that piece's object plays it, up to `limit` at once (past
// that, the one started last stops for the new one).
struct SampleSoundPlace {
    uint32_t wave = 0;
    float volume = 1.0f;
    float pitch = 1.0f;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float nearDistance = 1.0f;
    float farDistance = 50.0f;
    int32_t limit = 1;
};
// Appends the sounds after the level's own (which keep their instances) and a sound list
// (CKSoundDictionaryID) naming them in order; answers the list's reference, or kNoRef when
// the level has not the sample waves (AddSampleSounds did not run).
int32_t AddSampleSoundList(LevelFileWriter& a_Level, const std::vector<SampleSoundPlace>& a_Sounds);

// The sound manager's game-file record: the game mix (music, middle, effects), then the
// two stream waves and the groups "Musics" and "Speech".
Record SampleSoundManagerGameRecord();
// The game file's sound side: the stream waves, the sound manager and the music service.
void AddSampleGameSounds(GameFileWriter& a_Game);

}  // namespace testdata
