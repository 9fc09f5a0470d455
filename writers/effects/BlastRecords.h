#pragma once
// Level records of the explosion and shock wave data and nodes, byte by byte. Counts may
// be set to lie, to build damaged records.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "writers/effects/FxServiceRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

// ---------------------------------------------------------------- explosion

// One sub-effect: its kind, the fields of that kind, its delay.
struct ExplosionSubEffectSpec {
    int32_t kind = 4;
    float delay = 0.0f;
    // Kind 0, in record order: speed, speed variation, start width and height, end width
    // and height (floats), particles per emission and its variation (words), emitter size,
    // direction, direction variation, force, then the four size variations.
    std::array<float, 6> burstHead{2.0f, 0.5f, 1.0f, 1.0f, 2.0f, 2.0f};
    std::array<int32_t, 2> burstCounts{12, 3};
    std::array<float, 12> burstVectors{1, 1, 1, 0, 1, 0, 0.1f, 0.1f, 0.1f, 0, -9.8f, 0};
    std::array<float, 4> burstVariations{0.1f, 0.2f, 0.3f, 0.4f};
    // Kind 1.
    int32_t count = 3;
    float speed = 5.0f, speedVariation = 0.0f;
    std::array<float, 3> direction{0, 1, 0}, directionVariation{0, 0, 0};
    // Kinds 2 to 5.
    int32_t effect = kNoRef;
};

struct ExplosionDataSpec {
    uint8_t variant = 0;
    float duration = 0.5f;
    float radiusMargin = 0.5f;
    float growthRate = 2.0f;
    float maxRadius = 4.0f;
    int32_t soundList = kNoRef;
    int32_t vibration = kNoRef;
    uint8_t flags = 0;
    std::vector<ExplosionSubEffectSpec> subEffects;
    int64_t subEffectCount = -1;  // written instead of the real count when not negative
};

inline Record ExplosionDataRecord(ExplosionDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.F32(a_Spec.duration).F32(a_Spec.radiusMargin).F32(a_Spec.growthRate).F32(a_Spec.maxRadius);
        out.Ref(a_Spec.soundList).Ref(a_Spec.vibration).U8(a_Spec.flags);
        out.U32(CountOrReal(a_Spec.subEffectCount, a_Spec.subEffects.size()));
        for (const ExplosionSubEffectSpec& s : a_Spec.subEffects) {
            out.I32(s.kind);
            if (s.kind == 0) {
                for (float f : s.burstHead) out.F32(f);
                for (int32_t i : s.burstCounts) out.I32(i);
                for (float f : s.burstVectors) out.F32(f);
                for (float f : s.burstVariations) out.F32(f);
            } else if (s.kind == 1) {
                out.I32(s.count).F32(s.speed).F32(s.speedVariation);
                for (float f : s.direction) out.F32(f);
                for (float f : s.directionVariation) out.F32(f);
            } else {
                out.Ref(s.effect);
            }
            out.F32(s.delay);
        }
    };
}

// One entry: its kind and, for kinds 0 and 1, its accessor.
struct ExplosionEntrySpec {
    int32_t kind = 4;
    int32_t accessor = kNoRef;
};

struct ExplosionNodeSpec {
    int32_t node = kNoRef;
    std::vector<ExplosionEntrySpec> entries;
    int64_t entryCount = -1;  // written instead of the real count when not negative
    uint8_t flags = 0x01;
    int32_t quake = kNoRef;
};

inline Record ExplosionNodeRecord(ExplosionNodeSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxNodePrefix(out, a_Spec.node);
        out.U32(CountOrReal(a_Spec.entryCount, a_Spec.entries.size()));
        for (const ExplosionEntrySpec& e : a_Spec.entries) {
            out.I32(e.kind);
            if (e.kind == 0 || e.kind == 1) out.Ref(e.accessor);
        }
        out.U8(a_Spec.flags).Ref(a_Spec.quake);
    };
}

// ---------------------------------------------------------------- shock wave

// {time share, value} keys; count, when not negative, is written instead of the real
// number (as a 32-bit word: 0xFFFFFFFB reads as -5).
struct WaveCurveSpec {
    std::vector<std::pair<float, float>> keys;
    int64_t count = -1;
};

struct ShockWaveDataSpec {
    uint8_t variant = 0;
    float duration = 1.0f;
    float uvSpeed = 0.0f;
    WaveCurveSpec radius{{{0.0f, 1.0f}, {1.0f, 3.0f}}};
    WaveCurveSpec height{{{0.0f, 2.0f}}};
    WaveCurveSpec opacity{{{0.0f, 255.0f}, {1.0f, 0.0f}}};
    uint8_t flags = 0;  // height scale 0x02, radius scale 0x04, face the camera 0x08
    float maxRadius = 3.0f;
    float growthRate = 1.0f;
};

inline void WriteWaveCurve(ByteWriter& out, const WaveCurveSpec& a_Curve) {
    out.U32(CountOrReal(a_Curve.count, a_Curve.keys.size()));
    for (const auto& [fTime, fValue] : a_Curve.keys) out.F32(fTime).F32(fValue);
}

inline Record ShockWaveDataRecord(ShockWaveDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.F32(a_Spec.duration).F32(a_Spec.uvSpeed);
        WriteWaveCurve(out, a_Spec.radius);
        WriteWaveCurve(out, a_Spec.height);
        WriteWaveCurve(out, a_Spec.opacity);
        out.U8(a_Spec.flags).F32(a_Spec.maxRadius).F32(a_Spec.growthRate);
    };
}

// The node's record is its prefix alone.
inline Record ShockWaveNodeRecord(int32_t a_i32Node) {
    return [=](ByteWriter& out) { WriteFxNodePrefix(out, a_i32Node); };
}

}  // namespace testdata
