#include "core/memory/CKMemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/memory/CKFreeBlockIndex.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CoreUtilities.h"

// Under AddressSanitizer the engine heap marks its headers and its free or unused bytes
// as poisoned, so overflows inside the one big block are still caught.
#if defined(__SANITIZE_ADDRESS__)
#define K_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K_ASAN 1
#endif
#endif

#ifdef K_ASAN
#include <sanitizer/asan_interface.h>
#define K_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define K_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define K_POISON(p, n) ((void)(p), (void)(n))
#define K_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

using Header = CKMemoryBlockHeader;
using Node = CKFreeBlockIndex::Node;

namespace {

constexpr uint32_t kNone = CKMemoryBlockHeader::kNoBlock;
constexpr uint32_t kNil = CKFreeBlockIndex::kNil;
constexpr uint32_t kBestStart = 0x0FFFFFFFu;
constexpr uint32_t kMaxRequest = CKMemoryBlockHeader::kSizeMask & ~3u;
// A free block is split when the rest can hold a header and at least 4 bytes.
constexpr uint32_t kSplitMargin = kBlockHeaderSize + 4;

CKMemoryManager* g_pMemoryManager = nullptr;
CKSyncHandle g_AllocationMutex;
MemoryFailureHandler g_pfnFailureHandler = nullptr;

void SignalFailure(uint8_t r, uint8_t g, uint8_t b) {
    if (g_pfnFailureHandler) g_pfnFailureHandler(r, g, b, 255);
}

inline Header* HeaderOf(void* a_pPayload) {
    return reinterpret_cast<Header*>(static_cast<uint8_t*>(a_pPayload) - kBlockHeaderSize);
}
inline uint8_t* PayloadOf(const Header* a_pHeader) {
    return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(a_pHeader)) + kBlockHeaderSize;
}

}  // namespace

// One pool operation. Headers stay poisoned between operations; an operation opens the
// headers it works on and closes them all when it ends. Headers it only passes over
// (a walk of the free list) are read through a copy.
//
// A free block's index record is named by the first word of its payload (blocks of size
// 0 have none: the index keeps theirs). The index record also holds the block's list
// predecessor, so a block leaves the singly linked free list without a walk.
struct CKMemoryPoolAccess {
    CKMemoryPool& m_Pool;
    uint8_t* const m_pBase;
#ifdef K_ASAN
    static constexpr int kMaxOpen = 32;
    Header* m_apOpen[kMaxOpen];
    int m_iOpenCount = 0;
#endif

    explicit CKMemoryPoolAccess(CKMemoryPool& a_Pool) : m_Pool(a_Pool), m_pBase(a_Pool.m_pHeapBase) {}
    ~CKMemoryPoolAccess() {
#ifdef K_ASAN
        for (int i = 0; i < m_iOpenCount; ++i) K_POISON(m_apOpen[i], sizeof(Header));
#endif
    }
    CKMemoryPoolAccess(const CKMemoryPoolAccess&) = delete;
    CKMemoryPoolAccess& operator=(const CKMemoryPoolAccess&) = delete;

    Header* Open(Header* a_pHeader) {
#ifdef K_ASAN
        if (!a_pHeader || IsOpen(a_pHeader)) return a_pHeader;
        K_UNPOISON(a_pHeader, sizeof(Header));
        // Past the limit a header simply stays open: closing one still in use would
        // make our own accesses fault.
        if (m_iOpenCount < kMaxOpen) m_apOpen[m_iOpenCount++] = a_pHeader;
#endif
        return a_pHeader;
    }
#ifdef K_ASAN
    bool IsOpen(const Header* a_pHeader) const {
        for (int i = 0; i < m_iOpenCount; ++i)
            if (m_apOpen[i] == a_pHeader) return true;
        return false;
    }
#endif
    // A copy of a header this operation does not keep open.
    Header Read(const Header* a_pHeader) const {
#ifdef K_ASAN
        if (!IsOpen(a_pHeader)) return CKMemoryPool::ReadHeader(a_pHeader);
#endif
        return *a_pHeader;
    }
    Header* AtOffset(uint32_t a_ui32Offset) const { return reinterpret_cast<Header*>(m_pBase + a_ui32Offset); }
    Header* At(uint32_t a_ui32Offset) { return a_ui32Offset == kNone ? nullptr : Open(AtOffset(a_ui32Offset)); }
    uint32_t OffsetOf(const Header* a_pHeader) const {
        return a_pHeader ? static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(a_pHeader) - m_pBase) : kNone;
    }

    // ---- index records (only while the pool has an index) ----------------------
    CKFreeBlockIndex& Index() { return *m_Pool.m_pIndex; }

    uint32_t NodeOf(uint32_t a_ui32Block, uint32_t a_ui32Size) {
        if (a_ui32Size == 0) return Index().GetZeroSizeNode(a_ui32Block);
        uint8_t* pWord = m_pBase + a_ui32Block + kBlockHeaderSize;
        uint32_t ui32Node;
        K_UNPOISON(pWord, 4);
        std::memcpy(&ui32Node, pWord, 4);
        K_POISON(pWord, 4);
        return ui32Node;
    }
    bool Attach(uint32_t a_ui32Block, uint32_t a_ui32Size, uint32_t a_ui32Node) {
        if (a_ui32Size == 0) return Index().SetZeroSizeNode(a_ui32Block, a_ui32Node);
        uint8_t* pWord = m_pBase + a_ui32Block + kBlockHeaderSize;
        K_UNPOISON(pWord, 4);
        std::memcpy(pWord, &a_ui32Node, 4);
        K_POISON(pWord, 4);
        return true;
    }
    uint32_t NodeOf(const Header* a_pHeader) { return NodeOf(OffsetOf(a_pHeader), a_pHeader->Size()); }
    bool Attach(const Header* a_pHeader, uint32_t a_ui32Node) {
        return Attach(OffsetOf(a_pHeader), a_pHeader->Size(), a_ui32Node);
    }
    void Detach(const Header* a_pHeader) {
        if (a_pHeader->Size() == 0) Index().ClearZeroSizeNode(OffsetOf(a_pHeader));
    }
    // Out of C heap for the index: the pool goes on walking its list, which is complete.
    void DropIndex() {
        CKFreeBlockIndex::Delete(m_Pool.m_pIndex);
        m_Pool.m_pIndex = nullptr;
    }

    // ---- the free list ---------------------------------------------------------
    // Pushes a free block at the head of the list; in the index it takes a new stamp.
    void PushFree(Header* a_pBlock) {
        a_pBlock->m_ui32NextFree = OffsetOf(m_Pool.m_pFreeHead);
        m_Pool.m_pFreeHead = a_pBlock;
        if (!m_Pool.m_pIndex) return;
        uint32_t ui32Node = Index().NewNode();
        if (ui32Node == kNil) return DropIndex();
        if (!Attach(a_pBlock, ui32Node)) {
            Index().DeleteNode(ui32Node);
            return DropIndex();
        }
        Node& node = Index().At(ui32Node);
        node.m_ui32Block = OffsetOf(a_pBlock);
        node.m_ui32Size = a_pBlock->Size();
        node.m_ui64Stamp = Index().NextStamp();
        node.m_ui32ListPrevious = kNil;
        node.m_ui32ListNext = Index().m_ui32ListHead;
        if (node.m_ui32ListNext != kNil) Index().At(node.m_ui32ListNext).m_ui32ListPrevious = ui32Node;
        Index().m_ui32ListHead = ui32Node;
        Index().Insert(ui32Node);
    }

    // Takes a block out of the free list. Without an index the predecessor comes from the
    // caller's walk, or the head is tested and otherwise the list is walked for it.
    void Unlink(Header* a_pBlock, Header* a_pPreviousFree, uint32_t a_ui32Node = kNil) {
        if (m_Pool.m_pIndex) {
            // The record knows both list neighbours: only the predecessor's header is touched.
            uint32_t ui32Node = a_ui32Node != kNil ? a_ui32Node : NodeOf(a_pBlock);
            const Node& node = Index().At(ui32Node);
            if (node.m_ui32ListPrevious != kNil) {
                Node& previous = Index().At(node.m_ui32ListPrevious);
                At(previous.m_ui32Block)->m_ui32NextFree = a_pBlock->m_ui32NextFree;
                previous.m_ui32ListNext = node.m_ui32ListNext;
            } else {
                m_Pool.m_pFreeHead = At(a_pBlock->m_ui32NextFree);
                Index().m_ui32ListHead = node.m_ui32ListNext;
            }
            if (node.m_ui32ListNext != kNil) Index().At(node.m_ui32ListNext).m_ui32ListPrevious = node.m_ui32ListPrevious;
            Index().Remove(ui32Node);
            Detach(a_pBlock);
            Index().DeleteNode(ui32Node);
        } else if (a_pPreviousFree) {
            a_pPreviousFree->m_ui32NextFree = a_pBlock->m_ui32NextFree;
        } else if (m_Pool.m_pFreeHead == a_pBlock) {
            m_Pool.m_pFreeHead = At(a_pBlock->m_ui32NextFree);
        } else {
            uint32_t ui32Target = OffsetOf(a_pBlock);
            uint32_t ui32Walk = OffsetOf(m_Pool.m_pFreeHead);
            while (ui32Walk != kNone) {
                uint32_t ui32Next = Read(AtOffset(ui32Walk)).m_ui32NextFree;
                if (ui32Next == ui32Target) {
                    At(ui32Walk)->m_ui32NextFree = a_pBlock->m_ui32NextFree;
                    break;
                }
                ui32Walk = ui32Next;
            }
        }
        a_pBlock->m_ui32NextFree = kNone;
    }

    // A free block about to change size in place (it keeps its list place and stamp):
    // out of its bin now, filed again by FileResized.
    uint32_t BeginResize(Header* a_pBlock) {
        if (!m_Pool.m_pIndex) return kNil;
        uint32_t ui32Node = NodeOf(a_pBlock);
        Index().Remove(ui32Node);
        Detach(a_pBlock);
        return ui32Node;
    }
    // The new size is set: the record moves to the payload word (the block is at least
    // 16 bytes now). Call before anything looks the block up again.
    void AttachResized(Header* a_pBlock, uint32_t a_ui32Node) {
        if (a_ui32Node != kNil && m_Pool.m_pIndex) Attach(a_pBlock, a_ui32Node);
    }
    void FileResized(Header* a_pBlock, uint32_t a_ui32Node) {
        if (a_ui32Node == kNil || !m_Pool.m_pIndex) return;
        Index().At(a_ui32Node).m_ui32Size = a_pBlock->Size();
        Index().Insert(a_ui32Node);
    }

    // Hands out a free block for a request, splitting off the rest when it is large enough.
    // With an index the caller may know the block's record already.
    void* Take(Header* a_pBlock, Header* a_pPreviousFree, uint32_t a_ui32Request, uint32_t a_ui32Node = kNil) {
        uint32_t ui32Size = a_pBlock->Size();
        if (ui32Size < a_ui32Request) return nullptr;
        Unlink(a_pBlock, a_pPreviousFree, a_ui32Node);
        if (ui32Size >= a_ui32Request + kSplitMargin) {
            Header* pRest = Open(reinterpret_cast<Header*>(PayloadOf(a_pBlock) + a_ui32Request));
            pRest->m_ui32SizeAndFlags = ui32Size - a_ui32Request - kBlockHeaderSize;
            pRest->m_ui32Previous = OffsetOf(a_pBlock);
            pRest->m_ui32Next = a_pBlock->m_ui32Next;
            pRest->m_ui32NextFree = kNone;
            if (Header* pAfter = At(a_pBlock->m_ui32Next)) pAfter->m_ui32Previous = OffsetOf(pRest);
            a_pBlock->m_ui32SizeAndFlags = a_ui32Request;
            a_pBlock->m_ui32Next = OffsetOf(pRest);
            PushFree(pRest);
            m_Pool.m_ui32UsedWithHeaders += kBlockHeaderSize;
            if (a_pBlock->m_ui32Previous == kNone) m_Pool.m_pFirstBlock = a_pBlock;
        } else {
            uint32_t ui32Slack = ui32Size - a_ui32Request;
            m_Pool.m_ui32UsedPayload += ui32Slack;
            m_Pool.m_ui32UsedWithHeaders += ui32Slack + kBlockHeaderSize;
        }
        a_pBlock->m_ui32SizeAndFlags =
            (a_pBlock->m_ui32SizeAndFlags | CKMemoryBlockHeader::kInUseBit) & ~CKMemoryBlockHeader::kReservedBit;
        uint8_t* pPayload = PayloadOf(a_pBlock);
        K_UNPOISON(pPayload, a_ui32Request);
        return pPayload;
    }

    // Files every block of the free list, the head with the largest stamp.
    bool BuildIndex() {
        CKFreeBlockIndex* pIndex = CKFreeBlockIndex::New();
        if (!pIndex) return false;
        m_Pool.m_pIndex = pIndex;
        uint32_t ui32Count = 0;
        for (uint32_t ui32Walk = OffsetOf(m_Pool.m_pFreeHead); ui32Walk != kNone;
             ui32Walk = Read(AtOffset(ui32Walk)).m_ui32NextFree)
            ++ui32Count;
        uint64_t ui64Stamp = ui32Count;
        for (uint32_t i = 0; i < ui32Count; ++i) pIndex->NextStamp();
        uint32_t ui32PreviousNode = kNil;
        for (uint32_t ui32Walk = OffsetOf(m_Pool.m_pFreeHead); ui32Walk != kNone;) {
            Header header = Read(AtOffset(ui32Walk));
            uint32_t ui32Node = pIndex->NewNode();
            if (ui32Node == kNil || !Attach(ui32Walk, header.Size(), ui32Node)) {
                DropIndex();
                return false;
            }
            Node& node = pIndex->At(ui32Node);
            node.m_ui32Block = ui32Walk;
            node.m_ui32Size = header.Size();
            node.m_ui64Stamp = ui64Stamp--;
            node.m_ui32ListPrevious = ui32PreviousNode;
            node.m_ui32ListNext = kNil;
            if (ui32PreviousNode != kNil)
                pIndex->At(ui32PreviousNode).m_ui32ListNext = ui32Node;
            else
                pIndex->m_ui32ListHead = ui32Node;
            pIndex->Insert(ui32Node);
            ui32PreviousNode = ui32Node;
            ui32Walk = header.m_ui32NextFree;
        }
        return true;
    }
};

// ---------------------------------------------------------------- CKMemoryPool

CKMemoryPool::CKMemoryPool()
    : m_pFirstBlock(nullptr),
      m_pFreeHead(nullptr),
      m_ui32HeapSize(0),
      m_ui32UsedWithHeaders(0),
      m_ui32UsedPayload(0),
      m_ui32BlocksInUse(0),
      m_pHeapBase(nullptr),
      m_bOwnsHeap(0),
      m_bWantIndex(1),
      m_pIndex(nullptr) {}

// The index is ours, not the heap's: it goes even though the heap stays.
CKMemoryPool::~CKMemoryPool() { CKFreeBlockIndex::Delete(m_pIndex); }

uint32_t CKMemoryPool::Create(uint32_t a_Size) {
    if (a_Size < kBlockHeaderSize + 4 || a_Size > kMaxRequest) return 0;
    // A second heap would lose the first.
    Release();
    // The system's heap, not our own: 16-byte alignment keeps every payload aligned.
    uint8_t* pBase = static_cast<uint8_t*>(std::aligned_alloc(16, (a_Size + 15u) & ~15u));
    if (!pBase) return 0;
    m_pHeapBase = pBase;
    m_ui32HeapSize = a_Size;
    m_ui32UsedWithHeaders = 0;
    m_ui32UsedPayload = 0;
    m_ui32BlocksInUse = 0;
    m_bOwnsHeap = 1;
    m_pFirstBlock = nullptr;
    Header* pBlock = reinterpret_cast<Header*>(pBase);
    pBlock->m_ui32Previous = kNone;
    pBlock->m_ui32Next = kNone;
    pBlock->m_ui32NextFree = kNone;
    pBlock->m_ui32SizeAndFlags = (a_Size - kBlockHeaderSize) & ~3u;
    m_pFreeHead = pBlock;
    K_POISON(pBase, a_Size);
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
    m_pFreeHead = nullptr;
    m_pFirstBlock = nullptr;
}

bool CKMemoryPool::SetIndexed(bool a_bIndexed) {
    m_bWantIndex = a_bIndexed ? 1 : 0;
    if (!a_bIndexed) {
        CKFreeBlockIndex::Delete(m_pIndex);
        m_pIndex = nullptr;
    } else if (!m_pIndex && m_bOwnsHeap) {
        CKMemoryPoolAccess(*this).BuildIndex();
    }
    return IsIndexed() == a_bIndexed || !m_bOwnsHeap;
}

bool CKMemoryPool::Contains(const void* a_p) const {
    const uint8_t* p = static_cast<const uint8_t*>(a_p);
    return m_bOwnsHeap && p >= m_pHeapBase && p < m_pHeapBase + m_ui32HeapSize;
}

void* CKMemoryPool::Alloc(uint32_t a_ui32Request) {
    if (!m_pFreeHead || a_ui32Request > kMaxRequest) return nullptr;
    a_ui32Request = (a_ui32Request + 3u) & ~3u;
    CKMemoryPoolAccess access(*this);
    Header* pBest = nullptr;
    Header* pBestPrevious = nullptr;
    uint32_t ui32Node = kNil;
    if (m_pIndex) {
        // The index answers the block the walk below would end on.
        ui32Node = m_pIndex->FindFirstAtLeast(a_ui32Request);
        if (ui32Node == kNil) return nullptr;
        const CKFreeBlockIndex::Node& node = m_pIndex->At(ui32Node);
        if (node.m_ui32Size != a_ui32Request && node.m_ui32Size >= kBestStart) return nullptr;
        pBest = access.At(node.m_ui32Block);
    } else {
        uint32_t ui32Previous = kNone;
        uint32_t ui32Best = kNone;
        uint32_t ui32BestPrevious = kNone;
        uint32_t ui32BestSize = kBestStart;
        for (uint32_t ui32Walk = access.OffsetOf(m_pFreeHead); ui32Walk != kNone;) {
            Header header = access.Read(access.AtOffset(ui32Walk));
            uint32_t ui32Size = header.Size();
            if (ui32Size == a_ui32Request) {
                ui32Best = ui32Walk;
                ui32BestPrevious = ui32Previous;
                break;
            }
            if (ui32Size > a_ui32Request && ui32Size < ui32BestSize) {
                ui32Best = ui32Walk;
                ui32BestPrevious = ui32Previous;
                ui32BestSize = ui32Size;
            }
            ui32Previous = ui32Walk;
            ui32Walk = header.m_ui32NextFree;
        }
        if (ui32Best == kNone) return nullptr;
        pBest = access.At(ui32Best);
        pBestPrevious = access.At(ui32BestPrevious);
    }
    m_ui32UsedPayload += a_ui32Request;
    m_ui32UsedWithHeaders += a_ui32Request;
    m_ui32BlocksInUse += 1;
    return access.Take(pBest, pBestPrevious, a_ui32Request, ui32Node);
}

CKMemoryBlockHeader* CKMemoryPool::Free(void* a_pPayload) {
    if (!a_pPayload || !Contains(a_pPayload) || static_cast<uint8_t*>(a_pPayload) < m_pHeapBase + kBlockHeaderSize)
        return nullptr;
    CKMemoryPoolAccess access(*this);
    Header* pBlock = access.Open(HeaderOf(a_pPayload));
    if (!pBlock->InUse()) return nullptr;
    uint32_t ui32Size = pBlock->Size();
    m_ui32UsedPayload -= ui32Size;
    m_ui32UsedWithHeaders -= ui32Size + kBlockHeaderSize;
    m_ui32BlocksInUse -= 1;
    K_POISON(a_pPayload, ui32Size);

    uint32_t ui32MergedNode = kNil;
    bool bMergedWithPrevious = false;
    Header* pPrevious = access.At(pBlock->m_ui32Previous);
    if (!pPrevious) {
        m_pFirstBlock = pBlock;
        pBlock->m_ui32SizeAndFlags &= ~CKMemoryBlockHeader::kInUseBit;
    } else if (pPrevious->InUse()) {
        pBlock->m_ui32SizeAndFlags &= ~CKMemoryBlockHeader::kInUseBit;
    } else {
        // The previous block absorbs this one and keeps its place in the free list.
        ui32MergedNode = access.BeginResize(pPrevious);
        pPrevious->m_ui32SizeAndFlags = pPrevious->Size() + ui32Size + kBlockHeaderSize;
        pPrevious->m_ui32Next = pBlock->m_ui32Next;
        if (Header* pAfter = access.At(pBlock->m_ui32Next)) pAfter->m_ui32Previous = access.OffsetOf(pPrevious);
        pBlock = pPrevious;
        bMergedWithPrevious = true;
        access.AttachResized(pBlock, ui32MergedNode);
    }

    Header* pNext = access.At(pBlock->m_ui32Next);
    if (pNext && !pNext->InUse()) {
        access.Unlink(pNext, nullptr);
        pBlock->m_ui32SizeAndFlags = pBlock->Size() + pNext->Size() + kBlockHeaderSize;
        pBlock->m_ui32Next = pNext->m_ui32Next;
        if (Header* pAfter = access.At(pNext->m_ui32Next)) pAfter->m_ui32Previous = access.OffsetOf(pBlock);
    }
    if (bMergedWithPrevious)
        access.FileResized(pBlock, ui32MergedNode);
    else
        access.PushFree(pBlock);
    return pBlock;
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
    // One mutex serves whichever manager is the instance.
    if (!g_AllocationMutex.m_pHandle) MutexCreate(&g_AllocationMutex, "Allocation");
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
    SyncClose(&g_AllocationMutex);
}

MemoryFailureHandler SetMemoryFailureHandler(MemoryFailureHandler a_pHandler) {
    MemoryFailureHandler pPrevious = g_pfnFailureHandler;
    g_pfnFailureHandler = a_pHandler;
    return pPrevious;
}

// ---------------------------------------------------------------- entry points

namespace {
// Sizes are rounded up to a multiple of the pointer size; sizes the block header cannot
// record fail instead of being cut.
constexpr size_t kMaxAllocSize = CKMemoryBlockHeader::kSizeMask & ~size_t(kMemAllocGranularity - 1);
bool RoundSize(size_t a_Size, uint32_t* a_pOut) {
    if (a_Size > kMaxAllocSize) return false;
    *a_pOut = static_cast<uint32_t>((a_Size + kMemAllocGranularity - 1) & ~size_t(kMemAllocGranularity - 1));
    return true;
}
}  // namespace

void* MemAllocEx(size_t a_Size, uint8_t a_Pool, uint8_t a_Fallback) {
    CKMemoryManager* pManager = g_pMemoryManager;
    uint32_t ui32Size;
    if (!pManager || !RoundSize(a_Size == 0 ? 4 : a_Size, &ui32Size)) {
        SignalFailure(255, 0, 0);
        return nullptr;
    }
    SyncWait(&g_AllocationMutex);
    void* p = pManager->AllocIn(ui32Size, a_Pool, a_Fallback);
    MutexUnlock(&g_AllocationMutex);
    return p;
}

void* MemAlloc(size_t a_Size) { return MemAllocEx(a_Size, 0, 1); }

void MemFree(void* a_pBlock) {
    if (!a_pBlock || !g_pMemoryManager) return;
    SyncWait(&g_AllocationMutex);
    g_pMemoryManager->Free(a_pBlock);
    MutexUnlock(&g_AllocationMutex);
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
    uint32_t ui32Size;
    if (!pManager || !RoundSize(a_Size, &ui32Size)) {
        SignalFailure(255, 0, 0);
        return nullptr;
    }
    SyncWait(&g_AllocationMutex);
    void* p = pManager->Realloc(a_pBlock, ui32Size);
    MutexUnlock(&g_AllocationMutex);
    return p;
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
