/*
 * Turns a plain set of twister values into a callable that appends them to a ByteWriter. A caller
 * changes the TwisterSpec fields it needs and passes the spec to TwisterRecord; the Record it gets
 * back can be run by RecordData for the bare bytes or by WriteRecord, which puts the end offset in
 * front. The order of the bytes comes from the statements in TwisterRecord, not from the order of
 * the members.
 */
#pragma once
// The hero twister component's level record (kind 0), field by field in its order; the
// window count may be set to lie.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct TwisterSpec {
    // kNoRef is -1, so a reference left alone still goes out, as four 0xFF bytes, and the fields
    // after it keep their place.
    int32_t nodeA = kNoRef, nodeB = kNoRef;
    uint8_t levels = 3;         // bits 0-4 of the level word
    uint32_t levelWordHigh = 0;  // the word's other bits
    int32_t arcData = kNoRef, boltData = kNoRef, bodyData = kNoRef;
    std::array<int32_t, 3> decorations = {kNoRef, kNoRef, kNoRef};
    int32_t trail = kNoRef;
    std::array<float, 3> decorationOffset = {0.0f, 1.0f, 0.0f};
    std::array<float, 3> boltOffset = {0.0f, 1.5f, 0.0f};
    float boltInterval = 0.25f, duration = 8.0f, wobbleRadius = 0.3f, spare = 0.0f;
    float speedStart = 4.0f, speedEnd = 8.0f;
    float turnStart = 2.0f, turnEnd = 4.0f;
    float spinStart = 6.0f, spinEnd = 12.0f;
    float scaleStart = 1.0f, scaleEnd = 2.0f;
    float scaleApproachSpeed = 1.0f;
    float scrollStart[2] = {0.1f, 0.5f}, scrollEnd[2] = {0.2f, 1.0f};
    int32_t quakeLauncher = kNoRef;
    uint8_t pressesPerLevel = 4;
    float orbitStart = 3.0f, orbitEnd = 6.0f;
    std::vector<float> windows = {0.5f, 0.4f, 0.3f};
    // Being 64 bits wide, it can hold every 32-bit count, 0 and 0xFFFFFFFF included, and still
    // have negative values free to mean unset.
    int64_t windowCount = -1;  // written instead of the real count when not negative
    uint8_t capacity = 4;
    float lowRadius = 0.5f, lowHeight = 0.0f, topRadius = 2.0f, releaseHeight = 4.0f;
    float catchStart = 2.0f, catchEnd = 4.0f;
    float riseStart = 1.0f, riseEnd = 2.0f;
    float attraction = 1.0f;
    float sweepInterval = 1.0f;
    uint32_t sweepCount = 10;
    uint8_t weatherPreset = 2;
    float ringApproachSpeed = 2.0f;
    int32_t ring = kNoRef;
    float swingLimit = 0.5f, swingSpeed = 1.0f;
    std::vector<int32_t> stopEvents, startEvents;
    int32_t sounds = kNoRef;
    uint8_t screenColourMode = 1;
    std::array<uint8_t, 4> screenColour = {40, 60, 200, 96};
    int32_t vibration = kNoRef, timeData = kNoRef, screenColourFx = kNoRef;
};

// The record a CKY6HeroTwisterCpnt reads for kind 0.
inline Record TwisterRecord(TwisterSpec a_Spec) {
    // The lambda holds its own copy of the spec, so the record can outlive the caller's spec and
    // run more than once with the same bytes.
    return [=](ByteWriter& out) {
        out.Ref(a_Spec.nodeA).Ref(a_Spec.nodeB);
        // Each part is masked so that neither spills into the other: levels 3 with high part 0x20
        // gives 0x23, and levels 35 wraps to 3.
        out.U32((a_Spec.levelWordHigh & ~0x1Fu) | (a_Spec.levels & 0x1Fu));
        out.Ref(a_Spec.arcData).Ref(a_Spec.boltData).Ref(a_Spec.bodyData);
        for (int32_t ref : a_Spec.decorations) out.Ref(ref);
        out.Ref(a_Spec.trail);
        for (float f : a_Spec.decorationOffset) out.F32(f);
        for (float f : a_Spec.boltOffset) out.F32(f);
        out.F32(a_Spec.boltInterval).F32(a_Spec.duration).F32(a_Spec.wobbleRadius).F32(a_Spec.spare);
        out.F32(a_Spec.speedStart).F32(a_Spec.speedEnd).F32(a_Spec.turnStart).F32(a_Spec.turnEnd);
        out.F32(a_Spec.spinStart).F32(a_Spec.spinEnd).F32(a_Spec.scaleStart).F32(a_Spec.scaleEnd);
        out.F32(a_Spec.scaleApproachSpeed);
        out.F32(a_Spec.scrollStart[0]).F32(a_Spec.scrollStart[1]).F32(a_Spec.scrollEnd[0]).F32(a_Spec.scrollEnd[1]);
        out.Ref(a_Spec.quakeLauncher).U8(a_Spec.pressesPerLevel);
        out.F32(a_Spec.orbitStart).F32(a_Spec.orbitEnd);
        // Stands at byte 145 of the data. With three windows, -1 writes 3; a given 5 writes 5 but
        // still only three floats follow, so a reader that trusts it runs on into capacity and the
        // radii.
        out.U32(CountOrReal(a_Spec.windowCount, a_Spec.windows.size()));
        for (float f : a_Spec.windows) out.F32(f);
        out.U8(a_Spec.capacity);
        out.F32(a_Spec.lowRadius).F32(a_Spec.lowHeight).F32(a_Spec.topRadius).F32(a_Spec.releaseHeight);
        out.F32(a_Spec.catchStart).F32(a_Spec.catchEnd).F32(a_Spec.riseStart).F32(a_Spec.riseEnd);
        out.F32(a_Spec.attraction).F32(a_Spec.sweepInterval).U32(a_Spec.sweepCount).U8(a_Spec.weatherPreset);
        out.F32(a_Spec.ringApproachSpeed).Ref(a_Spec.ring).F32(a_Spec.swingLimit).F32(a_Spec.swingSpeed);
        // Stop events go before start events. The pointers avoid copying the lists, and an empty
        // list is just a zero count.
        for (const std::vector<int32_t>* pList : {&a_Spec.stopEvents, &a_Spec.startEvents}) {
            out.U32(static_cast<uint32_t>(pList->size()));
            for (int32_t ref : *pList) out.Ref(ref);
        }
        out.Ref(a_Spec.sounds).U8(a_Spec.screenColourMode);
        for (uint8_t ui8Channel : a_Spec.screenColour) out.U8(ui8Channel);
        out.Ref(a_Spec.vibration).Ref(a_Spec.timeData).Ref(a_Spec.screenColourFx);
    };
}

}  // namespace testdata
