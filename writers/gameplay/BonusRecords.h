/*
 * Turns plain spec structs into the byte layouts of bonus level records. A builder takes its spec
 * by value and hands back a Record, a callable that writes nothing until it is run on a
 * ByteWriter. Larger records run the smaller ones on the same writer first: the basic bonus starts
 * with the hook record, the pool with the group record, and the launcher variant with the whole
 * pool record. The order of the write calls is the layout, so moving one call shifts the fields
 * after it.
 */
#pragma once
// Level records of the bonuses: the bonus component, the basic bonus hook, the bonus pool
// (and the game's pool, which adds its sequence launcher) and the bonus group.
#include <cstdint>

#include "writers/platform/ByteWriter.h"
#include "writers/gameplay/LifeRecords.h"

namespace testdata {

struct BonusCpntSpec {
    float pickupRadiusSq = 1.0f;
    int32_t soundList = kNoRef;
    float lifetime = 0.0f;
    float spinRate = 0.0f;
    float heightOffset = 0.0f;
    float bobAmplitude = 0.0f;
    float bobFrequency = 0.0f;
    float bounceSpeed = 0.0f;
    float attractAcceleration = 0.0f;
    float steering = 0.0f;
    float collectKickSpeed = 0.0f;
    float collectSpinSpeed = 0.0f;
    float scale = 1.0f;
    float halfHeight = 0.0f;
    float animDuration = 0.0f;
    uint32_t flags = 0;
    int32_t linked = kNoRef;
};

// Kind 0 carries the two references; kinds 1 to 3 leave them out.
inline Record BonusCpntRecord(BonusCpntSpec a_Spec, int a_iKind = 0) {
    return [=](ByteWriter& out) {
        out.F32(a_Spec.pickupRadiusSq);
        // Only 0 is tested, so any other kind drops this reference and the lifetime follows the
        // radius directly.
        if (a_iKind == 0) out.Ref(a_Spec.soundList);
        out.F32(a_Spec.lifetime);
        out.F32(a_Spec.spinRate).F32(a_Spec.heightOffset).F32(a_Spec.bobAmplitude).F32(a_Spec.bobFrequency);
        out.F32(a_Spec.bounceSpeed).F32(a_Spec.attractAcceleration).F32(a_Spec.steering);
        out.F32(a_Spec.collectKickSpeed).F32(a_Spec.collectSpinSpeed).F32(a_Spec.scale).F32(a_Spec.halfHeight);
        out.F32(a_Spec.animDuration).U32(a_Spec.flags);
        if (a_iKind == 0) out.Ref(a_Spec.linked);
        // Two zero words end the record for every kind and have no field in the spec. With kind 1
        // the record is 14 floats, the flags and these two words; kind 0 adds the two references.
        out.U32(0).U32(0);
    };
}

struct BasicBonusSpec {
    HookSpec hook;
    int32_t poolLink = kNoRef;
    int32_t pool = kNoRef;
    int32_t component = kNoRef;
    int32_t collector = kNoRef;
    float lifetime = 0.0f;
    float height = 0.0f;
    float elapsed = 0.0f;
    float pickupDelay = 0.0f;
    float velocity[3] = {0.0f, 0.0f, 0.0f};
};

inline Record BasicBonusRecord(BasicBonusSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.Ref(a_Spec.poolLink).Ref(a_Spec.pool).Ref(a_Spec.component).Ref(a_Spec.collector);
        out.F32(a_Spec.lifetime).F32(a_Spec.height).F32(a_Spec.elapsed).F32(a_Spec.pickupDelay);
        out.F32(a_Spec.velocity[0]).F32(a_Spec.velocity[1]).F32(a_Spec.velocity[2]);
    };
}

struct BonusPoolSpec {
    GroupSpec group;
    int32_t bonusKind = 1;
    int32_t beaconKind = 0;
    uint32_t placementLimit = 0;
    float placementRadius = -1.0f;
    uint8_t value = 0;
    int32_t active = kNoRef;
    int32_t placed = kNoRef;
    int32_t free = kNoRef;
    int32_t component = kNoRef;
    int32_t trail = kNoRef;
    int32_t vanish = kNoRef;
};

inline Record BonusPoolRecord(BonusPoolSpec a_Spec) {
    return [=](ByteWriter& out) {
        GroupFieldsRecord(a_Spec.group)(out);
        out.I32(a_Spec.bonusKind).I32(a_Spec.beaconKind).U32(a_Spec.placementLimit).F32(a_Spec.placementRadius);
        // A single byte with no padding written after it, so the references start right behind it.
        out.U8(a_Spec.value);
        out.Ref(a_Spec.active).Ref(a_Spec.placed).Ref(a_Spec.free).Ref(a_Spec.component);
        out.Ref(a_Spec.trail).Ref(a_Spec.vanish);
    };
}

// The game's pool: the pool record, then its sequence launcher.
inline Record Y6BonusPoolRecord(BonusPoolSpec a_Spec, int32_t a_i32Launcher = kNoRef) {
    // Spec and launcher are both copied into the closure, so the record can outlive the caller's
    // variables.
    return [=](ByteWriter& out) {
        BonusPoolRecord(a_Spec)(out);
        out.Ref(a_i32Launcher);
    };
}

// The bonus group: the plain group record.
inline Record BonusGroupRecord(GroupSpec a_Spec) { return GroupFieldsRecord(a_Spec); }

}  // namespace testdata
