/*
 * Turns plain spec structs into closures that append a stone's or a stone group's record to a
 * ByteWriter. The hook record goes first, then the remaining fields in the order of the write
 * calls, so reordering those calls changes the layout while reordering struct members does not.
 * Event lists of both kinds pass through one shared helper, which the light records use as well.
 */
#pragma once
// Level records of the pressure stones and their groups, byte by byte. A count left unset
// is the number of entries written; setting it writes a count the entries do not match.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct StoneEventsSpec {
    std::vector<int32_t> refs;
    // Changes only the number written: with two refs and a count of 5, the output is 5 followed by
    // two refs.
    std::optional<uint32_t> count;
};

struct PressionStoneSpec {
    HookSpec hook;
    int32_t plateNode = kNoRef;
    int32_t animNode = kNoRef;
    int32_t animSet = kNoRef;
    int32_t countdownNode = kNoRef;
    // Fixed in size, so all three are written with no count before them.
    std::array<int32_t, 3> grounds = {kNoRef, kNoRef, kNoRef};
    int32_t sounds = kNoRef;
    std::array<StoneEventsSpec, 6> events;
    std::vector<int32_t> spots;
    std::optional<uint8_t> spotCount;
    float pressedDepth = -0.1f;
    float riseSpeed = 1.0f;
    float sinkSpeed = 1.0f;
    float pathSize = 1.0f;
    uint16_t heroMask = 0xFFFF;
    uint8_t leaderTarget = 255;
    float mechanismRange = 0.0f;
    float stepTime = 0.0f;
};

// The loop follows the real list, not the written count; an empty list with no count set writes
// just a 32-bit 0.
inline void WriteStoneEvents(ByteWriter& a_Out, const StoneEventsSpec& a_Events) {
    a_Out.U32(a_Events.count ? *a_Events.count : static_cast<uint32_t>(a_Events.refs.size()));
    for (int32_t i32Ref : a_Events.refs) a_Out.Ref(i32Ref);
}

inline Record PressionStoneRecord(PressionStoneSpec a_Spec) {
    // Captures the spec by value, so the closure stays valid after the builder's parameter is
    // gone.
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.Ref(a_Spec.plateNode).Ref(a_Spec.animNode).Ref(a_Spec.animSet).Ref(a_Spec.countdownNode);
        for (int32_t i32Ground : a_Spec.grounds) out.Ref(i32Ground);
        out.Ref(a_Spec.sounds);
        for (const StoneEventsSpec& events : a_Spec.events) WriteStoneEvents(out, events);
        // The count is one byte: 256 spots with no count set would write 0, then all 256 refs.
        out.U8(a_Spec.spotCount ? *a_Spec.spotCount : static_cast<uint8_t>(a_Spec.spots.size()));
        for (int32_t i32Spot : a_Spec.spots) out.Ref(i32Spot);
        out.F32(a_Spec.pressedDepth).F32(a_Spec.riseSpeed).F32(a_Spec.sinkSpeed).F32(a_Spec.pathSize);
        out.U16(a_Spec.heroMask).U8(a_Spec.leaderTarget).F32(a_Spec.mechanismRange).F32(a_Spec.stepTime);
    };
}

struct PressionStoneGroupSpec {
    HookSpec hook;
    std::vector<int32_t> stones;
    std::optional<uint8_t> stoneCount;
    StoneEventsSpec onSolved;
    uint8_t mode = 0;
    uint8_t repeatable = 0;
    uint8_t timedRelease = 0;
    uint8_t keepHeroes = 0;
    float releaseDelay = 0.0f;
    std::vector<int32_t> heroes;
    // A held 0 differs from unset: it writes 0 even when heroes follow.
    std::optional<uint8_t> heroCount;
    uint8_t options = 0;
    int32_t sequences = kNoRef;
};

inline Record PressionStoneGroupRecord(PressionStoneGroupSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.U8(a_Spec.stoneCount ? *a_Spec.stoneCount : static_cast<uint8_t>(a_Spec.stones.size()));
        for (int32_t i32Stone : a_Spec.stones) out.Ref(i32Stone);
        WriteStoneEvents(out, a_Spec.onSolved);
        out.U8(a_Spec.mode).U8(a_Spec.repeatable).U8(a_Spec.timedRelease).U8(a_Spec.keepHeroes);
        out.F32(a_Spec.releaseDelay);
        out.U8(a_Spec.heroCount ? *a_Spec.heroCount : static_cast<uint8_t>(a_Spec.heroes.size()));
        for (int32_t i32Hero : a_Spec.heroes) out.Ref(i32Hero);
        out.U8(a_Spec.options).Ref(a_Spec.sequences);
    };
}

}  // namespace testdata
