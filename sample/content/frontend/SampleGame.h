#pragma once
// The sample game's order of levels and its profiles: in the game file, the game
// structure (found through the game manager), two game levels (1 and 2) with one spawn
// point each, the seven player profiles (found through the game manager) with a game
// state each, the game's start state, and the game manager's record that starts at level
// 1 and names the profiles and the start state; in each level file, the game manager's level record and the level parts of
// its game level and spawn point.
#include <cstdint>
#include <vector>

#include "writers/core/GameManagerRecords.h"
#include "writers/core/KwnWriters.h"

namespace testdata {

constexpr int kSampleGameLevels = 2;
constexpr int kSampleProfiles = 7;

// The game manager's game record: level 1 first, the seven profiles. With a_bFrontEnd the
// game starts at the front-end level 0, which the record names as such.
// The identifier of the spawn point of a level (0 the front end), for the level files.
Id SampleSpawnPointId(int a_iLevel);
GameManagerGameSpec SampleGameManagerSpec(bool a_bFrontEnd = false);
// The structure, levels, spawn points, profiles and their game states, and the game's
// start state (the manager's first game state: level 1's spawn point). With a_bFrontEnd
// the front-end level 0 (made after the others) comes first in the structure's order.
// a_LevelNames: by level number, the localised text that names the level's spawn point.
void AddSampleGameProgress(GameFileWriter& a_Game, bool a_bFrontEnd = false,
                           const std::vector<int32_t>& a_LevelNames = {});
// Level a_iLevel's records for the game manager, its game level and spawn point; with
// a_bInterface the manager's menu table holds the level's main-menu page.
void AddSampleLevelProgress(LevelFileWriter& a_Level, int a_iLevel, bool a_bInterface = false);
// The same with the manager's level record as given (its menus and texts).
void AddSampleLevelProgress(LevelFileWriter& a_Level, int a_iLevel, const GameManagerLevelSpec& a_Manager);

}  // namespace testdata
