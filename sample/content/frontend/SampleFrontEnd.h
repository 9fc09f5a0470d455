#pragma once
// The sample's menus. The front-end level (level 0, first in the game's order) holds the
// title pages (press start, the language choice, the main menu and the options page) and
// the pages of a saved game (the load/save page and the game page); every level holds the
// message box (the menu manager's overlay and its page). The story levels hold the pause
// page and the options page. Each page has its own movie: a panel, a title
// and a column of slots, each slot followed by a hot spot that carries the page's widgets'
// texts. The game file holds the localised texts they show, in English and French.
#include <cstdint>
#include <string>
#include <vector>

#include "writers/core/EngineRecords.h"
#include "writers/core/GameManagerRecords.h"
#include "writers/core/KwnWriters.h"

namespace testdata {

constexpr int kSampleFrontEndLevel = 0;

// Menu ids of the sample's pages.
constexpr uint8_t kSamplePressStartMenu = 23, kSampleLanguageMenu = 25, kSampleMainMenu = 41,
                  kSampleOptionsMenu = 36, kSamplePauseMenu = 18, kSampleLoadSaveMenu = 2, kSampleStoryMenu = 8;

// Widget indices of the pages.
enum ESampleMainWidget : uint8_t { MAIN_NEW_GAME = 0, MAIN_CONTINUE = 1, MAIN_OPTIONS = 2, MAIN_QUIT = 7 };
constexpr uint8_t kSampleMainWidgets = 8;
enum ESampleLanguageWidget : uint8_t { LANGUAGE_CHOICE = 0, LANGUAGE_OK = 1 };
enum ESampleOptionWidget : uint8_t {
    OPTION_VOLUME = 0,
    OPTION_VIBRATION = 1,
    OPTION_DISPLAY = 2,
    OPTION_CONTROLLER = 3,
    OPTION_ACCEPT = 9,
    OPTION_BACK = 10,
};
constexpr uint8_t kSampleOptionWidgets = 11;
// The load/save page: a button per profile slot, then the way back.
constexpr uint8_t kSampleProfileSlots = 5;
enum ESampleLoadSaveWidget : uint8_t { LOADSAVE_FIRST_SLOT = 0, LOADSAVE_BACK = kSampleProfileSlots };
constexpr uint8_t kSampleLoadSaveWidgets = LOADSAVE_BACK + 1;
// The game page of a loaded story: Continue goes on where the profile stands.
enum ESampleStoryWidget : uint8_t { STORY_CONTINUE = 0, STORY_OPTIONS = 3, STORY_MAIN_MENU = 5 };
constexpr uint8_t kSampleStoryWidgets = STORY_MAIN_MENU + 1;
enum ESamplePauseWidget : uint8_t { PAUSE_RESUME = 0, PAUSE_OPTIONS = 2, PAUSE_QUIT = 3 };
constexpr uint8_t kSamplePauseWidgets = 4;
// Kinds of the options page's double buttons: the setting each edits.
constexpr uint8_t kSampleLanguageKind = 1, kSampleVibrationKind = 5, kSampleVolumeKind = 9, kSampleDisplayKind = 12,
                  kSampleControllerKind = 14;
constexpr uint8_t kSampleVolumeSteps = 11;

// Entries of the game manager's texts (its text accessor) that the menus and flows show.
constexpr uint32_t kSampleSaveQuestionText = 0, kSampleAttractText = 8, kSampleNoSaveText = 28,
                   kSampleToMainMenuText = 30, kSampleQuitToTitleText = 31, kSampleTwoPlayersText = 33,
                   kSampleKeepModeText = 36, kSampleQuitText = 37;
constexpr uint32_t kSampleManagerTexts = 38;
// The message box's button labels: global texts found by identifiers 0 to 6.
constexpr uint32_t kSampleBoxLabels = 7;

// One localised text of the menus.
struct SampleMenuText {
    std::u16string english, french;
    int32_t identifier = -1;  // found by identifier (the box labels), else by position
};
const std::vector<SampleMenuText>& SampleMenuTexts();
// The lines the level's sequences say (SampleSpeech.h), among the texts.
enum ESampleSubtitle : uint32_t { kSampleSignpostWelcome, kSampleSignpostLever, kSampleSceneLine, kSampleSubtitleTexts };
int32_t SampleSubtitleTextRef(uint32_t a_ui32Subtitle);
const SampleMenuText& SampleSubtitleText(uint32_t a_ui32Subtitle);
// The first word of the identifier of SampleMenuTexts()[i] is kSampleMenuTextId + i.
constexpr uint32_t kSampleMenuTextId = 0x4D4E5500u;
// The game file's part: the texts are created from a_ui32FirstInstance on (the localised
// text class's instances); those found by position follow the game's own in a_Loc's list.
void AddSampleMenuGameTexts(std::vector<Id>* a_pIds, std::vector<Record>* a_pRecords, LocGameSpec* a_pLoc,
                            uint32_t a_ui32FirstInstance);
// The same texts of one language, in the same order, for a global localisation file.
void AddSampleMenuLanguageTexts(LocLanguageSpec* a_pSpec, bool a_bFrench);
// The texts that name the levels' spawn points, by level number (none for the front end),
// for AddSampleGameProgress; they are the game file's once AddSampleMenuGameTexts made them.
std::vector<int32_t> SampleLevelNameTexts();

// The front-end level's pages, movies, texts, message box, flash manager, menu manager and
// 2D manager; answers the game manager's level record with its menu table and texts.
GameManagerLevelSpec AddSampleFrontEnd(LevelFileWriter& a_Level);
// A story level's pause and options pages and message box, and the same managers.
GameManagerLevelSpec AddSampleLevelMenus(LevelFileWriter& a_Level);

}  // namespace testdata
