// Shader keys as the cache stores them, their hash buckets, the two match rules and the
// key tables.
#include <gtest/gtest.h>

#include <initializer_list>

#include "graphics/shaders/CShaderHashTable.h"
#include "graphics/shaders/CShaderKey.h"
#include "graphics/shaders/ShaderTestSupport.h"
#include "writers/graphics/ShaderCacheBytes.h"

using shadertest::Key;
using shadertest::Reader;
using testdata::ByteWriter;

namespace {

// Checks shader keys along the path they take in the cache. A key is read from a stream as a type
// and eleven flag bytes, the table turns it into one of 37 buckets, and a look-up walks that
// bucket alone. Insert goes by full equality, while Find goes by the looser match rule it is
// handed, so the tests treat the two separately. A compatible key that hashes to another bucket is
// not found.
TEST(ShaderKey, ReadsTheTypeAndTheFlagsInStreamOrder) {
    // Stream byte i holds flag kOrder[i]: setting one byte at a time shows where each goes.
    const uint32_t kOrder[11] = {0, 1, 2, 4, 3, 6, 5, 9, 10, 7, 8};
    for (uint32_t i = 0; i < 11; ++i) {
        ByteWriter bytes;
        bytes.I32(-2);
        for (uint32_t j = 0; j < 11; ++j) bytes.U8(j == i ? 0x80 : 0);
        Reader stream(bytes.bytes);
        CShaderKey key;
        ASSERT_TRUE(key.Read(stream.Get()));
        EXPECT_EQ(key.m_i32Type, -2);
        for (uint32_t f = 0; f < 11; ++f) EXPECT_EQ(key.Flag(f), f == kOrder[i]) << "byte " << i << " flag " << f;
        EXPECT_EQ(key, Key(-2, {kOrder[i]})) << "any byte but 0 is a set flag";
    }
    // A whole key takes 15 bytes, 4 for the type and 11 for the flags. With 14 the type and ten
    // flags are there, so Read must not store anything before the last byte has arrived.
    Reader shortStream(std::vector<uint8_t>(14, 1));
    CShaderKey key(7);
    EXPECT_FALSE(key.Read(shortStream.Get()));
    EXPECT_EQ(key, Key(7)) << "a short key leaves the key as it was";
}

// Some flags cut the type down to certain bits before the remainder by 37 is taken. With flag 7
// type 0x1FF keeps 0x100, so 256 % 37 gives bucket 34 where the whole type, 511, would give 30.
// Type 5 loses all its bits to flag 4 and ends in bucket 0.
TEST(ShaderKey, FlagsMaskTheTypeIntoItsBucket) {
    struct Case {
        CShaderKey m_Key;
        uint32_t m_ui32Bucket;
    } aCases[] = {
        {Key(5, {4}), 0},
        {Key(5), 5},
        {Key(40), 3},
        {Key(5, {1, 5, 6, 9}), 0},             // flag 1 masks; 5, 6 and 9 do not
        {Key(5, {5, 6, 9}), 5},
        {Key(0x10000005, {2}), 0x10000000u % 37},
        {Key(0x01000005, {0, 4}), 0},          // two masks: nothing is left
        {Key(0x00100040, {3}), 0x00100000u % 37},
        {Key(0x00010040, {8}), 0x00010000u % 37},
        {Key(0x1040, {10}), 0x1000u % 37},
        {Key(0x1FF, {7}), 0x100u % 37},
        {Key(-1), 0xFFFFFFFFu % 37},           // the hash is unsigned
    };
    // The table is kept from case to case: three keys land in bucket 0, so the check on the
    // chain's front also runs on a bucket that already has entries.
    CShaderHashTable<int> table;
    for (const Case& c : aCases) {
        EXPECT_EQ(table.BucketOf(c.m_Key), c.m_ui32Bucket) << c.m_Key.m_i32Type;
        ASSERT_TRUE(table.Insert(c.m_Key, 1));
        EXPECT_EQ(table.GetBucket(c.m_ui32Bucket)->m_Key, c.m_Key) << "new entries go on the front of the chain";
    }
    EXPECT_EQ(table.GetCount(), std::size(aCases));
}

TEST(ShaderKey, AnEqualKeyReplacesTheValueAndAnyOtherFlagAddsAnEntry) {
    CShaderHashTable<int> table;
    ASSERT_TRUE(table.Insert(Key(3, {4}), 1));
    ASSERT_TRUE(table.Insert(Key(3, {4}), 2));
    EXPECT_EQ(table.GetCount(), 1u);
    EXPECT_EQ(table.GetBucket(0)->m_Value, 2);
    ASSERT_TRUE(table.Insert(Key(3, {4, 1}), 3));  // flag 1: never matched, but not equal
    EXPECT_EQ(table.GetCount(), 2u);
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.GetBucket(0), nullptr);
}

// Flag 4 must agree in both keys, and only when it is set are the types compared, with 0 accepted
// for some others. The pixel rule looks at the probe's type for flag 10 and ignores the flag for
// type 2, so it is not symmetric: probe 2 matches stored 10 with the flag, but probe 10 does not
// match stored 2 with it.
TEST(ShaderKey, MatchRulesCompareWhatEachStageDependsOn) {
    struct Case {
        const char* m_szWhat;
        CShaderKey m_Probe, m_Stored;
        bool m_bVertex, m_bPixel;
    } aCases[] = {
        {"same key", Key(7, {0, 4}), Key(7, {0, 4}), true, true},
        {"flag 4 differs", Key(7, {4}), Key(7), false, false},
        {"flag 4 clear: types not compared", Key(3), Key(12), true, true},
        {"3 with 0 under flag 4", Key(3, {4}), Key(0, {4}), true, true},
        {"0 with 3 under flag 4", Key(0, {4}), Key(3, {4}), true, true},
        {"4 with 0: pixel only", Key(4, {4}), Key(0, {4}), false, true},
        {"7 with 0: vertex only", Key(7, {4}), Key(0, {4}), true, false},
        {"3 with 1: neither is 0", Key(3, {4}), Key(1, {4}), false, false},
        {"flags 1, 2, 6 never compared", Key(2), Key(2, {1, 2, 6}), true, true},
        {"flag 7: vertex", Key(2, {7}), Key(2), false, true},
        {"flag 3: vertex", Key(2, {3}), Key(2), false, true},
        {"flag 8: vertex", Key(2, {8}), Key(2), false, true},
        {"flag 9: pixel", Key(2, {9}), Key(2), true, false},
        {"flag 5: pixel", Key(2, {5}), Key(2), true, false},
        {"flag 0: both", Key(2, {0}), Key(2), false, false},
        {"flag 10, probe type 2", Key(2), Key(2, {10}), false, true},
        {"flag 10, probe type 10", Key(10), Key(10, {10}), false, false},
        {"flag 10, probe type 11", Key(11, {10}), Key(11), false, false},
        {"flag 10, probe 2, stored 10", Key(2), Key(10, {10}), false, true},
        {"flag 10, probe 10, stored 2", Key(10), Key(2, {10}), false, false},
    };
    for (const Case& c : aCases) {
        EXPECT_EQ(c.m_Probe.MatchesVertex(c.m_Stored), c.m_bVertex) << c.m_szWhat;
        EXPECT_EQ(c.m_Probe.MatchesPixel(c.m_Stored), c.m_bPixel) << c.m_szWhat;
    }
}

TEST(ShaderKey, ALookUpFindsACompatibleKeyOfAnotherTypeInTheProbesBucket) {
    CShaderHashTable<int> table;
    ASSERT_TRUE(table.Insert(Key(0, {4}), 1));
    ASSERT_TRUE(table.Insert(Key(8), 2));
    const auto* pFound = table.Find(Key(3, {4}), &CShaderKey::MatchesVertex);
    ASSERT_NE(pFound, nullptr);
    EXPECT_EQ(pFound->m_Value, 1);
    EXPECT_EQ(table.Find(Key(3, {4}), &CShaderKey::MatchesPixel)->m_Value, 1);
    // Type 4 is masked to bucket 0 as well and so meets the type-0 entry, but the vertex rule
    // tells 4 from 0.
    EXPECT_EQ(table.Find(Key(4, {4}), &CShaderKey::MatchesVertex), nullptr);
    // Type 8 without flags sits in bucket 8; type 45 would match it but looks in bucket 8 too.
    EXPECT_EQ(table.Find(Key(45), &CShaderKey::MatchesVertex)->m_Value, 2);
    // The rule itself would accept the type-8 key, as neither has flag 4; type 9 simply hashes
    // elsewhere.
    EXPECT_EQ(table.Find(Key(9), &CShaderKey::MatchesVertex), nullptr) << "bucket 9 is empty";
}

}  // namespace
