#pragma once
// Level record of the push-stack group: the group record, then the per-hero resources, the
// marker and the prompts. The hero count may be set to lie.
#include <cstdint>
#include <optional>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct PushStackGroupSpec {
    GroupSpec group;
    // Per hero, in hero order; every per-hero list has this many entries.
    std::vector<int32_t> rigs;
    std::optional<uint32_t> heroCount;  // written instead of rigs.size()
    int32_t rigAnimSet = kNoRef;
    std::vector<int32_t> heroAnimSets;  // kNoRef for each hero when empty
    int32_t sounds = kNoRef;
    std::vector<int32_t> blockSpots, heroSpots, spotsA, spotsB, spotsC;
    int32_t markerFx = kNoRef;
    int32_t trailNode = kNoRef;
    int32_t markerNode = kNoRef;
    int32_t grabIconData = kNoRef;
    int32_t liftIconData = kNoRef;
    uint8_t cellsPerSide = 1;
    // Per hero, in hero order (written from the last hero to the first); 0 when empty.
    std::vector<float> holdOffsets;
    float markerPeriod = 0.5f;
    float markerScale[3] = {0.2f, 0.1f, 0.2f};
    float markerBob = 0.25f;
    float markerLift = 0.5f;
};

inline Record PushStackGroupRecord(PushStackGroupSpec a_Spec) {
    return [=](ByteWriter& out) {
        GroupFieldsRecord(a_Spec.group)(out);
        const size_t n = a_Spec.rigs.size();
        const auto refs = [&](const std::vector<int32_t>& a_List) {
            for (size_t i = 0; i < n; ++i) out.Ref(i < a_List.size() ? a_List[i] : kNoRef);
        };
        out.U32(a_Spec.heroCount ? *a_Spec.heroCount : static_cast<uint32_t>(n));
        out.Ref(a_Spec.rigAnimSet);
        refs(a_Spec.rigs);
        refs(a_Spec.heroAnimSets);
        out.Ref(a_Spec.sounds);
        refs(a_Spec.blockSpots);
        refs(a_Spec.heroSpots);
        refs(a_Spec.spotsA);
        refs(a_Spec.spotsB);
        refs(a_Spec.spotsC);
        out.Ref(a_Spec.markerFx).Ref(a_Spec.trailNode).Ref(a_Spec.markerNode);
        out.Ref(a_Spec.grabIconData).Ref(a_Spec.liftIconData);
        out.U8(a_Spec.cellsPerSide);
        for (size_t i = n; i-- > 0;) out.F32(i < a_Spec.holdOffsets.size() ? a_Spec.holdOffsets[i] : 0.0f);
        out.F32(a_Spec.markerPeriod);
        out.F32(a_Spec.markerScale[0]).F32(a_Spec.markerScale[1]).F32(a_Spec.markerScale[2]);
        out.F32(a_Spec.markerBob).F32(a_Spec.markerLift);
    };
}

}  // namespace testdata
