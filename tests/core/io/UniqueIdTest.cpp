/*
 * Checks the four-word CUniqueId: its byte layout in a stream, its text parsing, its comparisons
 * and its generation from elapsed clock time. The serialization tests pass ids through an
 * in-memory stream whose bytes they can inspect or preset. The generation tests swap a hand-driven
 * clock into the platform table, so time moves only when a test advances it. Many tests fill the
 * id with non-zero words first, so a call that leaves it untouched cannot pass for one that set or
 * cleared it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/io/CKStream.h"
#include "core/io/CUniqueId.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKClock.h"
#include "platform/null/NullPlatform.h"

namespace {

// A stream over a byte vector: what is written is appended, reads take from the front.
class VectorStream : public CKStream {
public:
    bool Open(const void*, int, int) override { return true; }
    int Close() override { return 1; }
    int32_t Read(void* a_pBuffer, int32_t a_i32Count) override {
        // A request past the end is cut to what remains, so a short count is how the end of data
        // shows. m_Position never passes the size, which keeps the unsigned subtraction from
        // wrapping.
        size_t count = std::min(static_cast<size_t>(a_i32Count), m_Bytes.size() - m_Position);
        // With no bytes stored, data() may be null, and memcpy must not be given a null pointer
        // even for a zero length.
        if (count) std::memcpy(a_pBuffer, m_Bytes.data() + m_Position, count);
        m_Position += count;
        return static_cast<int32_t>(count);
    }
    int32_t Write(const void* a_pBuffer, int32_t a_i32Count) override {
        const uint8_t* p = static_cast<const uint8_t*>(a_pBuffer);
        m_Bytes.insert(m_Bytes.end(), p, p + a_i32Count);
        return a_i32Count;
    }
    int Seek(int32_t, int) override { return 0; }
    bool IsEof() override { return m_Position >= m_Bytes.size(); }
    int Flush() override { return 0; }
    // Reports the read position; writes append to the vector and do not move it.
    int32_t Tell() override { return static_cast<int32_t>(m_Position); }

    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
};

CUniqueId Make(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return CUniqueId{{a, b, c, d}}; }

TEST(UniqueIdTest, WritesFourLittleEndianWords) {
    VectorStream stream;
    // The words are chosen so that the lowest byte first gives 1, 2, 3 up to 16: 0x04030201 goes
    // out as 01 02 03 04.
    CUniqueId id = Make(0x04030201, 0x08070605, 0x0C0B0A09, 0x100F0E0D);
    EXPECT_EQ(id.Write(&stream), 16);
    ASSERT_EQ(stream.m_Bytes.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(stream.m_Bytes[i], i + 1) << "byte " << i;
}

TEST(UniqueIdTest, ReadGivesBackWhatWasWritten) {
    VectorStream stream;
    CUniqueId written = Make(0xDEADBEEF, 1, 0x80000000, 0x7F);
    written.Write(&stream);
    CUniqueId read = Make(9, 9, 9, 9);
    EXPECT_EQ(read.Read(&stream), 16);
    EXPECT_TRUE(read.IsEqual(written));
    EXPECT_TRUE(stream.IsEof());
    EXPECT_FALSE(stream.HasReadError());
}

TEST(UniqueIdTest, ACutIdentifierIsClearedAndMarksTheStream) {
    VectorStream stream;
    // Ten bytes cover two whole words and half of the third. Read still returns the 10 bytes it
    // got, but the id must end up null, not keep the two complete words.
    stream.m_Bytes.assign(10, 0xAB);
    CUniqueId id = Make(1, 2, 3, 4);
    EXPECT_EQ(id.Read(&stream), 10);
    EXPECT_TRUE(id.IsNull());
    EXPECT_TRUE(stream.HasReadError());
}

TEST(UniqueIdTest, ParsesTheTextForm) {
    const struct {
        const char* m_szText;
        bool m_bParsed;
        CUniqueId m_Expected;
    } aCases[] = {
        {"0x1, 0x2, 0x3, 0x4", true, Make(1, 2, 3, 4)},
        {"0xdeadbeef, 0x0, 0xffffffff, 0x10", true, Make(0xDEADBEEF, 0, 0xFFFFFFFF, 0x10)},
        {"0xABC, 0xDEF, 0x0, 0x1", true, Make(0xABC, 0xDEF, 0, 1)},
        {"0x1, 0x2, 0x3", false, CUniqueId::Null},
        {"1, 2, 3, 4", false, CUniqueId::Null},
        {"0x1 0x2 0x3 0x4", false, CUniqueId::Null},
        {"", false, CUniqueId::Null},
        {nullptr, false, CUniqueId::Null},
    };
    // A rejected text must leave the id null, not at its earlier 7s. The failing rows cover a
    // missing fourth word, missing 0x prefixes, missing commas, an empty text and a null pointer.
    for (const auto& c : aCases) {
        CUniqueId id = Make(7, 7, 7, 7);
        EXPECT_EQ(id.Parse(c.m_szText), c.m_bParsed) << (c.m_szText ? c.m_szText : "(null)");
        EXPECT_TRUE(id.IsEqual(c.m_Expected)) << (c.m_szText ? c.m_szText : "(null)");
    }
}

TEST(UniqueIdTest, TheTextFormParsesBack) {
    CUniqueId id = Make(0x12345678, 0x9ABCDEF0, 0, 0xFFFFFFFF);
    // The longest text is four words of 10 characters, three separators of 2 and the terminator,
    // 47 bytes in all.
    char szText[64];
    std::snprintf(szText, sizeof(szText), "0x%x, 0x%x, 0x%x, 0x%x", id.m_aui32Words[0], id.m_aui32Words[1],
                  id.m_aui32Words[2], id.m_aui32Words[3]);
    CUniqueId parsed;
    ASSERT_TRUE(parsed.Parse(szText));
    EXPECT_TRUE(parsed.IsEqual(id));
}

TEST(UniqueIdTest, ComparisonsNeverAgree) {
    const CUniqueId base = Make(1, 2, 3, 4);
    const CUniqueId aOthers[] = {Make(1, 2, 3, 4), Make(0, 2, 3, 4), Make(1, 0, 3, 4), Make(1, 2, 0, 4),
                                 Make(1, 2, 3, 0), Make(4, 3, 2, 1)};
    for (size_t i = 0; i < sizeof(aOthers) / sizeof(aOthers[0]); ++i) {
        // Exactly one of the two comparisons must be true for a pair. Entry 0 is the only equal
        // one; the next four differ in a single word, and the last holds the same words in reverse
        // order.
        EXPECT_NE(base.IsEqual(aOthers[i]), base.IsDifferent(aOthers[i])) << "pair " << i;
        EXPECT_EQ(base.IsEqual(aOthers[i]), i == 0) << "pair " << i;
    }
}

TEST(UniqueIdTest, NullClearAndCopy) {
    EXPECT_TRUE(CUniqueId::Null.IsNull());
    // Only the last word is set, so a null check that stopped at an earlier word would fail here.
    CUniqueId id = Make(0, 0, 0, 1);
    EXPECT_FALSE(id.IsNull());
    id.Clear();
    EXPECT_TRUE(id.IsNull());
    EXPECT_TRUE(id.IsEqual(CUniqueId::Null));
    const CUniqueId source = Make(5, 6, 7, 8);
    // Copy returns a reference to its argument, not to the id that was assigned.
    EXPECT_EQ(&id.Copy(source), &source);
    EXPECT_TRUE(id.IsEqual(source));
}

class UniqueIdGenerateTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitEngineCore();
        // Saved before the pointer is replaced, so TearDown can put back the clock that was in
        // place after InitEngineCore.
        m_pSavedClock = platform::Get().clock;
        // The null clock is one shared object, so it is reset here; otherwise time advanced by one
        // test would carry into the next.
        Time() = platform::NullClock();
        platform::Get().clock = &Time();
    }
    void TearDown() override { platform::Get().clock = m_pSavedClock; }
    static platform::NullClock& Time() { return platform::NullPlatform::Get().clock; }

    platform::Clock* m_pSavedClock = nullptr;
};

TEST_F(UniqueIdGenerateTest, MicrosecondsSinceTheClockStarted) {
    CKClock* pClock = new CKClock();
    ASSERT_EQ(pClock->Init(), 1);
    // These 3 seconds pass before Start and must not count: the id below is 250000, from the 0.25
    // s after it.
    Time().AdvanceSeconds(3.0);
    pClock->Start();
    Time().AdvanceSeconds(0.25);
    CUniqueId id = Make(9, 9, 9, 9);
    EXPECT_EQ(id.Generate(), 0);
    EXPECT_TRUE(id.IsEqual(Make(250000, 0, 0, 0)));

    // 5000 s is more than 32 bits of microseconds: the high part goes to word 1.
    Time().AdvanceSeconds(4999.75);
    // 0.25 s + 4999.75 s is 5,000,000,000 microseconds, or 0x12A05F200: the low 32 bits are
    // 0x2A05F200 and the carry is 1.
    id.Generate();
    EXPECT_TRUE(id.IsEqual(Make(0x2A05F200, 1, 0, 0)));

    CUniqueId later;
    Time().AdvanceSeconds(0.00001);
    later.Generate();
    EXPECT_TRUE(later.IsDifferent(id));
    // NoClockGivesZero requires GetInstance() to be null, so the clock must not outlive this test.
    delete pClock;
}

TEST_F(UniqueIdGenerateTest, NoClockGivesZero) {
    ASSERT_EQ(CKClock::GetInstance(), nullptr);
    CUniqueId id = Make(1, 1, 1, 1);
    id.Generate();
    EXPECT_TRUE(id.IsNull());
}

}  // namespace
