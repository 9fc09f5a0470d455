#pragma once
// Level records of the particles-effect, hedge-hop trail, trail shock wave, water splash
// and water wave data and nodes, byte by byte. Counts may be set to lie, to build damaged
// records.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "writers/effects/FxServiceRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

// ---------------------------------------------------------------- particles effect

struct ParticlesEffectDataSpec {
    uint8_t variant = 0;
    float duration = 1.0f;
    uint8_t flags = 0;  // from bones 0x1, random bones 0x2, timed 0x4, burst 0x8, hang under the target 0x10
};

inline Record ParticlesEffectDataRecord(ParticlesEffectDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.F32(a_Spec.duration).U8(a_Spec.flags);
    };
}

// The node prefix and the particle node it drives.
inline Record ParticlesEffectNodeRecord(int32_t a_i32Node, int32_t a_i32Particles) {
    return [=](ByteWriter& out) {
        WriteFxNodePrefix(out, a_i32Node);
        out.Ref(a_i32Particles);
    };
}

// ---------------------------------------------------------------- hedge-hop trail

struct HedgeHopTrailDataSpec {
    uint8_t variant = 0;
    uint32_t reservedA = 0;
    float stretchSpeed = 2.0f;
    float trailLength = 4.0f;
    float spreadStart = 0.5f;
    float linkMax = 1.0f;
    float linkDecay = 10.0f;
    float fadeSpeed = 255.0f;
    float spreadMax = 2.0f;
    float spreadSpeed = 1.0f;
    uint32_t reservedB = 0, reservedC = 0;
    float spreadGrowth = 20.0f;
    float linkMin = 0.25f;
};

inline Record HedgeHopTrailDataRecord(HedgeHopTrailDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.U32(a_Spec.reservedA).F32(a_Spec.stretchSpeed).F32(a_Spec.trailLength).F32(a_Spec.spreadStart);
        out.F32(a_Spec.linkMax).F32(a_Spec.linkDecay).F32(a_Spec.fadeSpeed).F32(a_Spec.spreadMax);
        out.F32(a_Spec.spreadSpeed).U32(a_Spec.reservedB).U32(a_Spec.reservedC).F32(a_Spec.spreadGrowth);
        out.F32(a_Spec.linkMin);
    };
}

// The node prefix, the vertices per strip and the points per edge line.
inline Record HedgeHopTrailNodeRecord(int32_t a_i32Node, int32_t a_i32Vertices, int32_t a_i32Points) {
    return [=](ByteWriter& out) {
        WriteFxNodePrefix(out, a_i32Node);
        out.I32(a_i32Vertices).I32(a_i32Points);
    };
}

// ---------------------------------------------------------------- trail shock wave

struct TrailShockWaveDataSpec {
    uint8_t variant = 0;
    // Per emitter: the start set and the end set, ten values each (eight sizes, then two
    // values of the standard emitter block).
    std::array<std::array<float, 10>, 3> start{}, end{};
    float fullDistance = 10.0f;
    std::array<uint32_t, 3> trailing{0, 0, 0};
};

inline Record TrailShockWaveDataRecord(TrailShockWaveDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        for (int i = 0; i < 3; ++i) {
            for (float f : a_Spec.start[i]) out.F32(f);
            for (float f : a_Spec.end[i]) out.F32(f);
        }
        out.F32(a_Spec.fullDistance);
        for (uint32_t u : a_Spec.trailing) out.U32(u);
    };
}

// The node prefix, the three particle nodes and the unused value.
inline Record TrailShockWaveNodeRecord(int32_t a_i32Node, std::array<int32_t, 3> a_Emitters, float a_fUnused = 0.0f) {
    return [=](ByteWriter& out) {
        WriteFxNodePrefix(out, a_i32Node);
        for (int32_t ref : a_Emitters) out.Ref(ref);
        out.F32(a_fUnused);
    };
}

// ---------------------------------------------------------------- water splash and wave

// A key list: {time, value} keys; count, when not negative, is written instead of the
// real number (as a 32-bit word: 0xFFFFFFFB reads as -5).
struct SplashCurveSpec {
    std::vector<std::pair<float, float>> keys;
    int64_t count = -1;
};

struct WaterSplashDataSpec {
    uint8_t variant = 0;
    float duration = 1.0f;
    SplashCurveSpec width{{{0.0f, 1.0f}, {1.0f, 3.0f}}};
    SplashCurveSpec heightB{{{0.0f, 2.0f}}};
    SplashCurveSpec heightA{{{0.0f, 0.5f}, {0.5f, 1.5f}, {1.0f, 0.5f}}};
    SplashCurveSpec alpha{{{0.0f, 255.0f}, {1.0f, 0.0f}}};
};

inline void WriteSplashCurve(ByteWriter& out, const SplashCurveSpec& a_Curve) {
    out.I32(static_cast<int32_t>(a_Curve.count >= 0 ? a_Curve.count : int64_t(a_Curve.keys.size())));
    for (const auto& [fTime, fValue] : a_Curve.keys) out.F32(fTime).F32(fValue);
}

// The duration, then the width, second height, first height and alpha curves.
inline Record WaterSplashDataRecord(WaterSplashDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.F32(a_Spec.duration);
        WriteSplashCurve(out, a_Spec.width);
        WriteSplashCurve(out, a_Spec.heightB);
        WriteSplashCurve(out, a_Spec.heightA);
        WriteSplashCurve(out, a_Spec.alpha);
    };
}

// The node prefix (the first splash node), the second splash node, the flag byte and the
// two particle components.
inline Record WaterSplashNodeRecord(int32_t a_i32NodeA, int32_t a_i32NodeB, uint8_t a_ui8Flags, int32_t a_i32EmitterA,
                                    int32_t a_i32EmitterB) {
    return [=](ByteWriter& out) {
        WriteFxNodePrefix(out, a_i32NodeA);
        out.Ref(a_i32NodeB).U8(a_ui8Flags).Ref(a_i32EmitterA).Ref(a_i32EmitterB);
    };
}

inline Record WaterWaveDataRecord(uint8_t a_ui8Variant, float a_fMaxInterval, float a_fSpeedLimit) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_ui8Variant);
        out.F32(a_fMaxInterval).F32(a_fSpeedLimit);
    };
}

// The node prefix, the particle component and the flag byte.
inline Record WaterWaveNodeRecord(int32_t a_i32Node, int32_t a_i32Emitter, uint8_t a_ui8Flags) {
    return [=](ByteWriter& out) {
        WriteFxNodePrefix(out, a_i32Node);
        out.Ref(a_i32Emitter).U8(a_ui8Flags);
    };
}

}  // namespace testdata
