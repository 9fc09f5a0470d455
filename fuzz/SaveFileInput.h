#pragma once
// Inputs of the save-file fuzzer. The first byte chooses what the rest is:
//   0, 1  a saved image read with kind 5 or 6;
//   3     the start of a save file, completed with zeros to the file's size, loaded by
//         the save flow (the blocks lie in the first 15 KB: mutations land there);
//   4     a save: a selection byte (SaveSelection), then the old file's bytes;
//   5     the beacon service's saved-game record (its kind-4 load): per sector of the
//         beacon level a flag byte, and after a flag of 1 a bit count and the kept bits;
//   6     beacon records handed to a set (message 0x1001): a set byte (among the sets
//         of kinds 5 and 39 in sector, container and slot order, modulo their
//         number), a 32-bit beacon count, a byte of beacons already passed (modulo the
//         set's count plus one), then the records;
//   7, 8  a player profile's profiles image (kind 5) or settings image (kind 6);
//   9     a game state's profiles image (kind 5), read into the state described below;
//   10    the game manager's settings image (kind 6): the language and the settings block;
//   other a whole save file loaded by the save flow.
// Images name the objects of the level below; the beacon inputs read the beacon level.
#include <cstdint>
#include <vector>

#include "core/saving/CKSaveFlow.h"
#include "writers/gameplay/BeaconRecords.h"
#include "writers/platform/ByteWriter.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"
#include "writers/game/ProfileRecords.h"
#include "support/core/TestClasses.h"

namespace fuzzinput {

enum ESaveInput : uint8_t {
    SAVE_INPUT_IMAGE5 = 0,
    SAVE_INPUT_IMAGE6 = 1,
    SAVE_INPUT_FILE = 2,
    SAVE_INPUT_FILE_START = 3,
    SAVE_INPUT_SAVE = 4,
    SAVE_INPUT_BEACON_STATES = 5,
    SAVE_INPUT_BEACON_RECORDS = 6,
    SAVE_INPUT_PROFILE5 = 7,
    SAVE_INPUT_PROFILE6 = 8,
    SAVE_INPUT_STATE5 = 9,
    SAVE_INPUT_SETTINGS6 = 10,
};

// The selection byte of a save input: which blocks and slot the save writes (the load
// that checks it reads the same), and what the old file is.
enum ESaveSelection : uint8_t {
    SELECT_FIRST = 1,
    SELECT_SECOND = 2,
    SELECT_SLOT_SHIFT = 2,  // bits 2 to 4: the slot, 5 to 7 none
    SELECT_SLOT_MASK = 7,
    SELECT_COMPLETE_OLD = 32,  // the old file is completed with zeros to the file's size
    SELECT_NO_OLD = 64,        // there is no old file: the save creates it
};

inline uint8_t SaveSelection(bool a_bFirst, bool a_bSecond, int a_iSlot, uint8_t a_ui8Old = 0) {
    uint8_t ui8Slot = (a_iSlot >= 0 && a_iSlot < CKSaveFlow::kSlotCount) ? static_cast<uint8_t>(a_iSlot) : 7;
    return static_cast<uint8_t>((a_bFirst ? SELECT_FIRST : 0) | (a_bSecond ? SELECT_SECOND : 0) |
                                (ui8Slot << SELECT_SLOT_SHIFT) | a_ui8Old);
}

constexpr uint32_t kImageClass = 2000;  // CTestRecord: a value and a reference
constexpr uint32_t kImageObjects = 3;

// The level whose objects the images name.
inline std::vector<uint8_t> SaveFuzzLevel() {
    using namespace testdata;
    LevelFileWriter level;
    level.Class(12, 5).Existing(1).records = {LevelRecord(LevelSpec{})};
    std::vector<Record> records;
    for (uint32_t i = 0; i < kImageObjects; ++i)
        records.push_back([=](ByteWriter& out) { WriteTestRecord(out, i, kNoRef); });
    level.Class(12, kImageClass).Created(kImageObjects, kImageObjects).records = records;
    return level.Build();
}

// An object list of the level's objects, each with a value and a reference to the next
// (or none, or the level itself, as a_ui32Seed varies them).
inline std::vector<uint8_t> SaveFuzzImage(uint32_t a_ui32Count, uint32_t a_ui32Seed = 0) {
    using namespace testdata;
    ByteWriter out;
    out.U32(a_ui32Count);
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        out.Ref(RefOf(12, kImageClass, (i + a_ui32Seed) % kImageObjects));
        size_t at = out.Size();
        out.U32(0);
        uint32_t ui32Pick = (i + a_ui32Seed) % 4;
        int32_t i32Ref = ui32Pick == 3   ? kNoRef
                         : ui32Pick == 2 ? RefOf(12, 5, 0)
                                         : RefOf(12, kImageClass, (i + 1 + a_ui32Seed) % kImageObjects);
        WriteTestRecord(out, 100 + i + a_ui32Seed * 16, i32Ref);
        out.PatchU32(at, static_cast<uint32_t>(out.Size()));
    }
    return out.bytes;
}

// What a save file holds.
struct SaveFileSpec {
    bool m_bNullId = false;
    uint8_t m_ui8FirstFlag = 1;
    uint8_t m_ui8SecondFlag = 1;
    uint32_t m_ui32FirstCount = 2;
    uint32_t m_ui32SecondCount = 1;
    uint32_t m_ui32Seed = 0;
    int m_iSlotPattern = 61;  // every n-th byte of the slot areas set; 0 leaves them zero
};

inline std::vector<uint8_t> SaveFuzzFile(const SaveFileSpec& a_Spec = {}) {
    std::vector<uint8_t> file(CKSaveFlow::kFileSize, 0);
    if (!a_Spec.m_bNullId) {
        const uint8_t id[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
        std::copy(id, id + 16, file.begin());
    }
    std::vector<uint8_t> first = SaveFuzzImage(a_Spec.m_ui32FirstCount, a_Spec.m_ui32Seed);
    std::vector<uint8_t> second = SaveFuzzImage(a_Spec.m_ui32SecondCount, a_Spec.m_ui32Seed + 1);
    file[CKSaveFlow::kFirstFlagOffset] = a_Spec.m_ui8FirstFlag;
    std::copy(first.begin(), first.end(), file.begin() + CKSaveFlow::kFirstBlockOffset);
    file[CKSaveFlow::kSecondFlagOffset] = a_Spec.m_ui8SecondFlag;
    std::copy(second.begin(), second.end(), file.begin() + CKSaveFlow::kSecondBlockOffset);
    if (a_Spec.m_iSlotPattern > 0)
        for (size_t i = CKSaveFlow::kFirstSlotOffset; i < file.size(); i += static_cast<size_t>(a_Spec.m_iSlotPattern))
            file[i] = static_cast<uint8_t>(i + a_Spec.m_ui32Seed);
    return file;
}

// The start of a file: its header and both blocks, without the slot areas.
inline std::vector<uint8_t> FileStart(const std::vector<uint8_t>& a_File) {
    size_t size = a_File.size() < static_cast<size_t>(CKSaveFlow::kFirstSlotOffset) ? a_File.size()
                                                                                     : CKSaveFlow::kFirstSlotOffset;
    return std::vector<uint8_t>(a_File.begin(), a_File.begin() + static_cast<long>(size));
}

inline std::vector<uint8_t> Tagged(uint8_t a_ui8Tag, const std::vector<uint8_t>& a_Bytes) {
    std::vector<uint8_t> out{a_ui8Tag};
    out.insert(out.end(), a_Bytes.begin(), a_Bytes.end());
    return out;
}

inline std::vector<uint8_t> SaveInput(uint8_t a_ui8Selection, const std::vector<uint8_t>& a_Old) {
    std::vector<uint8_t> out{SAVE_INPUT_SAVE, a_ui8Selection};
    out.insert(out.end(), a_Old.begin(), a_Old.end());
    return out;
}

// ---- the beacon level: three sectors, the first two keeping the states of their
// beacons. Its objects are named by their index in one table: the beacon service, the
// sectors, then the containers in sector order.
constexpr uint8_t kBeaconKinds[] = {5, 39, 7};  // kind-map indexes 0, 1, 2; the last keeps nothing
constexpr uint32_t kBeaconSectors = 3;
constexpr int32_t kBeaconServiceRef = 0;
constexpr int32_t kFirstSectorRef = 1;
constexpr int32_t kFirstContainerRef = kFirstSectorRef + kBeaconSectors;

inline bool BeaconSectorKeeps(uint32_t a_ui32Sector) { return a_ui32Sector < 2; }

// The containers of each sector; their sets have the service read their records (eight
// bytes a beacon for the kinds it knows), and their state bits follow each other in the
// sector.
inline std::vector<std::vector<testdata::BeaconKlusterSpec>> BeaconFuzzContainers() {
    using namespace testdata;
    struct SetShape {
        uint8_t slot, count, recordSize, bits;
    };
    const std::vector<std::vector<std::vector<SetShape>>> shapes = {
        {{{0, 3, 8, 1}, {1, 2, 8, 2}, {2, 2, 10, 1}}, {{0, 2, 8, 3}, {2, 1, 12, 1}}},
        {{{0, 5, 8, 1}, {1, 3, 8, 1}}},
        {{{0, 2, 8, 1}, {1, 1, 8, 2}}},
    };
    std::vector<std::vector<BeaconKlusterSpec>> out(kBeaconSectors);
    for (uint32_t s = 0; s < kBeaconSectors; ++s) {
        uint16_t firstBit = 0;
        for (size_t c = 0; c < shapes[s].size(); ++c) {
            BeaconKlusterSpec kluster;
            kluster.centre = {10.0f * static_cast<float>(s), 0.0f, 5.0f * static_cast<float>(c)};
            kluster.radius = 4.0f;
            kluster.slots.resize(3);
            for (const SetShape& shape : shapes[s][c]) {
                BeaconSetSpec set;
                set.kind = kBeaconKinds[shape.slot];
                for (uint8_t b = 0; b < shape.count; ++b)
                    set.beacons.push_back(BeaconAt(static_cast<float>(s * 10 + b), static_cast<float>(c),
                                                   static_cast<float>(shape.slot), b, static_cast<uint8_t>(b + 1)));
                set.recordSize = shape.recordSize;
                set.bitsPerBeacon = shape.bits;
                set.sector = static_cast<uint16_t>(s);
                set.container = static_cast<uint16_t>(c);
                set.firstStateBit = firstBit;
                set.handler = kBeaconServiceRef;
                firstBit = static_cast<uint16_t>(firstBit + shape.count * shape.bits);
                kluster.slots[shape.slot] = set;
            }
            out[s].push_back(kluster);
        }
    }
    return out;
}

// The state bits of a sector's sets, and of those whose kinds keep them.
inline uint32_t BeaconStateBits(uint32_t a_ui32Sector, bool a_bKeptOnly) {
    uint32_t n = 0;
    const auto containers = BeaconFuzzContainers();
    for (const auto& kluster : containers[a_ui32Sector])
        for (const auto& slot : kluster.slots)
            if (slot && (!a_bKeptOnly || slot->kind != kBeaconKinds[2]))
                n += static_cast<uint32_t>(slot->beacons.size()) * slot->bitsPerBeacon;
    return n;
}

// The service's level record: every container loads while sector 0 loads, so its arenas
// hold them all.
inline testdata::BeaconServiceSpec BeaconFuzzService() {
    using namespace testdata;
    BeaconServiceSpec service;
    for (uint8_t i = 0; i < 3; ++i) service.kinds.push_back({kBeaconKinds[i], i, i < 2, kNoRef});
    const auto containers = BeaconFuzzContainers();
    int32_t ref = kFirstContainerRef;
    for (uint32_t s = 0; s < kBeaconSectors; ++s) {
        std::vector<int32_t> refs;
        for (size_t c = 0; c < containers[s].size(); ++c) refs.push_back(ref++);
        BeaconSectorSpec sector = BeaconSectorFor({}, refs, BeaconStateBits(s, false));
        for (size_t b = 0; b < sector.stateBits.size(); ++b) sector.stateBits[b] = (b * 7 + s) % 3 == 0;
        service.sectors.push_back(sector);
        for (const auto& kluster : containers[s]) {
            service.sectors[0].setCount += kluster.SetRecords();
            service.sectors[0].mapBytes += kluster.SetRecords();
            service.sectors[0].dataBytes += kluster.DataBytes();
        }
    }
    return service;
}

// One sector of a beacon states record: absent (flag 0), or a count and the bytes that
// follow it (as many as the count asks, unless given).
struct BeaconStatesSector {
    uint8_t m_ui8Flag = 1;
    uint32_t m_ui32Bits = 0;
    std::vector<uint8_t> m_Bytes;
};

inline BeaconStatesSector AbsentBeaconStates(uint8_t a_ui8Flag = 0) {
    BeaconStatesSector sector;
    sector.m_ui8Flag = a_ui8Flag;
    return sector;
}

inline std::vector<uint8_t> BeaconStatesRecord(const std::vector<BeaconStatesSector>& a_Sectors) {
    testdata::ByteWriter out;
    for (const BeaconStatesSector& sector : a_Sectors) {
        out.U8(sector.m_ui8Flag);
        if (sector.m_ui8Flag != 1) continue;
        out.U32(sector.m_ui32Bits);
        out.Raw(sector.m_Bytes);
    }
    return out.bytes;
}

// A sector's kept bits in a pattern of a_ui32Seed, the bytes just holding them.
inline BeaconStatesSector KeptBeaconStates(uint32_t a_ui32Bits, uint32_t a_ui32Seed) {
    BeaconStatesSector sector;
    sector.m_ui32Bits = a_ui32Bits;
    for (uint32_t i = 0; i < (a_ui32Bits + 7) / 8; ++i) sector.m_Bytes.push_back(static_cast<uint8_t>(i * 37 + a_ui32Seed));
    return sector;
}

inline std::vector<uint8_t> BeaconRecordsInput(uint8_t a_ui8Set, uint32_t a_ui32Count, uint8_t a_ui8Passed,
                                               const std::vector<uint8_t>& a_Records) {
    testdata::ByteWriter out;
    out.U8(SAVE_INPUT_BEACON_RECORDS).U8(a_ui8Set).U32(a_ui32Count).U8(a_ui8Passed).Raw(a_Records);
    return out.bytes;
}

// ---- the game state that state images are read into: one level in its first engine
// list, bird zones of these bird counts, and item lists of these lengths.
constexpr uint32_t kStateZoneBirds[] = {3, 0, 5};
constexpr uint32_t kStateItems[] = {1, 1, 2};

inline std::vector<uint8_t> StateFuzzImage(uint32_t a_ui32Seed) {
    testdata::StateImageSpec image;
    image.base[0] = {static_cast<uint8_t>(a_ui32Seed & 1)};
    for (uint32_t z = 0; z < std::size(kStateZoneBirds); ++z) {
        std::vector<uint8_t> states;
        for (uint32_t b = 0; b < kStateZoneBirds[z]; ++b) states.push_back(static_cast<uint8_t>(a_ui32Seed + b));
        image.zones.push_back({static_cast<int32_t>(kStateZoneBirds[z] - a_ui32Seed % 2), states});
    }
    for (uint32_t l = 0; l < std::size(kStateItems); ++l)
        image.items[l].assign(kStateItems[l], static_cast<uint8_t>((a_ui32Seed + l) & 1));
    return testdata::StateImage(image);
}

}  // namespace fuzzinput
