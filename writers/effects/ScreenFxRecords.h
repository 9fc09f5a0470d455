#pragma once
// Level records of the screen effects, byte by byte: the screen filter and flash sprite
// data, the HDR, blur and time-scaling data, and the HDR node's own fields. Counts, lengths
// and switches may be set to lie, to build damaged records.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "writers/effects/FxServiceRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

using ScreenFxColour = std::array<uint8_t, 4>;

inline void WriteScreenFxColour(ByteWriter& out, const ScreenFxColour& a_Colour) {
    for (uint8_t ui8 : a_Colour) out.U8(ui8);
}

// A texture reference: the 16-bit length (or the one given) and the name.
inline void WriteScreenFxTexture(ByteWriter& out, const std::string& a_Name, std::optional<uint16_t> a_Length = {}) {
    out.U16(a_Length ? *a_Length : static_cast<uint16_t>(a_Name.size()));
    out.bytes.insert(out.bytes.end(), a_Name.begin(), a_Name.end());
}

struct FilterDataSpec {
    uint8_t variant = 0;
    float colourRate = 0.5f;
    ScreenFxColour end{255, 0, 0, 128};
    ScreenFxColour start{0, 0, 0, 0};
    std::string texture;
    std::optional<uint16_t> textureLength;
    uint8_t autoEnd = 0;  // 0 or 1; anything else lies
    uint8_t blendMode = 1;
    uint32_t reserved = 0x11223344;
};

inline Record FilterDataRecord(FilterDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.F32(a_Spec.colourRate);
        WriteScreenFxColour(out, a_Spec.end);
        WriteScreenFxColour(out, a_Spec.start);
        WriteScreenFxTexture(out, a_Spec.texture, a_Spec.textureLength);
        out.U8(a_Spec.autoEnd).U8(a_Spec.blendMode).U32(a_Spec.reserved);
    };
}

struct FlashDataSpec {
    uint8_t variant = 0;
    float fadeIn = 1.0f, fadeInSpeed = 255.0f, holdTime = 0.5f, fadeAway = 1.0f, fadeAwaySpeed = 255.0f;
    std::array<float, 2> startSize{0.2f, 0.2f}, endSize{0.4f, 0.4f}, startPos{0.3f, 0.5f}, endPos{0.7f, 0.5f},
        sizeSpeed{0.2f, 0.2f};
    std::string texture;
    std::optional<uint16_t> textureLength;
    ScreenFxColour colour{255, 240, 200, 255};
    uint8_t blendMode = 2;
    float posSpeed = 0.4f, spinSpeed = 90.0f, startAngle = 10.0f;
    uint32_t reserved = 0;
    uint8_t spinPhases = 0x7, sizePhases = 0x7, movePhases = 0x7;
    std::array<float, 2> jitter{0.0f, 0.0f};
};

inline Record FlashDataRecord(FlashDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.F32(a_Spec.fadeIn).F32(a_Spec.fadeInSpeed).F32(a_Spec.holdTime).F32(a_Spec.fadeAway).F32(a_Spec.fadeAwaySpeed);
        for (const auto& pair : {a_Spec.startSize, a_Spec.endSize, a_Spec.startPos, a_Spec.endPos, a_Spec.sizeSpeed})
            out.F32(pair[0]).F32(pair[1]);
        WriteScreenFxTexture(out, a_Spec.texture, a_Spec.textureLength);
        WriteScreenFxColour(out, a_Spec.colour);
        out.U8(a_Spec.blendMode).F32(a_Spec.posSpeed).F32(a_Spec.spinSpeed).F32(a_Spec.startAngle).U32(a_Spec.reserved);
        out.U8(a_Spec.spinPhases).U8(a_Spec.sizePhases).U8(a_Spec.movePhases);
        out.F32(a_Spec.jitter[0]).F32(a_Spec.jitter[1]);
    };
}

// The HDR data: its glow record's reference and its blend time.
inline Record HDRFxDataRecord(int32_t a_i32Glow, float a_fTime, uint8_t a_ui8Variant = 0) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_ui8Variant);
        out.Ref(a_i32Glow).F32(a_fTime);
    };
}

// The HDR node: its 2D/scene node (none), then the stack and the default glow records.
inline Record HDRNodeRecord(int32_t a_i32Stack, int32_t a_i32Default, int32_t a_i32Node = kNoRef) {
    return [=](ByteWriter& out) { out.Ref(a_i32Node).Ref(a_i32Stack).Ref(a_i32Default); };
}

using ScreenFxKeys = std::vector<std::pair<float, float>>;

struct BlurFxDataSpec {
    uint8_t variant = 0;
    int32_t blur = kNoRef;
    uint8_t flags = 0;  // bit 0: animated
    float duration = 0.0f;
    ScreenFxKeys keys;
    int64_t keyCount = -1;  // written instead of the real count when not negative
};

inline Record BlurFxDataRecord(BlurFxDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.Ref(a_Spec.blur).U8(a_Spec.flags).U8(static_cast<uint8_t>(CountOrReal(a_Spec.keyCount, a_Spec.keys.size())));
        out.F32(a_Spec.duration);
        for (const auto& [fTime, fValue] : a_Spec.keys) out.F32(fTime).F32(fValue);
    };
}

struct TimeScalingDataSpec {
    uint8_t variant = 0;
    float time = 2.0f;
    uint8_t flags = 1;  // bit 0: ends at the curve's end
    ScreenFxKeys keys{{0.0f, 0.2f}, {1.0f, 0.2f}, {2.0f, 1.0f}};
    int64_t keyCount = -1;
};

inline Record TimeScalingDataRecord(TimeScalingDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.F32(a_Spec.time).U8(a_Spec.flags).U8(static_cast<uint8_t>(CountOrReal(a_Spec.keyCount, a_Spec.keys.size())));
        for (const auto& [fTime, fValue] : a_Spec.keys) out.F32(fTime).F32(fValue);
    };
}

}  // namespace testdata
