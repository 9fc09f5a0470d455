/*
 * Builds the writers for spawn pools, their parameters, the spawn manager, spawn nodes and quakes.
 * Each function returns a closure holding its own copy of the arguments, so nothing is written
 * until it runs on a ByteWriter, and the caller's spec may be gone by then. The order of the
 * writes is the record's layout.
 */
#include "writers/graphics/SpawnRecords.h"

namespace testdata {

namespace {
// A given count replaces only the number: two refs with a count of 5 write 5, then just the two
// refs.
void WriteRefs(ByteWriter& out, const std::vector<int32_t>& refs, std::optional<int32_t> count = std::nullopt) {
    out.I32(count ? *count : static_cast<int32_t>(refs.size()));
    for (int32_t ref : refs) out.Ref(ref);
}
void WriteFloats(ByteWriter& out, const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) out.F32(values[i]);
}
void WriteSpawn(ByteWriter& out, const SpawnRecordSpec& s) {
    out.Ref(s.pool).I32(s.entry);
    WriteFloats(out, s.worldSphere.data(), 4);
    WriteFloats(out, s.localSphere.data(), 4);
    // The box's maximum corner goes out before its minimum.
    WriteFloats(out, s.boxMax.data(), 3);
    WriteFloats(out, s.boxMin.data(), 3);
}
}  // namespace

Record SpawnPoolRecord(SpawnPoolSpec spec) {
    return [spec](ByteWriter& out) {
        WriteRefs(out, spec.params, spec.paramsCount);
        WriteRefs(out, spec.renderParams);
        out.U32(spec.flags).Ref(spec.templateController);
        out.I32(spec.instanceCount ? *spec.instanceCount : static_cast<int32_t>(spec.instances.size()));
        for (const SpawnAnimatedInstanceSpec& instance : spec.instances) {
            out.I32(instance.skeletonCount);
            // The bytes go out as the spec holds them, so the caller has to match them to the
            // count.
            if (instance.skeletonCount > 0) out.Raw(instance.skeleton);
            out.Ref(instance.controller).F32(instance.time);
        }
    };
}

Record SpawnPoolParamsRecord(SpawnPoolParamsSpec spec) {
    return [spec](ByteWriter& out) {
        out.Ref(spec.owner).U32(spec.flags);
        WriteRefs(out, spec.updaters, spec.count);
    };
}

Record SpawnPoolRenderParamRecord(float nearSq, float farSq) {
    return [=](ByteWriter& out) { out.F32(nearSq).F32(farSq); };
}

Record SpawnManagerRecord(SpawnManagerSpec spec) {
    return [spec](ByteWriter& out) {
        // The first two references have no field in the spec and are always null.
        out.Ref(kNoRef).Ref(kNoRef).U32(spec.rendableFlags);
        WriteRefs(out, spec.pools);
        WriteRefs(out, spec.firstList);
        WriteRefs(out, spec.secondList);
        WriteRefs(out, spec.spawnPoints, spec.spawnPointCount);
    };
}

Record SpawnNodeRecord(NodeSpec node, SpawnRecordSpec spawn) {
    return [=](ByteWriter& out) {
        // The node's own fields must come first; the spawn fields follow them in the same writer.
        NodeRecord(node)(out);
        WriteSpawn(out, spawn);
    };
}

Record SpawnAnimatedNodeRecord(AnimatedNodeSpec node, SpawnRecordSpec spawn) {
    return [=](ByteWriter& out) {
        AnimatedNodeRecord(node)(out);
        WriteSpawn(out, spawn);
    };
}

Record QuakeRecord(float duration, std::vector<QuakeChannelSpec> channels, std::optional<int32_t> channelCount) {
    return [=](ByteWriter& out) {
        // The loop below follows the real channels: an empty list with a channelCount of 2 writes
        // 2 and no channel.
        out.F32(duration).I32(channelCount ? *channelCount : static_cast<int32_t>(channels.size()));
        for (const QuakeChannelSpec& channel : channels) {
            out.Ref(channel.curve).U32(channel.mask);
            WriteFloats(out, channel.weights.data(), 4);
        }
    };
}

Record QuakeUpdaterRecord(int32_t quake) {
    return [=](ByteWriter& out) { out.Ref(quake); };
}

}  // namespace testdata
