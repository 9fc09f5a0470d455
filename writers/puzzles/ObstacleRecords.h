#pragma once
// Level record of a push obstacle: the hook record, its eleven event lists, collisions and
// volumes, the handles of its four sides (one per hero slot), its nodes, effects, sizes,
// times, switch configurations and options. The handle count may be set to lie about the
// handles written, and the record cut short.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct ObstacleSpec {
    HookSpec hook;
    std::array<std::vector<int32_t>, 11> events{};
    int32_t settledCollision = kNoRef, mainCollision = kNoRef, padCollision = kNoRef;
    int32_t volume = kNoRef, blockerVolume = kNoRef;
    float blockerHeight = 1.0f;
    // One animation set per hero slot; the count written is handleCount (-1: the size).
    std::vector<int32_t> heroAnimSets{kNoRef, kNoRef, kNoRef};
    int32_t handleCount = -1;
    int32_t animSet = kNoRef, settledAnimSet = kNoRef, sounds = kNoRef;
    int32_t mainNode = kNoRef, settledNode = kNoRef, spareRef = kNoRef, followerNode = kNoRef, padNode = kNoRef;
    // Per side 0..3, one handle hot spot per hero slot (kNoRef: none there).
    std::array<std::vector<int32_t>, 4> handles{};
    int32_t slideDust = kNoRef, strainDust = kNoRef, strainFx = kNoRef, impactFx = kNoRef, quake = kNoRef;
    float dustHeight = 1.0f;
    uint8_t sizeX = 1, sizeZ = 1;
    float spareValue = 0.0f;
    float grabRange = 1.5f;
    float height = 1.0f;
    float probeWord = 0.5f;
    float approachTime = 2.0f;
    std::array<float, 3> volumeHalfExtents{0.5f, 0.5f, 0.5f};
    uint8_t sunkSizeX = 1, sunkSizeZ = 1;
    int8_t sunkOffsetX = 1, sunkOffsetZ = 0;
    uint8_t stickThreshold = 40;
    float strainTime = 1.0f;
    float impactHeight = 0.2f;
    float appearEventTime = 0.5f;
    float enemyRange = 0.0f;
    float impactTime = 0.5f;
    // Bit 0 dormant, bit 1 settled, bits 2..5 sides 0..3 enabled.
    uint8_t offConfig = 0x3C, onConfig = 0x3C;
    int8_t onCellX = 0, onCellZ = 0;
    uint8_t options = 0;
    int32_t sequences = kNoRef, vibration = kNoRef, iconData = kNoRef, cameraSet = kNoRef;
    // Bytes left out at the end (a record cut short).
    size_t missingBytes = 0;
};

inline Record ObstacleRecord(ObstacleSpec a_Spec) {
    return [=](ByteWriter& out) {
        ByteWriter body;
        HookRecord(a_Spec.hook)(body);
        for (const std::vector<int32_t>& list : a_Spec.events) {
            body.U32(static_cast<uint32_t>(list.size()));
            for (int32_t ref : list) body.Ref(ref);
        }
        body.Ref(a_Spec.settledCollision).Ref(a_Spec.mainCollision).Ref(a_Spec.padCollision);
        body.Ref(a_Spec.volume).Ref(a_Spec.blockerVolume);
        const size_t n = a_Spec.heroAnimSets.size();
        body.F32(a_Spec.blockerHeight).U8(static_cast<uint8_t>(a_Spec.handleCount < 0 ? n : a_Spec.handleCount));
        for (int32_t ref : a_Spec.heroAnimSets) body.Ref(ref);
        body.Ref(a_Spec.animSet).Ref(a_Spec.settledAnimSet).Ref(a_Spec.sounds).Ref(a_Spec.mainNode);
        body.Ref(a_Spec.settledNode).Ref(a_Spec.spareRef).Ref(a_Spec.followerNode).Ref(a_Spec.padNode);
        for (const std::vector<int32_t>& side : a_Spec.handles)
            for (size_t i = 0; i < n; ++i) body.Ref(i < side.size() ? side[i] : kNoRef);
        body.Ref(a_Spec.slideDust).Ref(a_Spec.strainDust).Ref(a_Spec.strainFx).Ref(a_Spec.impactFx).Ref(a_Spec.quake);
        body.F32(a_Spec.dustHeight).U8(a_Spec.sizeX).U8(a_Spec.sizeZ);
        body.F32(a_Spec.spareValue).F32(a_Spec.grabRange).F32(a_Spec.height).F32(a_Spec.probeWord);
        body.F32(a_Spec.approachTime);
        body.F32(a_Spec.volumeHalfExtents[0]).F32(a_Spec.volumeHalfExtents[1]).F32(a_Spec.volumeHalfExtents[2]);
        body.U8(a_Spec.sunkSizeX).U8(a_Spec.sunkSizeZ);
        body.U8(static_cast<uint8_t>(a_Spec.sunkOffsetX)).U8(static_cast<uint8_t>(a_Spec.sunkOffsetZ));
        body.U8(a_Spec.stickThreshold);
        body.F32(a_Spec.strainTime).F32(a_Spec.impactHeight).F32(a_Spec.appearEventTime).F32(a_Spec.enemyRange);
        body.F32(a_Spec.impactTime);
        body.U8(a_Spec.offConfig).U8(a_Spec.onConfig);
        body.U8(static_cast<uint8_t>(a_Spec.onCellX)).U8(static_cast<uint8_t>(a_Spec.onCellZ)).U8(a_Spec.options);
        body.Ref(a_Spec.sequences).Ref(a_Spec.vibration).Ref(a_Spec.iconData).Ref(a_Spec.cameraSet);
        const size_t kept = a_Spec.missingBytes < body.bytes.size() ? body.bytes.size() - a_Spec.missingBytes : 0;
        body.bytes.resize(kept);
        out.Raw(body.bytes);
    };
}

}  // namespace testdata
