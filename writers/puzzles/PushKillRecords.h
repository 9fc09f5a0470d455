#pragma once
// Level record of a push-kill object: the hook record, its spare reference and event list,
// its course keys, sounds, spin and slide, volume, damage and knock-back, trail offsets,
// effects, travel pitch and hit camera. The key count may be set to lie about the keys
// written, and the record cut short.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "writers/core/EngineRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct PushKillSpec {
    HookSpec hook;
    int32_t spareRef = kNoRef;
    std::vector<int32_t> events;
    // (time, distance); the count written is keyCount (-1: the size).
    std::vector<std::pair<float, float>> keys{{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 0.0f}};
    int64_t keyCount = -1;
    int32_t sounds = kNoRef;
    uint8_t spin = 1;
    float spinMax = 360.0f;
    float spinAccel = 720.0f;
    uint8_t pathAxis = 0;    // right
    uint8_t travelAxis = 2;  // at
    float restOffset = -1.0f;
    float travelSpeed = 2.0f;
    float travelAccel = 8.0f;
    // Bit 0 running while switched off, bit 1 while switched on.
    uint8_t runConfig = 0x2;
    int32_t volume = kNoRef;
    uint8_t damage = 1;
    // Written z, y, x.
    std::array<float, 3> knock{3.0f, 2.0f, 1.0f};  // x, y, z
    std::array<float, 3> spareVector{0.0f, 0.0f, 0.0f};
    std::array<float, 3> trailOffsets{0.5f, 0.25f, 0.75f};
    int32_t trailFx = kNoRef, glowFx = kNoRef, hitFx = kNoRef, hitFx2 = kNoRef;
    float pitchNear = 0.0f, pitchFar = 2.0f, pitchRamp = 0.25f, pitchMin = 0.5f, pitchBase = 1.5f;
    int32_t hitCamera = kNoRef;
    float hitCameraTime = 0.5f;
    // Bytes left out at the end (a record cut short).
    size_t missingBytes = 0;
};

inline Record PushKillRecord(PushKillSpec a_Spec) {
    return [=](ByteWriter& out) {
        ByteWriter body;
        HookRecord(a_Spec.hook)(body);
        body.Ref(a_Spec.spareRef);
        WriteEventList(body, a_Spec.events);
        body.U32(static_cast<uint32_t>(a_Spec.keyCount < 0 ? a_Spec.keys.size() : a_Spec.keyCount));
        for (const auto& [fTime, fDistance] : a_Spec.keys) body.F32(fTime).F32(fDistance);
        body.Ref(a_Spec.sounds).U8(a_Spec.spin).F32(a_Spec.spinMax).F32(a_Spec.spinAccel);
        body.U8(a_Spec.pathAxis).U8(a_Spec.travelAxis);
        body.F32(a_Spec.restOffset).F32(a_Spec.travelSpeed).F32(a_Spec.travelAccel).U8(a_Spec.runConfig);
        body.Ref(a_Spec.volume).U8(a_Spec.damage).F32(a_Spec.knock[2]).F32(a_Spec.knock[1]).F32(a_Spec.knock[0]);
        for (const auto* v : {&a_Spec.spareVector, &a_Spec.trailOffsets}) body.F32((*v)[0]).F32((*v)[1]).F32((*v)[2]);
        body.Ref(a_Spec.trailFx).Ref(a_Spec.glowFx).Ref(a_Spec.hitFx).Ref(a_Spec.hitFx2);
        body.F32(a_Spec.pitchNear).F32(a_Spec.pitchFar).F32(a_Spec.pitchRamp).F32(a_Spec.pitchMin).F32(a_Spec.pitchBase);
        body.Ref(a_Spec.hitCamera).F32(a_Spec.hitCameraTime);
        const size_t kept = a_Spec.missingBytes < body.bytes.size() ? body.bytes.size() - a_Spec.missingBytes : 0;
        body.bytes.resize(kept);
        out.Raw(body.bytes);
    };
}

}  // namespace testdata
