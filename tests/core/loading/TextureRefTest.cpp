// Texture references: a name the loading manager hands to the reader that the graphics
// layer installs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/TextureByNameReader.h"
#include "core/objects/CKClassRegistry.h"
#include "writers/platform/ByteWriter.h"

namespace {

class TextureRefTest : public ::testing::Test {
protected:
    // The reader is a plain function pointer and cannot reach the fixture object, so the names it
    // was asked for are kept in a static list that SetUp empties.
    static std::vector<std::string>& Asked() {
        static std::vector<std::string> s_Asked;
        return s_Asked;
    }
    // Finds a texture for every name but "nothing".
    static void* Reader(const char* a_szName) {
        Asked().push_back(a_szName);
        return std::string(a_szName) == "nothing" ? nullptr : &s_Texture;
    }
    void SetUp() override {
        Asked().clear();
        // The installed reader is global; the one found here goes back in TearDown, also after a
        // test that installed none.
        m_pfnSaved = SetTextureByNameReader(&Reader);
        m_pLoading = static_cast<CKLoadingManager*>(CreateObjectById(CKLoadingManager::kClassId));
    }
    void TearDown() override {
        DestroyObject(m_pLoading);
        SetTextureByNameReader(m_pfnSaved);
    }
    // Reads one reference from the bytes: the bytes read and the texture.
    std::pair<int32_t, void*> Read(const std::vector<uint8_t>& a_Bytes) {
        // A writable copy, declared before the buffer and the stream so that it outlives both.
        std::vector<uint8_t> bytes = a_Bytes;
        CKMemoryBuffer buffer;
        buffer.Attach(bytes.data(), uint32_t(bytes.size()));
        CKMemoryStream stream;
        stream.SetAccess(CKStream::ACCESS_READ);
        EXPECT_TRUE(stream.Open(&buffer, 0, 0));
        // Starts as its own address, which is neither null nor the test texture, so a result of
        // null proves that ReadTextureRef wrote it.
        void* pTexture = &pTexture;
        int32_t i32Read = m_pLoading->ReadTextureRef(&stream, &pTexture);
        m_i32End = stream.Tell();
        return {i32Read, pTexture};
    }

    // Only its address counts: it stands for the texture found.
    static inline int s_Texture = 0;
    TextureByNameReader m_pfnSaved = nullptr;
    int32_t m_i32End = 0;  // where the last read left the stream
    CKLoadingManager* m_pLoading = nullptr;
};

TEST_F(TextureRefTest, TheNameGoesToTheInstalledReader) {
    testdata::ByteWriter w;
    w.String16("stone").U8(0xEE);
    // Two bytes of length and five characters make 7; the 0xEE behind them must stay unread. For
    // "nothing" it is 2 + 7 = 9, and the bytes count as read although no texture was found.
    EXPECT_EQ(Read(w.bytes), std::make_pair(int32_t(7), static_cast<void*>(&s_Texture)));
    w.bytes = {};
    w.String16("nothing");
    EXPECT_EQ(Read(w.bytes), std::make_pair(int32_t(9), static_cast<void*>(nullptr)));
    EXPECT_EQ(Asked(), (std::vector<std::string>{"stone", "nothing"}));
}

TEST_F(TextureRefTest, AnEmptyNameIsNoTexture) {
    testdata::ByteWriter w;
    w.String16("").U32(0);
    // Only the two length bytes are consumed, not the zeros that follow.
    EXPECT_EQ(Read(w.bytes), std::make_pair(int32_t(2), static_cast<void*>(nullptr)));
    w.bytes = {0xFF, 0xFF, 1, 2};  // a negative length
    // 0xFFFF is -1 as a signed 16-bit length. As with length 0, the reader is not asked at all.
    EXPECT_EQ(Read(w.bytes).second, nullptr);
    EXPECT_TRUE(Asked().empty());
}

TEST_F(TextureRefTest, AtMost31CharactersAreKept) {
    const std::string name(40, 'k');
    testdata::ByteWriter w;
    w.String16(name).U8(0xEE);
    EXPECT_EQ(Read(w.bytes).second, &s_Texture);
    // 2 + 40 = 42: the stream moves by the stored length, not by the 31 characters kept, otherwise
    // the next field would be read from the middle of the name.
    EXPECT_EQ(m_i32End, 42) << "the rest of the name is passed over";
    EXPECT_EQ(Asked(), (std::vector<std::string>{name.substr(0, 31)}));
}

TEST_F(TextureRefTest, WithoutAReaderNoNameFindsATexture) {
    SetTextureByNameReader(nullptr);
    testdata::ByteWriter w;
    w.String16("stone");
    // The name is still consumed, 2 + 5 bytes, so whatever follows it in the stream is read from
    // the right place.
    EXPECT_EQ(Read(w.bytes), std::make_pair(int32_t(7), static_cast<void*>(nullptr)));
}

}  // namespace
