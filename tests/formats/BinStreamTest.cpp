/*
 * Drives the chunk streams in memory: bytes made by the test writers are opened, read back and
 * checked against expected values, the stream position and the global error record. BinStreamTest
 * covers stamps, headers, chunk search, strings, matrices and stream ends, while ExtensionTest
 * attaches a plugin to the camera registry and checks how extension children reach it. The fixture
 * tracks one stream, and Open does not close the one before, so a test that opens again closes
 * first. Writing runs the other way: closing a write stream yields a block, which the test copies
 * and frees.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory/CKMemoryManager.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/KitPlugins.h"
#include "writers/formats/SceneChunks.h"

using namespace testdata;

namespace binstreamtest {
namespace {

class BinStreamTest : public ::testing::Test {
protected:
    // The memory manager and the error record outlive a single test, so the manager is created
    // only when absent, and the record is cleared lest a code from an earlier test satisfy a
    // check.
    void SetUp() override {
        if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
        KitErrorClear();
    }
    void TearDown() override {
        // Closes what a test left open, also when an ASSERT ended it early. The pointer keeps its
        // value, so a test that calls this midway has to null it.
        if (m_pStream) BinStreamClose(m_pStream, nullptr);
    }
    BinStream* Open(const Bytes& a_Bytes) {
        // The copy lives in the fixture because the stream is opened on the vector's own storage,
        // which has to stay in place until the stream is closed.
        m_Bytes = a_Bytes;
        m_pStream = BinStreamOpenMemory(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        return m_pStream;
    }

    Bytes m_Bytes;
    BinStream* m_pStream = nullptr;
};

TEST_F(BinStreamTest, StampsDecodeInBothForms) {
    // In the long form the low 16 bits are the build and the rest packs the version: 0x1C020065
    // gives 0x37002 and 0x65. The short form is the version shifted right by eight: 0x310 gives
    // 0x31000, with build 0.
    struct Case {
        uint32_t stamp, version, build;
    } cases[] = {
        {0x1C020065, 0x37002, 0x65},
        {0x00000310, 0x31000, 0},
        {0x00000350, 0x35000, 0},
        {0x1803FFFF, 0x36003, 0xFFFF},
    };
    for (const Case& c : cases) {
        // The build starts at 1 so that a short stamp has to store its 0 and cannot just leave the
        // output alone.
        uint32_t version = 0, build = 1;
        KitUnpackStamp(c.stamp, &version, &build);
        EXPECT_EQ(version, c.version) << std::hex << c.stamp;
        EXPECT_EQ(build, c.build) << std::hex << c.stamp;
        EXPECT_EQ(KitPackStamp(c.version, c.build), c.stamp) << std::hex << c.stamp;
    }
    // 0x37002 is the last accepted version: one step further is refused, and 0x31000 is too old.
    EXPECT_FALSE(KitVersionAccepted(0x31000));
    EXPECT_TRUE(KitVersionAccepted(0x35000));
    EXPECT_TRUE(KitVersionAccepted(0x37002));
    EXPECT_FALSE(KitVersionAccepted(0x37003));
}

TEST_F(BinStreamTest, HeaderInfoTellsComplexTypes) {
    // With sizes of 0 the headers lie back to back, so each read lands on the next one without a
    // skip.
    ASSERT_TRUE(Open(Cat({Header(0x1A, 0), Header(0x2, 0), Header(0x14, 0)})));
    ChunkHeaderInfo info;
    uint32_t expected[] = {1, 0, 1};
    for (uint32_t complex : expected) {
        ASSERT_TRUE(BinStreamReadChunkHeaderInfo(m_pStream, &info));
        EXPECT_EQ(info.m_ui32IsComplex, complex) << info.m_ui32Type;
        EXPECT_EQ(info.m_ui32Version, 0x37002u);
    }
}

TEST_F(BinStreamTest, FindChunkSkipsWholeChunksAtItsLevel) {
    // A texture holding a struct of its own, a string, then the wanted struct.
    Bytes texture = Chunk(0x6, Cat({Struct(Words({0xAAAA})), StringChunk("x")}));
    // A search that went into the texture would meet the inner struct first and deliver 0xAAAA.
    // Getting 0x1234 shows that the texture was passed over as a whole.
    ASSERT_TRUE(Open(Cat({texture, StringChunk("name"), Struct(Words({0x1234}))})));
    uint32_t size = 0, version = 0;
    ASSERT_TRUE(BinStreamFindChunk(m_pStream, CHUNK_STRUCT, &size, &version));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(version, 0x37002u);
    uint32_t word = 0;
    // The search has consumed the header of the chunk it found, so this read starts at the data.
    ASSERT_TRUE(BinStreamReadOrFail(m_pStream, &word, 4));
    EXPECT_EQ(word, 0x1234u);
}

TEST_F(BinStreamTest, FindChunkFailures) {
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t code;
        // Stream offset after the failed search. A chunk refused for what its header says leaves
        // the stream just behind those 12 bytes. The string chunk is valid and skipped whole, 12 +
        // 4, so the search fails at 16, where no further header follows.
        uint64_t stopsAt;
    } cases[] = {
        {"never comes", StringChunk("abc"), KIT_ERR_SHORT_READ, 16},
        {"bad version", Struct(Words({1}), 0x310), KIT_ERR_BAD_VERSION, 12},
        {"newer version", Struct(Words({1}), KitPackStamp(0x37003, 1)), KIT_ERR_BAD_VERSION, 12},
        {"larger than the stream", Cat({Header(0x1, 9), Words({1})}), KIT_ERR_BAD_DATA, 12},
        {"skipped chunk larger than the stream", Cat({Header(0x6, 100), Words({1})}), KIT_ERR_BAD_DATA, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_pStream = nullptr;
        // Cleared for each case, since neighbours expect the same code and a stale one would pass
        // unnoticed.
        KitErrorClear();
        ASSERT_TRUE(Open(c.bytes));
        EXPECT_FALSE(BinStreamFindChunk(m_pStream, CHUNK_STRUCT, nullptr, nullptr));
        EXPECT_EQ(KitLastError().m_ui32Code, c.code);
        EXPECT_EQ(KitLastError().m_ui32Module, KIT_MODULE_GRAPHICS);
        EXPECT_EQ(BinStreamTell(m_pStream), c.stopsAt);
        EXPECT_NE(std::strstr(KitLastError().m_szMessage, "at offset"), nullptr) << KitLastError().m_szMessage;
    }
}

TEST_F(BinStreamTest, ChunkScopeKeepsReadsInsideTheChunk) {
    // Three words and a struct chunk of 12 + 4 bytes make 28 bytes in all.
    ASSERT_TRUE(Open(Cat({Words({1, 2, 3}), Struct(Words({9}))})));
    uint32_t words[3];
    {
        // Limits the stream to its next 8 bytes until the block ends. The read of 12 therefore
        // gets 8, and not even one byte can be skipped, though the stream itself goes on.
        BinStreamChunkScope scope(m_pStream, 8);
        EXPECT_EQ(BinStreamRemaining(m_pStream), 8u);
        EXPECT_EQ(BinStreamRead(m_pStream, words, 12), 8u);
        EXPECT_EQ(KitLastError().m_ui32Code, KIT_ERR_PAST_END);
        EXPECT_FALSE(BinStreamSkip(m_pStream, 1));
    }
    // The end of the scope lifts the limit, and 28 - 8 leaves 20. Skipping 4 passes the third
    // word, so the search starts exactly on the struct's header.
    EXPECT_EQ(BinStreamRemaining(m_pStream), 20u);
    EXPECT_TRUE(BinStreamSkip(m_pStream, 4));
    EXPECT_TRUE(BinStreamFindChunk(m_pStream, CHUNK_STRUCT, nullptr, nullptr));
}

TEST_F(BinStreamTest, StringChunksWriteTheirSizes) {
    struct Case {
        const char* text;
        // Data size without the chunk header: the characters and their terminator, rounded up to a
        // multiple of four. The text abc takes 4, abcd needs 5 and takes 8, and null is written
        // like an empty string.
        uint32_t size;
    } cases[] = {{"abc", 4}, {"", 4}, {"abcd", 8}, {nullptr, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(StringChunkSize(c.text), c.size);
        BinStream* pOut = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_WRITE, nullptr);
        ASSERT_TRUE(pOut);
        ASSERT_TRUE(StringChunkWrite(c.text, pOut));
        BinStreamMemory block;
        // Closing a memory write stream hands its block to the caller, who has to release it with
        // MemFree once the bytes are copied out.
        ASSERT_TRUE(BinStreamClose(pOut, &block));
        ASSERT_EQ(block.m_ui32Size, 12 + c.size);
        Bytes written(block.m_pBlock, block.m_pBlock + block.m_ui32Size);
        MemFree(block.m_pBlock);
        EXPECT_EQ(written, StringChunk(c.text ? c.text : ""));

        ASSERT_TRUE(Open(written));
        // Given no buffer, the reader allocates the text, and the caller frees it.
        char* pText = StringChunkRead(nullptr, 0, m_pStream);
        ASSERT_TRUE(pText);
        EXPECT_STREQ(pText, c.text ? c.text : "");
        MemFree(pText);
        BinStreamClose(m_pStream, nullptr);
        // Nulled so that TearDown does not close the same stream again.
        m_pStream = nullptr;
    }
}

TEST_F(BinStreamTest, StringChunkReading) {
    const std::u16string kWide = u"ab";
    // Words are stored low byte first: 0x64636261 is the text abcd without a zero, while 0x636261
    // is abc with its terminator, so that the latter can be refused for its version only.
    struct Case {
        const char* name;
        Bytes bytes;
        // Size told to the reader, at most the 16 bytes of the real buffer. The text abcdefgh
        // takes 9 bytes with its terminator and 12 with padding, too many for 8.
        uint32_t bufferSize;
        bool ok;
        std::string text;  // the whole buffer content up to the chunk's characters
        uint32_t code;
    } cases[] = {
        {"wide", WideStringChunk(std::u16string(u"ab\0\0", 4)), 8, true, std::string("ab\0\0", 4), 0},
        {"other chunk skipped", Cat({Struct(Words({1})), StringChunk("tex")}), 8, true, std::string("tex\0", 4), 0},
        {"unterminated", Chunk(0x2, Words({0x64636261})), 8, false, "", KIT_ERR_BAD_DATA},
        {"unterminated wide", WideStringChunk(kWide), 8, false, "", KIT_ERR_BAD_DATA},
        {"longer than the buffer", StringChunk("abcdefgh"), 8, false, "", KIT_ERR_BAD_DATA},
        {"bad version", Chunk(0x2, Words({0x636261}), 0x310), 8, false, "", KIT_ERR_BAD_VERSION},
        {"bad version of a skipped chunk", Cat({Struct(Words({1}), 0x310), StringChunk("a")}), 8, false, "",
         KIT_ERR_BAD_VERSION},
        {"cut short", Cat({Header(0x2, 8), Words({0x64636261})}), 16, false, "", KIT_ERR_BAD_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitErrorClear();
        ASSERT_TRUE(Open(c.bytes));
        char buffer[16];
        // Filled with x so that the zeros compared below must have been stored by the reader,
        // padding included.
        std::memset(buffer, 'x', sizeof(buffer));
        char* pText = StringChunkRead(buffer, c.bufferSize, m_pStream);
        EXPECT_EQ(pText != nullptr, c.ok);
        if (c.ok) {
            EXPECT_EQ(std::string(buffer, c.text.size()), c.text);
        } else {
            EXPECT_EQ(KitLastError().m_ui32Code, c.code);
        }
        BinStreamClose(m_pStream, nullptr);
        m_pStream = nullptr;
    }
}

TEST_F(BinStreamTest, MatrixChunkReadsAndWrites) {
    // A struct of 12 bytes fills the right vector only.
    ASSERT_TRUE(Open(Chunk(0xD, Struct(Reals({2, 3, 4})))));
    // MatrixChunkRead expects to start at the inner struct, so the matrix chunk's own header is
    // consumed here.
    ASSERT_TRUE(BinStreamFindChunk(m_pStream, CHUNK_MATRIX, nullptr, nullptr));
    KitMatrix matrix;
    ASSERT_EQ(MatrixChunkRead(m_pStream, &matrix), &matrix);
    EXPECT_EQ(matrix.m_afRight[2], 4.0f);
    // Vectors that the short struct does not reach come out as zero, not as those of an identity
    // matrix.
    EXPECT_EQ(matrix.m_afUp[1], 0.0f);
    EXPECT_EQ(matrix.m_afAt[2], 0.0f);
    EXPECT_EQ(matrix.m_ui32Flags, 0u);

    KitMatrix in;
    in.m_afPos[0] = 5;
    in.m_ui32Flags = 0xFF;  // only the two type bits are kept
    BinStream* pOut = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_WRITE, nullptr);
    ASSERT_TRUE(MatrixChunkWrite(&in, pOut));
    BinStreamMemory block;
    ASSERT_TRUE(BinStreamClose(pOut, &block));
    Bytes written(block.m_pBlock, block.m_pBlock + block.m_ui32Size);
    MemFree(block.m_pBlock);
    // Two headers of 12 bytes, four vectors of 12 and the flags word make 76. Byte 4 is the low
    // byte of the outer chunk's size, 76 - 12 = 64.
    ASSERT_EQ(written.size(), 76u);
    EXPECT_EQ(written[4], 64);
    BinStreamClose(m_pStream, nullptr);
    ASSERT_TRUE(Open(written));
    ASSERT_TRUE(BinStreamFindChunk(m_pStream, CHUNK_MATRIX, nullptr, nullptr));
    // With a null target the reader allocates the matrix, which the test then owns.
    KitMatrix* pRead = MatrixChunkRead(m_pStream, nullptr);
    ASSERT_TRUE(pRead);
    EXPECT_EQ(pRead->m_afPos[0], 5.0f);
    EXPECT_EQ(pRead->m_ui32Flags, 3u);
    MemFree(pRead);
}

TEST_F(BinStreamTest, MemoryStreamEnds) {
    ASSERT_TRUE(Open(Words({1, 2})));
    uint8_t buffer[16];
    // A plain read at the end delivers the 8 bytes there are and records KIT_ERR_PAST_END.
    // BinStreamReadOrFail treats a lack of bytes as failure, under a code of its own.
    EXPECT_EQ(BinStreamRead(m_pStream, buffer, 16), 8u);
    EXPECT_EQ(KitLastError().m_ui32Code, KIT_ERR_PAST_END);
    EXPECT_FALSE(BinStreamReadOrFail(m_pStream, buffer, 1));
    EXPECT_EQ(KitLastError().m_ui32Code, KIT_ERR_SHORT_READ);
    // Skipping nothing succeeds even at the very end.
    EXPECT_TRUE(BinStreamSkip(m_pStream, 0));
    EXPECT_FALSE(BinStreamSkip(m_pStream, 1));

    EXPECT_FALSE(BinStreamOpen(7, BINSTREAM_READ, nullptr));
    EXPECT_EQ(KitLastError().m_ui32Code, KIT_ERR_BAD_KIND);
    EXPECT_FALSE(BinStreamOpen(BINSTREAM_MEMORY, 9, nullptr));
    EXPECT_EQ(KitLastError().m_ui32Code, KIT_ERR_BAD_ACCESS);
}

TEST_F(BinStreamTest, MemoryWriteGrowsAndBufferedWritesWhole) {
    BinStream* pOut = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_WRITE, nullptr);
    ASSERT_TRUE(pOut);
    std::vector<uint32_t> values(1000);
    for (uint32_t i = 0; i < values.size(); ++i) values[i] = i * 7;
    // The length is in bytes: 1000 values of 4 each.
    ASSERT_TRUE(BinStreamWriteInt32s(pOut, values.data(), 4000));
    ASSERT_TRUE(BinStreamWriteChunkHeader(pOut, 0x1, 0));
    BinStreamMemory block;
    ASSERT_TRUE(BinStreamClose(pOut, &block));
    ASSERT_EQ(block.m_ui32Size, 4012u);
    EXPECT_EQ(std::memcmp(block.m_pBlock, values.data(), 4000), 0);
    // The stamp is the third word of the header, at 4000 + 8.
    uint32_t stamp;
    std::memcpy(&stamp, block.m_pBlock + 4008, 4);
    EXPECT_EQ(stamp, 0x1C020065u);
    MemFree(block.m_pBlock);
}

// ---------------------------------------------------------------- extensions

struct Seen {
    // Size the read callback was given. It also steers writing: when it is nonzero, the size
    // callback announces 8 bytes.
    uint32_t size = 0;
    uint32_t words[4] = {};
    // Counts after-read calls; a successful extension read makes exactly one, even when there are
    // no children.
    int afterReads = 0;
};

constexpr uint32_t kTestPluginId = 0x7E57;

// Registers one plugin for the camera kind. Its callbacks are lambdas without captures, as plain
// function pointers need, so all they learn travels through the object pointer, which has to be a
// Seen.
class ExtensionTest : public BinStreamTest {
protected:
    void SetUp() override {
        BinStreamTest::SetUp();
        // Copied before the attach, because the registry is shared by the whole process. TearDown
        // puts the copy back, which also drops plugins that a test body attached.
        m_Saved = *KitPlugins(KIT_KIND_CAMERA);
        KitPlugin plugin;
        plugin.m_ui32Id = kTestPluginId;
        plugin.m_pfnRead = [](BinStream* s, uint32_t size, void* o) {
            Seen* pSeen = static_cast<Seen*>(o);
            pSeen->size = size;
            // Reads what it is told it has, then tries one more word.
            if (!BinStreamReadOrFail(s, pSeen->words, size < 16 ? size : 16)) return false;
            // A word beyond the child has to yield 0 bytes although more data follows in the
            // stream: the extension reader must confine a plugin to its child. A child of more
            // than 16 bytes would fail here, as only 16 are consumed before.
            uint32_t extra;
            return BinStreamRead(s, &extra, 4) == 0;
        };
        plugin.m_pfnSize = [](const void* o) { return static_cast<const Seen*>(o)->size ? int32_t(8) : 0; };
        // Has to write exactly the 8 bytes announced by the size callback, since that size goes
        // into the child's header.
        plugin.m_pfnWrite = [](BinStream* s, uint32_t, const void* o) {
            return BinStreamWrite(s, static_cast<const Seen*>(o)->words, 8) != nullptr;
        };
        plugin.m_pfnAfterRead = [](void* o) {
            ++static_cast<Seen*>(o)->afterReads;
            return true;
        };
        ASSERT_TRUE(KitPluginAttach(KIT_KIND_CAMERA, plugin));
    }
    void TearDown() override {
        *KitPlugins(KIT_KIND_CAMERA) = m_Saved;
        BinStreamTest::TearDown();
    }
    KitPluginRegistry m_Saved;
};

TEST_F(ExtensionTest, ReadsRegisteredChildrenAndSkipsOthers) {
    // In the oversized case the extension has 16 bytes, 12 for the child's header and 4 of data,
    // while the child claims 8. In the cut case it has 8, too few for a child header, although the
    // stream holds enough bytes.
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        uint32_t size;
        uint32_t firstWord;
    } cases[] = {
        {"empty", Extension(), true, 0, 0},
        {"unknown child skipped", Extension({Chunk(0x999, Words({5, 6, 7})), Chunk(kTestPluginId, Words({8, 9}))}),
         true, 8, 8},
        {"child larger than the extension", Cat({Header(0x3, 16), Header(kTestPluginId, 8), Words({1, 2})}), false, 0,
         0},
        {"header cut by the extension", Cat({Header(0x3, 8), Words({1, 2, 3})}), false, 0, 0},
        {"bad version", Chunk(0x3, {}, 0x310), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra word lies behind the extension, so the position check can show that reading
        // stops right at its end.
        Bytes bytes = Cat({c.bytes, Words({0xEEEE})});
        ASSERT_TRUE(Open(bytes));
        Seen seen;
        void* pResult = ExtensionChunkRead(KIT_KIND_CAMERA, m_pStream, &seen);
        EXPECT_EQ(pResult != nullptr, c.ok);
        if (c.ok) {
            EXPECT_EQ(seen.size, c.size);
            EXPECT_EQ(seen.words[0], c.firstWord);
            EXPECT_EQ(seen.afterReads, 1);
            EXPECT_EQ(BinStreamTell(m_pStream), c.bytes.size());
        }
        BinStreamClose(m_pStream, nullptr);
        m_pStream = nullptr;
        ASSERT_TRUE(Open(bytes));
        // Skipping has to accept and refuse the same extensions as reading.
        EXPECT_EQ(ExtensionChunkSkip(KIT_KIND_CAMERA, m_pStream), c.ok);
        BinStreamClose(m_pStream, nullptr);
        m_pStream = nullptr;
    }
}

TEST_F(ExtensionTest, WritesPluginsWithAPositiveSize) {
    Seen none, some;
    some.size = 1;
    some.words[0] = 0xAB;
    // A plugin that reports size 0 gets no child at all; otherwise the child counts 12 + 8. The
    // extension's own header is not included.
    EXPECT_EQ(ExtensionChunkSize(KIT_KIND_CAMERA, &none), 0u);
    EXPECT_EQ(ExtensionChunkSize(KIT_KIND_CAMERA, &some), 20u);
    BinStream* pOut = BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_WRITE, nullptr);
    ASSERT_TRUE(ExtensionChunkWrite(KIT_KIND_CAMERA, pOut, &some));
    BinStreamMemory block;
    ASSERT_TRUE(BinStreamClose(pOut, &block));
    Bytes written(block.m_pBlock, block.m_pBlock + block.m_ui32Size);
    MemFree(block.m_pBlock);
    EXPECT_EQ(written, Extension({Chunk(kTestPluginId, Words({0xAB, 0}))}));
}

TEST_F(ExtensionTest, RightToRenderHandsItsWordsToTheNamedPlugin) {
    // Static, so that a lambda without captures can set it.
    static uint32_t s_ui32Data;
    KitPlugin rights;
    rights.m_ui32Id = KIT_PLUGIN_RIGHT_TO_RENDER;
    rights.m_pfnRead = RightToRenderChunkRead;
    // Two plugins cooperate: this one reads the 0x1F child and keeps its words, and
    // KitApplyRightToRender later calls the rights callback of the plugin whose id is the first
    // word.
    ASSERT_TRUE(KitPluginAttach(KIT_KIND_CAMERA, rights));
    KitPlugin named;
    named.m_ui32Id = 0x120;
    named.m_pfnRights = [](void*, uint32_t a_ui32Data) {
        s_ui32Data = a_ui32Data;
        return true;
    };
    ASSERT_TRUE(KitPluginAttach(KIT_KIND_CAMERA, named));
    struct Case {
        Bytes child;
        uint32_t data;
    } cases[] = {
        {Chunk(0x1F, Words({0x120, 77})), 77},
        {Chunk(0x1F, Words({0x120})), 0},        // one word: no data
        {Chunk(0x1F, Words({0x555, 66})), 99},  // no such plugin: ignored
    };
    for (const Case& c : cases) {
        // 99 stands for no call: it has to survive the unknown id, while the child of one word has
        // to replace it with 0. The kept words are reset too, as they would carry over from the
        // case before.
        s_ui32Data = 99;
        ASSERT_TRUE(Open(Extension({c.child})));
        *KitRightToRenderWords() = KitRightToRender{};
        Seen seen;
        ASSERT_TRUE(ExtensionChunkRead(KIT_KIND_CAMERA, m_pStream, &seen));
        EXPECT_TRUE(KitApplyRightToRender(KIT_KIND_CAMERA, &seen));
        EXPECT_EQ(s_ui32Data, c.data);
        BinStreamClose(m_pStream, nullptr);
        m_pStream = nullptr;
    }
}

}  // namespace
}  // namespace binstreamtest
