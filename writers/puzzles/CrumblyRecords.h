/*
 * Builds the data of a crumbly zone, of its animated form and of the component that the zone
 * refers to. CrumblyZoneRecord writes the hook record and then calls WriteCrumblyZoneFields for
 * the rest; AnimatedCrumblyZoneRecord runs that whole record and appends two fields. Most lists go
 * through WriteStoneEvents as a pair of entries and optional count, while the linked zones, debris
 * points and volumes are written out by hand because their count or entries have another form.
 */
#pragma once
// Level records of the crumbly zones and their component, byte by byte. A count left unset
// is the number of entries written; setting it writes a count the entries do not match.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"
#include "writers/puzzles/StoneRecords.h"

namespace testdata {

// Eight bytes in the record: the launcher as a plain unsigned number, then the spot as a
// reference.
struct CrumblyDebrisPointSpec {
    uint32_t launcher = 0;
    int32_t spot = kNoRef;
};
struct CrumblyVolumeSpec {
    int32_t volume = kNoRef;
    std::array<float, 3> offset = {0, 0, 0};
};

// The defaults give empty lists and no references. Moving a member here leaves the record as it
// is, since WriteCrumblyZoneFields sets the byte order; a new member has no effect until it is
// written there.
struct CrumblyZoneSpec {
    HookSpec hook;
    int32_t sounds = kNoRef;
    int32_t intactGround = kNoRef;
    int32_t intactModel = kNoRef;
    int32_t crumbledModel = kNoRef;
    int32_t debrisLauncher = kNoRef;
    int32_t crumbleParticles = kNoRef;
    int32_t shakeParticles = kNoRef;
    float launchValue = 5.0f;
    std::array<float, 3> pieceSpread = {0, 0, 0};
    std::array<float, 3> debrisOrigin = {0, 0, 0};
    uint16_t navigationNode = 0;
    StoneEventsSpec onCrumbled;
    StoneEventsSpec onShaken;
    float shakeAmplitude = 0.1f;
    float shakeDuration = 0.5f;
    float shakeSpeed = 1.0f;
    uint32_t options = 0;
    uint32_t options2 = 0;
    uint32_t pressMask = 0xFFFFFFFFu;
    uint32_t touchMask = 0xFFFFFFFFu;
    int32_t crumbledGround = kNoRef;
    float dustSpeed = 0.0f;
    std::array<float, 3> groundValues = {0, 0, 0};
    uint8_t groundByte = 0;
    std::vector<int32_t> intactColliders;
    // An optional rather than a negative marker, so every 32-bit value can be forced, 0 included.
    // Setting it changes only the count: the entries in the list are still all written.
    std::optional<uint32_t> intactColliderCount;
    std::vector<int32_t> crumbledColliders;
    std::optional<uint32_t> crumbledColliderCount;
    int32_t cpnt = kNoRef;
    // The two emitters are written as plain signed numbers, not as references, though -1 gives the
    // same bytes as kNoRef.
    int32_t crumbleEmitter = -1;
    int32_t shakeEmitter = -1;
    std::array<uint8_t, 4> unusedBytes = {0, 0, 0, 0};
    std::array<float, 2> unusedFloats = {0, 0};
    // Part of every zone record. The pair that AnimatedCrumblyZoneRecord takes as arguments is
    // separate and lands after fxData, so setting one does not set the other.
    int32_t animations = kNoRef;
    float animationSpeed = 1.0f;
    float shrinkX = 1.0f;
    float shrinkZ = 1.0f;
    uint16_t life = 3;
    uint16_t touchDamage = 0;
    uint16_t pressDamage = 1;
    // A negative near radius: always in view.
    float farRadius = 0.0f;
    float farDistance = 0.0f;
    float nearRadius = -1.0f;
    float nearDistance = 0.0f;
    std::vector<int32_t> points;
    std::optional<uint32_t> pointCount;
    std::array<float, 3> velocityBase = {0, 1, 0};
    std::array<float, 3> velocitySpread = {0, 0, 0};
    int32_t bonus = kNoRef;
    std::vector<int32_t> linked;
    // One byte wide, unlike the other counts here, because the record stores this one as a U8.
    std::optional<uint8_t> linkedCount;
    int32_t unusedRef = kNoRef;
    int32_t shakeUpdater = kNoRef;
    std::vector<int32_t> launchers;
    std::optional<uint32_t> launcherCount;
    std::vector<CrumblyDebrisPointSpec> debrisPoints;
    std::optional<uint32_t> debrisPointCount;
    std::vector<CrumblyVolumeSpec> volumes;
    std::optional<uint32_t> volumeCount;
    int32_t fxData = kNoRef;
};

// Twelve bytes with no count in front, as the length is fixed.
inline void WriteCrumblyVector(ByteWriter& a_Out, const std::array<float, 3>& a_V) {
    a_Out.F32(a_V[0]).F32(a_V[1]).F32(a_V[2]);
}

// The zone's fields after the hook record.
inline void WriteCrumblyZoneFields(ByteWriter& out, const CrumblyZoneSpec& a_Spec) {
    out.Ref(a_Spec.sounds).Ref(a_Spec.intactGround).Ref(a_Spec.intactModel).Ref(a_Spec.crumbledModel);
    out.Ref(a_Spec.debrisLauncher).Ref(a_Spec.crumbleParticles).Ref(a_Spec.shakeParticles).F32(a_Spec.launchValue);
    WriteCrumblyVector(out, a_Spec.pieceSpread);
    WriteCrumblyVector(out, a_Spec.debrisOrigin);
    out.U16(a_Spec.navigationNode);
    WriteStoneEvents(out, a_Spec.onCrumbled);
    WriteStoneEvents(out, a_Spec.onShaken);
    out.F32(a_Spec.shakeAmplitude).F32(a_Spec.shakeDuration).F32(a_Spec.shakeSpeed);
    out.U32(a_Spec.options).U32(a_Spec.options2).U32(a_Spec.pressMask).U32(a_Spec.touchMask);
    out.Ref(a_Spec.crumbledGround).F32(a_Spec.dustSpeed);
    WriteCrumblyVector(out, a_Spec.groundValues);
    out.U8(a_Spec.groundByte);
    // The braces make a temporary StoneEventsSpec from the list and its count, so colliders take
    // the same form as the event lists above.
    WriteStoneEvents(out, {a_Spec.intactColliders, a_Spec.intactColliderCount});
    WriteStoneEvents(out, {a_Spec.crumbledColliders, a_Spec.crumbledColliderCount});
    out.Ref(a_Spec.cpnt).I32(a_Spec.crumbleEmitter).I32(a_Spec.shakeEmitter);
    // Two bytes and a float, twice over: 12 bytes without padding. Grouping the four bytes
    // together would keep the length but move the values.
    out.U8(a_Spec.unusedBytes[0]).U8(a_Spec.unusedBytes[1]).F32(a_Spec.unusedFloats[0]);
    out.U8(a_Spec.unusedBytes[2]).U8(a_Spec.unusedBytes[3]).F32(a_Spec.unusedFloats[1]);
    out.Ref(a_Spec.animations).F32(a_Spec.animationSpeed).F32(a_Spec.shrinkX).F32(a_Spec.shrinkZ);
    out.U16(a_Spec.life).U16(a_Spec.touchDamage).U16(a_Spec.pressDamage);
    out.F32(a_Spec.farRadius).F32(a_Spec.farDistance).F32(a_Spec.nearRadius).F32(a_Spec.nearDistance);
    WriteStoneEvents(out, {a_Spec.points, a_Spec.pointCount});
    WriteCrumblyVector(out, a_Spec.velocityBase);
    WriteCrumblyVector(out, a_Spec.velocitySpread);
    out.Ref(a_Spec.bonus);
    // The real size is cut to one byte, so it is exact up to 255 entries.
    out.U8(a_Spec.linkedCount ? *a_Spec.linkedCount : static_cast<uint8_t>(a_Spec.linked.size()));
    for (int32_t i32Ref : a_Spec.linked) out.Ref(i32Ref);
    out.Ref(a_Spec.unusedRef).Ref(a_Spec.shakeUpdater);
    WriteStoneEvents(out, {a_Spec.launchers, a_Spec.launcherCount});
    // Two points with no count set write 2 and then 16 bytes; a count of 5 writes 5 and the same
    // 16 bytes.
    out.U32(a_Spec.debrisPointCount ? *a_Spec.debrisPointCount : static_cast<uint32_t>(a_Spec.debrisPoints.size()));
    for (const CrumblyDebrisPointSpec& point : a_Spec.debrisPoints) out.U32(point.launcher).Ref(point.spot);
    out.U32(a_Spec.volumeCount ? *a_Spec.volumeCount : static_cast<uint32_t>(a_Spec.volumes.size()));
    // Each volume takes 16 bytes, its reference and then its offset.
    for (const CrumblyVolumeSpec& volume : a_Spec.volumes) {
        out.Ref(volume.volume);
        WriteCrumblyVector(out, volume.offset);
    }
    out.Ref(a_Spec.fxData);
}

inline Record CrumblyZoneRecord(CrumblyZoneSpec a_Spec) {
    // The hook record has to come first, as the zone's fields follow straight on from its end.
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        WriteCrumblyZoneFields(out, a_Spec);
    };
}

// The animated zone: the zone's record, then its animation list and speed.
inline Record AnimatedCrumblyZoneRecord(CrumblyZoneSpec a_Spec, int32_t a_i32Animations, float a_fSpeed) {
    // The zone record is called directly and not through WriteRecord, so no end offset falls
    // between its last field and the two added here.
    return [=](ByteWriter& out) {
        CrumblyZoneRecord(a_Spec)(out);
        out.Ref(a_i32Animations).F32(a_fSpeed);
    };
}

// The component: its emitters' particle nodes.
inline Record CrumblyCpntRecord(std::vector<int32_t> a_Emitters, std::optional<int32_t> a_Count = std::nullopt) {
    return [=](ByteWriter& out) {
        // The count is signed and optional, so a negative one can be written as given: -1 goes out
        // as four 0xFF bytes, where CountOrReal would put the real size.
        out.I32(a_Count ? *a_Count : static_cast<int32_t>(a_Emitters.size()));
        for (int32_t i32Ref : a_Emitters) out.Ref(i32Ref);
    };
}

}  // namespace testdata
