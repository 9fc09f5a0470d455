// What a texture's name decides: mipmaps, and the texture that a name finds.
#include <string>
#include <vector>

#include "TextureFixture.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/TextureByNameReader.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/textures/TextureNames.h"

using namespace texturetest;

namespace {

// The table shows two ways to lose mipmaps: one of the seven prefixes with its underscore, or an
// "x" or "o" anywhere after the mark. The mark is "=" if there is one, else "@": "wall=2@x" is
// judged by "2@x" and "wall@x=2" by "2".
TEST(TextureWantsMipmaps, NamesMarksAndPrefixes) {
    struct Case {
        const char* name;
        bool wants;
    } cases[] = {
        {"wall01", true},
        {"hud_life", false},
        {"HUD_Life", false},  // the test is made in lower case
        {"wall=x", false},
        {"wall=X", false},
        {"wall@2", true},
        {"wall@o", false},
        {"wall=1o", false},
        {"xwall=2", true},     // an "x" before the mark does not count
        {"wall@x=2", true},    // "=" is looked for first; what follows it has no "x"
        {"wall=2@x", false},
        {"bkg_sky", false},
        {"mec_door", false},
        {"her_body", false},
        {"npc_face", false},
        {"int_menu", false},
        {"ico_key", false},
        {"bkg", true},
        {"my_hud_life", true},  // a prefix only at the start
        {"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(TextureWantsMipmaps(c.name), c.wants) << c.name;
    // Only the first 31 characters are looked at.
    EXPECT_TRUE(TextureWantsMipmaps((std::string(31, 'a') + "=x").c_str()));
}

class ReadTextureByNameTest : public TextureFixture {
protected:
    // The kit's callback is a plain function pointer without room for the test object, so the
    // names go to a static list, which SetUp empties for each test.
    static std::vector<std::string>& Asked() {
        static std::vector<std::string> s_Asked;
        return s_Asked;
    }
    // Stands for the kit's image-file fallback, which this program leaves empty: it shows
    // which names reach the kit.
    static KitTexture* Fallback(const char* a_szName, const char*) {
        // The null result lets the lookup fail, while the list keeps the name exactly as the kit
        // passed it on.
        Asked().push_back(a_szName);
        return nullptr;
    }
    void SetUp() override {
        TextureFixture::SetUp();
        Asked().clear();
        // Set after the base's SetUp; the base's TearDown takes the callback out again.
        KitTextureSetReadCallback(&Fallback);
        m_pDictionary = KitTexDictionaryCreate();
        m_pStone = KitTextureCreate(nullptr);
        KitTextureSetName(m_pStone, "stone");
        // The dictionary takes over the reference from creation, so the count is 1 before a
        // lookup.
        KitTexDictionaryAddTexture(m_pDictionary, m_pStone);
    }

    KitTexDictionary* m_pDictionary = nullptr;
    KitTexture* m_pStone = nullptr;
};

TEST_F(ReadTextureByNameTest, FindsTheTextureWithOneMoreReference) {
    KitTexture* pFound = ReadTextureByName("STONE");
    EXPECT_EQ(pFound, m_pStone);
    EXPECT_EQ(KitTextureRefCount(m_pStone), 2);
    // Each texture found brings a reference that the caller has to give back; this returns the
    // count to 1.
    KitTextureDestroy(pFound);
    EXPECT_EQ(ReadTextureByName("stone "), nullptr) << "a trailing blank is part of the name";
}

TEST_F(ReadTextureByNameTest, ALastPathPartOf32CharactersFindsNothing) {
    // The limit is on the part after the last separator, 31 characters; the whole path may be
    // longer.
    const std::string part31(31, 'p'), part32(32, 'p');
    EXPECT_EQ(ReadTextureByName(("C:\\textures\\" + part32).c_str()), nullptr);
    EXPECT_EQ(ReadTextureByName(part32.c_str()), nullptr);
    EXPECT_EQ(ReadTextureByName(("dir/" + part32).c_str()), nullptr);
    // The backslash decides even when slashes follow it.
    EXPECT_EQ(ReadTextureByName(("a\\" + std::string(20, 'b') + "/" + std::string(20, 'c')).c_str()), nullptr);
    EXPECT_TRUE(Asked().empty()) << "none of these reaches the kit";

    EXPECT_EQ(ReadTextureByName(("C:\\textures\\" + part31).c_str()), nullptr);
    EXPECT_EQ(ReadTextureByName(("dir/" + part31).c_str()), nullptr);
    // The kit is given the full path, although only its last part was measured.
    EXPECT_EQ(Asked(), (std::vector<std::string>{"C:\\textures\\" + part31, "dir/" + part31}));
}

TEST_F(ReadTextureByNameTest, TheLoadingManagerReadsTextureReferencesThroughIt) {
    ASSERT_NE(GetTextureByNameReader(), nullptr) << "installed with the graphics module";
    auto* pLoading = static_cast<CKLoadingManager*>(CreateObjectById(CKLoadingManager::kClassId));
    ASSERT_NE(pLoading, nullptr);
    testdata::ByteWriter w;
    // Each string takes a 16-bit length and its characters, which gives the results below: 2 + 5 =
    // 7, 2 + 0 = 2 and 2 + 6 = 8.
    w.String16("Stone").String16("").String16("pebble");
    BytesStream stream(w.bytes);
    void* pTexture = nullptr;
    EXPECT_EQ(pLoading->ReadTextureRef(stream.Get(), &pTexture), 7);
    EXPECT_EQ(pTexture, m_pStone);
    EXPECT_EQ(KitTextureRefCount(m_pStone), 2) << "the caller's reference";
    KitTextureDestroy(m_pStone);
    // A value that is not null, so that the check below can tell whether the call wrote null or
    // left the variable alone.
    pTexture = &pTexture;
    EXPECT_EQ(pLoading->ReadTextureRef(stream.Get(), &pTexture), 2);
    EXPECT_EQ(pTexture, nullptr) << "an empty name";
    // A name that finds nothing still answers with the bytes it took, so the reader stays in step
    // with the stream.
    EXPECT_EQ(pLoading->ReadTextureRef(stream.Get(), &pTexture), 8);
    EXPECT_EQ(pTexture, nullptr);
    // "Stone" was found in the dictionary and the empty name was not looked up, so "pebble" alone
    // went to the fallback.
    EXPECT_EQ(Asked(), (std::vector<std::string>{"pebble"}));
    DestroyObject(pLoading);
}

}  // namespace
