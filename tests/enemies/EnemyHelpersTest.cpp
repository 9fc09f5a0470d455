// The enemies' shared helpers: the unset test of a seven-bit index, the search in a
// four-entry pointer array and the uniform scaling of a matrix's axes.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/math/CMatrix.h"
#include "enemies/EnemyHelpers.h"

namespace enemyhelperstest {

TEST(IsNoneId7, OnlyAllSevenLowBitsSetMeanUnset) {
    struct Case {
        uint8_t value;
        bool none;
    };
    for (const Case& c : {Case{0x7F, true}, Case{0xFF, true}, Case{0x7E, false}, Case{0x80, false},
                          Case{0x00, false}, Case{0x3F, false}}) {
        const uint8_t ui8Value = c.value;
        EXPECT_EQ(IsNoneId7(&ui8Value), c.none) << int(c.value);
    }
}

TEST(PtrArray4, FindsTheFirstMatchAndWritesItsIndex) {
    int a = 0, b = 0, c = 0, d = 0, other = 0;
    CKPtrArray4 array{{&a, &b, &c, &d}, 4};
    uint32_t ui32Index = 99;
    EXPECT_TRUE(array.Find(&d, &ui32Index));
    EXPECT_EQ(ui32Index, 3u);
    EXPECT_TRUE(array.Find(&a, &ui32Index));
    EXPECT_EQ(ui32Index, 0u);
    // No index wanted: still found.
    EXPECT_TRUE(array.Find(&b, nullptr));
    ui32Index = 99;
    EXPECT_FALSE(array.Find(&other, &ui32Index));
    EXPECT_EQ(ui32Index, 99u) << "nothing written without a match";
    // A twice-listed pointer answers its first entry.
    CKPtrArray4 twice{{&b, &a, &a, nullptr}, 3};
    EXPECT_TRUE(twice.Find(&a, &ui32Index));
    EXPECT_EQ(ui32Index, 1u);
    // Entries past the count are not read.
    CKPtrArray4 two{{&a, &b, &c, &d}, 2};
    EXPECT_FALSE(two.Find(&c, &ui32Index));
}

TEST(PtrArray4, ACountOfZeroFindsNothingAndAHugeCountStaysInside) {
    int a = 0;
    CKPtrArray4 empty{{&a, &a, &a, &a}, 0};
    uint32_t ui32Index = 7;
    EXPECT_FALSE(empty.Find(&a, &ui32Index));
    EXPECT_EQ(ui32Index, 7u);
    EXPECT_FALSE(empty.Find(nullptr, &ui32Index)) << "a null item does not match unread entries";
    int b = 0;
    CKPtrArray4 lying{{&a, &a, &a, &a}, 0xFFFFFFFFu};
    EXPECT_FALSE(lying.Find(&b, &ui32Index));
    EXPECT_TRUE(lying.Find(&a, &ui32Index));
    EXPECT_EQ(ui32Index, 0u);
}

TEST(ScaleMatrixAxes, ScalesTheThreeAxesKeepsThePositionAndClearsTheTwoBits) {
    CMatrix matrix;
    matrix.SetIdentity();
    matrix.m_Right = {1, 2, 3};
    matrix.m_Up = {4, 5, 6};
    matrix.m_At = {7, 8, 9};
    matrix.m_Pos = {10, 11, 12};
    matrix.m_ui32Flags = 0x20003 | 0x100;
    ScaleMatrixAxes(&matrix, 0.5f);
    EXPECT_EQ(matrix.m_Right.x, 0.5f);
    EXPECT_EQ(matrix.m_Right.z, 1.5f);
    EXPECT_EQ(matrix.m_Up.y, 2.5f);
    EXPECT_EQ(matrix.m_At.x, 3.5f);
    EXPECT_EQ(matrix.m_At.z, 4.5f);
    EXPECT_EQ(matrix.m_Pos.x, 10.0f);
    EXPECT_EQ(matrix.m_Pos.z, 12.0f);
    EXPECT_EQ(matrix.m_ui32Flags, 0x102u) << "bits 0x1 and 0x20000 cleared, the others kept";

    // By 1 the axes stay but the bits are cleared all the same.
    CMatrix identity;
    identity.SetIdentity();
    const uint32_t ui32Before = identity.m_ui32Flags;
    ASSERT_NE(ui32Before & 0x20001u, 0u);
    ScaleMatrixAxes(&identity, 1.0f);
    EXPECT_EQ(identity.m_Right.x, 1.0f);
    EXPECT_EQ(identity.m_Up.y, 1.0f);
    EXPECT_EQ(identity.m_At.z, 1.0f);
    EXPECT_EQ(identity.m_ui32Flags, ui32Before & ~0x20001u);
}

}  // namespace enemyhelperstest
