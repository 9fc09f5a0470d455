#pragma once
// Level records that put beacons into a level: the beacon service's record (its kinds and
// one record per sector) and beacon containers holding sets of given kinds with beacons at
// given positions. References are written as given, so they suit a test's table resolver
// (indexes) as well as a level file (RefOf).
//
//   BeaconSetSpec coins = BeaconSet(kCoinKind, {BeaconAt(1, 0, 2), BeaconAt(3, 0, 4)});
//   BeaconKlusterSpec box = BeaconKluster({0, 0, 0}, 10.0f, {coins});   // coins at kind-map index 0
//   BeaconServiceSpec service;
//   service.kinds = {{kCoinKind, 0, true, handlerRef}};
//   service.sectors = {BeaconSectorFor({box}, {klusterRef})};
//   ... ServiceRecord(service), BeaconKlusterRecord(box)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "writers/platform/ByteWriter.h"
#include "writers/gameplay/LifeRecords.h"

namespace testdata {

// One beacon record: three coordinates in tenths of a unit, an angle byte and a type
// byte; written padded with zeros to the set's record size.
struct BeaconSpec {
    int16_t x = 0, y = 0, z = 0;
    uint8_t angle = 0;
    uint8_t type = 0;
};

inline BeaconSpec BeaconAt(float a_fX, float a_fY, float a_fZ, uint8_t a_ui8Angle = 0, uint8_t a_ui8Type = 0) {
    auto tenths = [](float f) { return static_cast<int16_t>(std::lround(f * 10.0f)); };
    return {tenths(a_fX), tenths(a_fY), tenths(a_fZ), a_ui8Angle, a_ui8Type};
}

// One set of a container. The sector, container index and kind-map index are the first
// three words of its beacons' handles; BeaconKluster fills the kind-map index from the
// set's slot when it is left unset.
struct BeaconSetSpec {
    uint8_t kind = 0;
    std::vector<BeaconSpec> beacons;
    uint8_t recordSize = 8;
    uint8_t bitsPerBeacon = 1;
    uint16_t sector = 0;
    uint16_t container = 0;
    std::optional<uint16_t> kindMapIndex;
    uint16_t firstStateBit = 0;
    int32_t handler = kNoRef;       // receives 0x1001 to read the records
    std::optional<uint32_t> count;  // written instead of the real count
};

inline BeaconSetSpec BeaconSet(uint8_t a_ui8Kind, std::vector<BeaconSpec> a_Beacons, int32_t a_i32Handler = kNoRef) {
    BeaconSetSpec spec;
    spec.kind = a_ui8Kind;
    spec.beacons = std::move(a_Beacons);
    spec.handler = a_i32Handler;
    return spec;
}

// A container: bounding sphere and its sets by kind-map index (nullopt = no set there).
struct BeaconKlusterSpec {
    int32_t next = kNoRef;
    std::array<float, 3> centre{0.0f, 0.0f, 0.0f};
    float radius = 1.0f;
    uint32_t value = 0;
    uint16_t value16 = 0;
    std::vector<std::optional<BeaconSetSpec>> slots;
    std::optional<uint16_t> slotCount;  // written instead of the real number of slots

    uint32_t SetRecords() const { return static_cast<uint32_t>(slots.size()); }
    uint32_t DataBytes() const {
        uint32_t n = 0;
        for (const auto& slot : slots)
            if (slot) n += static_cast<uint32_t>(slot->beacons.size()) * slot->recordSize;
        return n;
    }
};

// The sets go to kind-map indexes 0, 1, 2... in order; the container and sector words of
// their handles are set here.
inline BeaconKlusterSpec BeaconKluster(std::array<float, 3> a_Centre, float a_fRadius, std::vector<BeaconSetSpec> a_Sets,
                                       uint16_t a_ui16Sector = 0, uint16_t a_ui16Container = 0) {
    BeaconKlusterSpec spec;
    spec.centre = a_Centre;
    spec.radius = a_fRadius;
    for (auto& set : a_Sets) {
        set.sector = a_ui16Sector;
        set.container = a_ui16Container;
        spec.slots.emplace_back(std::move(set));
    }
    return spec;
}

inline Record BeaconKlusterRecord(BeaconKlusterSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.Ref(a_Spec.next);
        out.F32(a_Spec.centre[0]).F32(a_Spec.centre[1]).F32(a_Spec.centre[2]).F32(a_Spec.radius).U32(a_Spec.value);
        out.U16(a_Spec.slotCount ? *a_Spec.slotCount : static_cast<uint16_t>(a_Spec.slots.size())).U16(a_Spec.value16);
        for (size_t i = 0; i < a_Spec.slots.size(); ++i) {
            if (!a_Spec.slots[i]) {
                out.U8(0);
                continue;
            }
            const BeaconSetSpec& set = *a_Spec.slots[i];
            const uint32_t count = set.count ? *set.count : static_cast<uint32_t>(set.beacons.size());
            out.U8(1).U32(count).U8(set.recordSize).U8(set.bitsPerBeacon).U8(set.kind);
            out.U16(set.sector).U16(set.container).U16(set.kindMapIndex ? *set.kindMapIndex : static_cast<uint16_t>(i));
            out.U16(set.firstStateBit);
            if (!count) continue;
            out.Ref(set.handler).U32(0);
            for (const BeaconSpec& b : set.beacons) {
                size_t start = out.Size();
                out.I16(b.x).I16(b.y).I16(b.z).U8(b.angle).U8(b.type);
                while (out.Size() - start < set.recordSize) out.U8(0);
                out.bytes.resize(start + set.recordSize);
            }
        }
    };
}

// One kind of the service's table.
struct BeaconKindSpec {
    uint8_t kind = 0;
    uint8_t kindMapIndex = 0xFF;  // 0xFF: the kind has no sets
    bool keepStates = false;
    int32_t handler = kNoRef;
    uint8_t byte0 = 0, byte1 = 0, byte5 = 0;
};

// The service's record of one sector: arena sizes, initial state bits, containers.
struct BeaconSectorSpec {
    uint32_t setCount = 0;
    uint32_t mapBytes = 0;
    uint32_t dataBytes = 0;
    std::vector<bool> stateBits;
    std::vector<int32_t> containers;
    std::optional<uint32_t> stateBitCount;  // written instead of the real count
};

// A sector record sized for exactly these containers, with a_ui32StateBits clear bits.
inline BeaconSectorSpec BeaconSectorFor(const std::vector<BeaconKlusterSpec>& a_Klusters,
                                        std::vector<int32_t> a_ContainerRefs, uint32_t a_ui32StateBits = 0) {
    BeaconSectorSpec spec;
    for (const auto& kluster : a_Klusters) {
        spec.setCount += kluster.SetRecords();
        spec.mapBytes += kluster.SetRecords();
        spec.dataBytes += kluster.DataBytes();
    }
    spec.stateBits.assign(a_ui32StateBits, false);
    spec.containers = std::move(a_ContainerRefs);
    return spec;
}

struct BeaconServiceSpec {
    uint8_t cycleLength = 0;
    std::vector<BeaconKindSpec> kinds;
    std::vector<BeaconSectorSpec> sectors;  // by sector number
    std::optional<uint32_t> kindCount;      // written instead of the real counts
    std::optional<uint32_t> sectorCount;
};

inline Record BeaconServiceRecord(BeaconServiceSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U8(a_Spec.cycleLength);
        out.U32(a_Spec.kindCount ? *a_Spec.kindCount : static_cast<uint32_t>(a_Spec.kinds.size()));
        for (const BeaconKindSpec& kind : a_Spec.kinds)
            out.U8(kind.byte0).U8(kind.byte1).U8(kind.kindMapIndex).U8(kind.kind).U8(kind.keepStates ? 1 : 0)
                .U8(kind.byte5).Ref(kind.handler);
        out.U32(a_Spec.sectorCount ? *a_Spec.sectorCount : static_cast<uint32_t>(a_Spec.sectors.size()));
        // Last sector first.
        for (size_t i = a_Spec.sectors.size(); i-- > 0;) {
            const BeaconSectorSpec& sector = a_Spec.sectors[i];
            const uint32_t bits =
                sector.stateBitCount ? *sector.stateBitCount : static_cast<uint32_t>(sector.stateBits.size());
            out.U32(sector.setCount).U32(sector.mapBytes).U32(sector.dataBytes).U32(bits);
            if (!sector.stateBits.empty()) {
                std::vector<uint8_t> packed((sector.stateBits.size() + 7) / 8, 0);
                for (size_t b = 0; b < sector.stateBits.size(); ++b)
                    if (sector.stateBits[b]) packed[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
                out.Raw(packed);
            }
            out.U32(static_cast<uint32_t>(sector.containers.size()));
            for (int32_t ref : sector.containers) out.Ref(ref);
        }
    };
}

// An item hook: the hook record, then its value and its reference (its group).
inline Record ItemHookRecord(HookSpec a_Hook, uint32_t a_ui32Value, int32_t a_i32Ref) {
    return [=](ByteWriter& out) {
        HookRecord(a_Hook)(out);
        out.U32(a_ui32Value).Ref(a_i32Ref);
    };
}

// An item group (a group placing pooled item hooks on beacons): the group fields, then its
// own. The group record names no parent, bundle or lists unless given.
struct ItemGroupSpec {
    uint32_t flags = 0;
    int32_t activation = -1;  // the sector whose activation wakes the group; -1: none
    int32_t bundle = kNoRef;
    int32_t members = kNoRef;
    uint32_t itemKind = 0;
    std::vector<int32_t> items;  // the pool
    int32_t poolOwner = kNoRef;
    uint8_t rangeMode = 0;
    float range = 60.0f;
    uint8_t collectMode = 0;
    uint32_t itemCount = 20;
    uint8_t useHero = 0;
    std::optional<uint32_t> poolCount;  // written instead of the real count
};

inline Record ItemGroupRecord(ItemGroupSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(a_Spec.flags).I32(a_Spec.activation).Ref(kNoRef);                 // entity
        out.Ref(kNoRef).Ref(kNoRef).Ref(kNoRef).Ref(a_Spec.bundle).Ref(kNoRef).Ref(a_Spec.members);  // group
        out.U32(a_Spec.itemKind);
        out.U32(a_Spec.poolCount ? *a_Spec.poolCount : static_cast<uint32_t>(a_Spec.items.size())).Ref(a_Spec.poolOwner);
        for (int32_t ref : a_Spec.items) out.Ref(ref);
        out.U8(a_Spec.rangeMode).F32(a_Spec.range).U8(a_Spec.collectMode).U32(a_Spec.itemCount).U8(a_Spec.useHero);
    };
}

}  // namespace testdata
