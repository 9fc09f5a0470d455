#pragma once
// Level records of the sky: the cloud layer node and the glow node (each after the scene
// node's record and the fog byte), the weather preset and the weather centre (after the hook
// record). Counts default to what the vectors hold and may be set to lie.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

struct CloudsParamsSpec {
    float height = 30.0f, heightSpread = 2.0f, baseSize = 4.0f, sizeSpread = 1.0f;
    float spreadXZ = 3.0f, spreadY = 1.0f, windSpeed = 2.0f, windAngle = 0.0f;
    uint32_t cloudCount = 10, particlesPerCloud = 5, particlesPerCloudVar = 2;
    std::array<uint8_t, 4> leaveColour{200, 200, 210, 255};
    std::array<uint8_t, 4> enterColour{255, 255, 255, 255};
};

inline void WriteCloudsParams(ByteWriter& out, const CloudsParamsSpec& a_Spec) {
    for (float f : {a_Spec.height, a_Spec.heightSpread, a_Spec.baseSize, a_Spec.sizeSpread, a_Spec.spreadXZ,
                    a_Spec.spreadY, a_Spec.windSpeed, a_Spec.windAngle})
        out.F32(f);
    out.U32(a_Spec.cloudCount).U32(a_Spec.particlesPerCloud).U32(a_Spec.particlesPerCloudVar);
    for (uint8_t c : a_Spec.leaveColour) out.U8(c);
    for (uint8_t c : a_Spec.enterColour) out.U8(c);
}

struct CloudsNodeSpec {
    NodeSpec node;
    uint8_t fogged = 0;
    float range = 50.0f;
    float fadeRate = 1.0f;
    CloudsParamsSpec clouds;
    int32_t geometry = kNoRef;  // the particle geometry it fills
};

inline Record CloudsNodeRecord(CloudsNodeSpec a_Spec) {
    return [=](ByteWriter& out) {
        NodeRecord(a_Spec.node)(out);
        out.U8(a_Spec.fogged).F32(a_Spec.range).F32(a_Spec.fadeRate);
        WriteCloudsParams(out, a_Spec.clouds);
        out.Ref(a_Spec.geometry);
    };
}

struct GlowNodeSpec {
    NodeSpec node;  // its flags say whether directions follow the points
    uint8_t fogged = 0;
    std::optional<uint32_t> pointCount;  // the points' number unless given
    float size = 1.0f;
    std::array<uint8_t, 4> colour{255, 230, 160, 200};
    std::vector<std::array<float, 3>> points{{0, 0, 0}};
    std::vector<std::array<float, 3>> directions;  // written when not empty
    std::string texture;
    float sizeKeep = 1.0f, sizeJitter = 0.0f, alphaKeep = 1.0f;
    uint8_t alphaCentre = 128, alphaJitter = 0;
    bool cutAfterPoints = false;
};

inline Record GlowNodeRecord(GlowNodeSpec a_Spec) {
    return [=](ByteWriter& out) {
        NodeRecord(a_Spec.node)(out);
        out.U8(a_Spec.fogged).U32(a_Spec.pointCount.value_or(uint32_t(a_Spec.points.size()))).F32(a_Spec.size);
        for (uint8_t c : a_Spec.colour) out.U8(c);
        for (const auto& p : a_Spec.points) out.F32(p[0]).F32(p[1]).F32(p[2]);
        for (const auto& d : a_Spec.directions) out.F32(d[0]).F32(d[1]).F32(d[2]);
        if (a_Spec.cutAfterPoints) return;
        out.String16(a_Spec.texture);
        out.F32(a_Spec.sizeKeep).F32(a_Spec.sizeJitter).F32(a_Spec.alphaKeep);
        out.U8(a_Spec.alphaCentre).U8(a_Spec.alphaJitter);
    };
}

// The particle-tank geometry a layer or glows draw through.
inline Record SkyTankRecord(uint32_t a_ui32Max, uint32_t a_ui32DataFlags, const std::string& a_Texture = "") {
    ParticleTankSpec spec;
    spec.mask = 0;
    spec.dataFlags = a_ui32DataFlags;
    spec.maxCount = a_ui32Max;
    spec.texture = a_Texture;
    return ParticleTankRecord(spec);
}
// Positions, colours, sizes, texture corners: what a cloud layer fills.
constexpr uint32_t kCloudTankArrays = 0x1 | 0x2 | 0x4 | 0x80;

struct WeatherPresetSpec {
    CloudsParamsSpec clouds;
    std::array<uint8_t, 4> layerColour{255, 255, 255, 255};
    std::array<uint8_t, 4> skyColour{90, 140, 220, 255};
    uint8_t flags = 0x8;  // clouds on
    float scrollU = 0.0f, scrollV = 0.0f;
};

inline Record WeatherPresetRecord(WeatherPresetSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteCloudsParams(out, a_Spec.clouds);
        for (uint8_t c : a_Spec.layerColour) out.U8(c);
        for (uint8_t c : a_Spec.skyColour) out.U8(c);
        out.U8(a_Spec.flags).F32(a_Spec.scrollU).F32(a_Spec.scrollV);
    };
}

struct WeatherCenterSpec {
    HookSpec hook;
    int32_t sky = kNoRef, layer = kNoRef, extra = kNoRef, clouds = kNoRef;
    std::vector<int32_t> presets;
    std::optional<uint8_t> presetCount;  // the presets' number unless given
    int32_t live = kNoRef;
    uint8_t defaultPreset = 0;
};

inline Record WeatherCenterRecord(WeatherCenterSpec a_Spec) {
    return [=](ByteWriter& out) {
        HookRecord(a_Spec.hook)(out);
        out.Ref(a_Spec.sky).Ref(a_Spec.layer).Ref(a_Spec.extra).Ref(a_Spec.clouds);
        out.U8(a_Spec.presetCount.value_or(uint8_t(a_Spec.presets.size())));
        for (int32_t ref : a_Spec.presets) out.Ref(ref);
        out.Ref(a_Spec.live).U8(a_Spec.defaultPreset);
    };
}

}  // namespace testdata
