#pragma once
// Records of the game structure's classes as the game file (kind 1, with the definition
// of kind 7) and level files (kind 0) carry them. References are written by identifier; a
// null identifier writes the null reference.
#include <array>
#include <utility>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

constexpr uint32_t kGameLevelIndex = 353;
constexpr uint32_t kModuleIndex = 205;
constexpr uint32_t kSekensIndex = 321;
constexpr uint32_t kVideoIndex = 111;
constexpr uint32_t kSpawnPointIndex = 198;
constexpr uint32_t kGameStateIndex = 203;

// -3 and the identifier, or -1 for the null identifier.
void WriteIdRef(ByteWriter& out, const Id& id);
void WriteIdRefs(ByteWriter& out, const std::vector<Id>& ids);
// One record made of several, one after the other.
Record Chain(std::vector<Record> parts);

Record StructureGameRecord(Id gameManager, Id startingState, std::vector<Id> levels, std::vector<Id> states);
Record StructureLevelRecord(std::vector<Id> levels, std::vector<Id> states, std::vector<Id> links);

struct GameLevelSpec {
    uint32_t flags = 1;
    Id structure;
    int32_t number = -1;
    Id levelId;
    std::vector<Id> modules, spawnPoints, videos, sequences;
    Id linked;
};
Record GameLevelDefinition(GameLevelSpec spec);
Record GameLevelEntries(std::vector<Id> modules, std::vector<Id> spawnPoints, std::vector<Id> videos,
                        std::vector<Id> sequences, Id intro = {});

struct MarkerSpec {
    Id target;
    uint32_t kind, notDone, done;
};
Record ModuleDefinition(uint32_t flags, Id level, uint8_t scored);
// Markers in index order; the record holds them last first.
Record ModuleMarkers(std::vector<MarkerSpec> markers);

Record SekensDefinition(uint32_t flags, Id level);
Record SekensEntries(Id sequence);
Record VideoDefinition(uint32_t flags, Id video, Id level, int32_t value);
Record SpawnPointDefinition(uint32_t flags, Id level, int32_t sector, Id linked = {});
Record SpawnPointEntries(std::array<uint16_t, 4> beacon, Id effect, std::vector<Id> events);

using StateEntries = std::vector<std::pair<Id, uint8_t>>;
Record GameStateDefinition(uint32_t flags, Id structure, Id spawnPoint, std::array<StateEntries, 4> lists,
                           Id linked = {});
// Entries of a level file, each with the absolute end offset of its record. An end
// offset in endOverride replaces the first entry's own.
Record GameStateEntries(std::array<StateEntries, 4> lists, int64_t endOverride = -1);

}  // namespace testdata
