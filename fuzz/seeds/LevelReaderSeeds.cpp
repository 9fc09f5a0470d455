// Writes the fuzzer's first inputs: valid level and sector files made by the writers,
// from a level that holds only its level object to levels with every class the engine
// reads from level files (several categories, created, existing and identified entries,
// identifier lists naming objects made earlier, references between objects and by
// identifier), sectors full of objects, and some of them cut short, so that the fuzzer
// starts from inside every part of the reader instead of having to find its way there.
// The input-block graph comes as a sequence of timed blocks wired through its anchors.
// Groups with their bundles, a mechanism group and its components come as small levels
// whose member lists are sorted, unsorted and, in one, looping. Bonuses come as a bonus
// group over the game's pool of three bonus hooks and their component, honest, with a
// pool list that loops, and with a component of the wrong kind.
// The level groups come as a level manager over a container group and the level potion,
// whose embedded effect records are honest or lie (offset keys past the file, a texture
// name too long).
// The graphics records come as the sample arena level (also with its collision, navigation,
// bonuses and movable characters, whole and cut short), as small levels with one record
// of each graphics kind, and as a scene whose records link each other every way they can.
// The collision records come as one level of every volume shape, one of the spatial trees
// (a BSP tree, a quadtree with its cells, an agent quadtree) and one of collision meshes,
// plus trees and meshes whose records lie (a loop of parents, a chain past the depth
// bound, counts past the file, a geometry block too small, a vertex past the count);
// then grounds with edges and walls, a wall, and a ground and a wall that move with a
// node, honest and lying (an edge past the vertices, a block too small for the edges,
// counts past the file, an owner that is no node).
// Dynamic objects come on their nodes with curves and event lists, honest and lying (a
// node for a curve, a list past the file, a scale that is not a number).
// The enemies come as the enemy group over two enemy hooks of a squad in a fight zone, with
// the zone's component, the enemies' parameter components, a visual set, volumes and a
// third enemy in the sector, honest, lying (counts past the file or lying, references of the wrong
// kind, a volume group past the volumes, a zone mode past the modes, a value that is no
// number) and cut short.
// The heroes' zone hooks (the tracker, the separation and the pass managers) come over
// plain detectors and two marker nodes, honest and lying (too few hero columns, zones and
// counts past the file, a zone or a target of the wrong kind, a delay that is no number).
// A hero ball comes on its node with its volume and trail, honest and lying (no sub-step,
// an empty target range, trail counts past the file or odd), and cut short.
// The paths come as a level of a spline, a resampled spline, a polyline and flagged paths
// on them, honest and lying (a key naming a flag past the last, sample tables that
// disagree or name a segment past the last, one sample, counts past the file, a flagged
// path on an object that is no path, a length that is no number), and cut short.
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/seeds/SeedMain.h"
#include "collision/CollisionClassIds.h"
#include "devices/DevicesClassIds.h"
#include "enemies/EnemiesClassIds.h"
#include "enemies/groups/CKY6FightZoneCpnt.h"
#include "heroes/HeroesClassIds.h"
#include "gameplay/GameplayClassIds.h"
#include "world/WorldClassIds.h"
#include "graphics/GraphicsClassIds.h"
#include "writers/graphics/AnimationRecords.h"
#include "writers/gameplay/BonusServiceRecords.h"
#include "writers/gameplay/BonusRecords.h"
#include "writers/graphics/CloneRecords.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/effects/TrailRecords.h"
#include "writers/puzzles/BallRecords.h"
#include "writers/puzzles/BallSpawnerRecords.h"
#include "writers/puzzles/PushStackRecords.h"
#include "puzzles/PuzzlesClassIds.h"
#include "writers/gameplay/DynamicObjectRecords.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/GameStructureRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/devices/InputBlockRecords.h"
#include "writers/enemies/EnemyCpntRecords.h"
#include "writers/enemies/EnemyGroupRecords.h"
#include "writers/enemies/EnemyHookRecords.h"
#include "writers/core/KwnWriters.h"
#include "writers/gameplay/LevelHookRecords.h"
#include "writers/heroes/TwisterRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/gameplay/MotionRecords.h"
#include "writers/gameplay/MovableCharacterRecords.h"
#include "writers/gameplay/BeaconRecords.h"
#include "writers/collision/NavigationRecords.h"
#include "writers/gameplay/PotionRecords.h"
#include "writers/collision/PathRecords.h"
#include "sample/content/level/SampleBonuses.h"
#include "writers/scripting/ChoreographyRecords.h"
#include "writers/scripting/CounterRecords.h"
#include "writers/scripting/SekensRecords.h"
#include "sample/content/level/SampleCharacters.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleEnemies.h"
#include "sample/content/level/SampleHeroes.h"
#include "sample/content/level/SampleCameras.h"
#include "sample/content/level/effects/SamplePylons.h"
#include "sample/content/level/effects/SampleOverlays.h"
#include "sample/content/level/effects/SampleScreenFx.h"
#include "sample/content/level/SampleCrumbly.h"
#include "sample/content/level/puzzles/SampleLight.h"
#include "sample/content/level/puzzles/SampleObstacle.h"
#include "sample/content/level/puzzles/SamplePushKill.h"
#include "sample/content/level/puzzles/SampleBallCourse.h"
#include "sample/content/level/puzzles/SamplePushStacks.h"
#include "sample/content/level/effects/SampleScreenShow.h"
#include "sample/content/level/puzzles/SampleStones.h"
#include "sample/content/level/heroes/SampleHeroZones.h"
#include "writers/heroes/ZoneManagerRecords.h"
#include "writers/scripting/DetectorRecords.h"
#include "sample/content/level/SampleScripts.h"
#include "sample/content/level/effects/SampleSequencer.h"
#include "sample/content/level/effects/SampleSky.h"
#include "sample/content/level/effects/SampleBlasts.h"
#include "sample/content/level/effects/SampleWater.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleNavigation.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/graphics/SpecialNodesLevel.h"
#include "writers/graphics/SpawnRecords.h"
#include "support/core/TestClasses.h"
#include "writers/formats/TextureChunks.h"

using namespace testdata;

namespace {

// What a seed holds besides the level object.
enum Part : uint32_t {
    kSectors = 1 << 0,      // streamed sectors, transition zones and mesh clusters
    kBeacons = 1 << 1,      // beacon clusters with absent, empty and filled sets
    kGroups = 1 << 2,       // group roots (category 4), the sectors' scenes
    kTexts = 1 << 3,        // identified texts and accessors of them (category 6)
    kStructure = 1 << 4,    // game-structure objects naming each other by identifier
    kIdList = 1 << 5,       // identifier lists naming objects made earlier in the header
    kTestRecords = 1 << 6,  // records referring to each other and to engine objects
    kDictionary = 1 << 7,   // category 9, whose objects are read before all others
    kBench = 1 << 8,        // long records ending in a string
    kCoreManager = 1 << 9,  // a second existing object
    kArea = 1 << 10,        // a level memory area
    kTextures = 1 << 11,    // texture dictionaries of both stored forms
};

constexpr uint32_t kSmallParts = kSectors | kBeacons | kGroups | kTexts | kStructure | kIdList | kCoreManager | kArea;
constexpr uint32_t kAllParts = kSmallParts | kTestRecords | kDictionary | kBench | kTextures;

// Class indexes of the engine's own classes (category 12 unless said).
constexpr uint32_t kLevel = 5, kSector = 4, kSas = 17, kMeshKluster = 66, kBeaconKluster = 73, kCoreManagerIndex = 9;
constexpr uint32_t kGroupRoot = 1;   // category 4
constexpr uint32_t kAccessor = 57;   // category 6
constexpr uint32_t kLocText = 416, kStdText = 418;
constexpr uint32_t kTestRecord = 2000, kTestIdentified = 2001, kBenchRecord = 2002, kDictionaryIndex = 2000;
constexpr uint32_t kTextureDictionary = 2;  // category 9

Id MakeId(uint32_t a_ui32Kind, uint32_t a_ui32Number) { return Id{{a_ui32Kind, a_ui32Number, 0x5EED, 0xF022}}; }
// Identifiers of the objects a seed makes, and one that names nothing.
const Id kModuleIds[2] = {MakeId(205, 0), MakeId(205, 1)};
const Id kGameLevelId = MakeId(353, 0), kSpawnId = MakeId(198, 0), kStateId = MakeId(203, 0);
const Id kVideoId = MakeId(111, 0), kSekensId = MakeId(321, 0), kNobody = MakeId(0xDEAD, 0);
Id TextId(uint32_t a_ui32Index, uint32_t a_ui32Instance) { return MakeId(a_ui32Index, a_ui32Instance); }

Record Bytes(std::function<void(ByteWriter&)> a_Write) { return a_Write; }

Record TestRecordOf(uint32_t a_ui32Value, int32_t a_i32Ref) {
    return [=](ByteWriter& out) { WriteTestRecord(out, a_ui32Value, a_i32Ref); };
}

// A group root with no members: flags, activation, next member, parent, two references,
// the bundle, sub-groups and members.
Record GroupRecord(uint32_t a_ui32Flags, int32_t a_i32Ref) {
    return [=](ByteWriter& out) {
        out.U32(a_ui32Flags).I32(-1).Ref(kNoRef).Ref(kNoRef);
        out.Ref(kNoRef).Ref(a_i32Ref).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef);
    };
}

// A beacon cluster whose sets are absent, empty, and filled with a_ui16Beacons beacons
// of 4 bytes (the owner does not take them, so they are passed over).
Record BeaconRecord(uint16_t a_ui16Beacons, int32_t a_i32Owner) {
    return [=](ByteWriter& out) {
        out.Ref(kNoRef).Zeros(20).U16(a_ui16Beacons ? 3 : 0).U16(7);
        if (!a_ui16Beacons) return;
        out.U8(0);                                                         // absent
        out.U8(1).U32(0).U8(4).U8(0).U8(0).U16(1).U16(2).U16(3).U16(4);    // empty
        out.U8(1).U32(a_ui16Beacons).U8(4).U8(1).U8(2).U16(5).U16(6).U16(7).U16(8);
        out.Ref(a_i32Owner).U32(0);
        for (uint32_t i = 0; i < a_ui16Beacons; ++i) out.U32(0x100 + i);
    };
}

// A text accessor: one text, or several (by reference and by identifier).
Record AccessorRecord(std::vector<int32_t> a_Refs, bool a_bById) {
    return [=](ByteWriter& out) {
        out.U32(static_cast<uint32_t>(a_Refs.size() + (a_bById ? 2 : 0)));
        for (int32_t r : a_Refs) out.Ref(r);
        if (a_bById) out.RefById(TextId(kStdText, 0)).RefById(kNobody);
    };
}

Record BenchRecord(uint32_t a_ui32Seed, int32_t a_i32Ref, const std::string& a_Name) {
    return [=](ByteWriter& out) {
        for (uint32_t i = 0; i < CBenchRecord::kFloats; ++i) out.F32(static_cast<float>(i * a_ui32Seed) * 0.5f);
        for (uint32_t i = 0; i < CBenchRecord::kWords; ++i) out.U32(i ^ a_ui32Seed);
        out.Ref(a_i32Ref).String16(a_Name);
    };
}

Record ModuleRecord(std::vector<MarkerSpec> a_Markers) {
    return Chain({ModuleDefinition(0, kGameLevelId, 1), ModuleMarkers(std::move(a_Markers))});
}

struct Files {
    std::vector<uint8_t> level;
    std::vector<uint8_t> sector;
};

// A level of the parts asked for and, when a_bSector, sector file 1 of it. The variant
// changes counts, flags and values, so two seeds of the same parts differ.
Files Build(uint32_t a_ui32Parts, uint32_t a_ui32Variant, bool a_bSector) {
    const uint32_t v = a_ui32Variant;
    const bool bSectors = a_ui32Parts & kSectors;
    const uint16_t ui16Sectors = bSectors ? static_cast<uint16_t>(2 + v % 3) : 0;
    LevelFileWriter level;
    SectorFileWriter sector(level);
    level.headerByte = static_cast<uint8_t>(v * 37);
    level.levelId = MakeId(1, v);
    if (a_ui32Parts & kArea) {
        level.areaTag = 0x41524541u + v;
        level.areaSize = 4096u << (v % 3);
    }

    LevelSpec spec;
    for (uint16_t k = 0; k < ui16Sectors; ++k) spec.sectorRefs.push_back(RefOf(12, kSector, k));
    spec.startSector = bSectors && (v % 2) ? 1 : 0;
    spec.firstSectorFile = static_cast<uint8_t>(1 + v % 4);
    spec.value = 0x1000u + v;
    spec.levelId = level.levelId;
    level.Class(12, kLevel).Existing(1).records = {LevelRecord(spec)};

    const bool bGroups = a_ui32Parts & kGroups;
    if (bGroups) {
        uint16_t ui16Groups = static_cast<uint16_t>(ui16Sectors ? ui16Sectors : 1);
        auto& groups = level.Class(4, kGroupRoot).Created(static_cast<uint16_t>(ui16Groups + 1), ui16Groups);
        for (uint16_t k = 0; k < ui16Groups; ++k)
            groups.records.push_back(GroupRecord(v + k, k ? RefOf(4, kGroupRoot, 0) : RefOf(12, kLevel, 0)));
        sector.Objects(4, kGroupRoot, ui16Groups, {GroupRecord(9, RefOf(4, kGroupRoot, ui16Groups - 1))});
    }

    if (bSectors) {
        // Sector k has mesh cluster k and a zone to the next sector; sector 0 has them all.
        const uint16_t ui16Zones = static_cast<uint16_t>(ui16Sectors - 1);
        std::vector<Record> sectors, zones, klusters;
        for (uint16_t k = 0; k < ui16Sectors; ++k) {
            SectorSpec s;
            s.index = static_cast<int16_t>(k);
            s.flags = static_cast<uint16_t>((v + k) & 7);
            s.loadedEvents = {RefOf(12, kLevel, 0), kNoRef};
            if (v % 2) s.activatedEvents = {RefOf(12, kSector, 0)};
            s.sceneRoot = bGroups ? RefOf(4, kGroupRoot, k) : kNoRef;
            if (k == 0)
                for (uint16_t z = 0; z < ui16Zones; ++z) s.zones.push_back(RefOf(12, kSas, z));
            else
                s.zones = {RefOf(12, kSas, static_cast<uint32_t>(k - 1))};
            s.ref1 = RefOf(12, kLevel, 0);
            s.firstKluster = RefOf(12, kMeshKluster, k);
            s.box = BoxSpec::Around(100.0f * k, 0.0f, 0.0f, 40.0f);
            sectors.push_back(SectorRecord(s));
            klusters.push_back(MeshKlusterRecord(BoxSpec::Around(100.0f * k, 0.0f, 0.0f, 10.0f),
                                                 {bGroups ? RefOf(4, kGroupRoot, k) : kNoRef}, {kNoRef},
                                                 {RefOf(12, kSector, k), RefOf(12, kLevel, 0)},
                                                 k + 1 < ui16Sectors && v % 2 ? RefOf(12, kMeshKluster, k + 1u) : kNoRef));
        }
        for (uint16_t z = 0; z < ui16Zones; ++z)
            zones.push_back(SasRecord(z + 1, 0, BoxSpec::Around(100.0f * (z + 1), 0, 0, 45.0f),
                                      BoxSpec::Around(0, 0, 0, 45.0f)));
        level.Class(12, kSector).Created(ui16Sectors, ui16Sectors).records = sectors;
        level.Class(12, kSas).Created(static_cast<uint16_t>(ui16Zones + 1), ui16Zones).records = zones;
        level.Class(12, kMeshKluster).Created(static_cast<uint16_t>(ui16Sectors + 2), ui16Sectors).records = klusters;
        sector.Objects(12, kSas, ui16Zones,
                       {SasRecord(1, 2, BoxSpec::Around(5, 5, 5, 1), BoxSpec::Around(-5, -5, -5, 2))});
        sector.Objects(12, kMeshKluster, ui16Sectors,
                       {MeshKlusterRecord(BoxSpec::Around(1, 0, 0, 5), {RefOf(12, kSas, 0)}, {}, {},
                                          RefOf(12, kMeshKluster, ui16Sectors + 1u)),
                        MeshKlusterRecord(BoxSpec::Around(2, 0, 0, 5), {}, {RefOf(12, kLevel, 0)}, {}, kNoRef)});
    }

    if (a_ui32Parts & kBeacons) {
        int32_t i32Owner = v % 2 ? RefOf(12, kLevel, 0) : kNoRef;
        level.Class(12, kBeaconKluster).Created(3, 2).records = {BeaconRecord(static_cast<uint16_t>(2 + v), i32Owner),
                                                                 BeaconRecord(0, kNoRef)};
        sector.Objects(12, kBeaconKluster, 2, {BeaconRecord(1, kNoRef)});
    }

    if (a_ui32Parts & kCoreManager)
        level.Class(12, kCoreManagerIndex).Existing(1).records = {Bytes([bGroups](ByteWriter& out) {
            out.Ref(bGroups ? RefOf(4, kGroupRoot, 0) : kNoRef).Ref(kNoRef);
        })};

    const bool bTexts = a_ui32Parts & kTexts;
    const bool bIdList = a_ui32Parts & kIdList;
    if (bTexts) {
        auto& locTexts = level.Class(12, kLocText).Created(2, 2);
        locTexts.identified = 1;
        locTexts.createdIds = {TextId(kLocText, 0), TextId(kLocText, 1)};
        locTexts.records = {IdentifiedRecord(v), IdentifiedRecord(1)};
        auto& stdTexts = level.Class(12, kStdText).Created(3, 2);
        stdTexts.identified = 1;
        stdTexts.createdIds = {TextId(kStdText, 0), TextId(kStdText, 1)};
        stdTexts.records = {IdentifiedRecord(0), IdentifiedRecord(v)};
        if (bIdList) {
            // Texts made by the class before it, and one that nobody made.
            stdTexts.L = 2;
            stdTexts.idListIds = {TextId(kLocText, 1), kNobody};
            stdTexts.idRecords = {IdentifiedRecord(2)};
        }
        auto& accessors = level.Class(6, kAccessor).Created(3, 2);
        accessors.records = {AccessorRecord({RefOf(12, kStdText, 1)}, false),
                             AccessorRecord({RefOf(12, kLocText, 0), kNoRef}, true)};
        sector.Objects(12, kStdText, 2, {IdentifiedRecord(4)});
        sector.Objects(6, kAccessor, 2, {AccessorRecord({RefOf(12, kStdText, 2), RefOf(12, kLocText, 1)}, v % 2)});
    }

    if (a_ui32Parts & kStructure) {
        auto identified = [&](uint32_t index, uint16_t a, std::vector<Id> ids, std::vector<Record> records) -> auto& {
            auto& c = level.Class(12, index).Created(a, static_cast<uint16_t>(ids.size()));
            c.identified = 1;
            c.createdIds = std::move(ids);
            c.records = std::move(records);
            return c;
        };
        identified(kVideoIndex, 1, {kVideoId}, {VideoDefinition(0, kNobody, kGameLevelId, static_cast<int32_t>(v))});
        identified(kSpawnPointIndex, 2, {kSpawnId},
                   {Chain({SpawnPointDefinition(0, kGameLevelId, 1, kNobody),
                           SpawnPointEntries({1, 2, 3, static_cast<uint16_t>(v)}, kNobody, {kModuleIds[0], kNobody})})});
        identified(kGameStateIndex, 1, {kStateId},
                   {Chain({GameStateDefinition(0, kNobody, kSpawnId,
                                               {StateEntries{}, StateEntries{{kModuleIds[0], 1}}, StateEntries{},
                                                StateEntries{{kSpawnId, 0}}}),
                           GameStateEntries({StateEntries{{kModuleIds[1], 1}},
                                             StateEntries{{kModuleIds[0], 0}, {kModuleIds[1], 1}}, StateEntries{},
                                             StateEntries{}})})});
        identified(kModuleIndex, 3, {kModuleIds[0], kModuleIds[1]},
                   {ModuleRecord({{kModuleIds[1], 1, 2, 3}, {kNobody, 0, 0, 0}}), ModuleRecord({})});
        identified(kSekensIndex, 1, {kSekensId}, {Chain({SekensDefinition(0, kGameLevelId), SekensEntries(kNobody)})});
        GameLevelSpec gameLevel;
        gameLevel.flags = 0;
        gameLevel.number = 1;
        gameLevel.levelId = level.levelId;
        gameLevel.modules = {kModuleIds[0], kModuleIds[1]};
        gameLevel.spawnPoints = {kSpawnId};
        gameLevel.videos = {kVideoId};
        gameLevel.sequences = {kSekensId};
        auto& levels = identified(kGameLevelIndex, 1, {kGameLevelId},
                                  {Chain({GameLevelDefinition(gameLevel),
                                          GameLevelEntries({kModuleIds[1]}, {kSpawnId}, {kVideoId}, {}, kVideoId)})});
        if (bIdList) {
            // Modules made earlier in the header, read again through the list.
            levels.L = 1;
            levels.idListIds = {kModuleIds[1]};
            levels.idRecords = {ModuleRecord({{kModuleIds[0], 4, 5, 6}})};
        }
        sector.Objects(12, kModuleIndex, 2, {ModuleRecord({{kGameLevelId, 7, 8, 9}})});
        sector.Objects(12, kSpawnPointIndex, 1,
                       {Chain({SpawnPointDefinition(0, kGameLevelId, 2), SpawnPointEntries({4, 3, 2, 1}, kNobody, {})})});
    }

    if (a_ui32Parts & kDictionary) {
        level.Class(9, kDictionaryIndex).Created(2, 2).records = {Bytes([v](ByteWriter& out) { out.U32(v); }),
                                                                 Bytes([](ByteWriter& out) { out.U32(99); })};
    }

    if (a_ui32Parts & kTextures) {
        TextureListEntrySpec wall, hud;
        wall.m_Name = "wall01";
        wall.m_Image = ImageChunk(SolidImage(4, 2, {10, 20, 30, 255}));
        hud.m_Name = "hud_life";
        hud.m_i32U = static_cast<int32_t>(v);
        hud.m_Image = ImageChunk(SolidImage(1, 1, {0, 0, 0, 0}));
        std::vector<uint8_t> list = TextureListRecord({wall, hud});
        std::vector<uint8_t> kit = KitDictionaryRecord(TexDictionaryChunk({SolidTexture("stone", 21), SolidTexture("moss", 23)}));
        level.Class(9, kTextureDictionary).Created(2, 2).records = {Bytes([list](ByteWriter& out) { out.Raw(list); }),
                                                                   Bytes([kit](ByteWriter& out) { out.Raw(kit); })};
    }

    if (a_ui32Parts & kTestRecords) {
        auto& records = level.Class(12, kTestRecord).Created(5, 3);
        records.firstInstance = static_cast<uint16_t>(v % 2);
        records.records = {TestRecordOf(1, RefOf(12, kTestRecord, 1)),
                           TestRecordOf(2, bSectors ? RefOf(12, kSector, 0) : RefOf(12, kLevel, 0)),
                           TestRecordOf(3, RefOf(12, kTestRecord, 4))};
        auto& identifiedRecords = level.Class(12, kTestIdentified).Created(2, 2);
        identifiedRecords.identified = 1;
        identifiedRecords.createdIds = {MakeId(2001, 0), MakeId(2001, 1)};
        identifiedRecords.records = {[](ByteWriter& out) { out.I16(0).U32(0).U32(9); },
                                     [](ByteWriter& out) { out.I16(2).U16(0xABCD).U32(0).U32(10); }};
        sector.Objects(12, kTestRecord, 3,
                       {TestRecordOf(4, RefOf(12, kTestRecord, 0)), TestRecordOf(5, RefOf(12, kTestIdentified, 1))});
    }

    if (a_ui32Parts & kBench) {
        level.Class(12, kBenchRecord).Created(2, 1).records = {BenchRecord(3 + v, RefOf(12, kLevel, 0), "bench")};
        sector.Objects(12, kBenchRecord, 1, {BenchRecord(5, kNoRef, "a name too long to keep")});
    }

    Files files;
    files.level = level.Build();
    if (a_bSector) files.sector = sector.Build();
    return files;
}

std::string NameOf(uint32_t a_ui32Parts) {
    static const std::array<const char*, 12> s_aNames = {"sectors", "beacons",   "groups",     "texts",
                                                         "structure", "idlist", "records", "dictionary",
                                                         "bench",   "core",      "area",    "textures"};
    if (a_ui32Parts == kAllParts) return "all";
    if (a_ui32Parts == kSmallParts) return "small-all";
    std::string name;
    for (size_t i = 0; i < s_aNames.size(); ++i)
        if (a_ui32Parts & (1u << i)) name += (name.empty() ? "" : "+") + std::string(s_aNames[i]);
    return name.empty() ? "level" : name;
}

// ---------------------------------------------------------------- graphics records

int32_t RefTo(const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

LevelFileWriter::ClassSpec& ClassOf(LevelFileWriter& a_Level, const CKClassIdentity& a_Class) {
    return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
}

// A level with its level object only; the graphics seeds add their records to it.
LevelFileWriter LevelObjectOnly() {
    LevelFileWriter level;
    level.Class(12, kLevel).Existing(1).records = {LevelRecord(LevelSpec{})};
    return level;
}

// A geometry in the main opaque list with a small box atomic of its own.
GeometrySpec BoxGeometrySpec(const char* a_szTexture) {
    GeometrySpec geometry;
    geometry.flags = 5;
    geometry.atomic = StandaloneAtomic(BoxGeometry(1, 1, 1, 1, a_szTexture));
    return geometry;
}

// A particle geometry's record: the geometry's, then its particle mask.
Record ParticleGeometryRecord(GeometrySpec a_Spec, uint32_t a_ui32Mask) {
    return Chain({GeometryRecord(std::move(a_Spec)), [a_ui32Mask](ByteWriter& out) { out.U32(a_ui32Mask); }});
}

constexpr uint32_t MaterialKind(uint32_t a_ui32Kind) { return a_ui32Kind << 3; }

// Levels holding one record of one graphics kind each, named after the kind.
std::vector<std::pair<std::string, LevelFileWriter>> OneOfEachGraphicsKind() {
    std::vector<std::pair<std::string, LevelFileWriter>> levels;
    auto add = [&](const char* a_szName, const CKClassIdentity& a_Class, Record a_Record) {
        LevelFileWriter level = LevelObjectOnly();
        auto& spec = ClassOf(level, a_Class);
        if (a_Class.m_ui16Category == 0)
            spec.Existing(1);
        else
            spec.Created(1, 1);
        spec.records = {std::move(a_Record)};
        levels.emplace_back(a_szName, std::move(level));
    };
    add("one-texture-dictionary", class_ids::CTextureDictionary,
        TextureDictionaryRecord({CheckerTexture("stone", 8, {200, 200, 190, 255}, {90, 110, 80, 255})}));
    add("one-geometry", class_ids::CGeometry, GeometryRecord(BoxGeometrySpec("stone")));
    add("one-particle-geometry", class_ids::CParticleGeometry, ParticleGeometryRecord(BoxGeometrySpec("stone"), 0x3));
    add("one-skin-geometry", class_ids::CSkinGeometry, GeometryRecord(BoxGeometrySpec("stone")));
    add("one-root-node", class_ids::CSGRootNode, BranchRecord(NodeSpec{}));
    add("one-node", class_ids::CNode, NodeRecord(NodeSpec{}));
    add("one-material", class_ids::CMaterial, MaterialRecord(MaterialSpec{}));
    RendererSpec renderer;
    renderer.background = 3;
    renderer.flags = 0x21;
    TextureStoreEntrySpec sign, blank;
    sign.m_Name = "sign";
    blank.m_Name = "blank";
    blank.m_ui8CreateRaster = 0;
    renderer.storeEntries = {sign, blank};
    add("one-graphics-manager", class_ids::CKGraphic, GraphicRecord(renderer));
    add("one-lens-flare-data", class_ids::CLensFlareData, LensFlareDataRecord(LensFlareDataSpec{}));
    add("one-blur-data", class_ids::CBlurData, BlurDataRecord(BlurDataSpec{}));
    add("one-hdr-data", class_ids::CHDRData, HDRDataRecord(HDRDataSpec{}));
    add("one-post-rendering", class_ids::CPostRenderingFx, PostRenderingRecord(PostRenderingSpec{}));
    // The post-rendering effect hands the renderable it updates to the renderer, in a level
    // without the graphics manager's record (whose release empties the renderer's list).
    LevelFileWriter updating = LevelObjectOnly();
    ClassOf(updating, class_ids::CKPBuffer).Created(1, 1).records = {PBufferRecord(PBufferSpec{})};
    PostRenderingSpec post;
    post.updated = RefTo(class_ids::CKPBuffer, 0);
    ClassOf(updating, class_ids::CPostRenderingFx).Created(1, 1).records = {PostRenderingRecord(post)};
    levels.emplace_back("post-rendering-updating-a-p-buffer", std::move(updating));
    add("one-shape", class_ids::CMultiGeometryBasic, ShapeRecord(SphereShape({1, 2, 3}, 4)));
    add("one-display-box", class_ids::CKDisplayBox, ShapeRecord(BoxShape({10, 5, 10}, {0, 0, 0})));
    // The renderer's background manager naming a node per entry, one of them a horizon band,
    // and updated by the renderer.
    LevelFileWriter backgrounds = LevelObjectOnly();
    ClassOf(backgrounds, class_ids::CNode).Created(2, 2).records = {NodeRecord(NodeSpec{}), NodeRecord(NodeSpec{})};
    BackgroundEntrySpec plain, band;
    plain.node = RefTo(class_ids::CNode, 0);
    plain.flags = 0x3;
    plain.distance = 500.0f;
    band.node = RefTo(class_ids::CNode, 1);
    band.kind = 1;
    band.flags = 0x4;
    ClassOf(backgrounds, class_ids::CBackgroundManager).Existing(1).records = {BackgroundManagerRecord({plain, band})};
    RendererSpec backgroundRenderer;
    backgroundRenderer.renderables = {RefTo(class_ids::CBackgroundManager, 0)};
    ClassOf(backgrounds, class_ids::CKGraphic).Existing(1).records = {GraphicRecord(backgroundRenderer)};
    levels.emplace_back("backgrounds", std::move(backgrounds));

    BankAnimationSpec walk, turn;
    walk.chunk = TwoKeyAnimationChunk(2, 1.0f, 0, 90, 2);
    turn.chunk = TwoKeyAnimationChunk(1, 0.5f, 0, 45, 0);
    turn.radius = 3.0f;
    add("one-sector-animation", class_ids::CSectorAnimation, SectorAnimationRecord({walk, turn}));
    add("one-animation-dictionary", class_ids::CAnimationDictionary,
        AnimationDictionaryRecord({2, 2, {0x00000000u, 0x00000001u, 0xFFFFFFFFu, 0x01000000u}, 7, 1}));
    ControllerSpec controller;
    controller.mask = {0x3, 0, 0, 0};
    controller.boneCount = 2;
    add("one-key-frame-controller", class_ids::CKAnmKeyFrameController, KeyFrameControllerRecord(controller));
    // Two key-frame controllers under a blender, beside the bank they would play.
    LevelFileWriter blended = LevelObjectOnly();
    ClassOf(blended, class_ids::CSectorAnimation).Created(1, 1).records = {SectorAnimationRecord({walk})};
    ControllerSpec child = controller;
    child.parent = RefTo(class_ids::CKBlenderController, 0);
    ClassOf(blended, class_ids::CKAnmKeyFrameController).Created(2, 2).records = {KeyFrameControllerRecord(child),
                                                                                   KeyFrameControllerRecord(child)};
    ClassOf(blended, class_ids::CKBlenderController).Created(1, 1).records = {
        BlenderControllerRecord(controller, RefTo(class_ids::CKAnmKeyFrameController, 0),
                                RefTo(class_ids::CKAnmKeyFrameController, 1), 0.5f)};
    levels.emplace_back("blended-controllers", std::move(blended));
    // A sector root holding a zone node (hiding its sector) over an anchor, the zone's two
    // shapes, a background root and a hot spot on the zone node.
    LevelFileWriter special = LevelObjectOnly();
    AddSpecialNodes(special, 1, 2);
    levels.emplace_back("special-nodes", std::move(special));
    add("one-sector-root", class_ids::CSGSectorRoot, SectorRootRecord(NodeSpec{}, 2));
    add("one-anchor", class_ids::CSGAnchor, AnchorRecord(NodeSpec{}, kNoRef));
    add("one-background-root", class_ids::CSGBkgRootNode, NodeRecord(NodeSpec{}));
    add("one-zone-node", class_ids::CZoneNode, ZoneNodeRecord(NodeSpec{}, 0, {}));
    add("one-hot-spot", class_ids::CSGHotSpot, HotSpotRecord(HotSpotSpec{}));

    add("one-spawn-render-param", class_ids::CSpawnPoolRenderParam, SpawnPoolRenderParamRecord(100.0f, 400.0f));
    // A pool with one entry (shake parameters without updaters, a fade), a skinned
    // instance, and the two spawn nodes showing it.
    LevelFileWriter spawns = LevelObjectOnly();
    SpawnPoolParamsSpec params;
    params.flags = 0x3;
    params.updaters = {kNoRef, kNoRef};
    ClassOf(spawns, class_ids::CKSpawnPoolParams).Created(1, 1).records = {SpawnPoolParamsRecord(params)};
    ClassOf(spawns, class_ids::CSpawnPoolRenderParam).Created(1, 1).records = {
        SpawnPoolRenderParamRecord(100.0f, 400.0f)};
    ClassOf(spawns, class_ids::CKAnmKeyFrameController).Created(1, 1).records = {KeyFrameControllerRecord(controller)};
    SpawnPoolSpec pool;
    pool.params = {RefTo(class_ids::CKSpawnPoolParams, 0)};
    pool.renderParams = {RefTo(class_ids::CSpawnPoolRenderParam, 0)};
    pool.templateController = RefTo(class_ids::CKAnmKeyFrameController, 0);
    pool.instances = {{1, ChainSkeletonChunk(2), RefTo(class_ids::CKAnmKeyFrameController, 0), 0.5f}, {}};
    ClassOf(spawns, class_ids::CKSpawnPool).Created(1, 1).records = {SpawnPoolRecord(pool)};
    SpawnRecordSpec spawn;
    spawn.pool = RefTo(class_ids::CKSpawnPool, 0);
    spawn.boxMax = {10, 5, 10};
    ClassOf(spawns, class_ids::CSpawnNode).Created(1, 1).records = {SpawnNodeRecord(NodeSpec{}, spawn)};
    AnimatedNodeSpec animated;
    animated.skeletonCount = 0;
    ClassOf(spawns, class_ids::CSpawnAnimatedNode).Created(1, 1).records = {SpawnAnimatedNodeRecord(animated, spawn)};
    levels.emplace_back("spawn-pool", std::move(spawns));

    // A crowd: a plain and an animated clone under the scene root, bound by the renderer's
    // clone manager to the players of its team (the second with bones), and updated by it.
    LevelFileWriter crowd = LevelObjectOnly();
    NodeSpec crowdRoot;
    crowdRoot.firstChild = RefTo(class_ids::CClone, 0);
    ClassOf(crowd, class_ids::CSGRootNode).Created(1, 1).records = {BranchRecord(crowdRoot)};
    NodeSpec plainClone;
    plainClone.parent = RefTo(class_ids::CSGRootNode, 0);
    plainClone.nextSibling = RefTo(class_ids::CAnimatedClone, 0);
    ClassOf(crowd, class_ids::CClone).Created(1, 1).records = {CloneRecord(plainClone, 0, 0)};
    AnimatedCloneSpec animatedClone;
    animatedClone.node.parent = RefTo(class_ids::CSGRootNode, 0);
    animatedClone.node.flags = 1 | (1u << 9);
    animatedClone.animation = 0;
    animatedClone.instanceIndex = 1;
    animatedClone.controller = RefTo(class_ids::CKAnmKeyFrameController, 0);
    ClassOf(crowd, class_ids::CAnimatedClone).Created(1, 1).records = {AnimatedCloneRecord(animatedClone)};
    ControllerSpec crowdController = controller;
    crowdController.node = RefTo(class_ids::CAnimatedClone, 0);
    ClassOf(crowd, class_ids::CKAnmKeyFrameController).Created(1, 1).records = {
        KeyFrameControllerRecord(crowdController)};
    CloneManagerSpec crowdManager;
    crowdManager.clones = {RefTo(class_ids::CClone, 0), RefTo(class_ids::CAnimatedClone, 0)};
    crowdManager.spheres = {{0, 0, 0, 1}, {0, 0, 0, 2}};
    crowdManager.dictionary = TeamDictionaryChunk({{2, 0x01, 0}, {1, 0x01, 1}});
    SceneTeamPlayer plainPlayer;
    plainPlayer.m_Elements = {0, -1};
    crowdManager.team = TeamChunk(2, {plainPlayer, BonedTeamPlayer({0, 1}, 2)}, {});
    ClassOf(crowd, class_ids::CCloneManager).Existing(1).records = {CloneManagerRecord(crowdManager)};
    RendererSpec crowdRenderer;
    crowdRenderer.rootA = RefTo(class_ids::CSGRootNode, 0);
    crowdRenderer.renderables = {RefTo(class_ids::CCloneManager, 0)};
    ClassOf(crowd, class_ids::CKGraphic).Existing(1).records = {GraphicRecord(crowdRenderer)};
    levels.emplace_back("crowd", std::move(crowd));
    return levels;
}

// A lit scene with its effects, every part a level file can carry: light components (one
// animated), light sets fed by a scene light under the root, the renderer's light manager
// naming the sets, the shadow service with caster components, a particle geometry making a
// tank, a material with surface particles and their renderable, a p-buffer, a colour fade
// and a distortion with their data, a lens flare with its data, the post-rendering chain
// with blur and glow data, and the graphics manager's record naming the renderables.
// a_ui32Variant changes counts, flags and links.
LevelFileWriter EffectsLevel(uint32_t a_ui32Variant) {
    const uint32_t v = a_ui32Variant;
    LevelFileWriter level = LevelObjectOnly();
    ClassOf(level, class_ids::CTextureDictionary).Created(1, 1).records = {
        TextureDictionaryRecord({CheckerTexture("stone", 8, {200, 200, 190, 255}, {90, 110, 80, 255}),
                                 BlobTexture("shadow", 16), CheckerTexture("pbuffer", 4, {0, 0, 0, 255}, {9, 9, 9, 255})})};
    auto component = [](uint32_t i) { return RefTo(class_ids::CLightComponent, i); };
    auto set = [](uint32_t i) { return RefTo(class_ids::CLightSet, i); };

    LightComponentSpec ambient, directional, animated;
    ambient.colour = {60, 60, 70, 255};
    directional.direction = {0.3f, -0.8f, 0.5f};
    directional.values = {v, 1};
    animated.flags = 0x18;
    animated.duration = 2.0f + float(v);
    animated.keys = {{0.0f, {255, 0, 0, 255}}, {1.0f, {0, 255, 0, 255}}, {2.0f, {0, 0, 255, 255}}};
    ClassOf(level, class_ids::CLightComponent).Created(3, 3).records = {
        LightComponentRecord(ambient), LightComponentRecord(directional), LightComponentRecord(animated)};
    LightSetSpec global, local;
    global.components = {component(0), component(1), kNoRef, kNoRef, kNoRef};
    local.flags = 2 + (v & 1);
    local.box.max = {4, 4, 4};
    local.anchor = RefTo(class_ids::CNode, 0);
    local.components = {component(2), kNoRef, component(0), kNoRef, kNoRef};
    ClassOf(level, class_ids::CLightSet).Created(2, 2).records = {LightSetRecord(global), LightSetRecord(local)};
    SceneLightSpec light;
    light.node.parent = RefTo(class_ids::CSGRootNode, 0);
    light.node.nextSibling = RefTo(class_ids::CNode, 0);
    light.components = {component(0), component(1), component(2)};
    light.sets = {set(0), set(1)};
    light.row = v;
    ClassOf(level, class_ids::CSGLight).Created(1, 1).records = {SceneLightRecord(light)};
    ClassOf(level, class_ids::CLightManager).Existing(1).records = {LightManagerRecord({set(0), set(1)})};

    ShadowServiceSpec service;
    service.instances = 2 + v;
    service.shadowNode = RefTo(class_ids::CNode, 0);
    service.particles = RefTo(class_ids::CParticleGeometry, 0);
    service.cells = {{0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 1.0f, 1.0f}};
    service.lift = 0.05f;
    ClassOf(level, class_ids::CKSrvShadow).Created(1, 1).records = {ShadowServiceRecord(service)};
    ShadowComponentSpec caster, smooth;
    smooth.cell = 1;
    smooth.smooth = 1;
    smooth.always = uint8_t(v & 1);
    smooth.priorityClass = 1;
    ClassOf(level, class_ids::CKShadowCpnt).Created(2, 2).records = {ShadowComponentRecord(caster),
                                                                    ShadowComponentRecord(smooth)};

    ParticleTankSpec tank;
    tank.geometry.flags = 12 | 0x4000 | 0x100;
    tank.geometry.lightSet = set(0);
    tank.mask = 0x1 | 0x2 | 0x200 | (v ? 0x20 : 0x4000);
    tank.dataFlags = 0x1 | 0x2 | 0x20;
    tank.count = 3;
    tank.maxCount = 4;
    tank.sphere = {0, 1, 0, 3};
    // In bit order: positions, colours, rotations (variants past 0), the constant size, the
    // constant coordinates (variant 0).
    tank.data = {FloatBytes({0, 1, 0, 1, 1, 0, -1, 1, 0, 0, 2, 0}),
                 {255, 0, 0, 128, 0, 255, 0, 128, 0, 0, 255, 128, 9, 9, 9, 9}};
    if (v) tank.data.push_back(FloatBytes({0.0f, 0.5f, 1.0f, 1.5f}));
    tank.data.push_back(FloatBytes({0.5f, 0.5f}));
    if (!v) tank.data.push_back(FloatBytes({0.0f, 0.0f, 0.5f, 0.5f}));
    tank.texture = "stone";
    ClassOf(level, class_ids::CParticleGeometry).Created(1, 1).records = {ParticleTankRecord(tank)};
    GeometrySpec ground = BoxGeometrySpec("stone");
    ground.material = RefTo(class_ids::CMaterial, 0);
    ground.lightSet = set(1);
    ClassOf(level, class_ids::CGeometry).Created(1, 1).records = {GeometryRecord(ground)};
    MaterialSpec surfaceMaterial;
    surfaceMaterial.geometry = RefTo(class_ids::CGeometry, 0);
    SurfaceParticleSpec surface;
    surface.fadeMode = v % 3;
    surface.nearDistance = 2.0f;
    surface.farDistance = 20.0f;
    surface.kept = 4;
    surface.notified = RefTo(class_ids::CKSurfaceParticlesRendable, 0);
    surface.particleGeometry = RefTo(class_ids::CParticleGeometry, 0);
    ClassOf(level, class_ids::CMaterial).Created(1, 1).records = {SurfaceMaterialRecord(surfaceMaterial, surface)};
    SurfaceParticlesSpec surfaceParticles;
    surfaceParticles.flags = 13;
    surfaceParticles.surfaceGeometry = RefTo(class_ids::CGeometry, 0);
    ClassOf(level, class_ids::CKSurfaceParticlesRendable).Created(1, 1).records = {
        SurfaceParticlesRecord(surfaceParticles)};

    NodeSpec node;
    node.parent = RefTo(class_ids::CSGRootNode, 0);
    node.firstRenderable = RefTo(class_ids::CGeometry, 0);
    ClassOf(level, class_ids::CNode).Created(1, 1).records = {NodeRecord(node)};
    NodeSpec root;
    root.firstChild = RefTo(class_ids::CSGLight, 0);
    ClassOf(level, class_ids::CSGRootNode).Created(1, 1).records = {BranchRecord(root)};

    PBufferSpec pbuffer;
    pbuffer.lightSet = v ? set(0) : kNoRef;
    ClassOf(level, class_ids::CKPBuffer).Created(1, 1).records = {PBufferRecord(pbuffer)};
    ColorFadeDataSpec fade;
    fade.start = {0, 0, 0, 0};
    fade.target = {255, 0, 0, 200};
    fade.fadeTime = 0.5f;
    fade.blendMode = uint8_t(v % 4);
    fade.fadeMode = uint8_t(1 + v % 2);
    fade.flags = uint8_t(v << 1);
    ClassOf(level, class_ids::CColorizedScreenData).Created(1, 1).records = {ColorFadeDataRecord(fade)};
    DistortionDataSpec distortion;
    distortion.gridSize = uint8_t(4 + 3 * v);
    distortion.keys = {{0.0f, 0.0f}, {0.5f, 0.3f}, {2.0f, 0.0f}};
    ClassOf(level, class_ids::CDistortionScreenData).Created(1, 1).records = {DistortionDataRecord(distortion)};
    // The screen effects' own records are the renderable's: batch leader, light set, flags.
    auto renderable = [](int32_t a_i32Set, uint32_t a_ui32Flags) {
        return Record([=](ByteWriter& out) { out.Ref(kNoRef).Ref(a_i32Set).U32(a_ui32Flags); });
    };
    ClassOf(level, class_ids::CColorizedScreenFx).Created(1, 1).records = {renderable(kNoRef, 16 | 0x100 | (v << 10))};
    ClassOf(level, class_ids::CDistortionScreenFx).Created(1, 1).records = {renderable(set(0), 16)};
    LensFlareDataSpec flare;
    flare.texture = "stone";
    flare.elements = {{0.5f, 0.25f, 0.0f, 0.0f, {255, 200, 100, 255}, 0x7}, {-0.5f, 0.5f, 0.25f, 0.25f, {}, 0x8},
                      {1.0f, 0.125f, 0.5f, 0.0f, {0, 0, 255, 40}, uint8_t(0x10 | v)}};
    flare.position = {1.0f, 2.0f, 10.0f + float(v)};
    ClassOf(level, class_ids::CLensFlareData).Created(1, 1).records = {LensFlareDataRecord(flare)};
    ClassOf(level, class_ids::CLensFlareFx).Created(1, 1).records = {renderable(kNoRef, 16 | (v << 8))};
    BlurDataSpec blur;
    blur.mode = uint8_t(v & 1);
    blur.turnFactor = 0.5f;
    blur.tapCount = uint8_t(1 + 4 * v);
    blur.blendMode = v % 4;
    ClassOf(level, class_ids::CBlurData).Created(1, 1).records = {BlurDataRecord(blur)};
    HDRDataSpec glow;
    glow.mode = uint8_t(v & 1);
    glow.colour = {255, 240, 200, 128};
    ClassOf(level, class_ids::CHDRData).Created(1, 1).records = {HDRDataRecord(glow)};
    PostRenderingSpec post;
    post.flags = 16 | (v << 8);
    post.updated = v ? RefTo(class_ids::CKPBuffer, 0) : kNoRef;
    post.drawn = RefTo(class_ids::CDistortionScreenFx, 0);
    post.blurLevel = v;
    post.hdrLevel = 2;
    ClassOf(level, class_ids::CPostRenderingFx).Created(1, 1).records = {PostRenderingRecord(post)};

    RendererSpec renderer;
    renderer.rootA = RefTo(class_ids::CSGRootNode, 0);
    renderer.renderables = {RefTo(class_ids::CKPBuffer, 0), RefTo(class_ids::CColorizedScreenFx, 0),
                            RefTo(class_ids::CDistortionScreenFx, 0), RefTo(class_ids::CLightManager, 0),
                            RefTo(class_ids::CKSurfaceParticlesRendable, 0), RefTo(class_ids::CLensFlareFx, 0),
                            RefTo(class_ids::CPostRenderingFx, 0)};
    renderer.storeDictionary = RefTo(class_ids::CTextureDictionary, 0);
    ClassOf(level, class_ids::CKGraphic).Existing(1).records = {GraphicRecord(renderer)};
    return level;
}

// A scene whose records name each other every way the formats allow: two roots with a
// tree of nodes, geometries with atomics of their own, clones, none, batch leaders and
// attached renderables, materials of several kinds, a particle and a skinned geometry, a
// texture dictionary the store's textures go into, and the graphics manager's record
// naming the roots and renderables. Its sector adds geometries and a node.
Files LinkedScene() {
    LevelFileWriter level = LevelObjectOnly();
    ClassOf(level, class_ids::CTextureDictionary).Created(1, 1).records = {
        TextureDictionaryRecord({CheckerTexture("stone", 8, {200, 200, 190, 255}, {90, 110, 80, 255}),
                                 CheckerTexture("crate", 4, {230, 230, 230, 255}, {140, 110, 70, 255})})};

    auto geometry = [](uint32_t i) { return RefTo(class_ids::CGeometry, i); };
    auto node = [](uint32_t i) { return RefTo(class_ids::CNode, i); };
    std::vector<GeometrySpec> geometries(6);
    geometries[0] = BoxGeometrySpec("stone");
    geometries[0].material = RefTo(class_ids::CMaterial, 0);
    geometries[1].cloneOf = geometry(0);
    geometries[1].material = RefTo(class_ids::CMaterial, 1);
    geometries[1].colour = {255, 128, 64, 200};
    geometries[2].flags = 12 | 0x4000;
    geometries[3] = BoxGeometrySpec("crate");
    geometries[3].batchLeader = geometry(0);
    geometries[3].material = RefTo(class_ids::CMaterial, 2);
    geometries[3].flags = 12 | 0x800;
    geometries[4] = BoxGeometrySpec("crate");
    geometries[4].attached = geometry(2);
    geometries[5] = BoxGeometrySpec("stone");
    geometries[5].flags = 19;
    geometries[0].nextGeometry = geometry(1);
    geometries[4].nextGeometry = geometry(5);
    std::vector<Record> geometryRecords;
    for (const GeometrySpec& spec : geometries) geometryRecords.push_back(GeometryRecord(spec));
    ClassOf(level, class_ids::CGeometry).Created(8, 6).records = geometryRecords;
    GeometrySpec particles = BoxGeometrySpec("stone");
    particles.flags = 13;
    ClassOf(level, class_ids::CParticleGeometry).Created(1, 1).records = {ParticleGeometryRecord(particles, 0x1)};
    ClassOf(level, class_ids::CSkinGeometry).Created(1, 1).records = {GeometryRecord(BoxGeometrySpec("crate"))};

    // Root A holds nodes 0 and 3; node 0 holds nodes 1 and 2.
    std::vector<NodeSpec> nodes(5);
    nodes[0].matrix = NodeMatrix::At(1, 0, 0);
    nodes[0].parent = RefTo(class_ids::CSGRootNode, 0);
    nodes[0].firstChild = node(1);
    nodes[0].nextSibling = node(3);
    nodes[0].firstRenderable = geometry(0);
    nodes[1].parent = node(0);
    nodes[1].nextSibling = node(2);
    nodes[1].firstRenderable = geometry(3);
    nodes[1].flags = 0x10;
    nodes[2].parent = node(0);
    nodes[2].firstRenderable = geometry(4);
    nodes[2].maxDistanceSq = 400.0f;
    nodes[3].parent = RefTo(class_ids::CSGRootNode, 0);
    nodes[3].matrix = NodeMatrix::At(0, 2, 0);
    nodes[3].firstRenderable = RefTo(class_ids::CSkinGeometry, 0);
    std::vector<Record> nodeRecords;
    for (uint32_t i = 0; i < 4; ++i) nodeRecords.push_back(NodeRecord(nodes[i]));
    ClassOf(level, class_ids::CNode).Created(5, 4).records = nodeRecords;
    NodeSpec rootA, rootB;
    rootA.firstChild = node(0);
    ClassOf(level, class_ids::CSGRootNode).Created(2, 2).records = {BranchRecord(rootA), BranchRecord(rootB)};

    MaterialSpec opaque, alphaSteps, translucent;
    opaque.geometry = geometry(0);
    alphaSteps.geometry = geometry(1);
    alphaSteps.flags = MaterialKind(9);
    translucent.geometry = geometry(3);
    translucent.flags = MaterialKind(3) | 0x3;
    ClassOf(level, class_ids::CMaterial).Created(3, 3).records = {
        MaterialRecord(opaque), MaterialRecord(alphaSteps, {40, 120, 200}), MaterialRecord(translucent)};

    RendererSpec renderer;
    renderer.rootA = RefTo(class_ids::CSGRootNode, 0);
    renderer.rootB = RefTo(class_ids::CSGRootNode, 1);
    renderer.renderables = {RefTo(class_ids::CParticleGeometry, 0), geometry(5)};
    TextureStoreEntrySpec sign;
    sign.m_Name = "sign";
    renderer.storeEntries = {sign};
    renderer.storeDictionary = RefTo(class_ids::CTextureDictionary, 0);
    ClassOf(level, class_ids::CKGraphic).Existing(1).records = {GraphicRecord(renderer)};

    SectorFileWriter sector(level);
    GeometrySpec sectorGeometry = BoxGeometrySpec("crate");
    sectorGeometry.nextGeometry = geometry(7);
    GeometrySpec sectorClone;
    sectorClone.cloneOf = geometry(6);
    sector.Objects(class_ids::CGeometry.m_ui16Category, class_ids::CGeometry.m_ui16ClassIndex, 6,
                   {GeometryRecord(sectorGeometry), GeometryRecord(sectorClone)});
    NodeSpec sectorNode;
    sectorNode.firstRenderable = geometry(6);
    sector.Objects(class_ids::CNode.m_ui16Category, class_ids::CNode.m_ui16ClassIndex, 4, {NodeRecord(sectorNode)});
    return Files{level.Build(), sector.Build()};
}

// ---------------------------------------------------------------- input-block graph

// A root sequence running two timed blocks one after the other, a position block, a
// logical block over the sequence's results, and the service naming the roots. Variant 1
// swaps the second block for a stick circle and the position block for the pointer one.
LevelFileWriter InputGraphLevel(uint32_t v) {
    LevelFileWriter level = LevelObjectOnly();
    auto in = [](uint32_t i) { return RefTo(class_ids::CKInputAnchor, i); };
    auto out = [](uint32_t i) { return RefTo(class_ids::CKOutputAnchor, i); };
    const int32_t sequence = RefTo(class_ids::CKInputBlockSequential, 0);
    const int32_t first = RefTo(class_ids::CKInputBlockSingleAction, 0);
    const int32_t second =
        v ? RefTo(class_ids::CKInputBlockStickCircleAction, 0) : RefTo(class_ids::CKInputBlockDoubleAction, 0);
    const int32_t position = v ? RefTo(class_ids::WIN32_CKInputBlockPosition, 0) : RefTo(class_ids::PS2_CKInputBlockPosition, 0);
    const int32_t logical = RefTo(class_ids::CKLogicalBlockOr, 0);

    // Inputs: sequence start, stop, child success, child failure; first start, stop;
    // second start, stop; logical a, b. Outputs: sequence started, stopped, success,
    // failure; first success, failure; second success, failure; logical output.
    const int32_t inputOwners[10] = {sequence, sequence, sequence, sequence, first, first, second, second, logical, logical};
    const int32_t outputOwners[9] = {sequence, sequence, sequence, sequence, first, first, second, second, logical};
    const std::pair<uint32_t, uint32_t> links[] = {{0, 4}, {4, 6}, {6, 2}, {5, 3}, {7, 3}, {2, 8}, {3, 9}};
    std::vector<Record> inputs, outputs;
    for (uint32_t i = 0; i < 10; ++i) {
        std::vector<int32_t> linked;
        for (auto [o, k] : links)
            if (k == i) linked.push_back(out(o));
        inputs.push_back(InputAnchorRecord(inputOwners[i], 0, linked));
    }
    for (uint32_t o = 0; o < 9; ++o) {
        std::vector<int32_t> linked;
        for (auto [from, k] : links)
            if (from == o) linked.push_back(in(k));
        outputs.push_back(InputAnchorRecord(outputOwners[o], uint8_t(o == 1 && v), linked));
    }
    ClassOf(level, class_ids::CKInputAnchor).Created(10, 10).records = inputs;
    ClassOf(level, class_ids::CKOutputAnchor).Created(9, 9).records = outputs;

    SequentialBlockSpec root;
    root.block = {{1, kNoRef}, 0, in(0), in(1)};
    root.promptCode = 3080 + int32_t(v);
    root.forbidden = {-1, 20};
    root.children = {first, second, position};
    root.startDelay = 0.25f;
    root.successHold = float(v);
    root.started = out(0);
    root.stopped = out(1);
    root.childSuccess = in(2);
    root.childFailure = in(3);
    root.success = out(2);
    root.failure = out(3);
    ClassOf(level, class_ids::CKInputBlockSequential).Created(1, 1).records = {SequentialBlockRecord(root)};

    InputActionSpec action;
    action.block = {{2, sequence}, uint8_t(v), in(4), in(5)};
    action.stepIndex = 0;
    action.flags = uint8_t(0x08 | (v << 4));
    action.forbidden = {7};
    action.holdTime = 0.5f;
    action.success = out(4);
    action.failure = out(5);
    ClassOf(level, class_ids::CKInputBlockSingleAction).Created(1, 1).records = {SingleActionRecord(action, 3, 128, 255)};
    action.block = {{3, sequence}, 0, in(6), in(7)};
    action.stepIndex = 1;
    action.success = out(6);
    action.failure = out(7);
    if (v)
        ClassOf(level, class_ids::CKInputBlockStickCircleAction).Created(1, 1).records = {StickCircleRecord(action, 0, 2, 4)};
    else
        ClassOf(level, class_ids::CKInputBlockDoubleAction).Created(1, 1).records = {DoubleActionRecord(action, 3, 4, 200, 255)};
    const InputBlockSpec positionBlock{{4, sequence}, 0, kNoRef, kNoRef};
    if (v)
        ClassOf(level, class_ids::WIN32_CKInputBlockPosition).Created(1, 1).records = {Win32PositionRecord(positionBlock, 400.0f, 1)};
    else
        ClassOf(level, class_ids::PS2_CKInputBlockPosition).Created(1, 1).records = {Ps2PositionRecord(positionBlock, 400.0f)};
    ClassOf(level, class_ids::CKLogicalBlockOr).Created(1, 1).records = {LogicalBlockRecord({5, kNoRef}, in(8), in(9), out(8))};
    ClassOf(level, class_ids::CKSrvInput).Created(1, 1).records = {
        SrvInputRecord(2, 7, {sequence, kNoRef, first}, 1.5f)};
    return level;
}

// ---------------------------------------------------------------- collision records

// Every volume shape, each under a scene branch and owned by the next volume.
LevelFileWriter VolumesLevel(uint32_t v) {
    LevelFileWriter level = LevelObjectOnly();
    NodeSpec root;
    root.matrix = NodeMatrix::At(1, -2, 3);
    ClassOf(level, class_ids::CSGBranch).Created(1, 1).records = {BranchRecord(root)};
    const std::pair<const CKClassIdentity*, std::vector<float>> shapes[] = {
        {&class_ids::CKBoundingSphere, {}},
        {&class_ids::CKDynamicBoundingSphere, {}},
        {&class_ids::CKDynBSphereProjectile, {}},
        {&class_ids::CKAABB, {1, 2, 3}},
        {&class_ids::CKDynamicAABB, {1, 2, 3, 0.5f, 0, -0.5f}},
        {&class_ids::CKOBB, {3, 2, 1}},
        {&class_ids::CKAACylinder, {0.5f, 2}},
    };
    for (size_t i = 0; i < std::size(shapes); ++i) {
        VolumeSpec spec;
        spec.pos = {static_cast<float>(i), -1, static_cast<float>(v)};
        spec.parent = RefTo(class_ids::CSGBranch, 0);
        spec.flags = static_cast<uint8_t>(0x01 | (v ? 0x30 : 0) | (i == 2 ? 0x0A : 0));
        spec.kind = static_cast<uint8_t>(i);
        spec.hitFlags = static_cast<uint16_t>(0x100 * i + v);
        spec.radius = 1.5f + static_cast<float>(i);
        spec.owner = RefTo(*shapes[(i + 1) % std::size(shapes)].first, 0);
        spec.shape = shapes[i].second;
        ClassOf(level, *shapes[i].first).Created(1, 1).records = {VolumeRecord(spec)};
    }
    return level;
}

// How a hero ball's level lies, if it does.
enum BallFault { kHonestBall, kBallWithoutSubStep, kBallTargetRangeEmpty, kBallTrailsPastTheFile, kBallTrailOddVertices };

// A hero ball on its scene node with its dynamic sphere and its trail node, honest or lying
// (a longest sub-step of 0, an empty target range, a trail count past the file, an odd
// vertex count in a trail).
LevelFileWriter BallLevel(BallFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    NodeSpec node;
    node.matrix = NodeMatrix::At(0, 1, 0);
    ClassOf(level, class_ids::CNode).Created(1, 1).records = {NodeRecord(node)};
    VolumeSpec volume;
    volume.parent = RefTo(class_ids::CNode, 0);
    volume.hitFlags = 0x1;
    volume.radius = 0.5f;
    volume.owner = RefTo(class_ids::CKHkHeroBall, 0);
    ClassOf(level, class_ids::CKDynamicBoundingSphere).Created(1, 1).records = {VolumeRecord(volume)};
    TrailNodeSpec trail;
    trail.node.parent = RefTo(class_ids::CNode, 0);
    trail.node.flags = 1u << 9;  // the ends its owner writes
    trail.trails = {TrailSpec{0, 1, {255, 255, 255, 255}, kNoRef, kNoRef, 8, 0}};
    if (a_eFault == kBallTrailsPastTheFile) trail.trailCount = 5000;
    if (a_eFault == kBallTrailOddVertices) trail.trails[0].vertices = 3;
    ClassOf(level, class_ids::CTrailNodeFx).Created(1, 1).records = {TrailNodeRecord(trail)};
    BallSpec ball;
    ball.hook.node = RefTo(class_ids::CNode, 0);
    ball.hook.flags = 0x400;  // in play at the start
    ball.volume = RefTo(class_ids::CKDynamicBoundingSphere, 0);
    ball.trail = RefTo(class_ids::CTrailNodeFx, 0);
    ball.spawnPoint = {0.0f, 1.0f, 0.0f};
    if (a_eFault == kBallWithoutSubStep) ball.maxSubStep = 0.0f;
    if (a_eFault == kBallTargetRangeEmpty) ball.targetMaxDistance = ball.targetMinDistance;
    ClassOf(level, class_ids::CKHkHeroBall).Created(1, 1).records = {BallRecord(ball)};
    return level;
}

// How a ball spawner's level lies, if it does.
enum SpawnerFault {
    kHonestSpawner,
    kSpawnerWithoutHotSpots,
    kSpawnerHotSpotsPastTheFile,
    kSpawnerPoolPastTheFile,
    kSpawnerEmptyPoolEntry,
    kSpawnerFuseNotANumber,
};

// The animated node of a mechanism with its key-frame controller, and a list of a_ui32Count
// animation handles that name nothing.
void AddAnimatedMechanismNode(LevelFileWriter& a_Level, uint32_t a_ui32Nodes, uint32_t a_ui32Animations) {
    ControllerSpec controller;
    ClassOf(a_Level, class_ids::CKAnmKeyFrameController).Created(a_ui32Nodes, a_ui32Nodes).records =
        std::vector<Record>(a_ui32Nodes, KeyFrameControllerRecord(controller));
    std::vector<Record> nodes;
    for (uint32_t i = 0; i < a_ui32Nodes; ++i) {
        AnimatedNodeSpec node;
        node.node.matrix = NodeMatrix::At(0, 0, 3);
        node.skeletonCount = 0;
        node.controller = RefTo(class_ids::CKAnmKeyFrameController, i);
        nodes.push_back(AnimatedNodeRecord(node));
    }
    ClassOf(a_Level, class_ids::CAnimatedNode).Created(a_ui32Nodes, a_ui32Nodes).records = nodes;
    ClassOf(a_Level, class_ids::CAnimationDictionary).Created(1, 1).records = {
        AnimationDictionaryRecord({1, a_ui32Animations, std::vector<uint32_t>(a_ui32Animations, 0xFFFFFFFFu), 0, 0})};
}

// A hero-ball spawner on its animated node with its hot spot, catch volume and a pool of
// one ball (on its own node and sphere), honest or lying (no hot spot, a hot-spot or pool
// count past the file, a pool entry naming nothing, a fuse that is no number).
LevelFileWriter SpawnerLevel(SpawnerFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    AddAnimatedMechanismNode(level, 1, 5);
    HotSpotSpec spot;
    spot.target = RefTo(class_ids::CAnimatedNode, 0);
    spot.position = {0.0f, 1.0f, 0.0f};
    ClassOf(level, class_ids::CSGHotSpot).Created(1, 1).records = {HotSpotRecord(spot)};
    NodeSpec ballNode;
    ballNode.matrix = NodeMatrix::At(4, 1, 4);
    ClassOf(level, class_ids::CNode).Created(1, 1).records = {NodeRecord(ballNode)};
    VolumeSpec ballVolume, catchVolume;
    ballVolume.parent = RefTo(class_ids::CNode, 0);
    ballVolume.hitFlags = 0x1;
    ballVolume.radius = 0.5f;
    ballVolume.owner = RefTo(class_ids::CKHkHeroBall, 0);
    catchVolume.pos = {0.0f, 1.0f, 1.0f};
    catchVolume.radius = 0.5f;
    catchVolume.owner = RefTo(class_ids::CKHkHeroBallSpawner, 0);
    ClassOf(level, class_ids::CKDynamicBoundingSphere).Created(2, 2).records = {VolumeRecord(ballVolume),
                                                                                 VolumeRecord(catchVolume)};
    BallSpec ball;
    ball.hook.node = RefTo(class_ids::CNode, 0);
    ball.volume = RefTo(class_ids::CKDynamicBoundingSphere, 0);
    ball.spawnPoint = {4.0f, 0.0f, 4.0f};
    ClassOf(level, class_ids::CKHkHeroBall).Created(1, 1).records = {BallRecord(ball)};
    BallSpawnerCpntSpec pool;
    pool.balls = {a_eFault == kSpawnerEmptyPoolEntry ? kNoRef : RefTo(class_ids::CKHkHeroBall, 0)};
    if (a_eFault == kSpawnerPoolPastTheFile) pool.ballCount = 250;
    ClassOf(level, class_ids::CKHeroBallSpawnerCpnt).Created(1, 1).records = {BallSpawnerCpntRecord(pool)};
    BallSpawnerSpec spawner;
    spawner.hook.node = RefTo(class_ids::CAnimatedNode, 0);
    spawner.hook.flags = 0x20 | 0x80;  // may be commanded on, and on
    spawner.hotSpots = {RefTo(class_ids::CSGHotSpot, 0)};
    if (a_eFault == kSpawnerWithoutHotSpots) spawner.hotSpots.clear();
    if (a_eFault == kSpawnerHotSpotsPastTheFile) spawner.hotSpotCount = 240;
    spawner.component = RefTo(class_ids::CKHeroBallSpawnerCpnt, 0);
    spawner.animSet = RefTo(class_ids::CAnimationDictionary, 0);
    spawner.catchVolume = RefTo(class_ids::CKDynamicBoundingSphere, 1);
    if (a_eFault == kSpawnerFuseNotANumber) spawner.ballFuse = std::numeric_limits<float>::quiet_NaN();
    ClassOf(level, class_ids::CKHkHeroBallSpawner).Created(1, 1).records = {BallSpawnerRecord(spawner)};
    return level;
}

// How a ball push stack's level lies, if it does.
enum BallBlockFault { kHonestBallBlock, kBallBlockWithoutTurnRange, kBallBlockPitchRangeEmpty, kBallBlockWithoutSeat };

// A ball push stack on its node with its two animated forms and its seat, honest or lying
// (no head turn range, a pitch range that ends where it starts, no seat).
LevelFileWriter BallBlockLevel(BallBlockFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    AddAnimatedMechanismNode(level, 2, 7);
    NodeSpec root;
    root.matrix = NodeMatrix::At(0.5f, 0, 0.5f);
    ClassOf(level, class_ids::CNode).Created(1, 1).records = {NodeRecord(root)};
    HotSpotSpec seat;
    seat.target = RefTo(class_ids::CAnimatedNode, 0);
    seat.position = {0.0f, 0.5f, 0.3f};
    ClassOf(level, class_ids::CSGHotSpot).Created(1, 1).records = {HotSpotRecord(seat)};
    BallBlockSpec block;
    block.block.hook.node = RefTo(class_ids::CNode, 0);
    block.block.respawnPoint = {0.5f, 0.0f, 0.5f};
    block.cupNode = RefTo(class_ids::CAnimatedNode, 0);
    block.blockNode = RefTo(class_ids::CAnimatedNode, 1);
    block.cupAnims = RefTo(class_ids::CAnimationDictionary, 0);
    block.seatSpot = a_eFault == kBallBlockWithoutSeat ? kNoRef : RefTo(class_ids::CSGHotSpot, 0);
    if (a_eFault == kBallBlockWithoutTurnRange) block.aimYawRange = 0.0f;
    if (a_eFault == kBallBlockPitchRangeEmpty) block.aimPitchMax = block.aimPitchMin;
    ClassOf(level, class_ids::CKHkPushStackType2).Created(1, 1).records = {BallBlockRecord(block)};
    return level;
}

// How the collision service's contact-pass record lies, if it does.
enum ContactPassFault {
    kHonestContactPass,
    kPairLinkPastThePairs,
    kPairListLoop,
    kListenersPastTheFile,
    kTooManyUsedSlots,
    kChildWithoutGroup,
    kSlotNamesALevelSphere
};

// Four spheres of the level, the service's fifty pool spheres, and the service's record:
// two groups, a listener, a group pair with its child and a single pair in the active
// list, and a pair in the inactive list.
LevelFileWriter ContactPassLevel(ContactPassFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    std::vector<Record> spheres;
    for (uint32_t i = 0; i < 4; ++i) {
        VolumeSpec spec;
        spec.pos = {static_cast<float>(i), 0, 0};
        spec.flags = 0x05;
        spec.radius = 1.0f;
        spec.owner = RefTo(class_ids::CKBoundingSphere, (i + 1) % 4);
        spheres.push_back(VolumeRecord(spec));
    }
    ClassOf(level, class_ids::CKBoundingSphere).Created(4, 4).records = spheres;
    std::vector<Record> pool;
    for (uint32_t i = 0; i < 50; ++i) {
        VolumeSpec spec;
        spec.flags = 0;
        pool.push_back(VolumeRecord(spec));
    }
    ClassOf(level, class_ids::CKDynBSphereProjectile).Existing(50).records = pool;
    auto sphere = [](uint32_t i) { return RefTo(class_ids::CKBoundingSphere, i); };
    ContactPassSpec pass;
    for (uint32_t i = 0; i < 50; ++i) pass.slots[i] = RefTo(class_ids::CKDynBSphereProjectile, i);
    pass.usedSlots = a_eFault == kTooManyUsedSlots ? 51 : 1;
    pass.groups = {{sphere(0), sphere(1), sphere(2)}, {sphere(3)}};
    pass.listeners = {sphere(3)};
    constexpr uint16_t kNone = 0xFFFF;
    pass.pairs = {ContactPairSpec{0x15, 0, sphere(0), sphere(1), 0, kNone, 8, 1, 2, kNone},
                  ContactPairSpec{0x16, 0, sphere(0), sphere(2), 0, 0, 0, 2, 2, 0},
                  ContactPairSpec{0x14, 0, sphere(2), sphere(3), kNone, 0, 3, kNone, kNone, 0},
                  ContactPairSpec{0x08, 7, sphere(1), sphere(3), 0, 0, 5, kNone, kNone, kNone}};
    pass.active = 0;
    pass.inactive = 3;
    if (a_eFault == kPairLinkPastThePairs) pass.pairs[1].skip = 9;
    if (a_eFault == kPairListLoop) pass.pairs[2].next = 1;
    if (a_eFault == kListenersPastTheFile) pass.listenerCount = 4000;
    if (a_eFault == kChildWithoutGroup) pass.pairs[1].previous = 2;
    if (a_eFault == kSlotNamesALevelSphere) pass.slots[3] = sphere(1);
    ClassOf(level, class_ids::CKSrvCollision).Existing(1).records = {ContactPassRecord(pass)};
    return level;
}

// How a trees level lies, if it does.
enum TreeFault { kHonest, kParentLoop, kTooDeep, kCountsPastTheFile, kVertexPastThePoints };

// A BSP tree over three nodes, a quadtree over a cell and its four children, and an agent
// quadtree: a root branch over a branch of two leaves and one more leaf.
LevelFileWriter TreesLevel(TreeFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    auto bsp = [](uint32_t i) { return RefTo(class_ids::CKBsptreeNode, i); };
    auto cell = [](uint32_t i) { return RefTo(class_ids::CKQuadtreeCell, i); };
    auto branch = [](uint32_t i) { return RefTo(class_ids::CKQuadtreeAgentBranch, i); };
    auto leaf = [](uint32_t i) { return RefTo(class_ids::CKQuadtreeAgentLeaf, i); };
    ClassOf(level, class_ids::CKBsptree).Created(1, 1).records = {BsptreeRecord(bsp(0), {1, 2, 3, 4})};
    std::vector<Record> nodes;
    for (uint32_t i = 0; i < 3; ++i) {
        BspNodeSpec spec;
        spec.split = 0x0102030405060708ull * (i + 1);
        spec.first = i == 0 ? bsp(1) : kNoRef;
        spec.second = i == 0 ? bsp(2) : kNoRef;
        spec.pair = {bsp((i + 1) % 3), kNoRef};
        spec.items = {i, i + 10};
        if (a_eFault == kCountsPastTheFile && i == 2) spec.itemCount = 0x3FFFFFFF;
        nodes.push_back(BspNodeRecord(spec));
    }
    ClassOf(level, class_ids::CKBsptreeNode).Created(3, 3).records = nodes;

    QuadtreeSpec tree;
    tree.first = cell(0);
    tree.points = {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4}};
    tree.triangles = {{0, 1, 2}, {0, 2, a_eFault == kVertexPastThePoints ? uint16_t{4} : uint16_t{3}}};
    if (a_eFault == kCountsPastTheFile) tree.pointCount = 0x10000000;
    ClassOf(level, class_ids::CKQuadtree).Created(1, 1).records = {QuadtreeRecord(tree)};
    std::vector<Record> cells;
    for (uint32_t i = 0; i < 5; ++i) {
        QuadtreeCellSpec spec;
        spec.rect = {-4, -4, 4, 4};
        spec.tree = RefTo(class_ids::CKQuadtree, 0);
        if (i == 0) spec.children = {cell(1), cell(2), cell(3), cell(4)};
        spec.items = {i};
        cells.push_back(QuadtreeCellRecord(spec));
    }
    ClassOf(level, class_ids::CKQuadtreeCell).Created(5, 5).records = cells;

    // Branch 0 is the root (branch 1 under it when the parents loop); branch 1 holds
    // leaves 0 and 1, leaf 2 hangs under the root.
    std::vector<Record> branches;
    const uint32_t ui32Branches = a_eFault == kTooDeep ? 70 : 2;
    for (uint32_t i = 0; i < ui32Branches; ++i) {
        AgentSpec spec;
        spec.cell = cell(i % 5);
        spec.dirty = 1;
        spec.parent = i ? branch(i - 1) : (a_eFault == kParentLoop ? branch(1) : kNoRef);
        spec.firstChild = i == 0 ? branch(1) : i == 1 ? leaf(0) : kNoRef;
        branches.push_back(AgentBranchRecord(spec));
    }
    ClassOf(level, class_ids::CKQuadtreeAgentBranch).Created(static_cast<uint16_t>(ui32Branches),
                                                              static_cast<uint16_t>(ui32Branches)).records = branches;
    std::vector<Record> leaves;
    for (uint32_t i = 0; i < 3; ++i) {
        AgentSpec spec;
        spec.min = {-1.0f - static_cast<float>(i), -2};
        spec.max = {static_cast<float>(i), 3};
        spec.parent = i < 2 ? branch(1) : branch(0);
        spec.cell = cell(1 + i);
        spec.dirty = static_cast<uint8_t>(i & 1);
        leaves.push_back(AgentLeafRecord(spec));
    }
    ClassOf(level, class_ids::CKQuadtreeAgentLeaf).Created(3, 3).records = leaves;
    return level;
}

// How a collision meshes level lies, if it does.
enum MeshFault { kHonestMeshes, kBlockTooSmall, kTrianglePastTheVertices, kMeshCountsPastTheFile };

// Three collision meshes: a floor square, a slanted quad and an empty mesh.
LevelFileWriter MeshesLevel(MeshFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    std::vector<Record> meshes;
    for (uint32_t i = 0; i < 3; ++i) {
        CollisionMeshSpec spec;
        if (i < 2) {
            const float fSlope = static_cast<float>(i);
            spec.vertices = {{0, 0, 0}, {2, 2 * fSlope, 0}, {2, 2 * fSlope, 2}, {0, 0, 2}};
            spec.triangles = {{0, 3, 1}, {1, 3, 2}};
        }
        spec.collisionFlags = static_cast<uint16_t>(1 | (i << 4));
        spec.secondFlags = static_cast<uint16_t>(0x100 * i);
        spec.extra = static_cast<uint8_t>(i);
        if (i == 1 && a_eFault == kBlockTooSmall) spec.blockSize = 40;
        if (i == 1 && a_eFault == kTrianglePastTheVertices) spec.triangles[1][1] = 4;
        if (i == 1 && a_eFault == kMeshCountsPastTheFile) {
            spec.vertexCount = 0xFFFF;
            spec.blockSize = 12 * 0xFFFF + 12;
        }
        meshes.push_back(CollisionMeshRecord(spec));
    }
    ClassOf(level, class_ids::CCollisionMesh).Created(3, 3).records = meshes;
    return level;
}

// How a grounds and walls level lies, if it does.
enum GroundFault {
    kHonestGrounds,
    kEdgePastTheVertices,
    kBlockTooSmallForTheEdges,
    kEdgeCountsPastTheFile,
    kOwnerOfTheWrongKind
};

// A ground with free edges and height walls, an upright wall, and a ground and a wall
// that move with a node (the wall with an agent of an agent quadtree).
LevelFileWriter GroundsLevel(GroundFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    ClassOf(level, class_ids::CNode).Created(1, 1).records = {NodeRecord(NodeSpec{NodeMatrix::At(4, 1, -2)})};
    ClassOf(level, class_ids::CKQuadtreeAgentLeaf).Created(1, 1).records = {AgentLeafRecord(AgentSpec{})};
    const std::vector<std::array<float, 3>> square = {{0, 0, 0}, {2, 0, 0}, {2, 1, 2}, {0, 0, 2}};
    const std::vector<std::array<uint16_t, 3>> triangles = {{0, 3, 1}, {1, 3, 2}};

    GroundSpec ground;
    ground.mesh.vertices = square;
    ground.mesh.triangles = triangles;
    ground.mesh.collisionFlags = 0x0003;
    ground.freeEdges = {{0, 1}, {1, 2}, {3, 0}};
    ground.heightWalls = {{2, 3, 1.5f, 2.5f}, {3, 0, -1, -1}};
    ground.wallReach = -0.5f;
    ground.furtherValue = 3;
    if (a_eFault == kEdgePastTheVertices) ground.freeEdges[2][0] = 4;
    if (a_eFault == kBlockTooSmallForTheEdges) ground.mesh.blockSize = 48 + 12 + 12;
    if (a_eFault == kEdgeCountsPastTheFile) {
        ground.heightWallCount = 0x4000;
        ground.mesh.blockSize = 48 + 12 + 12 + 12 * 0x4000;
    }
    ClassOf(level, class_ids::CGround).Created(1, 1).records = {GroundRecord(ground)};

    const WallSpec wall = UprightWall();
    ClassOf(level, class_ids::CWall).Created(1, 1).records = {WallRecord(wall)};

    DynamicGroundSpec platform;
    platform.ground = ground;
    platform.ground.mesh.collisionFlags = 0x0021;
    platform.link.localBox = {2, 1, 2, 0, 0, 0};
    platform.link.owner =
        a_eFault == kOwnerOfTheWrongKind ? RefTo(class_ids::CWall, 0) : RefTo(class_ids::CNode, 0);
    platform.link.matrix.rows[3] = {-4, -1, 2};
    ClassOf(level, class_ids::CDynamicGround).Created(1, 1).records = {DynamicGroundRecord(platform)};

    DynamicWallSpec door;
    door.wall = wall;
    door.wall.mesh.agent = RefTo(class_ids::CKQuadtreeAgentLeaf, 0);
    door.link.localBox = {2, 0, 2, 0, 0, 0};
    door.link.owner = RefTo(class_ids::CNode, 0);
    door.link.matrix = wall.matrix;
    ClassOf(level, class_ids::CDynamicWall).Created(1, 1).records = {DynamicWallRecord(door)};
    return level;
}

// How a navigation level lies, if it does.
enum NavFault {
    kHonestNavigation,
    kGridTooLarge,
    kCellsPastTheFile,
    kCrossingsPastTheFile,
    kTransitionOfTheWrongKind,
    kQuadTreeLoop,
    kAreaIndexPastTheLimit
};

// Two areas joined both ways by doors (one with a list of keyed crossings), a raised
// floor nested in the first, and a path-finding quadtree of a branch over three leaves.
LevelFileWriter NavigationLevel(NavFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    auto node = [](uint32_t i) { return RefTo(class_ids::CKPFGraphNode, i); };
    auto door = [](uint32_t i) { return RefTo(class_ids::CKPFGraphTransition, i); };
    auto branch = [](uint32_t i) { return RefTo(class_ids::CKQuadTreeBranch, i); };
    auto leaf = [](uint32_t i) { return RefTo(class_ids::CKQuadTreeLeaf, i); };
    std::vector<Record> nodes;
    for (uint32_t i = 0; i < 3; ++i) {
        NavNodeSpec spec;
        spec.grid.min = {4.0f * static_cast<float>(i == 1), static_cast<float>(i == 2), 0};
        spec.grid.rows = i == 2 ? std::vector<std::string>{"12", "21"} : std::vector<std::string>{"1111", "1#31", "1161"};
        if (i == 0 && a_eFault == kGridTooLarge) spec.grid.rows.assign(101, std::string(100, '1'));
        if (i == 1 && a_eFault == kCellsPastTheFile) spec.grid.columns = spec.grid.rowCount = 90;
        if (i < 2) spec.transitions = {door(i)};
        if (i == 0 && a_eFault == kTransitionOfTheWrongKind) spec.transitions = {node(1)};
        if (i == 0) spec.nested = {node(2)};
        nodes.push_back(NavNodeRecord(spec));
    }
    ClassOf(level, class_ids::CKPFGraphNode).Created(3, 3).records = nodes;
    std::vector<Record> doors;
    for (uint32_t i = 0; i < 2; ++i) {
        NavTransitionSpec spec;
        spec.flags = i == 0 ? 6u : 3u;
        spec.target = node(1 - i);
        spec.crossings = {NavCrossingSpec{{3, 0, 1}, {4, 2, 2}, {4, 0, 1}, {5, 2, 2}, 128u | (i << 8)}};
        if (i == 1) spec.crossings.push_back(NavCrossingSpec{{3, 0, 2}, {4, 2, 3}, {4, 0, 2}, {5, 2, 3}, 0x03});
        if (i == 1 && a_eFault == kCrossingsPastTheFile) spec.crossingCount = 0x10000000;
        doors.push_back(NavTransitionRecord(spec));
    }
    ClassOf(level, class_ids::CKPFGraphTransition).Created(2, 2).records = doors;
    const int32_t loop = a_eFault == kQuadTreeLoop ? branch(0) : leaf(2);
    ClassOf(level, class_ids::CKQuadTreeBranch).Created(1, 1).records = {
        NavBranchRecord({leaf(0), leaf(1), leaf(2), loop}, 4, 2)};
    std::vector<Record> leaves;
    for (uint16_t i = 0; i < 3; ++i) {
        std::vector<uint16_t> indices = {static_cast<uint16_t>(i & 1), static_cast<uint16_t>(i == 0 ? 2 : 1)};
        if (i == 2 && a_eFault == kAreaIndexPastTheLimit) indices.push_back(500);
        leaves.push_back(NavLeafRecord(indices));
    }
    ClassOf(level, class_ids::CKQuadTreeLeaf).Created(3, 3).records = leaves;
    return level;
}

// How the path-finding service's record lies, if it does.
enum NavServiceFault {
    kHonestNavService,
    kTooManyNavNodes,
    kNavNodeOfTheWrongKind,
    kNavNodeListedTwice,
    kNavCellSizeNotANumber
};

// The navigation level with the path-finding service over its three areas; the
// quadtree root holds the branch and the leaves.
LevelFileWriter NavigationServiceLevel(NavServiceFault a_eFault) {
    LevelFileWriter level = NavigationLevel(kHonestNavigation);
    NavServiceSpec service;
    for (uint32_t i = 0; i < 3; ++i) service.nodes.push_back(RefTo(class_ids::CKPFGraphNode, i));
    service.rootChildren = {RefTo(class_ids::CKQuadTreeBranch, 0), RefTo(class_ids::CKQuadTreeLeaf, 0),
                            RefTo(class_ids::CKQuadTreeLeaf, 1), RefTo(class_ids::CKQuadTreeLeaf, 2)};
    service.centreColumn = 4;
    service.centreRow = 4;
    service.halfWidth = service.halfDepth = 8;
    service.cellSize = 1.0f;
    if (a_eFault == kTooManyNavNodes) service.nodeCount = 501;
    if (a_eFault == kNavNodeOfTheWrongKind) service.nodes[1] = RefTo(class_ids::CKPFGraphTransition, 0);
    if (a_eFault == kNavNodeListedTwice) service.nodes.push_back(service.nodes[0]);
    if (a_eFault == kNavCellSizeNotANumber) service.cellSize = std::numeric_limits<float>::quiet_NaN();
    ClassOf(level, class_ids::CKSrvPathFinding).Created(1, 1).records = {NavServiceRecord(service)};
    return level;
}

// The navigation service level with two path followers loaded as components: one with
// the run-time flag bits set in its record (they are cleared after reading).
LevelFileWriter PathFollowerLevel() {
    LevelFileWriter level = NavigationServiceLevel(kHonestNavService);
    PathFindingCpntSpec recheck;
    recheck.flags = 1;
    PathFindingCpntSpec noisy;
    noisy.arrivalTolerance = 0.25f;
    noisy.moverFlags = 0x1FFF;
    noisy.flags = 0xFFFFFFFF;
    ClassOf(level, class_ids::CKPathFindingCpnt).Created(2, 2).records = {PathFindingCpntRecord(recheck),
                                                                           PathFindingCpntRecord(noisy)};
    return level;
}

// ---------------------------------------------------------------- paths

// How a paths level lies, if it does.
enum PathFault {
    kHonestPaths,
    kKeyFlagPastTheFlags,
    kSampleCountsDisagree,
    kSampleSegmentPastTheSegments,
    kOneSplineSample,
    kPathCountsPastTheFile,
    kFlaggedPathOnNoPath,
    kPathLengthNotANumber
};

// A curved spline of two segments, a resampled spline, a polyline and two flagged paths
// on them whose flags fire lists naming the paths, with angle keys (one at the path's end).
LevelFileWriter PathsLevel(PathFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    constexpr float k = 0.5522847f * 4;
    Spline4Spec spline = Spline4Along({{{{4, 0, 0}, {4, 0, k}, {k, 1, 4}, {0, 1, 4}}},
                                       {{{0, 1, 4}, {-k, 1, 4}, {-4, 2, k}, {-4, 2, 0}}}},
                                      9);
    if (a_eFault == kSampleCountsDisagree) spline.sampleSegments.pop_back();
    if (a_eFault == kSampleSegmentPastTheSegments) spline.sampleSegments[4] = 2;
    if (a_eFault == kOneSplineSample) {
        spline.sampleSegments = {0};
        spline.sampleParams = {0};
    }
    if (a_eFault == kPathCountsPastTheFile) spline.sampleParamCount = 0x3FFFFFFF;
    if (a_eFault == kPathLengthNotANumber) spline.length = std::numeric_limits<float>::quiet_NaN();
    ClassOf(level, class_ids::CKSpline4).Created(1, 1).records = {Spline4Record(spline)};
    Spline4LSpec resampled = Spline4LAlong({{0, 0, 0}, {3, 0, 0}, {3, 1, 3}, {0, 1, 3}}, 7);
    if (a_eFault == kPathCountsPastTheFile) resampled.sampleCount = 0x20000000;
    ClassOf(level, class_ids::CKSpline4L).Created(1, 1).records = {Spline4LRecord(resampled)};
    ClassOf(level, class_ids::CKLine).Created(1, 1).records = {
        LineRecord(LineThrough({{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 5}}))};

    const int32_t line = RefTo(class_ids::CKLine, 0), curve = RefTo(class_ids::CKSpline4, 0);
    FlaggedPathSpec onCurve;
    onCurve.path = a_eFault == kFlaggedPathOnNoPath ? RefTo(class_ids::CKFlaggedPath, 1) : curve;
    onCurve.currentDistance = 0.5f;
    onCurve.flags = {{1, {line}}, {3, {curve, line}}, {6.2f, {}}};
    onCurve.angleKeys = {{0, 15}, {2, -30}};
    if (a_eFault == kKeyFlagPastTheFlags) onCurve.angleKeys[1].flag = 3;
    FlaggedPathSpec onLine;
    onLine.path = line;
    onLine.flags = {{0, {line}}, {7, {curve}}};
    onLine.angleKeys = {{0, 5}, {1, 90}};
    if (a_eFault == kPathCountsPastTheFile) onLine.flags[1].eventCount = 0x10000000;
    ClassOf(level, class_ids::CKFlaggedPath).Created(2, 2).records = {FlaggedPathRecord(onCurve),
                                                                       FlaggedPathRecord(onLine)};
    return level;
}

// ---------------------------------------------------------------- motion and shakes

// An impulsion, two sine curves (one fading), a Catmull-Rom curve, and a quake whose two
// channels feed one output, run by an updater. Variant 1 names the impulsion as a channel
// curve; variant 2 says the quake has more channels than its record holds.
LevelFileWriter MotionLevel(uint32_t v) {
    LevelFileWriter level = LevelObjectOnly();
    ClassOf(level, class_ids::CKImpulsionCpnt).Created(1, 1).records = {ImpulsionRecord({1, 2, 3, 4, 5, 6}, 1)};
    ClassOf(level, class_ids::CKSinCurve2DCpnt).Created(2, 2).records = {
        SinCurveRecord({1.0f, 2.0f, 3.0f}), SinCurveRecord({0.5f, 4.0f, 1.0f, {{0.0f, 1.0f}, {1.0f, 2.0f}},
                                                            {{0.0f, 1.0f}, {1.0f, 0.0f}}})};
    ClassOf(level, class_ids::CKCurve2DCpnt).Created(1, 1).records = {
        Curve2DRecord(2, {{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 0.0f}, {3.0f, 4.0f}})};
    const int32_t second = v == 1 ? RefTo(class_ids::CKImpulsionCpnt, 0) : RefTo(class_ids::CKSinCurve2DCpnt, 1);
    const std::vector<QuakeChannelSpec> channels = {{RefTo(class_ids::CKSinCurve2DCpnt, 0), 0x1, {0.5f, 0, 0, 0}},
                                                    {second, 0x9, {1.0f, 2.0f, 0, 0}}};
    ClassOf(level, class_ids::CKQuakeCpnt).Created(1, 1).records = {
        QuakeRecord(0.75f, channels, v == 2 ? std::optional<int32_t>(3) : std::nullopt)};
    ClassOf(level, class_ids::CKQuakeCpntUpdater).Created(1, 1).records = {
        QuakeUpdaterRecord(RefTo(class_ids::CKQuakeCpnt, 0))};
    return level;
}

// Two dynamic objects on nodes: one sliding along a curve and firing lists that name the
// curves, one turning along its turn curve from a turned placement. Variant 1 names a node
// as the slide curve, variant 2 gives the ready list more entries than the file holds,
// variant 3 a scale that is not a number.
LevelFileWriter DynamicObjectLevel(uint32_t v) {
    LevelFileWriter level = LevelObjectOnly();
    auto curve = [](uint32_t i) { return RefTo(class_ids::CKCurve2DCpnt, i); };
    ClassOf(level, class_ids::CKCurve2DCpnt).Created(2, 2).records = {
        Curve2DRecord(0, {{0.0f, 0.0f}, {1.0f, 2.0f}}), Curve2DRecord(2, {{0.0f, 0.0f}, {0.5f, 0.8f}, {1.0f, 1.0f}})};
    ClassOf(level, class_ids::CNode).Created(2, 2).records = {NodeRecord(NodeSpec{}), NodeRecord(NodeSpec{})};
    DynamicObjectSpec sliding, turning;
    sliding.hook.node = RefTo(class_ids::CNode, 0);
    sliding.flags = 0x1 | 0x2000 | 0x8000 | (6u << 6);
    sliding.slideCurve = v == 1 ? RefTo(class_ids::CNode, 1) : curve(0);
    sliding.spinCurve = curve(1);
    sliding.arrivedEvents = {curve(0), curve(1)};
    sliding.readyEvents = {curve(1)};
    if (v == 2) sliding.readyCount = 40;
    turning.hook.node = RefTo(class_ids::CNode, 1);
    turning.hook.activation = 1;
    turning.flags = 0x10 | 0x40000 | 0x20000 | (3u << 9) | 0x1000;
    turning.swingCurve = curve(1);
    turning.turnCurve = curve(1);
    turning.base = TurnedPlacement(1.0f, 0.0f, 2.0f, 0.0f, -3.0f);
    turning.alternate = TurnedPlacement(0.0f, -1.0f, 4.0f, 1.0f, 0.0f);
    turning.firstExtra = RefTo(class_ids::CNode, 0);
    turning.secondExtra = curve(0);
    if (v == 3) turning.scale = std::numeric_limits<float>::quiet_NaN();
    ClassOf(level, class_ids::CKHkDynamicObject).Created(2, 2).records = {DynamicObjectRecord(sliding),
                                                                           DynamicObjectRecord(turning)};
    return level;
}

// Two movable characters on nodes with the stops of a path: a wanderer watching the
// second node and a flyer. Variant 1 names a node as the path, variant 2 gives more
// watched nodes than the file holds, variant 3 more stops than the file holds.
LevelFileWriter MovableCharacterLevel(uint32_t v) {
    LevelFileWriter level = LevelObjectOnly();
    ClassOf(level, class_ids::CNode).Created(3, 3).records = {NodeRecord(NodeSpec{}), NodeRecord(NodeSpec{}),
                                                              NodeRecord(NodeSpec{})};
    ClassOf(level, class_ids::CKPathStepCpnt).Created(1, 1).records = {
        PathStepRecord({2.0f, 5.0f}, v == 3 ? std::optional<int32_t>(5000) : std::nullopt)};
    MovableCharacterSpec walker, flyer;
    walker.hook.node = RefTo(class_ids::CNode, 0);
    walker.behaviour = 0x1 | 0x2 | 0x4;
    walker.watched = {RefTo(class_ids::CNode, 2)};
    if (v == 2) walker.watchedCount = 900;
    walker.pathSteps = RefTo(class_ids::CKPathStepCpnt, 0);
    if (v == 1) walker.path = RefTo(class_ids::CNode, 2);
    flyer.hook.node = RefTo(class_ids::CNode, 1);
    flyer.hook.activation = 1;
    flyer.behaviour = 0x40000 | 0x80000;
    flyer.corner1 = {-5, 2, -5};
    flyer.corner2 = {5, 8, 5};
    ClassOf(level, class_ids::CKHkMovableCharacter).Created(2, 2).records = {MovableCharacterRecord(walker),
                                                                              MovableCharacterRecord(flyer)};
    return level;
}

// ---------------------------------------------------------------- bonuses

// A bonus group over the game's pool of three bonuses sharing one component; the free
// list holds them all. Variant 1 makes the last bonus's pool link come back to the first;
// variant 2 names a bonus as the pool's component.
LevelFileWriter BonusLevel(uint32_t v) {
    LevelFileWriter level = LevelObjectOnly();
    auto bonus = [](uint32_t i) { return RefTo(class_ids::CKHkBasicBonus, i); };
    const int32_t pool = RefTo(class_ids::CKGrpY6BonusPool, 0), cpnt = RefTo(class_ids::CKBonusCpnt, 0);
    std::vector<Record> bonuses;
    for (uint32_t i = 0; i < 3; ++i) {
        BasicBonusSpec spec;
        spec.hook.nextInGroup = i < 2 ? bonus(i + 1) : kNoRef;
        spec.poolLink = i < 2 ? bonus(i + 1) : (v == 1 ? bonus(0) : kNoRef);
        spec.pool = pool;
        spec.component = cpnt;
        spec.lifetime = 5.0f;
        spec.pickupDelay = 0.3f;
        bonuses.push_back(BasicBonusRecord(spec));
    }
    ClassOf(level, class_ids::CKHkBasicBonus).Created(3, 3).records = bonuses;
    BonusPoolSpec poolSpec;
    poolSpec.group.parent = RefTo(class_ids::CKGrpBonus, 0);
    poolSpec.group.members = bonus(0);
    poolSpec.bonusKind = 1;
    poolSpec.beaconKind = 7;
    poolSpec.placementLimit = 4;
    poolSpec.placementRadius = 25.0f;
    poolSpec.free = bonus(0);
    poolSpec.component = v == 2 ? bonus(1) : cpnt;
    ClassOf(level, class_ids::CKGrpY6BonusPool).Created(1, 1).records = {Y6BonusPoolRecord(poolSpec)};
    GroupSpec group;
    group.subGroups = pool;
    ClassOf(level, class_ids::CKGrpBonus).Created(1, 1).records = {BonusGroupRecord(group)};
    BonusCpntSpec cpntSpec;
    cpntSpec.lifetime = 5.0f;
    cpntSpec.spinRate = 0.5f;
    cpntSpec.heightOffset = 0.5f;
    cpntSpec.scale = 1.5f;
    cpntSpec.halfHeight = 0.25f;
    cpntSpec.flags = 0x2A6;
    ClassOf(level, class_ids::CKBonusCpnt).Created(1, 1).records = {BonusCpntRecord(cpntSpec)};
    return level;
}

// ---------------------------------------------------------------- beacons

enum BeaconFault : int {
    kHonestBeacons,
    kBeaconArenaTooSmall,
    kBeaconDataPoolTooSmall,
    kBeaconKindsPastTheFile,
    kBeaconStateBitsPastTheFile,
    kBeaconContainerOfTheWrongKind,
    kBeaconRecordsTooSmall,
    kBeaconCountPastTheFile,
};

// The beacon service with three kinds (two read by the service itself, one by nobody) and
// two containers of sector 0 holding sets of each, a marker beacon beside them.
LevelFileWriter BeaconLevel(BeaconFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    const int32_t service = RefTo(class_ids::CKSrvBeacon, 0);
    auto container = [](uint32_t i) { return RefTo(class_ids::CKBeaconKluster, i); };
    BeaconSetSpec fives = BeaconSet(5, {BeaconAt(1, 2, 3), BeaconAt(4, 5, 6), BeaconAt(-7, 0, 8)}, service);
    BeaconSetSpec nines = BeaconSet(39, {BeaconAt(10, 0, 10, 64, 1)}, service);
    BeaconSetSpec loose = BeaconSet(46, {BeaconAt(0, 0, 0), BeaconAt(1, 1, 1)});
    nines.firstStateBit = 3;
    loose.firstStateBit = 4;
    loose.bitsPerBeacon = 3;
    if (a_eFault == kBeaconRecordsTooSmall) fives.recordSize = 4;
    if (a_eFault == kBeaconCountPastTheFile) nines.count = 40000;
    std::vector<BeaconKlusterSpec> klusters = {BeaconKluster({0, 0, 0}, 10, {fives, nines, loose}, 0, 0),
                                               BeaconKluster({30, 0, 0}, 5, {fives}, 0, 1)};
    klusters[0].next = container(1);
    BeaconServiceSpec spec;
    spec.cycleLength = 4;
    spec.kinds = {{5, 0, true, service}, {39, 1, false, service}, {46, 2, true, kNoRef}};
    spec.sectors = {BeaconSectorFor(klusters, {container(0), container(1)}, 16), BeaconSectorSpec{}};
    spec.sectors[0].stateBits[2] = true;
    if (a_eFault == kBeaconArenaTooSmall) spec.sectors[0].setCount = 2;
    if (a_eFault == kBeaconDataPoolTooSmall) spec.sectors[0].dataBytes = 20;
    if (a_eFault == kBeaconKindsPastTheFile) spec.kindCount = 0x10000000;
    if (a_eFault == kBeaconStateBitsPastTheFile) spec.sectors[0].stateBitCount = 0xFFFFFFF0u;
    if (a_eFault == kBeaconContainerOfTheWrongKind) spec.sectors[0].containers[1] = RefTo(class_ids::CKLevel, 0);
    ClassOf(level, class_ids::CKSrvBeacon).Created(1, 1).records = {BeaconServiceRecord(spec)};
    ClassOf(level, class_ids::CKBeaconKluster).Created(2, 2).records = {BeaconKlusterRecord(klusters[0]),
                                                                        BeaconKlusterRecord(klusters[1])};
    ClassOf(level, class_ids::CKMarkerBeacon).Created(1, 1).records = {Bytes([](ByteWriter& out) {
        for (int i = 0; i < 7; ++i) out.F32(static_cast<float>(i));
    })};
    return level;
}

// ---------------------------------------------------------------- groups and bundles

// Two storage groups, a last group and a mechanism group with two components, each
// group bound to a bundle of the chain; the first bundle's awake list runs through the
// last group and the second storage group. Variant 1 gives them priorities out of order,
// variant 2 makes the awake list come back on itself. The sector adds a storage group
// and a bundle that lists it among the level's members.
Files LifeLevel(uint32_t v) {
    LevelFileWriter level = LevelObjectOnly();
    auto storage = [](uint32_t i) { return RefTo(class_ids::CKGrpStorage, i); };
    auto bundle = [](uint32_t i) { return RefTo(class_ids::CKBundle, i); };
    const int32_t last = RefTo(class_ids::CKGrpMecaLast, 0), meca = RefTo(class_ids::CKGrpY6Meca, 0);
    auto component = [](uint32_t i) { return RefTo(class_ids::CKMecaCpnt, i); };

    GroupSpec first, second, lastGroup, mecaGroup;
    first.bundle = bundle(0);
    first.members = last;
    first.subGroups = storage(1);
    first.nextMember = v == 2 ? last : kNoRef;
    second.flags = v == 1 ? 0x4 : 0;
    lastGroup.nextMember = v == 2 ? storage(0) : storage(1);
    lastGroup.parent = storage(0);
    mecaGroup.bundle = bundle(1);
    mecaGroup.members = storage(1);
    mecaGroup.activation = 1;
    ClassOf(level, class_ids::CKGrpStorage).Created(3, 2).records = {GroupFieldsRecord(first), GroupFieldsRecord(second)};
    ClassOf(level, class_ids::CKGrpMecaLast).Created(1, 1).records = {GroupFieldsRecord(lastGroup)};
    ClassOf(level, class_ids::CKGrpY6Meca).Created(1, 1).records = {
        MecaGroupRecord(mecaGroup, v == 1 ? std::vector<int32_t>{} : std::vector<int32_t>{component(0), component(1)})};
    ClassOf(level, class_ids::CKMecaCpnt).Created(2, 2).records = {MecaCpntRecord(RefTo(class_ids::CKLevel, 0)),
                                                                   MecaCpntRecord(storage(0))};
    ClassOf(level, class_ids::CKBundle).Created(3, 2).records = {
        BundleRecord(bundle(1), 0x80000015, storage(0), v == 2 ? storage(0) : last, kNoRef),
        BundleRecord(kNoRef, 0x80000027, meca, kNoRef, v == 1 ? storage(1) : kNoRef)};

    SectorFileWriter sector(level);
    GroupSpec third;
    third.nextMember = storage(1);
    third.parent = meca;
    sector.Objects(class_ids::CKGrpStorage.m_ui16Category, class_ids::CKGrpStorage.m_ui16ClassIndex, 2,
                   {GroupFieldsRecord(third)});
    sector.Objects(class_ids::CKBundle.m_ui16Category, class_ids::CKBundle.m_ui16ClassIndex, 2,
                   {BundleRecord(bundle(0), 0x7FFFFFFF, storage(2), storage(2), kNoRef)});
    return Files{level.Build(), sector.Build()};
}

// ---------------------------------------------------------------- bonuses and level hooks

// How the bonus records lie, if they do.
enum BonusFault {
    kHonestBonuses,
    kStarWithoutArms,
    kConfigurationOfTheWrongKind,
    kMinimumAboveMaximum,
    kNegativeConfigurationIndex
};

// A star and a cone in the bonus service's table, and two bonus data naming them.
LevelFileWriter BonusServiceLevel(BonusFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    ClassOf(level, class_ids::CKBonusConfigTypeStar).Created(1, 1).records = {
        BonusStarRecord(4.0f, 1.0f, 2.0f, a_eFault == kStarWithoutArms ? 0 : 3, 0.5f)};
    ClassOf(level, class_ids::CKBonusConfigTypeCone).Created(1, 1).records = {BonusConeRecord(3.0f, 1.0f, 2.5f, 60.0f)};
    BonusDataSpec burst({{1, 3, 7, 0}, {6, 1, 1, 1}}, 0.25f, 0x3);
    if (a_eFault == kMinimumAboveMaximum) burst.entries[0].minimum = 9;
    if (a_eFault == kNegativeConfigurationIndex) burst.entries[1].config = -2;
    ClassOf(level, class_ids::CKBonusData).Created(2, 2).records = {BonusDataRecord(burst),
                                                                    BonusDataRecord(BonusDataSpec({{2, 0, 0, 1}}))};
    const int32_t second = a_eFault == kConfigurationOfTheWrongKind ? RefTo(class_ids::CKBonusData, 0)
                                                                    : RefTo(class_ids::CKBonusConfigTypeCone, 0);
    ClassOf(level, class_ids::CKSrvBonus).Created(1, 1).records = {
        BonusServiceRecord({RefTo(class_ids::CKBonusConfigTypeStar, 0), second})};
    return level;
}

// How the level hook records lie, if they do.
enum LevelHookFault { kHonestLevelHooks, kBodyOfTheWrongKind, kSoundListOfTheWrongKind, kEventsPastTheFile };

// One of each level hook; the objects they would reach above gameplay are left out.
LevelFileWriter LevelHooksLevel(LevelHookFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    ClassOf(level, class_ids::CKBonusData).Created(1, 1).records = {BonusDataRecord(BonusDataSpec({{6, 1, 1, 0}}))};
    PxObjectSpec px;
    if (a_eFault == kBodyOfTheWrongKind) px.body = RefTo(class_ids::CKBonusData, 0);
    ClassOf(level, class_ids::CKHkPxObject).Created(1, 1).records = {PxObjectRecord({}, px)};
    ClassOf(level, class_ids::CKHkCounterWithDisplay).Created(2, 2).records = {
        CounterDisplayRecord({}, kNoRef, kNoRef, 1, 3), CounterDisplayRecord({}, kNoRef, kNoRef, 0)};
    HeroActivatorSpec activator;
    activator.zone = RefTo(class_ids::CKBonusData, 0);
    activator.whileTrue = {kNoRef, kNoRef};
    ClassOf(level, class_ids::CKHkHeroActivator).Created(1, 1).records = {
        HeroActivatorRecord({0x190, 0, kNoRef, kNoRef, kNoRef, kNoRef}, activator)};
    PotionSpawnerSpec spawner;
    if (a_eFault == kSoundListOfTheWrongKind) spawner.sounds = RefTo(class_ids::CKHkPxObject, 0);
    Record potion = PotionSpawnerRecord({0x70, 0, kNoRef, kNoRef, kNoRef, kNoRef}, spawner);
    if (a_eFault == kEventsPastTheFile)
        potion = [potion](ByteWriter& out) {
            potion(out);
            out.PatchU32(out.Size() - 4 * 2, 5000);
        };
    ClassOf(level, class_ids::CKHkY6PotionSpawner).Created(1, 1).records = {potion};
    return level;
}

// How the hero twister's record lies, if it does.
enum TwisterFault {
    kHonestTwister,
    kTwisterWithoutLevels,
    kTwisterWindowsShortOfTheLevels,
    kTwisterWindowsPastTheFile,
    kTwisterReleaseAtTheLowHeight,
    kTwisterNodeOfTheWrongKind,
};

// A hero twister alone: its scene nodes and effects are left out.
LevelFileWriter TwisterLevel(TwisterFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    TwisterSpec twister;
    if (a_eFault == kTwisterWithoutLevels) twister.levels = 0;
    if (a_eFault == kTwisterWindowsShortOfTheLevels) twister.levels = 5;
    if (a_eFault == kTwisterWindowsPastTheFile) twister.windowCount = 0x10000000;
    if (a_eFault == kTwisterReleaseAtTheLowHeight) twister.lowHeight = twister.releaseHeight;
    if (a_eFault == kTwisterNodeOfTheWrongKind) twister.nodeA = RefTo(class_ids::CKY6HeroTwisterCpnt, 0);
    ClassOf(level, class_ids::CKY6HeroTwisterCpnt).Created(1, 1).records = {TwisterRecord(twister)};
    return level;
}

// How the script-memory records lie, if they do.
enum ScriptMemoryFault { kHonestScriptMemory, kKeyCountPastTheFile, kTimeCounterPeriodZero };

// Counters and their service, a choreography of two keys, a sequence of a block and a
// marker with its service and launcher.
LevelFileWriter ScriptMemoryLevel(ScriptMemoryFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    IntegerCounterSpec integer;
    integer.maximum = 3;
    integer.loopLimit = 1;
    TimeCounterSpec time;
    time.period = a_eFault == kTimeCounterPeriodZero ? 0.0f : 2.5f;
    ClassOf(level, class_ids::CKIntegerCounter).Created(1, 1).records = {IntegerCounterRecord(integer)};
    ClassOf(level, class_ids::CKTimeCounter).Created(1, 1).records = {TimeCounterRecord(time)};
    CounterServiceSpec counters;
    counters.integers = {RefTo(class_ids::CKIntegerCounter, 0)};
    counters.times = {RefTo(class_ids::CKTimeCounter, 0)};
    ClassOf(level, class_ids::CKSrvCounter).Existing(1).records = {CounterServiceRecord(counters)};
    ChoreoKeySpec first, second;
    first.entries = {ChoreoEntrySpec{}, ChoreoEntrySpec{{1, 0, 2}, {0, 0, -1}, 1, 0}};
    second.entries = {ChoreoEntrySpec{}};
    second.duration = 0.5f;
    ChoreographySpec choreography;
    choreography.keys = {RefTo(class_ids::CKChoreoKey, 0), RefTo(class_ids::CKChoreoKey, 1)};
    if (a_eFault == kKeyCountPastTheFile) choreography.keyCount = 200;
    ClassOf(level, class_ids::CKChoreoKey).Created(2, 2).records = {ChoreoKeyRecord(first), ChoreoKeyRecord(second)};
    ClassOf(level, class_ids::CKChoreography).Created(1, 1).records = {ChoreographyRecord(choreography)};
    SekensItemSpec block;
    block.duration = 1.5f;
    block.lineStart = 1;
    SekensItemSpec marker;
    marker.block = false;
    ClassOf(level, class_ids::CKSekensBlock).Created(1, 1).records = {SekensItemRecord(block)};
    ClassOf(level, class_ids::CKSekensMarker).Created(1, 1).records = {SekensItemRecord(marker)};
    SekensSpec sekens;
    sekens.items = {RefTo(class_ids::CKSekensBlock, 0), RefTo(class_ids::CKSekensMarker, 0)};
    sekens.selectionMode = 2;
    ClassOf(level, class_ids::CKSekens).Created(1, 1).records = {SekensRecord(sekens)};
    ClassOf(level, class_ids::CKSrvSekensor).Existing(1).records = {SekensRefListRecord({RefTo(class_ids::CKSekens, 0)})};
    ClassOf(level, class_ids::CKSekensLauncherCpnt).Created(1, 1).records = {
        SekensRefListRecord({RefTo(class_ids::CKSekens, 0), kNoRef})};
    return level;
}

// ---------------------------------------------------------------- heroes' zone hooks

// How the zone hooks' records lie, if they do.
enum HeroZoneFault {
    kHonestHeroZones,
    kTrackerTooFewColumns,
    kTrackerZonesPastTheFile,
    kTrackerZoneOfTheWrongKind,
    kTrackerTargetOfTheWrongKind,
    kTrackerCandidatesPastTheFile,
    kTrackerDelayNotANumber,
    kSeparationZonesPastTheFile,
    kPassZoneOfTheWrongKind,
};

// Three plain detectors over one box and an empty movable list, two marker nodes, and a
// tracker (a zone per hero, sets that send to the markers), a separation manager and a
// pass manager over them.
LevelFileWriter HeroZonesLevel(HeroZoneFault a_eFault) {
    LevelFileWriter level = LevelObjectOnly();
    ClassOf(level, class_ids::CMultiGeometry).Created(1, 1).records = {ShapeRecord(BoxShape({2, 2, 2}, {-2, -2, -2}))};
    ClassOf(level, class_ids::CKDetectedMovable).Created(1, 1).records = {DetectedMovableRecord({})};
    DetectorSpec detector;
    detector.geometry = RefTo(class_ids::CMultiGeometry, 0);
    detector.movables = RefTo(class_ids::CKDetectedMovable, 0);
    ClassOf(level, class_ids::CKDetectorBase).Created(3, 3).records = {DetectorRecord(detector), DetectorRecord(detector),
                                                                      DetectorRecord(detector)};
    NodeSpec node;
    node.matrix = NodeMatrix::At(3.0f, 0.0f, 1.0f);
    ClassOf(level, class_ids::CNode).Created(2, 2).records = {NodeRecord(node), NodeRecord(NodeSpec{})};
    auto zone = [](uint32_t i) { return RefTo(class_ids::CKDetectorBase, i); };
    auto marker = [](uint32_t i) { return RefTo(class_ids::CNode, i); };

    TrackerSpec tracker;
    tracker.hook.flags = 1u << 9;
    tracker.rowsA = tracker.rowsB = 1;
    tracker.gridA = {zone(0), zone(1), zone(2)};
    tracker.gridB = {zone(2), kNoRef, zone(0)};
    for (uint32_t k = 0; k < 6; ++k) {
        tracker.sets[k].noTarget = uint8_t(k & 1);
        tracker.sets[k].repickDelay = 0.5f * float(k);
        tracker.sets[k].candidates = {{marker(0), 0xF}, {marker(1), 0x13}};
        tracker.sets[k].filters = {{3, k & 3, 0.0f, kNoRef}, {5, 1, 2.0f, marker(1)}};
    }
    tracker.targets = {{marker(0), 0}, {marker(1), 1}};
    if (a_eFault == kTrackerTooFewColumns) {
        tracker.columns = 2;
        tracker.gridA.pop_back();
        tracker.gridB.pop_back();
    }
    if (a_eFault == kTrackerZonesPastTheFile) tracker.rowsB = 200;
    if (a_eFault == kTrackerZoneOfTheWrongKind) tracker.gridA[1] = marker(0);
    if (a_eFault == kTrackerTargetOfTheWrongKind) tracker.targets[1].object = zone(1);
    if (a_eFault == kTrackerCandidatesPastTheFile) tracker.sets[3].candidateCount = 0x40000000;
    if (a_eFault == kTrackerDelayNotANumber) tracker.sets[5].repickDelay = std::numeric_limits<float>::quiet_NaN();
    ClassOf(level, class_ids::CKHkTrackerManager).Created(1, 1).records = {TrackerRecord(tracker)};

    SeparationSpec separation;
    separation.zonesA = {zone(0)};
    separation.zonesB = {zone(1), zone(2)};
    separation.strict = 1;
    if (a_eFault == kSeparationZonesPastTheFile) separation.countB = 250;
    ClassOf(level, class_ids::CKHkY6SeparationManager).Created(1, 1).records = {SeparationRecord(separation)};

    PassManagerSpec pass;
    pass.zones = {zone(2), a_eFault == kPassZoneOfTheWrongKind ? marker(1) : zone(0)};
    ClassOf(level, class_ids::CKHkY6PassManager).Created(1, 1).records = {PassManagerRecord(pass)};
    return level;
}

// ---------------------------------------------------------------- enemies

// How the enemies' records lie, if they do.
enum EnemyFault {
    kHonestEnemies,
    kEnemyVisualSetCountLies,
    kEnemyCpntOfTheWrongKind,
    kEnemyVolumeGroupPastTheVolumes,
    kEnemyAttacksPastTheFile,
    kEnemyGroupHookOfTheWrongKind,
    kEnemyGroupRecordsPastTheFile,
    kFightZoneModePastTheModes,
    kFightZoneComponentOfTheWrongKind,
    kFightZoneSquadsPastTheFile,
    kEnemyPartsPastTheFile,
    kEnemyMoveValueNotANumber,
};

// The enemy group over two enemy hooks of one squad, the squad in a fight zone with its
// component, the enemies' parameter components (the full one with its attacks and bonus,
// the base one and a bare movement record), a visual set, volumes and nodes. The sector
// brings a third enemy on a node of its own. In play, a bundle of the life service holds
// the group with both enemies and the zone awake, and the services list the life service,
// so that the loop's phases reset and wake them, and put them to sleep.
Files EnemiesLevel(EnemyFault a_eFault, bool a_bInPlay = false) {
    LevelFileWriter level = LevelObjectOnly();
    auto node = [](uint32_t i) { return RefTo(class_ids::CNode, i); };
    auto enemy = [](uint32_t i) { return RefTo(class_ids::CKHkY6Enemy, i); };
    auto sphere = [](uint32_t i) { return RefTo(class_ids::CKBoundingSphere, i); };
    const int32_t squad = RefTo(class_ids::CKGrpStorage, 0), zone = RefTo(class_ids::CKGrpFightZone, 0);
    const int32_t zoneCpnt = RefTo(class_ids::CKY6FightZoneCpnt, 0), cpnt = RefTo(class_ids::CKY6EnemyCpnt, 0);
    const int32_t set = RefTo(class_ids::CKEnemySectorCpnt, 0);

    // Nodes: the enemies' (0 and 1), a part (2), and the sector enemy's (3).
    ClassOf(level, class_ids::CNode).Created(4, 3).records = {NodeRecord(NodeSpec{}), NodeRecord(NodeSpec{}),
                                                              NodeRecord(NodeSpec{})};
    std::vector<Record> spheres;
    for (uint32_t i = 0; i < 2; ++i) {
        VolumeSpec spec;
        spec.pos = {0.0f, 0.5f + float(i), 0.0f};
        spec.hitFlags = uint16_t(0x20 << i);
        spec.radius = 0.4f;
        spec.owner = enemy(0);
        spheres.push_back(VolumeRecord(spec));
    }
    ClassOf(level, class_ids::CKBoundingSphere).Created(2, 2).records = spheres;
    ClassOf(level, class_ids::CKBonusData).Created(1, 1).records = {BonusDataRecord(BonusDataSpec({{6, 1, 1, 0}}))};

    EnemySectorCpntSpec visual;
    visual.parts = {node(2)};
    visual.animSets = {kNoRef};
    visual.animChains = {kNoRef};
    visual.anchorNodes = {node(0), kNoRef};
    if (a_eFault == kEnemyPartsPastTheFile) visual.partCount = 250;
    ClassOf(level, class_ids::CKEnemySectorCpnt).Created(1, 1).records = {EnemySectorCpntRecord(visual)};

    EnemyCpntSpec tuning;
    tuning.type = 0;
    tuning.behaviour = 1;
    tuning.shieldPoints = 3;
    EnemyAttackSpec strike, dash, shot;
    strike.memberRecord = 0;
    dash.level = 1;
    dash.animSlot = 24;
    shot.level = 2;
    shot.animSlot = 28;
    shot.memberRecord = 1;
    tuning.attacks = {strike, dash, shot};
    if (a_eFault == kEnemyAttacksPastTheFile) tuning.attackCount = 100000;
    tuning.bonusDistributor = RefTo(class_ids::CKBonusData, 0);
    if (a_eFault == kEnemyMoveValueNotANumber)
        tuning.base.move.values[kMvSeekWeight] = std::numeric_limits<float>::quiet_NaN();
    ClassOf(level, class_ids::CKY6EnemyCpnt).Created(1, 1).records = {EnemyCpntRecord(tuning)};
    ClassOf(level, class_ids::CKEnemyCpnt).Created(1, 1).records = {EnemyBaseCpntRecord(EnemyBaseCpntSpec{})};
    MoveCpntSpec move;
    if (a_eFault == kEnemyMoveValueNotANumber) move.values[kMvArrivalRadius] = std::numeric_limits<float>::quiet_NaN();
    ClassOf(level, class_ids::CKHkMoveCpnt).Created(1, 1).records = {MoveCpntRecord(move)};

    // The first enemy wears everything; the second, a centurion, the least.
    EnemyHookSpec first, second;
    first.nextMember = enemy(1);
    first.nextInGroup = enemy(1);
    first.node = node(0);
    first.visualSets = {set};
    if (a_eFault == kEnemyVisualSetCountLies) first.visualSetCount = 200;
    first.partCodes = {0x0001};
    first.volumes = {sphere(0), sphere(1)};
    first.volumeCodes = {0x0001, 0x0002};
    first.groupSizes = {1, 1};
    first.groupStarts = {0, 1};
    if (a_eFault == kEnemyVolumeGroupPastTheVolumes) first.groupSizes = {1, 3};
    first.volumeOffsets = {{0, 1, 0}, {0, 1.5f, 0}};
    first.spheres = {EnemyStrikeSphereSpec(), EnemyStrikeSphereSpec()};
    first.trails = {kNoRef};
    first.squad = squad;
    first.cpnt = a_eFault == kEnemyCpntOfTheWrongKind ? node(1) : cpnt;
    first.tintTexture = "ENEMY_TINT";
    second.node = node(1);
    second.visualSets = {set};
    second.type = 2;
    second.squad = squad;
    second.cpnt = cpnt;
    second.position = {-2.0f, 0.0f, 3.0f};
    // In play the fight zone follows them in the bundle's awake list.
    if (a_bInPlay) second.nextMember = zone;
    ClassOf(level, class_ids::CKHkY6Enemy).Created(3, 2).records = {EnemyHookRecord(first), EnemyHookRecord(second)};

    GroupSpec squadGroup;
    squadGroup.parent = zone;
    squadGroup.members = enemy(0);
    ClassOf(level, class_ids::CKGrpStorage).Created(1, 1).records = {GroupFieldsRecord(squadGroup)};

    EnemyGroupSpec group;
    group.records = {EnemyMemberRecordSpec{{1.0f, 2.0f, 0.5f}, 1, 0}, EnemyMemberRecordSpec{{3.0f, 1.0f, 0.0f}, 2, 7}};
    if (a_eFault == kEnemyGroupRecordsPastTheFile) group.recordCount = 1000000;
    group.hooks = {enemy(0), a_eFault == kEnemyGroupHookOfTheWrongKind ? node(0) : enemy(1), enemy(2)};
    group.parkingNodes = {node(2)};
    if (a_bInPlay) {
        const int32_t bundle = RefTo(class_ids::CKBundle, 0);
        group.group.bundle = bundle;
        ClassOf(level, class_ids::CKBundle).Created(1, 1).records = {
            BundleRecord(kNoRef, 0x80000015u, RefTo(class_ids::CKGrpY6Enemy, 0), enemy(0), kNoRef)};
        ClassOf(level, class_ids::CKServiceLife).Existing(1).records = {[bundle](ByteWriter& out) { out.Ref(bundle); }};
        ClassOf(level, class_ids::CKServiceManager).Existing(1).records = {
            ServiceListRecord({RefTo(class_ids::CKServiceLife, 0)})};
    }
    ClassOf(level, class_ids::CKGrpY6Enemy).Created(1, 1).records = {EnemyGroupRecord(group)};

    FightZoneCpntSpec rules;
    rules.mode = a_eFault == kFightZoneModePastTheModes ? 9 : CKY6FightZoneCpnt::MODE_ROLE_MIX;
    rules.lingerTime = 2.0f;
    rules.target = node(2);
    rules.targetGroup = squad;
    rules.handOverDelay = 0.5f;
    rules.designatedSquad = squad;
    rules.alarmRange = 6.0f;
    rules.alarmAngle = 45.0f;
    rules.roleFlag = 1;
    rules.roleSharing = 1;
    const uint8_t aui8Roles[5] = {30, 30, 20, 10, 10};
    for (int r = 0; r < 5; ++r) rules.rolePercent[r] = aui8Roles[r];
    FightZoneSquadEntrySpec entry;
    entry.squad = squad;
    for (int r = 0; r < 5; ++r) entry.rolePercent[r] = aui8Roles[4 - r];
    rules.squads = {entry};
    if (a_eFault == kFightZoneSquadsPastTheFile) rules.squadCount = 50000;
    rules.attackInterval = 0.3f;
    rules.maxAttackers = 3;
    rules.maxPerLevel[0] = 2;
    rules.maxPerLevel[1] = rules.maxPerLevel[2] = 1;
    ClassOf(level, class_ids::CKY6FightZoneCpnt).Created(1, 1).records = {FightZoneCpntRecord(rules)};

    FightZoneSpec fight;
    fight.group.members = squad;
    fight.queryHalf[0] = fight.queryHalf[2] = 20.0f;
    fight.activationHalf[0] = fight.activationHalf[2] = 8.0f;
    fight.squads = {squad};
    fight.pools = {FightZonePoolSpec{squad, 0, 5}, FightZonePoolSpec{squad, 0, -1}};
    fight.waveCount = 2;
    fight.spawnPoints = {FightZoneSpawnPointSpec{{1, 0, 1}, {0, 0, 1}, 1}, FightZoneSpawnPointSpec{}};
    fight.transfers = {FightZoneTransferSpec{{0, 0, 4}, {1, 0, 0}, 1, 0, 2, 0, squad}};
    fight.maxTotalSpawns = 8;
    fight.moves = {FightZoneMoveSpec{1, 0, 1, squad, squad}};
    fight.points = {{0, 0, 0}, {4, 0, 4}};
    fight.autoStart = 1;
    fight.component = a_eFault == kFightZoneComponentOfTheWrongKind ? cpnt : zoneCpnt;
    ClassOf(level, class_ids::CKGrpFightZone).Created(1, 1).records = {FightZoneRecord(fight)};

    SectorFileWriter sector(level);
    sector.Objects(class_ids::CNode.m_ui16Category, class_ids::CNode.m_ui16ClassIndex, 3, {NodeRecord(NodeSpec{})});
    EnemyHookSpec third;
    third.node = node(3);
    third.visualSets = {set};
    third.type = 4;
    third.squad = squad;
    third.cpnt = cpnt;
    third.position = {3.0f, 0.0f, -1.0f};
    sector.Objects(class_ids::CKHkY6Enemy.m_ui16Category, class_ids::CKHkY6Enemy.m_ui16ClassIndex, 2,
                   {EnemyHookRecord(third)});
    return Files{level.Build(), sector.Build()};
}

// ---------------------------------------------------------------- level groups

// A level manager group whose members are a container group and the level potion; the
// potion names a vibration record and the container. Variant 1 gives the potion's arc
// more offset keys than the file holds, variant 2 a flash texture name too long, variant
// 3 names the container as the vibration.
LevelFileWriter LevelGroupsLevel(uint32_t v) {
    LevelFileWriter level = LevelObjectOnly();
    const int32_t managers = RefTo(class_ids::CKGrpLevelManager, 0), common = RefTo(class_ids::CKCommonBaseGroup, 0),
                  potion = RefTo(class_ids::CKGrpY6LevelPotion, 0);
    GroupSpec managerGroup, commonGroup;
    managerGroup.members = potion;
    commonGroup.parent = managers;
    commonGroup.nextMember = potion;
    PotionSpec spec;
    spec.group.parent = managers;
    spec.group.nextMember = common;
    spec.vibration = v == 3 ? common : RefTo(class_ids::CKVibrationData, 0);
    spec.arc.flags = 0x05;
    spec.arc.keys = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    if (v == 1) spec.arc.keyCount = 1 << 20;
    if (v == 2) spec.secondFlash.textureLength = 0x1000;
    ClassOf(level, class_ids::CKGrpLevelManager).Created(1, 1).records = {GroupFieldsRecord(managerGroup)};
    ClassOf(level, class_ids::CKCommonBaseGroup).Created(1, 1).records = {GroupFieldsRecord(commonGroup)};
    ClassOf(level, class_ids::CKGrpY6LevelPotion).Created(1, 1).records = {PotionRecord(spec)};
    ClassOf(level, class_ids::CKVibrationData).Created(1, 1).records = {[](ByteWriter& out) {
        out.U8(0).U8(200).F32(0.5f).U8(1);
    }};
    return level;
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& a_Bytes, size_t a_Length) {
    return std::vector<uint8_t>(a_Bytes.begin(), a_Bytes.begin() + static_cast<long>(a_Length));
}

}  // namespace

bool WriteSeeds(const std::string& folder) {
    const uint32_t aParts[] = {
        0,
        kSectors,
        kSectors | kGroups,
        kSectors | kBeacons,
        kSectors | kGroups | kBeacons | kArea,
        kBeacons | kCoreManager,
        kGroups | kCoreManager,
        kTexts,
        kTexts | kIdList,
        kStructure,
        kStructure | kIdList,
        kStructure | kTexts | kIdList | kGroups,
        kTestRecords,
        kTestRecords | kSectors,
        kDictionary | kTestRecords,
        kTextures,
        kTextures | kSectors,
        kBench | kArea,
        kSmallParts,
        kAllParts,
    };
    bool ok = true;
    auto write = [&](const std::string& name, const std::vector<uint8_t>& level, const std::vector<uint8_t>& sector) {
        ok = WriteFile(folder + "/" + name, fuzzinput::Join(level, sector)) && ok;
    };
    for (uint32_t ui32Parts : aParts) {
        for (uint32_t ui32Variant : {0u, 1u}) {
            std::string name = NameOf(ui32Parts) + "-v" + std::to_string(ui32Variant);
            Files files = Build(ui32Parts, ui32Variant, true);
            write(name + "-with-sector", files.level, files.sector);
            if (ui32Variant == 0) write(name, files.level, {});
        }
    }
    // Files cut short inside the header, the class table, the body and the sector.
    for (uint32_t ui32Parts : {kSmallParts, kSectors | kBeacons | kTexts}) {
        Files files = Build(ui32Parts, 2, true);
        const size_t level = files.level.size(), sector = files.sector.size();
        for (size_t length : {size_t{30}, level / 4, level / 2, level * 3 / 4, level - 1})
            write(NameOf(ui32Parts) + "-level-cut-at-" + std::to_string(length), Cut(files.level, length), {});
        for (size_t length : {size_t{10}, sector / 2, sector - 1})
            write(NameOf(ui32Parts) + "-sector-cut-at-" + std::to_string(length), files.level, Cut(files.sector, length));
    }
    // The graphics records.
    LevelFileWriter arena;
    BuildSampleLevel(arena);
    const std::vector<uint8_t> arenaLevel = arena.Build();
    write("sample-arena", arenaLevel, {});
    write("sample-arena-with-sector", arenaLevel, SampleSectorFile(arena, 1));
    // With its grounds, moving platform and mechanisms.
    const uint32_t crateNode = AddSampleCollision(arena);
    const std::vector<uint8_t> collisionLevel = arena.Build();
    write("sample-arena-collision", collisionLevel, {});
    write("sample-arena-collision-with-sector", collisionLevel, SampleSectorFile(arena, 2, AddSampleSectorCollision));
    write("sample-arena-collision-cut", Cut(collisionLevel, collisionLevel.size() - 100), {});
    // With its navigation data.
    AddSampleNavigation(arena);
    const std::vector<uint8_t> navigationLevel = arena.Build();
    write("sample-arena-navigation", navigationLevel, {});
    write("sample-arena-navigation-cut", Cut(navigationLevel, navigationLevel.size() - 700), {});
    // With its beacons and bonuses, then its movable characters.
    // The bonuses' sparkles are particle nodes of the effects, which come with them.
    AddSampleBonuses(arena);
    AddSampleEffects(arena);
    const std::vector<uint8_t> sampleBonusLevel = arena.Build();
    write("sample-arena-bonuses", sampleBonusLevel, {});
    write("sample-arena-bonuses-cut", Cut(sampleBonusLevel, sampleBonusLevel.size() - 400), {});
    write("sample-arena-effects-cut", Cut(sampleBonusLevel, sampleBonusLevel.size() - 4000), {});
    AddSampleCharacters(arena);
    const std::vector<uint8_t> sampleCharacterLevel = arena.Build();
    write("sample-arena-characters", sampleCharacterLevel, {});
    write("sample-arena-characters-cut", Cut(sampleCharacterLevel, sampleCharacterLevel.size() - 300), {});
    AddSampleHeroes(arena);
    const std::vector<uint8_t> sampleHeroLevel = arena.Build();
    write("sample-arena-heroes", sampleHeroLevel, {});
    write("sample-arena-heroes-cut", Cut(sampleHeroLevel, sampleHeroLevel.size() - 500), {});
    // With its cameras: the service, its sectors, tracks, fog (and the background entries that
    // show it), beacon and quake launcher.
    AddSampleCameras(arena, crateNode);
    const std::vector<uint8_t> sampleCameraLevel = arena.Build();
    write("sample-arena-cameras", sampleCameraLevel, {});
    write("sample-arena-cameras-cut", Cut(sampleCameraLevel, sampleCameraLevel.size() - 600), {});
    // With its script: detectors, conditions, triggers, the cinematic scene and its nodes.
    AddSampleScripts(arena, false);
    const std::vector<uint8_t> sampleScriptLevel = arena.Build();
    write("sample-arena-scripts", sampleScriptLevel, {});
    write("sample-arena-scripts-cut", Cut(sampleScriptLevel, sampleScriptLevel.size() - 900), {});
    // With its enemies: their group, hooks, tunings, visual sets, volumes and fight zone.
    AddSampleEnemies(arena);
    const std::vector<uint8_t> sampleEnemyLevel = arena.Build();
    write("sample-arena-enemies", sampleEnemyLevel, {});
    write("sample-arena-enemies-cut", Cut(sampleEnemyLevel, sampleEnemyLevel.size() - 1200), {});
    // With the rest of its effects: the particle sequencer, the sky, the screen effects, the
    // pylons, the pool, the explosive pot, the overlays and the screen show.
    AddSampleSequencer(arena);
    AddSampleSky(arena);
    AddSampleScreenFx(arena);
    AddSamplePylons(arena);
    AddSampleWater(arena);
    AddSampleBlasts(arena);
    AddSampleOverlays(arena);
    AddSampleScreenShow(arena);
    const std::vector<uint8_t> sampleFxLevel = arena.Build();
    write("sample-arena-effects", sampleFxLevel, {});
    write("sample-arena-effects-cut", Cut(sampleFxLevel, sampleFxLevel.size() - 1500), {});
    // With its puzzles: the push stacks and their group, the pressure stones and theirs, the
    // push obstacle, the light puzzle, the crumbly zones and the push-kill blade.
    AddSamplePushStacks(arena);
    AddSampleStones(arena);
    AddSampleObstacle(arena);
    AddSampleLight(arena);
    AddSampleCrumbly(arena, crateNode);
    AddSamplePushKill(arena);
    AddSampleBallCourse(arena);
    const std::vector<uint8_t> samplePuzzleLevel = arena.Build();
    write("sample-arena-puzzles", samplePuzzleLevel, {});
    write("sample-arena-puzzles-cut", Cut(samplePuzzleLevel, samplePuzzleLevel.size() - 700), {});
    // With the zones that steer the heroes: the tracker, the separation and pass managers.
    AddSampleHeroZones(arena);
    const std::vector<uint8_t> sampleZoneLevel = arena.Build();
    write("sample-arena-hero-zones", sampleZoneLevel, {});
    write("sample-arena-hero-zones-cut", Cut(sampleZoneLevel, sampleZoneLevel.size() - 300), {});
    for (const auto& [name, level] : OneOfEachGraphicsKind()) write(name, level.Build(), {});
    Files scene = LinkedScene();
    write("linked-scene", scene.level, {});
    write("linked-scene-with-sector", scene.level, scene.sector);
    for (uint32_t ui32Variant = 0; ui32Variant < 3; ++ui32Variant) {
        const std::vector<uint8_t> effects = EffectsLevel(ui32Variant).Build();
        write("effects-" + std::to_string(ui32Variant), effects, {});
        if (ui32Variant == 0)
            for (size_t length : {effects.size() / 3, effects.size() * 2 / 3, effects.size() - 1})
                write("effects-cut-at-" + std::to_string(length), Cut(effects, length), {});
    }
    for (uint32_t ui32Variant : {0u, 1u}) write("collision-volumes-" + std::to_string(ui32Variant), VolumesLevel(ui32Variant).Build(), {});
    const char* const ballSeeds[] = {"", "-without-sub-step", "-target-range-empty", "-trails-past-the-file",
                                     "-trail-odd-vertices"};
    for (int fault = kHonestBall; fault <= kBallTrailOddVertices; ++fault)
        write(std::string("hero-ball") + ballSeeds[fault], BallLevel(BallFault(fault)).Build(), {});
    const std::vector<uint8_t> honestBall = BallLevel(kHonestBall).Build();
    write("hero-ball-cut", Cut(honestBall, honestBall.size() * 4 / 5), {});
    const char* const spawnerSeeds[] = {"", "-without-hot-spots", "-hot-spots-past-the-file", "-pool-past-the-file",
                                        "-empty-pool-entry", "-fuse-not-a-number"};
    for (int fault = kHonestSpawner; fault <= kSpawnerFuseNotANumber; ++fault)
        write(std::string("ball-spawner") + spawnerSeeds[fault], SpawnerLevel(SpawnerFault(fault)).Build(), {});
    const std::vector<uint8_t> honestSpawner = SpawnerLevel(kHonestSpawner).Build();
    write("ball-spawner-cut", Cut(honestSpawner, honestSpawner.size() * 9 / 10), {});
    const char* const blockSeeds[] = {"", "-without-turn-range", "-pitch-range-empty", "-without-seat"};
    for (int fault = kHonestBallBlock; fault <= kBallBlockWithoutSeat; ++fault)
        write(std::string("ball-push-stack") + blockSeeds[fault], BallBlockLevel(BallBlockFault(fault)).Build(), {});
    const std::vector<uint8_t> honestBlock = BallBlockLevel(kHonestBallBlock).Build();
    write("ball-push-stack-cut", Cut(honestBlock, honestBlock.size() * 9 / 10), {});
    const char* const contactSeeds[] = {"",
                                        "-pair-link-past-the-pairs",
                                        "-pair-list-loop",
                                        "-listeners-past-the-file",
                                        "-too-many-used-slots",
                                        "-child-without-group",
                                        "-slot-names-a-level-sphere"};
    for (int fault = kHonestContactPass; fault <= kSlotNamesALevelSphere; ++fault)
        write(std::string("collision-contact-pass") + contactSeeds[fault],
              ContactPassLevel(ContactPassFault(fault)).Build(), {});
    const std::vector<uint8_t> honestPass = ContactPassLevel(kHonestContactPass).Build();
    write("collision-contact-pass-cut", Cut(honestPass, honestPass.size() - 25), {});
    const std::pair<const char*, TreeFault> trees[] = {{"collision-trees", kHonest},
                                                       {"collision-trees-parent-loop", kParentLoop},
                                                       {"collision-trees-too-deep", kTooDeep},
                                                       {"collision-trees-counts-past-the-file", kCountsPastTheFile},
                                                       {"collision-trees-vertex-past-the-points", kVertexPastThePoints}};
    for (const auto& [name, fault] : trees) write(name, TreesLevel(fault).Build(), {});
    const std::vector<uint8_t> honestTrees = TreesLevel(kHonest).Build();
    write("collision-trees-cut", Cut(honestTrees, honestTrees.size() - 30), {});
    const char* const meshSeeds[] = {"", "-block-too-small", "-triangle-past-the-vertices", "-counts-past-the-file"};
    for (int fault = kHonestMeshes; fault <= kMeshCountsPastTheFile; ++fault)
        write(std::string("collision-meshes") + meshSeeds[fault], MeshesLevel(MeshFault(fault)).Build(), {});
    const std::vector<uint8_t> honestMeshes = MeshesLevel(kHonestMeshes).Build();
    write("collision-meshes-cut", Cut(honestMeshes, honestMeshes.size() - 40), {});
    const char* const groundSeeds[] = {"", "-edge-past-the-vertices", "-block-too-small-for-the-edges",
                                       "-counts-past-the-file", "-owner-of-the-wrong-kind"};
    for (int fault = kHonestGrounds; fault <= kOwnerOfTheWrongKind; ++fault)
        write(std::string("collision-grounds") + groundSeeds[fault], GroundsLevel(GroundFault(fault)).Build(), {});
    const std::vector<uint8_t> honestGrounds = GroundsLevel(kHonestGrounds).Build();
    // Cut inside the moving wall, the wall and the ground.
    for (size_t cut : {size_t{120}, size_t{500}, size_t{900}})
        write("collision-grounds-cut-" + std::to_string(cut) + "-short", Cut(honestGrounds, honestGrounds.size() - cut),
              {});
    const char* const navSeeds[] = {"",
                                    "-grid-too-large",
                                    "-cells-past-the-file",
                                    "-crossings-past-the-file",
                                    "-transition-of-the-wrong-kind",
                                    "-quadtree-loop",
                                    "-area-index-past-the-limit"};
    for (int fault = kHonestNavigation; fault <= kAreaIndexPastTheLimit; ++fault)
        write(std::string("navigation") + navSeeds[fault], NavigationLevel(NavFault(fault)).Build(), {});
    const std::vector<uint8_t> honestNavigation = NavigationLevel(kHonestNavigation).Build();
    write("navigation-cut", Cut(honestNavigation, honestNavigation.size() - 60), {});
    const char* const navServiceSeeds[] = {"", "-too-many-nodes", "-node-of-the-wrong-kind", "-node-listed-twice",
                                           "-cell-size-not-a-number"};
    for (int fault = kHonestNavService; fault <= kNavCellSizeNotANumber; ++fault)
        write(std::string("navigation-service") + navServiceSeeds[fault],
              NavigationServiceLevel(NavServiceFault(fault)).Build(), {});
    const std::vector<uint8_t> honestNavService = NavigationServiceLevel(kHonestNavService).Build();
    write("navigation-service-cut", Cut(honestNavService, honestNavService.size() - 10), {});
    const std::vector<uint8_t> pathFollowers = PathFollowerLevel().Build();
    write("navigation-path-followers", pathFollowers, {});
    write("navigation-path-followers-cut", Cut(pathFollowers, pathFollowers.size() - 30), {});
    const char* const pathSeeds[] = {"",
                                     "-key-flag-past-the-flags",
                                     "-sample-counts-disagree",
                                     "-sample-segment-past-the-segments",
                                     "-one-spline-sample",
                                     "-counts-past-the-file",
                                     "-flagged-path-on-no-path",
                                     "-length-not-a-number"};
    for (int fault = kHonestPaths; fault <= kPathLengthNotANumber; ++fault)
        write(std::string("paths") + pathSeeds[fault], PathsLevel(PathFault(fault)).Build(), {});
    const std::vector<uint8_t> honestPaths = PathsLevel(kHonestPaths).Build();
    // Cut inside the resampled spline, the line, both flagged paths and the spline.
    for (size_t cut : {size_t{20}, size_t{200}, size_t{260}, size_t{330}, size_t{500}})
        write("paths-cut-" + std::to_string(cut) + "-short", Cut(honestPaths, honestPaths.size() - cut), {});
    const char* const motionSeeds[] = {"motion", "motion-channel-of-the-wrong-kind", "motion-channels-past-the-file"};
    for (uint32_t ui32Variant : {0u, 1u, 2u}) write(motionSeeds[ui32Variant], MotionLevel(ui32Variant).Build(), {});
    const std::vector<uint8_t> motion = MotionLevel(0).Build();
    write("motion-cut", Cut(motion, motion.size() - 20), {});
    const char* const dynamicSeeds[] = {"dynamic-objects", "dynamic-objects-slide-curve-of-the-wrong-kind",
                                        "dynamic-objects-list-past-the-file", "dynamic-objects-scale-not-a-number"};
    for (uint32_t ui32Variant = 0; ui32Variant < 4; ++ui32Variant)
        write(dynamicSeeds[ui32Variant], DynamicObjectLevel(ui32Variant).Build(), {});
    const std::vector<uint8_t> dynamicObjects = DynamicObjectLevel(0).Build();
    write("dynamic-objects-cut", Cut(dynamicObjects, dynamicObjects.size() - 400), {});
    const char* const characterSeeds[] = {"movable-characters", "movable-characters-path-of-the-wrong-kind",
                                           "movable-characters-watched-past-the-file",
                                           "movable-characters-stops-past-the-file"};
    for (uint32_t ui32Variant = 0; ui32Variant < 4; ++ui32Variant)
        write(characterSeeds[ui32Variant], MovableCharacterLevel(ui32Variant).Build(), {});
    const std::vector<uint8_t> characters = MovableCharacterLevel(0).Build();
    write("movable-characters-cut", Cut(characters, characters.size() - 150), {});
    const char* const bonusSeeds[] = {"bonuses", "bonuses-pool-list-loop", "bonuses-component-of-the-wrong-kind"};
    for (uint32_t ui32Variant : {0u, 1u, 2u}) write(bonusSeeds[ui32Variant], BonusLevel(ui32Variant).Build(), {});
    const std::vector<uint8_t> bonusLevel = BonusLevel(0).Build();
    // Inside the level object, the bonuses, the pool and the component.
    for (size_t cut : {size_t{30}, size_t{90}, size_t{200}, size_t{330}})
        write("bonuses-cut-" + std::to_string(cut) + "-short", Cut(bonusLevel, bonusLevel.size() - cut), {});
    const char* const beaconSeeds[] = {"", "-arena-too-small", "-data-pool-too-small", "-kinds-past-the-file",
                                       "-state-bits-past-the-file", "-container-of-the-wrong-kind",
                                       "-records-too-small", "-count-past-the-file"};
    for (int fault = kHonestBeacons; fault <= kBeaconCountPastTheFile; ++fault)
        write(std::string("beacons") + beaconSeeds[fault], BeaconLevel(BeaconFault(fault)).Build(), {});
    const std::vector<uint8_t> beacons = BeaconLevel(kHonestBeacons).Build();
    for (size_t length : {beacons.size() / 2, beacons.size() - 1})
        write("beacons-cut-at-" + std::to_string(length), Cut(beacons, length), {});
    const char* const levelGroupSeeds[] = {"level-groups", "level-groups-arc-keys-past-the-file",
                                           "level-groups-texture-name-too-long", "level-groups-vibration-of-the-wrong-kind"};
    for (uint32_t ui32Variant : {0u, 1u, 2u, 3u})
        write(levelGroupSeeds[ui32Variant], LevelGroupsLevel(ui32Variant).Build(), {});
    const std::vector<uint8_t> levelGroups = LevelGroupsLevel(0).Build();
    write("level-groups-cut", Cut(levelGroups, levelGroups.size() - 40), {});
    for (uint32_t ui32Variant : {0u, 1u, 2u}) {
        const Files life = LifeLevel(ui32Variant);
        write("life-" + std::to_string(ui32Variant), life.level, {});
        write("life-" + std::to_string(ui32Variant) + "-with-sector", life.level, life.sector);
        if (ui32Variant == 0)
            for (size_t length : {life.level.size() / 2, life.level.size() - 1})
                write("life-cut-at-" + std::to_string(length), Cut(life.level, length), {});
    }
    for (uint32_t ui32Variant : {0u, 1u}) {
        const std::vector<uint8_t> graph = InputGraphLevel(ui32Variant).Build();
        write("input-graph-" + std::to_string(ui32Variant), graph, {});
        if (ui32Variant == 0)
            for (size_t length : {graph.size() / 2, graph.size() - 1})
                write("input-graph-cut-at-" + std::to_string(length), Cut(graph, length), {});
    }
    const char* const bonusServiceSeeds[] = {"bonus-service", "bonus-service-star-without-arms",
                                             "bonus-service-configuration-of-the-wrong-kind",
                                             "bonus-service-minimum-above-maximum",
                                             "bonus-service-negative-configuration-index"};
    for (int fault = kHonestBonuses; fault <= kNegativeConfigurationIndex; ++fault)
        write(bonusServiceSeeds[fault], BonusServiceLevel(BonusFault(fault)).Build(), {});
    const std::vector<uint8_t> bonusService = BonusServiceLevel(kHonestBonuses).Build();
    write("bonus-service-cut", Cut(bonusService, bonusService.size() - 9), {});
    const char* const hookSeeds[] = {"level-hooks", "level-hooks-body-of-the-wrong-kind",
                                     "level-hooks-sound-list-of-the-wrong-kind", "level-hooks-events-past-the-file"};
    for (int fault = kHonestLevelHooks; fault <= kEventsPastTheFile; ++fault)
        write(hookSeeds[fault], LevelHooksLevel(LevelHookFault(fault)).Build(), {});
    const std::vector<uint8_t> hooks = LevelHooksLevel(kHonestLevelHooks).Build();
    write("level-hooks-cut", Cut(hooks, hooks.size() - 25), {});
    const char* const heroZoneSeeds[] = {"hero-zones",
                                         "hero-zones-tracker-too-few-columns",
                                         "hero-zones-tracker-zones-past-the-file",
                                         "hero-zones-tracker-zone-of-the-wrong-kind",
                                         "hero-zones-tracker-target-of-the-wrong-kind",
                                         "hero-zones-tracker-candidates-past-the-file",
                                         "hero-zones-tracker-delay-not-a-number",
                                         "hero-zones-separation-zones-past-the-file",
                                         "hero-zones-pass-zone-of-the-wrong-kind"};
    for (int fault = kHonestHeroZones; fault <= kPassZoneOfTheWrongKind; ++fault)
        write(heroZoneSeeds[fault], HeroZonesLevel(HeroZoneFault(fault)).Build(), {});
    const std::vector<uint8_t> heroZones = HeroZonesLevel(kHonestHeroZones).Build();
    write("hero-zones-cut", Cut(heroZones, heroZones.size() - 40), {});
    const char* const twisterSeeds[] = {"hero-twister",
                                        "hero-twister-without-levels",
                                        "hero-twister-windows-short-of-the-levels",
                                        "hero-twister-windows-past-the-file",
                                        "hero-twister-release-at-the-low-height",
                                        "hero-twister-node-of-the-wrong-kind"};
    for (int fault = kHonestTwister; fault <= kTwisterNodeOfTheWrongKind; ++fault)
        write(twisterSeeds[fault], TwisterLevel(TwisterFault(fault)).Build(), {});
    const std::vector<uint8_t> twister = TwisterLevel(kHonestTwister).Build();
    // Cut inside the twister's record.
    write("hero-twister-cut", Cut(twister, twister.size() - 200), {});
    const char* const memorySeeds[] = {"script-memory", "script-memory-key-count-past-the-file",
                                       "script-memory-period-zero"};
    for (int fault = kHonestScriptMemory; fault <= kTimeCounterPeriodZero; ++fault)
        write(memorySeeds[fault], ScriptMemoryLevel(ScriptMemoryFault(fault)).Build(), {});
    const std::vector<uint8_t> memory = ScriptMemoryLevel(kHonestScriptMemory).Build();
    write("script-memory-cut", Cut(memory, memory.size() - 30), {});
    const char* const enemySeeds[] = {"enemies",
                                      "enemies-visual-set-count-lies",
                                      "enemies-component-of-the-wrong-kind",
                                      "enemies-volume-group-past-the-volumes",
                                      "enemies-attacks-past-the-file",
                                      "enemies-group-hook-of-the-wrong-kind",
                                      "enemies-group-records-past-the-file",
                                      "enemies-zone-mode-past-the-modes",
                                      "enemies-zone-component-of-the-wrong-kind",
                                      "enemies-zone-squads-past-the-file",
                                      "enemies-parts-past-the-file",
                                      "enemies-move-value-not-a-number"};
    for (int fault = kHonestEnemies; fault <= kEnemyMoveValueNotANumber; ++fault)
        write(enemySeeds[fault], EnemiesLevel(EnemyFault(fault)).level, {});
    const Files enemies = EnemiesLevel(kHonestEnemies);
    write("enemies-with-sector", enemies.level, enemies.sector);
    for (int fault : {kHonestEnemies, kEnemyCpntOfTheWrongKind, kFightZoneComponentOfTheWrongKind}) {
        const Files inPlay = EnemiesLevel(EnemyFault(fault), true);
        const std::string name = std::string("enemies-in-play") + (fault == kHonestEnemies ? "" : enemySeeds[fault] + 7);
        write(name, inPlay.level, {});
        write(name + "-with-sector", inPlay.level, inPlay.sector);
    }
    // Cut inside the movement record, a volume, the zone's component, the tuning, the base
    // parameters, the fight zone, the enemy group and both hooks.
    for (size_t cut : {size_t{20}, size_t{260}, size_t{700}, size_t{1000}, size_t{1400}, size_t{1600}, size_t{1900},
                       size_t{2150}, size_t{2350}})
        if (cut < enemies.level.size())
            write("enemies-cut-" + std::to_string(cut) + "-short", Cut(enemies.level, enemies.level.size() - cut), {});
    return ok;
}
