#pragma once
// The sample data folder's game file and localisation files, as the sample data tool
// writes them; the fuzz targets of those readers start from them too.
#include <cstdint>
#include <vector>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The game file: the menus' texts and the localisation manager's tables, the game
// manager's record, the order of the levels and the profiles, the control mapping and the
// sound side of the game, and the sequence service's delays.
std::vector<uint8_t> SampleGameFile();
// Its texts: the game's own three, then the menus' and the subtitles' (SampleFrontEnd.h), and
// (with a_bTable, for a game with a localisation manager) the manager's table of them.
void AddSampleGameTexts(GameFileWriter& a_Game, bool a_bTable = true);
// The global localisation file of one language (French for slot 0, English for slot 1).
std::vector<uint8_t> SampleLanguageFile(bool a_bFrench);
// A level's localisation file: the interface's font and the spoken lengths, volumes and
// segments of the level's sequences.
std::vector<uint8_t> SampleLevelLanguageFile();

}  // namespace testdata
