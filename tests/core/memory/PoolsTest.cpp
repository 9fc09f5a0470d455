// Block pools and the pooled lists built on them: which item a take hands out, how
// chunks are added and given back, and what each list operation leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/memory/CBlockPool.h"
#include "core/memory/CKPooledList.h"
#include "core/memory/CKPooledNodeList.h"
#include "core/memory/CPtrList.h"
#include "PrivateEngineHeap.h"

namespace {

// Exercises the block pools through their public fields, then runs three pooled list types through
// one typed suite. The fixtures rest on a private heap whose pools start without chunks, so a
// pool's first Take has to allocate and block counts can be compared with exact numbers. Chunks
// and free items are both chained through their first word, which lets the tests follow either
// chain as plain void pointers. List nodes are pool items: the list tests look at the pool's free
// head and chunk list to see where nodes come from and go, and a list must be cleared before the
// fixture frees the pools.
class BlockPoolTest : public PrivateEngineHeap {};

// The nominal size is the key given to GetBlockPool; the items behind it are twice as large, so
// the row {16, 128} stands for 128 items of 32 bytes.
struct PoolRow {
    uint32_t m_ui32Nominal;
    uint32_t m_ui32ItemsPerChunk;
};
// Ten rows, sized by kBlockPoolCount: a larger count would leave zero rows at the end, and the
// item-size check would then compare a real pool with 0.
constexpr PoolRow kTable[kBlockPoolCount] = {{4, 2047},  {8, 1024},  {12, 512}, {16, 128}, {20, 512},
                                             {24, 512}, {28, 512}, {32, 512}, {40, 128}, {44, 8}};

// Every pool of the table: one chunk of items x item size plus the link, items of twice
// the nominal size, the lowest handed out first.
TEST_F(BlockPoolTest, FirstTakeAllocatesOneChunkAndGivesItsLowestItem) {
    for (const PoolRow& row : kTable) {
        SCOPED_TRACE(row.m_ui32Nominal);
        CBlockPool& pool = GetBlockPool(row.m_ui32Nominal);
        ASSERT_EQ(pool.m_ui32ItemSize, 2 * row.m_ui32Nominal);
        ASSERT_EQ(pool.m_ui32ItemsPerChunk, row.m_ui32ItemsPerChunk);
        // Read anew for each row, because the chunks of earlier rows stay allocated until
        // TearDown.
        uint32_t ui32Blocks = Heap().GetBlocksInUse();

        auto* pFirst = static_cast<uint8_t*>(pool.Take());
        ASSERT_NE(pFirst, nullptr);
        EXPECT_EQ(Heap().GetBlocksInUse(), ui32Blocks + 1);
        auto* pChunk = static_cast<uint8_t*>(pool.m_pChunkList);
        // With 8-byte pointers the row {16, 128} asks for 128 * 32 + 8 = 4104 bytes;
        // MemBlockSizeFor turns such a request into the block size the heap reports.
        EXPECT_EQ(CKMemoryPool::GetBlockSize(pChunk),
                  MemBlockSizeFor(row.m_ui32ItemsPerChunk * 2 * row.m_ui32Nominal + sizeof(void*)));
        // The link to the next chunk fills the first word, so the items begin one pointer further
        // on.
        EXPECT_EQ(pFirst, pChunk + sizeof(void*));
        EXPECT_EQ(pool.Take(), pFirst + 2 * row.m_ui32Nominal);
        EXPECT_EQ(Heap().GetBlocksInUse(), ui32Blocks + 1);
    }
}

TEST_F(BlockPoolTest, FreedItemsComeBackLastInFirstOut) {
    CBlockPool& pool = GetBlockPool(16);
    // Three neighbours of 32 bytes: b lies 32 bytes above a, and c 64 bytes above it.
    void* a = pool.Take();
    void* b = pool.Take();
    void* c = pool.Take();
    pool.Free(a);
    EXPECT_EQ(pool.Take(), a);
    // The order matters: a is freed after c, so it lies on top and is taken first.
    pool.Free(c);
    pool.Free(a);
    EXPECT_EQ(pool.Take(), a);
    EXPECT_EQ(pool.Take(), c);
    EXPECT_EQ(pool.Take(), static_cast<uint8_t*>(b) + 2 * 32);  // then the untouched items
}

TEST_F(BlockPoolTest, AnEmptyFreeListAddsAChunkInFrontOfTheOthers) {
    CBlockPool& pool = GetBlockPool(44);  // 8 items per chunk
    std::vector<void*> items;
    // Uses up the first chunk exactly, so that the free list is empty but no second chunk exists
    // yet.
    for (int i = 0; i < 8; ++i) items.push_back(pool.Take());
    void* pFirstChunk = pool.m_pChunkList;
    EXPECT_EQ(pool.m_pFreeHead, nullptr);
    void* pNinth = pool.Take();
    ASSERT_NE(pool.m_pChunkList, pFirstChunk);
    // The first word of the new chunk links to the older one; FreeAll needs this chain to reach
    // both.
    EXPECT_EQ(*static_cast<void**>(pool.m_pChunkList), pFirstChunk);
    EXPECT_EQ(pNinth, static_cast<uint8_t*>(pool.m_pChunkList) + sizeof(void*));
    EXPECT_EQ(Heap().GetBlocksInUse(), 2u);
}

TEST_F(BlockPoolTest, FreeAllGivesEveryChunkBack) {
    CBlockPool& pool = GetBlockPool(44);
    // 20 items at 8 per chunk take three chunks: 8 + 8 + 4. None is freed singly, since FreeAll
    // releases whole chunks whether or not their items came back.
    for (int i = 0; i < 20; ++i) pool.Take();
    EXPECT_EQ(Heap().GetBlocksInUse(), 3u);
    pool.FreeAll();
    EXPECT_EQ(Heap().GetBlocksInUse(), 0u);
    EXPECT_EQ(pool.m_pChunkList, nullptr);
    EXPECT_EQ(pool.m_pFreeHead, nullptr);
    // The sizes survive FreeAll (2 * 44 = 88); without them the pool could not cut a new chunk
    // into items.
    EXPECT_EQ(pool.m_ui32ItemSize, 88u);
    EXPECT_NE(pool.Take(), nullptr);  // and it refills again
}

TEST_F(BlockPoolTest, InitKeepsPoolsInUseAndFreeEmptiesAll) {
    void* pItem = GetBlockPool(8).Take();
    InitBlockPools();
    // One 16-byte item further in the same chunk. Had the second InitBlockPools reset the lists,
    // this take would have come from a new chunk.
    EXPECT_EQ(GetBlockPool(8).Take(), static_cast<uint8_t*>(pItem) + 16);
    EXPECT_EQ(GetBlockPool(24).m_ui32ItemSize, 48u);
    FreeBlockPools();
    EXPECT_EQ(Heap().GetBlocksInUse(), 0u);
    for (const PoolRow& row : kTable) EXPECT_EQ(GetBlockPool(row.m_ui32Nominal).m_pChunkList, nullptr);
}

// The streaming thread takes and gives back items while the main thread does: no item is
// handed to two holders at once, and none is lost.
TEST_F(BlockPoolTest, TwoThreadsTakingAndGivingBackShareNoItem) {
    CBlockPool& pool = GetBlockPool(16);
    constexpr int kRounds = 100000;
    // Two threads holding 24 items each need at most 48 at once, so the 128 items of one chunk are
    // enough and both keep working on the same free list.
    constexpr int kHeld = 24;
    std::atomic<int> iClashes{0};
    std::atomic<int> iReady{0};
    // The tag names the holder. Slots run from 0 to 23, so the marks 0x10000 + slot and 0x20000 +
    // slot can't coincide between the threads.
    auto churn = [&](uintptr_t a_Tag) {
        // Both start together, so that their takes and give-backs overlap.
        ++iReady;
        while (iReady.load() < 2) std::this_thread::yield();
        void* apHeld[kHeld] = {};
        auto giveBack = [&](int a_iSlot) {
            uintptr_t aWords[2];
            // Must be read before Free, which reuses the first word of the item as its free-list
            // link.
            std::memcpy(aWords, apHeld[a_iSlot], sizeof(aWords));
            // Both words still say whose item it is: nobody else held it meanwhile.
            if (aWords[0] != a_Tag + a_iSlot || aWords[1] != a_Tag + a_iSlot) ++iClashes;
            pool.Free(apHeld[a_iSlot]);
            // A null slot counts as empty, so neither the next round nor the final sweep gives the
            // item back twice.
            apHeld[a_iSlot] = nullptr;
        };
        for (int i = 0; i < kRounds; ++i) {
            // The slots form a ring: round 24 gives back what round 0 took, so each item is held
            // for 24 rounds while the other thread works.
            int iSlot = i % kHeld;
            if (apHeld[iSlot]) giveBack(iSlot);
            apHeld[iSlot] = pool.Take();
            // A failed take counts as a clash too, and the slot stays null; writing the marks
            // would go through a null pointer.
            if (!apHeld[iSlot]) {
                ++iClashes;
                continue;
            }
            uintptr_t aWords[2] = {a_Tag + iSlot, a_Tag + iSlot};
            std::memcpy(apHeld[iSlot], aWords, sizeof(aWords));
        }
        // Empties the slots still held after the last round; otherwise the count of free items
        // below would fall short.
        for (int iSlot = 0; iSlot < kHeld; ++iSlot)
            if (apHeld[iSlot]) giveBack(iSlot);
    };
    std::thread worker(churn, uintptr_t{0x20000});
    churn(0x10000);
    // The pool's lists are walked below without any locking, so the worker must have finished.
    worker.join();
    EXPECT_EQ(iClashes, 0);

    // Every item of every chunk is free again, each once.
    size_t chunks = 0, freeItems = 0;
    for (void* p = pool.m_pChunkList; p; p = *static_cast<void**>(p)) ++chunks;
    // The bound ends the walk if an item was linked twice and the list runs in a circle: with 128
    // items it stops at 129, which still fails the comparison.
    for (void* p = pool.m_pFreeHead; p && freeItems <= chunks * pool.m_ui32ItemsPerChunk; p = *static_cast<void**>(p))
        ++freeItems;
    EXPECT_EQ(freeItems, chunks * pool.m_ui32ItemsPerChunk);
}

TEST_F(BlockPoolTest, OddSizesGetTheNextLargerPool) {
    EXPECT_EQ(&GetBlockPool(36), &GetBlockPool(40));
    EXPECT_EQ(&GetBlockPool(1), &GetBlockPool(4));
    // 48 lies above the largest nominal size, 44. The call still yields a pool object, but one
    // whose Take answers null.
    EXPECT_EQ(GetBlockPool(48).Take(), nullptr);
}

class ExhaustedBlockPoolTest : public PrivateEngineHeap {
protected:
    ExhaustedBlockPoolTest() : PrivateEngineHeap(4096) {}
};

TEST_F(ExhaustedBlockPoolTest, NoChunkMeansNoItem) {
    CBlockPool& pool = GetBlockPool(32);  // a chunk needs 32 KB
    EXPECT_EQ(pool.Take(), nullptr);
    EXPECT_EQ(pool.m_pChunkList, nullptr);
    EXPECT_EQ(pool.m_pFreeHead, nullptr);
    // Exactly one signal for the one failed take; SetUp cleared the list beforehand.
    EXPECT_EQ(Signals(), (std::vector<Signal>{kRed}));
}

// ---------------------------------------------------------------- pooled lists

struct Pair {
    // With 8-byte pointers the pair fills 16 bytes, padding included; with the link of a node that
    // makes 24, the item size of the pool with nominal size 12.
    void* m_pObject;
    uint32_t m_ui32Word;
    bool operator==(const Pair&) const = default;
};
struct Record20 {
    uint32_t m_aui32Words[4];
    void* m_pObject;
    bool operator==(const Record20&) const = default;
};

// How each list type makes a value from a small number.
template <class TList>
struct ListTraits;
// The primary template has no definition, so a list type added to ListTypes without its own traits
// fails to compile.
template <>
struct ListTraits<CPtrList> {
    static constexpr uint32_t kNominal = 8;
    // Made-up addresses that are compared but not followed: 3 becomes 0x30.
    static void* Make(uintptr_t a) { return reinterpret_cast<void*>(a * 16); }
};
template <>
struct ListTraits<CKPooledList<Pair>> {
    static constexpr uint32_t kNominal = 12;
    static Pair Make(uintptr_t a) { return {reinterpret_cast<void*>(a), static_cast<uint32_t>(a * 3)}; }
};
template <>
struct ListTraits<CKPooledNodeList<Record20>> {
    static constexpr uint32_t kNominal = 24;
    // 7 becomes the words 7, 8, 9, 10 and the pointer 7. The words differ within one record, so a
    // copy that is cut short or shifted shows up.
    static Record20 Make(uintptr_t a) {
        uint32_t w = static_cast<uint32_t>(a);
        return {{w, w + 1, w + 2, w + 3}, reinterpret_cast<void*>(a)};
    }
};

template <class TList>
class PooledListTest : public PrivateEngineHeap {
protected:
    using Traits = ListTraits<TList>;
    using Node = typename TList::Node;
    static auto V(uintptr_t a) { return Traits::Make(a); }
    static CBlockPool& NodePool() { return GetBlockPool(Traits::kNominal); }

    // Pushes the values so that the list reads them in the given order.
    void Fill(std::initializer_list<uintptr_t> a_Values) {
        // Pushing puts each value in front, so the values go in backwards: for {1, 2, 3} first 3,
        // then 2, then 1.
        std::vector<uintptr_t> values(a_Values);
        for (auto it = values.rbegin(); it != values.rend(); ++it) ListPushFront(m_List, V(*it));
    }
    std::vector<decltype(Traits::Make(0))> Values() const {
        std::vector<decltype(Traits::Make(0))> values;
        for (auto it = ListBegin(m_List); it.m_pCurrent; it.Advance()) values.push_back(it.m_pCurrent->m_Value);
        return values;
    }
    // Clear has to come first: it walks nodes that lie in the pool chunks, and the base class
    // frees those chunks.
    void TearDown() override {
        m_List.Clear();
        PrivateEngineHeap::TearDown();
    }

    TList m_List;
};

using ListTypes = ::testing::Types<CPtrList, CKPooledList<Pair>, CKPooledNodeList<Record20>>;
TYPED_TEST_SUITE(PooledListTest, ListTypes);

TYPED_TEST(PooledListTest, PushFrontTakesANodeFromItsPoolAndMakesItTheHead) {
    auto it = ListPushFront(this->m_List, this->V(1));
    EXPECT_EQ(it.m_pPrevious, nullptr);
    ASSERT_NE(it.m_pCurrent, nullptr);
    EXPECT_EQ(it.m_pCurrent, this->m_List.GetHead());
    EXPECT_EQ(it.m_pCurrent->m_Value, this->V(1));
    EXPECT_EQ(it.m_pCurrent->m_pNext, nullptr);
    // The first node of a fresh pool is its lowest item.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(it.m_pCurrent),
              static_cast<uint8_t*>(this->NodePool().m_pChunkList) + sizeof(void*));
    auto second = ListPushFront(this->m_List, this->V(2));
    EXPECT_EQ(second.m_pCurrent->m_pNext, it.m_pCurrent);
    EXPECT_EQ(this->Values(), (std::vector{this->V(2), this->V(1)}));
}

TYPED_TEST(PooledListTest, PopFrontGivesTheHeadBack) {
    this->Fill({1, 2, 3});
    // Kept before the pop, so that the node can be recognised afterwards as the top of the free
    // list.
    auto* pHead = this->m_List.GetHead();
    auto it = ListPopFront(this->m_List);
    EXPECT_EQ(it.m_pPrevious, nullptr);
    EXPECT_EQ(it.m_pCurrent, this->m_List.GetHead());
    EXPECT_EQ(this->Values(), (std::vector{this->V(2), this->V(3)}));
    EXPECT_EQ(this->NodePool().m_pFreeHead, pHead);
    this->m_List.PopFront();
    this->m_List.PopFront();
    EXPECT_EQ(ListPopFront(this->m_List).m_pCurrent, nullptr);  // empty stays empty
    EXPECT_TRUE(this->m_List.IsEmpty());
}

TYPED_TEST(PooledListTest, EraseAtTheHeadIsAPop) {
    this->Fill({1, 2, 3});
    auto it = ListBegin(this->m_List);
    // The iterator is updated in place and already stands on the successor; a further Advance
    // would skip a node.
    ListEraseAt(this->m_List, it);
    EXPECT_EQ(it.m_pPrevious, nullptr);
    ASSERT_NE(it.m_pCurrent, nullptr);
    EXPECT_EQ(it.m_pCurrent->m_Value, this->V(2));
    EXPECT_EQ(this->Values(), (std::vector{this->V(2), this->V(3)}));
}

TYPED_TEST(PooledListTest, EraseAtInsideSkipsTheNodeAndMovesOn) {
    this->Fill({1, 2, 3});
    auto it = ListBegin(this->m_List);
    it.Advance();
    auto* pErased = it.m_pCurrent;
    auto* pPrevious = it.m_pPrevious;
    ListEraseAt(this->m_List, it);
    // The predecessor stays the same, so several erasures in a row keep the list linked.
    EXPECT_EQ(it.m_pPrevious, pPrevious);
    ASSERT_NE(it.m_pCurrent, nullptr);
    EXPECT_EQ(it.m_pCurrent->m_Value, this->V(3));
    EXPECT_EQ(this->Values(), (std::vector{this->V(1), this->V(3)}));
    EXPECT_EQ(this->NodePool().m_pFreeHead, pErased);
    // Steps from the last node past the end, where m_pCurrent is null.
    it.Advance();
    ListEraseAt(this->m_List, it);  // at the end: nothing to erase
    EXPECT_EQ(this->Values(), (std::vector{this->V(1), this->V(3)}));
}

TYPED_TEST(PooledListTest, RemoveValueErasesTheFirstMatchOnly) {
    EXPECT_EQ(ListRemoveValue(this->m_List, this->V(1)), 0);  // empty list
    this->Fill({1, 2, 1, 3});
    EXPECT_EQ(ListRemoveValue(this->m_List, this->V(9)), 0);
    EXPECT_EQ(this->Values().size(), 4u);
    EXPECT_EQ(ListRemoveValue(this->m_List, this->V(1)), 1);
    // The head went: a walk starts at the second node.
    EXPECT_EQ(ListBegin(this->m_List).m_pCurrent->m_Value, this->V(2));
    EXPECT_EQ(this->Values(), (std::vector{this->V(2), this->V(1), this->V(3)}));
    EXPECT_EQ(ListRemoveValue(this->m_List, this->V(3)), 1);
    EXPECT_EQ(this->Values(), (std::vector{this->V(2), this->V(1)}));
}

TYPED_TEST(PooledListTest, ClearGivesEveryNodeBackTheLastOnTop) {
    this->Fill({1, 2, 3});
    std::vector<void*> nodes;
    for (auto it = ListBegin(this->m_List); it.m_pCurrent; it.Advance()) nodes.push_back(it.m_pCurrent);
    // Nodes go back from head to tail, so the tail is freed last and ends up on top.
    this->m_List.Clear();
    EXPECT_TRUE(this->m_List.IsEmpty());
    // Reused last in, first out: the tail comes back first.
    EXPECT_EQ(this->NodePool().Take(), nodes[2]);
    EXPECT_EQ(this->NodePool().Take(), nodes[1]);
    EXPECT_EQ(this->NodePool().Take(), nodes[0]);
}

TYPED_TEST(PooledListTest, NodeInitFillsAFreshNode) {
    using Node = typename TestFixture::Node;
    auto value = this->V(7);
    auto* pNode = static_cast<Node*>(this->NodePool().Take());
    // A node linked to itself would turn any walk into an endless loop if the init left the link
    // alone.
    pNode->m_pNext = pNode;  // garbage from an earlier use
    EXPECT_EQ(ListNodeInit(pNode, &value), pNode);
    EXPECT_EQ(pNode->m_Value, value);
    EXPECT_EQ(pNode->m_pNext, nullptr);
    // A null node passes through as null, so the result of a failed Take can be handed on
    // unchecked.
    EXPECT_EQ(ListNodeInit(static_cast<Node*>(nullptr), &value), nullptr);
    this->NodePool().Free(pNode);
}

class PtrListExhaustedTest : public PrivateEngineHeap {
protected:
    PtrListExhaustedTest() : PrivateEngineHeap(4096) {}  // an 8-byte pool chunk needs 16 KB
};

TEST_F(PtrListExhaustedTest, PushWithoutANodeLeavesTheListAlone) {
    CPtrList list;
    auto it = list.PushFront(&list);
    // The null m_pCurrent is how the caller learns that the value was not stored.
    EXPECT_EQ(it.m_pCurrent, nullptr);
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
