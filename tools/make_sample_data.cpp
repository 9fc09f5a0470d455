// Writes the sample data folder that ./play runs on: a game file, one level with three
// streamed sectors, a textured arena drawn by the renderer, and the localisation files,
// made with the writers the tests use.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/GameClassIds.h"
#include "graphics/GraphicsClassIds.h"
#include "support/EngineRecords.h"
#include "support/GraphicsRecords.h"
#include "support/KwnWriters.h"

using namespace testdata;

namespace {

constexpr uint32_t kLocManagerId = class_ids::CLocManager.Id();
constexpr uint32_t kGameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
constexpr uint32_t kGameManagerId = class_ids::CKY6GameManager.Id();
constexpr uint32_t kLocTextId = class_ids::CKLocText.Id();
constexpr int kLevel = 1;
constexpr int kStreamedSectors = 3;

// Sector k (1 to 3) lies around x = 100 k; the common sector around the origin.
BoxSpec SectorBox(int k) { return BoxSpec::Around(100.0f * static_cast<float>(k), 0.0f, 0.0f, 40.0f); }

int32_t Ref(const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

LevelFileWriter::ClassSpec& ClassOf(LevelFileWriter& a_Level, const CKClassIdentity& a_Class) {
    return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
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
    loc.Object(class_ids::CLocManager.m_ui16Category, class_ids::CLocManager.m_ui16ClassIndex,
               LocManagerLanguageRecord(spec));
    return loc.Build();
}

// The arena of the common sector: ground, four walls, stone columns and a few props,
// hung under the renderer's first scene root; the second root (the overlay) is empty.
struct Piece {
    float x, y, z, hx, hy, hz, tile;
    const char* texture;
    std::array<uint8_t, 4> colour;
    bool translucent;
};

void BuildScene(LevelFileWriter& level) {
    const std::vector<Piece> pieces = {
        {0, -0.25f, 0, 24, 0.25f, 24, 4, "ground", {255, 255, 255, 255}, false},
        {0, 2.5f, -24, 24, 2.5f, 0.5f, 5, "bricks", {255, 255, 255, 255}, false},
        {0, 2.5f, 24, 24, 2.5f, 0.5f, 5, "bricks", {255, 255, 255, 255}, false},
        {-24, 2.5f, 0, 0.5f, 2.5f, 24, 5, "bricks", {255, 255, 255, 255}, false},
        {24, 2.5f, 0, 0.5f, 2.5f, 24, 5, "bricks", {255, 255, 255, 255}, false},
        {-10, 3, -10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {10, 3, -10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {-10, 3, 10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {10, 3, 10, 1, 3, 1, 2, "stone", {255, 255, 255, 255}, false},
        {0, 1, 0, 1, 1, 1, 2, "crate", {255, 220, 160, 255}, false},
        {4, 0.5f, 2, 0.5f, 0.5f, 0.5f, 1, "crate", {160, 200, 255, 255}, false},
        {-5, 1.5f, 4, 1.5f, 1.5f, 0.2f, 3, "crate", {120, 255, 140, 128}, true},
    };
    const uint32_t n = static_cast<uint32_t>(pieces.size());

    level.Class(class_ids::CTextureDictionary.m_ui16Category, class_ids::CTextureDictionary.m_ui16ClassIndex)
        .Created(1, 1)
        .records = {TextureDictionaryRecord({CheckerTexture("ground", 64, {200, 200, 190, 255}, {90, 110, 80, 255}),
                                             BrickTexture("bricks", 64), StoneTextureDxt1("stone", 64),
                                             CheckerTexture("crate", 32, {230, 230, 230, 255}, {140, 110, 70, 255})})};

    RendererSpec renderer;
    renderer.rootA = Ref(class_ids::CSGRootNode, 0);
    renderer.rootB = Ref(class_ids::CSGRootNode, 1);
    ClassOf(level, class_ids::CKGraphic).Existing(1).records = {GraphicRecord(renderer)};

    std::vector<Record> geometries, nodes, materials;
    for (uint32_t i = 0; i < n; ++i) {
        const Piece& p = pieces[i];
        GeometrySpec g;
        // Opaque pieces go to the main opaque list; the translucent one is blended by data.
        g.flags = p.translucent ? (12u | 0x100u | 0x1000u) : 5u;
        g.material = Ref(class_ids::CMaterial, i);
        g.colour = p.colour;
        g.atomic = StandaloneAtomic(BoxGeometry(p.hx, p.hy, p.hz, p.tile, p.texture, p.colour));
        geometries.push_back(GeometryRecord(g));

        NodeSpec node;
        node.matrix = NodeMatrix::At(p.x, p.y, p.z);
        node.parent = Ref(class_ids::CSGRootNode, 0);
        node.nextSibling = i + 1 < n ? Ref(class_ids::CNode, i + 1) : kNoRef;
        node.firstRenderable = Ref(class_ids::CGeometry, i);
        // Static pieces are prepared once and frustum-tested every frame.
        node.flags = 0x10;
        nodes.push_back(NodeRecord(node));

        MaterialSpec m;
        m.geometry = Ref(class_ids::CGeometry, i);
        m.flags = p.translucent ? 0x3u : 0u;
        materials.push_back(MaterialRecord(m));
    }
    const uint16_t count = static_cast<uint16_t>(n);
    ClassOf(level, class_ids::CGeometry).Created(count, count).records = geometries;
    ClassOf(level, class_ids::CNode).Created(count, count).records = nodes;
    ClassOf(level, class_ids::CMaterial).Created(count, count).records = materials;

    NodeSpec rootA;
    rootA.firstChild = Ref(class_ids::CNode, 0);
    NodeSpec rootB;
    ClassOf(level, class_ids::CSGRootNode).Created(2, 2).records = {BranchRecord(rootA), BranchRecord(rootB)};
}

void BuildLevel(LevelFileWriter& level) {
    level.levelId = Id{{0x4C564C01u, 0, 0, 0}};
    level.areaTag = 1;
    level.areaSize = 4096;
    ClassOf(level, class_ids::CKServiceManager).Existing(1).records = {ServiceListRecord({})};

    LevelSpec levelSpec;
    for (int k = 0; k <= kStreamedSectors; ++k) levelSpec.sectorRefs.push_back(Ref(class_ids::CKSector, k));
    levelSpec.firstSectorFile = 1;
    ClassOf(level, class_ids::CKLevel).Existing(1).records = {LevelRecord(levelSpec)};

    // Zones: the common sector leads into each streamed sector, each streamed sector
    // into the others and back home.
    std::vector<Record> zones;
    std::vector<std::vector<int32_t>> zonesOf(kStreamedSectors + 1);
    auto addZone = [&](int owner, int target, BoxSpec box) {
        zonesOf[owner].push_back(Ref(class_ids::CKSas, static_cast<uint32_t>(zones.size())));
        zones.push_back(SasRecord(target, target, box, box));
    };
    for (int k = 1; k <= kStreamedSectors; ++k) addZone(0, k, SectorBox(k));
    for (int k = 1; k <= kStreamedSectors; ++k) {
        for (int j = 1; j <= kStreamedSectors; ++j)
            if (j != k) addZone(k, j, SectorBox(j));
        addZone(k, 0, SectorBox(0));
    }
    const uint16_t ui16Zones = static_cast<uint16_t>(zones.size());
    ClassOf(level, class_ids::CKSas).Created(ui16Zones, ui16Zones).records = zones;

    std::vector<Record> sectors;
    for (int k = 0; k <= kStreamedSectors; ++k) {
        SectorSpec sector;
        sector.index = static_cast<int16_t>(k);
        sector.zones = zonesOf[k];
        sector.firstKluster = Ref(class_ids::CKMeshKluster, static_cast<uint32_t>(k));
        sector.box = SectorBox(k);
        sectors.push_back(SectorRecord(sector));
    }
    ClassOf(level, class_ids::CKSector).Created(kStreamedSectors + 1, kStreamedSectors + 1).records = sectors;

    // One mesh cluster per sector: the common sector's comes with the level, the others
    // with their sector files.
    auto& klusters = ClassOf(level, class_ids::CKMeshKluster).Created(kStreamedSectors + 1, 1);
    klusters.records = {MeshKlusterRecord(SectorBox(0), {}, {}, {}, kNoRef)};

    BuildScene(level);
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
        sector.Objects(class_ids::CKMeshKluster.m_ui16Category, class_ids::CKMeshKluster.m_ui16ClassIndex,
                       static_cast<uint16_t>(k), {MeshKlusterRecord(SectorBox(k), {}, {}, {}, kNoRef)});
        ok = Write(folder, SectorFileName(kLevel, k), sector.Build());
    }
    return ok ? 0 : 1;
}
