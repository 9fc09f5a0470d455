#pragma once
// The level records (kind 0) of the classic follow track and the passive path track: the
// camera block, then the track's own fields, as their Save writes them.
#include <cstdint>

#include "writers/cameras/CameraRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct ClassicTrackSpec {
    CameraBlockSpec camera;
    float maxTiltSpeed = 2.0f, tiltAcceleration = 8.0f, maxTurnSpeed = 120.0f, turnAcceleration = 480.0f;
    // Presets: near, high, default, far, then the override's near and far.
    float aimHeights[6] = {1.2f, 1.0f, 1.0f, 1.0f, 1.0f, 1.5f};
    float distances[6] = {3.0f, 5.0f, 6.0f, 9.0f, 5.0f, 10.0f};
    float heights[6] = {1.0f, 4.0f, 2.5f, 3.5f, 2.5f, 5.0f};
    float leadGain = 0.1f, leadRate = 0.2f, maxCorrectionSpeed = 4.0f, clearance = 0.3f;
    float manualHoldTime = 1.5f, idleDelay = 2.0f;
    float overrideOffsetFactor = 0.5f, overrideDistance = 12.0f, overrideMaxAdvance = 2.0f;
    float overrideFallRate = 0.5f, overrideRiseRate = 1.0f;
};

inline Record ClassicTrackRecord(ClassicTrackSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteCameraBlock(out, a_Spec.camera);
        out.F32(a_Spec.maxTiltSpeed).F32(a_Spec.tiltAcceleration).F32(a_Spec.maxTurnSpeed).F32(a_Spec.turnAcceleration);
        for (float f : a_Spec.aimHeights) out.F32(f);
        for (int i = 0; i < 6; ++i) out.F32(a_Spec.distances[i]).F32(a_Spec.heights[i]);
        for (float f : {a_Spec.leadGain, a_Spec.leadRate, a_Spec.maxCorrectionSpeed, a_Spec.clearance,
                        a_Spec.manualHoldTime, a_Spec.idleDelay, a_Spec.overrideOffsetFactor, a_Spec.overrideDistance,
                        a_Spec.overrideMaxAdvance, a_Spec.overrideFallRate, a_Spec.overrideRiseRate})
            out.F32(f);
    };
}

struct PassivePathTrackSpec {
    CameraBlockSpec camera;
    int32_t cameraPath = kNoRef, aimPath = kNoRef;
    // Aim lead, aim height, camera height, chase radius or path offset.
    float initialValues[4] = {0.0f, 1.0f, 2.0f, 4.0f};
    float innerRadiusSquared = 1.0f, stiffness = 50.0f, damping = 20.0f, maxSpringSpeed = 20.0f;
    float heightBand = 3.0f, leadGain = 0.12f, leadRate = 0.3f, roll = 0.0f;
    // Bits 0-2 mode, 3 chase in 3D, 5 lead, 6 loop, 7 forward, 8-9 starting direction.
    uint16_t flags = 1;
    float pathOffsetSpeed = 2.0f;
};

inline Record PassivePathTrackRecord(PassivePathTrackSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteCameraBlock(out, a_Spec.camera);
        out.Ref(a_Spec.cameraPath).Ref(a_Spec.aimPath);
        for (float f : a_Spec.initialValues) out.F32(f);
        for (float f : {a_Spec.innerRadiusSquared, a_Spec.stiffness, a_Spec.damping, a_Spec.maxSpringSpeed,
                        a_Spec.heightBand, a_Spec.leadGain, a_Spec.leadRate, a_Spec.roll})
            out.F32(f);
        out.U16(a_Spec.flags).F32(a_Spec.pathOffsetSpeed);
    };
}

}  // namespace testdata
