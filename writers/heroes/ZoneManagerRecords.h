#pragma once
// Level records (kind 0) of the heroes' zone hooks: the tracker, the separation manager
// and the pass manager. The tracker's lists (candidates, filters, targets) are given in
// their array order and written last entry first, as the tracker reads them. Counts may
// be set to lie (written instead of the real ones when not negative), to build damaged
// records.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct TrackerCandidateSpec {
    int32_t target = kNoRef;
    uint32_t mask = 0x7;  // bits 0-2 the heroes it allows; bit 3 go-to order, else bit 4 target order
};

struct TrackerFilterSpec {
    uint32_t kind = 4;     // 0 first leader, 1 the hero, 2 camera position, 3 camera view, 4 none, 5 reference
    uint32_t subKind = 0;  // distances: 0 below, 1 nearest, 2 above, 3 farthest; view: 0 seen, 1 unseen, 2/3 most/least ahead
    float value = 0.0f;
    int32_t reference = kNoRef;
};

struct TrackerSetSpec {
    uint8_t noTarget = 0;  // 0 end the follow order, 1 wait
    float repickDelay = 0.0f;
    std::vector<TrackerCandidateSpec> candidates;
    std::vector<TrackerFilterSpec> filters;
    int64_t candidateCount = -1, filterCount = -1;
};

struct TrackerTargetSpec {
    int32_t object = kNoRef;
    uint8_t blocked = 0;
};

struct TrackerSpec {
    HookSpec hook;
    uint8_t columns = 3;
    uint8_t rowsA = 0, rowsB = 0;
    // Row r, hero h at r x columns + h; written as given, whatever the rows and columns say.
    std::vector<int32_t> gridA, gridB;
    std::array<TrackerSetSpec, 6> sets;
    std::vector<TrackerTargetSpec> targets;
    int64_t targetCount = -1;
    // Stop the record after this many of the six sets (the rest, and the targets, left out).
    int setsWritten = 6;
};

inline Record TrackerRecord(TrackerSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.U8(a_Spec.columns).U8(a_Spec.rowsA).U8(a_Spec.rowsB);
        for (int32_t ref : a_Spec.gridA) out.Ref(ref);
        for (int32_t ref : a_Spec.gridB) out.Ref(ref);
        for (int k = 0; k < a_Spec.setsWritten && k < 6; ++k) {
            const TrackerSetSpec& set = a_Spec.sets[size_t(k)];
            out.U8(set.noTarget).F32(set.repickDelay);
            out.U32(CountOrReal(set.candidateCount, set.candidates.size()));
            for (auto it = set.candidates.rbegin(); it != set.candidates.rend(); ++it) out.Ref(it->target).U32(it->mask);
            out.U32(CountOrReal(set.filterCount, set.filters.size()));
            for (auto it = set.filters.rbegin(); it != set.filters.rend(); ++it)
                out.U32(it->kind).U32(it->subKind).F32(it->value).Ref(it->reference);
        }
        if (a_Spec.setsWritten < 6) return;
        out.U32(CountOrReal(a_Spec.targetCount, a_Spec.targets.size()));
        for (auto it = a_Spec.targets.rbegin(); it != a_Spec.targets.rend(); ++it) out.Ref(it->object).U8(it->blocked);
    };
}

struct SeparationSpec {
    HookSpec hook;
    std::vector<int32_t> zonesA, zonesB;
    int64_t countA = -1, countB = -1;
    uint8_t initiallyActive = 1, commandedActive = 1, notifyDevice = 0, strict = 0;
};

inline Record SeparationRecord(SeparationSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.countA, a_Spec.zonesA.size())));
        out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.countB, a_Spec.zonesB.size())));
        for (int32_t ref : a_Spec.zonesA) out.Ref(ref);
        for (int32_t ref : a_Spec.zonesB) out.Ref(ref);
        out.U8(a_Spec.initiallyActive).U8(a_Spec.commandedActive).U8(a_Spec.notifyDevice).U8(a_Spec.strict);
    };
}

struct PassManagerSpec {
    HookSpec hook;
    std::vector<int32_t> zones;
    int64_t count = -1;
};

inline Record PassManagerRecord(PassManagerSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.count, a_Spec.zones.size())));
        for (int32_t ref : a_Spec.zones) out.Ref(ref);
    };
}

}  // namespace testdata
