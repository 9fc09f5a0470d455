#pragma once
// Level records (kind 0) of the camera beacon, the quake camera launcher and the quake
// launch hook. A beacon's zone is a shape record (ShapeRecord, writers/graphics).
#include <cstdint>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct CameraBeaconSpec {
    HookSpec hook;
    uint8_t flags = 1;  // bit 0 initially active, bit 1 the zone follows the node, bit 2 keep pitch
    uint8_t priority = 0;
    int32_t zone = kNoRef;
    float zoneOffset[3] = {0.0f, 0.0f, 0.0f};
    float facingThreshold = -1.0f;  // a cosine: -1 takes any facing
    uint8_t framingPreset = 0;
    float delay = 0.0f;
    std::vector<int32_t> gainedEvents, lostEvents;
    int64_t gainedCount = -1, lostCount = -1;  // written instead of the real counts when not negative
};

// The record of a CKCameraBeacon as its Save writes it.
inline Record CameraBeaconRecord(CameraBeaconSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.U8(a_Spec.flags).U8(a_Spec.priority).Ref(a_Spec.zone);
        for (float f : a_Spec.zoneOffset) out.F32(f);
        out.F32(a_Spec.facingThreshold).U8(a_Spec.framingPreset).F32(a_Spec.delay);
        out.U32(CountOrReal(a_Spec.gainedCount, a_Spec.gainedEvents.size()));
        for (int32_t ref : a_Spec.gainedEvents) out.Ref(ref);
        out.U32(CountOrReal(a_Spec.lostCount, a_Spec.lostEvents.size()));
        for (int32_t ref : a_Spec.lostEvents) out.Ref(ref);
    };
}

struct QuakeLauncherSpec {
    int32_t key = kNoRef;
    int32_t source = kNoRef;  // a scene node
    float nearDistance = 5.0f, farDistance = 20.0f;
    uint8_t noAttenuation = 0;
};

inline Record QuakeLauncherRecord(QuakeLauncherSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.Ref(a_Spec.key).Ref(a_Spec.source).F32(a_Spec.nearDistance).F32(a_Spec.farDistance);
        out.U8(a_Spec.noAttenuation);
    };
}

struct LaunchQuakeHookSpec {
    HookSpec hook;
    int32_t launcher = kNoRef;  // a CKQuakeCameraLauncher; the hook refuses a record without one
    uint8_t runsAtStart = 0;
};

// The record of a CKHkLaunchQuakeCamera as its Save writes it.
inline Record LaunchQuakeHookRecord(LaunchQuakeHookSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.Ref(a_Spec.launcher).U8(a_Spec.runsAtStart);
    };
}

}  // namespace testdata
