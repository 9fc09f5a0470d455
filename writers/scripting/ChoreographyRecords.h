#pragma once
// Records of the choreographies, their keys and the enemy placement, as their loaders
// read them. Counts may be set to lie, to build damaged records.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct ChoreoEntrySpec {
    std::array<float, 3> first{0, 0, 0};
    std::array<float, 3> second{0, 0, 1};
    uint8_t kind = 0;
    uint8_t member = 255;
};

struct ChoreoKeySpec {
    std::vector<ChoreoEntrySpec> entries;
    float duration = 1.0f;
    uint16_t value = 0;
    int64_t entryCount = -1;  // written instead of the real count when not negative
};

inline Record ChoreoKeyRecord(ChoreoKeySpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(CountOrReal(a_Spec.entryCount, a_Spec.entries.size()));
        for (const ChoreoEntrySpec& entry : a_Spec.entries) {
            for (float f : entry.first) out.F32(f);
            for (float f : entry.second) out.F32(f);
            out.U8(entry.kind).U8(entry.member);
        }
        out.F32(a_Spec.duration).U16(a_Spec.value);
    };
}

struct ChoreographySpec {
    float time = 0.0f;
    uint8_t currentKey = 0;
    std::vector<int32_t> keys;
    int64_t keyCount = -1;  // written instead of the real count when not negative
};

inline Record ChoreographyRecord(ChoreographySpec a_Spec) {
    return [=](ByteWriter& out) {
        out.F32(a_Spec.time).U8(a_Spec.currentKey);
        out.U8(static_cast<uint8_t>(CountOrReal(a_Spec.keyCount, a_Spec.keys.size())));
        for (int32_t ref : a_Spec.keys) out.Ref(ref);
    };
}

struct EnemyPlacementSpec {
    std::array<float, 3> position{0, 0, 0};
    std::array<float, 3> direction{0, 0, 1};
    std::array<uint32_t, 3> words{0, 0, 0};
    uint32_t lastWord = 0;
};

inline Record EnemyPlacementRecord(EnemyPlacementSpec a_Spec) {
    return [=](ByteWriter& out) {
        for (float f : a_Spec.position) out.F32(f);
        for (float f : a_Spec.direction) out.F32(f);
        for (uint32_t w : a_Spec.words) out.U32(w);
        out.U32(a_Spec.lastWord);
    };
}

}  // namespace testdata
