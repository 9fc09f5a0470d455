#pragma once
// Level record of a hero ball: the hook record, the ball's references (cursor data, sounds,
// volume, the four particle nodes, trail, camera beacon, sequence launcher), the fuse
// colours, the aura factor and spawn point, the 34 tuning values (the 17th read and not
// used), the 8 of the targets, four event lists, the pass time factor and retarget period,
// the shadow data, the 7 late values and the icon data. The defaults make a ball that runs:
// a fuse of 10 s, no growth, targets within 2 to 12 units.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/core/EngineRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct BallSpec {
    HookSpec hook;
    int32_t cursorData = kNoRef, sounds = kNoRef, volume = kNoRef;
    int32_t auraFx = kNoRef, kickFx = kNoRef, breakFx = kNoRef, fizzFx = kNoRef;
    int32_t trail = kNoRef, cameraBeacon = kNoRef, launcher = kNoRef;
    std::array<uint8_t, 4> fuseStartColour{255, 255, 255, 255};
    std::array<uint8_t, 4> fuseEndColour{255, 0, 0, 255};
    float auraSizeFactor = 1.0f;
    std::array<float, 3> spawnPoint{0.0f, 0.0f, 0.0f};
    float fuseDuration = 10.0f;
    float spawnRadius = 0.5f, fuseEndRadius = 0.5f, fullRadius = 0.5f;
    float growDuration = 0.0f;
    float kickReadyDistance = 1.5f;
    float contactMargin = 0.4f;
    float contactAngle = 60.0f;
    // A dribbled ball stays within the contact reach while base + per speed x speed <= margin.
    float holdDistanceBase = 0.05f, holdDistancePerSpeed = 0.05f;
    float slopeAngle = 30.0f, downhillAngle = 10.0f;
    float gravity = 9.8f;
    float airDrag = 0.1f;
    float groundFriction = 0.5f;
    float followRate = 4.0f;
    float unused = 0.0f;  // the 17th value
    float wallBreakSpeed = 30.0f;
    float stopSpeed = 0.1f;
    float hopSpeed = 2.0f;
    float restitution = 0.5f;
    float pushHeadingWeight = 0.5f;
    float pushSpeedFactor = 1.2f;
    float maxPushAccel = 20.0f;  // the 24th value
    float kickAngleMin = 10.0f, kickAngleMax = 40.0f;
    float kickSpeedMin = 4.0f, kickSpeedMax = 12.0f;
    float fullChargeTime = 1.0f;
    float quickKickAngle = 20.0f, quickKickSpeed = 6.0f;
    float targetAngleH = 45.0f, targetAngleV = 45.0f;
    float targetMinDistance = 2.0f, targetMaxDistance = 12.0f;
    float passLead = 1.0f, passLeadFactor = 0.0f;
    float flightTimeMin = 0.5f, flightTimeMaxObject = 1.5f, flightTimeMaxHero = 1.0f;
    float cursorViewOffset = 0.0f, cursorHeight = 1.0f;
    std::array<std::vector<int32_t>, 4> events{};  // deadly ground, fuse end or break, kick, handled break
    float passTimeFactor = 1.0f;
    int32_t retargetPeriod = -1;
    int32_t shadow = kNoRef;
    float shadowSizeLow = 1.0f, shadowSizeHigh = 0.5f;
    float maxSubStep = 0.02f;
    float trailWidth = 0.5f;
    float fizzDuration = 0.0f;
    float wanderRate = 1.0f, wanderStrength = 1.0f;
    int32_t iconData = kNoRef;
    // Bytes left out at the end (a record cut short).
    size_t missingBytes = 0;
};

inline Record BallRecord(BallSpec a_Spec) {
    return [=](ByteWriter& out) {
        ByteWriter body;
        HookRecord(a_Spec.hook)(body);
        for (int32_t ref : {a_Spec.cursorData, a_Spec.sounds, a_Spec.volume, a_Spec.auraFx, a_Spec.kickFx, a_Spec.breakFx,
                            a_Spec.fizzFx, a_Spec.trail, a_Spec.cameraBeacon, a_Spec.launcher})
            body.Ref(ref);
        for (uint8_t c : a_Spec.fuseStartColour) body.U8(c);
        for (uint8_t c : a_Spec.fuseEndColour) body.U8(c);
        body.F32(a_Spec.auraSizeFactor);
        for (float f : a_Spec.spawnPoint) body.F32(f);
        for (float f : {a_Spec.fuseDuration, a_Spec.spawnRadius, a_Spec.fuseEndRadius, a_Spec.fullRadius,
                        a_Spec.growDuration, a_Spec.kickReadyDistance, a_Spec.contactMargin, a_Spec.contactAngle,
                        a_Spec.holdDistanceBase, a_Spec.holdDistancePerSpeed, a_Spec.slopeAngle, a_Spec.downhillAngle,
                        a_Spec.gravity, a_Spec.airDrag, a_Spec.groundFriction, a_Spec.followRate, a_Spec.unused,
                        a_Spec.wallBreakSpeed, a_Spec.stopSpeed, a_Spec.hopSpeed, a_Spec.restitution,
                        a_Spec.pushHeadingWeight, a_Spec.pushSpeedFactor, a_Spec.maxPushAccel, a_Spec.kickAngleMin,
                        a_Spec.kickAngleMax, a_Spec.kickSpeedMin, a_Spec.kickSpeedMax, a_Spec.fullChargeTime,
                        a_Spec.quickKickAngle, a_Spec.quickKickSpeed, a_Spec.targetAngleH, a_Spec.targetAngleV,
                        a_Spec.targetMinDistance})
            body.F32(f);
        for (float f : {a_Spec.targetMaxDistance, a_Spec.passLead, a_Spec.passLeadFactor, a_Spec.flightTimeMin,
                        a_Spec.flightTimeMaxObject, a_Spec.flightTimeMaxHero, a_Spec.cursorViewOffset,
                        a_Spec.cursorHeight})
            body.F32(f);
        for (const std::vector<int32_t>& list : a_Spec.events) WriteEventList(body, list);
        body.F32(a_Spec.passTimeFactor).I32(a_Spec.retargetPeriod);
        body.Ref(a_Spec.shadow);
        for (float f : {a_Spec.shadowSizeLow, a_Spec.shadowSizeHigh, a_Spec.maxSubStep, a_Spec.trailWidth,
                        a_Spec.fizzDuration, a_Spec.wanderRate, a_Spec.wanderStrength})
            body.F32(f);
        body.Ref(a_Spec.iconData);
        std::vector<uint8_t> bytes = body.bytes;
        bytes.resize(bytes.size() > a_Spec.missingBytes ? bytes.size() - a_Spec.missingBytes : 0);
        out.Raw(bytes);
    };
}

}  // namespace testdata
