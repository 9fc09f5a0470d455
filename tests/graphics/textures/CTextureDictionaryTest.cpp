// Texture dictionaries read from their two stored forms, and found by name afterwards.
#include <string>

#include "core/loading/CKLevel.h"
#include "graphics/GraphicsErrors.h"
#include "TextureFixture.h"
#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKClassRegistry.h"
#include "formats/BinStream.h"
#include "formats/textures/TextureStream.h"
#include "graphics/textures/CTextureDictionary.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"

using namespace texturetest;
using namespace testdata;

namespace {

// Loads dictionaries straight from record bytes, without a level file. Each object made is kept in
// m_Made for TearDown, and the last stream stays open so that tests can see how far reading got.
class CTextureDictionaryTest : public TextureFixture {
protected:
    void SetUp() override {
        TextureFixture::SetUp();
        SetCaps(TEXTURE_CAPS_BILINEAR | TEXTURE_CAPS_MIPMAPS | TEXTURE_CAPS_TRILINEAR);
    }
    void TearDown() override {
        // The objects go before the base fixture is torn down. Those a test has already released
        // are in the list too, since Release empties an object without destroying it.
        for (CTextureDictionary* p : m_Made) DestroyObject(p);
        TextureFixture::TearDown();
    }
    // A new object that has read the bytes; the stream is kept to look at afterwards.
    CTextureDictionary* Load(const Bytes& a_Record) {
        auto* pObject = static_cast<CTextureDictionary*>(CreateObjectById(CTextureDictionary::kClassId));
        m_Made.push_back(pObject);
        // Replaces the stream of the load before. Dictionaries loaded earlier stay usable, as they
        // do not read from their stream again.
        m_pStream = std::make_unique<BytesStream>(a_Record);
        // Load returns 1 for refused records as well. Refusal shows in the stream's read error and
        // in the missing dictionary.
        EXPECT_EQ(pObject->Load(m_pStream->Get(), 0), 1);
        return pObject;
    }
    // The default side of 4 gives a full mipmap chain of three levels: 4, 2 and 1.
    static Bytes Image(const std::array<uint8_t, 4>& a_Colour, int32_t a_i32Side = 4) {
        return ImageChunk(SolidImage(a_i32Side, a_i32Side, a_Colour));
    }
    static TextureListEntrySpec Entry(const std::string& a_Name, const Bytes& a_Image, int32_t a_i32U = 1,
                                      int32_t a_i32V = 1) {
        TextureListEntrySpec entry;
        entry.m_Name = a_Name;
        entry.m_Image = a_Image;
        entry.m_i32U = a_i32U;
        entry.m_i32V = a_i32V;
        return entry;
    }
    // What a material's texture chunk of that name finds.
    static KitTexture* MaterialTexture(const std::string& a_Name) {
        Bytes chunk = TextureChunk(a_Name, "", 0x1102);
        BinStream* pBin = BinStreamOpenMemory(chunk.data(), uint32_t(chunk.size()));
        // The header is consumed first because TextureStreamRead starts at the chunk's contents.
        BinStreamReadChunkHeader(pBin, nullptr, nullptr, nullptr, nullptr);
        // The caller is handed a texture that it must pass to KitTextureDestroy when done.
        KitTexture* pTexture = TextureStreamRead(pBin);
        BinStreamClose(pBin, nullptr);
        return pTexture;
    }
    // Speaks for the latest Load only, since each one replaces the stream.
    bool StreamRefused() { return (*m_pStream)->HasReadError(); }

    std::vector<CTextureDictionary*> m_Made;
    std::unique_ptr<BytesStream> m_pStream;
};

TEST_F(CTextureDictionaryTest, IsRegisteredInCategoryNine) {
    // An empty record leaves the object without a dictionary, but its class questions can still be
    // answered.
    CTextureDictionary* pObject = Load({});
    EXPECT_EQ(CTextureDictionary::kClassId, 137u);
    EXPECT_EQ(pObject->GetCategory(), 9u);
    EXPECT_EQ(pObject->GetClassIndex(), 2u);
    EXPECT_TRUE(pObject->IsKindOf(137));
    EXPECT_TRUE(pObject->IsKindOf(12));
    EXPECT_FALSE(pObject->IsKindOf(CKGLError::kClassId));
    EXPECT_TRUE(pObject->IsOwnedByLevel());
    EXPECT_EQ(pObject->GetKitDictionary(), nullptr) << "an empty record is refused";
    EXPECT_TRUE(StreamRefused());
}

TEST_F(CTextureDictionaryTest, AnEmptyListMakesAnEmptyDictionary) {
    CTextureDictionary* pObject = Load(TextureListRecord({}));
    ASSERT_NE(pObject->GetKitDictionary(), nullptr);
    EXPECT_EQ(pObject->GetKitDictionary()->m_ui32Count, 0u);
    EXPECT_FALSE(StreamRefused());
    // Reading stops after the five bytes that come before the first entry.
    EXPECT_EQ((*m_pStream)->Tell(), 5);
}

TEST_F(CTextureDictionaryTest, AListMakesTexturesWithMipmapsByNameAndTheirAddressing) {
    CTextureDictionary* pObject =
        Load(TextureListRecord({Entry("wall01", Image(kRed), 2, 3), Entry("HUD_Life", Image(kBlue), 4, 1)}));
    KitTexDictionary* pDictionary = pObject->GetKitDictionary();
    ASSERT_NE(pDictionary, nullptr);
    EXPECT_EQ(Names(pDictionary), (std::vector<std::string>{"HUD_Life", "wall01"})) << "added at the front";
    // Reading a list must not leave its dictionary set as the current one.
    EXPECT_EQ(KitTexDictionaryGetCurrent(), nullptr);

    KitTexture* pWall = KitTexDictionaryFind(pDictionary, "wall01");
    EXPECT_EQ(pWall->m_pRaster->m_ui32LevelCount, 3u);
    // The low byte is the filter, the next four bits U and the top four V: 0x3206 reads as filter
    // 6, U 2, V 3.
    EXPECT_EQ(pWall->m_ui32FilterAddressing, 0x3206u) << "trilinear, U 2, V 3";
    // Level 2 of a 4x4 image is a single pixel. Averaging a solid colour keeps it, so it must
    // still be pure red.
    EXPECT_EQ(Decode(pWall->m_pRaster, 2), (Rgba{255, 0, 0, 255}));

    // Stored as HUD_Life: the search ignores case. This image has the same size as the wall's and
    // the same caps apply, yet it gets one level and the bilinear filter.
    KitTexture* pHud = KitTexDictionaryFind(pDictionary, "hud_life");
    EXPECT_EQ(pHud->m_pRaster->m_ui32LevelCount, 1u);
    EXPECT_EQ(pHud->m_ui32FilterAddressing, 0x1402u) << "bilinear, U 4, V 1";
    EXPECT_EQ((*m_pStream)->Remaining(), 0);
}

TEST_F(CTextureDictionaryTest, WithoutMipmapSupportNoTextureGetsMipLevels) {
    // Set before loading, because the caps decide the levels and the filter while the list is
    // read. The same 4x4 image got three levels with mipmaps allowed.
    SetCaps(TEXTURE_CAPS_BILINEAR);
    CTextureDictionary* pObject = Load(TextureListRecord({Entry("wall01", Image(kRed))}));
    KitTexture* pWall = KitTexDictionaryFind(pObject->GetKitDictionary(), "wall01");
    ASSERT_NE(pWall, nullptr);
    EXPECT_EQ(pWall->m_pRaster->m_ui32LevelCount, 1u);
    EXPECT_EQ(pWall->m_ui32FilterAddressing & 0xFF, 2u);
}

TEST_F(CTextureDictionaryTest, AnEntryWhoseImageCannotBeReadIsLeftOut) {
    ImageSpec badDepth = SolidImage(2, 2, kRed);
    // The chunk around the image stays whole; only its content is unusable. The reader can
    // therefore skip to the chunk's end and go on with the next entry.
    badDepth.m_i32Depth = 24;
    CTextureDictionary* pObject = Load(TextureListRecord(
        {Entry("first", Image(kRed)), Entry("broken", ImageChunk(badDepth)), Entry("last", Image(kBlue))}));
    EXPECT_EQ(Names(pObject->GetKitDictionary()), (std::vector<std::string>{"last", "first"}));
    EXPECT_FALSE(StreamRefused()) << "the entries after it are read from where its chunk ends";
    EXPECT_EQ((*m_pStream)->Remaining(), 0);
}

TEST_F(CTextureDictionaryTest, BadListsAreRefusedWithNothingLeft) {
    // 32 characters fill the whole name field and leave no room for the terminator. The bad entry
    // comes second, so one good texture has already been read when the list is refused.
    Bytes noTerminator = TextureListRecord({Entry("first", Image(kRed)), Entry(std::string(32, 'n'), Image(kRed))});
    Bytes missingImage = TextureListRecord({Entry("first", Image(kRed)), Entry("second", {})});
    Bytes cutImage = TextureListRecord({Entry("first", Image(kRed)), Entry("second", Image(kBlue))});
    // The chunk header still promises the full size, so the last five bytes are missed when the
    // chunk is checked against what is left.
    cutImage.resize(cutImage.size() - 5);
    struct Case {
        const char* what;
        Bytes record;
        const char* message;
    } cases[] = {
        {"name without terminator", noTerminator, "texture 1 has no terminator"},
        {"negative count", TextureListRecord({}, -1), "-1 textures cannot fit"},
        {"impossible count", TextureListRecord({Entry("first", Image(kRed))}, 2), "2 textures cannot fit"},
        {"no image chunk", missingImage, "no whole image chunk follows texture 1"},
        {"image chunk cut short", cutImage, "no whole image chunk follows texture 1"},
    };
    for (const Case& c : cases) {
        // Both reports are cleared for each case, or a case that reported nothing would pass on
        // the message of the one before.
        ClearLastRecordError();
        ClearLastKErrCode();
        CTextureDictionary* pObject = Load(c.record);
        EXPECT_TRUE(graphicstest::LastReportIsGraphicsError(GL_ERR_TEX_DICTIONARY_NOT_READ)) << c.what;
        EXPECT_EQ(pObject->GetKitDictionary(), nullptr) << c.what;
        // Objects of earlier cases are still alive in m_Made, so a count of 0 also means that none
        // of them kept a dictionary.
        EXPECT_EQ(DictionaryCount(), 0u) << c.what << ": the list's dictionary goes with it";
        EXPECT_TRUE(StreamRefused()) << c.what;
        std::string message = LastRecordError();
        EXPECT_NE(message.find("K_Err: texture dictionary record at offset "), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
}

TEST_F(CTextureDictionaryTest, AKitDictionaryChunkKeepsItsOwnFiltering) {
    NativeTextureSpec stone = SolidTexture("stone", 21);
    // Filter 1, U 1, V 2. The caps set up here would allow trilinear, so an unchanged value shows
    // that this form is not given a new filter as list entries are.
    stone.m_ui32Filter = 0x2101;
    CTextureDictionary* pObject = Load(KitDictionaryRecord(TexDictionaryChunk({stone}), 7));
    ASSERT_NE(pObject->GetKitDictionary(), nullptr);
    KitTexture* pStone = KitTexDictionaryFind(pObject->GetKitDictionary(), "stone");
    ASSERT_NE(pStone, nullptr);
    EXPECT_EQ(pStone->m_ui32FilterAddressing, 0x2101u);
    EXPECT_EQ((*m_pStream)->Remaining(), 0);

    // The object owns the kit dictionary: releasing it destroys the dictionary and does not merely
    // forget the pointer.
    pObject->Release();
    EXPECT_EQ(pObject->GetKitDictionary(), nullptr);
    EXPECT_EQ(DictionaryCount(), 0u);
}

TEST_F(CTextureDictionaryTest, AnUnreadableKitChunkLeavesNoDictionaryButTheStreamInStep) {
    // A dictionary of another device: the chunk is whole, its textures are not for us.
    Bytes record = KitDictionaryRecord(TexDictionaryChunk({SolidTexture("stone", 21)}, 5));
    // A marker byte behind the chunk. Reading it back proves that the stream stands exactly at the
    // chunk's end.
    record.push_back(0x42);
    CTextureDictionary* pObject = Load(record);
    EXPECT_EQ(pObject->GetKitDictionary(), nullptr);
    EXPECT_FALSE(StreamRefused());
    EXPECT_EQ((*m_pStream)->ReadU8(), 0x42) << "the next record starts where the chunk ends";

    // No dictionary chunk at all: the stream cannot be followed any further.
    CTextureDictionary* pMissing = Load(KitDictionaryRecord(ImageChunk(SolidImage(1, 1, kRed))));
    // An image chunk stands where the dictionary should be. This is refused, unlike the foreign
    // dictionary above, whose chunk could be stepped over.
    EXPECT_EQ(pMissing->GetKitDictionary(), nullptr);
    EXPECT_TRUE(StreamRefused());
}

TEST_F(CTextureDictionaryTest, TheDictionaryLoadedLaterWinsForASharedName) {
    Load(TextureListRecord({Entry("stone", Image(kRed)), Entry("moss", Image(kRed))}));
    CTextureDictionary* pSecond = Load(TextureListRecord({Entry("stone", Image(kBlue))}));
    // Asks in capitals for a name stored in small letters, so this also covers the lookup a
    // material does ignoring case.
    KitTexture* pStone = MaterialTexture("STONE");
    ASSERT_NE(pStone, nullptr);
    EXPECT_EQ(pStone, KitTexDictionaryFind(pSecond->GetKitDictionary(), "stone"));
    EXPECT_EQ(Decode(pStone->m_pRaster, 0)[2], 255) << "blue";
    KitTextureDestroy(pStone);
    KitTexture* pMoss = MaterialTexture("moss");
    EXPECT_NE(pMoss, nullptr) << "names only the first holds are still found";
    KitTextureDestroy(pMoss);

    // Once the later one is gone, the earlier one answers again.
    pSecond->Release();
    KitTexture* pOld = MaterialTexture("stone");
    ASSERT_NE(pOld, nullptr);
    EXPECT_EQ(Decode(pOld->m_pRaster, 0)[0], 255) << "red";
    KitTextureDestroy(pOld);
}

TEST_F(CTextureDictionaryTest, OtherKindsReadNothing) {
    auto* pObject = static_cast<CTextureDictionary*>(CreateObjectById(CTextureDictionary::kClassId));
    // Made without the Load helper, which passes kind 0 only, so it has to be entered for TearDown
    // by hand.
    m_Made.push_back(pObject);
    BytesStream stream(TextureListRecord({}));
    // Kinds other than 0 still report success but leave the stream at its start and the object
    // empty.
    for (int kind : {1, 2, 3, 7}) EXPECT_EQ(pObject->Load(stream.Get(), kind), 1);
    EXPECT_EQ(stream->Tell(), 0);
    EXPECT_EQ(pObject->GetKitDictionary(), nullptr);
}

}  // namespace

// ---------------------------------------------------------------- through a level file

namespace {

// Runs the same records through the level loader, to check that dictionaries are created, found
// and destroyed along with a level.
class LevelTexturesTest : public LoaderFixture {
protected:
    void SetUp() override {
        LoaderFixture::SetUp();
        KitAttachPlugins();
        // No current dictionary, so a lookup by name can succeed only by searching the loaded
        // ones.
        KitTexDictionarySetCurrent(nullptr);
    }
    void TearDown() override {
        // The loader goes first, so that it can release what it owns. Whatever is still registered
        // after that is destroyed one by one, to leave nothing for the next test to find.
        LoaderFixture::TearDown();
        while (KitTexDictionary* p = KitTexDictionaryNewest()) KitTexDictionaryDestroy(p);
    }
    static Record Raw(const Bytes& a_Bytes) {
        // The bytes are captured by value because the writer runs later, when the level file is
        // built, and the argument may be gone by then.
        return [a_Bytes](ByteWriter& out) { out.Raw(a_Bytes); };
    }
    int Import(const LevelFileWriter& a_Level) {
        // Writes the file for level 1 and imports that same level; 1 means success.
        m_Data.Write(LevelFileName(1), a_Level.Build());
        return m_pLoading->ImportKLevel(1);
    }
};

TEST_F(LevelTexturesTest, ALevelsDictionariesAreFoundByNameUntilItUnloads) {
    LevelFileWriter level;
    level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};
    TextureListEntrySpec wall;
    wall.m_Name = "wall01";
    wall.m_Image = ImageChunk(SolidImage(2, 2, kRed));
    // Two dictionaries in one level, one in each stored form, to show that both are found by the
    // same lookup.
    level.Class(CTextureDictionary::kCategory, CTextureDictionary::kClassIndex).Created(2, 2).records = {Raw(TextureListRecord({wall})),
                                               Raw(KitDictionaryRecord(TexDictionaryChunk({SolidTexture("stone", 21)})))};
    ASSERT_EQ(Import(level), 1);
    ASSERT_STREQ(m_pLoading->GetLastError(), "");
    for (const char* szName : {"WALL01", "stone"}) {
        KitTexture* pTexture = KitTextureLookup(szName);
        EXPECT_NE(pTexture, nullptr) << szName;
        KitTextureDestroy(pTexture);
    }
    m_pLoading->UnloadKLevel();
    EXPECT_EQ(KitTexDictionaryNewest(), nullptr);
}

TEST_F(LevelTexturesTest, ARefusedListFailsTheLevelWithItsOffset) {
    LevelFileWriter level;
    level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};
    level.Class(CTextureDictionary::kCategory, CTextureDictionary::kClassIndex).Created(1, 1).records = {Raw(TextureListRecord({}, -5))};
    // Unlike a direct Load, which still returns 1, a refused record makes the whole import fail.
    EXPECT_NE(Import(level), 1);
    EXPECT_NE(std::string(m_pLoading->GetLastError()).find("offset"), std::string::npos) << m_pLoading->GetLastError();
    EXPECT_NE(std::string(LastRecordError()).find("-5 textures cannot fit"), std::string::npos);
    // Unloading has to work after a failed import too, and must leave no dictionary behind.
    m_pLoading->UnloadKLevel();
    EXPECT_EQ(KitTexDictionaryNewest(), nullptr);
}

}  // namespace
