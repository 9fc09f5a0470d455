/*
 * Checks the 64-byte stream form of a matrix: four rows of three little-endian floats, each
 * followed by a 32-bit word. Matrices are first written to a small in-memory stream whose raw
 * bytes can be inspected, then read back, then cut short, and finally passed through the engine's
 * own memory buffer and stream. Writing re-derives the type bits in the matrix itself, so a later
 * whole-object comparison with the copy read back can hold. A failed read has to flag the stream
 * and leave the destination as it was.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/io/CKStream.h"
#include "core/math/CMatrix.h"
#include "MathExpect.h"

namespace {
// A stream over a fixed byte array, so the test sees exactly the bytes a matrix writes.
class CByteStream : public CKStream {
public:
    // The size may be at most 128, the length of the array. The 0xEE fill shows which bytes a
    // write left alone.
    explicit CByteStream(int32_t a_i32Size) : m_i32Size(a_i32Size) { std::memset(m_aBytes, 0xEE, sizeof(m_aBytes)); }

    bool Open(const void*, int, int) override { return true; }
    int Close() override { return 0; }
    int32_t Read(void* a_pBuffer, int32_t a_i32Count) override {
        // The count is clamped to what remains: with size 40 and position 0, a request for 64
        // moves 40 bytes, and the next one moves 0.
        int32_t n = a_i32Count < m_i32Size - m_i32Position ? a_i32Count : m_i32Size - m_i32Position;
        std::memcpy(a_pBuffer, m_aBytes + m_i32Position, n);
        m_i32Position += n;
        return n;
    }
    int32_t Write(const void* a_pBuffer, int32_t a_i32Count) override {
        int32_t n = a_i32Count < m_i32Size - m_i32Position ? a_i32Count : m_i32Size - m_i32Position;
        std::memcpy(m_aBytes + m_i32Position, a_pBuffer, n);
        m_i32Position += n;
        return n;
    }
    int Seek(int32_t a_i32Offset, int a_iWhence) override {
        int32_t i32Base = a_iWhence == SEEK_FROM_START ? 0 : (a_iWhence == SEEK_FROM_CURRENT ? m_i32Position : m_i32Size);
        // An offset from the end counts backwards, so offset 28 in 128 bytes lands on 100. A
        // target equal to the size is accepted; one outside the range leaves the position
        // unchanged.
        int32_t i32Target = a_iWhence == SEEK_FROM_END ? i32Base - a_i32Offset : i32Base + a_i32Offset;
        if (i32Target < 0 || i32Target > m_i32Size) return 1;
        m_i32Position = i32Target;
        return 0;
    }
    bool IsEof() override { return m_i32Position >= m_i32Size; }
    int Flush() override { return 0; }
    int32_t Tell() override { return m_i32Position; }
    int32_t GetSize() override { return m_i32Size; }

    uint8_t m_aBytes[128];
    int32_t m_i32Size;
    int32_t m_i32Position = 0;
};

uint32_t WordAt(const uint8_t* a_p) {
    // The top byte is widened to unsigned before the shift, because a value such as 0x99 shifted
    // by 24 would reach the sign bit of an int.
    return a_p[0] | a_p[1] << 8 | a_p[2] << 16 | static_cast<uint32_t>(a_p[3]) << 24;
}

float FloatAt(const uint8_t* a_p) {
    uint32_t ui32 = WordAt(a_p);
    float f;
    std::memcpy(&f, &ui32, sizeof(f));
    return f;
}

CMatrix TiltedMatrix() {
    CMatrix m;
    m.SetIdentity();
    m.SetRotation(1, 0.4f);
    m.m_Pos = {1.5f, -2.25f, 1e6f};
    m.m_ui32Flags = 0x140;  // stale type bits: the write re-derives them
    // The three words differ from each other, so a swapped or dropped one shows up in the byte
    // checks.
    m.m_ui32Pad1 = 0x11223344;
    m.m_ui32Pad2 = 0x55667788;
    m.m_ui32Pad3 = 0x99AABBCC;
    return m;
}

TEST(MatrixStream, WritesSixtyFourLittleEndianBytesWithFreshFlags) {
    CMatrix m = TiltedMatrix();
    CByteStream stream(128);
    EXPECT_EQ(m.Write(&stream), 64);
    EXPECT_EQ(stream.Tell(), 64);
    // The write stores the refreshed flags in the matrix too: 0x140 gains the two row bits and
    // becomes 0x143.
    EXPECT_EQ(m.m_ui32Flags, 0x143u);

    const uint8_t* p = stream.m_aBytes;
    const CVector3* aRows[4] = {&m.m_Right, &m.m_Up, &m.m_At, &m.m_Pos};
    const uint32_t aWords[4] = {0x143, 0x11223344, 0x55667788, 0x99AABBCC};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(FloatAt(p + 16 * i), aRows[i]->x);
        EXPECT_EQ(FloatAt(p + 16 * i + 4), aRows[i]->y);
        EXPECT_EQ(FloatAt(p + 16 * i + 8), aRows[i]->z);
        EXPECT_EQ(WordAt(p + 16 * i + 12), aWords[i]);
    }
    EXPECT_EQ(p[0x0C], 0x43);  // least significant byte first
    EXPECT_EQ(p[64], 0xEE);
}

TEST(MatrixStream, ReadGivesBackWhatWasWritten) {
    CMatrix m = TiltedMatrix();
    CByteStream stream(128);
    ASSERT_EQ(m.Write(&stream), 64);
    ASSERT_EQ(stream.Seek(0, CKStream::SEEK_FROM_START), 0);
    CMatrix back;
    back.SetIdentity();
    ASSERT_TRUE(back.Read(&stream));
    EXPECT_EQ(std::memcmp(&back, &m, sizeof(CMatrix)), 0);
    EXPECT_FALSE(stream.HasReadError());
}

TEST(MatrixStream, ShortReadMarksTheStreamAndKeepsTheMatrix) {
    CMatrix m = TiltedMatrix();
    // Forty bytes end inside the third row, so a read that applied what it got would visibly
    // change right and up.
    CByteStream stream(40);
    ASSERT_EQ(m.Write(&stream), 40);  // the stream only had room for 40 bytes
    ASSERT_EQ(stream.Seek(0, CKStream::SEEK_FROM_START), 0);
    CMatrix back;
    back.SetIdentity();
    CMatrix before = back;
    EXPECT_FALSE(back.Read(&stream));
    EXPECT_TRUE(stream.HasReadError());
    EXPECT_EQ(std::memcmp(&back, &before, sizeof(CMatrix)), 0);
}
TEST(MatrixStream, RoundTripThroughAMemoryStream) {
    EnsureEngineHeap();
    CMatrix a = TiltedMatrix();
    CMatrix b;
    b.SetIdentity();
    // Scaled rows stay perpendicular but lose unit length, giving this matrix a different flags
    // word from the first.
    b.ScaleAxes(2, 3, 4);
    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(16, 32));

    CKMemoryStream writer;
    writer.SetAccess(CKStream::ACCESS_WRITE);
    ASSERT_TRUE(writer.Open(&buffer, 0, 0));
    EXPECT_EQ(a.Write(&writer), 64);
    EXPECT_EQ(b.Write(&writer), 64);
    writer.Close();
    EXPECT_EQ(buffer.GetSize(), 128u);

    CKMemoryStream reader;
    reader.SetAccess(CKStream::ACCESS_READ);
    ASSERT_TRUE(reader.Open(&buffer, 0, 0));
    CMatrix backA, backB, backC;
    ASSERT_TRUE(backA.Read(&reader));
    ASSERT_TRUE(backB.Read(&reader));
    EXPECT_EQ(std::memcmp(&backA, &a, sizeof(CMatrix)), 0);
    EXPECT_EQ(std::memcmp(&backB, &b, sizeof(CMatrix)), 0);
    EXPECT_EQ(backB.m_ui32Flags, CMatrix::kTypeOrthogonal);
    // Starting from known contents lets the comparison after the failed third read detect any
    // change.
    backC = backA;
    EXPECT_FALSE(backC.Read(&reader));  // nothing left
    EXPECT_TRUE(reader.HasReadError());
    EXPECT_EQ(std::memcmp(&backC, &backA, sizeof(CMatrix)), 0);
    reader.Close();
}
}  // namespace
