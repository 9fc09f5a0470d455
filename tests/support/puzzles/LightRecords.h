#pragma once
// Level records of the light puzzle: the shared component, rays, fixed mirrors and
// receptacles, byte by byte. A count left unset is the number of entries written; setting
// it writes a count the entries do not match.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "support/gameplay/LifeRecords.h"
#include "support/platform/ByteWriter.h"
#include "support/puzzles/StoneRecords.h"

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
    LightBaseSpec base{.lightFlags = 0};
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

}  // namespace testdata
