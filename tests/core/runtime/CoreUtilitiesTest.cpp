/*
 * Checks the free-standing helpers for text, paths, error codes, numbers and Bezier curves, plus
 * the two classes that limit what is printed to stderr. Most text tests run a table of inputs and
 * expected results through one function, and the wide-string ones convert to and from 16-bit units
 * with Wide and Narrow. Several helpers rely on state outside their arguments: the last error
 * code, the scratch buffer, the executable path and the current omission keeper. Tests that touch
 * the path or the buffer put the old value back, and the error and refusal codes are cleared
 * before use.
 */
#include "core/runtime/CoreUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/math/CVector3.h"
#include "platform/null/NullPlatform.h"

namespace {
// One character becomes one 16-bit unit, so strlen plus one for the terminator is the exact size.
// The vector owns the text, and a pointer from data() is good only while that vector lives.
std::vector<uint16_t> Wide(const char* a_szText) {
    std::vector<uint16_t> v(std::strlen(a_szText) + 1);
    StrToWStr(v.data(), a_szText);
    return v;
}

// WStrToStr also writes a terminator, which lands on the string's own closing null just past its
// size, so no extra room is needed.
std::string Narrow(const uint16_t* a_pText) {
    std::string s(WStrLen(a_pText), '\0');
    WStrToStr(s.data(), a_pText);
    return s;
}

// Character i goes into byte i % 4. In "abcde" the 'e' meets the 'a' in byte 0, giving 0x61 ^ 0x65
// = 0x04. Equal halves cancel, so "abcdabcd" hashes to 0 just like the empty text: equal hashes do
// not prove equal strings.
TEST(HashString, XorsEachCharacterIntoItsByte) {
    struct Case {
        const char* m_szText;
        uint32_t m_ui32Hash;
    } aCases[] = {
        {"", 0},
        {"a", 'a'},
        {"abcd", 'a' | 'b' << 8 | 'c' << 16 | static_cast<uint32_t>('d') << 24},
        {"abcde", ('a' ^ 'e') | 'b' << 8 | 'c' << 16 | static_cast<uint32_t>('d') << 24},
        {"\xE9\xFF", 0xE9 | 0xFF << 8},  // bytes above 127 are not sign-extended
        {"abcdabcd", 0},
    };
    for (const Case& c : aCases) EXPECT_EQ(HashString(c.m_szText), c.m_ui32Hash) << '"' << c.m_szText << '"';
}

// The size counts the terminator, so at most size - 1 characters are copied, and a size of 1
// leaves an empty string.
TEST(StrCopyBounded, CopiesWholeOrCutsWithATerminator) {
    struct Case {
        const char* m_szSource;
        size_t m_Size;
        const char* m_szExpected;
    } aCases[] = {
        {"0123456789", 8, "0123456"},  // 10 characters into 8 bytes: 7 and the terminator
        {"01234567", 8, "0123456"},    // exactly the size still loses one
        {"0123456", 8, "0123456"},
        {"", 8, ""},
        {"abc", 1, ""},
    };
    for (const Case& c : aCases) {
        char aBuffer[16];
        // The filler shows any write past the given size: bytes from m_Size up to 16 must still be
        // '#'.
        std::memset(aBuffer, '#', sizeof(aBuffer));
        StrCopyBounded(aBuffer, c.m_szSource, c.m_Size);
        EXPECT_STREQ(aBuffer, c.m_szExpected);
        for (size_t i = c.m_Size; i < sizeof(aBuffer); ++i) EXPECT_EQ(aBuffer[i], '#') << "byte " << i;
    }
}

// A text that fits answers its length, and one that is cut answers a negative number, unlike
// standard snprintf, which answers the length it would have needed. In both cases the buffer ends
// up terminated.
TEST(FormatBounded, FitsOrCutsAndTerminates) {
    // Four bytes more than the bound of 8 passed below, so an overrun hits a byte the test can
    // inspect.
    char aBuffer[12];
    EXPECT_EQ(FormatBounded(aBuffer, 8, "%d-%s", 42, "ab"), 5);
    EXPECT_STREQ(aBuffer, "42-ab");

    std::memset(aBuffer, '#', sizeof(aBuffer));
    EXPECT_LT(FormatBounded(aBuffer, 8, "%s", "0123456789"), 0);
    EXPECT_STREQ(aBuffer, "0123456");
    EXPECT_EQ(aBuffer[8], '#');

    // Exactly size characters do not fit either.
    EXPECT_LT(FormatBounded(aBuffer, 8, "%s", "01234567"), 0);
    EXPECT_EQ(aBuffer[7], '\0');
}

TEST(WideStrings, LengthCopyCatAndSearch) {
    auto hello = Wide("hello");
    EXPECT_EQ(WStrLen(hello.data()), 5u);
    EXPECT_EQ(WStrChr(hello.data(), 'l'), hello.data() + 2);
    EXPECT_EQ(WStrChr(hello.data(), 'z'), nullptr);

    uint16_t aBuffer[32];
    // The answer is the address of the written terminator, not the start of the buffer as with
    // strcpy, so a caller can go on writing from there.
    uint16_t* pEnd = WStrCopy(aBuffer, hello.data());
    EXPECT_EQ(pEnd, aBuffer + 5);
    EXPECT_EQ(*pEnd, 0);
    auto world = Wide(" world");
    WStrCat(aBuffer, world.data());
    EXPECT_EQ(Narrow(aBuffer), "hello world");
}

TEST(WideStrings, NarrowingAndWideningKeepTheLowByte) {
    uint16_t aWide[4];
    // The hex escape stops at 'z', which is no hex digit, so this is two characters. Each must
    // widen through unsigned char, or 0xE9 would become 0xFFE9.
    StrToWStr(aWide, "\xE9z");
    EXPECT_EQ(aWide[0], 0x00E9);  // not sign-extended
    EXPECT_EQ(aWide[1], 'z');
    EXPECT_EQ(aWide[2], 0);

    // Narrowing drops the high byte: 0x0141 becomes 0x41, the same as 'A'. Different wide texts
    // can therefore narrow to the same one, and the way back does not restore them.
    const uint16_t aSource[] = {0x0141, 'A', 0};
    char aNarrow[4];
    WStrToStr(aNarrow, aSource);
    EXPECT_EQ(static_cast<uint8_t>(aNarrow[0]), 0x41);
    EXPECT_EQ(aNarrow[1], 'A');
    EXPECT_EQ(aNarrow[2], 0);
}

// The answer is exactly -1, 0 or 1. The first differing unit decides before length does, so "b"
// comes after "abc". Units 0x8000 and 0xFFFF would be negative as signed 16-bit values and sort
// before 'a'; they must sort after it.
TEST(WideStrings, CompareOrdersByUnsignedUnitsAndPrefixFirst) {
    struct Case {
        std::vector<uint16_t> m_A, m_B;
        int m_iExpected;
    } aCases[] = {
        {Wide("ab"), Wide("ab"), 0},   {Wide("ab"), Wide("abc"), -1}, {Wide("abc"), Wide("ab"), 1},
        {Wide(""), Wide("a"), -1},     {Wide("b"), Wide("abc"), 1},   {{0x8000, 0}, Wide("a"), 1},
        {Wide("a"), {0xFFFF, 0}, -1},
    };
    for (const Case& c : aCases) EXPECT_EQ(WStrCompare(c.m_A.data(), c.m_B.data()), c.m_iExpected);
}

// The text is changed in place, so its buffer must have room for the grown result. In "aaaaa" the
// pattern "aa" matches at 0 and 2, the search going on behind each match, and the single 'a' left
// over stays: "bba". An empty replacement deletes the pattern.
TEST(WideStrings, ReplaceAllLeftToRightWithoutOverlap) {
    struct Case {
        const char* m_szText;
        const char* m_szPattern;
        const char* m_szReplacement;
        const char* m_szExpected;
    } aCases[] = {
        {"a-b-c", "-", "::", "a::b::c"},
        {"aaaaa", "aa", "b", "bba"},
        {"%s and %s", "%s", "", " and "},
        {"no match", "xyz", "!", "no match"},
        {"end%", "%", "[pct]", "end[pct]"},
        {"", "a", "b", ""},
    };
    for (const Case& c : aCases) {
        uint16_t aText[64];
        StrToWStr(aText, c.m_szText);
        auto pattern = Wide(c.m_szPattern);
        auto replacement = Wide(c.m_szReplacement);
        WStrReplaceAll(aText, pattern.data(), replacement.data());
        EXPECT_EQ(Narrow(aText), c.m_szExpected) << c.m_szText;
    }
}

// The format is narrow text while the output is 16-bit units. The answer counts units without the
// terminator: "3/12" gives 4.
TEST(WideStrings, FormatWideAnswersTheLength) {
    uint16_t aBuffer[64];
    EXPECT_EQ(FormatWide(aBuffer, "%d/%d", 3, 12), 4);
    EXPECT_EQ(Narrow(aBuffer), "3/12");
}

// A slash counts as a separator only when the path holds no backslash at all. A path that ends in
// a separator gives an empty name, not null.
TEST(GetFileNamePart, BackslashFirstThenSlash) {
    struct Case {
        const char* m_szPath;
        const char* m_szExpected;
    } aCases[] = {
        {"c:\\game\\data\\level.kfl", "level.kfl"},
        {"data/sub/level.kfl", "level.kfl"},
        {"a/b\\c/d.txt", "c/d.txt"},  // a backslash wins over a later slash
        {"plain.txt", "plain.txt"},
        {"folder\\", ""},
    };
    for (const Case& c : aCases) EXPECT_STREQ(GetFileNamePart(c.m_szPath), c.m_szExpected) << c.m_szPath;
}

// The directory "/opt/Game/Bin/" has 14 characters and needs 15 bytes, so 6 are refused rather
// than filled with a cut path. A path without a separator has no directory and is refused as well.
TEST(GetExeDirectory, KeepsTheTrailingSeparator) {
    platform::NullSystem& system = platform::NullPlatform::Get().system;
    std::string saved = system.m_ExecutablePath;
    char aOut[256];
    system.m_ExecutablePath = "/opt/Game/Bin/game";
    ASSERT_TRUE(GetExeDirectory(aOut, sizeof(aOut)));
    EXPECT_STREQ(aOut, "/opt/Game/Bin/");
    EXPECT_FALSE(GetExeDirectory(aOut, 6));  // does not fit
    system.m_ExecutablePath = "game";
    EXPECT_FALSE(GetExeDirectory(aOut, sizeof(aOut)));
    system.m_ExecutablePath = saved;
}

// ReportKErr hands back the code it was given, so it can stand in a return statement, and also
// keeps it as the last error. That code outlives a test, hence the clearing first.
TEST(Numbers, ReportKErrAndRandIntAndFastRoots) {
    ClearLastKErrCode();
    EXPECT_EQ(GetLastKErrCode(), 0);
    EXPECT_EQ(ReportKErr(-7, "K_Err: K_ERROR"), -7);
    EXPECT_EQ(GetLastKErrCode(), -7);
    for (int i = 0; i < 1000; ++i) {
        int iValue = RandInt();
        ASSERT_GE(iValue, 0);
        ASSERT_LE(iValue, 32767);
    }
    EXPECT_EQ(FastSqrt(0.0f), 0.0f);
    // The true inverse root of 0 is infinite; this function answers 0 instead, so callers get no
    // infinity from a zero length.
    EXPECT_EQ(FastInvSqrt(0.0f), 0.0f);
    EXPECT_NEAR(FastSqrt(16.0f), 4.0f, 1e-3f);
    EXPECT_NEAR(FastInvSqrt(16.0f), 0.25f, 1e-4f);
}

// At 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, which gives x = 16/8 = 2, y = 12/8 = 1.5 and z =
// 11/8 = 1.375. The parameters 0 and 1 must meet the outer control points.
TEST(EvalCubicBezier, EndPointsAndMiddle) {
    CVector3 p0 = {0, 0, 0}, p1 = {1, 2, 0}, p2 = {3, 2, 1}, p3 = {4, 0, 8};
    CVector3 out;
    EvalCubicBezier(&out, &p0, &p1, &p2, &p3, 0.0f);
    EXPECT_FALSE(VectorsDiffer(&out, &p0));
    EvalCubicBezier(&out, &p0, &p1, &p2, &p3, 1.0f);
    EXPECT_FALSE(VectorsDiffer(&out, &p3));
    EvalCubicBezier(&out, &p0, &p1, &p2, &p3, 0.5f);
    // (P0 + 3 P1 + 3 P2 + P3) / 8
    EXPECT_FLOAT_EQ(out.x, (0 + 3 + 9 + 4) / 8.0f);
    EXPECT_FLOAT_EQ(out.y, (0 + 6 + 6 + 0) / 8.0f);
    EXPECT_FLOAT_EQ(out.z, (0 + 0 + 3 + 8) / 8.0f);
}

// The scratch buffer normally belongs to the game loop; the tests lend their own.
class EvalBezierPointsTest : public testing::Test {
protected:
    void SetUp() override {
        m_pSaved = GetScratchBuffer();
        SetScratchBuffer(m_aScratch);
    }
    // The lent buffer is part of the fixture and dies with it, so the former pointer has to be
    // back before then, also after the case that sets it to null.
    void TearDown() override { SetScratchBuffer(m_pSaved); }

    alignas(16) unsigned char m_aScratch[kScratchBufferSize];
    void* m_pSaved = nullptr;
};

// Five points split the curve into four steps, so point i lies at i / (5 - 1) = i * 0.25. The
// first and last points fall on the outer controls.
TEST_F(EvalBezierPointsTest, MatchesTheCubicFormulaAtEvenSteps) {
    const CVector3 aControls[4] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 8}};
    CVector3 aOut[5];
    ASSERT_TRUE(EvalBezierPoints(4, aControls, 5, aOut));
    for (int i = 0; i < 5; ++i) {
        CVector3 expected;
        EvalCubicBezier(&expected, &aControls[0], &aControls[1], &aControls[2], &aControls[3], i * 0.25f);
        EXPECT_NEAR(aOut[i].x, expected.x, 1e-5f) << i;
        EXPECT_NEAR(aOut[i].y, expected.y, 1e-5f) << i;
        EXPECT_NEAR(aOut[i].z, expected.z, 1e-5f) << i;
    }
    EXPECT_FALSE(VectorsDiffer(&aOut[0], &aControls[0]));
    EXPECT_FALSE(VectorsDiffer(&aOut[4], &aControls[3]));
}

TEST_F(EvalBezierPointsTest, TwoControlPointsGiveTheLine) {
    const CVector3 aControls[2] = {{0, 0, 0}, {2, 4, -6}};
    CVector3 aOut[3];
    ASSERT_TRUE(EvalBezierPoints(2, aControls, 3, aOut));
    EXPECT_FLOAT_EQ(aOut[1].x, 1);
    EXPECT_FLOAT_EQ(aOut[1].y, 2);
    EXPECT_FLOAT_EQ(aOut[1].z, -3);
}

// The control points must fit in the scratch buffer: as many CVector3 as it holds are accepted,
// and one more is refused. A refused call leaves the output alone, which the sevens show. With no
// scratch buffer even two control points are refused.
TEST_F(EvalBezierPointsTest, RefusesWhatDoesNotFit) {
    const int iTooMany = static_cast<int>(kScratchBufferSize / sizeof(CVector3)) + 1;
    std::vector<CVector3> controls(iTooMany, CVector3{1, 1, 1});
    CVector3 aOut[2] = {{7, 7, 7}, {7, 7, 7}};
    EXPECT_FALSE(EvalBezierPoints(iTooMany, controls.data(), 2, aOut));
    EXPECT_FALSE(EvalBezierPoints(2, controls.data(), 1, aOut));  // fewer than two points
    EXPECT_EQ(aOut[0].x, 7.0f);
    // All control points are equal, so every point of the curve must be 1 however high the degree.
    EXPECT_TRUE(EvalBezierPoints(iTooMany - 1, controls.data(), 2, aOut));
    EXPECT_NEAR(aOut[1].x, 1.0f, 1e-4f);
    SetScratchBuffer(nullptr);
    EXPECT_FALSE(EvalBezierPoints(2, controls.data(), 2, aOut));
}

// A line met again says nothing; a different one is said; past the lines remembered the
// oldest is forgotten first, and said again.
TEST(SaidOnce, SaysEachLineOnceAndForgetsTheOldestWhenFull) {
    SaidOnce said;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(said.Say("K_Err: a"));
    EXPECT_FALSE(said.Say("K_Err: a"));
    EXPECT_TRUE(said.Say("K_Err: b"));
    EXPECT_FALSE(said.Say("K_Err: a"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "K_Err: a\nK_Err: b\n");

    SaidOnce full;
    testing::internal::CaptureStderr();
    full.Say("first");
    // Together with "first" this makes exactly kRemembered different lines, so the memory is full
    // but nothing has been forgotten yet.
    for (uint32_t i = 1; i < SaidOnce::kRemembered; ++i) full.Say(("line " + std::to_string(i)).c_str());
    // Meeting a line again does not renew its age: "first" is still the oldest afterwards and is
    // the one dropped for the next new line.
    EXPECT_FALSE(full.Say("first")) << "still remembered";
    full.Say("one more");
    EXPECT_TRUE(full.Say("first")) << "forgotten for the one more";
    EXPECT_FALSE(full.Say("one more"));
    testing::internal::GetCapturedStderr();
}

// Said at once, unless a keeper lives on the thread: then the innermost keeper holds the
// first one for the reader of the whole file. No refusal is made of it.
TEST(LeaveOutData, IsSaidAtOnceUnlessAKeeperHoldsTheFirst) {
    // Starts the refusal code at 0, so the check near the end shows that none of the omissions set
    // it.
    ClearRefusal();
    testing::internal::CaptureStderr();
    EXPECT_EQ(LeaveOutData(0x10008, "K_Err: some record: part 1 is left out"), 0x10008);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "K_Err: some record: part 1 is left out\n");

    testing::internal::CaptureStderr();
    {
        KeptOmission outer;
        {
            KeptOmission inner;
            LeaveOutData(7, "first");
            // The keeper already holds a code, so this one is dropped: it is neither printed nor
            // passed to the outer keeper. After Clear the inner keeper takes the next one.
            LeaveOutData(8, "second");
            EXPECT_EQ(inner.GetCode(), 7);
            EXPECT_STREQ(inner.GetText(), "first");
            EXPECT_EQ(outer.GetCode(), 0);
            inner.Clear();
            LeaveOutData(9, "third");
            EXPECT_EQ(inner.GetCode(), 9);
        }
        // The inner keeper has gone out of scope and did not pass on its "third", so the outer one
        // is still empty and takes this as its first.
        LeaveOutData(10, "fourth");
        EXPECT_EQ(outer.GetCode(), 10);
        EXPECT_STREQ(outer.GetText(), "fourth");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(GetRefusalCode(), 0);
    testing::internal::CaptureStderr();
    LeaveOutData(11, "after the keepers");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "after the keepers\n");
}
}  // namespace
