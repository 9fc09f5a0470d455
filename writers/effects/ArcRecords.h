#pragma once
// Level records of the electric arc, the lightning bolt and the fire ball, data and nodes,
// byte by byte. Counts may be set to lie, to build damaged records.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "writers/effects/FxServiceRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct ArcDataSpec {
    uint8_t variant = 0;
    float life = 1.0f;
    float halfWidth = 0.05f;
    float jitter = 0.1f;
    float reshapeInterval = 0.05f;
    float branchLength = 0.4f;
    float branchWidth = 0.5f;
    float branchJitter = 0.3f;
    float lifeVariation = 0.0f;
    uint8_t frame = 1;
    float fadeInSpeed = 1000.0f;
    float fadeOutSpeed = 1000.0f;
    uint8_t flags = 0;
    std::vector<std::pair<float, float>> keys;  // written only with flag bit 2
    std::optional<int32_t> keyCount;            // written instead of the real count
};

// The prefix, then life, half width, jitter, reshape interval, branch length, width and
// jitter, life variation, frame (byte), fade-in and fade-out speeds, flags (byte); with
// flag bit 2 the key count and the keys (time, value).
inline Record ArcDataRecord(ArcDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.F32(a_Spec.life).F32(a_Spec.halfWidth).F32(a_Spec.jitter).F32(a_Spec.reshapeInterval);
        out.F32(a_Spec.branchLength).F32(a_Spec.branchWidth).F32(a_Spec.branchJitter).F32(a_Spec.lifeVariation);
        out.U8(a_Spec.frame).F32(a_Spec.fadeInSpeed).F32(a_Spec.fadeOutSpeed).U8(a_Spec.flags);
        if (!(a_Spec.flags & 0x04)) return;
        out.I32(a_Spec.keyCount ? *a_Spec.keyCount : static_cast<int32_t>(a_Spec.keys.size()));
        for (const auto& [t, v] : a_Spec.keys) out.F32(t).F32(v);
    };
}

struct ArcNodeSpec {
    int32_t node = kNoRef;
    uint8_t segments = 8;
    uint8_t branchSegments = 0;
    uint8_t frameCount = 1;
};

// The scene node's reference, the segments, the branch segments, the texture's frames.
inline Record ArcNodeRecord(ArcNodeSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxNodePrefix(out, a_Spec.node);
        out.U8(a_Spec.segments).U8(a_Spec.branchSegments).U8(a_Spec.frameCount);
    };
}

struct LightningDataSpec {
    uint8_t variant = 0;
    float duration = 0.5f;
    float width = 1.0f;
    float length = 4.0f;
    uint8_t randomPhase = 0;
    float animSpeed = 1.0f;
    std::array<uint8_t, 4> colour{255, 255, 255, 255};  // red, green, blue, alpha
};

// The prefix, then duration, width, length, the random-phase byte, animation speed, colour.
inline Record LightningDataRecord(LightningDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.F32(a_Spec.duration).F32(a_Spec.width).F32(a_Spec.length).U8(a_Spec.randomPhase).F32(a_Spec.animSpeed);
        for (uint8_t c : a_Spec.colour) out.U8(c);
    };
}

// The scene node's reference (an animated node), then the animation table's.
inline Record LightningNodeRecord(int32_t a_i32Node, int32_t a_i32Animation) {
    return [=](ByteWriter& out) {
        WriteFxNodePrefix(out, a_i32Node);
        out.Ref(a_i32Animation);
    };
}

struct FireBallDataSpec {
    uint8_t variant = 0;
    float vSpeed = 0.5f;
    float uSpeed = 0.25f;
    float width = 0.6f;
    float height = 0.8f;
    float fadeInSpeed = 500.0f;
    float fadeOutSpeed = 500.0f;
};

inline Record FireBallDataRecord(FireBallDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.F32(a_Spec.vSpeed).F32(a_Spec.uSpeed).F32(a_Spec.width).F32(a_Spec.height);
        out.F32(a_Spec.fadeInSpeed).F32(a_Spec.fadeOutSpeed);
    };
}

struct FireBallNodeSpec {
    int32_t node = kNoRef;
    int32_t light = kNoRef;
    int32_t extra = 0;
    uint8_t flags = 0;  // bit 5: the light is not the ball's to switch on
};

inline Record FireBallNodeRecord(FireBallNodeSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxNodePrefix(out, a_Spec.node);
        out.Ref(a_Spec.light).I32(a_Spec.extra).U8(a_Spec.flags);
    };
}

}  // namespace testdata
