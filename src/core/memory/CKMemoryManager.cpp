#include "core/memory/CKMemoryManager.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "core/memory/CKFreeBlockIndex.h"
#include "core/memory/CKHeapLayout.h"
#include "core/runtime/CoreUtilities.h"

using Header = CKMemoryBlockHeader;

namespace {

constexpr uint32_t kNone = CKMemoryBlockHeader::kNoBlock;
// A free-list predecessor the caller does not know (offsets stay below 2^30).
constexpr uint32_t kUnknown = 0xFFFFFFFEu;
constexpr uint32_t kBestStart = 0x0FFFFFFFu;
constexpr uint32_t kMaxRequest = CKMemoryBlockHeader::kSizeMask & ~3u;
constexpr uint32_t kSizeMask = CKMemoryBlockHeader::kSizeMask;
constexpr uint32_t kInUseBit = CKMemoryBlockHeader::kInUseBit;
constexpr uint32_t kReservedBit = CKMemoryBlockHeader::kReservedBit;
constexpr uint32_t kPreviousFreeBit = CKMemoryBlockHeader::kPreviousFreeBit;
// A free block is split when the rest can hold a header and at least 4 bytes.
constexpr uint32_t kSplitMargin = kBlockHeaderSize + 4;

CKMemoryManager* g_pMemoryManager = nullptr;
MemoryFailureHandler g_pfnFailureHandler = nullptr;

void SignalFailure(uint8_t r, uint8_t g, uint8_t b) {
    if (g_pfnFailureHandler) g_pfnFailureHandler(r, g, b, 255);
}

inline Header* HeaderOf(void* a_pPayload) {
    return reinterpret_cast<Header*>(static_cast<uint8_t*>(a_pPayload) - kBlockHeaderSize);
}

}  // namespace

// The operations of one pool on block offsets. With an index the free list is held by the
// index (its order is the blocks' stamps) and written to the headers only when wanted;
// without one the list in the headers is kept and walked as it stands.
struct CKMemoryPoolAccess {
    CKMemoryPool& m_Pool;
    CKHeapView m_View;

    explicit CKMemoryPoolAccess(CKMemoryPool& a_Pool) : m_Pool(a_Pool), m_View(a_Pool.m_pHeapBase) {}

    uint32_t FreeHead() const { return m_Pool.m_ui32FreeHead; }
    void SetFreeHead(uint32_t a_ui32Block) { m_Pool.m_ui32FreeHead = a_ui32Block; }

    // The index is given up (out of C heap, or the walk is asked for): the list goes back
    // into the headers, a_ui32Head its head, and the pool walks it from then on.
    void DropIndex(uint32_t a_ui32Head) {
        CKFreeBlockIndex::Delete(m_Pool.m_pIndex);
        m_Pool.m_pIndex = nullptr;
        SetFreeHead(a_ui32Head);
        m_Pool.m_bListWritten = 1;
    }

    K_INLINE void PushFree(uint32_t a_ui32Block, uint32_t a_ui32Size) {
        if (CKFreeBlockIndex* pIndex = m_Pool.m_pIndex) {
            m_Pool.m_bListWritten = 0;
            // On failure the index has written the whole list, this block at its head.
            if (!pIndex->Push(a_ui32Block, a_ui32Size)) DropIndex(a_ui32Block);
            return;
        }
        m_View.SetNextFree(a_ui32Block, FreeHead());
        SetFreeHead(a_ui32Block);
    }

    // Takes a block out of the free list, all but its own next-free link (the caller
    // rewrites its header). Without an index the predecessor comes from the caller's walk,
    // or the head is tested and otherwise the list is walked for it.
    K_INLINE void Unlink(uint32_t a_ui32Block, uint32_t a_ui32Size, uint32_t a_ui32NextFree,
                         uint32_t a_ui32PreviousFree) {
        if (m_Pool.m_pIndex) {
            m_Pool.m_bListWritten = 0;
            m_Pool.m_pIndex->Unlink(a_ui32Block, a_ui32Size);
            return;
        }
        uint32_t ui32NextFree = a_ui32NextFree;
        if (a_ui32PreviousFree == kUnknown) {
            a_ui32PreviousFree = kNone;
            for (uint32_t ui32Walk = FreeHead(); ui32Walk != a_ui32Block;) {
                a_ui32PreviousFree = ui32Walk;
                ui32Walk = m_View.NextFree(ui32Walk);
            }
        }
        if (a_ui32PreviousFree != kNone)
            m_View.SetNextFree(a_ui32PreviousFree, ui32NextFree);
        else
            SetFreeHead(ui32NextFree);
    }

    // Hands out a free block (a_Header: a copy of its header) for a request, splitting off
    // the rest when it is large enough. The block's header is written once, at the end.
    K_INLINE void* Take(uint32_t a_ui32Block, Header a_Header, uint32_t a_ui32PreviousFree, uint32_t a_ui32Request) {
        uint32_t ui32Size = a_Header.Size();
        Unlink(a_ui32Block, ui32Size, a_Header.m_ui32NextFree, a_ui32PreviousFree);
        a_Header.m_ui32NextFree = kNone;
        if (ui32Size >= a_ui32Request + kSplitMargin) {
            uint32_t ui32Rest = a_ui32Block + kBlockHeaderSize + a_ui32Request;
            uint32_t ui32RestSize = ui32Size - a_ui32Request - kBlockHeaderSize;
            m_View.Write(ui32Rest, Header{a_ui32Block, a_Header.m_ui32Next, kNone, ui32RestSize});
            if (a_Header.m_ui32Next != kNone) m_View.SetPrevious(a_Header.m_ui32Next, ui32Rest);
            a_Header.m_ui32Next = ui32Rest;
            a_Header.m_ui32SizeAndFlags = a_ui32Request | kInUseBit;
            m_View.Write(a_ui32Block, a_Header);
            PushFree(ui32Rest, ui32RestSize);
            m_Pool.m_ui32UsedWithHeaders += kBlockHeaderSize;
            if (a_Header.m_ui32Previous == kNone) m_Pool.m_pFirstBlock = m_View.At(a_ui32Block);
        } else {
            uint32_t ui32Slack = ui32Size - a_ui32Request;
            m_Pool.m_ui32UsedPayload += ui32Slack;
            m_Pool.m_ui32UsedWithHeaders += ui32Slack + kBlockHeaderSize;
            a_Header.m_ui32SizeAndFlags = (a_Header.m_ui32SizeAndFlags | kInUseBit) & ~kReservedBit;
            m_View.Write(a_ui32Block, a_Header);
            // The block above no longer follows a free block.
            if (a_Header.m_ui32Next != kNone)
                m_View.SetSizeAndFlags(a_Header.m_ui32Next, m_View.SizeAndFlags(a_Header.m_ui32Next) & ~kPreviousFreeBit);
        }
        uint8_t* pPayload = m_View.PayloadOf(a_ui32Block);
        K_UNPOISON(pPayload, a_ui32Request);
        return pPayload;
    }

    // From the list in the headers, which stays as it is if the index cannot be had.
    bool BuildIndex() {
        m_Pool.m_pIndex = CKFreeBlockIndex::New(m_Pool.m_pHeapBase);
        if (!m_Pool.m_pIndex) return false;
        m_Pool.m_pIndex->SetStampLimit(m_Pool.m_ui32StampLimit);
        if (m_Pool.m_pIndex->Build(FreeHead())) return true;
        DropIndex(FreeHead());
        return false;
    }

    // The list into the headers, then no index.
    void WriteListAndDropIndex() {
        if (m_Pool.m_pIndex) DropIndex(m_Pool.m_bListWritten ? FreeHead() : m_Pool.m_pIndex->WriteList());
    }
};

// ---------------------------------------------------------------- CKMemoryPool

CKMemoryPool::CKMemoryPool()
    : m_pFirstBlock(nullptr),
      m_ui32FreeHead(kNone),
      m_bListWritten(1),
      m_ui32HeapSize(0),
      m_ui32UsedWithHeaders(0),
      m_ui32UsedPayload(0),
      m_ui32BlocksInUse(0),
      m_pHeapBase(nullptr),
      m_bOwnsHeap(0),
      m_bWantIndex(1),
      m_ui32StampLimit(0xFFFFFFFFu),
      m_pIndex(nullptr) {}

// The index is ours, not the heap's: it goes even though the heap stays.
CKMemoryPool::~CKMemoryPool() { CKFreeBlockIndex::Delete(m_pIndex); }

uint32_t CKMemoryPool::Create(uint32_t a_Size) {
    if (a_Size < kBlockHeaderSize + 4 || a_Size > kMaxRequest) return 0;
    // A second heap would lose the first.
    Release();
    // The system's heap, not our own. The base is 16-byte aligned and headers are 16
    // bytes, so blocks of sizes in multiples of 16 keep every payload 16-byte aligned.
    uint8_t* pBase = static_cast<uint8_t*>(std::aligned_alloc(16, (a_Size + 15u) & ~15u));
    if (!pBase) return 0;
    m_pHeapBase = pBase;
    m_ui32HeapSize = a_Size;
    m_ui32UsedWithHeaders = 0;
    m_ui32UsedPayload = 0;
    m_ui32BlocksInUse = 0;
    m_bOwnsHeap = 1;
    m_pFirstBlock = nullptr;
    K_POISON(pBase, a_Size);
    CKHeapView(pBase).Write(0, Header{kNone, kNone, kNone, (a_Size - kBlockHeaderSize) & ~3u});
    m_ui32FreeHead = 0;
    m_bListWritten = 1;
    if (m_bWantIndex) CKMemoryPoolAccess(*this).BuildIndex();
    return a_Size;
}

void CKMemoryPool::Release() {
    CKFreeBlockIndex::Delete(m_pIndex);
    m_pIndex = nullptr;
    if (m_bOwnsHeap != 1) return;
    K_UNPOISON(m_pHeapBase, m_ui32HeapSize);
    std::free(m_pHeapBase);
    m_pHeapBase = nullptr;
    m_bOwnsHeap = 0;
    m_ui32FreeHead = kNone;
    m_bListWritten = 1;
    m_pFirstBlock = nullptr;
}

bool CKMemoryPool::SetIndexed(bool a_bIndexed) {
    m_bWantIndex = a_bIndexed ? 1 : 0;
    if (!a_bIndexed) {
        CKMemoryPoolAccess(*this).WriteListAndDropIndex();
    } else if (!m_pIndex && m_bOwnsHeap) {
        CKMemoryPoolAccess(*this).BuildIndex();
    }
    return IsIndexed() == a_bIndexed || !m_bOwnsHeap;
}

void CKMemoryPool::SetStampLimit(uint32_t a_ui32Limit) {
    m_ui32StampLimit = a_ui32Limit;
    if (m_pIndex) m_pIndex->SetStampLimit(a_ui32Limit);
}

bool CKMemoryPool::Contains(const void* a_p) const {
    const uint8_t* p = static_cast<const uint8_t*>(a_p);
    return m_bOwnsHeap && p >= m_pHeapBase && p < m_pHeapBase + m_ui32HeapSize;
}

void* CKMemoryPool::Alloc(uint32_t a_ui32Request) {
    if (!m_bOwnsHeap || a_ui32Request > kMaxRequest) return nullptr;
    a_ui32Request = (a_ui32Request + 3u) & ~3u;
    CKMemoryPoolAccess access(*this);
    const CKHeapView& view = access.m_View;
    uint32_t ui32Best = kNone;
    Header best{};
    uint32_t ui32BestPrevious = kUnknown;
    if (m_pIndex) {
        // The index answers the block the walk below would end on.
        ui32Best = m_pIndex->Find(a_ui32Request);
        if (ui32Best == kNone) return nullptr;
        best = view.Read(ui32Best);
        if (best.Size() != a_ui32Request && best.Size() >= kBestStart) return nullptr;
        // The block above is touched too (a bin's best block is its head: taking it
        // touches no other free block).
        view.Prefetch(best.m_ui32Next);
    } else {
        uint32_t ui32Previous = kNone;
        uint32_t ui32Smallest = kBestStart;
        for (uint32_t ui32Walk = access.FreeHead(); ui32Walk != kNone;) {
            Header header = view.Read(ui32Walk);
            uint32_t ui32Size = header.Size();
            if (ui32Size == a_ui32Request) {
                ui32Best = ui32Walk;
                best = header;
                ui32BestPrevious = ui32Previous;
                break;
            }
            if (ui32Size > a_ui32Request && ui32Size < ui32Smallest) {
                ui32Best = ui32Walk;
                best = header;
                ui32BestPrevious = ui32Previous;
                ui32Smallest = ui32Size;
            }
            ui32Previous = ui32Walk;
            ui32Walk = header.m_ui32NextFree;
        }
        if (ui32Best == kNone) return nullptr;
    }
    m_ui32UsedPayload += a_ui32Request;
    m_ui32UsedWithHeaders += a_ui32Request;
    m_ui32BlocksInUse += 1;
    return access.Take(ui32Best, best, ui32BestPrevious, a_ui32Request);
}

CKMemoryBlockHeader* CKMemoryPool::Free(void* a_pPayload) {
    if (!a_pPayload || !Contains(a_pPayload) || static_cast<uint8_t*>(a_pPayload) < m_pHeapBase + kBlockHeaderSize)
        return nullptr;
    CKMemoryPoolAccess access(*this);
    const CKHeapView& view = access.m_View;
    uint32_t ui32Block = view.OffsetOf(a_pPayload) - kBlockHeaderSize;
    Header header = view.Read(ui32Block);
    if (!header.InUse()) return nullptr;
    uint32_t ui32Previous = header.m_ui32Previous;
    uint32_t ui32Next = header.m_ui32Next;
    // Only a block flagged as following a free block looks at the block below.
    bool bPreviousFree = ui32Previous != kNone && (header.m_ui32SizeAndFlags & kPreviousFreeBit);
    // The address neighbours, then the list and bin neighbours of those that merge, are
    // fetched together rather than one after the other.
    if (bPreviousFree) view.Prefetch(ui32Previous);
    view.Prefetch(ui32Next);
    uint32_t ui32Size = header.Size();
    m_ui32UsedPayload -= ui32Size;
    m_ui32UsedWithHeaders -= ui32Size + kBlockHeaderSize;
    m_ui32BlocksInUse -= 1;
    K_POISON(a_pPayload, ui32Size);
    Header previous{}, next{};
    if (bPreviousFree) {
        previous = view.Read(ui32Previous);
        bPreviousFree = !previous.InUse();  // its own in-use bit has the last word
    }
    bool bNextFree = false;
    if (ui32Next != kNone) {
        next = view.Read(ui32Next);
        bNextFree = !next.InUse();
    }
    if (m_pIndex) {
        if (bPreviousFree) m_pIndex->PrefetchNeighbours(ui32Previous, previous.Size());
        if (bNextFree) m_pIndex->PrefetchNeighbours(ui32Next, next.Size());
    }

    uint32_t ui32SizeAndFlags = header.m_ui32SizeAndFlags & ~(kInUseBit | kPreviousFreeBit);
    if (ui32Previous == kNone) {
        m_pFirstBlock = view.At(ui32Block);
    } else if (bPreviousFree) {
        // The previous block absorbs this one and keeps its place in the free list.
        uint32_t ui32PreviousSize = previous.Size();
        ui32Size = ui32PreviousSize + ui32Size + kBlockHeaderSize;
        ui32Block = ui32Previous;
        if (m_pIndex) m_pIndex->BeginResize(ui32Block, ui32PreviousSize, ui32Size);
        ui32SizeAndFlags = (previous.m_ui32SizeAndFlags & ~kSizeMask) | ui32Size;
        // Its size is right before the next block leaves the list: the list may lead back to it.
        view.SetSizeAndFlags(ui32Block, ui32SizeAndFlags);
        view.SetNext(ui32Block, ui32Next);
        if (ui32Next != kNone) view.SetPrevious(ui32Next, ui32Block);
    }
    if (bNextFree) {
        // The next block is absorbed.
        uint32_t ui32NextSize = next.Size();
        access.Unlink(ui32Next, ui32NextSize, next.m_ui32NextFree, kUnknown);
        ui32Size += ui32NextSize + kBlockHeaderSize;
        ui32SizeAndFlags = (ui32SizeAndFlags & ~kSizeMask) | ui32Size;
        view.SetNext(ui32Block, next.m_ui32Next);
        if (next.m_ui32Next != kNone) view.SetPrevious(next.m_ui32Next, ui32Block);
    } else if (ui32Next != kNone) {
        view.SetSizeAndFlags(ui32Next, next.m_ui32SizeAndFlags | kPreviousFreeBit);
    }
    view.SetSizeAndFlags(ui32Block, ui32SizeAndFlags);
    if (!bPreviousFree)
        access.PushFree(ui32Block, ui32Size);
    else if (m_pIndex)
        m_pIndex->EndResize(ui32Block, ui32Size);
    return view.At(ui32Block);
}

uint32_t CKMemoryPool::GetBlockSize(const void* a_pPayload) {
    return ReadHeader(reinterpret_cast<const Header*>(static_cast<const uint8_t*>(a_pPayload) - kBlockHeaderSize))
        .Size();
}

CKMemoryBlockHeader CKMemoryPool::ReadHeader(const CKMemoryBlockHeader* a_pHeader) {
    K_UNPOISON(a_pHeader, sizeof(Header));
    Header header = *a_pHeader;
    K_POISON(a_pHeader, sizeof(Header));
    return header;
}

CKMemoryBlockHeader* CKMemoryPool::GetFreeHead() const {
    if (m_pIndex && !m_bListWritten) {
        m_ui32FreeHead = m_pIndex->WriteList();
        m_bListWritten = 1;
    }
    return m_ui32FreeHead == kNone ? nullptr : reinterpret_cast<Header*>(m_pHeapBase + m_ui32FreeHead);
}

CKMemoryBlockHeader* CKMemoryPool::GetNextFree(const CKMemoryBlockHeader* a_pHeader) const {
    uint32_t ui32Next = ReadHeader(a_pHeader).m_ui32NextFree;
    return ui32Next == kNone ? nullptr : reinterpret_cast<Header*>(m_pHeapBase + ui32Next);
}

CKMemoryBlockHeader* CKMemoryPool::GetNextBlock(const CKMemoryBlockHeader* a_pHeader) const {
    uint32_t ui32Next = ReadHeader(a_pHeader).m_ui32Next;
    return ui32Next == kNone ? nullptr : reinterpret_cast<Header*>(m_pHeapBase + ui32Next);
}

// ---------------------------------------------------------------- CKMemoryManager

CKMemoryManager::CKMemoryManager()
    : m_bReserved(0),
      m_bLevelAreaActive(0),
      m_ui32LevelAreaSize(0),
      m_ui32LevelAreaCounter(0),
      m_ui32LevelAreaTag(0),
      m_pLevelAreaBlock(nullptr) {
    // One lock serves whichever manager is the instance; it needs no creating.
    g_pMemoryManager = this;
}

CKMemoryManager::~CKMemoryManager() {
    if (g_pMemoryManager == this) g_pMemoryManager = nullptr;
}

CKMemoryManager* CKMemoryManager::GetInstance() { return g_pMemoryManager; }

CKMemoryManager* CKMemoryManager::SetInstance(CKMemoryManager* a_pManager) {
    CKMemoryManager* pPrevious = g_pMemoryManager;
    g_pMemoryManager = a_pManager;
    return pPrevious;
}

uint32_t CKMemoryManager::Reserve(uint32_t a_Size) {
    uint32_t ui32Taken = m_Pools[0].Create(a_Size);
    if (!ui32Taken) {
        SignalFailure(0, 255, 0);
        return 0;
    }
    char szLine[160];
    DebugHook(0, "*****************************************************************************\n");
    FormatBounded(szLine, sizeof(szLine),
                  "*********\t%d Ko allou\xE9s par la MemoryManager sur la m\xE9moire n\xB0%i\t\t*****\n",
                  static_cast<int>(ui32Taken >> 10), 0);
    DebugHook(0, szLine);
    DebugHook(0, "*****************************************************************************\n");
    m_bReserved = 1;
    return ui32Taken;
}

void CKMemoryManager::ReleasePools() {
    for (CKMemoryPool& pool : m_Pools) pool.Release();
    m_bReserved = 0;
}

uint8_t CKMemoryManager::FindPool(const void* a_p) const {
    for (int i = 0; i < kPoolCount; ++i)
        if (m_Pools[i].Contains(a_p)) return static_cast<uint8_t>(i);
    return 0;
}

void* CKMemoryManager::AllocIn(uint32_t a_Size, uint8_t a_Pool, uint8_t a_Fallback) {
    void* p = a_Pool < kPoolCount ? m_Pools[a_Pool].Alloc(a_Size) : nullptr;
    if (!p && a_Fallback == 1) {
        for (int i = 0; i < kPoolCount && !p; ++i)
            if (i != a_Pool) p = m_Pools[i].Alloc(a_Size);
    }
    if (!p) SignalFailure(255, 0, 0);
    return p;
}

void* CKMemoryManager::Realloc(void* a_p, uint32_t a_Size) {
    if (!a_p) return AllocIn(a_Size, 0, 1);
    uint8_t ui8Pool = FindPool(a_p);
    const CKMemoryPool& pool = m_Pools[ui8Pool];
    // Only a block in use of one of our heaps can be resized.
    if (!pool.Contains(a_p) || static_cast<uint8_t*>(a_p) < pool.GetHeapBase() + kBlockHeaderSize) return nullptr;
    Header header = CKMemoryPool::ReadHeader(HeaderOf(a_p));
    if (!header.InUse()) return nullptr;
    uint32_t ui32OldSize = header.Size();
    if (a_Size == ui32OldSize) {
        K_UNPOISON(a_p, a_Size);
        return a_p;
    }
    void* pNew = AllocIn(a_Size, ui8Pool, 1);
    // A failed allocation keeps the old block: nothing is copied into null.
    if (!pNew) return nullptr;
    K_UNPOISON(a_p, ui32OldSize);
    std::memcpy(pNew, a_p, ui32OldSize < a_Size ? ui32OldSize : a_Size);
    m_Pools[ui8Pool].Free(a_p);
    return pNew;
}

void CKMemoryManager::Free(void* a_p) { FreeIn(a_p, FindPool(a_p)); }

void CKMemoryManager::FreeIn(void* a_p, uint8_t a_Pool) {
    if (a_Pool < kPoolCount) m_Pools[a_Pool].Free(a_p);
}

void CKMemoryManager::ReserveLevelArea(uint32_t a_Size, uint32_t a_Tag) {
    m_bLevelAreaActive = 1;
    m_ui32LevelAreaSize = a_Size;
    m_ui32LevelAreaTag = a_Tag;
    m_ui32LevelAreaCounter = 0;
    m_pLevelAreaBlock = MemAlloc(a_Size);
}

void CKMemoryManager::EndLevelArea() { m_bLevelAreaActive = 0; }

void CKMemoryManager::ReleaseLevelArea() {
    MemFree(m_pLevelAreaBlock);
    m_pLevelAreaBlock = nullptr;
}

// ---------------------------------------------------------------- life cycle

void CreateMemoryManager() {
    // The manager itself comes from the C run-time heap: it cannot come from its own.
    void* p = std::malloc(sizeof(CKMemoryManager));
    if (p) new (p) CKMemoryManager();
}

void DestroyMemoryManager() {
    CKMemoryManager* pManager = g_pMemoryManager;
    if (!pManager) return;
    pManager->~CKMemoryManager();
    std::free(pManager);
    g_pMemoryManager = nullptr;
}

MemoryFailureHandler SetMemoryFailureHandler(MemoryFailureHandler a_pHandler) {
    MemoryFailureHandler pPrevious = g_pfnFailureHandler;
    g_pfnFailureHandler = a_pHandler;
    return pPrevious;
}

// ---------------------------------------------------------------- entry points

namespace {

// The "Allocation" mutex. Re-entrant like the system mutex it stands for (a failure
// handler may allocate), but an uncontended lock costs one atomic exchange and an unlock
// one plain store. The lock is held for a few hundred cycles at most, so a thread that
// finds it taken spins, then yields its time slice, then sleeps a little: nobody needs
// waking, which is what keeps the unlock a plain store. It needs no creating, so
// allocations from static initialisers are serialised too.
class CKAllocationLock {
public:
    K_INLINE void Lock() {
        const void* pSelf = &t_cThreadToken;
        if (m_pOwner.load(std::memory_order_relaxed) == pSelf) {
            ++m_ui32Depth;
            return;
        }
        if (m_bHeld.exchange(true, std::memory_order_acquire)) LockContended();
        // Only this thread ever stores its own token, so no other thread mistakes itself
        // for the owner whatever it reads.
        m_pOwner.store(pSelf, std::memory_order_relaxed);
        m_ui32Depth = 1;
    }
    K_INLINE void Unlock() {
        if (--m_ui32Depth) return;
        m_pOwner.store(nullptr, std::memory_order_relaxed);
        m_bHeld.store(false, std::memory_order_release);
    }

private:
    static thread_local char t_cThreadToken;

    __attribute__((noinline)) void LockContended() {
        for (uint32_t ui32Round = 0;; ++ui32Round) {
            if (!m_bHeld.load(std::memory_order_relaxed) && !m_bHeld.exchange(true, std::memory_order_acquire))
                return;
            if (ui32Round < 64) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            } else if (ui32Round < 128) {
                std::this_thread::yield();
            } else {
                // The holder was preempted: give it the processor for longer.
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    }

    std::atomic<bool> m_bHeld{false};
    std::atomic<const void*> m_pOwner{nullptr};
    uint32_t m_ui32Depth = 0;  // touched by the owner only
};

thread_local char CKAllocationLock::t_cThreadToken;
CKAllocationLock g_AllocationLock;
// Blocks handed out by MemAllocEx and MemRealloc, counted under the lock.
uint64_t g_ui64Allocations = 0;

// Sizes are rounded up to a multiple of 16 so that every payload is 16-byte aligned;
// sizes the block header cannot record fail instead of being cut.
constexpr size_t kMaxAllocSize = CKMemoryBlockHeader::kSizeMask & ~size_t(kMemAllocGranularity - 1);
K_INLINE uint32_t RoundSize(size_t a_Size) {
    return static_cast<uint32_t>((a_Size + kMemAllocGranularity - 1) & ~size_t(kMemAllocGranularity - 1));
}

}  // namespace

void* MemAllocEx(size_t a_Size, uint8_t a_Pool, uint8_t a_Fallback) {
    CKMemoryManager* pManager = g_pMemoryManager;
    if (!pManager || a_Size > kMaxAllocSize) {
        SignalFailure(255, 0, 0);
        return nullptr;
    }
    uint32_t ui32Size = a_Size == 0 ? RoundSize(4) : RoundSize(a_Size);
    g_AllocationLock.Lock();
    ++g_ui64Allocations;
    void* p = pManager->AllocIn(ui32Size, a_Pool, a_Fallback);
    g_AllocationLock.Unlock();
    return p;
}

void* MemAlloc(size_t a_Size) { return MemAllocEx(a_Size, 0, 1); }

void MemFree(void* a_pBlock) {
    CKMemoryManager* pManager = g_pMemoryManager;
    if (!a_pBlock || !pManager) return;
    g_AllocationLock.Lock();
    pManager->Free(a_pBlock);
    g_AllocationLock.Unlock();
}

void* MemAllocAligned(size_t a_Size, size_t a_Alignment) {
    if (a_Alignment <= kMemAllocGranularity) return MemAlloc(a_Size);
    if ((a_Alignment & (a_Alignment - 1)) != 0 || a_Size > SIZE_MAX - a_Alignment) {
        SignalFailure(255, 0, 0);
        return nullptr;
    }
    // The block is 16-byte aligned and a_Alignment at least 32: the first aligned address
    // past its start lies 16 to a_Alignment bytes in, which leaves room below it for the
    // block's own address.
    auto* pBlock = static_cast<uint8_t*>(MemAlloc(a_Size + a_Alignment));
    if (!pBlock) return nullptr;
    uint8_t* p = pBlock + (a_Alignment - (reinterpret_cast<uintptr_t>(pBlock) & (a_Alignment - 1)));
    std::memcpy(p - sizeof(void*), &pBlock, sizeof(void*));
    return p;
}

void MemFreeAligned(void* a_p, size_t a_Alignment) {
    if (!a_p || a_Alignment <= kMemAllocGranularity) return MemFree(a_p);
    void* pBlock;
    std::memcpy(&pBlock, static_cast<uint8_t*>(a_p) - sizeof(void*), sizeof(void*));
    MemFree(pBlock);
}

void* MemCalloc(size_t a_Count, size_t a_Size) {
    if (a_Size != 0 && a_Count > SIZE_MAX / a_Size) {
        SignalFailure(255, 0, 0);
        return nullptr;
    }
    size_t total = a_Count * a_Size;
    void* p = MemAlloc(total);
    // The failure has been signalled; nothing to zero.
    if (p) std::memset(p, 0, total);
    return p;
}

void* MemRealloc(void* a_pBlock, size_t a_Size) {
    CKMemoryManager* pManager = g_pMemoryManager;
    if (!pManager || a_Size > kMaxAllocSize) {
        SignalFailure(255, 0, 0);
        return nullptr;
    }
    g_AllocationLock.Lock();
    ++g_ui64Allocations;
    void* p = pManager->Realloc(a_pBlock, RoundSize(a_Size));
    g_AllocationLock.Unlock();
    return p;
}

uint64_t MemAllocationCount() {
    g_AllocationLock.Lock();
    const uint64_t ui64Count = g_ui64Allocations;
    g_AllocationLock.Unlock();
    return ui64Count;
}

uint32_t KitHintPool(uint32_t a_Hint) { return a_Hint & 0x700000u; }
bool KitHintFallback(uint32_t a_Hint) { return (a_Hint & 0x800000u) == 0; }

void* KitMalloc(size_t a_Size, uint32_t a_Hint) {
    if (KitHintPool(a_Hint)) return MemAllocEx(a_Size, 0, KitHintFallback(a_Hint) ? 1 : 0);
    return MemAlloc(a_Size);
}
void KitFree(void* a_p) { MemFree(a_p); }
void* KitRealloc(void* a_p, size_t a_Size, uint32_t) { return MemRealloc(a_p, a_Size); }
void* KitCalloc(size_t a_Count, size_t a_Size, uint32_t) { return MemCalloc(a_Count, a_Size); }
