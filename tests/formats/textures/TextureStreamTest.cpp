/*
 * Reads chunks that refer to a texture by name and checks where the texture comes from, what the
 * read leaves in the stream and what the writer produces. A name is looked up in the loaded
 * dictionaries first, and a read callback, if one is set, supplies what they lack. The dictionary
 * list, the current dictionary, the callback and the mipmap settings are global, so the tests
 * depend on the order in which they set and release them.
 */
#include <string>
#include <vector>

#include "formats/TextureTestFixture.h"
#include "formats/textures/TextureStream.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/textures/KitTexture.h"

using namespace testdata;

namespace {

class TextureStreamTest : public TextureTestBase {
protected:
    // The callback is global. Left in place, it would supply a texture in a later test that
    // expects a missing name to fail.
    void TearDown() override {
        KitTextureSetReadCallback(nullptr);
        TextureTestBase::TearDown();
    }
    // The dictionary holds the texture's one reference, so the returned pointer is borrowed and
    // goes bad with the dictionary unless a lookup has added a reference.
    KitTexture* Add(KitTexDictionary* a_pDictionary, const char* a_szName) {
        KitTexture* pTexture = KitTextureCreate(nullptr);
        KitTextureSetName(pTexture, a_szName);
        KitTexDictionaryAddTexture(a_pDictionary, pTexture);
        return pTexture;
    }
};

// What the fallback saw: the settings around the lookup.
KitTextureSettings g_Seen;
// Runs in the middle of a read. It copies the settings there because the reader puts the old ones
// back before it returns. The new texture joins no dictionary, so its single reference passes to
// whoever called the reader.
KitTexture* FreshTexture(const char* a_szName, const char*) {
    g_Seen = KitTextureGetSettings();
    KitTexture* pTexture = KitTextureCreate(nullptr);
    KitTextureSetName(pTexture, a_szName);
    return pTexture;
}

TEST_F(TextureStreamTest, NameLookupOrderAndCaseFolding) {
    KitTexDictionary* pOld = KitTexDictionaryCreate();
    KitTexture* pOldStone = Add(pOld, "stone");
    KitTexture* pWall = Add(pOld, "wall");
    KitTexture* pWallLater = Add(pOld, "WALL");
    KitTexDictionary* pNew = KitTexDictionaryCreate();
    KitTexture* pNewStone = Add(pNew, "stone");
    // Braces and square brackets differ by 0x20 in ASCII, just as small and capital letters do.
    // Folding by that bit alone would make "TEX[]1" match this name.
    KitTexture* pTwo = Add(pNew, "tex{}1");
    struct Case {
        const char* name;
        KitTexture* expected;
    } cases[] = {
        {"STONE", pNewStone},  // the dictionary created later wins; letters fold
        {"wall", pWallLater},  // inside one dictionary the texture added later wins
        {"stone ", nullptr},   // a trailing blank is part of the name
        {"ston", nullptr},
        {"TEX[]1", nullptr},   // only a to z fold
        {"tex{}1", pTwo},
    };
    for (const Case& c : cases) {
        KitTexture* pFound = KitTextureLookup(c.name);
        EXPECT_EQ(pFound, c.expected) << c.name;
        if (pFound) {
            // One reference belongs to the dictionary and one to the lookup. Giving the second
            // back keeps the count at 2 for a later case that finds the same texture.
            EXPECT_EQ(KitTextureRefCount(pFound), 2) << c.name;
            KitTextureDestroy(pFound);
        }
    }
    // A current dictionary is the only one searched.
    KitTexDictionarySetCurrent(pOld);
    KitTexture* pFound = KitTextureLookup("stone");
    EXPECT_EQ(pFound, pOldStone);
    KitTextureDestroy(pFound);
    EXPECT_EQ(KitTextureLookup("tex{}1"), nullptr);
    // Destroying it stops it being current and takes its textures out of the search.
    KitTexDictionaryDestroy(pOld);
    EXPECT_EQ(KitTexDictionaryGetCurrent(), nullptr);
    EXPECT_EQ(KitTextureLookup("wall"), nullptr);
    (void)pWall;
}

TEST_F(TextureStreamTest, ReferenceOutlivesItsDictionary) {
    KitTexDictionary* pDictionary = KitTexDictionaryCreate();
    Add(pDictionary, "kept");
    KitTexture* pTexture = TextureStreamRead(Open(TextureChunk("kept")));
    ASSERT_NE(pTexture, nullptr);
    KitTexDictionaryDestroy(pDictionary);
    // The read added its own reference, so destroying the dictionary drops the count from 2 to 1
    // instead of freeing the texture. Its link to the dictionary is cleared so that it does not
    // point at freed memory.
    EXPECT_EQ(KitTextureRefCount(pTexture), 1);
    EXPECT_EQ(pTexture->m_pDictionary, nullptr);
    KitTextureDestroy(pTexture);
}

TEST_F(TextureStreamTest, FoundTextureKeepsItsOwnFilteringAndSkipsTheExtension) {
    KitTexDictionary* pDictionary = KitTexDictionaryCreate();
    KitTexture* pStored = Add(pDictionary, "rock");
    // Differs from the 0x1106 stored in the chunk, so the check below can tell whose value was
    // kept.
    pStored->m_ui32FilterAddressing = 0x2201;
    // The extension carries a child of a plugin nobody attached; skipped whole either way.
    Bytes chunk = Chunk(0x6, Cat({Struct(Words({0x1106})), StringChunk("ROCK"), StringChunk(""),
                                  Extension({Chunk(0x7777, Words({1, 2}))})}));
    // A marker right behind the chunk. Reading it next shows that the stream stopped exactly at
    // the chunk's end, past the extension.
    chunk.push_back(0xAB);
    BinStream* pStream = Open(chunk);
    KitTexture* pTexture = TextureStreamRead(pStream);
    ASSERT_EQ(pTexture, pStored);
    EXPECT_EQ(pTexture->m_ui32FilterAddressing, 0x2201u);
    uint8_t ui8Next = 0;
    EXPECT_EQ(BinStreamRead(pStream, &ui8Next, 1), 1u);
    EXPECT_EQ(ui8Next, 0xAB);
    KitTextureDestroy(pTexture);
}

TEST_F(TextureStreamTest, MissingNameConsumesTheChunkWithCode22) {
    // The trailing word shows that a failed lookup still consumes the whole chunk, which lets a
    // caller carry on with what follows.
    Bytes chunk = Cat({TextureChunk("nowhere", "mask"), Words({0xC0FFEE})});
    BinStream* pStream = Open(chunk);
    EXPECT_EQ(TextureStreamRead(pStream), nullptr);
    EXPECT_EQ(Code(), uint32_t(KIT_ERR_NO_TEXTURE));
    EXPECT_NE(std::string(KitLastError().m_szMessage).find("nowhere"), std::string::npos);
    uint32_t ui32Next = 0;
    ASSERT_EQ(BinStreamRead(pStream, &ui32Next, 4), 4u);
    EXPECT_EQ(ui32Next, 0xC0FFEEu);
}

TEST_F(TextureStreamTest, NewTextureTakesTheWordAndTheSettingsFollowTheFilter) {
    KitTextureSetReadCallback(FreshTexture);
    // In the stored word bits 8 to 11 address U, bits 12 to 15 address V, and the low byte is the
    // filter. 0x0102 has no V, so U's 1 is copied and gives 0x1102. Filters 4 and 6 turn
    // mipmapping on, while 1 and 2 turn it off. Bit 16 does not reach the texture's own word.
    struct Case {
        uint32_t stored, word;
        bool mipmapping, automatic;
    } cases[] = {
        {0x00000102, 0x1102, false, false},  // V addressing copied from U
        {0x00002102, 0x2102, false, false},
        {0x00000004, 0x0004, true, true},
        {0x00010006, 0x0006, true, false},  // bit 16: no automatic mipmaps
        {0x00010001, 0x0001, false, false},
    };
    // Both start as true, so a false seen by the callback was set by the read, and the check at
    // the end of each pass shows that they were restored.
    KitTextureSetSettings({true, true});
    for (const Case& c : cases) {
        g_Seen = {};
        KitTexture* pTexture = TextureStreamRead(Open(TextureChunk("fresh", "", c.stored)));
        ASSERT_NE(pTexture, nullptr);
        EXPECT_EQ(pTexture->m_ui32FilterAddressing, c.word) << std::hex << c.stored;
        EXPECT_EQ(g_Seen.m_bMipmapping, c.mipmapping) << std::hex << c.stored;
        EXPECT_EQ(g_Seen.m_bAutoMipmapping, c.automatic) << std::hex << c.stored;
        EXPECT_TRUE(KitTextureGetSettings().m_bMipmapping && KitTextureGetSettings().m_bAutoMipmapping);
        KitTextureDestroy(pTexture);
    }
}

TEST_F(TextureStreamTest, BadChunksFail) {
    // Two letters over the limit named in the case below.
    Bytes longName = StringChunk(std::string(130, 'a'));
    // In the last case the outer size of 16 fits a 12-byte header and one word, but the struct's
    // header claims 64 bytes.
    struct Case {
        const char* what;
        Bytes chunk;
        uint32_t code;
    } cases[] = {
        {"struct of an old version", Chunk(0x6, Cat({Struct(Words({2}), 0x310), StringChunk("a")})), KIT_ERR_BAD_VERSION},
        {"no struct", Chunk(0x6, StringChunk("a")), KIT_ERR_SHORT_READ},
        {"name longer than 128 bytes", Chunk(0x6, Cat({Struct(Words({2})), longName, StringChunk(""), Extension()})),
         KIT_ERR_BAD_DATA},
        {"struct larger than the data", Cat({Header(0x6, 16), Header(0x1, 64), Words({2})}), KIT_ERR_BAD_DATA},
    };
    for (const Case& c : cases) {
        KitErrorClear();
        EXPECT_EQ(TextureStreamRead(Open(c.chunk)), nullptr) << c.what;
        EXPECT_EQ(Code(), c.code) << c.what;
    }
}

TEST_F(TextureStreamTest, WriterMatchesTheChunkLayout) {
    KitTexture* pTexture = KitTextureCreate(KitRasterCreate(1, 1, 32, KIT_RASTER_8888, KIT_D3D_A8R8G8B8, 0, 1));
    KitTextureSetName(pTexture, "brush");
    KitTextureSetMaskName(pTexture, "brushA");
    pTexture->m_ui32FilterAddressing = 0x1102;
    BinStream* pOut = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_WRITE, nullptr);
    ASSERT_EQ(TextureStreamWrite(pTexture, pOut), pTexture);
    BinStreamMemory block;
    // Closing a memory stream hands its block to the caller, so the bytes are copied out before
    // the block is freed.
    ASSERT_TRUE(BinStreamClose(pOut, &block));
    Bytes written(block.m_pBlock, block.m_pBlock + block.m_ui32Size);
    MemFree(block.m_pBlock);
    // The raster makes no mipmaps itself: bit 16.
    Bytes expected = TextureChunk("brush", "brushA", 0x11102);
    EXPECT_EQ(written, expected);
    // The reported size leaves out the chunk's own 12-byte header.
    EXPECT_EQ(TextureStreamSize(pTexture) + 12, expected.size());
    KitTextureDestroy(pTexture);
}

}  // namespace
