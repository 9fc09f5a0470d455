#pragma once
// Level records of the overlay effects (distortion, lens flare, textured quad and radial
// gauge: their data and their nodes), byte by byte, and the gauge's two meshes: a pie fan
// and the quad over it. Counts may be set to lie, to build damaged records.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "writers/effects/FxServiceRecords.h"
#include "writers/formats/SceneChunks.h"
#include "writers/platform/ByteWriter.h"

namespace testdata {

// ---------------------------------------------------------------- distortion and lens flare

// The data prefix, then the reference of the screen's parameters (a CDistortionScreenData).
inline Record DistortionFxDataRecord(uint8_t a_ui8Variant, int32_t a_i32ScreenData) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_ui8Variant);
        out.Ref(a_i32ScreenData);
    };
}

// The data prefix, then the reference of the flare's parameters (a CLensFlareData).
inline Record LensFlareFxDataRecord(uint8_t a_ui8Variant, int32_t a_i32FlareData) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_ui8Variant);
        out.Ref(a_i32FlareData);
    };
}

// A node whose record is the prefix alone (distortion, lens flare, quad).
inline Record PlainFxNodeRecord(int32_t a_i32Node) {
    return [=](ByteWriter& out) { WriteFxNodePrefix(out, a_i32Node); };
}

// ---------------------------------------------------------------- textured quad

struct QuadFxDataSpec {
    uint8_t variant = 0;
    std::string texture;  // empty: none
    float width = 1.0f, height = 0.5f;
    float spinSpeed = 2.0f;
    int8_t spinDirection = 1;
    uint8_t randomSize = 0;
    float sizeJitter = 0.0f;
    std::array<uint8_t, 4> colour{255, 200, 100, 255};
};

inline Record QuadFxDataRecord(QuadFxDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.String16(a_Spec.texture);
        out.F32(a_Spec.width).F32(a_Spec.height).F32(a_Spec.spinSpeed);
        out.U8(static_cast<uint8_t>(a_Spec.spinDirection)).U8(a_Spec.randomSize).F32(a_Spec.sizeJitter);
        for (uint8_t b : a_Spec.colour) out.U8(b);
    };
}

// ---------------------------------------------------------------- radial gauge

struct CounterColourKey {
    float time;
    std::array<uint8_t, 4> colour;
};

struct CounterFxDataSpec {
    uint8_t variant = 0;
    int32_t followNode = kNoRef;
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    float maximum = 10.0f;
    float fadeIn = 0.5f, fadeAway = 0.5f;
    float heightOffset = 0.0f;
    uint32_t curveFlag = 1;  // 0: no curve follows
    std::vector<CounterColourKey> colourKeys{{0.0f, {255, 0, 0, 255}}, {1.0f, {0, 255, 0, 255}}};
    int64_t keyCount = -1;  // written instead of the real count when not negative
    float baseScale = 1.0f;
    float depthMin = 1.0f, depthMax = 100.0f;
    uint8_t flags = 0;  // 1 constant screen size, 2 follow the node
};

inline Record CounterFxDataRecord(CounterFxDataSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxDataPrefix(out, a_Spec.variant);
        out.Ref(a_Spec.followNode).F32(a_Spec.position[0]).F32(a_Spec.position[1]).F32(a_Spec.position[2]);
        out.F32(a_Spec.maximum).F32(a_Spec.fadeIn).F32(a_Spec.fadeAway).F32(a_Spec.heightOffset);
        out.U32(a_Spec.curveFlag);
        if (a_Spec.curveFlag != 0) {
            out.U32(CountOrReal(a_Spec.keyCount, a_Spec.colourKeys.size()));
            for (const CounterColourKey& key : a_Spec.colourKeys) {
                out.F32(key.time);
                for (uint8_t b : key.colour) out.U8(b);
            }
        }
        out.F32(a_Spec.baseScale).F32(a_Spec.depthMin).F32(a_Spec.depthMax).U8(a_Spec.flags);
    };
}

struct CounterNodeSpec {
    int32_t node = kNoRef;  // the prefix's scene node
    int32_t gauge = kNoRef, partA = kNoRef, partB = kNoRef;
    std::string textureA, textureB;  // the quad's and the pie's
    std::vector<std::pair<float, float>> pulseKeys{{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.0f}};
    int64_t keyCount = -1;
    float pulseDuration = 0.4f;
};

inline Record CounterNodeRecord(CounterNodeSpec a_Spec) {
    return [=](ByteWriter& out) {
        WriteFxNodePrefix(out, a_Spec.node);
        out.Ref(a_Spec.gauge).Ref(a_Spec.partA).Ref(a_Spec.partB);
        out.String16(a_Spec.textureA).String16(a_Spec.textureB);
        out.U32(CountOrReal(a_Spec.keyCount, a_Spec.pulseKeys.size()));
        for (const auto& [t, v] : a_Spec.pulseKeys) out.F32(t).F32(v);
        out.F32(a_Spec.pulseDuration);
    };
}

// A flat mesh facing +z, counter-clockwise seen from there, one material.
inline SceneGeometry OverlayFlatGeometry(const std::vector<float>& a_Positions, const std::vector<float>& a_TexCoords,
                                         const std::vector<SceneTriangle>& a_Triangles, const std::string& a_szTexture,
                                         float a_fRadius) {
    SceneGeometry g;
    g.m_ui32Format = 0x00010076;
    g.m_ui32Vertices = static_cast<uint32_t>(a_Positions.size() / 3);
    g.m_Triangles = a_Triangles;
    SceneMaterial material;
    material.m_szTexture = a_szTexture;
    g.m_Materials = {material};
    g.m_MaterialEntries = {-1};
    g.m_Positions = a_Positions;
    for (uint32_t i = 0; i < g.m_ui32Vertices; ++i) g.m_Normals.insert(g.m_Normals.end(), {0.0f, 0.0f, 1.0f});
    g.m_TexCoords = a_TexCoords;
    g.m_afSphere = {0.0f, 0.0f, 0.0f, a_fRadius};
    std::vector<uint32_t> indices;
    for (const SceneTriangle& t : a_Triangles)
        for (uint16_t i : t.m_aui16Vertex) indices.push_back(i);
    g.m_ExtensionChildren = {BinMeshChunk(0, {{0u, indices}})};
    return g;
}

// The gauge's pie: a fan of a_ui32Vertices (its centre, then the rim) over the unit disc,
// laid out full; the gauge rewrites it every frame.
inline SceneGeometry GaugePieGeometry(uint32_t a_ui32Vertices, const std::string& a_szTexture = "") {
    std::vector<float> positions{0.0f, 0.0f, 0.0f}, uvs{0.5f, 0.5f};
    const uint32_t ui32Rim = a_ui32Vertices > 1 ? a_ui32Vertices - 1 : 0;
    for (uint32_t i = 0; i < ui32Rim; ++i) {
        const float fAngle = ui32Rim > 1 ? 6.2831853f * float(i) / float(ui32Rim - 1) : 0.0f;
        positions.insert(positions.end(), {std::sin(fAngle), std::cos(fAngle), 0.0f});
        uvs.insert(uvs.end(), {(std::sin(fAngle) + 1.0f) * 0.5f, 0.5f - std::cos(fAngle) * 0.5f});
    }
    std::vector<SceneTriangle> triangles;
    for (uint16_t i = 1; uint32_t(i) + 1 < a_ui32Vertices; ++i) triangles.push_back({{0, uint16_t(i + 1), i}, 0});
    if (triangles.empty()) triangles.push_back({{0, 0, 0}, 0});
    return OverlayFlatGeometry(positions, uvs, triangles, a_szTexture, 1.0f);
}

// The quad over the pie: the unit square a little in front of it, its texture once over it
// (vertices from the top left, clockwise on the picture).
inline SceneGeometry GaugeQuadGeometry(const std::string& a_szTexture) {
    const float z = 0.01f;
    return OverlayFlatGeometry({-1, 1, z, 1, 1, z, 1, -1, z, -1, -1, z}, {0, 0, 1, 0, 1, 1, 0, 1},
                               {{{0, 3, 2}, 0}, {{0, 2, 1}, 0}}, a_szTexture, 1.5f);
}

}  // namespace testdata
