/*
 * Builds scene chunks in memory with the testdata writers, reads them back through the clump,
 * frame list, geometry, material, atomic and light readers, and checks the resulting objects or
 * the recorded error. Input travels one path: a Scene spec struct becomes bytes, the fixture's At
 * opens them and stops at the wanted chunk, and a reader takes over from there. Damaged input is
 * made by editing the spec or by patching the finished bytes. The error record is shared by the
 * whole process, so loops that check it clear it before each case. Objects a test reads
 * successfully are destroyed by that test, while the fixture owns the bytes and the stream.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "formats/BinStream.h"
#include "formats/scene/ClumpStream.h"
#include "formats/scene/FrameListStream.h"
#include "formats/scene/GeometryStream.h"
#include "formats/KitError.h"
#include "formats/KitPlugins.h"
#include "formats/scene/MaterialStream.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/formats/SceneChunks.h"

using namespace testdata;

namespace {

// Holds one open stream at a time together with the bytes behind it. A test may call At
// repeatedly; each call replaces the previous stream, so a pointer returned earlier must not be
// used afterwards.
class SceneStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Plugins are attached before anything is read, because the tests depend on extension data
        // such as the bin mesh, native data and right-to-render chunks. Clearing the error keeps a
        // failure of an earlier test out of this one's checks.
        KitAttachPlugins();
        KitErrorClear();
    }
    void TearDown() override { Close(); }
    // Resetting the pointer makes a second call harmless: At closes before opening, and TearDown
    // closes again at the end, possibly with no stream open at all.
    void Close() {
        if (m_pStream) BinStreamClose(m_pStream, nullptr);
        m_pStream = nullptr;
    }
    // Opens the bytes and finds the chunk of the type, as the callers of the readers do.
    BinStream* At(const Bytes& a_Bytes, uint32_t a_ui32Type) {
        // The old stream goes first because it was opened on the memory of m_Bytes, which the next
        // assignment may overwrite or reallocate.
        Close();
        m_Bytes = a_Bytes;
        m_pStream = BinStreamOpenMemory(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        uint32_t ui32Size = 0;
        // A missing chunk is reported without ending the test, since a function that returns a
        // value cannot use the ASSERT macros. The stream is returned either way.
        EXPECT_TRUE(BinStreamFindChunk(m_pStream, a_ui32Type, &ui32Size, nullptr));
        return m_pStream;
    }
    // The caller owns the result and releases it with KitGeometryDestroy; null means the read
    // failed and KitLastError has the reason.
    KitGeometry* Geometry(const SceneGeometry& a_Spec) { return GeometryStreamRead(At(GeometryChunk(a_Spec), 0xF)); }

    // Kept as a member so that the buffer outlives At: the stream is given a bare pointer into it
    // and is read after At has returned.
    Bytes m_Bytes;
    BinStream* m_pStream = nullptr;
};

// A geometry whose struct is patched after it is written.
Bytes PatchedGeometry(const SceneGeometry& a_Spec, size_t a_At, uint32_t a_ui32Value) {
    // a_At counts from the start of the struct's payload. The 24 skips two 12-byte chunk headers,
    // the geometry's and its struct's. The value goes in low byte first, so 70000 (0x00011170)
    // becomes 70 11 01 00. Chunk sizes stay as written, which is how a count can be made to
    // disagree with the data that follows it.
    Bytes bytes = GeometryChunk(a_Spec);
    for (int i = 0; i < 4; ++i) bytes[24 + a_At + i] = uint8_t(a_ui32Value >> (8 * i));
    return bytes;
}

// The default geometry has three vertices and one material, so vertex 3 or material 1 in the
// triangle is the first value out of range.
SceneGeometry WithTriangle(SceneTriangle a_Triangle) {
    SceneGeometry g;
    g.m_Triangles = {a_Triangle};
    return g;
}

// Puts a single mesh of kind 0 into the geometry's extension. The triangles stay valid, so a
// refusal can be put down to the bin mesh's own indices.
SceneGeometry WithBinMesh(uint32_t a_ui32Material, std::vector<uint32_t> a_Indices) {
    SceneGeometry g;
    g.m_ExtensionChildren = {BinMeshChunk(0, {{a_ui32Material, a_Indices}})};
    return g;
}

// Frame 1 hangs under frame 0, and the one atomic is given as a pair of frame index and geometry
// index. With two frames and one geometry, {2, 0} is just past the frames and {0, 1} just past the
// geometries.
SceneClump TwoFrames(std::pair<int32_t, int32_t> a_Atomic) {
    SceneClump c;
    c.m_Frames = {SceneFrame{}, SceneFrame{}};
    c.m_Frames[1].m_i32Parent = 0;
    c.m_Atomics = {a_Atomic};
    return c;
}

// Each case breaks one rule of otherwise well-formed input, so the reader has to get as far as
// that rule and stop there. A refusal means a null result plus an error that names the graphics
// module and a chunk type.
TEST_F(SceneStreamTest, BadInputIsRefused) {
    SceneClump secondRoot = TwoFrames({0, 0});
    secondRoot.m_Frames[1].m_i32Parent = -1;
    SceneClump laterParent;
    laterParent.m_Frames = {SceneFrame{}, SceneFrame{}};
    // Frame 1 names itself as parent. A parent has to come earlier in the list, so at frame 1 the
    // one acceptable index is 0, although 1 is below the total count of two.
    laterParent.m_Frames[1].m_i32Parent = 1;
    SceneClump lightFrame = TwoFrames({0, 0});
    // Frames 0 and 1 exist, so index 2 is the first one beyond them.
    lightFrame.m_LightFrames = {2};
    SceneGeometry nineSets;
    // The number of coordinate sets sits in bits 16 to 23 of the format word: 0x00090076 asks for
    // nine, where the default 0x00010076 asks for one.
    nineSets.m_ui32Format = 0x00090076;
    SceneMaterial unterminated;
    unterminated.m_szTexture = "abc";
    SceneGeometry badTexture;
    badTexture.m_Materials = {unterminated};
    // The name is damaged in the finished bytes, because the writer terminates the strings it is
    // given. Turning "abc\0" into "abcd" keeps the string chunk's size and leaves no zero inside
    // it.
    Bytes badTextureBytes = GeometryChunk(badTexture);
    // The name string "abc\0" loses its terminator.
    for (size_t i = 0; i + 4 <= badTextureBytes.size(); ++i)
        if (std::memcmp(&badTextureBytes[i], "abc", 4) == 0) badTextureBytes[i + 3] = 'd';
    Bytes clump = ClumpChunk(SceneClump{});
    Bytes childTooLarge = clump;
    childTooLarge[36 + 4] += 200;  // the frame list claims more than the clump holds

    // The type picks both the chunk to look for and the reader to run. Some counts are chosen for
    // their arithmetic: 0x40000000 material entries of 4 bytes make 2^32, which is 0 in 32 bits,
    // so a size check done by a 32-bit multiplication would let them through. A vertex count of
    // 60000 fits 16 bits and fails for lack of data, whereas 70000 fails on the 16-bit limit with
    // a code of its own.
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t type;
        uint32_t code;
    } cases[] = {
        {"child larger than its parent", childTooLarge, 0x10, KIT_ERR_BAD_DATA},
        {"frame count beyond the struct", Chunk(0xE, Cat({Struct(Words({1000})), Extension()})), 0xE, KIT_ERR_BAD_DATA},
        {"parent index at the frame count", ClumpChunk(laterParent), 0x10, KIT_ERR_BAD_DATA},
        {"second root frame", ClumpChunk(secondRoot), 0x10, KIT_ERR_BAD_DATA},
        {"atomic frame index beyond the frames", ClumpChunk(TwoFrames({2, 0})), 0x10, KIT_ERR_BAD_DATA},
        {"atomic geometry index beyond the list", ClumpChunk(TwoFrames({0, 1})), 0x10, KIT_ERR_BAD_DATA},
        {"light frame index beyond the frames", ClumpChunk(lightFrame), 0x10, KIT_ERR_BAD_DATA},
        {"vertex count above 65535", PatchedGeometry(SceneGeometry{}, 8, 70000), 0xF, 6},
        {"vertices beyond the struct", PatchedGeometry(SceneGeometry{}, 8, 60000), 0xF, KIT_ERR_BAD_DATA},
        {"triangles beyond the struct", PatchedGeometry(SceneGeometry{}, 4, 0x10000000), 0xF, KIT_ERR_BAD_DATA},
        {"no morph target", PatchedGeometry(SceneGeometry{}, 12, 0), 0xF, KIT_ERR_BAD_DATA},
        {"nine coordinate sets", GeometryChunk(nineSets), 0xF, KIT_ERR_BAD_DATA},
        {"triangle vertex out of range", GeometryChunk(WithTriangle({{0, 1, 3}, 0})), 0xF, KIT_ERR_BAD_DATA},
        {"triangle material out of range", GeometryChunk(WithTriangle({{0, 1, 2}, 1})), 0xF, KIT_ERR_BAD_DATA},
        {"bin mesh vertex out of range", GeometryChunk(WithBinMesh(0, {0, 1, 3})), 0xF, KIT_ERR_BAD_DATA},
        {"bin mesh material out of range", GeometryChunk(WithBinMesh(1, {0, 1, 2})), 0xF, KIT_ERR_BAD_DATA},
        {"material entry naming itself", MaterialListChunk({0}, {}), 0x8, KIT_ERR_BAD_DATA},
        {"material count beyond the struct", Chunk(0x8, Struct(Words({0x40000000}))), 0x8, KIT_ERR_BAD_DATA},
        {"geometry struct of a bad version",
         Chunk(0xF, Cat({Struct(GeometryStruct(SceneGeometry{}), 0x310), MaterialListChunk({-1}, {SceneMaterial{}}),
                         Extension()})),
         0xF, KIT_ERR_BAD_VERSION},
        {"unterminated texture name", badTextureBytes, 0xF, KIT_ERR_BAD_DATA},
        {"geometry without its material list", Chunk(0xF, Cat({Struct(GeometryStruct(SceneGeometry{})), Extension()})),
         0xF, KIT_ERR_SHORT_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a reader that failed silently could pass on the error left by the case
        // before.
        KitErrorClear();
        BinStream* pStream = At(c.bytes, c.type);
        bool bRead = false;
        switch (c.type) {
            case 0x10: {
                KitClump* p = ClumpStreamRead(pStream);
                bRead = p != nullptr;
                // Releases a clump that was accepted against expectation, so that a failing case
                // does not also leak. On the expected path the pointer is null here.
                KitClumpDestroy(p);
                break;
            }
            case 0xE: {
                KitFrameList list;
                bRead = FrameListStreamRead(pStream, &list) != nullptr;
                break;
            }
            case 0xF: {
                KitGeometry* p = GeometryStreamRead(pStream);
                bRead = p != nullptr;
                KitGeometryDestroy(p);
                break;
            }
            case 0x8: {
                KitMaterialList list;
                bRead = MaterialListStreamRead(pStream, &list) != nullptr;
                // A failed read must leave no array behind in the caller's list, since the caller
                // has no way to know how many entries had been filled.
                EXPECT_EQ(list.m_ppMaterials, nullptr);
                break;
            }
        }
        EXPECT_FALSE(bRead);
        EXPECT_EQ(KitLastError().m_ui32Code, c.code) << KitLastError().m_szMessage;
        EXPECT_EQ(KitLastError().m_ui32Module, KIT_MODULE_GRAPHICS);
        // The chunk type in the error tells which nested chunk was at fault; a zero would mean
        // that the reader failed without recording it.
        EXPECT_NE(KitLastError().m_ui32ChunkType, 0u) << KitLastError().m_szMessage;
    }
}

// The 144 bytes are a 16-byte header, 24 for three coordinate pairs, 8 for the triangle, 24 for
// the morph target's own fields, and 36 each for positions and normals.
TEST_F(SceneStreamTest, GeometryStructOfTheFormatExample) {
    // 0x00010076, 3 vertices, 1 triangle, 1 morph target with positions and normals.
    EXPECT_EQ(GeometryStruct(SceneGeometry{}).size(), 144u);
    KitGeometry* pGeometry = Geometry(SceneGeometry{});
    ASSERT_TRUE(pGeometry) << KitLastError().m_szMessage;
    EXPECT_EQ(pGeometry->m_i32Vertices, 3);
    EXPECT_EQ(pGeometry->m_ui32TexCoordSets, 1u);
    // The set count is split off into its own field, so the kept format is 0x76 and not the stored
    // 0x00010076.
    EXPECT_EQ(pGeometry->m_ui32Format, 0x76u);
    // Coordinates are stored in pairs and positions and normals in threes: element 2 here is the
    // first coordinate of vertex 1, position 6 is the x of vertex 2, and normal 8 is the z of
    // vertex 2.
    EXPECT_EQ(pGeometry->m_apTexCoords[0][2], 0.25f);
    EXPECT_EQ(pGeometry->m_pMorphTargets[0].m_pPositions[6], 2.0f);
    EXPECT_EQ(pGeometry->m_pMorphTargets[0].m_pNormals[8], 1.0f);
    // No bin mesh: one list mesh per material from the triangles.
    ASSERT_TRUE(pGeometry->m_pMeshHeader);
    ASSERT_EQ(pGeometry->m_pMeshHeader->m_ui32MeshCount, 1u);
    EXPECT_EQ(pGeometry->m_pMeshHeader->m_pMeshes[0].m_ui32IndexCount, 3u);
    EXPECT_EQ(pGeometry->m_pMeshHeader->m_pMeshes[0].m_pMaterial, pGeometry->m_Materials.m_ppMaterials[0]);
    KitGeometryDestroy(pGeometry);
}

// Covers two translations the reader makes: the stored order of a triangle's halfwords, and
// material entries that refer back to earlier ones. An entry of -1 takes the next stored material,
// and an entry of 0 or more repeats the material of that earlier entry. Six entries are needed for
// the triangle's material 5 to be in range.
TEST_F(SceneStreamTest, TrianglesSwapIntoVertexOrderAndMaterialsShare) {
    SceneGeometry spec = WithTriangle({{0, 1, 2}, 5});
    // The writer stores (v2, v1, material, v3): 1, 0, 5, 2.
    spec.m_MaterialEntries = {-1, 0, -1, 1, 2, 0};
    // Two materials serve the two -1 entries, 0 and 2. Entry 3 names entry 1, which itself names
    // entry 0, so the reference has to resolve through to the first material. The colour byte 7
    // tells the second material from the first.
    spec.m_Materials = {SceneMaterial{}, SceneMaterial{}};
    spec.m_Materials[1].m_aui8Colour[0] = 7;
    Bytes bytes = GeometryChunk(spec);
    const uint8_t kStored[8] = {1, 0, 0, 0, 5, 0, 2, 0};
    bool bFound = false;
    // The raw bytes are checked as well as the result: a writer and a reader that both used the
    // wrong order would cancel out in a round trip.
    for (size_t i = 0; i + 8 <= bytes.size() && !bFound; ++i) bFound = std::memcmp(&bytes[i], kStored, 8) == 0;
    ASSERT_TRUE(bFound);
    KitGeometry* pGeometry = GeometryStreamRead(At(bytes, 0xF));
    ASSERT_TRUE(pGeometry) << KitLastError().m_szMessage;
    const KitTriangle& t = pGeometry->m_pTriangles[0];
    EXPECT_EQ(t.m_aui16Vertex[0], 0);
    EXPECT_EQ(t.m_aui16Vertex[1], 1);
    EXPECT_EQ(t.m_aui16Vertex[2], 2);
    EXPECT_EQ(t.m_ui16Material, 5);
    const KitMaterialList& list = pGeometry->m_Materials;
    ASSERT_EQ(list.m_i32Count, 6);
    EXPECT_EQ(list.m_ppMaterials[1], list.m_ppMaterials[0]);
    EXPECT_EQ(list.m_ppMaterials[0]->m_ui16RefCount, 4);  // entries 0, 1, 3 and 5
    EXPECT_EQ(list.m_ppMaterials[2]->m_aui8Colour[0], 7);
    EXPECT_EQ(list.m_ppMaterials[4], list.m_ppMaterials[2]);
    KitGeometryDestroy(pGeometry);
}

// Stored indices are 32 bits wide and kept as 16. 0x00012345 becomes 0x2345, the highest index
// valid for 0x2346 vertices, so the range check has to apply to the shortened value; the full one
// would be refused.
TEST_F(SceneStreamTest, BinMeshKeepsLowSixteenBits) {
    SceneGeometry spec;
    spec.m_ui32Format = 0x02;
    spec.m_ui32Vertices = 0x2346;
    // Without triangles, positions and normals the struct stays small in spite of its 9030
    // vertices, and the meshes can come from nowhere but the bin mesh chunk.
    spec.m_Triangles = {};
    spec.m_bPositions = spec.m_bNormals = false;
    // The child of type 0x999 stands first, so the reader has to step over a chunk it does not
    // know to reach the bin mesh. The two meshes hold 3 and 1 indices, hence the total of 4.
    spec.m_ExtensionChildren = {Chunk(0x999, Words({1, 2})), BinMeshChunk(1, {{0, {0x00012345, 1, 2}}, {0, {3}}})};
    KitGeometry* pGeometry = Geometry(spec);
    ASSERT_TRUE(pGeometry) << KitLastError().m_szMessage;
    const KitMeshHeader* pHeader = pGeometry->m_pMeshHeader;
    ASSERT_TRUE(pHeader);
    EXPECT_EQ(pHeader->m_ui32Kind, 1u);
    EXPECT_EQ(pHeader->m_ui32TotalIndices, 4u);
    ASSERT_EQ(pHeader->m_ui32MeshCount, 2u);
    EXPECT_EQ(pHeader->m_pMeshes[0].m_pIndices[0], 0x2345);
    EXPECT_EQ(pHeader->m_pMeshes[1].m_pIndices[0], 3);
    EXPECT_EQ(pHeader->m_pMeshes[1].m_pMaterial, pGeometry->m_Materials.m_ppMaterials[0]);
    KitGeometryDestroy(pGeometry);
}

// Builds the native chunk by hand, word by word, so the layout is pinned down independently of
// NativeGeometryChunk. The image is a 64-byte header followed by 36 bytes for its one mesh.
TEST_F(SceneStreamTest, NativeGeometryTakesItsDataFromThePlugin) {
    SceneGeometry spec;
    // Bit 24 of the format marks the geometry as native: its struct then carries no triangles,
    // positions or normals, and the checks below expect null for them.
    spec.m_ui32Format = 0x01000076;
    spec.m_bPositions = spec.m_bNormals = false;
    ByteWriter image;
    image.U32(0).U32(1).Zeros(48).U32(3).U32(4);  // one mesh, 3 indices, 4 vertices
    image.U32(0).U32(2).U32(0).Zeros(24);          // the mesh: first vertex 2, material 0
    ByteWriter native;
    native.U32(9).U32(static_cast<uint32_t>(image.Size())).Raw(image.bytes).U32(1).Zeros(8);
    native.U16(0).U16(1).U16(2).U16(0);  // three indices and the padding the stream records follow
    // Takes the fourth halfword off again, so the stream records begin directly after the 6 bytes
    // of indices.
    native.bytes.resize(native.bytes.size() - 2);
    native.U32(1).U32(24).U32(8).U32(0).Zeros(32);  // stream 0: offset 24, stride 8, 4 vertices
    native.Zeros(16);                               // stream 1: none
    spec.m_ExtensionChildren = {Chunk(0x510, Struct(native.bytes)), BinMeshChunk(0, {{0, {0, 1, 2}}})};
    KitGeometry* pGeometry = Geometry(spec);
    ASSERT_TRUE(pGeometry) << KitLastError().m_szMessage;
    EXPECT_EQ(pGeometry->m_pTriangles, nullptr);
    EXPECT_EQ(pGeometry->m_pMorphTargets[0].m_pPositions, nullptr);
    ASSERT_TRUE(pGeometry->m_pNative);
    EXPECT_EQ(pGeometry->m_pNative->m_ui32IndexCount, 3u);
    EXPECT_EQ(pGeometry->m_pNative->m_pIndices[2], 2);
    EXPECT_EQ(pGeometry->m_pNative->m_aui32StreamBytes[0], 32u);
    // The stream has a block of its own: its place there, 0, replaces the writer's 24.
    EXPECT_EQ(pGeometry->m_pNative->m_aaui32StreamRecord[0][1], 0u);
    uint32_t ui32Base;
    // Reads the base index of mesh 0, 20 bytes into its record behind the 64-byte header. It is
    // the stream's offset divided by the stride, plus the first vertex: 0 / 8 + 2 = 2. Had the
    // writer's offset stayed in use it would be 24 / 8 + 2 = 5.
    std::memcpy(&ui32Base, pGeometry->m_pNative->m_pHeaderImage + 64 + 20, 4);
    EXPECT_EQ(ui32Base, 0u / 8 + 2);
    // The indices of a native geometry live in m_pNative; the mesh header still lists the mesh but
    // holds no copy of them.
    EXPECT_EQ(pGeometry->m_pMeshHeader->m_pMeshes[0].m_pIndices, nullptr);
    KitGeometryDestroy(pGeometry);
}

namespace {

// Two meshes of a six-vertex native geometry, each on the other's material: the first from
// vertex 0, the second from vertex 3; positions and a colour in stream 0 (writer's place 96).
SceneNativeGeometry TwoMeshNative() {
    // The materials are crossed on purpose: mesh 0 uses material 1 and mesh 1 uses material 0, so
    // pairing meshes with materials by position would be caught. A vertex is 12 bytes of position
    // and 4 of colour, which gives the stride of 16 and 6 * 16 = 96 bytes of data.
    SceneNativeGeometry g;
    g.m_ui32Vertices = 6;
    g.m_MaterialEntries = {-1, -1};
    g.m_Materials = {SceneMaterial{}, SceneMaterial{}};
    g.m_Materials[1].m_aui8Colour[0] = 9;
    g.m_Meshes = {{0, 1, {0, 1, 2}}, {3, 0, {2, 1, 0}}};
    g.m_Declaration = {{0, 0, 2, 0}, {0, 12, 4, 10}};
    g.m_aStreams[0] = {0xB0F, 96, 16, Bytes(6 * 16, 0x11)};
    return g;
}

// a_At is a byte offset into the header image and must leave four bytes to read. The copy through
// memcpy avoids reading a word through a cast byte pointer.
uint32_t ImageWord(const KitNativeData* a_pNative, size_t a_At) {
    uint32_t ui32;
    std::memcpy(&ui32, a_pNative->m_pHeaderImage + a_At, 4);
    return ui32;
}

}  // namespace

// The header image arrives with words that meant something to the writer's device. The reader has
// to clear or recompute them while keeping counts, strides and data, and this holds for one
// stream, two streams and several morph targets.
TEST_F(SceneStreamTest, NativeDataRebuildsItsDeviceWordsAndTurnsMaterialIndicesIntoMaterials) {
    struct Case {
        const char* what;
        bool secondStream;
        uint32_t morphTargets;
    } cases[] = {{"one stream", false, 1}, {"two streams", true, 1}, {"morphing", false, 2}};
    for (const Case& c : cases) {
        SceneNativeGeometry spec = TwoMeshNative();
        if (c.secondStream) spec.m_aStreams[1] = {0xB1F, 32, 8, Bytes(6 * 8, 0x22)};
        spec.m_ui32MorphTargets = c.morphTargets;
        KitGeometry* pGeometry = GeometryStreamRead(At(NativeGeometryChunk(spec), 0xF));
        ASSERT_TRUE(pGeometry) << c.what << ": " << KitLastError().m_szMessage;
        const KitNativeData* pNative = pGeometry->m_pNative;
        ASSERT_TRUE(pNative) << c.what;
        EXPECT_EQ(pNative->m_ui32VertexCount, 6u) << c.what;
        // Two elements are declared and the closing one is counted too, which makes three.
        EXPECT_EQ(pNative->m_ui32DeclarationCount, 3u) << c.what << ": the end element is kept";
        EXPECT_EQ(ImageWord(pNative, 8), 0u) << c.what << ": the writer's index buffer";
        EXPECT_EQ(ImageWord(pNative, 52), 0u) << c.what << ": the writer's declaration";
        EXPECT_EQ(ImageWord(pNative, 48), 0u) << c.what << ": our device never uses stream offsets";
        EXPECT_FALSE(pNative->m_bUseOffsets) << c.what;
        EXPECT_EQ(ImageWord(pNative, 16), 0xB0Fu) << c.what << ": the stream says it has data";
        EXPECT_EQ(ImageWord(pNative, 20), 0u) << c.what << ": its place in its own block";
        EXPECT_EQ(pNative->m_aui32StreamBytes[0], 96u) << c.what;
        EXPECT_EQ(pNative->m_aui32StreamBytes[1], c.secondStream ? 48u : 0u) << c.what;
        // A second morph target means the vertices will change, so stream 0 is expected to be
        // dynamic in that case and static in the other two.
        EXPECT_EQ(pNative->m_abDynamic[0], c.morphTargets >= 2) << c.what;
        ASSERT_EQ(pNative->m_ui32MeshCount, 2u) << c.what;
        const KitMaterialList& materials = pGeometry->m_Materials;
        EXPECT_EQ(pNative->m_pMeshes[0].m_pMaterial, materials.m_ppMaterials[1]) << c.what;
        EXPECT_EQ(pNative->m_pMeshes[1].m_pMaterial, materials.m_ppMaterials[0]) << c.what;
        // Mesh records are 36 bytes apart, so the words read are at 84 and 120. Stream 0 starts at
        // 0 in its own block, which leaves the first vertices, 0 and 3, as base indices; the
        // writer's place would have added 96 / 16 = 6 to both.
        for (uint32_t m = 0; m < 2; ++m) {
            EXPECT_EQ(pNative->m_pMeshes[m].m_ui32BaseIndex, 3 * m) << c.what << " mesh " << m;
            EXPECT_EQ(ImageWord(pNative, 64 + 36 * m + 20), 3 * m) << c.what << " mesh " << m;
        }
        ASSERT_EQ(pNative->m_ui32IndexCount, 6u);
        // The value is 2 and not 5: indices stay relative to their mesh's base index and are not
        // shifted when the lists are joined.
        EXPECT_EQ(pNative->m_pIndices[3], 2) << c.what << ": the second mesh's indices follow the first's";
        KitGeometryDestroy(pGeometry);
    }
}

// A failure inside the native plugin has to fail the geometry as a whole. The list has materials 0
// and 1, so 2 is past it; 80 bytes hold five vertices of 16 where six are needed; and six strides
// of 0x40000000 come to 0x180000000, more than 32 bits can hold.
TEST_F(SceneStreamTest, NativeDataThatDoesNotHoldTogetherFailsTheGeometry) {
    struct Case {
        const char* what;
        std::function<void(SceneNativeGeometry&)> edit;
    } cases[] = {
        {"another platform", [](SceneNativeGeometry& g) { g.m_ui32Platform = 8; }},
        {"a mesh on a material past the list", [](SceneNativeGeometry& g) { g.m_Meshes[1].m_ui32Material = 2; }},
        {"a stream shorter than its vertices", [](SceneNativeGeometry& g) { g.m_aStreams[0].m_Data.resize(80); }},
        {"a stride past the chunk", [](SceneNativeGeometry& g) { g.m_aStreams[0].m_ui32Stride = 0x40000000; }},
    };
    for (const Case& c : cases) {
        SceneNativeGeometry spec = TwoMeshNative();
        // Edits a fresh spec, so the cases cannot affect one another.
        c.edit(spec);
        KitErrorClear();
        EXPECT_EQ(GeometryStreamRead(At(NativeGeometryChunk(spec), 0xF)), nullptr) << c.what;
        EXPECT_NE(KitLastError().m_ui32Code, 0u) << c.what;
    }
}

TEST_F(SceneStreamTest, FrameListLinksChildrenFirstAndTellsOrthonormalMatrices) {
    std::vector<SceneFrame> frames(3);
    frames[1].m_i32Parent = frames[2].m_i32Parent = 0;
    // Doubling the three axes keeps them perpendicular but no longer of unit length, which is
    // enough for frame 2 to count as general while frame 1 stays orthonormal.
    for (float* v : {frames[2].m_afRight, frames[2].m_afUp, frames[2].m_afAt})
        for (int i = 0; i < 3; ++i) v[i] *= 2;
    KitFrameList list;
    ASSERT_TRUE(FrameListStreamRead(At(FrameListChunk(frames), 0xE), &list));
    ASSERT_EQ(list.m_i32Count, 3);
    KitFrame* pRoot = list.m_ppFrames[0];
    // A new child is linked in at the head, so frame 2, read last, comes first and frame 1 follows
    // it.
    EXPECT_EQ(pRoot->m_pChild, list.m_ppFrames[2]);
    EXPECT_EQ(pRoot->m_pChild->m_pNext, list.m_ppFrames[1]);
    EXPECT_EQ(list.m_ppFrames[1]->m_Modelling.m_ui32Flags, KIT_MATRIX_ORTHONORMAL);
    EXPECT_EQ(list.m_ppFrames[2]->m_Modelling.m_ui32Flags, KIT_MATRIX_GENERAL);
    EXPECT_EQ(KitFrameCount(pRoot), 3u);
    // The list is released before the frames, which are still needed afterwards: they are
    // destroyed through the root, whose pointer was taken from the list earlier.
    KitFrameListRelease(&list);
    KitFrameDestroyHierarchy(pRoot);
}

// Atomics are linked at the head as they are read, so the clump's list starts with the last one in
// the file. The four vertices given to geometry 2 make that atomic recognisable.
TEST_F(SceneStreamTest, ClumpListsMembersInReverseFileOrder) {
    SceneClump spec;
    spec.m_Frames = {SceneFrame{}, SceneFrame{}};
    spec.m_Frames[1].m_i32Parent = 0;
    spec.m_Geometries = {SceneGeometry{}, SceneGeometry{}, SceneGeometry{}};
    spec.m_Geometries[2].m_ui32Vertices = 4;
    spec.m_Atomics = {{0, 0}, {1, 1}, {1, 2}};
    spec.m_LightFrames = {1};
    spec.m_CameraFrames = {0};
    KitClump* pClump = ClumpStreamRead(At(ClumpChunk(spec), 0x10));
    ASSERT_TRUE(pClump) << KitLastError().m_szMessage;
    ASSERT_EQ(KitClumpAtomicCount(pClump), 3u);
    EXPECT_EQ(pClump->m_pAtomics->m_pGeometry, pClump->m_ppGeometries[2]);
    EXPECT_EQ(pClump->m_pAtomics->m_pGeometry->m_i32Vertices, 4);
    // The third in the list is the file's first atomic, which sits on frame 0, the clump's root.
    EXPECT_EQ(pClump->m_pAtomics->m_pNext->m_pNext->m_pFrame, pClump->m_pFrame);
    // One reference is held by the clump's geometry array and one by the atomic that uses the
    // geometry.
    EXPECT_EQ(pClump->m_ppGeometries[0]->m_ui16RefCount, 2);
    ASSERT_TRUE(pClump->m_pLights);
    EXPECT_EQ(pClump->m_pLights->m_pFrame, pClump->m_pFrame->m_pChild);
    EXPECT_EQ(pClump->m_pLights->m_ui16Type, KIT_LIGHT_AMBIENT);
    EXPECT_TRUE(pClump->m_pLights->m_bGrey);
    ASSERT_TRUE(pClump->m_pCameras);
    EXPECT_EQ(pClump->m_pCameras->m_fFarClip, 100.0f);
    EXPECT_EQ(pClump->m_pCameras->m_fFogDistance, 50.0f);
    KitClumpDestroy(pClump);
}

TEST_F(SceneStreamTest, ShortStructsReadZeroFilled) {
    // An atomic struct of 12 bytes, a light struct of 16 (no cone, flags or type).
    Bytes atomic = Chunk(0x14, Cat({Struct(Words({0, 0, 0x1234})), GeometryChunk(SceneGeometry{}), Extension()}));
    KitAtomic* pAtomic = AtomicStreamRead(At(atomic, 0x14));
    ASSERT_TRUE(pAtomic) << KitLastError().m_szMessage;
    // The flags are cut to their low byte, so 0x1234 is kept as 0x34.
    EXPECT_EQ(pAtomic->m_ui8Flags, 0x34);
    // The geometry lies inside the atomic's own chunk, and with no clump array to share it the
    // atomic holds the one reference.
    EXPECT_EQ(pAtomic->m_pGeometry->m_ui16RefCount, 1);
    KitAtomicDestroy(pAtomic);

    Bytes light = Chunk(0x12, Cat({Struct(Reals({1, 0.5f, 0.25f, 0.5f})), Extension()}));
    KitLight* pLight = LightStreamRead(At(light, 0x12));
    ASSERT_TRUE(pLight);
    // Type and flags lie past the 16 bytes present and come out as zero. The grey flag stays off
    // because the stored colour components, 0.5, 0.25 and 0.5, are not equal.
    EXPECT_EQ(pLight->m_ui16Type, 0);
    EXPECT_EQ(pLight->m_ui8Flags, 0);
    EXPECT_FALSE(pLight->m_bGrey);
    KitLightDestroy(pLight);
}

// A texture that cannot be found does not fail the material. The name is kept and the material
// still counts as textured, with a null texture pointer.
TEST_F(SceneStreamTest, MaterialKeepsAnUnresolvedTextureName) {
    SceneMaterial spec;
    spec.m_szTexture = "nowhere";
    spec.m_Extension = Extension({Chunk(0x1F, Words({0x120, 3}))});
    KitMaterial* pMaterial = MaterialStreamRead(At(MaterialChunk(spec), 0x7));
    ASSERT_TRUE(pMaterial) << KitLastError().m_szMessage;
    EXPECT_EQ(pMaterial->m_pTexture, nullptr);
    EXPECT_TRUE(pMaterial->m_bTextured);
    EXPECT_STREQ(pMaterial->m_szTextureName, "nowhere");
    // The words are fetched without naming a material, so they are checked right after the read
    // that set them.
    EXPECT_EQ(KitRightToRenderWords()->m_ui32PluginId, 0x120u);
    KitMaterialDestroy(pMaterial);
}

}  // namespace
