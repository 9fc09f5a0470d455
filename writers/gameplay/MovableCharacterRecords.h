#pragma once
// The level records of the movable character and of its path stops: the hook record,
// the parameters, references, area, watched nodes, event lists and the embedded
// path-finding component's record. Counts may be set to lie.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "writers/platform/ByteWriter.h"
#include "writers/gameplay/LifeRecords.h"

namespace testdata {

// The thirty parameters in record order.
enum MovableValue : int {
    kMcStartHeading, kMcWalkSpeed, kMcWalkAccel, kMcTurnSpeed, kMcMinWander, kMcMaxWander, kMcMaxTurn,
    kMcStopProbability, kMcMinIdle, kMcMaxIdle, kMcRunSpeed, kMcRunAccel, kMcAlertDistance, kMcRadius,
    kMcUnused, kMcFadeDuration, kMcSpinRate, kMcScale, kMcShadowFade, kMcLeaderDistance, kMcReleaseDistance,
    kMcStopDistance, kMcMaxHomeDistance, kMcLookLimit, kMcReturnLimit, kMcFollowTurn, kMcFollowMaxSpeed,
    kMcFollowAccel, kMcClimbTolerance, kMcSnapTolerance, kMcValueCount
};

struct MovableCharacterSpec {
    HookSpec hook;
    uint8_t movementKind = 0;
    uint32_t behaviour = 1;  // walks on the ground
    std::array<float, 3> refPoint1 = {0, 0, 0};
    std::array<float, 3> refPoint2 = {0, 0.5f, 0};
    std::array<float, 3> start = {0, 0, 0};
    std::array<float, kMcValueCount> values = {
        0.0f,  2.0f, 4.0f, 3.0f, 2.0f, 6.0f, 1.0f,  // heading, walk, accel, turn, wander min/max, max turn
        0.0f,  0.5f, 1.0f, 5.0f, 8.0f, 3.0f, 0.5f,  // stop p, idle min/max, run, run accel, alert, radius
        0.0f,  1.0f, 0.0f, 1.0f, 0.5f, 4.0f, 12.0f, // unused, fade, spin, scale, shadow fade, leader, release
        1.5f,  20.0f, 3.0f, 3.0f, 6.0f, 4.0f, 8.0f, // stop, home max, look, return, follow turn/speed/accel
        0.5f,  0.3f};                                // climb, snap
    std::array<float, 4> animRates = {1, 1, 1, 1};
    float speechDistance = 0.0f;
    float promptDistance = 0.0f;
    int32_t animationList = kNoRef;
    int32_t soundList = kNoRef;
    int32_t volume = kNoRef;
    int32_t shadowNode = kNoRef;
    std::array<float, 3> corner1 = {-20, 0, -20};
    std::array<float, 3> corner2 = {20, 0, 20};
    std::vector<int32_t> watched;
    std::optional<uint16_t> watchedCount;  // written instead of the real count
    int32_t path = kNoRef;
    int32_t pathSteps = kNoRef;
    int32_t speechLauncher = kNoRef;
    std::vector<int32_t> animationEnded, walkCycle, killed;
    // The path-finding component: tolerance, mover flags, size, height tolerance, climb, flags.
    std::array<float, 6> follow = {0.25f, 0.0f, 0.5f, 0.2f, 1.0f, 0.0f};
    int32_t explosion = kNoRef;
    int32_t bonusData = kNoRef;
    int32_t promptData = kNoRef;
};

inline Record MovableCharacterRecord(MovableCharacterSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.U8(a_Spec.movementKind).U32(a_Spec.behaviour);
        for (const auto& v : {a_Spec.refPoint1, a_Spec.refPoint2, a_Spec.start})
            for (float f : v) out.F32(f);
        for (float f : a_Spec.values) out.F32(f);
        for (float f : a_Spec.animRates) out.F32(f);
        out.F32(a_Spec.speechDistance).F32(a_Spec.promptDistance);
        out.Ref(a_Spec.animationList).Ref(a_Spec.soundList).Ref(a_Spec.volume).Ref(a_Spec.shadowNode);
        for (const auto& v : {a_Spec.corner1, a_Spec.corner2})
            for (float f : v) out.F32(f);
        out.U16(a_Spec.watchedCount ? *a_Spec.watchedCount : static_cast<uint16_t>(a_Spec.watched.size()));
        for (int32_t ref : a_Spec.watched) out.Ref(ref);
        out.Ref(a_Spec.path).Ref(a_Spec.pathSteps).Ref(a_Spec.speechLauncher);
        for (const auto& list : {a_Spec.animationEnded, a_Spec.walkCycle, a_Spec.killed}) {
            out.U32(static_cast<uint32_t>(list.size()));
            for (int32_t ref : list) out.Ref(ref);
        }
        out.F32(a_Spec.follow[0]).U32(static_cast<uint32_t>(a_Spec.follow[1])).F32(a_Spec.follow[2]);
        out.F32(a_Spec.follow[3]).F32(a_Spec.follow[4]).U32(static_cast<uint32_t>(a_Spec.follow[5]));
        out.Ref(a_Spec.explosion).Ref(a_Spec.bonusData).Ref(a_Spec.promptData);
    };
}

// The stops of a path: a count (which may lie) and the distances.
inline Record PathStepRecord(std::vector<float> a_Distances, std::optional<int32_t> a_Count = std::nullopt) {
    return [=](ByteWriter& out) {
        out.I32(a_Count ? *a_Count : static_cast<int32_t>(a_Distances.size()));
        for (float f : a_Distances) out.F32(f);
    };
}

}  // namespace testdata
