#pragma once
// Level records of a hero-ball spawner: its component (the pool of balls, the marker and
// emitter nodes, the prompt's data, the camera values) and its hook (the hook record, the
// hot spots, blocker, component, animations, sounds, catch volume and voice lines, three
// event lists, nine tuning values and the price). Counts may be set to lie and the
// records cut short.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/core/EngineRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct BallSpawnerCpntSpec {
    std::vector<int32_t> balls;
    int64_t ballCount = -1;  // -1 writes the real number
    int32_t markerFx = kNoRef, emitFx = kNoRef, iconData = kNoRef, cameraTargets = kNoRef;
    size_t missingBytes = 0;
};

inline Record BallSpawnerCpntRecord(BallSpawnerCpntSpec a_Spec) {
    return [=](ByteWriter& out) {
        ByteWriter body;
        body.U8(static_cast<uint8_t>(a_Spec.ballCount < 0 ? a_Spec.balls.size() : static_cast<size_t>(a_Spec.ballCount)));
        for (int32_t ref : a_Spec.balls) body.Ref(ref);
        body.Ref(a_Spec.markerFx).Ref(a_Spec.emitFx).Ref(a_Spec.iconData).Ref(a_Spec.cameraTargets);
        body.bytes.resize(a_Spec.missingBytes < body.bytes.size() ? body.bytes.size() - a_Spec.missingBytes : 0);
        out.Raw(body.bytes);
    };
}

struct BallSpawnerSpec {
    HookSpec hook;
    std::vector<int32_t> hotSpots;
    int64_t hotSpotCount = -1;  // -1 writes the real number
    int32_t blocker = kNoRef, component = kNoRef, animSet = kNoRef, sounds = kNoRef, catchVolume = kNoRef;
    int32_t launcher = kNoRef;
    std::array<std::vector<int32_t>, 3> events{};  // ball touched, balls idle, eject
    float closeInterval = 1.0f;
    float closeChance = 0.0f;
    float ballFuse = 0.0f;
    float ballSpawnRadius = 0.5f, ballFuseEndRadius = 0.5f, ballFullRadius = 0.5f;
    float idleDelay = 2.0f;
    float showTime = 0.25f;
    float emitHeight = 1.0f;
    uint8_t price = 0;
    size_t missingBytes = 0;
};

inline Record BallSpawnerRecord(BallSpawnerSpec a_Spec) {
    return [=](ByteWriter& out) {
        ByteWriter body;
        HookRecord(a_Spec.hook)(body);
        body.U8(static_cast<uint8_t>(a_Spec.hotSpotCount < 0 ? a_Spec.hotSpots.size()
                                                            : static_cast<size_t>(a_Spec.hotSpotCount)));
        for (int32_t ref : a_Spec.hotSpots) body.Ref(ref);
        body.Ref(a_Spec.blocker).Ref(a_Spec.component).Ref(a_Spec.animSet).Ref(a_Spec.sounds).Ref(a_Spec.catchVolume);
        body.Ref(a_Spec.launcher);
        for (const std::vector<int32_t>& list : a_Spec.events) WriteEventList(body, list);
        for (float f : {a_Spec.closeInterval, a_Spec.closeChance, a_Spec.ballFuse, a_Spec.ballSpawnRadius,
                        a_Spec.ballFuseEndRadius, a_Spec.ballFullRadius, a_Spec.idleDelay, a_Spec.showTime,
                        a_Spec.emitHeight})
            body.F32(f);
        body.U8(a_Spec.price);
        body.bytes.resize(a_Spec.missingBytes < body.bytes.size() ? body.bytes.size() - a_Spec.missingBytes : 0);
        out.Raw(body.bytes);
    };
}

}  // namespace testdata
