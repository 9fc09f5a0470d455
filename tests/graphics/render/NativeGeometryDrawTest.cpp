// Native geometries read from their chunks and drawn by the kit: vertices decoded from the
// Direct3D 9 streams by their declaration, each mesh's indices carried past its base, and
// the result drawn as the same geometry stored plainly is.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats/scene/GeometryStream.h"
#include "platform/ForwardingPlatform.h"
#include "platform/kit/scene/KitScene.h"
#include "graphics/NullKitFixture.h"

namespace nativedraw {

using namespace testdata;

// A drawn vertex as the device was given it; absent attributes stay zero.
struct DrawnVertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    uint8_t colour[4] = {0, 0, 0, 0};
    float uv[2] = {0, 0};
    // Compares raw bytes, not values: 0.0f and -0.0f would count as different, so a decoded
    // attribute has to match the expected one bit for bit.
    bool operator==(const DrawnVertex& o) const {
        return std::memcmp(position, o.position, 12) == 0 && std::memcmp(normal, o.normal, 12) == 0 &&
               std::memcmp(colour, o.colour, 4) == 0 && std::memcmp(uv, o.uv, 8) == 0;
    }
};

// One draw call: its primitive, its layout's attributes, its material colour and the
// vertices its indices name, in their order.
struct DrawnMesh {
    platform::GpuPrimitive primitive = platform::GpuPrimitive::Triangles;
    bool normals = false, colours = false, uvs = false;
    float material[4] = {0, 0, 0, 0};
    std::vector<DrawnVertex> vertices;
    bool operator==(const DrawnMesh& o) const {
        return primitive == o.primitive && normals == o.normals && colours == o.colours && uvs == o.uvs &&
               std::memcmp(material, o.material, 16) == 0 && vertices == o.vertices;
    }
};

// GoogleTest prints a mesh through this when a comparison fails. Material and attribute flags are
// left out, so two meshes that print alike can still be unequal.
std::ostream& operator<<(std::ostream& a_Out, const DrawnMesh& a_Mesh) {
    a_Out << "{primitive " << int(a_Mesh.primitive) << ", " << a_Mesh.vertices.size() << " vertices:";
    for (const DrawnVertex& v : a_Mesh.vertices)
        a_Out << " (" << v.position[0] << " " << v.position[1] << " " << v.position[2] << " n " << v.normal[0] << " "
              << v.normal[1] << " " << v.normal[2] << " c " << int(v.colour[0]) << " " << int(v.colour[1]) << " "
              << int(v.colour[2]) << " " << int(v.colour[3]) << " uv " << v.uv[0] << " " << v.uv[1] << ")";
    return a_Out << "}";
}

// The null GPU, keeping every draw it takes with its vertices resolved.
class LoggingGpu final : public platform::ForwardingGpu {
public:
    // Keeps its own reference to the null GPU besides the one the base forwards to, because Draw
    // reads back the vertices and indices recorded there.
    explicit LoggingGpu(platform::NullGpu& a_Null) : ForwardingGpu(a_Null), m_Null(a_Null) {}
    bool Draw(const platform::GpuState& a_State, const platform::GpuDrawCall& a_Call) override {
        // The call goes through first, since the lines below read what the null GPU holds after
        // it. A refused draw leaves no entry in the log.
        if (!m_Inner.Draw(a_State, a_Call)) return false;
        const platform::GpuVertexLayout& layout = a_State.layout;
        DrawnMesh mesh;
        mesh.primitive = a_Call.primitive;
        // A negative offset in the layout means the attribute is absent; its bytes are then not
        // read and the vertex keeps its zeros.
        mesh.normals = layout.normal >= 0;
        mesh.colours = layout.colour >= 0;
        mesh.uvs = layout.uv >= 0;
        std::memcpy(mesh.material, a_State.materialColour, 16);
        std::vector<uint32_t> order;
        // An indexed draw takes its order from the recorded indices. A draw without indices counts
        // 0, 1, 2 and so on up to vertexCount, which relies on m_LastIndices being empty then.
        for (uint16_t index : m_Null.m_LastIndices) order.push_back(index);
        if (!a_Call.indices)
            for (uint32_t v = 0; v < a_Call.vertexCount; ++v) order.push_back(v);
        for (uint32_t index : order) {
            // Index times stride finds the start of the vertex: with a stride of 36, index 2
            // begins at byte 72. Resolving here lets two geometries match however their vertices
            // are laid out or based.
            const uint8_t* p = m_Null.m_LastVertices.data() + size_t(index) * layout.stride;
            DrawnVertex vertex;
            std::memcpy(vertex.position, p + layout.position, 12);
            if (mesh.normals) std::memcpy(vertex.normal, p + layout.normal, 12);
            if (mesh.colours) std::memcpy(vertex.colour, p + layout.colour, 4);
            if (mesh.uvs) std::memcpy(vertex.uv, p + layout.uv, 8);
            mesh.vertices.push_back(vertex);
        }
        m_Draws.push_back(mesh);
        // Pushed together with the mesh, so entry i of both vectors speaks of the same draw.
        m_Dynamic.push_back(m_Null.m_Buffers[a_Call.vertices].dynamic);
        return true;
    }

    std::vector<DrawnMesh> m_Draws;
    std::vector<bool> m_Dynamic;  // per draw: its vertex buffer is dynamic

private:
    platform::NullGpu& m_Null;
};

// A quad of four vertices in two meshes of their own materials: mesh 0 the triangle
// (0, 1, 2), mesh 1 the triangle (1, 2, 3).
constexpr float kPositions[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// The four normals differ from one another and have unit length (0.36 + 0.64 = 1), so a vertex
// fetched from the wrong place shows up in the comparison.
constexpr float kNormals[4][3] = {{0, 0, -1}, {0, 0.6f, -0.8f}, {0.6f, 0, -0.8f}, {0, -0.6f, -0.8f}};
constexpr float kUv[4][2] = {{0, 0}, {1, 0.25f}, {1, 1}, {0.5f, 1}};
constexpr uint32_t kLitTexturedPrelit = 0x0001007E;

std::vector<SceneMaterial> TwoMaterials() {
    std::vector<SceneMaterial> materials(2);
    // The two materials change different channels, so a mesh drawn with the other's material fails
    // on its colour.
    materials[0].m_aui8Colour[0] = 200;
    materials[1].m_aui8Colour[1] = 100;
    return materials;
}

// The quad stored plainly, its meshes in a bin mesh of the given kind.
Bytes PlainQuad(uint32_t a_ui32MeshKind) {
    SceneGeometry g;
    // Mesh kind 1, the strips of the test below, also sets the lowest format bit: 0x0001007E
    // becomes 0x0001007F. NativeQuad does the same, so both forms describe one format.
    g.m_ui32Format = kLitTexturedPrelit | (a_ui32MeshKind == 1 ? 0x01u : 0u);
    g.m_ui32Vertices = 4;
    g.m_Triangles = {{{0, 1, 2}, 0}, {{1, 2, 3}, 1}};
    for (int v = 0; v < 4; ++v) {
        g.m_Positions.insert(g.m_Positions.end(), kPositions[v], kPositions[v] + 3);
        g.m_Normals.insert(g.m_Normals.end(), kNormals[v], kNormals[v] + 3);
        g.m_TexCoords.insert(g.m_TexCoords.end(), kUv[v], kUv[v] + 2);
    }
    g.m_MaterialEntries = {-1, -1};
    g.m_Materials = TwoMaterials();
    // The bin mesh repeats the split of m_Triangles with indices counted from the geometry's first
    // vertex, where the native form counts from each mesh's base.
    g.m_ExtensionChildren = {BinMeshChunk(a_ui32MeshKind, {{0, {0, 1, 2}}, {1, {1, 2, 3}}})};
    return GeometryChunk(g);
}

// Where each attribute of the quad goes in the native streams: the stream, and the offset
// in its vertex (-1: not stored).
struct NativeLayout {
    // A stride of 0 leaves the stream out: NativeQuad gives it no data.
    uint16_t stride[2];
    int32_t position[2], normal[2], colour[2], uv[2];  // stream, offset
};

// The quad stored natively with the layout given; its second mesh counts its indices from
// vertex 1. The plain writer's pre-lit colours are (vertex, 2, 3, 255).
SceneNativeGeometry NativeQuad(uint32_t a_ui32MeshKind, const NativeLayout& a_Layout) {
    SceneNativeGeometry g;
    g.m_ui32Format = kLitTexturedPrelit | (a_ui32MeshKind == 1 ? 0x01u : 0u);
    g.m_ui32Vertices = 4;
    g.m_ui32MeshKind = a_ui32MeshKind;
    // Mesh 1 has base 1 and indices 0, 1, 2, which name vertices 1, 2, 3, the same triangle the
    // plain quad spells out directly.
    g.m_Meshes = {{0, 0, {0, 1, 2}}, {1, 1, {0, 1, 2}}};
    g.m_MaterialEntries = {-1, -1};
    g.m_Materials = TwoMaterials();
    // Adds a declaration element unless the offset is -1. Positions are declared first, and the
    // refusal test counts on that when it edits or erases m_Declaration[0].
    auto element = [&](const int32_t a_ai32At[2], uint8_t a_ui8Type, uint8_t a_ui8Usage) {
        if (a_ai32At[1] >= 0)
            g.m_Declaration.push_back({uint16_t(a_ai32At[0]), uint16_t(a_ai32At[1]), a_ui8Type, a_ui8Usage, 0});
    };
    // The last two arguments are Direct3D 9 type and usage numbers: type 2 is three floats, 1 two
    // floats, 4 a packed colour; usage 0 is position, 3 normal, 10 colour, 5 texture coordinates.
    // They must agree with the sizes passed to put below.
    element(a_Layout.position, 2, 0);
    element(a_Layout.normal, 2, 3);
    element(a_Layout.colour, 4, 10);
    element(a_Layout.uv, 1, 5);
    for (int s = 0; s < 2; ++s) {
        if (!a_Layout.stride[s]) continue;
        // Room for four vertices, filled with 0xEE. Padding keeps that value, so a decoder reading
        // at a wrong offset picks up bytes that match nothing in the plain quad.
        g.m_aStreams[s] = {1, 48u * uint32_t(s + 1), a_Layout.stride[s], Bytes(4u * a_Layout.stride[s], 0xEE)};
    }
    auto put = [&](const int32_t a_ai32At[2], int a_iVertex, const void* a_pData, size_t a_Size) {
        if (a_ai32At[1] < 0) return;
        Bytes& data = g.m_aStreams[a_ai32At[0]].m_Data;
        // Vertex times stride plus offset: with a stride of 36 and colours at 24, the colour of
        // vertex 2 lands at byte 96.
        std::memcpy(data.data() + size_t(a_iVertex) * a_Layout.stride[a_ai32At[0]] + size_t(a_ai32At[1]), a_pData, a_Size);
    };
    for (int v = 0; v < 4; ++v) {
        // This colour type stores blue first, so the bytes 3, 2, v, 255 decode to red v, green 2,
        // blue 3, alpha 255, as in the plain form.
        const uint8_t aBgra[4] = {3, 2, uint8_t(v), 255};
        put(a_Layout.position, v, kPositions[v], 12);
        put(a_Layout.normal, v, kNormals[v], 12);
        put(a_Layout.colour, v, aBgra, 4);
        put(a_Layout.uv, v, kUv[v], 8);
    }
    return g;
}

// Runs the kit on the logging device, so a test reads a chunk, renders it and compares the meshes
// that reached the GPU.
class NativeGeometryDraw : public nullkit::NullKitFixture {
protected:
    platform::Gpu* Device() override { return &m_Logging; }

    // Draws the geometry of the chunk on an atomic of its own; the draws it made.
    std::vector<DrawnMesh> Draw(const Bytes& a_Geometry, bool* a_pbDrawn = nullptr) {
        // The logs are emptied per call, so after Draw returns, m_Logging.m_Dynamic speaks of the
        // latest geometry alone.
        m_Logging.m_Draws.clear();
        m_Logging.m_Dynamic.clear();
        KitGeometry* pGeometry = nullkit::ReadFirst(a_Geometry, 0xF, GeometryStreamRead);
        EXPECT_NE(pGeometry, nullptr) << KitLastError().m_szMessage;
        // EXPECT_NE does not leave the function, and ASSERT_NE cannot be used where a value is
        // returned, hence the explicit way out.
        if (!pGeometry) return {};
        KitAtomic* pAtomic = KitAtomicCreate();
        KitAtomicSetGeometry(pAtomic, pGeometry);
        KitGeometryDestroy(pGeometry);  // the atomic holds it
        const bool bDrawn = KitAtomicRender(pAtomic) != nullptr;
        if (a_pbDrawn) *a_pbDrawn = bDrawn;
        KitAtomicDestroy(pAtomic);
        return m_Logging.m_Draws;
    }

    LoggingGpu m_Logging{Null()};
};

TEST_F(NativeGeometryDraw, ANativeGeometryDrawsAsItsPlainFormDoes) {
    // In the padded case the stride is 40: coordinates take bytes 0 to 7, colour 8 to 11, normal
    // 12 to 23 and position 24 to 35, leaving four filler bytes at the end.
    struct Case {
        const char* what;
        uint32_t meshKind;
        NativeLayout layout;
    } cases[] = {
        {"one interleaved stream, lists", 0, {{36, 0}, {0, 0}, {0, 12}, {0, 24}, {0, 28}}},
        {"coordinates in a stream of their own, strips", 1, {{28, 8}, {0, 0}, {0, 12}, {0, 24}, {1, 0}}},
        {"attributes out of order with padding", 0, {{40, 0}, {0, 24}, {0, 12}, {0, 8}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<DrawnMesh> plain = Draw(PlainQuad(c.meshKind));
        ASSERT_EQ(plain.size(), 2u) << c.what;
        // Makes sure the reference carries the attributes; if the plain form lost them, equal
        // meshes would prove nothing about decoding them.
        EXPECT_TRUE(plain[0].normals && plain[0].colours && plain[0].uvs) << c.what;
        const std::vector<DrawnMesh> native = Draw(NativeGeometryChunk(NativeQuad(c.meshKind, c.layout)));
        ASSERT_EQ(native.size(), 2u) << c.what;
        for (size_t m = 0; m < 2; ++m) EXPECT_EQ(native[m], plain[m]) << c.what << ", mesh " << m;
        // Checked without the plain form: vertex 1 has x 1 and vertex 0 has x 0, so a forgotten
        // base would give 0 here.
        EXPECT_EQ(native[1].vertices[0].position[0], 1.0f) << c.what << ": the second mesh starts at vertex 1";
        // The native quad was drawn last, so these two entries are its meshes: both come from
        // buffers that are not dynamic.
        EXPECT_EQ(m_Logging.m_Dynamic, (std::vector<bool>{false, false})) << c.what;
    }
}

TEST_F(NativeGeometryDraw, WhatTheStreamsCannotGiveIsNotDrawn) {
    const NativeLayout kInterleaved{{36, 0}, {0, 0}, {0, 12}, {0, 24}, {0, 28}};
    struct Case {
        const char* what;
        // Breaks one thing in a sound quad. Base 2 turns indices 0, 1, 2 into 2, 3, 4, and 4 is
        // past the last vertex, so that mesh alone is dropped. Offset 30 plus 12 bytes of position
        // makes 42, past the stride of 36. Stream 0xFF marks the end of a Direct3D 9 declaration,
        // so with it on the first element no position is found.
        std::function<void(SceneNativeGeometry&)> edit;
        size_t draws;
        bool dynamic;
    } cases[] = {
        {"a mesh whose base carries an index past the vertices", [](SceneNativeGeometry& g) { g.m_Meshes[1].m_ui32FirstVertex = 2; },
         1, false},
        {"a declaration without positions",
         [](SceneNativeGeometry& g) { g.m_Declaration.erase(g.m_Declaration.begin()); }, 0, false},
        {"an element past its stream's stride", [](SceneNativeGeometry& g) { g.m_Declaration[0].m_ui16Offset = 30; }, 0,
         false},
        {"an element in a stream without data", [](SceneNativeGeometry& g) { g.m_Declaration[0].m_ui16Stream = 1; }, 0,
         false},
        {"positions after the end element", [](SceneNativeGeometry& g) { g.m_Declaration[0].m_ui16Stream = 0xFF; }, 0,
         false},
        {"a morphing geometry", [](SceneNativeGeometry& g) { g.m_ui32MorphTargets = 2; }, 2, true},
    };
    for (const Case& c : cases) {
        // Built afresh for each case, so one edit does not carry into the next.
        SceneNativeGeometry spec = NativeQuad(0, kInterleaved);
        c.edit(spec);
        bool bDrawn = false;
        // Draw also expects the chunk to read, so these geometries are turned away when rendered,
        // not when loaded.
        const std::vector<DrawnMesh> draws = Draw(NativeGeometryChunk(spec), &bDrawn);
        EXPECT_EQ(draws.size(), c.draws) << c.what;
        // One drawn mesh is enough for the render to report success, as in the first case, where
        // the other mesh is dropped.
        EXPECT_EQ(bDrawn, c.draws > 0) << c.what;
        if (!draws.empty()) EXPECT_EQ(m_Logging.m_Dynamic[0], c.dynamic) << c.what;
    }
}

TEST_F(NativeGeometryDraw, PackedElementTypesDecodeToTheirValues) {
    struct Case {
        const char* what;
        uint8_t usage, type;
        Bytes bytes;
        DrawnVertex expected;  // the attribute of the usage; the others as written below
    };
    // Takes a plain function pointer, so the lambdas passed to it may capture nothing.
    auto With = [](void (*a_pfnSet)(DrawnVertex&)) {
        DrawnVertex v;
        a_pfnSet(v);
        return v;
    };
    // The 10-bit normal is the little-endian word 0x000805FF: its low field is 511, the next is
    // 513, which is -511 signed. The short 0x8000 is -32768 and must come out as exactly -1, not
    // -32768/32767. The halves 0x3C00 and 0xB800 are 1 and -0.5.
    const Case cases[] = {
        {"normal of three 10-bit fields", 3, 14, {0xFF, 0x05, 0x08, 0x00},  // x 511, y -511, z 0
         With([](DrawnVertex& v) { v.normal[0] = 1, v.normal[1] = -1; })},
        {"normal of four shorts", 3, 10, {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00},
         With([](DrawnVertex& v) { v.normal[0] = 1, v.normal[1] = -1; })},
        {"coordinates of two halves", 5, 15, {0x00, 0x3C, 0x00, 0xB8},
         With([](DrawnVertex& v) { v.uv[0] = 1, v.uv[1] = -0.5f; })},
        {"coordinates of two unsigned shorts", 5, 11, {0xFF, 0xFF, 0x00, 0x00},
         With([](DrawnVertex& v) { v.uv[0] = 1; })},
        {"colour, blue first", 10, 4, {10, 20, 30, 40},
         With([](DrawnVertex& v) { v.colour[0] = 30, v.colour[1] = 20, v.colour[2] = 10, v.colour[3] = 40; })},
        {"colour of four bytes, red first", 10, 8, {10, 20, 30, 40},
         With([](DrawnVertex& v) { v.colour[0] = 10, v.colour[1] = 20, v.colour[2] = 30, v.colour[3] = 40; })},
    };
    for (const Case& c : cases) {
        // One triangle whose three vertices share the element's bytes after their position.
        SceneNativeGeometry g;
        g.m_ui32Vertices = 3;
        g.m_Meshes = {{0, 0, {0, 1, 2}}};
        g.m_Declaration = {{0, 0, 2, 0, 0}, {0, 12, c.type, c.usage, 0}};
        // The tested element follows the 12 bytes of position, giving a stride of 16 for four-byte
        // types and 20 for the four shorts.
        const uint16_t ui16Stride = uint16_t(12 + c.bytes.size());
        g.m_aStreams[0] = {1, 0, ui16Stride, {}};
        for (int v = 0; v < 3; ++v) {
            ByteWriter w;
            // The x coordinate is the vertex number, which tells the three vertices apart although
            // their other bytes are the same.
            w.F32(float(v)).F32(0).F32(0).Raw(c.bytes);
            g.m_aStreams[0].m_Data.insert(g.m_aStreams[0].m_Data.end(), w.bytes.begin(), w.bytes.end());
        }
        const std::vector<DrawnMesh> draws = Draw(NativeGeometryChunk(g));
        ASSERT_EQ(draws.size(), 1u) << c.what;
        ASSERT_EQ(draws[0].vertices.size(), 3u) << c.what;
        DrawnVertex expected = c.expected;
        // The last vertex is the one compared: its x of 2 shows that the stride was stepped
        // correctly as well as the element decoded.
        expected.position[0] = 2.0f;
        EXPECT_EQ(draws[0].vertices[2], expected) << c.what << ": " << draws[0];
    }
}

}  // namespace nativedraw
