// Growable arrays, object pools read from level data, the bit helpers and query bindings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/io/CKStream.h"
#include "core/memory/CKArray.h"
#include "core/memory/CObjectPool.h"
#include "core/memory/CoreBits.h"
#include "PrivateEngineHeap.h"
#include "support/core/MapResolver.h"

namespace {

// ---------------------------------------------------------------- CKArray

class ArrayTest : public PrivateEngineHeap {
protected:
    // The small heap is what lets a test provoke a failed reservation, and having it private keeps
    // the block counts below exact.
    ArrayTest() : PrivateEngineHeap(16 * 1024) {}
};

struct Rec8 {
    uint32_t a, b;
};
struct Rec16 {
    uint32_t a, b, c, d;
};

TEST_F(ArrayTest, ReserveZeroTakesTheDefaultCapacity) {
    // The second template argument is both the capacity taken for a request of 0 and the step by
    // which Append grows. Left out, it is 1, as records shows.
    CKArray<void*, 5> pointers;
    CKArray<void*, 10> moreDefault;
    CKArray<Rec8> records;
    ASSERT_EQ(pointers.Reserve(0), 1);
    ASSERT_EQ(moreDefault.Reserve(0), 1);
    ASSERT_EQ(records.Reserve(0), 1);
    EXPECT_EQ(pointers.Capacity(), 5u);
    EXPECT_EQ(CKMemoryPool::GetBlockSize(pointers.Data()), MemBlockSizeFor(5 * sizeof(void*)));
    EXPECT_EQ(moreDefault.Capacity(), 10u);
    EXPECT_EQ(records.Capacity(), 1u);
    EXPECT_EQ(pointers.Count(), 0u);
}

TEST_F(ArrayTest, ReserveKeepsTheElementsAndTheCount) {
    CKArray<Rec8> records;
    for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(records.Append({i, i * 10}), 1);
    ASSERT_EQ(records.Reserve(40), 1);
    EXPECT_EQ(records.Capacity(), 40u);
    ASSERT_EQ(records.Count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(records[i].b, i * 10);
    // Reserve can also shrink. Elements past the new capacity are dropped, so the count has to
    // come down with it or it would reach beyond the block.
    ASSERT_EQ(records.Reserve(2), 1);  // below the count: the count follows
    EXPECT_EQ(records.Count(), 2u);
}

TEST_F(ArrayTest, AppendGrowsByTheOwnersStep) {
    CKArray<void*, 5> pointers;
    CKArray<Rec8> records;
    std::vector<uint32_t> pointerCapacities, recordCapacities;
    for (uint32_t i = 0; i < 12; ++i) {
        pointers.Append(nullptr);
        records.Append({i, i});
        pointerCapacities.push_back(pointers.Capacity());
        recordCapacities.push_back(records.Capacity());
    }
    // A full array grows by its fixed step: with 5, the sixth and eleventh appends reserve again.
    // With a step of 1 each append reserves, so long arrays should call Reserve first.
    EXPECT_EQ(pointerCapacities, (std::vector<uint32_t>{5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15, 15}));
    EXPECT_EQ(recordCapacities, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(ArrayTest, SetCountReservesOneMoreWhenShort) {
    CKArray<Rec16> records;
    ASSERT_EQ(records.SetCount(4), 1);
    EXPECT_EQ(records.Count(), 4u);
    // When the capacity is short, one more than the requested count is reserved: 4 + 1 = 5. A
    // smaller count later keeps the block as it is.
    EXPECT_EQ(records.Capacity(), 5u);
    ASSERT_EQ(records.SetCount(5), 1);  // fits: no reservation
    EXPECT_EQ(records.Capacity(), 5u);
    ASSERT_EQ(records.SetCount(2), 1);
    EXPECT_EQ(records.Capacity(), 5u);
    // 0xFFFFFFFF + 1 wraps to 0, and a reservation of 0 means the default capacity. Without the
    // refusal the count would be huge over a tiny block.
    EXPECT_EQ(records.SetCount(0xFFFFFFFFu), 0);  // count + 1 wraps: refused
    EXPECT_EQ(records.Count(), 2u);
}

TEST_F(ArrayTest, AllocateMakesTheFirstBlock) {
    CKArray<Rec16> records;
    ASSERT_EQ(records.Allocate(0), 1);
    EXPECT_EQ(records.Capacity(), 1u);
    EXPECT_EQ(CKMemoryPool::GetBlockSize(records.Data()), sizeof(Rec16));
    ASSERT_EQ(records.Allocate(6), 1);
    EXPECT_EQ(records.Capacity(), 6u);
    // The second Allocate took a new size, yet one block is in use: the first was given back, not
    // leaked.
    EXPECT_EQ(Heap().GetBlocksInUse(), 1u);
}

TEST_F(ArrayTest, AFailedReservationKeepsTheArray) {
    CKArray<Rec8> records;
    ASSERT_EQ(records.Append({7, 8}), 1);
    void* pData = records.Data();
    // 1 << 20 records of 8 bytes need 8 MiB from a 16 KiB heap, so this must fail. The old block
    // may only be released once the new one exists.
    EXPECT_EQ(records.Reserve(1 << 20), 0);
    EXPECT_EQ(records.Data(), pData);
    EXPECT_EQ(records.Capacity(), 1u);
    EXPECT_EQ(records[0].b, 8u);
}

TEST_F(ArrayTest, RemoveAtMovesTheLastElementIn) {
    CKArray<void*, 5> pointers;
    int a, b, c, d;
    for (void* p : {static_cast<void*>(&a), static_cast<void*>(&b), static_cast<void*>(&c), static_cast<void*>(&d)})
        pointers.Append(p);
    // The last element fills the gap, which avoids shifting but changes the order: a, b, c, d
    // becomes a, d, c. A loop that removes as it walks has to look at the same index again.
    pointers.RemoveAt(1);
    EXPECT_EQ(std::vector<void*>(pointers.begin(), pointers.end()), (std::vector<void*>{&a, &d, &c}));
}

TEST_F(ArrayTest, StorageGoesBackToTheHeap) {
    {
        // The inner scope ends the array's life, so the count after it shows what the destructor
        // gives back.
        CKArray<Rec8> records;
        records.SetCount(10);
        EXPECT_EQ(Heap().GetBlocksInUse(), 1u);
    }
    EXPECT_EQ(Heap().GetBlocksInUse(), 0u);

    CKArray<Rec8> owned;
    owned.SetCount(3);
    FreeArrayStorage(owned);
    EXPECT_EQ(Heap().GetBlocksInUse(), 0u);
    // The block is gone, but count and capacity still read as before (3, and 3 + 1 reserved). They
    // do not tell whether there is storage; FreePtrArray below resets its pointer and count
    // instead.
    EXPECT_EQ(owned.Count(), 3u);
    EXPECT_EQ(owned.Capacity(), 4u);

    CKArray<void*, 5> pointers;
    pointers.Append(nullptr);
    FreePtrArray(pointers);
    EXPECT_EQ(Heap().GetBlocksInUse(), 0u);
    EXPECT_EQ(pointers.Data(), nullptr);
    EXPECT_EQ(pointers.Count(), 0u);
}

TEST(PtrArrayRecordTest, GetPtrAtReadsTheItems) {
    int a, b;
    void* items[] = {&a, &b};
    // The record only points at the local array and takes nothing from the engine heap, so this
    // test needs no heap fixture.
    CKPtrArrayRecord record{0, items, 2};
    EXPECT_EQ(GetPtrAt(&record, 0), &a);
    EXPECT_EQ(GetPtrAt(&record, 1), &b);
}

// ---------------------------------------------------------------- CObjectPool

// Answers each reference word as a pointer of that value: the pool only compares and
// hands out what it holds, so any distinct values stand for its objects.
class WordResolver : public testdata::MapResolver {
public:
    int32_t ReadObjectRef(CKStream* a_pStream, CKObject** a_ppOut) override {
        *a_ppOut = reinterpret_cast<CKObject*>(uintptr_t{a_pStream->ReadU32()});
        return 4;
    }
};

// A stream over bytes in memory whose references read as their words.
class RawByteStream : public CKStream {
public:
    explicit RawByteStream(std::vector<uint8_t> a_Bytes) : m_Bytes(std::move(a_Bytes)) {
        // The stream refers to a resolver that is its own member, so the two live equally long.
        SetReferenceResolver(&m_Resolver);
    }
    bool Open(const void*, int, int) override { return true; }
    int Close() override { return 0; }
    int32_t Read(void* a_pBuffer, int32_t a_i32Count) override {
        // A negative count reads nothing, and a request past the end is cut to what is left:
        // asking for 4 with 3 bytes remaining gives 3.
        size_t n = std::min<size_t>(a_i32Count < 0 ? 0 : a_i32Count, m_Bytes.size() - m_Position);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n) std::memcpy(a_pBuffer, m_Bytes.data() + m_Position, n);
        m_Position += n;
        return static_cast<int32_t>(n);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int Seek(int32_t a_i32Offset, int a_iWhence) override {
        int64_t base = a_iWhence == SEEK_FROM_START ? 0 : a_iWhence == SEEK_FROM_CURRENT ? int64_t(m_Position) : int64_t(m_Bytes.size());
        // From the end the offset counts backwards: 4 in a stream of 20 bytes leads to 16. The sum
        // is done in 64 bits so that it cannot overflow before the range check.
        int64_t position = a_iWhence == SEEK_FROM_END ? base - a_i32Offset : base + a_i32Offset;
        // A refused seek leaves the position where it was. The position just past the last byte is
        // allowed.
        if (position < 0 || position > int64_t(m_Bytes.size())) return -1;
        m_Position = static_cast<size_t>(position);
        return 0;
    }
    bool IsEof() override { return m_Position >= m_Bytes.size(); }
    int Flush() override { return 0; }
    int32_t Tell() override { return static_cast<int32_t>(m_Position); }
    int32_t GetSize() override { return static_cast<int32_t>(m_Bytes.size()); }

private:
    WordResolver m_Resolver;
    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
};

std::vector<uint8_t> Words(std::initializer_list<uint32_t> a_Words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : a_Words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

CKObject* Ref(uintptr_t a_Word) { return reinterpret_cast<CKObject*>(a_Word); }

class ObjectPoolTest : public PrivateEngineHeap {};

TEST_F(ObjectPoolTest, LoadedItemsAreAllFreeAndComeOutFromTheTop) {
    CObjectPool pool;
    // The stream holds the count, then the owner's reference, then one reference per item.
    RawByteStream stream(Words({3, 0x99, 11, 22, 33}));
    ASSERT_EQ(pool.Load(&stream, 0), 1);
    EXPECT_EQ(pool.m_ui32Count, 3u);
    // The top is the number of free items: those below it are free, those from it upwards are
    // handed out. Acquire lowers it and returns the item there, so the last loaded comes first.
    EXPECT_EQ(pool.m_ui32Top, 3u);
    EXPECT_EQ(pool.m_pOwner, Ref(0x99));
    EXPECT_EQ(pool.Acquire(), Ref(33));
    EXPECT_EQ(pool.Acquire(), Ref(22));
    EXPECT_EQ(pool.Acquire(), Ref(11));
    EXPECT_EQ(pool.Acquire(), nullptr);
    // Release answers the new number of free items, here 1.
    EXPECT_EQ(pool.Release(Ref(22)), 1u);
    EXPECT_EQ(pool.Acquire(), Ref(22));
}

TEST_F(ObjectPoolTest, ReleaseSwapsTheObjectToTheTop) {
    CObjectPool pool;
    RawByteStream stream(Words({4, 0, 1, 2, 3, 4}));
    ASSERT_EQ(pool.Load(&stream, 0), 1);
    // Empties the pool without changing the array: the items stay 1, 2, 3, 4 and only the top
    // drops to 0.
    for (int i = 0; i < 4; ++i) pool.Acquire();
    EXPECT_EQ(pool.Release(Ref(3)), 1u);  // found at index 2, swapped with index 0
    // Raising the top again would mark another object as free while it is still in use, so a
    // second release must change nothing.
    EXPECT_EQ(pool.Release(Ref(3)), 1u);  // free already: nothing changes
    EXPECT_EQ(pool.Release(Ref(77)), 1u);  // not in the pool
    EXPECT_EQ(pool.Release(Ref(4)), 2u);
    std::vector<CKObject*> items(pool.m_ppItems, pool.m_ppItems + 4);
    // Releasing 3 swaps indexes 0 and 2, giving 3, 2, 1, 4 with top 1. Releasing 4 then swaps
    // indexes 1 and 3, giving 3, 4, 1, 2 with top 2. The swap keeps the free items together at the
    // front.
    EXPECT_EQ(items, (std::vector<CKObject*>{Ref(3), Ref(4), Ref(1), Ref(2)}));
    EXPECT_EQ(pool.Acquire(), Ref(4));
    EXPECT_EQ(pool.Acquire(), Ref(3));
}

TEST_F(ObjectPoolTest, OnlyLevelDataIsRead) {
    CObjectPool pool;
    RawByteStream stream(Words({2, 0, 5, 6}));
    // Any other kind of data counts as success, but the stream does not move and the pool stays
    // empty.
    EXPECT_EQ(pool.Load(&stream, 1), 1);
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_EQ(pool.m_ui32Count, 0u);
}

TEST_F(ObjectPoolTest, CountsBeyondTheStreamAreRefusedBeforeAllocating) {
    CObjectPool pool;
    // A good load comes first so that the first bad one finds an array in place, which it has to
    // free as well.
    RawByteStream good(Words({1, 0, 5}));
    ASSERT_EQ(pool.Load(&good, 0), 1);
    // The first count times 4 bytes is 2^32, which wraps to 0 in 32 bits and would slip past a
    // size check done there. The second asks for 3 items where 2 follow, and the third ends before
    // the owner.
    const std::vector<uint32_t> badCounts[] = {{0x40000000u, 0, 1, 2}, {3, 0, 1, 2}, {7}};
    for (const std::vector<uint32_t>& words : badCounts) {
        SCOPED_TRACE(words[0]);
        std::vector<uint8_t> bytes;
        for (uint32_t w : words) {
            std::vector<uint8_t> one = Words({w});
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        RawByteStream stream(bytes);
        EXPECT_EQ(pool.Load(&stream, 0), 0);
        EXPECT_TRUE(stream.HasReadError());
        EXPECT_EQ(pool.m_ppItems, nullptr);
        EXPECT_EQ(pool.m_ui32Count, 0u);
        EXPECT_EQ(pool.Acquire(), nullptr);
        EXPECT_EQ(Heap().GetBlocksInUse(), 0u);
    }
}

TEST_F(ObjectPoolTest, AnEmptyPoolHasNoItems) {
    CObjectPool pool;
    RawByteStream stream(Words({0, 0x42}));
    ASSERT_EQ(pool.Load(&stream, 0), 1);
    EXPECT_EQ(pool.m_ppItems, nullptr);
    // The owner is read even when no items follow, and Acquire and Release have to cope with the
    // null array.
    EXPECT_EQ(pool.m_pOwner, Ref(0x42));
    EXPECT_EQ(pool.Acquire(), nullptr);
    EXPECT_EQ(pool.Release(Ref(1)), 0u);
}

// ---------------------------------------------------------------- bits

TEST(CoreBitsTest, SetFlagBitClearsThenSets) {
    struct Case {
        uint32_t m_ui32Word, m_ui32Bit;
        uint8_t m_ui8Value;
        uint32_t m_ui32Expected;
    };
    // Setting a bit that is already set, as in 0x10 with bit 4, must leave the word alone; adding
    // the bit would carry into the next one. Bits 0 and 31 cover both ends, and 0xF0 without bit 5
    // is 0xD0.
    const Case cases[] = {{0, 0, 1, 1},          {1, 0, 0, 0},
                          {0xFFFFFFFF, 31, 0, 0x7FFFFFFF}, {0x10, 4, 1, 0x10},
                          {0, 31, 1, 0x80000000}, {0xF0, 5, 0, 0xD0}};
    for (const Case& c : cases) {
        uint32_t ui32Word = c.m_ui32Word;
        EXPECT_EQ(SetFlagBit(&ui32Word, c.m_ui32Bit, c.m_ui8Value), &ui32Word);
        EXPECT_EQ(ui32Word, c.m_ui32Expected) << c.m_ui32Word << " bit " << c.m_ui32Bit;
    }
}

TEST(CoreBitsTest, SetBitInByteTouchesOneBit) {
    uint8_t ui8 = 0xA5;
    // The arguments are bit, then value. 0xA5 is 1010 0101: setting bit 1 gives 0xA7, clearing bit
    // 7 gives 0x27, and setting bit 0 again changes nothing.
    EXPECT_EQ(SetBitInByte(&ui8, 1, 1), &ui8);
    EXPECT_EQ(ui8, 0xA7);
    SetBitInByte(&ui8, 7, 0);
    EXPECT_EQ(ui8, 0x27);
    SetBitInByte(&ui8, 0, 1);
    EXPECT_EQ(ui8, 0x27);
}

class DeleteTrivialTest : public PrivateEngineHeap {};

TEST_F(DeleteTrivialTest, FreesOnlyWithBitZero) {
    void* p = MemAlloc(24);
    // Only bit 0 of the flags asks for the memory to be freed; 2 has it clear, so the block stays.
    EXPECT_EQ(DeleteTrivial(p, 2), p);
    EXPECT_EQ(Heap().GetBlocksInUse(), 1u);
    // The address comes back even after the block is freed. It may be compared, as here, but no
    // longer read through.
    EXPECT_EQ(DeleteTrivial(p, 1), p);
    EXPECT_EQ(Heap().GetBlocksInUse(), 0u);
}

}  // namespace
