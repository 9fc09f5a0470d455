#pragma once
// The sample level's speech: its sequences (the signpost's, said when a hero comes near,
// and the cut-scene's), the subtitle line they show their texts on, the sequence service's
// records and the speech banks they stream from.
//
// A sequence speaks one stream segment per line and shows a line's blocks one after another
// while that segment plays. The signpost's sequence has two lines, one block each, said in
// turn, one line each time it starts: the welcome (segment 0) the first time, the lever's
// hint (segment 1) the next, and so on, each start at least kSampleSignpostReplay seconds
// after the last. The cut-scene's sequence says one block (segment 2) followed by a marker,
// passed once the line has been said. The signpost is the wanderer (SampleCharacters.h),
// which speaks while the leader is within kSampleSignpostDistance of it: from the signpost
// in the middle of its area that holds wherever it wanders.
#include <cstdint>
#include <string>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The sequences, in the order the level makes them and the sequence service lists them:
// instance i of the sequence class is entry i of the service's array.
enum SampleSekens : uint32_t { kSampleSignpostSekens, kSampleSceneSekens, kSampleSekensCount };
// The subtitle line: entry 0 of the 2D manager's subtitle scene, which every level's
// interface makes.
constexpr int32_t kSampleSubtitleObject = 0;

// The blocks (CKSekensBlock instances) in order: the signpost's two lines, then the
// cut-scene's; the cut-scene's marker is CKSekensMarker instance kSampleSceneMarker.
enum SampleSekensBlock : uint32_t { kSampleWelcomeBlock, kSampleLeverBlock, kSampleSceneBlock, kSampleSekensBlockCount };
constexpr uint32_t kSampleSceneMarker = 0;
// The speech stream segment each block says.
constexpr uint8_t kSampleBlockSegments[kSampleSekensBlockCount] = {0, 1, 2};
// The signpost's launcher (a CKSekensLauncherCpnt instance), where the signpost stands (x,
// z: the middle of the wanderer's area) and the leader's distance that makes it speak.
constexpr uint32_t kSampleSignpostLauncher = 0;
constexpr float kSampleSignpost[2] = {-15.5f, 14.0f};
constexpr float kSampleSignpostDistance = 6.0f;
// The sequence service's delays: the signpost's replay delay is entry 1.
constexpr float kSampleSignpostReplay = 5.0f;
// How long a block's text shows when no speech comes with it (no localisation file or no
// speech bank): the blocks' own duration.
constexpr float kSampleSubtitleSeconds = 2.5f;

// Adds the sequences, their items and the signpost's launcher to a level; the sequence
// service takes them. Without a_bTexts (a level read with no game file) the blocks name no
// text. The characters (SampleCharacters.h) must have made the launcher.
void AddSampleSpeech(LevelFileWriter& a_Level, bool a_bTexts = true);
// The sequence service's game-file record: its delays and queue time-outs.
void AddSampleGameSpeech(GameFileWriter& a_Game);
// The sequence service's part of a level's localisation file: each sequence's spoken
// lengths (those of the speech stream's lines), volumes and segments.
void AddSampleSpeechLoc(LocFileWriter& a_Loc);
// A level's speech bank for a media language, relative to the data folder.
std::string SampleSpeechBankName(int a_iLevel, int a_iLanguage);
// Writes level a_iLevel's speech banks for both languages (the speech stream's bytes) into
// the folder; false with the path that could not be written.
bool WriteSampleSpeechBanks(const std::string& a_Folder, int a_iLevel, std::string* a_pError);

}  // namespace testdata
