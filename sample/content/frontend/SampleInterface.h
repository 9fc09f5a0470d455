#pragma once
// The sample level's interface: a main-menu page over an interface movie (a panel, a
// localised title and three markers that bob, each carrying one of the page's buttons
// along), its three buttons in a container with a text that shows the level number
// variable, a row of life pictures and a picture; the 2D manager's scene and its font
// (from the level's localisation files); and the "Flash Manager" menu commands.
#include <cstdint>
#include <vector>

#include "writers/devices/InputRecords.h"
#include "writers/core/KwnWriters.h"

namespace testdata {

constexpr int kSampleMenuButtons = 3;
// The menus the sample's buttons choose, in button order.
constexpr uint8_t kSampleMenuChoices[kSampleMenuButtons] = {8, 36, 24};
// The text variable the sample's level text shows.
constexpr const char* kSampleLevelVariable = "LEVEL";
// The menu commands of player 0 ("Flash Manager" map): 0 left, 1 right, 2 up, 3 down,
// 4 validate, 5 back on the keyboard, and the pad's directions as commands 6 to 9.
constexpr uint32_t kSampleMenuCommands = 20;

// With a_bLocalisedTitle the movie's title shows the game file's first localised text.
void AddSampleInterface(LevelFileWriter& a_Level, bool a_bLocalisedTitle = true);
// The 2D manager's pictures and fonts, for a level's localisation files.
void AddSampleInterfaceFonts(LocFileWriter& a_Loc);
// Adds the "Flash Manager" map with its commands to an input mapping.
void AddSampleMenuInput(InputMappingSpec& a_Mapping);

}  // namespace testdata
