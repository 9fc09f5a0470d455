#pragma once
// The fog box node's level record: the scene node's record (its first renderable the
// particle-tank geometry), the fog byte, then the boxes, the atlas, the colour keys and the
// particle tables. Counts default to what the vectors hold and may be set to lie.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "writers/graphics/GraphicsRecords.h"

namespace testdata {

struct FogColourKeySpec {
    float duration = 1.0f;
    float durationVar = 0.0f;
    std::array<uint8_t, 4> colourA{255, 255, 255, 255};
    std::array<uint8_t, 4> colourB{255, 255, 255, 255};
};

struct FogChaserSpec {
    std::array<float, 3> target{0, 0, 0};
    std::array<float, 3> current{0, 0, 0};
    float speed = 1.0f;
};

struct FogBoxSpec {
    NodeSpec node;
    uint8_t fogged = 0;
    uint32_t activeBoxes = 1;
    std::vector<NodeMatrix> boxes{NodeMatrix{}};
    std::optional<uint32_t> boxCount;
    std::string texture;
    uint8_t mode = 0;
    uint8_t transparency = 0;
    std::array<uint8_t, 3> grid{1, 1, 1};
    uint32_t particles = 4;
    std::optional<uint32_t> slots;  // boxes x particles by default
    uint32_t total = 0;
    std::array<float, 3> halfSize{1, 1, 1};
    float framePeriod = 0.1f;
    // Rectangles (u0, v0, u1, v1); the unit count K is two a rectangle unless given.
    std::vector<std::array<float, 4>> frameRects;
    std::optional<uint32_t> frameUnits;
    std::vector<uint8_t> frameSequence;  // K / 2 bytes written, zero-padded
    uint8_t sequenceCols = 1;
    uint8_t sequenceRows = 1;
    uint32_t keyCount = 1;
    std::vector<FogColourKeySpec> keys{FogColourKeySpec{}};
    std::optional<uint32_t> keyRecords;
    // Particles' chasers (mode 1 has none); missing ones are written at the origin.
    std::vector<FogChaserSpec> chasers;
    std::optional<uint32_t> chaserCount;
    float speed = 1.0f, speedVar = 0.0f, spin = 0.0f, spinVar = 0.0f, angle = 0.0f, angleVar = 0.0f;
    std::vector<float> startAngles, angularSpeeds;  // mode 1, zero-padded to the particles
    float gridJitter = 0.0f, spare = 0.0f, columnSpin = 0.0f, fadeTarget = 1.0f;
    std::array<float, 3> fade{0.0f, 0.0f, 0.0f};  // target, speed, value
    float swirlRadius = 0.0f, swirlRadiusVar = 0.0f, swirlSpeed = 0.0f, swirlSpeedVar = 0.0f;
    float width = 0.5f, height = 0.5f, radius = 0.0f;
    float nearStart = 0.0f, nearLength = 1.0f;
    uint8_t nearExponent = 1;
    std::vector<uint8_t> alphas;  // padded with 255 to the slots
    std::optional<uint32_t> alphaCount;
};

inline Record FogBoxRecord(FogBoxSpec spec) {
    return [spec](ByteWriter& out) {
        NodeRecord(spec.node)(out);
        out.U8(spec.fogged);
        const uint32_t boxes = spec.boxCount.value_or(uint32_t(spec.boxes.size()));
        out.U32(spec.activeBoxes).U32(boxes);
        for (const NodeMatrix& m : spec.boxes) WriteNodeMatrix(out, m);
        out.String16(spec.texture);
        out.U8(spec.mode).U8(spec.transparency).U8(spec.grid[0]).U8(spec.grid[1]).U8(spec.grid[2]);
        const uint32_t slots = spec.slots.value_or(uint32_t(spec.boxes.size()) * spec.particles);
        out.U32(spec.particles).U32(slots).U32(spec.total);
        for (float f : spec.halfSize) out.F32(f);
        out.F32(spec.framePeriod);
        const uint32_t units = spec.frameUnits.value_or(uint32_t(spec.frameRects.size()) * 2);
        out.U32(units);
        std::vector<float> unitFloats;
        for (const auto& rect : spec.frameRects)
            for (float f : rect) unitFloats.push_back(f);
        unitFloats.resize(size_t(units) * 2, 0.0f);
        for (float f : unitFloats) out.F32(f);
        std::vector<uint8_t> sequence = spec.frameSequence;
        sequence.resize(units / 2, 0);
        for (uint8_t b : sequence) out.U8(b);
        out.U8(spec.sequenceCols).U8(spec.sequenceRows);
        out.U32(spec.keyCount).U32(spec.keyRecords.value_or(uint32_t(spec.keys.size())));
        for (const FogColourKeySpec& key : spec.keys) {
            out.F32(key.duration).F32(key.durationVar);
            for (uint8_t c : key.colourA) out.U8(c);
            for (uint8_t c : key.colourB) out.U8(c);
        }
        if (spec.mode != 1) {
            std::vector<FogChaserSpec> chasers = spec.chasers;
            chasers.resize(spec.chaserCount.value_or(spec.particles));
            for (const FogChaserSpec& c : chasers) {
                for (float f : c.target) out.F32(f);
                for (float f : c.current) out.F32(f);
                out.F32(c.speed);
            }
        }
        for (float f : {spec.speed, spec.speedVar, spec.spin, spec.spinVar, spec.angle, spec.angleVar}) out.F32(f);
        if (spec.mode == 1) {
            std::vector<float> start = spec.startAngles, speeds = spec.angularSpeeds;
            start.resize(spec.particles, 0.0f);
            speeds.resize(spec.particles, 0.0f);
            for (float f : start) out.F32(f);
            for (float f : speeds) out.F32(f);
        }
        for (float f : {spec.gridJitter, spec.spare, spec.columnSpin, spec.fadeTarget}) out.F32(f);
        for (float f : spec.fade) out.F32(f);
        for (float f : {spec.swirlRadius, spec.swirlRadiusVar, spec.swirlSpeed, spec.swirlSpeedVar}) out.F32(f);
        for (float f : {spec.width, spec.height, spec.radius, spec.nearStart, spec.nearLength}) out.F32(f);
        out.U8(spec.nearExponent);
        std::vector<uint8_t> alphas = spec.alphas;
        alphas.resize(spec.alphaCount.value_or(slots), 255);
        for (uint8_t a : alphas) out.U8(a);
    };
}

// The particle-tank geometry a fog box draws through: positions, colours and rotations for
// a_ui32Max sprites, none live.
inline Record FogBoxTankRecord(uint32_t a_ui32Max, uint32_t a_ui32DataFlags = 0x1 | 0x2 | 0x20) {
    ParticleTankSpec spec;
    spec.mask = 0;
    spec.dataFlags = a_ui32DataFlags;
    spec.maxCount = a_ui32Max;
    return ParticleTankRecord(spec);
}

}  // namespace testdata
