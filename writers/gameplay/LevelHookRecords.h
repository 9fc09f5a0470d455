/*
 * Builds the level records of four hooks that share one scheme: the hook record goes out first,
 * then the fields of the hook itself, all on the same ByteWriter. The hook spec is passed beside
 * the specific spec or values instead of being a member of it. The returned callables hold copies
 * of their arguments and write only when run. Event lists go through WriteEventList in a fixed
 * order.
 */
#pragma once
// Level records of the level hooks: the physics object, the counter display, the hero
// activator and the potion spawner, each after the hook record.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"
#include "writers/core/EngineRecords.h"
#include "writers/gameplay/LifeRecords.h"

namespace testdata {

struct PxObjectSpec {
    uint8_t mode = 0x3;
    int32_t body = kNoRef;
    int32_t contactEmitter = kNoRef;
    float contactThreshold = 1.0f;
    float contactFactor = 0.5f;
    int32_t pointEmitter = kNoRef;
    float pointThreshold = 1.0f;
    float pointFactor = 0.25f;
    int32_t extra = kNoRef;
    std::array<uint32_t, 4> words = {1, 2, 3, 4};
};

inline Record PxObjectRecord(HookSpec a_Hook, PxObjectSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Hook)(out);
        out.U8(a_Spec.mode).Ref(a_Spec.body).Ref(a_Spec.contactEmitter);
        out.F32(a_Spec.contactThreshold).F32(a_Spec.contactFactor);
        out.Ref(a_Spec.pointEmitter).F32(a_Spec.pointThreshold).F32(a_Spec.pointFactor).Ref(a_Spec.extra);
        // The array size fixes the tail at four words, so no count is written before them.
        for (uint32_t ui32Word : a_Spec.words) out.U32(ui32Word);
    };
}

inline Record CounterDisplayRecord(HookSpec a_Hook, int32_t a_i32Counter, int32_t a_i32Display, int32_t a_i32Type,
                                   uint8_t a_ui8Byte = 0) {
    return [=](ByteWriter& out) {
        HookRecord(a_Hook)(out);
        out.Ref(a_i32Counter).Ref(a_i32Display).I32(a_i32Type).U8(a_ui8Byte);
    };
}

// Each event list defaults to one kNoRef entry, not to an empty list. A test for empty lists has
// to clear all three.
struct HeroActivatorSpec {
    int32_t zone = kNoRef;
    std::vector<int32_t> whileTrue = {kNoRef};
    std::vector<int32_t> becameTrue = {kNoRef};
    std::vector<int32_t> becameFalse = {kNoRef};
    int32_t cameraLink = kNoRef;
    uint8_t heroCount = 1;
    uint8_t heroRule = 2;
    uint8_t countRule = 0;
    uint32_t heroMask = 0x3;
};

inline Record HeroActivatorRecord(HookSpec a_Hook, HeroActivatorSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Hook)(out);
        // Twelve bytes with the values 0 to 11 sit between the hook record and the zone. They are
        // not part of the spec, so a caller cannot change them.
        for (uint8_t i = 0; i < 12; ++i) out.U8(i);
        out.Ref(a_Spec.zone);
        WriteEventList(out, a_Spec.whileTrue);
        WriteEventList(out, a_Spec.becameTrue);
        WriteEventList(out, a_Spec.becameFalse);
        // Three single bytes come before the 32-bit mask with no padding written between them.
        out.Ref(a_Spec.cameraLink).U8(a_Spec.heroCount).U8(a_Spec.heroRule).U8(a_Spec.countRule).U32(a_Spec.heroMask);
    };
}

struct PotionSpawnerSpec {
    int32_t sounds = kNoRef;
    float x = 1.0f, y = 2.0f, z = 3.0f;
    float respawnDelay = 5.0f;
    std::vector<int32_t> spawnEvents = {kNoRef};
};

inline Record PotionSpawnerRecord(HookSpec a_Hook, PotionSpawnerSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Hook)(out);
        out.Ref(a_Spec.sounds).F32(a_Spec.x).F32(a_Spec.y).F32(a_Spec.z).F32(a_Spec.respawnDelay);
        WriteEventList(out, a_Spec.spawnEvents);
    };
}

}  // namespace testdata
