// Writes the sample data folder that ./play runs on: a game file with the order of its
// levels and the player profiles, two levels (the same arena) each with three
// streamed sectors, a textured arena drawn by the renderer, the localisation files, and a
// model and a skinned bar with its animations for kitview, the level's grounds, moving
// platform, mechanisms, navigation data, beacons, bonuses and movable characters, the
// level's sounds (and their dictionary on its own for audioprobe), and the music and speech
// stream files, made with the writers the tests use.
#include <cstdio>
#include <filesystem>
#include <string>

#include "devices/input/CKInput.h"
#include "game/GameClassIds.h"
#include "support/EngineRecords.h"
#include "support/GameManagerRecords.h"
#include "support/KwnWriters.h"
#include "support/SampleBonuses.h"
#include "support/SampleCharacters.h"
#include "support/SampleCollision.h"
#include "support/SampleGame.h"
#include "support/SampleInput.h"
#include "support/SampleLevel.h"
#include "support/SampleLevelSounds.h"
#include "support/SampleNavigation.h"
#include "support/SampleModel.h"
#include "support/SampleSounds.h"
#include "support/SkinnedModel.h"

using namespace testdata;

namespace {

constexpr uint32_t kLocManagerId = class_ids::CLocManager.Id();
constexpr uint32_t kGameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
constexpr uint32_t kGameManagerId = class_ids::CKY6GameManager.Id();
constexpr uint32_t kLocTextId = class_ids::CKLocText.Id();
constexpr uint8_t kBarColour[4] = {230, 150, 60, 255};

int32_t Ref(const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

bool Write(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::path path = folder / name;
    std::filesystem::create_directories(path.parent_path());
    if (!WriteFile(path.string(), bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

std::vector<uint8_t> GameFile() {
    GameFileWriter game;
    game.gameManagerIndex = kGameManagerIndex;
    game.gameId = Id{{0x47414D45u, 1, 0, 0}};
    game.Created(kLocTextId, {Id{{0x54585401u, 0, 0, 0}}, Id{{0x54585402u, 0, 0, 0}}},
                 {IdentifiedRecord(0), IdentifiedRecord(0)});
    LocGameSpec loc;
    loc.textRefs = {Ref(class_ids::CKLocText, 0), Ref(class_ids::CKLocText, 1)};
    loc.identified = {{203, Ref(class_ids::CKLocText, 1)}};
    game.Existing(kLocManagerId, 1, {LocManagerGameRecord(loc)});
    game.Existing(kGameManagerId, 1, {GameManagerRecord(SampleGameManagerSpec())});
    AddSampleGameProgress(game);
    const std::vector<uint8_t> mapping = InputMappingBytes(SampleGameInputMapping());
    game.Existing(CKInput::kClassId, 1, {[mapping](ByteWriter& out) { out.Raw(mapping); }});
    AddSampleGameSounds(game);
    return game.Build();
}

std::vector<uint8_t> LanguageFile(bool french) {
    LocLanguageSpec spec;
    spec.languageNumbers = {0, 1};
    spec.mediaLanguages = {-1, -1};
    spec.texts = french ? std::vector<std::u16string>{u"Brelune aux Jeux Certamiques", u"Chargement"}
                        : std::vector<std::u16string>{u"Brelune at the Certamic Games", u"Loading"};
    spec.identified = {{203, french ? u"Chargement du secteur" : u"Loading the sector"}};
    LocFileWriter loc;
    loc.Object(class_ids::CLocManager.m_ui16Category, class_ids::CLocManager.m_ui16ClassIndex,
               LocManagerLanguageRecord(spec));
    return loc.Build();
}

// Level 2 is the arena again, without its screen effects, so that it can be told apart.
bool WriteLevel(const std::filesystem::path& folder, int number) {
    LevelFileWriter level;
    BuildSampleLevel(level, number == 1, number);
    AddSampleInputGesture(level);
    AddSampleSounds(level);
    AddSampleCollision(level);
    AddSampleNavigation(level);
    AddSampleBonuses(level);
    AddSampleCharacters(level);
    AddSampleLevelProgress(level, number);
    bool ok = Write(folder, LevelFileName(number), level.Build()) &&
              Write(folder, LevelLocFileName(number, 0), LocFileWriter().Build()) &&
              Write(folder, LevelLocFileName(number, 1), LocFileWriter().Build());
    for (int k = 1; ok && k <= kSampleStreamedSectors; ++k)
        ok = Write(folder, SectorFileName(number, k), SampleSectorFile(level, k, AddSampleSectorCollision));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    bool ok = Write(folder, "GAME.KWN", GameFile()) && Write(folder, GlobalLocFileName(0), LanguageFile(true)) &&
              Write(folder, GlobalLocFileName(1), LanguageFile(false)) &&
              Write(folder, kSampleModelFile, SampleModelClump()) &&
              Write(folder, kSampleModelTexturesFile, SampleModelTextures()) &&
              Write(folder, kSkinnedBarFile, SkinnedBarClump(kBarColour)) &&
              Write(folder, kSkinnedBarAnimationFile, SkinnedBarBendAnimation(kSkinnedBarBones, 135.0f, 3.0f)) &&
              Write(folder, kSkinnedBarWrongAnimationFile, SkinnedBarBendAnimation(2, 135.0f, 3.0f)) &&
              Write(folder, kSampleSoundDictionaryFile, SampleSoundDictionary());
    for (int number = 1; ok && number <= kSampleGameLevels; ++number) ok = WriteLevel(folder, number);
    std::string unwritten;
    if (ok && !WriteSampleStreams(folder.string(), &unwritten)) {
        std::fprintf(stderr, "cannot write %s\n", unwritten.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
