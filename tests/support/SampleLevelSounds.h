#pragma once
// The sample level's sounds: the sound manager's record (a small room's reverb as its one
// output effect, the listener's factors and the list of sounds that start with their
// sector), a sound dictionary holding the sample waves, and four sounds placed in the
// level: a hum that loops at the lantern the character carries and starts with the common
// sector, the chimes' ring on their rail, and two interface sounds (a tone and a noise
// burst) heard in front of the listener. The sound manager must exist when the level loads.
#include <cstdint>

#include "support/KwnWriters.h"

namespace testdata {

// The level's sounds, in instance order.
enum ESampleSound : uint32_t { kSampleHumSound, kSampleChimeSound, kSampleToneSound, kSampleNoiseSound, kSampleSoundCount };
constexpr float kSampleHumNear = 2.0f;
constexpr float kSampleHumFar = 40.0f;
constexpr float kSampleChimeFar = 60.0f;
// The twelve environment values of the room (levels in mB, times in s, percentages, Hz).
extern const float kSampleRoomEnvironment[12];

void AddSampleSounds(LevelFileWriter& a_Level);

// The sound manager's game-file record: the game mix (music, middle, effects), then the
// stream waves and the stream groups (none yet).
Record SampleSoundManagerGameRecord();

}  // namespace testdata
