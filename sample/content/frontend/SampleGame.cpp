/*
 * Writes the sample game's progression into the game file and into level files. The two must agree
 * on instance numbers, which Ref uses, and on identifiers, by which a level file names objects
 * that the game file created. LevelInstance and the identifier functions are the one source of
 * both, so AddSampleGameProgress has to push its records in the order they assume. The manager's
 * spec is built apart and refers to the same instances.
 */
#include "sample/content/frontend/SampleGame.h"

#include "core/structure/CKGameState.h"
#include "game/GameClassIds.h"
#include "game/menus/CKY6MenuMain_PC.h"
#include "writers/game/ProfileRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "writers/game/Y6StructureRecords.h"
#include "sample/content/level/LevelClassRefs.h"

namespace testdata {

namespace {

// Identifiers of the created objects, so that the level files can name them.
Id GameLevelId(int a_iLevel) { return Id{{0x474C5600u + static_cast<uint32_t>(a_iLevel), 0x5A4D, 0, 1}}; }
// Also takes kStartState, 7, so the start state's identifier follows directly on those of the
// profiles 0 to 6.
Id StateId(int a_iProfile) { return Id{{0x53544100u + static_cast<uint32_t>(a_iProfile), 0x5A4D, 0, 1}}; }

// Defined by the game file.
constexpr uint32_t kGameFileFlags = 1;
// The game state after the profiles' own: where a new game starts.
constexpr uint32_t kStartState = kSampleProfiles;

// The instance of a game level (and of its spawn point): the front end is made last.
uint32_t LevelInstance(int a_iLevel) {
    // Level 1 is instance 0, level 2 instance 1 and the front end, level 0, instance 2. Levels 1
    // and 2 thus keep their numbers with or without a front end.
    return a_iLevel == 0 ? uint32_t(kSampleGameLevels) : static_cast<uint32_t>(a_iLevel - 1);
}

}  // namespace

Id SampleSpawnPointId(int a_iLevel) { return Id{{0x53505400u + static_cast<uint32_t>(a_iLevel), 0x5A4D, 0, 1}}; }

GameManagerGameSpec SampleGameManagerSpec(bool a_bFrontEnd) {
    GameManagerGameSpec spec = GameManagerGameSpec::StartingAt(a_bFrontEnd ? 0 : 1);
    // AddSampleGameProgress must be given the same a_bFrontEnd, as it creates instance 2 only
    // then.
    if (a_bFrontEnd) spec.frontEndLevel = Ref(class_ids::CKY6GameLevel, LevelInstance(0));
    // Current, the five slots, spare.
    for (int i = 0; i < kSampleProfiles; ++i)
        spec.profiles[static_cast<size_t>(i)] = Ref(class_ids::CKY6Player, static_cast<uint32_t>(i));
    // A new game starts from the game's start state.
    spec.gameStates = {Ref(class_ids::CKY6GameState, kStartState)};
    return spec;
}

void AddSampleGameProgress(GameFileWriter& a_Game, bool a_bFrontEnd, const std::vector<int32_t>& a_LevelNames) {
    const int32_t structure = Ref(class_ids::CKY6GameStructure, 0);

    // The order of creation, which has to give the instances of LevelInstance: 1, 2, 0 become
    // instances 0, 1, 2. With the front end first, the references to all three would name the
    // wrong level.
    std::vector<int> numbers;
    for (int n = 1; n <= kSampleGameLevels; ++n) numbers.push_back(n);
    if (a_bFrontEnd) numbers.push_back(0);
    std::vector<Id> levelIds, spawnIds;
    std::vector<Record> levels, spawns;
    for (int n : numbers) {
        // A level and its spawn point have the same instance number, so each can refer to the
        // other before either is created.
        const int32_t spawn = Ref(class_ids::CKY6GameSpawnPoint, LevelInstance(n));
        const Id levelFileId = SampleLevelId(n);
        levelIds.push_back(GameLevelId(n));
        spawnIds.push_back(SampleSpawnPointId(n));
        // The engine's definition (structure, number, level file, modules, spawn points,
        // videos, sequences, linked object), then the game's zones and item lists.
        levels.push_back([=](ByteWriter& out) {
            WriteIdentified(out, kGameFileFlags);
            out.Ref(structure).I32(n).IdWords(levelFileId);
            WriteRefs(out, {});
            WriteRefs(out, {spawn});
            WriteRefs(out, {});
            WriteRefs(out, {});
            out.Ref(kNoRef);
            WriteRefs(out, {});
            for (int list = 0; list < 3; ++list) WriteRefs(out, {});
        });
        // Indexed by level number, so entry 0 is the front end's; a level past the end of the
        // list, as with the empty default, gets no name.
        const int32_t name = size_t(n) < a_LevelNames.size() ? a_LevelNames[size_t(n)] : kNoRef;
        spawns.push_back(
            Y6SpawnPointDefinition(kGameFileFlags, Ref(class_ids::CKY6GameLevel, LevelInstance(n)), 0, 0, name));
    }
    a_Game.Created(class_ids::CKY6GameLevel.Id(), levelIds, levels);
    a_Game.Created(class_ids::CKY6GameSpawnPoint.Id(), spawnIds, spawns);

    // One game state per profile, which keeps the spawn point reached, then the start state.
    std::vector<Id> stateIds;
    std::vector<Record> states;
    for (int i = 0; i < kSampleProfiles; ++i) {
        stateIds.push_back(StateId(i));
        StateDefinitionSpec state;
        // The profiles' states save a spawn point but are given none here; the start state below
        // is the reverse.
        state.flags = kGameFileFlags | CKGameState::kSavesSpawnPointBit;
        state.structure = structure;
        const std::vector<uint8_t> bytes = StateDefinition(state);
        states.push_back([bytes](ByteWriter& out) { out.Raw(bytes); });
    }
    StateDefinitionSpec start;
    start.flags = kGameFileFlags;
    start.structure = structure;
    start.spawnPoint = Ref(class_ids::CKY6GameSpawnPoint, LevelInstance(1));
    const std::vector<uint8_t> startBytes = StateDefinition(start);
    // Comes after the seven profile states to become instance 7, which SampleGameManagerSpec
    // refers to as kStartState.
    stateIds.push_back(StateId(int(kStartState)));
    states.push_back([startBytes](ByteWriter& out) { out.Raw(startBytes); });
    a_Game.Created(class_ids::CKY6GameState.Id(), stateIds, states);

    Y6StructureDef def;
    // The front end is listed first although it was created last: the references run over
    // instances 2, 0, 1.
    if (a_bFrontEnd) def.levels.push_back(Ref(class_ids::CKY6GameLevel, LevelInstance(0)));
    for (int n = 1; n <= kSampleGameLevels; ++n) def.levels.push_back(Ref(class_ids::CKY6GameLevel, LevelInstance(n)));
    a_Game.Existing(class_ids::CKY6GameStructure.Id(), 1, {Y6StructureGameRecord(def)});

    // Each profile's game state, and no spawn flags.
    std::vector<Record> profiles;
    for (int i = 0; i < kSampleProfiles; ++i) {
        const int32_t state = Ref(class_ids::CKY6GameState, static_cast<uint32_t>(i));
        profiles.push_back([state](ByteWriter& out) { out.Ref(state).U16(0); });
    }
    a_Game.Existing(class_ids::CKY6Player.Id(), kSampleProfiles, profiles);
}

void AddSampleLevelProgress(LevelFileWriter& a_Level, int a_iLevel, bool a_bInterface) {
    GameManagerLevelSpec manager;
    if (a_bInterface) manager.menus[CKY6MenuMain_PC::kMenuId] = Ref(class_ids::CKY6MenuMain_PC, 0);
    AddSampleLevelProgress(a_Level, a_iLevel, manager);
}

void AddSampleLevelProgress(LevelFileWriter& a_Level, int a_iLevel, const GameManagerLevelSpec& manager) {
    a_Level.Class(class_ids::CKY6GameManager.m_ui16Category, class_ids::CKY6GameManager.m_ui16ClassIndex)
        .Existing(1)
        .records = {GameManagerLevelRecord(manager)};
    // Fills the entry of one object that is found by its identifier; the lists of identifiers and
    // records run in step. The identifiers come from the functions the game file uses, which is
    // what joins the two parts of an object.
    auto identified = [&](const CKClassIdentity& a_Class, const Id& a_Id, Record a_Record) {
        auto& entry = a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
        entry.create = 1;
        entry.identified = 1;
        entry.L = 1;
        entry.idListIds = {a_Id};
        entry.idRecords = {a_Record};
    };
    identified(class_ids::CKY6GameLevel, GameLevelId(a_iLevel), Y6GameLevelEntries({}, {}));
    identified(class_ids::CKY6GameSpawnPoint, SampleSpawnPointId(a_iLevel), Y6SpawnPointEntries({}));
}

}  // namespace testdata
