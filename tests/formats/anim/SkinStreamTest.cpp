// The skin plugin: its geometry form read and written, the old atomic form, and the
// pipeline a skinned atomic chooses.
#include <bit>
#include <cstring>
#include <string>

#include "formats/scene/ClumpStream.h"
#include "formats/scene/GeometryStream.h"
#include "formats/anim/SkinStream.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/anim/KitSkin.h"
#include "writers/formats/PluginChunks.h"
#include "formats/TextureTestFixture.h"

using namespace testdata;

namespace {

using Indices = std::vector<std::array<uint8_t, 4>>;
using Weights = std::vector<std::array<float, 4>>;

// Three vertices (the scene writer's default geometry) on bones 0 and 1.
SkinSpec ThreeVertices() {
    // Rows are per vertex: four bone indices and the four weights that go with them. Slots of
    // weight 0 carry index 0 here, so they name a valid bone as well.
    SkinSpec spec;
    spec.m_Indices = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    spec.m_Weights = {{0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    return spec;
}

// The skin body holds no vertex count of its own, so a_ui32Vertices has to equal the number of
// index and weight rows in the skin. The default of 3 fits ThreeVertices.
Bytes SkinnedGeometry(const Bytes& a_Skin, uint32_t a_ui32Vertices = 3) {
    SceneGeometry geometry;
    geometry.m_ui32Vertices = a_ui32Vertices;
    geometry.m_ExtensionChildren = {a_Skin};
    return GeometryChunk(geometry);
}

// The children are laid end to end inside one extension chunk, so they are read in the order
// given. An empty list gives an extension without children.
Bytes ExtensionOf(const std::vector<Bytes>& a_Children) {
    Bytes body;
    for (const Bytes& child : a_Children) body.insert(body.end(), child.begin(), child.end());
    return Chunk(0x3, body);
}

// ReadSkin owns m_pGeometry and ReadAtomic owns m_pAtomic; each destroys its previous object
// before reading the next. A skin pointer taken from either one should be used only until the next
// call of the same helper.
class SkinStreamTest : public TextureTestBase {
protected:
    // A test may use just one of the two helpers, so either pointer can still be null here and
    // both destroy calls have to accept that.
    void TearDown() override {
        KitGeometryDestroy(m_pGeometry);
        KitAtomicDestroy(m_pAtomic);
        TextureTestBase::TearDown();
    }
    // Null comes back both when the geometry is refused and when it loads without a skin. A test
    // that must tell the two apart looks at m_pGeometry as well.
    const KitSkin* ReadSkin(const Bytes& a_Geometry) {
        KitGeometryDestroy(m_pGeometry);
        m_pGeometry = GeometryStreamRead(Open(a_Geometry));
        return m_pGeometry ? KitGeometryGetSkin(m_pGeometry) : nullptr;
    }
    KitAtomic* ReadAtomic(const Bytes& a_Geometry, const std::vector<Bytes>& a_Extension) {
        KitAtomicDestroy(m_pAtomic);
        m_pAtomic = AtomicStreamRead(Open(AtomicChunk(0, 0, 5, a_Geometry, ExtensionOf(a_Extension))));
        return m_pAtomic;
    }

    KitGeometry* m_pGeometry = nullptr;
    KitAtomic* m_pAtomic = nullptr;
};

TEST_F(SkinStreamTest, MaximumWeightsAndUsedBonesComeFromTheVertices) {
    // No maximum is set here, so it has to be counted: the third vertex has weights 0.5, 0.25 and
    // 0.25, which makes 3. Bones 0, 1 and 2 are weighted; bone 3 is not and stays off the used
    // list.
    SkinSpec computed = ThreeVertices();
    computed.m_ui8Bones = 4;
    computed.m_Indices = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 1, 2, 0}};
    computed.m_Weights = {{0.7f, 0.3f, 0, 0}, {1, 0, 0, 0}, {0.5f, 0.25f, 0.25f, 0}};
    // The used list is built in order of first appearance, not sorted. Vertex 0 brings bones 3 and
    // 1; bone 2 in vertex 1 has weight 0 and is left out; vertex 2 adds nothing new. The result is
    // {3, 1}.
    SkinSpec used = ThreeVertices();
    used.m_ui8Bones = 4;
    used.m_ui8MaxWeights = 2;
    used.m_Indices = {{3, 1, 0, 0}, {1, 2, 0, 0}, {3, 3, 3, 3}};
    used.m_Weights = {{0.6f, 0.4f, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    // Stored values win over what the vertices say. The vertices weight bones 0 and 1 with at most
    // two weights each, yet the skin keeps the list {2, 0} and the maximum of 4.
    SkinSpec stored = ThreeVertices();
    stored.m_ui8Bones = 3;
    stored.m_ui8UsedCount = 2;
    stored.m_ui8MaxWeights = 4;
    stored.m_UsedBones = {2, 0};
    struct Case {
        const char* name;
        SkinSpec spec;
        uint32_t maxWeights;
        Bytes usedBones;
    } cases[] = {
        {"max computed", computed, 3, {0, 1, 2}},
        {"used list built", used, 2, {3, 1}},
        {"both stored", stored, 4, {2, 0}},
    };
    for (const Case& c : cases) {
        const KitSkin* pSkin = ReadSkin(SkinnedGeometry(SkinChunk(c.spec)));
        ASSERT_NE(pSkin, nullptr) << c.name << ": " << KitLastError().m_szMessage;
        EXPECT_EQ(pSkin->m_ui32BoneCount, c.spec.m_ui8Bones) << c.name;
        EXPECT_EQ(pSkin->m_ui32MaxWeights, c.maxWeights) << c.name;
        EXPECT_EQ(Bytes(pSkin->m_aui8UsedBones, pSkin->m_aui8UsedBones + pSkin->m_ui32UsedBoneCount), c.usedBones)
            << c.name;
        // The four indices of a vertex are packed into one word, slot 0 in the low byte: {3, 1, 0,
        // 0} becomes 0x0103. The last two slots can be left out of the sum because vertex 0 has 0
        // there in each case.
        EXPECT_EQ(pSkin->m_pIndices[0], uint32_t(c.spec.m_Indices[0][0]) | uint32_t(c.spec.m_Indices[0][1]) << 8)
            << c.name;
        // Weights form one flat array with four per vertex, so 8 + 2 is slot 2 of vertex 2: 0.25
        // in the first case and 0 in the others.
        EXPECT_FLOAT_EQ(pSkin->m_pWeights[8 + 2], c.spec.m_Weights[2][2]) << c.name;
        uint32_t ui32Last = c.spec.m_ui8Bones - 1;
        // The last bone is looked at because its matrix is reached only if the ones before it were
        // stepped over correctly. With 4 bones the last is 3, and the expected position is 9.
        EXPECT_FLOAT_EQ(pSkin->m_pInverseMatrices[ui32Last].m_afPos[2], 3.0f * float(ui32Last)) << c.name;
        EXPECT_EQ(pSkin->m_pInverseMatrices[ui32Last].m_ui32Flags, 3u) << c.name;
        EXPECT_EQ(pSkin->m_pSplitData, nullptr) << c.name;
        EXPECT_FALSE(pSkin->m_bPlatformData) << c.name;
    }
}

// The writer gives back the bytes the reader took, split data included.
TEST_F(SkinStreamTest, WrittenSkinIsTheSkinRead) {
    SkinSpec plain = ThreeVertices();
    // Both counts are given explicitly. Left out, they are worked out by the reader, as in the
    // test above, and the written bytes might then differ from the input.
    plain.m_ui8UsedCount = 2;
    plain.m_ui8MaxWeights = 2;
    plain.m_UsedBones = {0, 1};
    SkinSpec split = plain;
    // The second and third numbers are the mesh and run counts and must agree with the length of
    // the split data: 2 bones x 1 byte + 2 meshes x 2 + 1 run x 2 = 8 bytes.
    split.m_ai32Split[0] = 20;
    split.m_ai32Split[1] = 2;
    split.m_ai32Split[2] = 1;
    split.m_SplitData = {9, 8, 1, 0, 2, 0, 3, 0};  // 2 bones, then 2 meshes and 1 run of 2 bytes
    for (const SkinSpec& spec : {plain, split}) {
        Bytes data = SkinData(spec);
        ASSERT_NE(ReadSkin(SkinnedGeometry(SkinChunk(spec))), nullptr) << KitLastError().m_szMessage;
        // ReadSkin left the geometry in m_pGeometry, and the writer works from there. The size is
        // that of the chunk's body without its header, which is also what SkinData returns.
        ASSERT_EQ(SkinGeometryStreamSize(m_pGeometry), int32_t(data.size()));
        BinStream* pOut = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_WRITE, nullptr);
        ASSERT_TRUE(SkinGeometryStreamWrite(pOut, uint32_t(data.size()), m_pGeometry));
        BinStreamMemory written;
        ASSERT_TRUE(BinStreamClose(pOut, &written));
        EXPECT_EQ(Bytes(written.m_pBlock, written.m_pBlock + written.m_ui32Size), data);
        // The block now belongs to the test, and the comparison above worked on a copy of it.
        MemFree(written.m_pBlock);
    }
}

// Each refusal fails the geometry with the skin's chunk type in the record.
TEST_F(SkinStreamTest, BadSkinsAreRefused) {
    // The changed spec is returned and not a finished chunk, so each case decides how to wrap it.
    // Valid bones here are 0 and 1, which is why index 2 is out of range below.
    auto with = [](auto a_Change) {
        SkinSpec spec = ThreeVertices();
        a_Change(spec);
        return spec;
    };
    Bytes cut = SkinData(ThreeVertices());
    // The body ends with three 32-bit split numbers, 12 bytes. Taking off 13 leaves the arrays and
    // those numbers one byte short of what the header calls for.
    cut.resize(cut.size() - 13);
    Bytes moreBones = SkinData(ThreeVertices());
    // The first byte is the bone count. At 16 words a matrix, 200 bones would need 12800 bytes,
    // far more than the chunk holds.
    moreBones[0] = 200;
    // The expected code depends on where the shortage shows. A header that cannot be read whole is
    // a short read, while counts asking for more than the chunk holds are bad data. The split mesh
    // count 0x40000000 at 2 bytes each comes to 0x80000000, which no longer fits a signed 32-bit
    // size.
    struct Case {
        const char* name;
        Bytes skin;
        uint32_t code;
    } cases[] = {
        {"five weights", SkinChunk(with([](SkinSpec& s) { s.m_ui8MaxWeights = 5; })), KIT_ERR_BAD_DATA},
        {"more used than bones",
         SkinChunk(with([](SkinSpec& s) { s.m_ui8UsedCount = 3, s.m_UsedBones = {0, 1, 1}; })), KIT_ERR_BAD_DATA},
        {"used bone out of range", SkinChunk(with([](SkinSpec& s) { s.m_ui8UsedCount = 1, s.m_UsedBones = {2}; })),
         KIT_ERR_BAD_DATA},
        {"weighted index out of range", SkinChunk(with([](SkinSpec& s) { s.m_Indices[1] = {2, 0, 0, 0}; })),
         KIT_ERR_BAD_DATA},
        {"bones beyond the chunk", Chunk(0x116, moreBones), KIT_ERR_BAD_DATA},
        {"split meshes beyond the chunk", SkinChunk(with([](SkinSpec& s) { s.m_ai32Split[1] = 0x40000000; })),
         KIT_ERR_BAD_DATA},
        {"negative runs", SkinChunk(with([](SkinSpec& s) { s.m_ai32Split[1] = 1, s.m_ai32Split[2] = -2; })),
         KIT_ERR_BAD_DATA},
        {"chunk shorter than its arrays", Chunk(0x116, cut), KIT_ERR_BAD_DATA},
        {"header cut", Chunk(0x116, Bytes{2, 0}), KIT_ERR_SHORT_READ},
    };
    for (const Case& c : cases) {
        KitErrorClear();
        EXPECT_EQ(ReadSkin(SkinnedGeometry(c.skin)), nullptr) << c.name;
        // A null skin alone could mean a geometry that loaded without one, so the geometry itself
        // is checked too.
        EXPECT_EQ(m_pGeometry, nullptr) << c.name;
        EXPECT_EQ(KitLastError().m_ui32Code, c.code) << c.name << ": " << KitLastError().m_szMessage;
        EXPECT_EQ(KitLastError().m_ui32ChunkType, 0x116u) << c.name;
    }
}

// Each weight and matrix value is decoded from its own four bytes: the arrays stand at odd
// offsets (one used bone, or the old form's 12-byte gaps, before them), which a load of a
// real from the stream in place would trip over; weights that are no plain numbers keep
// their bits; the pad words after each axis carry nothing into the matrix.
TEST_F(SkinStreamTest, WeightsAndMatricesAreReadValueByValue) {
    const uint32_t aui32Weights[3][4] = {
        {0x3F000000, 0x80000000, 0x00000001, 0x7FA00001},  // 0.5, -0, a denormal, a signalling NaN
        {0x7F800000, 0xFF800000, 0x7FC12345, 0x3E800000},  // +inf, -inf, a quiet NaN, 0.25
        {0x3F800000, 0, 0, 0},
    };
    const uint8_t aui8Indices[3][4] = {{0, 1, 0, 1}, {1, 1, 0, 0}, {1, 0, 0, 0}};
    // Each word tells its bone and place: word 4 of bone 1 is 0x40000104. A value taken from the
    // wrong offset therefore shows up as a mismatch.
    auto matrixWord = [](uint32_t b, uint32_t i) { return 0x40000000u + (b << 8) + i; };  // distinct reals
    // Both forms share this order: all indices, all weights, then the matrices one by one, each
    // with a_ui32Gap filler bytes before it.
    auto arrays = [&](testdata::ByteWriter& w, uint32_t a_ui32Gap) {
        for (const auto& indices : aui8Indices)
            for (uint8_t i : indices) w.U8(i);
        for (const auto& weights : aui32Weights)
            for (uint32_t bits : weights) w.U32(bits);
        for (uint32_t b = 0; b < 2; ++b) {
            for (uint32_t i = 0; i < a_ui32Gap; ++i) w.U8(0xEE);
            // Word 3 is the flags word and has to be tested first, since it also satisfies i % 4
            // == 3. Words 7, 11 and 15 are the pads and get a pattern that would be noticed in the
            // result.
            for (uint32_t i = 0; i < 16; ++i) w.U32(i == 3 ? 0x103 : i % 4 == 3 ? 0xDEADBEEF : matrixWord(b, i));
        }
    };
    testdata::ByteWriter geometryForm, oldForm;
    // Five header bytes put the indices at offset 5 of the body, the weights at 5 + 12 = 17 and
    // the matrices at 17 + 48 = 65, none of them a multiple of four.
    geometryForm.U8(2).U8(1).U8(4).U8(0).U8(1);  // 2 bones, 1 used (bone 1), 4 weights per vertex
    arrays(geometryForm, 0);
    geometryForm.I32(0).I32(0).I32(0);
    oldForm.U32(2).U32(0);
    arrays(oldForm, 12);
    for (bool bOld : {false, true}) {
        const KitSkin* pSkin = nullptr;
        // Both forms use chunk type 0x116; the place decides which is meant. The old form goes in
        // the atomic's extension over a geometry without a skin, the other in the geometry's own
        // extension.
        if (bOld) {
            KitAtomic* pAtomic = ReadAtomic(GeometryChunk(SceneGeometry{}), {Chunk(0x116, oldForm.bytes)});
            ASSERT_NE(pAtomic, nullptr) << KitLastError().m_szMessage;
            pSkin = KitGeometryGetSkin(pAtomic->m_pGeometry);
        } else {
            pSkin = ReadSkin(SkinnedGeometry(Chunk(0x116, geometryForm.bytes)));
        }
        ASSERT_NE(pSkin, nullptr) << bOld << ": " << KitLastError().m_szMessage;
        for (uint32_t v = 0; v < 3; ++v) {
            const uint8_t* pIndex = aui8Indices[v];
            // For vertex 0, {0, 1, 0, 1} gives 0x01000100. The last index is widened to unsigned
            // before the shift so that it cannot reach the sign bit of an int.
            EXPECT_EQ(pSkin->m_pIndices[v], pIndex[0] | pIndex[1] << 8 | pIndex[2] << 16 | uint32_t(pIndex[3]) << 24)
                << bOld << " vertex " << v;
            // Weights are compared as bits because a NaN equals nothing, not even itself, and -0
            // compares equal to 0.
            for (uint32_t s = 0; s < 4; ++s)
                EXPECT_EQ(std::bit_cast<uint32_t>(pSkin->m_pWeights[4 * v + s]), aui32Weights[v][s])
                    << bOld << " vertex " << v << " slot " << s;
        }
        for (uint32_t b = 0; b < 2; ++b) {
            const KitMatrix& m = pSkin->m_pInverseMatrices[b];
            // The matrix keeps four groups of three reals with a flags or pad word after each, so
            // component i of group a is source word 4 * a + i, up to word 14.
            const float* apfAxes[4] = {m.m_afRight, m.m_afUp, m.m_afAt, m.m_afPos};
            for (uint32_t a = 0; a < 4; ++a)
                for (uint32_t i = 0; i < 3; ++i)
                    EXPECT_EQ(std::bit_cast<uint32_t>(apfAxes[a][i]), matrixWord(b, 4 * a + i)) << bOld << " bone " << b;
            EXPECT_EQ(m.m_ui32Flags, 0x103u) << bOld;
            EXPECT_EQ(m.m_ui32Pad1 | m.m_ui32Pad2 | m.m_ui32Pad3, 0u) << bOld;
        }
    }
}

TEST_F(SkinStreamTest, OldFormOnAnAtomicSkinsItsGeometryUnlessItHasASkin) {
    // Vertex 0 uses bone 1, vertex 1 adds bone 2 and vertex 2 adds bone 0, which gives the used
    // list {1, 2, 0} expected below. Vertex 1 has the most weights, 2.
    Indices indices = {{1, 0, 0, 0}, {1, 2, 0, 0}, {0, 0, 0, 0}};
    Weights weights = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}};
    ASSERT_NE(ReadAtomic(GeometryChunk(SceneGeometry{}), {OldSkinChunk(3, indices, weights)}), nullptr)
        << KitLastError().m_szMessage;
    const KitSkin* pSkin = KitGeometryGetSkin(m_pAtomic->m_pGeometry);
    ASSERT_NE(pSkin, nullptr);
    EXPECT_EQ(pSkin->m_ui32BoneCount, 3u);
    EXPECT_EQ(pSkin->m_ui32MaxWeights, 2u);
    EXPECT_EQ(Bytes(pSkin->m_aui8UsedBones, pSkin->m_aui8UsedBones + pSkin->m_ui32UsedBoneCount), (Bytes{1, 2, 0}));
    EXPECT_FLOAT_EQ(pSkin->m_pInverseMatrices[2].m_afPos[0], 2.0f);
    EXPECT_EQ(m_pAtomic->m_ui32PipelineId, uint32_t(KIT_PLUGIN_SKIN));
    EXPECT_EQ(m_pAtomic->m_ui32PipelineData, kKitSkinPipelinePlain);

    // The geometry's own skin (2 bones) wins; the old one after it is skipped whole.
    ASSERT_NE(ReadAtomic(SkinnedGeometry(SkinChunk(ThreeVertices())),
                         {OldSkinChunk(3, indices, weights), MatFxAtomicChunk(0)}),
              nullptr)
        << KitLastError().m_szMessage;
    // Two bones and not three shows which skin was kept. The effects chunk behind the skipped one
    // is found only if the reader stepped over exactly the old skin's size.
    EXPECT_EQ(KitGeometryGetSkin(m_pAtomic->m_pGeometry)->m_ui32BoneCount, 2u);

    Bytes cut = OldSkinChunk(3, indices, weights);
    cut.resize(cut.size() - 4);
    // Byte 4 is the low byte of the size field, after the 4-byte type. Lowering it by the 4 bytes
    // removed keeps chunk and extension consistent, so it is the skin's content that falls short.
    // There is no borrow into the next byte, so the low byte must be at least 4.
    cut[4] -= 4;  // the chunk's size
    // The first asks for 256 bones, the second lacks its last 4 bytes, and the third has one bone
    // while its vertices weight bones 1 and 2.
    for (const Bytes& bad : {OldSkinChunk(256, {}, {}), cut, OldSkinChunk(1, indices, weights)}) {
        KitErrorClear();
        EXPECT_EQ(ReadAtomic(GeometryChunk(SceneGeometry{}), {bad}), nullptr);
        EXPECT_EQ(KitLastError().m_ui32ChunkType, 0x116u) << KitLastError().m_szMessage;
        EXPECT_NE(KitLastError().m_ui32Code, 0u);
    }
}

// After-read and right-to-render choose between the plain skin pipeline (1) and its
// material-effects variant (2); variant 3's plugin is never attached.
TEST_F(SkinStreamTest, SkinnedAtomicChoosesItsPipeline) {
    Bytes skinned = SkinnedGeometry(SkinChunk(ThreeVertices()));
    // The expected data is 1 or 2 with a skin and 0 without. In the variant 3 case the effects
    // chunk alone would give 2, as the second case shows, but the rights chunk asks for a variant
    // that is not attached and the atomic ends on the plain pipeline.
    struct Case {
        const char* name;
        Bytes geometry;
        std::vector<Bytes> extension;
        uint32_t id, data;
    } cases[] = {
        {"skin", skinned, {}, KIT_PLUGIN_SKIN, 1},
        {"skin with effects", skinned, {MatFxAtomicChunk(1)}, KIT_PLUGIN_SKIN, 2},
        {"skin, effects off", skinned, {MatFxAtomicChunk(0)}, KIT_PLUGIN_SKIN, 1},
        {"rights ask for effects", skinned, {RightToRenderChunk(KIT_PLUGIN_SKIN, 2)}, KIT_PLUGIN_SKIN, 2},
        {"rights ask for variant 3", skinned, {MatFxAtomicChunk(1), RightToRenderChunk(KIT_PLUGIN_SKIN, 3)},
         KIT_PLUGIN_SKIN, 1},
        {"no skin, effects", GeometryChunk(SceneGeometry{}), {MatFxAtomicChunk(1)}, KIT_PLUGIN_MATFX, 0},
        {"no skin", GeometryChunk(SceneGeometry{}), {}, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NE(ReadAtomic(c.geometry, c.extension), nullptr) << c.name << ": " << KitLastError().m_szMessage;
        EXPECT_EQ(m_pAtomic->m_ui32PipelineId, c.id) << c.name;
        EXPECT_EQ(m_pAtomic->m_ui32PipelineData, c.data) << c.name;
    }
}

}  // namespace
