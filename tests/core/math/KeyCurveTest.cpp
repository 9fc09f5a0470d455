// Key-frame curves: evaluation (clamped, linear, channel by channel, Catmull-Rom) and the
// stream forms, with the counts a file may carry checked against what the stream holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/math/CColorKeyCurve.h"
#include "core/math/CFloatKeyCurve.h"
#include "core/math/CInterpKeyCurve.h"
#include "writers/platform/ByteWriter.h"

namespace {

// Holds one buffer and one stream for the reading tests. Both are reused by each Over call, so a
// test that opens a second stream closes the first one before.
class KeyCurveTest : public ::testing::Test {
protected:

    // A read-only stream over the bytes; the test reads through it and then closes it.
    CKMemoryStream* Over(const std::vector<uint8_t>& a_Bytes) {
        // The 16 spare bytes keep the buffer size above zero for an empty vector. SetSize below
        // then cuts the size back to the real byte count, so that a count too large for the data
        // can be noticed.
        m_Buffer.Create(static_cast<uint32_t>(a_Bytes.size()) + 16, 64);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!a_Bytes.empty()) std::memcpy(m_Buffer.GetData(), a_Bytes.data(), a_Bytes.size());
        m_Buffer.SetSize(static_cast<uint32_t>(a_Bytes.size()));
        m_Stream.SetAccess(CKStream::ACCESS_READ);
        m_Stream.Open(&m_Buffer, 0, 0);
        return &m_Stream;
    }
    // Runs also after tests that never opened the stream or have closed it already, so Close has
    // to accept both.
    void TearDown() override { m_Stream.Close(); }

    // A failed ASSERT returns from this helper alone; the calling test goes on. The same holds for
    // AddColour, and ASSERT also requires both to return void.
    static void Add(CFloatKeyCurve& a_Curve, float a_fTime, float a_fValue) {
        SCurveKey key;
        key.m_fTime = a_fTime;
        key.m_fValue = a_fValue;
        ASSERT_EQ(a_Curve.Append(key), 1);
    }
    static void AddColour(CFloatKeyCurve& a_Curve, float a_fTime, CColor a_Colour) {
        SCurveKey key;
        key.m_fTime = a_fTime;
        key.m_Colour = a_Colour;
        ASSERT_EQ(a_Curve.Append(key), 1);
    }
    // Builds a present-flag of 1, the count, then keys of time i and value i * 10. The stated
    // count and the number of keys written are separate, so a test can state more keys than
    // follow.
    static std::vector<uint8_t> Counted(int32_t a_i32Count, int32_t a_i32Written) {
        testdata::ByteWriter out;
        out.I32(1).I32(a_i32Count);
        for (int32_t i = 0; i < a_i32Written; ++i) out.F32(float(i)).F32(float(i * 10));
        return out.bytes;
    }

    // Members are destroyed in reverse order, so the stream goes before the buffer it was opened
    // on.
    CKMemoryBuffer m_Buffer;
    CKMemoryStream m_Stream;
};

TEST_F(KeyCurveTest, FloatCurveClampsOutsideItsKeysAndBlendsBetween) {
    CFloatKeyCurve curve;
    EXPECT_EQ(curve.Evaluate(1.0f), 0.0f);
    Add(curve, 0.0f, 10.0f);
    EXPECT_EQ(curve.Evaluate(-3.0f), 10.0f);
    Add(curve, 2.0f, 20.0f);
    struct Case {
        float t, expected;
    };
    // At 0.5 a quarter of the way from 10 to 20 is done, giving 12.5; -5 and 9 lie outside the
    // keys and take the nearest key's value.
    for (Case c : {Case{1.0f, 15.0f}, Case{-5.0f, 10.0f}, Case{9.0f, 20.0f}, Case{2.0f, 20.0f}, Case{0.5f, 12.5f}})
        EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.expected) << "t " << c.t;
    // A time that lies in no segment (not a number) answers 0 rather than a key.
    EXPECT_EQ(curve.Evaluate(std::nanf("")), 0.0f);
}

TEST_F(KeyCurveTest, ColourCurveBlendsEachChannelTruncated) {
    CColorKeyCurve curve;
    // Starting from white shows that an empty curve writes its black answer instead of leaving the
    // output alone.
    CColor out = CColor::White;
    CColor* pOut = curve.Evaluate(&out, 0.3f);
    EXPECT_EQ(pOut, &out);
    EXPECT_EQ(std::memcmp(&out, &CColor::Black, 4), 0) << "an empty curve is opaque black";
    AddColour(curve, 0.0f, CColor{0, 0, 0, 255});
    AddColour(curve, 1.0f, CColor{255, 255, 255, 255});
    // Halfway from 0 to 255 is 127.5, cut to 127; alpha is 255 in both keys and stays there.
    curve.Evaluate(&out, 0.5f);
    EXPECT_EQ(out.r, 127);
    EXPECT_EQ(out.g, 127);
    EXPECT_EQ(out.b, 127);
    EXPECT_EQ(out.a, 255);
    curve.Evaluate(&out, 7.0f);
    EXPECT_EQ(out.r, 255);
}

TEST_F(KeyCurveTest, InterpolatedCurveLinearExtrapolatesBeforeAndHoldsAfter) {
    CInterpKeyCurve curve;
    EXPECT_EQ(curve.Evaluate(0.0f), 0.0f);
    Add(curve.m_Curve, 1.0f, 0.0f);
    EXPECT_EQ(curve.Evaluate(-4.0f), 0.0f) << "one key: its value";
    Add(curve.m_Curve, 2.0f, 10.0f);
    // The slope between the keys is 10 per second and continues backwards: one second before the
    // first key gives 0 - 10. After the last key the value is held at 10 instead.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), -10.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.5f), 5.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(8.0f), 10.0f);
    curve.m_ui32Mode = 1;
    EXPECT_EQ(curve.Evaluate(1.5f), 0.0f) << "an unknown mode";
}

TEST_F(KeyCurveTest, CatmullRomMirrorsTheMissingNeighbours) {
    CInterpKeyCurve curve;
    curve.m_ui32Mode = CInterpKeyCurve::kCatmullRom;
    Add(curve.m_Curve, 0.0f, 0.0f);
    Add(curve.m_Curve, 1.0f, 1.0f);
    // Unlike the default mode above, this fallback for two keys also extrapolates past the last
    // key: slope 1 gives 3 at time 3.
    EXPECT_FLOAT_EQ(curve.Evaluate(3.0f), 3.0f) << "two keys: linear, extrapolated";
    Add(curve.m_Curve, 2.0f, 0.0f);
    // At the middle of a segment the spline is (9 * (p1 + p2) - p0 - p3) / 16. The missing p0 is
    // mirrored as 2 * 0 - 1 = -1, so 0, 1 and the next key 0 give (9 + 1) / 16 = 0.625.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.625f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.5f), 0.625f) << "mirrored last neighbour";
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 1.0f);
    EXPECT_EQ(curve.Evaluate(3.0f), 0.0f);
    EXPECT_EQ(curve.Evaluate(-0.5f), 0.0f);
    // With four keys the inner segment uses the real neighbours.
    Add(curve.m_Curve, 3.0f, 2.0f);
    // The real last neighbour is now 2, not the mirrored -1: (9 - 0 - 2) / 16 = 0.4375.
    EXPECT_FLOAT_EQ(curve.Evaluate(1.5f), CatmullRomSegment(0.5f, 0.0f, 1.0f, 0.0f, 2.0f));
    EXPECT_FLOAT_EQ(CatmullRomSegment(0.5f, 0.0f, 1.0f, 0.0f, 2.0f), 0.4375f);
}

TEST_F(KeyCurveTest, ReadGrowsTheCapacityInStepsOfTwenty) {
    struct Case {
        int32_t count;
        uint32_t capacity;
    };
    // The capacities fit (count / 20 + 1) * 20 in whole numbers, so a count of exactly 20 already
    // moves to 40.
    for (Case c : {Case{1, 20}, Case{19, 20}, Case{20, 40}, Case{25, 40}}) {
        CFloatKeyCurve curve;
        CKStream* pStream = Over(Counted(c.count, c.count));
        ASSERT_EQ(curve.Read(pStream), 1) << c.count;
        EXPECT_EQ(curve.Count(), uint32_t(c.count));
        EXPECT_EQ(curve.Capacity(), c.capacity) << c.count;
        EXPECT_EQ(curve.Keys()[c.count - 1].m_fValue, float((c.count - 1) * 10));
        m_Stream.Close();
    }
}

TEST_F(KeyCurveTest, AbsentCurveReadsOneWordAndKeepsItsKeys) {
    CFloatKeyCurve curve;
    Add(curve, 0.0f, 3.0f);
    testdata::ByteWriter out;
    // A first word of 0 means no curve follows. The 99 must stay unread, which the position of 4
    // bytes confirms, and the key added before survives a successful Read.
    out.I32(0).I32(99);
    CKStream* pStream = Over(out.bytes);
    ASSERT_EQ(curve.Read(pStream), 1);
    EXPECT_EQ(pStream->Tell(), 4);
    EXPECT_EQ(curve.Count(), 1u);
    EXPECT_EQ(curve.Evaluate(0.0f), 3.0f);
}

TEST_F(KeyCurveTest, WriteThenReadGivesTheSameKeys) {
    CFloatKeyCurve curve;
    Add(curve, 0.0f, 1.0f);
    AddColour(curve, 0.5f, CColor{1, 2, 3, 4});
    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(64, 64));
    CKMemoryStream writer;
    writer.SetAccess(CKStream::ACCESS_WRITE);
    ASSERT_TRUE(writer.Open(&buffer, 1, 0));
    curve.Write(&writer);
    // The position is taken before Close, while the stream is still open.
    const int32_t i32Written = writer.Tell();
    writer.Close();
    // Flag and count take 8 bytes, and each key another 8: the time and then four bytes that hold
    // either a float or a colour. That is why a float curve can write a key that a colour curve
    // reads back.
    EXPECT_EQ(i32Written, 8 + 2 * 8);
    std::vector<uint8_t> bytes(buffer.GetData(), buffer.GetData() + i32Written);
    CColorKeyCurve copy;
    ASSERT_EQ(copy.Read(Over(bytes)), 1);
    ASSERT_EQ(copy.Count(), 2u);
    CColor out;
    copy.Evaluate(&out, 0.5f);
    EXPECT_EQ(out.r, 1);
    EXPECT_EQ(out.a, 4);
}

TEST_F(KeyCurveTest, RawBlockFormTakesExactlyItsKeys) {
    testdata::ByteWriter out;
    // Here the first word is 77 rather than a flag, and the read still succeeds; the second word
    // is the count.
    out.I32(77).I32(3);
    for (int i = 0; i < 3; ++i) out.F32(float(i)).F32(float(i) * 2.0f);
    CFloatKeyCurve curve;
    ASSERT_EQ(curve.ReadRaw(Over(out.bytes)), 1);
    EXPECT_EQ(curve.Count(), 3u);
    // The raw form allocates exactly its 3 keys, where Read would round up to 20.
    EXPECT_EQ(curve.Capacity(), 3u);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.5f), 3.0f);
    m_Stream.Close();
    testdata::ByteWriter empty;
    empty.I32(0).I32(0);
    CFloatKeyCurve none;
    ASSERT_EQ(none.ReadRaw(Over(empty.bytes)), 1);
    EXPECT_EQ(none.Count(), 0u);
    EXPECT_EQ(none.Keys(), nullptr);
}

TEST_F(KeyCurveTest, CountsTheStreamCannotHoldAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        int32_t count, written;
        bool raw;
    };
    // Five keys need 40 bytes and only 32 follow. For the huge count the byte size, count * 8,
    // does not fit in 32 bits, so the comparison with the remaining bytes must not wrap.
    for (Case c : {Case{"negative", -1, 0, false}, Case{"beyond the stream", 5, 4, false},
                   Case{"huge", 0x7FFFFFFF, 1, false}, Case{"raw negative", -3, 0, true},
                   Case{"raw beyond the stream", 9, 2, true}}) {
        CFloatKeyCurve curve;
        Add(curve, 0.0f, 42.0f);
        CKStream* pStream = Over(Counted(c.count, c.written));
        EXPECT_EQ(c.raw ? curve.ReadRaw(pStream) : curve.Read(pStream), 0) << c.name;
        // The error state is read before the stream is closed. The old key with value 42 must
        // remain, so a count has to be checked before the existing keys are given up.
        EXPECT_TRUE(pStream->HasReadError()) << c.name;
        EXPECT_EQ(curve.Count(), 1u) << c.name;
        EXPECT_EQ(curve.Evaluate(0.0f), 42.0f) << c.name;
        m_Stream.Close();
    }
}

}  // namespace
