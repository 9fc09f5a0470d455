#pragma once
// Level records (kind 0) of the cinematic doors (start, end, And, Or) and the common head
// every cinematic bloc's record begins with.
#include <cstdint>

#include "writers/platform/ByteWriter.h"

namespace testdata {

constexpr uint16_t kNoSuccessor = 0xFFFF;

// Node flag bits as the records carry them.
constexpr uint32_t kNodeUpdated = 0x2;
constexpr uint32_t kNodeSceneEnd = 0x8;
constexpr uint32_t kNodePropagates = 0x10;
constexpr uint32_t kNodeOnce = 0x20;

struct CinematicDoorSpec {
    uint32_t requiredArrivals = 0;  // read by the And only
    uint16_t firstStart = kNoSuccessor;
    uint16_t firstStop = kNoSuccessor;
    uint16_t successorCount = 0;
    uint32_t flags = kNodeUpdated | kNodePropagates;
    int32_t kept = kNoRef;
    int32_t scene = kNoRef;  // the CKCinematicScene; a door without one is refused
};

// The record of a CKStartDoor, CKEndDoor, CKLogicalAnd or CKLogicalOr.
inline Record CinematicDoorRecord(CinematicDoorSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(a_Spec.requiredArrivals).U16(a_Spec.firstStart).U16(a_Spec.firstStop).U16(a_Spec.successorCount);
        out.U32(a_Spec.flags).Ref(a_Spec.kept).Ref(a_Spec.scene);
    };
}

struct CinematicBlocHeadSpec {
    uint16_t firstStart = kNoSuccessor;
    uint16_t firstStop = kNoSuccessor;
    uint16_t successorCount = 0;
    int32_t actor = kNoRef;  // a CKCinematicSceneData
    int32_t kept = kNoRef;
    uint32_t flags = kNodeUpdated | kNodePropagates;
    int32_t sequenceItem = kNoRef;
    float blendTime = 0.0f;
    int32_t scene = kNoRef;  // the CKCinematicScene; a bloc without one is refused
};

// The head every bloc's record starts with; the bloc's own fields follow it.
inline Record CinematicBlocHeadRecord(CinematicBlocHeadSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U16(a_Spec.firstStart).U16(a_Spec.firstStop).U16(a_Spec.successorCount);
        out.Ref(a_Spec.actor).Ref(a_Spec.kept).U32(a_Spec.flags).Ref(a_Spec.sequenceItem).F32(a_Spec.blendTime);
        out.Ref(a_Spec.scene);
    };
}

}  // namespace testdata
