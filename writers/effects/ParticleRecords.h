#pragma once
// Level records of the particle node and the particle component, byte by byte: the node's
// record is the scene node's (NodeRecord), then the effect node's fog byte, then its own.
#include <array>
#include <cstdint>

#include "writers/graphics/GraphicsRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct ParticlesNodeSpec {
    uint8_t fogged = 0;
    uint8_t pointCount = 0;  // at most 64 in good data
    uint8_t particlesPerPoint = 1;
    float motionFactor = 0.0f;
    std::array<uint8_t, 4> excludedBones{255, 255, 255, 255};
    float particleRadius = 0.0f;
};

// The fields after the scene node's record (the fog byte with load kind 0 only).
inline void WriteParticlesNodeFields(ByteWriter& a_Out, const ParticlesNodeSpec& a_Spec, bool a_bKind0 = true) {
    if (a_bKind0) a_Out.U8(a_Spec.fogged);
    a_Out.U8(a_Spec.pointCount).U8(a_Spec.particlesPerPoint).F32(a_Spec.motionFactor);
    for (uint8_t ui8Bone : a_Spec.excludedBones) a_Out.U8(ui8Bone);
    a_Out.F32(a_Spec.particleRadius);
}

inline Record ParticlesNodeRecord(NodeSpec a_Node, ParticlesNodeSpec a_Spec) {
    Record node = NodeRecord(a_Node);
    return [node, a_Spec](ByteWriter& a_Out) {
        node(a_Out);
        WriteParticlesNodeFields(a_Out, a_Spec);
    };
}

// The particle component's record: the node's reference.
inline Record ParticlesCpntRecord(int32_t a_i32Node) {
    return [a_i32Node](ByteWriter& a_Out) { a_Out.Ref(a_i32Node); };
}

}  // namespace testdata
