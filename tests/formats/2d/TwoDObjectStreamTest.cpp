// Brushes (written and read), paths, shapes, objects and scenes of the 2D toolkit.
#include <cstring>

#include "TwoDTestStream.h"
#include "formats/textures/TextureStream.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/2d/KitShape2d.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"
#include "writers/formats/TwoDChunks.h"

using namespace testdata;

namespace {

// The tests read brushes, paths, shapes and scenes from chunks built in memory and compare the
// resulting objects field by field; brushes are also written and read back. The fixture makes a
// texture dictionary on demand, in which textured brushes find their texture by name, and turns a
// written brush into bytes. Each test destroys the objects it reads, while TearDown closes the
// font list that the string test registers a font in. Malformed chunks go through ExpectRefused,
// whose callback destroys whatever was built and reports whether there was anything.
class TwoDObjectTest : public KitReadTest {
protected:
    void TearDown() override {
        // The string test registers a font and does not destroy it, so the list has to be closed
        // here, before the base fixture goes down.
        FontListClose();
        KitReadTest::TearDown();
    }
    // A dictionary holding one texture of the size, named "page".
    KitTexture* AddTexture(uint32_t a_ui32Width, uint32_t a_ui32Height, const char* a_szName = "page") {
        // The dictionary is made on first use and again after a test has destroyed it and set the
        // pointer to null.
        if (!m_pDictionary) m_pDictionary = KitTexDictionaryCreate();
        KitRaster* pRaster = KitRasterCreate(a_ui32Width, a_ui32Height, 32, KIT_RASTER_8888, KIT_D3D_A8R8G8B8, 0, 1);
        KitTexture* pTexture = KitTextureCreate(pRaster);
        KitTextureSetName(pTexture, a_szName);
        // Bits 8-15 hold the addressing, here 0x11, so a reader that switches a texture to 0x33
        // can be told from one that leaves it alone.
        pTexture->m_ui32FilterAddressing = 0x1102;
        KitTexDictionaryAddTexture(m_pDictionary, pTexture);
        return pTexture;
    }
    // Writes the brush into a memory block and returns its bytes.
    Bytes Write(Brush2d* a_pBrush, bool* a_pbOk) {
        // The writer's result goes out through a_pbOk because the stream yields a block either
        // way, and the bytes alone would not show a failure.
        BinStream* pOut = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_WRITE, nullptr);
        *a_pbOk = BrushStreamWrite(a_pBrush, pOut) != nullptr;
        BinStreamMemory block;
        // Closing the stream is what fills in the block, so the bytes can be copied only after it.
        // The block then belongs to the caller, who frees it with MemFree.
        BinStreamClose(pOut, &block);
        Bytes bytes(block.m_pBlock, block.m_pBlock + block.m_ui32Size);
        MemFree(block.m_pBlock);
        return bytes;
    }

    KitTexDictionary* m_pDictionary = nullptr;
};

// a_At counts bytes from the start of the chunk, so a field of the record lies at 12 plus its own
// offset. The copy works at unaligned offsets, but there is no bounds check: callers must know
// that four bytes are there.
uint32_t WordAt(const Bytes& a_Bytes, size_t a_At) {
    uint32_t ui32Value;
    std::memcpy(&ui32Value, a_Bytes.data() + a_At, 4);
    return ui32Value;
}

TEST_F(TwoDObjectTest, BrushRoundTripKeepsPatchFlagsAndWidth) {
    Brush2d* pBrush = Brush2dCreate();
    const uint8_t aui8Corners[4][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}};
    const float afUVs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Brush2dSetColours(pBrush, aui8Corners);
    Brush2dSetUVs(pBrush, afUVs);
    pBrush->m_fWidth = 2.5f;
    bool bOk;
    Bytes bytes = Write(pBrush, &bOk);
    ASSERT_TRUE(bOk);
    ASSERT_EQ(bytes.size(), 12u + 112u);
    EXPECT_EQ(WordAt(bytes, 0), 0x1A2u);
    // The size word leaves out the 12 bytes of the header: the chunk is 124 bytes long and the
    // word says 112.
    EXPECT_EQ(WordAt(bytes, 4), 112u);
    EXPECT_EQ(WordAt(bytes, 8), 0x1C020065u);
    EXPECT_EQ(WordAt(bytes, 12 + 108), 0u);  // no texture follows

    ASSERT_NE(OpenAt(bytes, CHUNK_BRUSH2D), nullptr);
    Brush2d* pRead = BrushStreamRead(m_pStream);
    ASSERT_NE(pRead, nullptr);
    for (int g = 0; g < 4; ++g) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(pRead->m_aGroups[g].m_afColour[c], pBrush->m_aGroups[g].m_afColour[c]);
        EXPECT_EQ(pRead->m_aGroups[g].m_fU, pBrush->m_aGroups[g].m_fU);
        EXPECT_EQ(pRead->m_aGroups[g].m_fV, pBrush->m_aGroups[g].m_fV);
    }
    EXPECT_EQ(pRead->m_ui32Flags, pBrush->m_ui32Flags);
    // The textured bit is set although this brush has no texture: it has texture coordinates, and
    // the bit must survive the round trip with the texture word at 0.
    EXPECT_EQ(pRead->m_ui32Flags, uint32_t(BRUSH2D_COLOURS_DIFFER | BRUSH2D_TEXTURED));
    EXPECT_EQ(pRead->m_fWidth, 2.5f);
    // Group A is corner 3: the cached colour.
    EXPECT_EQ(pRead->m_aui8Colour[0], 130);
    EXPECT_EQ(pRead->m_aui8Colour[3], 160);
    Brush2dDestroy(pRead);
    Brush2dDestroy(pBrush);
}

// Odd here means not a power of two, in either dimension: 100 x 64 and 64 x 3 are switched from
// 0x11 to 0x33, while 128 x 64 keeps its addressing. Both halves of the addressing byte change
// even when just one side is at fault.
TEST_F(TwoDObjectTest, TexturedBrushRoundTripClampsOnlyOddSizes) {
    struct Case {
        uint32_t width, height;
        uint32_t addressing;  // bits 8-15 after reading
    } cases[] = {{100, 64, 0x33}, {128, 64, 0x11}, {64, 3, 0x33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        KitTexture* pTexture = AddTexture(c.width, c.height);
        Brush2d* pBrush = Brush2dCreate();
        // This reference is for the brush and comes on top of the one that goes with the
        // dictionary, so the texture is still there after the brush is destroyed.
        KitTextureAddRef(pTexture);
        Brush2dSetTexture(pBrush, pTexture);
        bool bOk;
        Bytes bytes = Write(pBrush, &bOk);
        ASSERT_TRUE(bOk);
        uint32_t ui32TextureData = TextureStreamSize(pTexture);
        // The brush record takes 112 bytes and the header of the texture chunk 12, which makes
        // 124; TextureStreamSize counts the texture's content without that header.
        EXPECT_EQ(WordAt(bytes, 4), 124u + ui32TextureData);
        EXPECT_EQ(bytes.size(), 12u + 124u + ui32TextureData);
        EXPECT_EQ(WordAt(bytes, 12 + 108), 1u);

        ASSERT_NE(OpenAt(bytes, CHUNK_BRUSH2D), nullptr);
        Brush2d* pRead = BrushStreamRead(m_pStream);
        ASSERT_NE(pRead, nullptr) << KitLastError().m_szMessage;
        // The reader finds the existing texture by its name and does not make a second one. That
        // is why the changed addressing can be checked on pTexture itself.
        EXPECT_EQ(pRead->m_pTexture, pTexture);
        EXPECT_TRUE(pRead->m_ui32Flags & BRUSH2D_TEXTURED);
        EXPECT_EQ((pTexture->m_ui32FilterAddressing >> 8) & 0xFF, c.addressing);
        Brush2dDestroy(pRead);
        Brush2dDestroy(pBrush);
        // The dictionary goes after both brushes, and the pointer is cleared so that the next case
        // starts a new one. Otherwise several textures named "page" would share a dictionary and
        // the lookup could return one of another size.
        KitTexDictionaryDestroy(m_pDictionary);
        m_pDictionary = nullptr;
    }
}

TEST_F(TwoDObjectTest, BrushRecordsThatFailOrKeepNoTexture) {
    BrushSpec version2;
    version2.m_ui32Version = 2;
    BrushSpec missingTexture;
    // The flag promises a texture chunk after the record, but the spec adds none, so the reader
    // runs out of data looking for it.
    missingTexture.m_ui32TextureFlag = 1;
    BrushSpec shortRecord;
    Bytes shortRecordBytes = BrushRecord(shortRecord);
    // The cut is made before the header is put on, so what is missing is the record's last word,
    // the texture flag at offset 108.
    shortRecordBytes.resize(shortRecordBytes.size() - 4);
    Bytes shortBytes = Chunk(CHUNK_BRUSH2D, shortRecordBytes);
    ExpectRefused(
        {
            {"version 2", BrushChunk(version2), KIT_ERR_BAD_DATA},
            {"textured without a texture chunk", BrushChunk(missingTexture), KIT_ERR_SHORT_READ},
            {"short record", shortBytes, KIT_ERR_SHORT_READ},
        },
        CHUNK_BRUSH2D, [](BinStream* a_pStream) {
            Brush2d* pBrush = BrushStreamRead(a_pStream);
            Brush2dDestroy(pBrush);
            return pBrush != nullptr;
        });

    // A name no dictionary holds: textured, without texture.
    BrushSpec unresolved;
    unresolved.m_ui32TextureFlag = 1;
    // Here the texture chunk is present and only its name is unknown. That is no error, unlike a
    // texture chunk that is missing altogether.
    unresolved.m_Texture = TextureChunk("nowhere");
    ASSERT_NE(OpenAt(BrushChunk(unresolved), CHUNK_BRUSH2D), nullptr);
    Brush2d* pBrush = BrushStreamRead(m_pStream);
    ASSERT_NE(pBrush, nullptr);
    EXPECT_EQ(pBrush->m_pTexture, nullptr);
    EXPECT_TRUE(pBrush->m_ui32Flags & BRUSH2D_TEXTURED);
    Brush2dDestroy(pBrush);

    EXPECT_EQ(BrushStreamWrite(nullptr, m_pStream), nullptr);
}

TEST_F(TwoDObjectTest, BrushColourFlagIsRecomputedFromThePatch) {
    struct Case {
        const char* name;
        float groupB0, groupC0;  // red of group B (a delta) and of group C
        uint32_t stored, expected;
    } cases[] = {
        {"uniform, stored set", 0, 255, 1, 0},
        {"uniform keeps other bits", 0, 255, 3, 2},
        {"delta in B", 5, 255, 0, 1},
        {"A and C differ", 0, 7, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrushSpec spec;
        spec.m_afGroups[1][0] = c.groupB0;
        spec.m_afGroups[2][0] = c.groupC0;
        // Bit 0 is worked out from the patch and its stored value is ignored: stored 3 becomes 2
        // for a uniform patch, while stored 0 becomes 1 when C's red is 7 against 255 in A. Group
        // B holds a difference, so uniform means 0 there, but it means the same value as A in
        // group C.
        spec.m_ui32Flags = c.stored;
        ASSERT_NE(OpenAt(BrushChunk(spec), CHUNK_BRUSH2D), nullptr);
        Brush2d* pBrush = BrushStreamRead(m_pStream);
        ASSERT_NE(pBrush, nullptr);
        EXPECT_EQ(pBrush->m_ui32Flags, c.expected);
        Brush2dDestroy(pBrush);
    }
}

TEST_F(TwoDObjectTest, PathChainsPointAtTheirHead) {
    Bytes bytes = PathChain({LinePath(2), LinePath(3), LinePath(1)});
    ASSERT_NE(OpenAt(bytes, CHUNK_PATH2D), nullptr);
    Path2d* pPath = PathStreamRead(m_pStream);
    ASSERT_NE(pPath, nullptr);
    EXPECT_EQ(Path2dChainLength(pPath), 3u);
    uint32_t aui32Counts[] = {2, 3, 1};
    int i = 0;
    // The first path is its own head, so the check holds from the start of the walk and not just
    // for the paths after it.
    for (Path2d* pSub = pPath; pSub; pSub = pSub->m_pNext, ++i) {
        EXPECT_EQ(pSub->m_pHead, pPath);
        EXPECT_EQ(pSub->m_ui32NodeCount, aui32Counts[i]);
    }
    EXPECT_EQ(pPath->m_pNodes[1].m_ui32Kind, uint32_t(PATH2D_LINE));
    EXPECT_EQ(pPath->m_pNodes[1].m_fY, 2.0f);
    EXPECT_EQ(BinStreamRemaining(m_pStream), 0u);
    // Destroying the head is the only release for all three paths; the later ones must not be
    // destroyed separately.
    Path2dDestroy(pPath);
}

TEST_F(TwoDObjectTest, PathFlagsAndVersion) {
    PathSpec spec = LinePath(1);
    spec.m_ui32Flags = 1;  // closed, second flag clear
    ASSERT_NE(OpenAt(PathChunk(spec), CHUNK_PATH2D), nullptr);
    Path2d* pPath = PathStreamRead(m_pStream);
    ASSERT_NE(pPath, nullptr);
    EXPECT_EQ(pPath->m_bClosed, 1);
    EXPECT_EQ(pPath->m_bSecond, 0);

    // Another version is no error: a new path stays empty, a given one unchanged.
    spec.m_ui32Version = 2;
    ASSERT_NE(OpenAt(PathChunk(spec), CHUNK_PATH2D), nullptr);
    // The call returns the path it was given even though it skipped the content, so the return
    // value does not tell whether anything was read.
    EXPECT_EQ(PathStreamReadInto(pPath, m_pStream), pPath);
    EXPECT_EQ(pPath->m_ui32NodeCount, 1u);
    ASSERT_NE(OpenAt(PathChunk(spec), CHUNK_PATH2D), nullptr);
    Path2d* pEmpty = PathStreamRead(m_pStream);
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(pEmpty->m_ui32NodeCount, 0u);
    // A new path starts with this flag at 1, which shows that the 0 seen above came from the
    // stream's flags.
    EXPECT_EQ(pEmpty->m_bSecond, 1);
    Path2dDestroy(pEmpty);

    // Into replaces nodes and tail.
    ASSERT_NE(OpenAt(PathChain({LinePath(4), LinePath(2)}), CHUNK_PATH2D), nullptr);
    EXPECT_EQ(PathStreamReadInto(pPath, m_pStream), pPath);
    EXPECT_EQ(pPath->m_ui32NodeCount, 4u);
    ASSERT_EQ(Path2dChainLength(pPath), 2u);
    // The new tail has to point at the path the caller passed in, which keeps its address while
    // its single node is replaced by four.
    EXPECT_EQ(pPath->m_pNext->m_pHead, pPath);
    Path2dDestroy(pPath);
}

TEST_F(TwoDObjectTest, BrokenPathsFail) {
    PathSpec more = LinePath(1);
    // Bit 2 announces another path chunk after this one, and nothing follows.
    more.m_ui32Flags = 4;
    Bytes tooMany = PathChunk(LinePath(1));
    // Offset 16 is the low byte of the record's second word, the node count. The path holds one
    // node, so a claim of 200 has to be caught by comparing the count with the bytes left, which
    // gives bad data and not a short read.
    tooMany[12 + 4] = 200;  // node count beyond the bytes
    // One path more than the bound allows. The paths have no nodes, so the length of the chain is
    // the only thing to object to.
    std::vector<PathSpec> endless(kPath2dMaxChain + 1, LinePath(0));
    ExpectRefused(
        {
            {"bit 2 and no next chunk", PathChunk(more), KIT_ERR_SHORT_READ},
            {"nodes beyond the bytes", tooMany, KIT_ERR_BAD_DATA},
            {"chain beyond the bound", PathChain(endless), KIT_ERR_BAD_DATA},
        },
        CHUNK_PATH2D, [](BinStream* a_pStream) {
            Path2d* pPath = PathStreamRead(a_pStream);
            Path2dDestroy(pPath);
            return pPath != nullptr;
        });
}

// The kinds used in these tests are 1 for a scene, 2 for a shape, 3 for a path and 4 for a string;
// 7 stands for a kind the reader does not know.
ObjectSpec Child(uint32_t a_ui32Kind, int32_t a_i32Depth) {
    ObjectSpec spec;
    spec.m_ui32Kind = a_ui32Kind;
    spec.m_i32Depth = a_i32Depth;
    return spec;
}

TEST_F(TwoDObjectTest, SceneSortsChildrenByDepthAndSharesShapes) {
    ObjectSpec scene;
    ObjectSpec shapeA = Child(2, 5), shapeB = Child(2, 1), path = Child(3, 3);
    shapeA.m_i32ShapeIndex = 0;
    shapeB.m_i32ShapeIndex = 0;
    path.m_fX = 7.0f;
    scene.m_Children = {shapeA, shapeB, path};
    ShapeNodeSpec node, bare;
    node.m_ui32Word = 9;
    bare.m_bPath = false;
    // The table holds a single shape with two nodes, the second without a path. Both shape
    // children name it by index 0.
    ASSERT_NE(OpenAt(Scene2dChunk(scene, {{node, bare}}), CHUNK_SCENE2D), nullptr);
    Graphic2d* pScene = SceneStreamRead(m_pStream);
    ASSERT_NE(pScene, nullptr) << KitLastError().m_szMessage;
    // m_pChildren keeps the stored order, so indices into it stay valid; only m_pOrder is sorted
    // by depth.
    ASSERT_EQ(pScene->m_ui32ChildCount, 3u);
    // Depths 5, 1, 3 draw as 1, 3, 5.
    EXPECT_EQ(pScene->m_pOrder[0].m_ui32Child, 1u);
    EXPECT_EQ(pScene->m_pOrder[1].m_ui32Child, 2u);
    EXPECT_EQ(pScene->m_pOrder[2].m_ui32Child, 0u);
    Shape2d* pShape = pScene->m_pChildren[0].m_pShape;
    ASSERT_NE(pShape, nullptr);
    EXPECT_EQ(pScene->m_pChildren[1].m_pShape, pShape);
    EXPECT_EQ(pShape->m_i32RefCount, 2);  // the table's own reference is gone
    ASSERT_EQ(pShape->m_ui32NodeCount, 2u);
    EXPECT_EQ(pShape->m_pNodes[0].m_ui32Word, 9u);
    EXPECT_NE(pShape->m_pNodes[0].m_pBrush, nullptr);
    EXPECT_EQ(pShape->m_pNodes[1].m_pPath, nullptr);
    const Graphic2d& pathObject = pScene->m_pChildren[2];
    EXPECT_NE(pathObject.m_pPath, nullptr);
    EXPECT_EQ(pathObject.m_Matrix.m_afPos[0], 7.0f);
    EXPECT_TRUE(pathObject.m_ui32Flags & GRAPHIC2D_VISIBLE);
    EXPECT_TRUE(pathObject.m_ui32Flags & GRAPHIC2D_TRANSFORM_CHANGED);
    EXPECT_EQ(pathObject.m_pParent, pScene);
    EXPECT_EQ(pScene->m_bBuilding, 0);
    Graphic2dDestroy(pScene);
}

TEST_F(TwoDObjectTest, StringsKeepTextFindFontsAndReadTheirBrush) {
    Font2d* pFont = Font2dCreate();
    FontRegisterName(pFont, "Title");
    ObjectSpec empty = Child(4, 0), titled = Child(4, 0), unknown = Child(4, 0), odd = Child(7, 0);
    titled.m_Text = "Hello";
    titled.m_Font = "Title";
    titled.m_fHeight = 20.0f;
    unknown.m_Text = "AB";
    unknown.m_Font = "Missing";
    ObjectSpec scene;
    scene.m_Children = {empty, titled, unknown, odd};
    ASSERT_NE(OpenAt(Scene2dChunk(scene), CHUNK_SCENE2D), nullptr);
    Graphic2d* pScene = SceneStreamRead(m_pStream);
    ASSERT_NE(pScene, nullptr) << KitLastError().m_szMessage;
    const Graphic2d* pChildren = pScene->m_pChildren;
    // L = 0 reads the terminator alone.
    EXPECT_EQ(pChildren[0].m_ui32TextLength, 0u);
    EXPECT_TRUE(pChildren[0].m_ui32Flags & GRAPHIC2D_NO_FONT);
    // Lengths count two-byte steps up to the first zero pair.
    EXPECT_STREQ(pChildren[1].m_pText, "Hello");
    // "Hello" and its terminator form the pairs "He", "ll" and "o" with a zero, so the count is 3
    // and the zero pair has to come after the terminator. "AB" is one pair and gives 1.
    EXPECT_EQ(pChildren[1].m_ui32TextLength, 3u);
    EXPECT_EQ(pChildren[1].m_pFont, pFont);
    EXPECT_FALSE(pChildren[1].m_ui32Flags & GRAPHIC2D_NO_FONT);
    EXPECT_EQ(pChildren[1].m_fHeight, 20.0f);
    EXPECT_NE(pChildren[1].m_pBrush, nullptr);
    EXPECT_EQ(pChildren[1].m_fRenderValue, 200.0f);
    EXPECT_EQ(pChildren[2].m_pFont, nullptr);
    // An unknown font name is no error: the string is kept without a font and flagged, just like
    // one that names none.
    EXPECT_TRUE(pChildren[2].m_ui32Flags & GRAPHIC2D_NO_FONT);
    EXPECT_EQ(pChildren[2].m_ui32TextLength, 1u);
    // An unknown kind keeps its header alone.
    EXPECT_EQ(pChildren[3].m_ui32Kind, 7u);
    Graphic2dDestroy(pScene);
}

TEST_F(TwoDObjectTest, BrokenScenesFailAndFreeWhatTheyBuilt) {
    ObjectSpec badIndex;
    ObjectSpec shape = Child(2, 0);
    // The table holds one shape, so 1 is the first index past it. The path child stands before the
    // faulty one, so something has already been built that the reader must free.
    shape.m_i32ShapeIndex = 1;
    badIndex.m_Children = {Child(3, 0), shape};
    ObjectSpec deep;
    ObjectSpec* pLevel = &deep;
    // Each turn puts one more scene inside the last, so with the outermost there are
    // kScene2dMaxDepth + 1 levels, one too many. pLevel points into the parent's vector, which
    // must not be changed again once the loop has moved down.
    for (uint32_t i = 0; i < kScene2dMaxDepth; ++i) {
        pLevel->m_Children = {Child(1, 0)};
        pLevel = &pLevel->m_Children[0];
    }
    ObjectSpec notScene = Child(3, 0);
    ObjectSpec badBrush;
    ObjectSpec text = Child(4, 0);
    // The fault sits in the brush of a string inside the scene, so the error code has to come up
    // through two readers unchanged.
    text.m_Brush.m_ui32Version = 3;
    badBrush.m_Children = {Child(3, 0), text};
    Bytes manyChildren = Scene2dChunk(ObjectSpec{});
    // The scene has no children, and the changed byte makes it claim 255 with no bytes behind
    // them. The count is refused as bad data, not discovered by reading past the end.
    manyChildren[12 + 44 + 76] = 0xFF;  // child count beyond the bytes
    ExpectRefused(
        {
            {"shape index beyond the table", Scene2dChunk(badIndex, {{ShapeNodeSpec{}}}), KIT_ERR_BAD_DATA},
            {"scenes nested too deep", Scene2dChunk(deep), KIT_ERR_BAD_DATA},
            {"scene chunk of a path", Scene2dChunk(notScene), KIT_ERR_BAD_DATA},
            {"string brush of version 3", Scene2dChunk(badBrush), KIT_ERR_BAD_DATA},
            {"children beyond the bytes", manyChildren, KIT_ERR_BAD_DATA},
        },
        CHUNK_SCENE2D, [](BinStream* a_pStream) {
            Graphic2d* pScene = SceneStreamRead(a_pStream);
            Graphic2dDestroy(pScene);
            return pScene != nullptr;
        });
}

}  // namespace
