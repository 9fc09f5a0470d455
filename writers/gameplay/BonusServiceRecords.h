/*
 * Produces the bonus data, shape and service records as callables that write to a ByteWriter when
 * run. The two list records store a one-byte count and then the real elements; an optional
 * override replaces the stored count alone, so count and elements can disagree. The star and cone
 * records have a fixed layout with no list.
 */
#pragma once
// Level records of the bonus framework: bonus data, the star and cone shapes and the
// bonus service's configuration table. Counts may be set to lie.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct BonusEntrySpec {
    int32_t kind = 1;
    int32_t minimum = 1;
    int32_t maximum = 1;
    int32_t config = 0;
};

struct BonusDataSpec {
    // The constructor leaves count empty, so an override has to be assigned to the finished spec.
    BonusDataSpec(std::vector<BonusEntrySpec> a_Entries = {}, float a_fStep = 0.0f, uint8_t a_ui8Flags = 0)
        : entries(std::move(a_Entries)), step(a_fStep), flags(a_ui8Flags) {}
    std::vector<BonusEntrySpec> entries;
    float step = 0.0f;
    uint8_t flags = 0;
    std::optional<uint8_t> count;  // written instead of the number of entries
};

inline Record BonusDataRecord(BonusDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        // With two entries and count set to 5, the byte is 5 but two entries follow. Without an
        // override the size is cut to eight bits, so 256 entries store 0.
        out.U8(a_Spec.count ? *a_Spec.count : static_cast<uint8_t>(a_Spec.entries.size()));
        for (const BonusEntrySpec& e : a_Spec.entries) out.I32(e.kind).I32(e.minimum).I32(e.maximum).I32(e.config);
        out.F32(a_Spec.step).U8(a_Spec.flags);
    };
}

inline Record BonusStarRecord(float a_fSpeed, float a_fNear, float a_fFar, uint8_t a_ui8Arms, float a_fSpread,
                              uint32_t a_ui32Word = 0) {
    return [=](ByteWriter& out) {
        // The word is the last parameter, so that it can have a default, but the first value
        // written.
        out.U32(a_ui32Word).F32(a_fSpeed).F32(a_fNear).F32(a_fFar).U8(a_ui8Arms).F32(a_fSpread);
    };
}

inline Record BonusConeRecord(float a_fSpeed, float a_fMinimum, float a_fMaximum, float a_fAngle,
                              uint32_t a_ui32Word = 0) {
    return [=](ByteWriter& out) { out.U32(a_ui32Word).F32(a_fSpeed).F32(a_fMinimum).F32(a_fMaximum).F32(a_fAngle); };
}

inline Record BonusServiceRecord(std::vector<int32_t> a_Configs, std::optional<uint8_t> a_Count = std::nullopt) {
    return [=](ByteWriter& out) {
        out.U8(a_Count ? *a_Count : static_cast<uint8_t>(a_Configs.size()));
        for (int32_t ref : a_Configs) out.Ref(ref);
    };
}

}  // namespace testdata
