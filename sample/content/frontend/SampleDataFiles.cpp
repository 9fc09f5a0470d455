/*
 * Builds the sample game file and its global and level localisation files in memory and returns
 * each as bytes. The game file creates the text objects and the table that refers to them, while a
 * language file carries their strings. The two agree by order: both list the game's own three
 * texts first, then walk the same menu text list. A text added on one side therefore needs its
 * counterpart at the same place on the other.
 */
#include "sample/content/frontend/SampleDataFiles.h"

#include <string>

#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKInput.h"
#include "game/GameClassIds.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/GameManagerRecords.h"
#include "writers/devices/InputRecords.h"
#include "writers/core/KwnWriters.h"
#include "sample/content/frontend/SampleFrontEnd.h"
#include "sample/content/frontend/SampleGame.h"
#include "sample/content/devices/SampleInput.h"
#include "sample/content/frontend/SampleInterface.h"
#include "sample/content/devices/SampleLevelSounds.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleCutScene.h"
#include "sample/content/level/SampleSpeech.h"

namespace testdata {

void AddSampleGameTexts(GameFileWriter& game, bool a_bTable) {
    std::vector<Id> textIds = {Id{{0x54585401u, 0, 0, 0}}, Id{{0x54585402u, 0, 0, 0}}, Id{{0x54585403u, 0, 0, 0}}};
    std::vector<Record> texts = {IdentifiedRecord(0), IdentifiedRecord(0), IdentifiedRecord(0)};
    LocGameSpec loc;
    loc.textRefs = {Ref(class_ids::CKLocText, 0), Ref(class_ids::CKLocText, 1), Ref(class_ids::CKLocText, 2)};
    loc.identified = {{203, Ref(class_ids::CKLocText, 1)}};
    loc.variables = {{1, HashString(kSampleLevelVariable)}};
    // The count is taken before the call appends, so menu text i becomes instance 3 + i: "Yes",
    // the first, is instance 3.
    AddSampleMenuGameTexts(&textIds, &texts, &loc, static_cast<uint32_t>(textIds.size()));
    game.Created(class_ids::CKLocText.Id(), textIds, texts);
    // Without the table the text objects are still created; only the references gathered in loc
    // are dropped.
    if (a_bTable) game.Existing(class_ids::CLocManager.Id(), 1, {LocManagerGameRecord(loc)});
}

std::vector<uint8_t> SampleGameFile() {
    GameFileWriter game;
    game.gameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
    game.gameId = Id{{0x47414D45u, 1, 0, 0}};
    // Runs before SampleLevelNameTexts below, whose references count from the first menu text
    // instance that this call stores in a shared variable.
    AddSampleGameTexts(game);
    game.Existing(class_ids::CKY6GameManager.Id(), 1, {GameManagerRecord(SampleGameManagerSpec(true))});
    AddSampleGameProgress(game, true, SampleLevelNameTexts());
    InputMappingSpec input = SampleGameInputMapping();
    // The menus' controls must join the spec before it is turned into bytes on the next line.
    AddSampleMenuInput(input);
    const std::vector<uint8_t> mapping = InputMappingBytes(input);
    // The record holds its own copy of the bytes, so it stays valid whenever the writer runs it.
    game.Existing(CKInput::kClassId, 1, {[mapping](ByteWriter& out) { out.Raw(mapping); }});
    AddSampleGameSounds(game);
    AddSampleCutSceneVideo(game);
    AddSampleGameSpeech(game);
    return game.Build();
}

std::vector<uint8_t> SampleLanguageFile(bool a_bFrench) {
    LocLanguageSpec spec;
    spec.languageNumbers = {0, 1};
    spec.mediaLanguages = {-1, -1};
    // The third text shows the level number variable of the interface.
    spec.texts = a_bFrench
                     ? std::vector<std::u16string>{u"Brelune aux Jeux Certamiques", u"Chargement", u"Niveau %LEVEL%"}
                     : std::vector<std::u16string>{u"Brelune at the Certamic Games", u"Loading", u"Level %LEVEL%"};
    spec.identified = {{203, a_bFrench ? u"Chargement du secteur" : u"Loading the sector"}};
    // Appended after the three texts above, as in AddSampleGameTexts; adding them earlier would
    // shift every string against its reference.
    AddSampleMenuLanguageTexts(&spec, a_bFrench);
    LocFileWriter loc;
    loc.Object(class_ids::CLocManager.m_ui16Category, class_ids::CLocManager.m_ui16ClassIndex,
               LocManagerLanguageRecord(spec));
    return loc.Build();
}

std::vector<uint8_t> SampleLevelLanguageFile() {
    LocFileWriter loc;
    // The sequences' part first: a reader that leaves out a damaged font goes no further.
    AddSampleSpeechLoc(loc);
    AddSampleInterfaceFonts(loc);
    return loc.Build();
}

}  // namespace testdata
