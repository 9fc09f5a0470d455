#pragma once
// The sample data folder's game file and localisation files, as the sample data tool
// writes them; the fuzz targets of those readers start from them too.
#include <cstdint>
#include <vector>

namespace testdata {

// The game file: the menus' texts and the localisation manager's tables, the game
// manager's record, the order of the levels and the profiles, the control mapping and the
// sound side of the game.
std::vector<uint8_t> SampleGameFile();
// The global localisation file of one language (French for slot 0, English for slot 1).
std::vector<uint8_t> SampleLanguageFile(bool a_bFrench);
// A level's localisation file: the interface's font.
std::vector<uint8_t> SampleLevelLanguageFile();

}  // namespace testdata
