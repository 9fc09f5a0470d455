// The engine heap: which block the best fit hands out, how blocks split and merge, what
// the counters say, and the entry points' rounding, reallocation and failure signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "core/memory/CKHeapObject.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "PrivateEngineHeap.h"

#if defined(__SANITIZE_ADDRESS__)
#define TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_ASAN 1
#endif
#endif
#ifdef TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

struct FreeEntry {
    uint32_t m_ui32Offset;  // header offset from the heap base
    uint32_t m_ui32Size;
    bool operator==(const FreeEntry&) const = default;
};

struct BlockEntry {
    uint32_t m_ui32Offset;
    uint32_t m_ui32Size;
    bool m_bInUse;
    bool operator==(const BlockEntry&) const = default;
};

uint32_t HeaderOffset(const CKMemoryPool& a_Pool, const void* a_pPayload) {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(a_pPayload) - a_Pool.GetHeapBase()) - kBlockHeaderSize;
}

uint32_t OffsetOfHeader(const CKMemoryPool& a_Pool, const CKMemoryBlockHeader* a_pHeader) {
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(a_pHeader) - a_Pool.GetHeapBase());
}

// The free list in list order.
std::vector<FreeEntry> FreeList(const CKMemoryPool& a_Pool) {
    std::vector<FreeEntry> list;
    for (CKMemoryBlockHeader* p = a_Pool.GetFreeHead(); p; p = a_Pool.GetNextFree(p)) {
        list.push_back({OffsetOfHeader(a_Pool, p), CKMemoryPool::ReadHeader(p).Size()});
        if (list.size() > 100000) break;  // a cycle would never end
    }
    return list;
}

// Every block in address order, from the heap base.
std::vector<BlockEntry> Blocks(const CKMemoryPool& a_Pool) {
    std::vector<BlockEntry> blocks;
    for (auto* p = reinterpret_cast<CKMemoryBlockHeader*>(a_Pool.GetHeapBase()); p; p = a_Pool.GetNextBlock(p)) {
        CKMemoryBlockHeader header = CKMemoryPool::ReadHeader(p);
        blocks.push_back({OffsetOfHeader(a_Pool, p), header.Size(), header.InUse()});
        if (blocks.size() > 100000) break;
    }
    return blocks;
}

// Blocks tile the heap, neighbours link both ways, no two free blocks touch, a block in
// use carries the previous-free bit exactly when the block below it is free, and the
// counters match the blocks in use.
void ExpectConsistent(const CKMemoryPool& a_Pool) {
    uint32_t ui32Offset = 0, ui32Previous = CKMemoryBlockHeader::kNoBlock;
    uint32_t ui32InUse = 0, ui32Payload = 0;
    bool bPreviousFree = false;
    size_t freeBlocks = 0;
    for (auto* p = reinterpret_cast<CKMemoryBlockHeader*>(a_Pool.GetHeapBase()); p; p = a_Pool.GetNextBlock(p)) {
        CKMemoryBlockHeader header = CKMemoryPool::ReadHeader(p);
        ASSERT_EQ(OffsetOfHeader(a_Pool, p), ui32Offset);
        ASSERT_EQ(header.m_ui32Previous, ui32Previous);
        ASSERT_FALSE(!header.InUse() && bPreviousFree) << "two free blocks touch at " << ui32Offset;
        bool bFlagged = (header.m_ui32SizeAndFlags & CKMemoryBlockHeader::kPreviousFreeBit) != 0;
        ASSERT_EQ(bFlagged, header.InUse() && bPreviousFree) << "previous-free bit at " << ui32Offset;
        if (header.InUse()) {
            ++ui32InUse;
            ui32Payload += header.Size();
            ASSERT_EQ(header.m_ui32NextFree, CKMemoryBlockHeader::kNoBlock);
        } else {
            ++freeBlocks;
        }
        bPreviousFree = !header.InUse();
        ui32Previous = ui32Offset;
        ui32Offset += kBlockHeaderSize + header.Size();
    }
    EXPECT_LE(ui32Offset, a_Pool.GetHeapSize());
    EXPECT_GT(ui32Offset + kBlockHeaderSize, a_Pool.GetHeapSize() - 4);
    EXPECT_EQ(a_Pool.GetBlocksInUse(), ui32InUse);
    EXPECT_EQ(a_Pool.GetUsedPayload(), ui32Payload);
    EXPECT_EQ(a_Pool.GetUsedWithHeaders(), ui32Payload + ui32InUse * kBlockHeaderSize);
    EXPECT_EQ(FreeList(a_Pool).size(), freeBlocks);
}

class Random {
public:
    explicit Random(uint32_t a_ui32Seed) : m_ui32State(a_ui32Seed * 2654435761u + 1) {}
    uint32_t Next() {
        m_ui32State ^= m_ui32State << 13;
        m_ui32State ^= m_ui32State >> 17;
        m_ui32State ^= m_ui32State << 5;
        return m_ui32State;
    }
    uint32_t Below(uint32_t a_ui32Bound) { return Next() % a_ui32Bound; }

private:
    uint32_t m_ui32State;
};

// ---------------------------------------------------------------- one pool, both searches

// Each structural test runs with the size index and with the plain list walk.
class MemoryPoolTest : public ::testing::TestWithParam<bool> {
protected:
    static constexpr uint32_t kHeapSize = 4096;
    static constexpr uint32_t kSpacer = 8;

    void SetUp() override {
        m_Pool.SetIndexed(GetParam());
        ASSERT_EQ(m_Pool.Create(kHeapSize), kHeapSize);
        ASSERT_EQ(m_Pool.IsIndexed(), GetParam());
    }
    void TearDown() override { m_Pool.Release(); }

    // Allocates blocks of the given sizes, each followed by a small block that stays in
    // use so that freeing them later merges nothing.
    std::vector<void*> Carve(const std::vector<uint32_t>& a_Sizes) {
        std::vector<void*> blocks;
        for (uint32_t ui32Size : a_Sizes) {
            blocks.push_back(m_Pool.Alloc(ui32Size));
            EXPECT_NE(blocks.back(), nullptr);
            EXPECT_NE(m_Pool.Alloc(kSpacer), nullptr);
        }
        return blocks;
    }

    CKMemoryPool m_Pool;
};

TEST_P(MemoryPoolTest, FreshHeapIsOneFreeBlock) {
    EXPECT_EQ(FreeList(m_Pool), (std::vector<FreeEntry>{{0, kHeapSize - kBlockHeaderSize}}));
    EXPECT_EQ(m_Pool.GetFirstBlock(), nullptr);
    EXPECT_EQ(m_Pool.GetUsedPayload(), 0u);
    EXPECT_EQ(m_Pool.GetUsedWithHeaders(), 0u);
    EXPECT_EQ(m_Pool.GetBlocksInUse(), 0u);
    EXPECT_TRUE(m_Pool.Contains(m_Pool.GetHeapBase() + kHeapSize - 1));
    EXPECT_FALSE(m_Pool.Contains(m_Pool.GetHeapBase() + kHeapSize));
}

struct FitCase {
    const char* m_szName;
    std::vector<uint32_t> m_Freed;  // carved, then freed in this order: the list runs backwards
    uint32_t m_ui32Request;
    int m_iExpected;  // index into m_Freed; -1 for the rest of the heap
};

TEST_P(MemoryPoolTest, BestFitPicksWhatTheListWalkPicks) {
    const FitCase cases[] = {
        {"exact size wins though larger blocks come first", {32, 48, 64}, 32, 0},
        {"first exact block in list order", {40, 40}, 40, 1},
        {"equal larger blocks: the first met", {64, 64}, 24, 1},
        {"smallest larger block wherever it is", {48, 96, 64}, 40, 0},
        {"smaller blocks are skipped", {16, 24}, 100, -1},
        {"an exact block behind a smaller larger one", {44, 36, 40}, 36, 1},
    };
    for (const FitCase& fit : cases) {
        SCOPED_TRACE(fit.m_szName);
        m_Pool.Release();
        ASSERT_EQ(m_Pool.Create(kHeapSize), kHeapSize);
        std::vector<void*> blocks = Carve(fit.m_Freed);
        uint32_t ui32Rest = FreeList(m_Pool).front().m_ui32Offset;
        for (void* p : blocks) m_Pool.Free(p);
        void* pTaken = m_Pool.Alloc(fit.m_ui32Request);
        ASSERT_NE(pTaken, nullptr);
        if (fit.m_iExpected < 0)
            EXPECT_EQ(HeaderOffset(m_Pool, pTaken), ui32Rest);
        else
            EXPECT_EQ(pTaken, blocks[fit.m_iExpected]);
        ExpectConsistent(m_Pool);
    }
}

TEST_P(MemoryPoolTest, NothingLargeEnoughGivesNull) {
    EXPECT_EQ(m_Pool.Alloc(kHeapSize), nullptr);
    EXPECT_EQ(m_Pool.GetBlocksInUse(), 0u);
    void* p = m_Pool.Alloc(kHeapSize - kBlockHeaderSize);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_Pool.GetFreeHead(), nullptr);
    EXPECT_EQ(m_Pool.Alloc(0), nullptr);
}

struct SplitCase {
    uint32_t m_ui32Request;
    bool m_bSplits;
};

// A free block of 64 bytes: a request 20 or more below its size splits it; closer
// requests take it whole, and the slack counts as used.
TEST_P(MemoryPoolTest, SplitsOnlyWhenTheRestHoldsAHeaderAndFourBytes) {
    const SplitCase cases[] = {{44, true}, {40, true}, {48, false}, {60, false}, {64, false}};
    for (const SplitCase& split : cases) {
        SCOPED_TRACE(split.m_ui32Request);
        m_Pool.Release();
        ASSERT_EQ(m_Pool.Create(kHeapSize), kHeapSize);
        void* pBlock = Carve({64})[0];
        m_Pool.Free(pBlock);
        uint32_t ui32Payload = m_Pool.GetUsedPayload();
        uint32_t ui32WithHeaders = m_Pool.GetUsedWithHeaders();

        void* p = m_Pool.Alloc(split.m_ui32Request);
        ASSERT_EQ(p, pBlock);
        uint32_t ui32Taken = split.m_bSplits ? split.m_ui32Request : 64;
        EXPECT_EQ(CKMemoryPool::GetBlockSize(p), ui32Taken);
        EXPECT_EQ(m_Pool.GetUsedPayload(), ui32Payload + ui32Taken);
        EXPECT_EQ(m_Pool.GetUsedWithHeaders(), ui32WithHeaders + ui32Taken + kBlockHeaderSize);
        std::vector<FreeEntry> list = FreeList(m_Pool);
        if (split.m_bSplits) {
            // The rest is a new free block right above, pushed at the head of the list.
            FreeEntry rest{HeaderOffset(m_Pool, p) + kBlockHeaderSize + split.m_ui32Request,
                           64 - split.m_ui32Request - kBlockHeaderSize};
            EXPECT_EQ(list.front(), rest);
        }
        EXPECT_EQ(list.size(), split.m_bSplits ? 2u : 1u);
        ExpectConsistent(m_Pool);
    }
}

TEST_P(MemoryPoolTest, ReleaseBetweenTwoFreeBlocksMergesAllThreeInTheLowerBlocksPlace) {
    void* pLow = m_Pool.Alloc(40);
    void* pMiddle = m_Pool.Alloc(24);
    void* pHigh = m_Pool.Alloc(56);
    void* pSpacer = m_Pool.Alloc(kSpacer);
    void* pElsewhere = Carve({32})[0];
    ASSERT_TRUE(pLow && pMiddle && pHigh && pSpacer && pElsewhere);
    m_Pool.Free(pLow);
    m_Pool.Free(pElsewhere);
    m_Pool.Free(pHigh);
    uint32_t ui32Low = HeaderOffset(m_Pool, pLow);
    uint32_t ui32Elsewhere = HeaderOffset(m_Pool, pElsewhere);
    uint32_t ui32Rest = FreeList(m_Pool).back().m_ui32Offset;
    ASSERT_EQ(FreeList(m_Pool).size(), 4u);

    CKMemoryBlockHeader* pMerged = m_Pool.Free(pMiddle);
    ASSERT_NE(pMerged, nullptr);
    EXPECT_EQ(OffsetOfHeader(m_Pool, pMerged), ui32Low);
    std::vector<FreeEntry> expected{{ui32Elsewhere, 32}, {ui32Low, 40 + 24 + 56 + 2 * kBlockHeaderSize}, {ui32Rest, 0}};
    std::vector<FreeEntry> list = FreeList(m_Pool);
    ASSERT_EQ(list.size(), 3u);
    expected[2].m_ui32Size = list[2].m_ui32Size;
    EXPECT_EQ(list, expected);
    ExpectConsistent(m_Pool);
}

TEST_P(MemoryPoolTest, ReleasingEverythingLeavesOneBlockAndZeroCounters) {
    Random random(7);
    std::vector<void*> live;
    for (int i = 0; i < 400; ++i) {
        if (live.empty() || random.Below(3) != 0) {
            if (void* p = m_Pool.Alloc(random.Below(40) * 4)) live.push_back(p);
        } else {
            uint32_t ui32Index = random.Below(static_cast<uint32_t>(live.size()));
            m_Pool.Free(live[ui32Index]);
            live.erase(live.begin() + ui32Index);
        }
    }
    ASSERT_GT(live.size(), 10u);
    while (!live.empty()) {
        uint32_t ui32Index = random.Below(static_cast<uint32_t>(live.size()));
        m_Pool.Free(live[ui32Index]);
        live.erase(live.begin() + ui32Index);
    }
    EXPECT_EQ(Blocks(m_Pool), (std::vector<BlockEntry>{{0, kHeapSize - kBlockHeaderSize, false}}));
    EXPECT_EQ(FreeList(m_Pool), (std::vector<FreeEntry>{{0, kHeapSize - kBlockHeaderSize}}));
    EXPECT_EQ(m_Pool.GetUsedPayload(), 0u);
    EXPECT_EQ(m_Pool.GetUsedWithHeaders(), 0u);
    EXPECT_EQ(m_Pool.GetBlocksInUse(), 0u);
    EXPECT_EQ(OffsetOfHeader(m_Pool, m_Pool.GetFirstBlock()), 0u);
}

TEST_P(MemoryPoolTest, RefusesWhatIsNotABlockInUse) {
    void* p = m_Pool.Alloc(16);
    void* pKeep = m_Pool.Alloc(16);
    ASSERT_TRUE(p && pKeep);
    ASSERT_NE(m_Pool.Free(p), nullptr);
    uint32_t ui32Payload = m_Pool.GetUsedPayload();
    std::vector<FreeEntry> list = FreeList(m_Pool);

    EXPECT_EQ(m_Pool.Free(p), nullptr);  // already free
    EXPECT_EQ(m_Pool.Free(nullptr), nullptr);
    int iOutside = 0;
    EXPECT_EQ(m_Pool.Free(&iOutside), nullptr);
    EXPECT_EQ(m_Pool.Free(m_Pool.GetHeapBase()), nullptr);  // no header below it
    EXPECT_EQ(m_Pool.GetUsedPayload(), ui32Payload);
    EXPECT_EQ(FreeList(m_Pool), list);
}

TEST_P(MemoryPoolTest, FirstBlockFollowsTheLowestBlock) {
    void* pFirst = m_Pool.Alloc(32);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(m_Pool.GetFirstBlock(), reinterpret_cast<CKMemoryBlockHeader*>(m_Pool.GetHeapBase()));
    m_Pool.Free(pFirst);
    EXPECT_EQ(m_Pool.GetFirstBlock(), reinterpret_cast<CKMemoryBlockHeader*>(m_Pool.GetHeapBase()));
}

TEST_P(MemoryPoolTest, ZeroSizeBlocksComeAndGo) {
    void* pZero = m_Pool.Alloc(0);
    void* pKeep = m_Pool.Alloc(8);
    ASSERT_TRUE(pZero && pKeep);
    EXPECT_EQ(CKMemoryPool::GetBlockSize(pZero), 0u);
    m_Pool.Free(pZero);
    EXPECT_EQ(FreeList(m_Pool).front(), (FreeEntry{0, 0}));
    // An exact request for 0 takes it back; freeing its neighbour absorbs it.
    EXPECT_EQ(m_Pool.Alloc(0), pZero);
    m_Pool.Free(pZero);
    m_Pool.Free(pKeep);
    EXPECT_EQ(FreeList(m_Pool), (std::vector<FreeEntry>{{0, kHeapSize - kBlockHeaderSize}}));
}

INSTANTIATE_TEST_SUITE_P(Search, MemoryPoolTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& a_Info) {
                             return a_Info.param ? std::string("Indexed") : std::string("ListWalk");
                         });

// The index must hand out exactly the block the walk hands out, in every state: the
// same random run on two pools leaves the same blocks and the same list after each step.
// Runs use sizes in steps of 4 (the pool's own) and of 16 (the entry points'), and stamps
// that run out every few dozen pushes, so the index is numbered again under way.
TEST(MemoryPoolIndexTest, ChoosesLikeTheListWalkOverLongRuns) {
    constexpr uint32_t kHeap = 96 * 1024;
    struct Run {
        uint32_t m_ui32Seed;
        uint32_t m_ui32Step;        // sizes are multiples of this
        uint32_t m_ui32StampLimit;  // 0: never
        bool m_bWalkFromHalfway;    // the index gives its list back and the pool walks it
    };
    const Run runs[] = {{1, 4, 0, false},  {2, 4, 0, false},  {3, 4, 0, true},   {4, 16, 0, false},
                        {5, 16, 0, false}, {6, 16, 0, true},  {7, 4, 40, false}, {8, 16, 40, false}};
    for (const Run& run : runs) {
        uint32_t ui32Seed = run.m_ui32Seed;
        SCOPED_TRACE(ui32Seed);
        CKMemoryPool indexed, walked;
        walked.SetIndexed(false);
        ASSERT_EQ(indexed.Create(kHeap), kHeap);
        ASSERT_EQ(walked.Create(kHeap), kHeap);
        ASSERT_TRUE(indexed.IsIndexed());
        if (run.m_ui32StampLimit) indexed.SetStampLimit(run.m_ui32StampLimit);
        Random random(ui32Seed);
        std::vector<uint32_t> live;  // header offsets, the same in both pools
        for (int i = 0; i < 3000; ++i) {
            if (i == 1500) {
                // The list the index writes back is the walk's list; rebuilt from it, the
                // index still agrees.
                indexed.SetIndexed(false);
                if (!run.m_bWalkFromHalfway) indexed.SetIndexed(true);
                ASSERT_EQ(indexed.IsIndexed(), !run.m_bWalkFromHalfway);
            }
            uint32_t ui32Pick = random.Below(100);
            if (live.empty() || ui32Pick < 55) {
                // Few distinct small sizes make exact matches and ties common.
                uint32_t ui32Size =
                    ui32Pick < 30 ? random.Below(12) * 2 * run.m_ui32Step : random.Below(4800 / run.m_ui32Step) * run.m_ui32Step;
                void* a = indexed.Alloc(ui32Size);
                void* b = walked.Alloc(ui32Size);
                ASSERT_EQ(a == nullptr, b == nullptr);
                if (a) {
                    ASSERT_EQ(HeaderOffset(indexed, a), HeaderOffset(walked, b)) << "step " << i;
                    live.push_back(HeaderOffset(indexed, a));
                }
            } else {
                uint32_t ui32Index = random.Below(static_cast<uint32_t>(live.size()));
                uint32_t ui32Payload = live[ui32Index] + kBlockHeaderSize;
                indexed.Free(indexed.GetHeapBase() + ui32Payload);
                walked.Free(walked.GetHeapBase() + ui32Payload);
                live[ui32Index] = live.back();
                live.pop_back();
            }
            ASSERT_EQ(FreeList(indexed), FreeList(walked)) << "step " << i;
            ASSERT_EQ(indexed.GetUsedWithHeaders(), walked.GetUsedWithHeaders());
            ASSERT_EQ(indexed.GetUsedPayload(), walked.GetUsedPayload());
            if (i % 500 == 0) ExpectConsistent(indexed);
        }
        ExpectConsistent(indexed);
        indexed.Release();
        walked.Release();
    }
}

// A block of 0x0FFFFFFF bytes or more is never a candidate, only an exact match.
TEST(MemoryPoolIndexTest, HugeBlocksAreTakenOnlyOnAnExactMatch) {
    constexpr uint32_t kHeap = 0x10000000u + 64;
    for (bool bIndexed : {true, false}) {
        SCOPED_TRACE(bIndexed);
        CKMemoryPool pool;
        pool.SetIndexed(bIndexed);
        if (pool.Create(kHeap) != kHeap) GTEST_SKIP() << "no room for a 256 MB heap";
        EXPECT_EQ(pool.Alloc(16), nullptr);
        void* p = pool.Alloc(kHeap - kBlockHeaderSize);
        EXPECT_EQ(p, pool.GetHeapBase() + kBlockHeaderSize);
        pool.Release();
    }
}

// ---------------------------------------------------------------- the entry points

class EngineHeapTest : public PrivateEngineHeap {
protected:
    static constexpr uint32_t kHeapSize = 8192;
    EngineHeapTest() : PrivateEngineHeap(kHeapSize) {}
    CKMemoryPool& Pool() { return Heap(); }
    std::vector<Signal>& m_Signals = Signals();
};

TEST_F(EngineHeapTest, SizesAreRoundedToSixteenBytes) {
    struct Case {
        size_t m_Request;
        uint32_t m_ui32Block;
    };
    // Zero still yields a usable block of at least 4 bytes.
    const Case cases[] = {{0, 16}, {1, 16}, {4, 16}, {15, 16}, {16, 16}, {17, 32}, {100, 112}, {3000, 3008}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_Request);
        uint32_t ui32Payload = Pool().GetUsedPayload();
        void* p = MemAlloc(c.m_Request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(CKMemoryPool::GetBlockSize(p), c.m_ui32Block);
        EXPECT_EQ(Pool().GetUsedPayload(), ui32Payload + c.m_ui32Block);
        std::memset(p, 0x5A, c.m_Request < 4 ? 4 : c.m_Request);
    }
    EXPECT_TRUE(m_Signals.empty());
}

bool Aligned(const void* a_p, size_t a_Alignment) { return reinterpret_cast<uintptr_t>(a_p) % a_Alignment == 0; }

class HeapAlignmentTest : public PrivateEngineHeap {
protected:
    HeapAlignmentTest() : PrivateEngineHeap(256 * 1024) {}
    CKMemoryPool& Pool() { return Heap(); }
    std::vector<Signal>& m_Signals = Signals();
};

// Every way into the heap hands out 16-byte aligned payloads, whatever was allocated and
// released before: sizes that are not multiples of 16 leave no odd holes behind.
TEST_F(HeapAlignmentTest, EveryPayloadIsSixteenByteAligned) {
    const size_t sizes[] = {0, 1, 15, 16, 17, 24, 33, 100, 1000, 3000};
    std::vector<void*> kept;
    for (int round = 0; round < 3; ++round) {
        for (size_t size : sizes) {
            SCOPED_TRACE(size);
            void* p = MemAlloc(size);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(Aligned(p, 16));
            // Every other block goes back, so later rounds fill holes of odd origins.
            if ((size + round) % 2) kept.push_back(p); else MemFree(p);
        }
    }
    struct Case {
        const char* m_szPath;
        void* m_p;
    };
    void* pGrown = MemAlloc(20);
    void* pShrunk = MemAlloc(200);
    ASSERT_TRUE(pGrown && pShrunk);
    const Case cases[] = {
        {"realloc from null", MemRealloc(nullptr, 13)},
        {"realloc growth", pGrown = MemRealloc(pGrown, 70)},
        {"realloc shrink", pShrunk = MemRealloc(pShrunk, 9)},
        {"calloc", MemCalloc(3, 7)},
        {"calloc of nothing", MemCalloc(0, 8)},
        {"pool choice", MemAllocEx(5, 0, 0)},
        {"kit, no hint", KitMalloc(18, 0)},
        {"kit, pool hint", KitMalloc(18, 0x100000)},
        {"kit, pool hint without fallback", KitMalloc(18, 0x900000)},
        {"kit realloc", KitRealloc(KitMalloc(3, 0), 40, 0x100000)},
        {"kit calloc", KitCalloc(5, 3, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szPath);
        ASSERT_NE(c.m_p, nullptr);
        EXPECT_TRUE(Aligned(c.m_p, 16));
        EXPECT_TRUE(Pool().Contains(c.m_p));
    }
    EXPECT_TRUE(m_Signals.empty());
    ExpectConsistent(Pool());
}

// Objects aligned beyond 16 bytes get their alignment from the class operators, in the
// engine heap, and give their block back whole.
struct alignas(32) Aligned32 : CKHeapObject {
    uint8_t m_aui8Data[40];
};
struct alignas(64) Aligned64 : CKHeapObject {
    uint8_t m_aui8Data[100];
    ~Aligned64() { m_aui8Data[0] = 0; }  // arrays of it carry a count in front
};

TEST_F(HeapAlignmentTest, OverAlignedHeapObjectsAreAligned) {
    std::vector<Aligned32*> objects32;
    std::vector<Aligned64*> objects64;
    for (int i = 0; i < 6; ++i) {
        MemAlloc(16 * (i + 1));  // shifts the next blocks by odd multiples of 16
        objects32.push_back(new Aligned32);
        objects64.push_back(new Aligned64);
        ASSERT_TRUE(objects32.back() && objects64.back());
        EXPECT_TRUE(Aligned(objects32.back(), 32)) << i;
        EXPECT_TRUE(Aligned(objects64.back(), 64)) << i;
        EXPECT_TRUE(Pool().Contains(objects64.back()));
        std::memset(objects64.back()->m_aui8Data, 0xAB, sizeof(objects64.back()->m_aui8Data));
    }
    Aligned64* pArray = new Aligned64[3];
    ASSERT_NE(pArray, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Aligned(&pArray[i], 64)) << i;
    uint32_t ui32Blocks = Pool().GetBlocksInUse();
    delete[] pArray;
    for (Aligned32* p : objects32) delete p;
    for (Aligned64* p : objects64) delete p;
    EXPECT_EQ(Pool().GetBlocksInUse(), ui32Blocks - 1 - 12);
    ExpectConsistent(Pool());
}

TEST_F(HeapAlignmentTest, OverAlignedAllocationFailsLikeAnyOther) {
    EXPECT_EQ(MemAllocAligned(m_ui32HeapSize, 64), nullptr);
    EXPECT_EQ(MemAllocAligned(SIZE_MAX - 8, 64), nullptr);
    EXPECT_EQ(m_Signals, (std::vector<Signal>{kRed, kRed}));
    EXPECT_EQ(Pool().GetBlocksInUse(), 0u);
}

// Objects made in arrays by the class registry sit behind a 16-byte array header: a
// 16-byte aligned block keeps every element's alignas(16) members aligned.
class VectorHolder : public CKBaseObject {
    K_DECLARE_CLASS_WITH(VectorHolder, CKBaseObject, CKClassIdentity::Concrete(12, 2041, "VectorHolder"))
public:
    alignas(16) float m_afVector[4] = {1, 2, 3, 4};
    uint8_t m_ui8Tail = 7;
};

TEST_F(HeapAlignmentTest, RegistryArraysKeepAlignedMembersAligned) {
    static_assert(alignof(VectorHolder) == 16);
    for (uint32_t ui32Count : {1u, 3u, 7u}) {
        SCOPED_TRACE(ui32Count);
        MemAlloc(16 * ui32Count);  // the array lands after blocks of varied sizes
        uint16_t ui16ElementSize = 0;
        CKBaseObject* pFirst = CreateArrayOf<VectorHolder>(ui32Count, &ui16ElementSize);
        ASSERT_NE(pFirst, nullptr);
        ASSERT_EQ(ui16ElementSize, sizeof(VectorHolder));
        auto* pHolders = static_cast<VectorHolder*>(pFirst);
        for (uint32_t i = 0; i < ui32Count; ++i) {
            EXPECT_TRUE(Aligned(pHolders[i].m_afVector, 16)) << i;
            EXPECT_EQ(pHolders[i].m_afVector[3], 4.0f);
        }
        DestroyObjectArray(pFirst);
    }
    ExpectConsistent(Pool());
}

#ifdef TEST_ASAN
// Under AddressSanitizer the heap keeps its headers, its free bytes (with the index's
// records in them) and the slack of blocks handed out whole poisoned, so a stray access
// inside the one big block is still reported.
TEST_F(EngineHeapTest, HeadersAndFreeBytesArePoisoned) {
    auto* p = static_cast<uint8_t*>(MemAlloc(40));
    auto* pHole = static_cast<uint8_t*>(MemAlloc(64));
    auto* pKeep = static_cast<uint8_t*>(MemAlloc(16));
    auto* pFreed = static_cast<uint8_t*>(MemAlloc(96));
    auto* pLast = static_cast<uint8_t*>(MemAlloc(16));
    ASSERT_TRUE(p && pHole && pKeep && pFreed && pLast);
    EXPECT_EQ(__asan_region_is_poisoned(p, 48), nullptr) << "the payload is the caller's";
    EXPECT_TRUE(__asan_address_is_poisoned(p - 1)) << "own header";
    EXPECT_TRUE(__asan_address_is_poisoned(p - kBlockHeaderSize));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 48)) << "next header";
    MemFree(pHole);
    MemFree(pFreed);
    for (size_t i = 0; i < 96; i += 8) EXPECT_TRUE(__asan_address_is_poisoned(pFreed + i)) << "freed byte " << i;
    // 48 bytes take the 64-byte hole whole: the 16 bytes of slack stay poisoned.
    auto* q = static_cast<uint8_t*>(MemAlloc(48));
    ASSERT_EQ(q, pHole);
    EXPECT_EQ(CKMemoryPool::GetBlockSize(q), 64u);
    EXPECT_EQ(__asan_region_is_poisoned(q, 48), nullptr);
    EXPECT_TRUE(__asan_address_is_poisoned(q + 48));
    // Resizing to the recorded size hands the slack over.
    EXPECT_EQ(MemRealloc(q, 64), q);
    EXPECT_EQ(__asan_region_is_poisoned(q, 64), nullptr);
}
#endif

TEST_F(EngineHeapTest, CallocZeroes) {
    void* pDirty = MemAlloc(64);
    ASSERT_NE(pDirty, nullptr);
    std::memset(pDirty, 0xCD, 64);
    MemFree(pDirty);
    auto* p = static_cast<uint8_t*>(MemCalloc(16, 4));
    ASSERT_EQ(p, pDirty);  // the same bytes come back
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0) << i;
}

TEST_F(EngineHeapTest, ReallocNullAllocates) {
    void* p = MemRealloc(nullptr, 24);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Pool().GetBlocksInUse(), 1u);
    EXPECT_EQ(CKMemoryPool::GetBlockSize(p), 32u);
}

TEST_F(EngineHeapTest, ReallocToTheRecordedSizeKeepsTheBlock) {
    // A 64-byte hole between blocks in use; 48 bytes take it whole with 16 bytes of slack.
    void* pHole = MemAlloc(64);
    void* pKeep = MemAlloc(8);
    ASSERT_TRUE(pHole && pKeep);
    MemFree(pHole);
    void* p = MemAlloc(48);
    ASSERT_EQ(p, pHole);
    EXPECT_EQ(CKMemoryPool::GetBlockSize(p), 64u);
    EXPECT_EQ(Pool().GetUsedPayload(), 64u + 16u);
    EXPECT_EQ(Pool().GetUsedWithHeaders(), 64u + 16u + 2 * kBlockHeaderSize);
    EXPECT_EQ(MemRealloc(p, 64), p);
    std::memset(p, 0x11, 64);  // now the slack is the caller's too
    EXPECT_EQ(Pool().GetBlocksInUse(), 2u);
}

TEST_F(EngineHeapTest, ReallocMovesToANewBlockAndCopies) {
    struct Case {
        size_t m_From, m_To;
    };
    for (const Case& c : {Case{32, 16}, Case{32, 96}, Case{40, 40 + 16}, Case{100, 7}}) {
        SCOPED_TRACE(c.m_To);
        auto* p = static_cast<uint8_t*>(MemAlloc(c.m_From));
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < c.m_From; ++i) p[i] = static_cast<uint8_t>(i + 1);
        uint32_t ui32Blocks = Pool().GetBlocksInUse();
        auto* q = static_cast<uint8_t*>(MemRealloc(p, c.m_To));
        ASSERT_NE(q, nullptr);
        EXPECT_NE(q, p);
        EXPECT_EQ(CKMemoryPool::GetBlockSize(q), MemBlockSizeFor(c.m_To));
        for (size_t i = 0; i < std::min(c.m_From, c.m_To); ++i) ASSERT_EQ(q[i], i + 1) << i;
        EXPECT_EQ(Pool().GetBlocksInUse(), ui32Blocks);  // the old block went back
        MemFree(q);
    }
}

TEST_F(EngineHeapTest, ReallocToZeroAsksForZeroBytes) {
    void* p = MemAlloc(32);
    ASSERT_NE(p, nullptr);
    void* q = MemRealloc(p, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(CKMemoryPool::GetBlockSize(q), 0u);
    EXPECT_EQ(Pool().GetUsedPayload(), 0u);
    EXPECT_EQ(Pool().GetBlocksInUse(), 1u);
    MemFree(q);
    EXPECT_EQ(Pool().GetBlocksInUse(), 0u);
}

TEST_F(EngineHeapTest, FreeIgnoresNullAndBlocksNotInUse) {
    void* p = MemAlloc(16);
    void* pKeep = MemAlloc(16);
    ASSERT_TRUE(p && pKeep);
    MemFree(nullptr);
    MemFree(p);
    uint32_t ui32WithHeaders = Pool().GetUsedWithHeaders();
    MemFree(p);
    EXPECT_EQ(Pool().GetUsedWithHeaders(), ui32WithHeaders);
    EXPECT_EQ(Pool().GetBlocksInUse(), 1u);
    EXPECT_EQ(MemRealloc(p, 32), nullptr);  // a freed block cannot be resized
}

TEST_F(EngineHeapTest, ExhaustionSignalsRedAndAnswersNull) {
    EXPECT_EQ(MemAlloc(kHeapSize), nullptr);
    EXPECT_EQ(m_Signals, (std::vector<Signal>{kRed}));
    void* p = MemAlloc(64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemRealloc(p, kHeapSize), nullptr);
    EXPECT_EQ(CKMemoryPool::GetBlockSize(p), 64u);  // the old block is kept
    EXPECT_EQ(MemCalloc(kHeapSize, 2), nullptr);
    EXPECT_EQ(m_Signals.size(), 3u);
    EXPECT_EQ(Pool().GetBlocksInUse(), 1u);
}

// The allocation lock is re-entrant: the failure signal is given while it is held, and
// whatever shows it may allocate.
TEST_F(EngineHeapTest, AFailureHandlerMayAllocate) {
    static void* s_pFromHandler;
    s_pFromHandler = nullptr;
    MemoryFailureHandler pfnSaved = SetMemoryFailureHandler([](uint8_t, uint8_t, uint8_t, uint8_t) {
        if (!s_pFromHandler) s_pFromHandler = MemAlloc(32);
    });
    EXPECT_EQ(MemAlloc(kHeapSize), nullptr);
    SetMemoryFailureHandler(pfnSaved);
    ASSERT_NE(s_pFromHandler, nullptr);
    EXPECT_TRUE(Pool().Contains(s_pFromHandler));
    EXPECT_EQ(Pool().GetBlocksInUse(), 1u);
}

// Threads that allocate, resize and free at once leave the heap whole: the lock lets
// one pool operation run at a time.
TEST_F(EngineHeapTest, ThreadsShareTheHeap) {
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            Random random(static_cast<uint32_t>(t + 1));
            void* apLive[8] = {};
            for (int i = 0; i < 4000; ++i) {
                void*& p = apLive[random.Below(8)];
                uint32_t ui32Pick = random.Below(3);
                if (ui32Pick == 0) {
                    MemFree(p);
                    p = nullptr;
                } else if (ui32Pick == 1 || !p) {
                    MemFree(p);
                    p = MemAlloc(random.Below(64));
                    if (p) std::memset(p, t, 1); else ++failures[t];
                } else {
                    void* q = MemRealloc(p, random.Below(64));
                    if (q) p = q; else ++failures[t];
                }
            }
            for (void* p : apLive) MemFree(p);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    EXPECT_EQ(Pool().GetBlocksInUse(), 0u);
    EXPECT_EQ(Pool().GetUsedWithHeaders(), 0u);
    ExpectConsistent(Pool());
}

TEST_F(EngineHeapTest, SizesTheHeaderCannotRecordFail) {
    EXPECT_EQ(MemAlloc(size_t(1) << 30), nullptr);
    EXPECT_EQ(MemAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(MemCalloc(SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(Pool().GetBlocksInUse(), 0u);
    EXPECT_EQ(m_Signals, (std::vector<Signal>{kRed, kRed, kRed}));
}

TEST_F(EngineHeapTest, FailedReservationSignalsGreen) {
    m_pManager->ReleasePools();
    EXPECT_FALSE(m_pManager->IsReserved());
    EXPECT_EQ(m_pManager->Reserve(8), 0u);
    EXPECT_FALSE(m_pManager->IsReserved());
    EXPECT_EQ(m_Signals, (std::vector<Signal>{kGreen}));
    EXPECT_EQ(MemAlloc(16), nullptr);  // a pool without heap refuses everything
    EXPECT_EQ(m_Signals.back(), kRed);
}

TEST_F(EngineHeapTest, LevelAreaHoldsItsBlockUntilReleased) {
    m_pManager->ReserveLevelArea(1000, 7);
    EXPECT_TRUE(m_pManager->IsLevelAreaActive());
    EXPECT_EQ(m_pManager->GetLevelAreaTag(), 7u);
    ASSERT_NE(m_pManager->GetLevelAreaBlock(), nullptr);
    EXPECT_EQ(CKMemoryPool::GetBlockSize(m_pManager->GetLevelAreaBlock()), 1008u);
    EXPECT_TRUE(Aligned(m_pManager->GetLevelAreaBlock(), 16));
    m_pManager->EndLevelArea();
    EXPECT_FALSE(m_pManager->IsLevelAreaActive());
    EXPECT_EQ(Pool().GetBlocksInUse(), 1u);
    m_pManager->ReleaseLevelArea();
    EXPECT_EQ(m_pManager->GetLevelAreaBlock(), nullptr);
    EXPECT_EQ(Pool().GetBlocksInUse(), 0u);
}

TEST_F(EngineHeapTest, KitHooksLandInTheEngineHeap) {
    const uint32_t hints[] = {0, 0x100000, 0x900000};
    for (uint32_t ui32Hint : hints) {
        void* p = KitMalloc(20, ui32Hint);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Pool().Contains(p));
        p = KitRealloc(p, 40, ui32Hint);
        EXPECT_EQ(CKMemoryPool::GetBlockSize(p), 48u);
        KitFree(p);
    }
    auto* pZeroed = static_cast<uint32_t*>(KitCalloc(3, 4, 0));
    ASSERT_NE(pZeroed, nullptr);
    EXPECT_EQ(pZeroed[0] | pZeroed[1] | pZeroed[2], 0u);
    KitFree(pZeroed);
    EXPECT_EQ(Pool().GetBlocksInUse(), 0u);
    EXPECT_TRUE(KitHintFallback(0x100000));
    EXPECT_FALSE(KitHintFallback(0x900000));
}

}  // namespace
