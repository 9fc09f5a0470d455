#pragma once
// Level records of the spark effect: its data, its node and the sparks of a node's chain,
// byte by byte.
#include <array>
#include <cstdint>
#include <string>

#include "writers/effects/FxServiceRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct SparkFxDataSpec {
    uint8_t variant = 0;
    float emitDuration = 1.0f;
    std::string texture;  // empty: none
    uint8_t transparency = 2;
    float speed = 4.0f, speedVariation = 0.0f;
    std::array<float, 3> acceleration{0.0f, -9.8f, 0.0f}, accelVariation{0.0f, 0.0f, 0.0f};
    float life = 0.5f, lifeVariation = 0.0f;
    float interval = 0.1f, intervalVariation = 0.0f;
    uint8_t burstCount = 4;
    // Along, then across.
    std::array<float, 2> startSize{0.5f, 0.1f}, startSizeVariation{0.0f, 0.0f};
    std::array<float, 2> endSize{0.2f, 0.05f}, endSizeVariation{0.0f, 0.0f};
    std::array<float, 3> direction{0.0f, 1.0f, 0.0f}, directionVariation{0.0f, 0.0f, 0.0f};
    float drag = 0.0f, dragVariation = 0.0f;
    std::array<float, 3> emitterSize{0.0f, 0.0f, 0.0f};
    std::array<uint8_t, 4> startColourA{255, 220, 120, 255}, startColourB{255, 220, 120, 255};
    std::array<uint8_t, 4> endColourA{255, 60, 0, 0}, endColourB{255, 60, 0, 0};
    uint16_t flags = 0;  // random colours 0x1, a single burst 0x2, endless 0x4
};

inline Record SparkFxDataRecord(SparkFxDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.F32(a_Spec.emitDuration).String16(a_Spec.texture).U8(a_Spec.transparency);
        out.F32(a_Spec.speed).F32(a_Spec.speedVariation);
        for (float f : a_Spec.acceleration) out.F32(f);
        for (float f : a_Spec.accelVariation) out.F32(f);
        out.F32(a_Spec.life).F32(a_Spec.lifeVariation).F32(a_Spec.interval).F32(a_Spec.intervalVariation);
        out.U8(a_Spec.burstCount);
        for (const auto* pSize :
             {&a_Spec.startSize, &a_Spec.startSizeVariation, &a_Spec.endSize, &a_Spec.endSizeVariation})
            for (float f : *pSize) out.F32(f);
        for (float f : a_Spec.direction) out.F32(f);
        for (float f : a_Spec.directionVariation) out.F32(f);
        out.F32(a_Spec.drag).F32(a_Spec.dragVariation);
        for (float f : a_Spec.emitterSize) out.F32(f);
        for (const auto* pColour :
             {&a_Spec.startColourA, &a_Spec.startColourB, &a_Spec.endColourA, &a_Spec.endColourB})
            for (uint8_t b : *pColour) out.U8(b);
        out.U16(a_Spec.flags);
    };
}

// One spark: the reference of the next spark of its chain.
inline Record SparkRecord(int32_t a_i32Next) {
    return [=](ByteWriter& out) { out.Ref(a_i32Next); };
}

// The node prefix, the first spark of its chain and the count of sparks it owns.
inline Record SparkNodeRecord(int32_t a_i32Node, int32_t a_i32FirstSpark, int32_t a_i32Count) {
    return [=](ByteWriter& out) {
        WriteFxNodePrefix(out, a_i32Node);
        out.Ref(a_i32FirstSpark).I32(a_i32Count);
    };
}

}  // namespace testdata
