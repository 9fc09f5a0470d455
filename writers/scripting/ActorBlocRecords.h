/*
 * Turns plain structs of default values into byte records. A caller changes the fields it cares
 * about and passes the spec to the matching function, which returns a closure holding its own
 * copy; no byte is written until that closure is called with a ByteWriter. It then runs the common
 * head's closure on the same writer and appends its own fields. The order of the writer calls, not
 * of the struct members, sets the layout, so a new field needs a line in both places.
 */
#pragma once
// Level records (kind 0) of the actor and path blocs: play animation, teleport, attach,
// flagged path and path finding, each after the common bloc head, as their Save writes
// them.
#include <array>
#include <cstdint>

#include "writers/collision/NavigationRecords.h"
#include "writers/core/BeaconWords.h"
#include "writers/platform/ByteWriter.h"
#include "writers/scripting/CinematicNodeRecords.h"

namespace testdata {

struct PlayAnimBlocSpec {
    CinematicBlocHeadSpec head;
    float duration = 1.0f;
    int32_t animation = 0;
    float startTime = -1.0f;
    // The bits combine: a looping animation kept on the ground is 1 + 8 = 9.
    uint8_t mode = 0;  // bit 0 loop, 1 to the end, 2 segment, 3 keep on the ground
    float startOffset = 0.0f;
    float endTime = 0.0f;
};
inline Record PlayAnimBlocRecord(PlayAnimBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.F32(a_Spec.duration).I32(a_Spec.animation).F32(a_Spec.startTime).U8(a_Spec.mode);
        out.F32(a_Spec.startOffset).F32(a_Spec.endTime);
    };
}

struct TeleportBlocSpec {
    CinematicBlocHeadSpec head;
    float delay = 0.0f;
    BeaconWords beacon = kNoBeacon;
};
inline Record TeleportBlocRecord(TeleportBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.F32(a_Spec.delay);
        for (uint16_t w : a_Spec.beacon) out.U16(w);
    };
}

struct AttachBlocSpec {
    CinematicBlocHeadSpec head;
    int32_t child = kNoRef;
    int32_t previousParent = kNoRef;
    int32_t targetNode = kNoRef;
    uint8_t boneOption = 0;
    uint32_t bone = 0;
    std::array<float, 3> attachPosition{0, 0, 0};
    std::array<float, 3> previousPosition{0, 0, 0};
    uint8_t restoreOption = 0;
    uint8_t hotSpotOption = 0;
    // The bone placement's 64 bytes: rows right, up, at, position, each with a fourth word.
    std::array<float, 12> bonePlacement{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // Nothing derives this word from bonePlacement, so a caller that sets another placement must
    // change both together.
    uint32_t bonePlacementFlags = 0x20003;  // identity, orthonormal
    int32_t hotSpot = kNoRef;
};
inline Record AttachBlocRecord(AttachBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.Ref(a_Spec.child).Ref(a_Spec.previousParent).Ref(a_Spec.targetNode);
        out.U8(a_Spec.boneOption).U32(a_Spec.bone);
        for (float f : a_Spec.attachPosition) out.F32(f);
        for (float f : a_Spec.previousPosition) out.F32(f);
        out.U8(a_Spec.restoreOption).U8(a_Spec.hotSpotOption);
        // Twelve floats and four words make the 64 bytes. Row 3, the position, takes elements 9 to
        // 11 of the array.
        for (int row = 0; row < 4; ++row) {
            for (int i = 0; i < 3; ++i) out.F32(a_Spec.bonePlacement[row * 3 + i]);
            // Only the first row's fourth word carries the flags; the other three are written as 0
            // to keep each row 16 bytes long.
            out.U32(row == 0 ? a_Spec.bonePlacementFlags : 0);
        }
        out.Ref(a_Spec.hotSpot);
    };
}

struct FlaggedPathBlocSpec {
    CinematicBlocHeadSpec head;
    float runSpeed = 4.0f;
    float walkSpeed = 2.0f;
    float waitTime = 1.0f;
    float turnSpeed = 1.0f;
    int32_t path = kNoRef;  // a CKFlaggedPath
    std::array<int32_t, 3> gaitAnimations{-1, -1, -1};
    uint8_t groundOption = 0;
    // The defaults 2 and 4 equal walkSpeed and runSpeed, but nothing links them: changing one of
    // those leaves this array as it was.
    std::array<float, 3> gaitSpeeds{0, 2, 4};
    std::array<float, 3> gaitRates{1, 1, 1};
    float yaw = 0.0f;
};
inline Record FlaggedPathBlocRecord(FlaggedPathBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.F32(a_Spec.runSpeed).F32(a_Spec.walkSpeed).F32(a_Spec.waitTime).F32(a_Spec.turnSpeed).Ref(a_Spec.path);
        // The three gait arrays go out one after another, not interleaved by gait, and the ground
        // option sits between the animations and the speeds.
        for (int32_t i : a_Spec.gaitAnimations) out.I32(i);
        out.U8(a_Spec.groundOption);
        for (float f : a_Spec.gaitSpeeds) out.F32(f);
        for (float f : a_Spec.gaitRates) out.F32(f);
        out.F32(a_Spec.yaw);
    };
}

struct PathFindingBlocSpec {
    CinematicBlocHeadSpec head;
    float walkSpeed = 1.0f;
    float turnSpeed = 3.0f;
    float arrivalDistance = 0.2f;
    float spare = 0.0f;
    int32_t walkAnimation = -1;
    // Both named bits together give 0x02 + 0x20 = 0x22.
    uint8_t options = 0;  // bit 1 turn to the beacon's heading, bit 5 shadow on the ground
    BeaconWords beacon = kNoBeacon;
    PathFindingCpntSpec component;
};
inline Record PathFindingBlocRecord(PathFindingBlocSpec a_Spec) {
    return [=](ByteWriter& out) {
        CinematicBlocHeadRecord(a_Spec.head)(out);
        out.F32(a_Spec.walkSpeed).F32(a_Spec.turnSpeed).F32(a_Spec.arrivalDistance).F32(a_Spec.spare);
        out.I32(a_Spec.walkAnimation).U8(a_Spec.options);
        for (uint16_t w : a_Spec.beacon) out.U16(w);
        // The component's fields go to the same writer, directly after the last beacon word, and
        // end the record.
        PathFindingCpntRecord(a_Spec.component)(out);
    };
}

}  // namespace testdata
