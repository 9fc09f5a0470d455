// Writes the sample data folder that ./play runs on: a game file, one level with three
// streamed sectors and the localisation files, made with the writers the tests use.
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/EngineRecords.h"
#include "support/KwnWriters.h"

using namespace testdata;

namespace {

constexpr uint32_t kLocManagerId = 12 + 64 * 59;
constexpr uint32_t kGameManagerIndex = 335;
constexpr uint32_t kGameManagerId = 12 + 64 * kGameManagerIndex;
constexpr uint32_t kLocTextId = 12 + 64 * 416;
constexpr int kLevel = 1;
constexpr int kStreamedSectors = 3;

// Sector k (1 to 3) lies around x = 100 k; the common sector around the origin.
BoxSpec SectorBox(int k) { return BoxSpec::Around(100.0f * static_cast<float>(k), 0.0f, 0.0f, 40.0f); }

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
    loc.textRefs = {RefOf(12, 416, 0), RefOf(12, 416, 1)};
    loc.identified = {{203, RefOf(12, 416, 1)}};
    game.Existing(kLocManagerId, 1, {LocManagerGameRecord(loc)});
    game.Existing(kGameManagerId, 1, {GameManagerRecord(kLevel)});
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
    loc.Object(12, 59, LocManagerLanguageRecord(spec));
    return loc.Build();
}

void BuildLevel(LevelFileWriter& level) {
    level.levelId = Id{{0x4C564C01u, 0, 0, 0}};
    level.areaTag = 1;
    level.areaSize = 4096;
    level.Class(0, 1).Existing(1).records = {ServiceListRecord({})};

    LevelSpec levelSpec;
    for (int k = 0; k <= kStreamedSectors; ++k) levelSpec.sectorRefs.push_back(RefOf(12, 4, k));
    levelSpec.firstSectorFile = 1;
    level.Class(12, 5).Existing(1).records = {LevelRecord(levelSpec)};

    // Zones: the common sector leads into each streamed sector, each streamed sector
    // into the others and back home.
    std::vector<Record> zones;
    std::vector<std::vector<int32_t>> zonesOf(kStreamedSectors + 1);
    auto addZone = [&](int owner, int target, BoxSpec box) {
        zonesOf[owner].push_back(RefOf(12, 17, static_cast<uint32_t>(zones.size())));
        zones.push_back(SasRecord(target, target, box, box));
    };
    for (int k = 1; k <= kStreamedSectors; ++k) addZone(0, k, SectorBox(k));
    for (int k = 1; k <= kStreamedSectors; ++k) {
        for (int j = 1; j <= kStreamedSectors; ++j)
            if (j != k) addZone(k, j, SectorBox(j));
        addZone(k, 0, SectorBox(0));
    }
    level.Class(12, 17).Created(static_cast<uint16_t>(zones.size()), static_cast<uint16_t>(zones.size())).records =
        zones;

    std::vector<Record> sectors;
    for (int k = 0; k <= kStreamedSectors; ++k) {
        SectorSpec sector;
        sector.index = static_cast<int16_t>(k);
        sector.zones = zonesOf[k];
        sector.firstKluster = RefOf(12, 66, static_cast<uint32_t>(k));
        sector.box = SectorBox(k);
        sectors.push_back(SectorRecord(sector));
    }
    level.Class(12, 4).Created(kStreamedSectors + 1, kStreamedSectors + 1).records = sectors;

    // One mesh cluster per sector: the common sector's comes with the level, the others
    // with their sector files.
    auto& klusters = level.Class(12, 66).Created(kStreamedSectors + 1, 1);
    klusters.records = {MeshKlusterRecord(SectorBox(0), {}, {}, {}, kNoRef)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    LevelFileWriter level;
    BuildLevel(level);
    bool ok = Write(folder, "GAME.KWN", GameFile()) && Write(folder, GlobalLocFileName(0), LanguageFile(true)) &&
              Write(folder, GlobalLocFileName(1), LanguageFile(false)) &&
              Write(folder, LevelFileName(kLevel), level.Build()) &&
              Write(folder, LevelLocFileName(kLevel, 0), LocFileWriter().Build()) &&
              Write(folder, LevelLocFileName(kLevel, 1), LocFileWriter().Build());
    for (int k = 1; ok && k <= kStreamedSectors; ++k) {
        SectorFileWriter sector(level);
        sector.Objects(12, 66, static_cast<uint16_t>(k), {MeshKlusterRecord(SectorBox(k), {}, {}, {}, kNoRef)});
        ok = Write(folder, SectorFileName(kLevel, k), sector.Build());
    }
    return ok ? 0 : 1;
}
