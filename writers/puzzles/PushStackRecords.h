#pragma once
// Level record of a push stack: the hook record, then the block's own fields, its
// animation player, its eleven event lists and its placements; the sliding block's and the
// ball push stack's records after it; and the short form a saved state holds. Counts of
// event lists may be set to lie, and the record cut short.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct PushStackSpec {
    HookSpec hook;
    uint8_t stickThreshold = 40;
    int32_t cameraSet = kNoRef;
    float animRangeSq = 400.0f;
    float heroNearSq = 4.0f;
    float fallSpeedMax = 8.0f;
    float fallAcceleration = 20.0f;
    float wobbleAmplitude = 4.0f;
    float wobbleRate = 30.0f;
    float wobbleDamping = 0.5f;
    float pushAnimSpeed = 1.0f;
    float pushAcceleration = 3.0f;
    float height = 1.0f;
    float markerHeight = 0.25f;
    float liftEndRatio = 0.9f;
    float liftGain = 0.5f;
    uint8_t liftPresses = 6;
    float liftAnimSpeed = 1.0f;
    float liftDecayMax = 0.2f;
    float liftDecayRate = 0.1f;
    float respawnDelay = 1.5f;
    int32_t group = kNoRef;
    int32_t sounds = kNoRef;
    int32_t animSet = kNoRef;
    int32_t topGround = kNoRef;
    int32_t dustFx = kNoRef, landFx = kNoRef, appearFx = kNoRef;
    int32_t initialBelow = kNoRef;
    int32_t groundNode = kNoRef;
    int32_t linkedObject = kNoRef;
    int32_t spareRef = kNoRef;
    int32_t blender = kNoRef;  // the animation player's record
    // Per list, its entries; a count of -1 writes the real number.
    std::array<std::vector<int32_t>, 11> events{};
    std::array<int64_t, 11> eventCounts{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<float, 3> respawnPoint{0.5f, 0.0f, 0.5f};
    std::array<float, 3> onPosition{1.5f, 0.0f, 0.5f};
    std::array<float, 3> facing{1.0f, 0.0f, 0.0f};
    int32_t shadowNode = kNoRef;
    int32_t sequences = kNoRef;
    // Bytes left out at the end (a record cut short).
    size_t missingBytes = 0;
};

inline Record PushStackRecord(PushStackSpec a_Spec) {
    return [=](ByteWriter& out) {
        ByteWriter body;
        HookRecord(a_Spec.hook)(body);
        body.U8(a_Spec.stickThreshold).Ref(a_Spec.cameraSet);
        body.F32(a_Spec.animRangeSq).F32(a_Spec.heroNearSq).F32(a_Spec.fallSpeedMax).F32(a_Spec.fallAcceleration);
        body.F32(a_Spec.wobbleAmplitude).F32(a_Spec.wobbleRate).F32(a_Spec.wobbleDamping);
        body.F32(a_Spec.pushAnimSpeed).F32(a_Spec.pushAcceleration).F32(a_Spec.height).F32(a_Spec.markerHeight);
        body.F32(a_Spec.liftEndRatio).F32(a_Spec.liftGain).U8(a_Spec.liftPresses);
        body.F32(a_Spec.liftAnimSpeed).F32(a_Spec.liftDecayMax).F32(a_Spec.liftDecayRate).F32(a_Spec.respawnDelay);
        body.Ref(a_Spec.group).Ref(a_Spec.sounds).Ref(a_Spec.animSet).Ref(a_Spec.topGround);
        body.Ref(a_Spec.dustFx).Ref(a_Spec.landFx).Ref(a_Spec.appearFx).Ref(a_Spec.initialBelow);
        body.Ref(a_Spec.groundNode).Ref(a_Spec.linkedObject).Ref(a_Spec.spareRef);
        body.Ref(a_Spec.blender);
        for (size_t i = 0; i < a_Spec.events.size(); ++i) {
            const int64_t count = a_Spec.eventCounts[i];
            body.U32(count < 0 ? static_cast<uint32_t>(a_Spec.events[i].size()) : static_cast<uint32_t>(count));
            for (int32_t ref : a_Spec.events[i]) body.Ref(ref);
        }
        for (const auto* v : {&a_Spec.respawnPoint, &a_Spec.onPosition, &a_Spec.facing})
            body.F32((*v)[0]).F32((*v)[1]).F32((*v)[2]);
        body.Ref(a_Spec.shadowNode).Ref(a_Spec.sequences);
        const size_t kept = a_Spec.missingBytes < body.bytes.size() ? body.bytes.size() - a_Spec.missingBytes : 0;
        body.bytes.resize(kept);
        out.Raw(body.bytes);
    };
}

// A sliding block: the push stack's record, then its flee distance, the slide's top
// speed and acceleration, its rest and its dust; the record may be cut short in its own
// part (the push stack's part is written whole).
struct SlidingBlockSpec {
    PushStackSpec block;
    float fleeDistance = 2.0f;
    float slideSpeedMax = 6.0f;
    float slideAcceleration = 30.0f;
    float restDuration = 2.0f;
    int32_t slideDustFx = kNoRef;
    size_t missingBytes = 0;
};

inline Record SlidingBlockRecord(SlidingBlockSpec a_Spec) {
    return [=](ByteWriter& out) {
        ByteWriter body;
        PushStackRecord(a_Spec.block)(body);
        body.F32(a_Spec.fleeDistance).F32(a_Spec.slideSpeedMax).F32(a_Spec.slideAcceleration).F32(a_Spec.restDuration);
        body.Ref(a_Spec.slideDustFx);
        const size_t kept = a_Spec.missingBytes < body.bytes.size() ? body.bytes.size() - a_Spec.missingBytes : 0;
        body.bytes.resize(kept);
        out.Raw(body.bytes);
    };
}

// A ball push stack: the push stack's record, then its numbers (capture distance, head
// turn and pitch ranges, open hold offset, closed time, the three hit values, the two form
// scales), its flags byte, both forms, the head's player, the open form's animations, the
// swallow and landing bursts, the seat, the ground frame, the linked object, the side and
// land spots, the ball sounds and three event lists; the record may be cut short in its
// own part.
struct BallBlockSpec {
    PushStackSpec block;
    float captureDistance = 3.0f;
    float aimYawRange = 90.0f;
    float aimPitchMin = -45.0f, aimPitchMax = 45.0f;
    float openHoldOffset = 0.25f;
    float closedDuration = 2.0f;
    std::array<float, 3> hitValues{1.0f, 2.0f, 3.0f};
    float cupScale = 1.0f, blockScale = 1.0f;
    uint8_t ballFlags = 1;  // starts open
    int32_t cupNode = kNoRef, blockNode = kNoRef;
    int32_t aimBlender = kNoRef;  // the head's player
    int32_t cupAnims = kNoRef, swallowFx = kNoRef, landFx = kNoRef, seatSpot = kNoRef, groundFrame = kNoRef;
    int32_t linkedObject = kNoRef, sideSpot = kNoRef, landSpot = kNoRef, ballSounds = kNoRef;
    std::array<std::vector<int32_t>, 3> events{};  // open approach, opened, closed
    size_t missingBytes = 0;
};

inline Record BallBlockRecord(BallBlockSpec a_Spec) {
    return [=](ByteWriter& out) {
        ByteWriter body;
        PushStackRecord(a_Spec.block)(body);
        for (float f : {a_Spec.captureDistance, a_Spec.aimYawRange, a_Spec.aimPitchMin, a_Spec.aimPitchMax,
                        a_Spec.openHoldOffset, a_Spec.closedDuration, a_Spec.hitValues[0], a_Spec.hitValues[1],
                        a_Spec.hitValues[2], a_Spec.cupScale, a_Spec.blockScale})
            body.F32(f);
        body.U8(a_Spec.ballFlags).Ref(a_Spec.cupNode).Ref(a_Spec.blockNode).Ref(a_Spec.aimBlender);
        body.Ref(a_Spec.cupAnims).Ref(a_Spec.swallowFx).Ref(a_Spec.landFx).Ref(a_Spec.seatSpot).Ref(a_Spec.groundFrame);
        body.Ref(a_Spec.linkedObject).Ref(a_Spec.sideSpot).Ref(a_Spec.landSpot).Ref(a_Spec.ballSounds);
        for (const std::vector<int32_t>& list : a_Spec.events) {
            body.U32(static_cast<uint32_t>(list.size()));
            for (int32_t ref : list) body.Ref(ref);
        }
        const size_t kept = a_Spec.missingBytes < body.bytes.size() ? body.bytes.size() - a_Spec.missingBytes : 0;
        body.bytes.resize(kept);
        out.Raw(body.bytes);
    };
}

// The saved state (load kind 4): the position and the block below.
inline Record PushStackSavedRecord(std::array<float, 3> a_Position, int32_t a_i32Below) {
    return [=](ByteWriter& out) { out.F32(a_Position[0]).F32(a_Position[1]).F32(a_Position[2]).Ref(a_i32Below); };
}

}  // namespace testdata
