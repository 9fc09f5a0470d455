#pragma once
// Records of the game's structure classes and game elements, byte by byte from their
// documented layouts: the definition part (load kind 7, or kind 1 for the structure) and
// the part a level file adds (kind 0). References are written as given, so they suit a
// table resolver (indexes into its table).
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "writers/core/BeaconWords.h"
#include "writers/platform/ByteWriter.h"
#include "writers/core/GameStructureRecords.h"

namespace testdata {

inline void WriteRefs(ByteWriter& out, const std::vector<int32_t>& refs) {
    out.U32(static_cast<uint32_t>(refs.size()));
    for (int32_t ref : refs) out.Ref(ref);
}

inline void WriteBeacon(ByteWriter& out, const BeaconWords& words) {
    for (uint16_t w : words) out.U16(w);
}

// The definition every identified object starts with: a skipped block of no bytes and the
// flag word.
inline void WriteIdentified(ByteWriter& out, uint32_t flags) { out.I16(0).U32(flags); }

// ---- game elements

// The link, the starting bird count and the birds' starting states (their count is
// written as stateCount when given).
inline Record BirdZoneDefinition(uint32_t flags, int32_t link, int32_t initial, std::vector<uint8_t> states,
                                 std::optional<uint32_t> stateCount = std::nullopt) {
    return [=](ByteWriter& out) {
        WriteIdentified(out, flags);
        out.Ref(link).I32(initial);
        out.U32(stateCount ? *stateCount : static_cast<uint32_t>(states.size()));
        out.Raw(states);
    };
}
inline Record BirdZoneBeacons(std::vector<BeaconWords> beacons, std::optional<uint32_t> count = std::nullopt) {
    return [=](ByteWriter& out) {
        out.U32(count ? *count : static_cast<uint32_t>(beacons.size()));
        for (const BeaconWords& b : beacons) WriteBeacon(out, b);
    };
}

inline Record BirdClusterDefinition(uint32_t flags, std::vector<int32_t> zones, int32_t first = kNoRef,
                                   int32_t second = kNoRef, int32_t third = kNoRef) {
    return [=](ByteWriter& out) {
        WriteIdentified(out, flags);
        WriteRefs(out, zones);
        out.Ref(first).Ref(second).Ref(third);
    };
}
inline Record BirdClusterEntries(std::vector<int32_t> onAllFreed, std::vector<int32_t> onSecond,
                                 std::vector<int32_t> zones, int32_t cageGroup) {
    return [=](ByteWriter& out) {
        WriteRefs(out, onAllFreed);
        WriteRefs(out, onSecond);
        WriteRefs(out, zones);
        out.Ref(cageGroup);
    };
}

// A pick-up item's definition is the link alone.
inline Record PickUpItemDefinition(uint32_t flags, int32_t link) {
    return [=](ByteWriter& out) {
        WriteIdentified(out, flags);
        out.Ref(link);
    };
}
inline Record PickUpItemEntries(BeaconWords beacon, std::vector<int32_t> onTaken) {
    return [=](ByteWriter& out) {
        WriteBeacon(out, beacon);
        WriteRefs(out, onTaken);
    };
}

// ---- structure classes

struct ItemLists {
    std::vector<int32_t> list1, list2, list3;
};

// The engine's game-file record (game manager, starting state, levels, states), then the
// clusters, the three item lists and the flagged spawn points.
struct Y6StructureDef {
    int32_t gameManager = kNoRef, startingState = kNoRef;
    std::vector<int32_t> levels, states;
    std::vector<int32_t> clusters;
    ItemLists items;
    std::vector<int32_t> flaggedSpawnPoints;
    std::optional<uint32_t> clusterCount;  // written instead of the real count
};
inline Record Y6StructureGameRecord(Y6StructureDef def) {
    return [=](ByteWriter& out) {
        out.Ref(def.gameManager).Ref(def.startingState);
        WriteRefs(out, def.levels);
        WriteRefs(out, def.states);
        out.U32(def.clusterCount ? *def.clusterCount : static_cast<uint32_t>(def.clusters.size()));
        for (int32_t ref : def.clusters) out.Ref(ref);
        WriteRefs(out, def.items.list1);
        WriteRefs(out, def.items.list2);
        WriteRefs(out, def.items.list3);
        WriteRefs(out, def.flaggedSpawnPoints);
    };
}
// The engine's level record (levels, states, module links: none here), then the clusters
// and items the level appends.
inline Record Y6StructureLevelRecord(std::vector<int32_t> clusters, ItemLists items) {
    return [=](ByteWriter& out) {
        WriteRefs(out, {});
        WriteRefs(out, {});
        WriteRefs(out, {});
        WriteRefs(out, clusters);
        WriteRefs(out, items.list1);
        WriteRefs(out, items.list2);
        WriteRefs(out, items.list3);
    };
}

struct Y6GameLevelDef {
    uint32_t flags = 1;
    int32_t structure = kNoRef;
    int32_t number = 1;
    Id levelId;
    std::vector<int32_t> zones;
    ItemLists items;
    std::optional<uint32_t> item1Count;  // written instead of the real count
    int32_t loadingVideo = kNoRef;        // the linked object
};
// The engine's definition (structure, number, level identifier, no modules, spawn points,
// videos or sequences, the loading video as the linked object), then the zones and item lists.
inline Record Y6GameLevelDefinition(Y6GameLevelDef def) {
    return [=](ByteWriter& out) {
        WriteIdentified(out, def.flags);
        out.Ref(def.structure).I32(def.number).IdWords(def.levelId);
        for (int i = 0; i < 4; ++i) WriteRefs(out, {});
        out.Ref(def.loadingVideo);
        WriteRefs(out, def.zones);
        out.U32(def.item1Count ? *def.item1Count : static_cast<uint32_t>(def.items.list1.size()));
        for (int32_t ref : def.items.list1) out.Ref(ref);
        WriteRefs(out, def.items.list2);
        WriteRefs(out, def.items.list3);
    };
}
// The engine's level part (no modules, spawn points, videos, sequences, no intro), then
// the zones and items the level appends.
inline Record Y6GameLevelEntries(std::vector<int32_t> zones, ItemLists items) {
    return [=](ByteWriter& out) {
        for (int i = 0; i < 4; ++i) WriteRefs(out, {});
        out.Ref(kNoRef);
        WriteRefs(out, zones);
        WriteRefs(out, items.list1);
        WriteRefs(out, items.list2);
        WriteRefs(out, items.list3);
    };
}

// The engine's module definition (level, scored byte), then the cluster.
inline Record Y6ModuleDefinition(uint32_t flags, int32_t level, uint8_t scored, int32_t cluster) {
    return [=](ByteWriter& out) {
        WriteIdentified(out, flags);
        out.Ref(level).U8(scored).Ref(cluster);
    };
}

// The engine's spawn-point definition (level, sector, linked object), then the flag byte.
// linked: the spawn point's linked object (the sample names its spawn points by it).
inline Record Y6SpawnPointDefinition(uint32_t flags, int32_t level, int32_t sector, uint8_t flagged,
                                     int32_t linked = kNoRef) {
    return [=](ByteWriter& out) {
        WriteIdentified(out, flags);
        out.Ref(level).I32(sector).Ref(linked).U8(flagged);
    };
}

struct HeroStartValues {
    uint8_t a = 0, b = 0;
    int32_t value = 0;
    uint8_t c = 0;
};
struct Y6SpawnPointLevel {
    BeaconWords beacon = kNoBeacon;
    std::array<BeaconWords, 3> heroBeacons = {kNoBeacon, kNoBeacon, kNoBeacon};
    std::vector<HeroStartValues> starts;  // by hero; the record holds them last first
    std::optional<uint8_t> startCount;    // written instead of the real count
    int32_t cameraTarget = kNoRef;
    uint8_t extra = 0;
};
// The engine's level part (its beacon, no effect, no events), then the game's.
inline Record Y6SpawnPointEntries(Y6SpawnPointLevel def) {
    return [=](ByteWriter& out) {
        WriteBeacon(out, def.beacon);
        out.Ref(kNoRef);
        WriteRefs(out, {});
        for (const BeaconWords& b : def.heroBeacons) WriteBeacon(out, b);
        out.U8(def.startCount ? *def.startCount : static_cast<uint8_t>(def.starts.size()));
        for (size_t i = def.starts.size(); i-- > 0;)
            out.U8(def.starts[i].a).U8(def.starts[i].b).I32(def.starts[i].value).U8(def.starts[i].c);
        out.Ref(def.cameraTarget).U8(def.extra);
    };
}

}  // namespace testdata
