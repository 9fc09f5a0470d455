#pragma once
// Level records of the light puzzle: the shared component, rays, fixed and orientable
// mirrors and receptacles, byte by byte. A count left unset is the number of entries written; setting
// it writes a count the entries do not match.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"
#include "writers/puzzles/StoneRecords.h"

namespace testdata {

// An event list: the operands it names, and a count that may lie.
using LightEventsSpec = StoneEventsSpec;

// What every light hook's record starts with after the hook record. Flags: 0x02 a light
// target, 0x04 the ray's beam stays shown when deactivated, 0x20 a receptacle stays
// activated, 0x40 the ray draws no beam.
struct LightBaseSpec {
    HookSpec hook;
    uint8_t lightFlags = 0x02;
    float beamWidth = 0.2f;
    float captureRadius = 0.5f;
    float range = 20.0f;
    float lightDelay = 1.0f;
    int32_t component = kNoRef;
    int32_t hotSpot = kNoRef;
    int32_t emitHotSpot = kNoRef;
    int32_t source = kNoRef;  // the mirror that owns a ray
    LightEventsSpec onActivated;
    LightEventsSpec onDeactivated;
};

inline void WriteLightBase(ByteWriter& a_Out, const LightBaseSpec& a_Spec) {
    HookRecord(a_Spec.hook)(a_Out);
    a_Out.U8(a_Spec.lightFlags).F32(a_Spec.beamWidth).F32(a_Spec.captureRadius).F32(a_Spec.range);
    a_Out.F32(a_Spec.lightDelay);
    a_Out.Ref(a_Spec.component).Ref(a_Spec.hotSpot).Ref(a_Spec.emitHotSpot).Ref(a_Spec.source);
    WriteStoneEvents(a_Out, a_Spec.onActivated);
    WriteStoneEvents(a_Out, a_Spec.onDeactivated);
}

// The component: ten fog-box nodes in file order (the first fills the last slot), the aim
// marker, a float the hooks do not read and the two crank input bytes.
struct LightCpntSpec {
    std::array<int32_t, 10> fogBoxes{kNoRef, kNoRef, kNoRef, kNoRef, kNoRef,
                                     kNoRef, kNoRef, kNoRef, kNoRef, kNoRef};
    int32_t aimMarker = kNoRef;
    float spare = 0.0f;
    uint8_t rawCrankInput = 0;
    uint8_t directCrankInput = 0;
};

inline Record LightCpntRecord(LightCpntSpec a_Spec) {
    return [=](ByteWriter& out) {
        for (int32_t i32Ref : a_Spec.fogBoxes) out.Ref(i32Ref);
        out.Ref(a_Spec.aimMarker).F32(a_Spec.spare).U8(a_Spec.rawCrankInput).U8(a_Spec.directCrankInput);
    };
}

// A ray: its node (hook.node) shines along its up axis. On states: 0x01 shining after a
// switch-off or restart, 0x02 after a switch-on; a mirror's ray ignores them.
struct LightRaySpec {
    // A ray is no light target.
    LightBaseSpec base = [] {
        LightBaseSpec spec;
        spec.lightFlags = 0;
        return spec;
    }();
    int32_t beamAnims = kNoRef;
    int32_t targetBeamAnims = kNoRef;
    int32_t targetBeam = kNoRef;
    uint8_t onStates = 0x02;
    uint8_t maxOpacity = 254;
};

inline Record LightRayRecord(LightRaySpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteLightBase(out, a_Spec.base);
        out.Ref(a_Spec.beamAnims).Ref(a_Spec.targetBeamAnims).Ref(a_Spec.targetBeam);
        out.U8(a_Spec.onStates).U8(a_Spec.maxOpacity);
    };
}

// A fixed mirror: light must arrive at base.hotSpot; reflected light leaves from
// base.emitHotSpot, whose up axis is the reflecting normal; the node's at axis faces the
// light. The rays should be children of the mirror's node with the mirror as their source.
struct FixedMirrorSpec {
    LightBaseSpec base;
    int32_t primaryRay = kNoRef;
    int32_t secondaryRay = kNoRef;
    float maxIncidence = 60.0f;
    int32_t volume = kNoRef;
    int32_t spareRef = kNoRef;
    int32_t glow = kNoRef;
    int32_t aimTarget = kNoRef;
    std::vector<std::pair<float, float>> glowCurve;  // (progress, opacity)
    std::optional<uint32_t> curveCount;
    float spare = 0.5f;
    int32_t sounds = kNoRef;  // 0 light arrives, 1 activated
};

inline Record FixedMirrorRecord(FixedMirrorSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteLightBase(out, a_Spec.base);
        out.Ref(a_Spec.primaryRay).Ref(a_Spec.secondaryRay).F32(a_Spec.maxIncidence).Ref(a_Spec.volume);
        out.Ref(a_Spec.spareRef).Ref(a_Spec.glow).Ref(a_Spec.aimTarget);
        out.U32(a_Spec.curveCount ? *a_Spec.curveCount : static_cast<uint32_t>(a_Spec.glowCurve.size()));
        for (const auto& [fAt, fValue] : a_Spec.glowCurve) out.F32(fAt).F32(fValue);
        out.F32(a_Spec.spare).Ref(a_Spec.sounds);
    };
}

// A receptacle: stages are (node, tick pitch), lit one after the other over the light delay.
struct LightStageSpec {
    int32_t node = kNoRef;
    float pitch = 1.0f;
};
struct LightReceptacleSpec {
    LightBaseSpec base;
    int32_t litNode = kNoRef;
    std::vector<LightStageSpec> stages;
    std::optional<uint8_t> stageCount;
    uint8_t fadeStages = 0;
    float stageFade = 1.0f;
    int32_t volume = kNoRef;
    uint8_t switchStates = 0;
    int32_t sounds = kNoRef;  // 0 tick and activation, 1 loop while activated
    int32_t burstFx = kNoRef;
    std::array<int32_t, 3> glowFx{kNoRef, kNoRef, kNoRef};
    float fxHeight = 0.0f;
};

inline Record LightReceptacleRecord(LightReceptacleSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteLightBase(out, a_Spec.base);
        out.Ref(a_Spec.litNode);
        out.U8(a_Spec.stageCount ? *a_Spec.stageCount : static_cast<uint8_t>(a_Spec.stages.size()));
        for (const LightStageSpec& stage : a_Spec.stages) out.Ref(stage.node).F32(stage.pitch);
        out.U8(a_Spec.fadeStages).F32(a_Spec.stageFade).Ref(a_Spec.volume).U8(a_Spec.switchStates);
        out.Ref(a_Spec.sounds).Ref(a_Spec.burstFx);
        for (int32_t i32Ref : a_Spec.glowFx) out.Ref(i32Ref);
        out.F32(a_Spec.fxHeight);
    };
}

// An orientable mirror: its ray (hook.node's child, the mirror its source) is placed at the
// emit spot and tilted by the pitch; the per-hero arrays hold heroCount entries (spots where
// hero i works the crank, animation sets 0 grab, 1 step off, 2 hold, 3 yaw crank, 4 pitch
// crank). Angles in degrees, rates in degrees a second.
struct OrientableMirrorSpec {
    LightBaseSpec base;
    int32_t ray = kNoRef;
    int32_t litGlow = kNoRef, pitchPivot = kNoRef, yawPivot = kNoRef, yawCrank = kNoRef, pitchCrank = kNoRef,
            litCore = kNoRef;
    std::optional<uint8_t> heroCount;
    int32_t crankSpot = kNoRef;
    std::vector<int32_t> heroSpots;
    int32_t yawCrankSpot = kNoRef, pitchCrankSpot = kNoRef;
    std::array<int32_t, 2> volumes{kNoRef, kNoRef};
    float useRadius = 1.5f;
    float maxTurnSpeed = 45.0f;
    float pitchRange = 60.0f;
    float yawRange = 120.0f;
    int32_t camera = kNoRef;
    float cameraReach = 10.0f;
    int32_t crankSounds = kNoRef;
    LightEventsSpec onTargetLocked, onTargetLost, onGrab, onRelease;
    std::vector<int32_t> heroAnims;
    float blockSize = 0.0f, inputThreshold = 1.0f, returnSpeed = 30.0f, turnAccel = 60.0f, turnDecel = 60.0f,
          spare = 0.0f;
    uint8_t deadZone = 20;
    float minTurnRate = 10.0f, maxTurnRate = 40.0f;
    float stickyDelay = 0.5f;
    int32_t litFx = kNoRef, beamFx = kNoRef, halo = kNoRef;
    float glowPeriod = 1.0f;
    std::vector<std::pair<float, float>> glowCurve;  // (time, opacity)
    std::optional<uint32_t> curveCount;
    int32_t cameraTargets = kNoRef;
    float markerReach = 8.0f, markerBack = 0.5f;
    uint8_t resetOnRelease = 0;
    float presetPitch = 0.0f, presetYaw = 0.0f;
    int32_t promptFx = kNoRef, sequencer = kNoRef;
};

inline Record OrientableMirrorRecord(OrientableMirrorSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteLightBase(out, a_Spec.base);
        out.Ref(a_Spec.ray).Ref(a_Spec.litGlow).Ref(a_Spec.pitchPivot).Ref(a_Spec.yawPivot).Ref(a_Spec.yawCrank);
        out.Ref(a_Spec.pitchCrank).Ref(a_Spec.litCore);
        out.U8(a_Spec.heroCount ? *a_Spec.heroCount : static_cast<uint8_t>(a_Spec.heroSpots.size()));
        out.Ref(a_Spec.crankSpot);
        for (int32_t i32Ref : a_Spec.heroSpots) out.Ref(i32Ref);
        out.Ref(a_Spec.yawCrankSpot).Ref(a_Spec.pitchCrankSpot);
        for (int32_t i32Ref : a_Spec.volumes) out.Ref(i32Ref);
        out.F32(a_Spec.useRadius).F32(a_Spec.maxTurnSpeed).F32(a_Spec.pitchRange).F32(a_Spec.yawRange);
        out.Ref(a_Spec.camera).F32(a_Spec.cameraReach).Ref(a_Spec.crankSounds);
        for (const LightEventsSpec& events : {a_Spec.onTargetLocked, a_Spec.onTargetLost, a_Spec.onGrab, a_Spec.onRelease})
            WriteStoneEvents(out, events);
        for (int32_t i32Ref : a_Spec.heroAnims) out.Ref(i32Ref);
        out.F32(a_Spec.blockSize).F32(a_Spec.inputThreshold).F32(a_Spec.returnSpeed).F32(a_Spec.turnAccel);
        out.F32(a_Spec.turnDecel).F32(a_Spec.spare).U8(a_Spec.deadZone).F32(a_Spec.minTurnRate);
        out.F32(a_Spec.maxTurnRate).F32(a_Spec.stickyDelay).Ref(a_Spec.litFx).Ref(a_Spec.beamFx).Ref(a_Spec.halo);
        out.F32(a_Spec.glowPeriod);
        out.U32(a_Spec.curveCount ? *a_Spec.curveCount : static_cast<uint32_t>(a_Spec.glowCurve.size()));
        for (const auto& [fAt, fValue] : a_Spec.glowCurve) out.F32(fAt).F32(fValue);
        out.Ref(a_Spec.cameraTargets).F32(a_Spec.markerReach).F32(a_Spec.markerBack).U8(a_Spec.resetOnRelease);
        out.F32(a_Spec.presetPitch).F32(a_Spec.presetYaw).Ref(a_Spec.promptFx).Ref(a_Spec.sequencer);
    };
}

}  // namespace testdata
