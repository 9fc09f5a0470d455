// The graphics manager's texture store: named textures made from the game data, pictures
// put into them by name from the localisation data.
#include <memory>
#include <string>

#include "graphics/GraphicsErrors.h"
#include "TextureFixture.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/textures/CTextureDictionary.h"
#include "graphics/textures/CTextureStore.h"

using namespace texturetest;
using namespace testdata;

namespace {

// The key under which SetUp files the owner dictionary in the resolver. A record carrying another
// reference resolves to whatever that test has filed there, or to nothing.
constexpr int32_t kDictionaryRef = RefOf(9, 2, 0);

// The fields not set here keep the defaults of the spec. Tests change filter, addressing or the
// stated name length on the returned copy.
TextureStoreEntrySpec StoreEntry(const std::string& a_Name, uint8_t a_ui8CreateRaster = 1) {
    TextureStoreEntrySpec entry;
    entry.m_Name = a_Name;
    entry.m_ui8CreateRaster = a_ui8CreateRaster;
    return entry;
}

// Holds one store and one dictionary object that outlives each load, so a test can check both
// sides: the store's entries, and the textures hanging in the dictionary it names.
class CTextureStoreTest : public TextureFixture {
protected:
    // The base comes first because it installs the graphics manager. Loading an empty list gives
    // the owner a kit dictionary without textures, so a later count of 0 means that the store left
    // nothing in it.
    void SetUp() override {
        TextureFixture::SetUp();
        m_pStore = std::make_unique<CTextureStore>();
        m_pOwner = static_cast<CTextureDictionary*>(CreateObjectById(CTextureDictionary::kClassId));
        BytesStream list(TextureListRecord({}));
        m_pOwner->Load(list.Get(), 0);
        m_Resolver.m_Objects[kDictionaryRef] = m_pOwner;
    }
    void TearDown() override {
        // The store goes while the dictionary holding its textures still exists, and both go
        // before the base deletes the graphics manager.
        m_pStore.reset();
        DestroyObject(m_pOwner);
        TextureFixture::TearDown();
    }
    // Loads the record with the kind; the stream is kept to look at afterwards.
    void Load(const Bytes& a_Record, int a_iKind, bool a_bResolver = true) {
        // Without the resolver the record's bytes stay the same, but its reference can no longer
        // be turned into an object. The earlier stream is replaced, so StreamRefused and Tell
        // speak of the latest load.
        m_pStream = std::make_unique<BytesStream>(a_Record, a_bResolver ? &m_Resolver : nullptr);
        // Load answers 1 for a refused record too, so a refusal has to be looked for in the
        // stream's error flag, the entry count and the last record error.
        EXPECT_EQ(m_pStore->Load(m_pStream->Get(), a_iKind), 1);
    }
    bool StreamRefused() { return (*m_pStream)->HasReadError(); }
    KitTexDictionary* Owner() { return m_pOwner->GetKitDictionary(); }

    MapResolver m_Resolver;
    std::unique_ptr<CTextureStore> m_pStore;
    CTextureDictionary* m_pOwner = nullptr;
    std::unique_ptr<BytesStream> m_pStream;
};

TEST_F(CTextureStoreTest, ACountOfZeroReadsOnlyTheCountAndTheReference) {
    Bytes record = TextureStoreRecord({}, kDictionaryRef);
    // A byte beyond the record: a store that read on past the reference would stop at 9 or fail,
    // instead of stopping at 8, two 32-bit words.
    record.push_back(0x5A);
    Load(record, 0);
    EXPECT_EQ(m_pStore->GetEntryCount(), 0u);
    EXPECT_EQ((*m_pStream)->Tell(), 8);
    EXPECT_FALSE(StreamRefused());
}

TEST_F(CTextureStoreTest, EntriesMakeNamedTexturesInTheDictionary) {
    TextureStoreEntrySpec raster = StoreEntry("Sign_Shop");
    // 0x13 & 0xF is 3, which is put into both addressing fields, 0x33; with filter 6 in the low
    // byte this gives the 0x3306 expected below.
    raster.m_ui32Addressing = 0x13;  // only the low 4 bits count
    raster.m_ui32Filter = 6;
    TextureStoreEntrySpec blank = StoreEntry("blank", 0);
    blank.m_ui32Filter = 1;
    Load(TextureStoreRecord({raster, blank}, kDictionaryRef), 0);
    ASSERT_EQ(m_pStore->GetEntryCount(), 2u);
    EXPECT_FALSE(StreamRefused());
    // The list is walked from its first texture, and the one added last stands there, so the names
    // come out in the reverse of the record's order.
    EXPECT_EQ(Names(Owner()), (std::vector<std::string>{"blank", "Sign_Shop"}));

    KitTexture* pSign = m_pStore->GetEntry(0)->m_pTexture;
    ASSERT_NE(pSign, nullptr);
    EXPECT_EQ(pSign->m_pDictionary, Owner());
    ASSERT_NE(pSign->m_pRaster, nullptr);
    EXPECT_EQ(pSign->m_pRaster->m_ui32Width, 4u);
    EXPECT_EQ(pSign->m_pRaster->m_ui32Format, uint32_t(KIT_RASTER_8888));
    EXPECT_EQ(pSign->m_pRaster->m_ui32Type, kKitRasterTypeTexture);
    EXPECT_EQ(pSign->m_ui32FilterAddressing, 0x3306u) << "addressing 3 in both directions";

    // A create-raster flag of 0: named and added, without pixels.
    KitTexture* pBlank = m_pStore->GetEntry(1)->m_pTexture;
    ASSERT_NE(pBlank, nullptr);
    EXPECT_EQ(pBlank->m_pRaster, nullptr);
    EXPECT_EQ(pBlank->m_ui32FilterAddressing, 0x1101u);
    // The lookup ignores case: "BLANK" finds the texture that was stored as "blank".
    EXPECT_EQ(KitTexDictionaryFind(Owner(), "BLANK"), pBlank);

    m_pStore->Release();
    EXPECT_EQ(m_pStore->GetEntryCount(), 0u);
    EXPECT_EQ(Owner()->m_ui32Count, 0u) << "the release takes its textures out of the dictionary";
}

// The dictionary and the store's entry hold one reference each. When the dictionary goes first it
// unlinks the texture and gives back its own, so the count falls from 2 to 1 and pSign stays valid
// until the store's release.
TEST_F(CTextureStoreTest, ATextureOutlivesADictionaryDestroyedBeforeTheStore) {
    Load(TextureStoreRecord({StoreEntry("sign")}, kDictionaryRef), 0);
    KitTexture* pSign = m_pStore->GetEntry(0)->m_pTexture;
    m_pOwner->Release();
    EXPECT_EQ(pSign->m_pDictionary, nullptr);
    EXPECT_EQ(KitTextureRefCount(pSign), 1) << "the entry's own";
    m_pStore->Release();  // a use after free would show here
}

TEST_F(CTextureStoreTest, WithoutADictionaryTheTexturesStayTheStores) {
    // Without a resolver the stored word is no object; a null reference names none.
    Load(TextureStoreRecord({StoreEntry("sign")}, kDictionaryRef), 0, false);
    ASSERT_EQ(m_pStore->GetEntryCount(), 1u);
    EXPECT_EQ(m_pStore->GetEntry(0)->m_pTexture->m_pDictionary, nullptr);
    Load(TextureStoreRecord({StoreEntry("sign"), StoreEntry("post")}, kNoRef), 0);
    EXPECT_EQ(m_pStore->GetEntryCount(), 2u) << "a second load replaces the first";
    // Neither load could reach the owner, the first for want of a resolver and the second because
    // its reference names nothing, so its list is still empty.
    EXPECT_EQ(Owner()->m_ui32Count, 0u);
}

TEST_F(CTextureStoreTest, LocalisedImagesReplaceThePixelsOfNamedTextures) {
    // With mipmaps available, the single level expected below is the store's choice and not a
    // limit of the device.
    SetCaps(TEXTURE_CAPS_MIPMAPS);
    // Kind 0 makes the textures and kind 2 only fills existing ones. "sign" starts without a
    // raster, so the picture has to bring one.
    Load(TextureStoreRecord({StoreEntry("sign", 0), StoreEntry("post")}, kDictionaryRef), 0);
    KitTexture* pSign = m_pStore->GetEntry(0)->m_pTexture;

    // "SIGN" matches "sign" regardless of case. "nobody" has no texture, yet its chunk must still
    // be read past, or bytes would remain in the stream.
    Load(LocalisedImagesRecord({{"SIGN", ImageChunk(SolidImage(2, 2, kBlue))},
                                {"nobody", ImageChunk(SolidImage(1, 1, kRed))}}),
         2);
    EXPECT_FALSE(StreamRefused());
    EXPECT_EQ((*m_pStream)->Remaining(), 0);
    ASSERT_NE(pSign->m_pRaster, nullptr);
    EXPECT_EQ(pSign->m_pRaster->m_ui32Width, 2u);
    EXPECT_EQ(pSign->m_pRaster->m_ui32LevelCount, 1u) << "localised pictures have no mip levels";
    EXPECT_EQ(Decode(pSign->m_pRaster), Repeat({0, 0, 255, 255}, 4));
    // The two references left are the entry's and the dictionary's. A lookup that kept its own
    // would add one with each picture loaded.
    EXPECT_EQ(KitTextureRefCount(pSign), 2) << "the lookup's reference is given back";

    // Another language: the same texture, new pixels.
    Load(LocalisedImagesRecord({{"sign", ImageChunk(SolidImage(1, 1, kRed))}}), 2);
    EXPECT_EQ(m_pStore->GetEntry(0)->m_pTexture, pSign);
    EXPECT_EQ(Decode(pSign->m_pRaster), (Rgba{255, 0, 0, 255}));
}

TEST_F(CTextureStoreTest, OversizeNamesAreRefusedWithNothingHalfBuilt) {
    // The longest name accepted: 259 characters and the terminator take 260 bytes.
    TextureStoreEntrySpec longest = StoreEntry(std::string(259, 'n'));
    Load(TextureStoreRecord({StoreEntry("first"), longest}, kDictionaryRef), 0);
    ASSERT_EQ(m_pStore->GetEntryCount(), 2u) << "259 characters fit";
    EXPECT_EQ(std::string(m_pStore->GetEntry(1)->m_szName), std::string(259, 'n'));
    m_pStore->Release();

    ClearLastKErrCode();
    // A good entry stands before the bad one on purpose: by the time entry 1 is refused, "first"
    // must be gone from both store and dictionary.
    Load(TextureStoreRecord({StoreEntry("first"), StoreEntry(std::string(260, 'n'))}, kDictionaryRef), 0);
    EXPECT_TRUE(graphicstest::LastReportIsGraphicsError(GL_ERR_TEXTURE_NOT_READ));
    EXPECT_EQ(m_pStore->GetEntryCount(), 0u);
    EXPECT_EQ(Owner()->m_ui32Count, 0u);
    EXPECT_TRUE(StreamRefused());
    std::string message = LastRecordError();
    EXPECT_NE(message.find("K_Err: texture store record at offset 38: "), std::string::npos) << message;
    EXPECT_NE(message.find("entry 1 has 260 characters"), std::string::npos) << message;
}

TEST_F(CTextureStoreTest, BadRecordsAreRefused) {
    TextureStoreEntrySpec lying = StoreEntry("first");
    // The name has five characters but claims 40, so the length has to be checked against the data
    // left before anything is copied.
    lying.m_i32NameLength = 40;  // past the entry's end
    // The count is given apart from the single image written, so a record can claim a number that
    // it does not hold.
    auto localised = [](std::optional<int32_t> count, const Bytes& image) {
        return LocalisedImagesRecord({{"sign", image}}, count);
    };
    struct Case {
        const char* what;
        Bytes record;
        int kind;
        const char* message;
    } cases[] = {
        {"negative count", TextureStoreRecord({}, kDictionaryRef, -1), 0, "-1 entries cannot fit"},
        {"impossible count", TextureStoreRecord({StoreEntry("a")}, kDictionaryRef, 3), 0, "3 entries cannot fit"},
        {"name past the end", TextureStoreRecord({lying}, kDictionaryRef), 0, "the data ends in entry 0"},
        {"not a dictionary", TextureStoreRecord({StoreEntry("a")}, RefOf(12, 5, 0)), 0, "names no texture dictionary"},
        {"negative image count", localised(-2, {}), 2, "-2 images cannot fit"},
        {"no image chunk", localised(1, Bytes(50, 0)), 2, "no whole image chunk follows image 0"},
    };
    // The reference resolves, but to an object of another class, so finding an object is not
    // enough and its class has to be checked.
    CTextureStore other;  // an object, but not a texture dictionary
    m_Resolver.m_Objects[RefOf(12, 5, 0)] = &other;
    for (const Case& c : cases) {
        // Cleared for each case, so that the message looked at below cannot be left from the case
        // before.
        ClearLastRecordError();
        Load(c.record, c.kind);
        EXPECT_TRUE(StreamRefused()) << c.what;
        EXPECT_EQ(m_pStore->GetEntryCount(), 0u) << c.what;
        EXPECT_EQ(Owner()->m_ui32Count, 0u) << c.what;
        std::string message = LastRecordError();
        EXPECT_NE(message.find("K_Err: texture store"), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
}

TEST_F(CTextureStoreTest, OtherKindsReadNothing) {
    // Kinds 0 and 2 are the two that carry data. With the others the stream must stay at 0, even
    // though a valid record lies in it.
    for (int kind : {1, 3, 4, 7}) {
        Load(TextureStoreRecord({StoreEntry("a")}, kDictionaryRef), kind);
        EXPECT_EQ((*m_pStream)->Tell(), 0) << kind;
    }
    EXPECT_EQ(m_pStore->GetEntryCount(), 0u);
    // The remaining calls answer 1, the same success value as Load, here on a store without
    // entries.
    EXPECT_EQ(m_pStore->Notify(0), 1);
    EXPECT_EQ(m_pStore->Save(m_pStream->Get(), 0), 1);
    EXPECT_EQ(m_pStore->AfterLoad(0), 1);
}

}  // namespace
