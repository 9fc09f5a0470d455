#pragma once
// Records of the engine's own classes, as the data files carry them.
#include <string>
#include <utility>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct BoxSpec {
    float maxX, maxY, maxZ, minX, minY, minZ;
    static BoxSpec Around(float x, float y, float z, float half) {
        return BoxSpec{x + half, y + half, z + half, x - half, y - half, z - half};
    }
};

inline void WriteBox(ByteWriter& out, const BoxSpec& b) { out.Box(b.maxX, b.maxY, b.maxZ, b.minX, b.minY, b.minZ); }

// An event list: a count and that many references.
inline void WriteEventList(ByteWriter& out, const std::vector<int32_t>& refs) {
    out.U32(static_cast<uint32_t>(refs.size()));
    for (int32_t r : refs) out.Ref(r);
}

struct LevelSpec {
    int32_t synchroRef = kNoRef;
    std::vector<int32_t> sectorRefs;
    int32_t startSector = 0;
    uint8_t firstSectorFile = 1;
    uint32_t value = 0;
    Id levelId;
};
Record LevelRecord(LevelSpec spec);

struct SectorSpec {
    std::vector<int32_t> loadedEvents, activatedEvents;
    int32_t sceneRoot = kNoRef;
    int16_t index = 0;
    uint16_t flags = 0;
    std::vector<int32_t> zones;
    int32_t ref1 = kNoRef, ref2 = kNoRef;
    int32_t firstKluster = kNoRef;
    BoxSpec box{0, 0, 0, 0, 0, 0};
    int32_t ref3 = kNoRef;
};
Record SectorRecord(SectorSpec spec);

Record SasRecord(int32_t firstTarget, int32_t secondTarget, BoxSpec firstBox, BoxSpec secondBox);

Record MeshKlusterRecord(BoxSpec box, std::vector<int32_t> first, std::vector<int32_t> second,
                         std::vector<int32_t> third, int32_t next);

// The service manager's record in a level file: the services in update order.
Record ServiceListRecord(std::vector<int32_t> serviceRefs);
// The services such a record lists (none for an empty record).
std::vector<int32_t> ServiceListRefs(const Record& record);

// The common record of an identified object (no definition, a flag word).
Record IdentifiedRecord(uint32_t flags);

struct LocGameSpec {
    std::vector<std::pair<int32_t, uint32_t>> variables;  // value, name hash
    std::vector<int32_t> textRefs;
    std::vector<std::pair<uint32_t, int32_t>> identified;  // identifier, text reference
};
Record LocManagerGameRecord(LocGameSpec spec);

// Strings are written with their terminating 0 unit; an empty optional means no string.
struct LocLanguageSpec {
    std::vector<int32_t> languageNumbers;
    std::vector<int32_t> mediaLanguages;
    std::vector<std::u16string> texts;
    std::vector<std::pair<uint32_t, std::u16string>> identified;
};
Record LocManagerLanguageRecord(LocLanguageSpec spec);

}  // namespace testdata
