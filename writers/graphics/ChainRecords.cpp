/*
 * Packs the two kinds of bone chain into closures that hold their spec by value and emit it once
 * given a ByteWriter. Counts go out before the arrays they describe, and a count set in the spec
 * replaces the array's size without changing what follows.
 */
#include "writers/graphics/ChainRecords.h"

namespace testdata {

Record IKChainRecord(IKChainSpec spec) {
    return [=](ByteWriter& out) {
        out.Ref(spec.linked).Ref(spec.node);
        out.U8(spec.linkCount.value_or(uint8_t(spec.bones.size())));
        out.U32(spec.rootBone);
        out.U8(spec.setCount.value_or(uint8_t(spec.sets.size())));
        for (const LimitSetSpec& set : spec.sets) {
            for (const JointLimitSpec& limit : set.limits) {
                for (uint8_t flag : limit.limited) out.U8(flag);
                for (float f : limit.angles) out.F32(f);
            }
            out.U8(set.firstLink).U8(set.lastLink).F32(set.effectorOffset);
            for (float f : set.offset) out.F32(f);
        }
        for (uint32_t bone : spec.bones) out.U32(bone);
        out.U8(spec.maxIterations);
    };
}

Record AnimatedChainRecord(AnimatedChainSpec spec) {
    return [=](ByteWriter& out) {
        out.Ref(spec.linked);
        out.U8(spec.linkCount.value_or(uint8_t(spec.bones.size())));
        out.Ref(spec.node);
        for (uint32_t bone : spec.bones) out.U32(bone);
        // Only the yaw keys supply the default count; pitch keys follow uncounted, so both lists
        // need equal length for a consistent record.
        out.U8(spec.keyCount.value_or(uint8_t(spec.yawKeys.size())));
        for (float f : spec.yawKeys) out.F32(f);
        for (float f : spec.pitchKeys) out.F32(f);
    };
}

}  // namespace testdata
