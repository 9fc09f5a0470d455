/*
 * Serialises crowd nodes and their manager, and builds a player with a bone chain. The clone
 * records start with a full node record, so a change to that layout moves their own fields too.
 */
#include "writers/graphics/CloneRecords.h"

namespace testdata {

Record CloneRecord(NodeSpec node, uint16_t value, uint16_t instanceIndex) {
    return [=](ByteWriter& out) {
        NodeRecord(node)(out);
        out.U16(value).U16(instanceIndex);
    };
}

Record AnimatedCloneRecord(AnimatedCloneSpec spec) {
    return [=](ByteWriter& out) {
        NodeRecord(spec.node)(out);
        if (spec.node.flags & 1) out.U32(spec.animation);
        out.Ref(spec.firstBoneChild).U16(spec.value).U16(spec.instanceIndex).Ref(spec.controller);
        for (uint32_t w : spec.mask) out.U32(w);
        // Mode 2 is flags 0x400: shifted right by 9 it gives 2. With 0x600 the result is 3 and the
        // reference is left out.
        if (((spec.node.flags >> 9) & 3) == 2) out.Ref(spec.playerBlender);
        out.F32(spec.speed);
    };
}

Record CloneManagerRecord(CloneManagerSpec spec) {
    return [=](ByteWriter& out) {
        RendableRecord(spec.flags)(out);
        out.I32(spec.cloneCount >= 0 ? spec.cloneCount : int32_t(spec.clones.size()));
        // A given count of 0 ends the record here, whatever the clone list, chunks or spheres
        // hold.
        if (spec.cloneCount == 0) return;
        for (uint8_t b : spec.crowd) out.U8(b);
        out.Ref(spec.lightSet);
        for (int32_t ref : spec.clones) out.Ref(ref);
        out.Raw(spec.dictionary).Raw(spec.team);
        for (const auto& sphere : spec.spheres)
            for (float f : sphere) out.F32(f);
    };
}

SceneTeamPlayer BonedTeamPlayer(std::vector<int32_t> elements, uint32_t a_ui32Bones) {
    SceneTeamPlayer player;
    player.m_Elements = std::move(elements);
    ChainSkeletonFrames(a_ui32Bones, -1, &player.m_Frames, &player.m_FrameExtensions);
    return player;
}

}  // namespace testdata
