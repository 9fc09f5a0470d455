#pragma once
// The trail node's level record: the scene node's record (its first renderable the strip
// geometry), the fog byte, the trail count and one record per trail. The count defaults to
// the trails given and may be set to lie.
#include <array>
#include <optional>
#include <vector>

#include "writers/graphics/GraphicsRecords.h"

namespace testdata {

struct TrailSpec {
    uint8_t boneA = 0;
    uint8_t boneB = 1;
    std::array<uint8_t, 4> colour{255, 255, 255, 255};
    int32_t hotSpotA = kNoRef;
    int32_t hotSpotB = kNoRef;
    uint32_t points = 8;
    uint32_t vertices = 16;
};

struct TrailNodeSpec {
    NodeSpec node;
    uint8_t fogged = 0;
    std::vector<TrailSpec> trails{TrailSpec{}};
    std::optional<uint32_t> trailCount;
};

inline Record TrailNodeRecord(TrailNodeSpec spec) {
    return [spec](ByteWriter& out) {
        NodeRecord(spec.node)(out);
        out.U8(spec.fogged);
        out.U32(spec.trailCount.value_or(uint32_t(spec.trails.size())));
        for (const TrailSpec& trail : spec.trails) {
            out.U8(trail.boneA).U8(trail.boneB);
            for (uint8_t c : trail.colour) out.U8(c);
            out.I32(trail.hotSpotA).I32(trail.hotSpotB);
            out.U32(trail.points).U32(trail.vertices);
        }
    };
}

}  // namespace testdata
