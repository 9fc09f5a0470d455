#include "core/memory/CKFreeBlockIndex.h"

#include <cstdlib>
#include <new>

CKFreeBlockIndex::CKFreeBlockIndex()
    : m_ui32ListHead(kNil),
      m_ui32BitmapSummary(0),
      m_pNodes(nullptr),
      m_ui32Capacity(0),
      m_ui32FreeNodes(kNil),
      m_ui32LiveNodes(0),
      m_ui64LastStamp(0) {
    for (uint32_t& ui32Head : m_aui32BinHead) ui32Head = kNil;
    for (uint32_t& ui32Tail : m_aui32BinTail) ui32Tail = kNil;
    for (uint64_t& ui64Word : m_aui64Bitmap) ui64Word = 0;
}

CKFreeBlockIndex::~CKFreeBlockIndex() { std::free(m_pNodes); }

CKFreeBlockIndex* CKFreeBlockIndex::New() {
    void* p = std::malloc(sizeof(CKFreeBlockIndex));
    return p ? new (p) CKFreeBlockIndex() : nullptr;
}

void CKFreeBlockIndex::Delete(CKFreeBlockIndex* a_pIndex) {
    if (!a_pIndex) return;
    a_pIndex->~CKFreeBlockIndex();
    std::free(a_pIndex);
}

uint32_t CKFreeBlockIndex::NewNode() {
    if (m_ui32FreeNodes == kNil) {
        // Indexes stay valid across growth; only the array moves.
        uint32_t ui32Capacity = m_ui32Capacity ? m_ui32Capacity * 2 : 256;
        if (ui32Capacity <= m_ui32Capacity || ui32Capacity >= kNil) return kNil;
        Node* pNodes = static_cast<Node*>(std::realloc(m_pNodes, sizeof(Node) * ui32Capacity));
        if (!pNodes) return kNil;
        m_pNodes = pNodes;
        for (uint32_t i = ui32Capacity; i-- > m_ui32Capacity;) {
            m_pNodes[i].m_ui32BinNext = m_ui32FreeNodes;
            m_ui32FreeNodes = i;
        }
        m_ui32Capacity = ui32Capacity;
    }
    uint32_t ui32Node = m_ui32FreeNodes;
    m_ui32FreeNodes = m_pNodes[ui32Node].m_ui32BinNext;
    ++m_ui32LiveNodes;
    return ui32Node;
}

void CKFreeBlockIndex::DeleteNode(uint32_t a_ui32Node) {
    m_pNodes[a_ui32Node].m_ui32BinNext = m_ui32FreeNodes;
    m_ui32FreeNodes = a_ui32Node;
    --m_ui32LiveNodes;
}

uint32_t CKFreeBlockIndex::BinOf(uint32_t a_ui32Size) {
    if (a_ui32Size < kExactLimit) return a_ui32Size >> 2;
    uint32_t ui32Log = 31u - static_cast<uint32_t>(__builtin_clz(a_ui32Size));
    uint32_t ui32Sub = (a_ui32Size >> (ui32Log - 4)) & (kSubBins - 1);
    return kExactBins + (ui32Log - kFirstRangeLog) * kSubBins + ui32Sub;
}

namespace {
// Order inside a bin: size up, then stamp down.
inline bool GoesBefore(const CKFreeBlockIndex::Node& a_A, const CKFreeBlockIndex::Node& a_B) {
    return a_A.m_ui32Size < a_B.m_ui32Size || (a_A.m_ui32Size == a_B.m_ui32Size && a_A.m_ui64Stamp > a_B.m_ui64Stamp);
}
}  // namespace

void CKFreeBlockIndex::Insert(uint32_t a_ui32Node) {
    Node& node = m_pNodes[a_ui32Node];
    uint32_t ui32Bin = BinOf(node.m_ui32Size);
    // Look for the place from both ends at once. A block just pushed on the free list has
    // the largest stamp and goes first in an exact-size bin at the first step; a block that
    // grew by a merge carries an old stamp and usually lands somewhere inside.
    uint32_t ui32Front = m_aui32BinHead[ui32Bin];
    uint32_t ui32Back = m_aui32BinTail[ui32Bin];
    uint32_t ui32Previous, ui32Next;
    for (;;) {
        if (ui32Front == kNil || !GoesBefore(m_pNodes[ui32Front], node)) {
            ui32Next = ui32Front;
            ui32Previous = ui32Front == kNil ? m_aui32BinTail[ui32Bin] : m_pNodes[ui32Front].m_ui32BinPrevious;
            break;
        }
        if (!GoesBefore(node, m_pNodes[ui32Back])) {
            ui32Previous = ui32Back;
            ui32Next = m_pNodes[ui32Back].m_ui32BinNext;
            break;
        }
        ui32Front = m_pNodes[ui32Front].m_ui32BinNext;
        ui32Back = m_pNodes[ui32Back].m_ui32BinPrevious;
    }
    node.m_ui32BinPrevious = ui32Previous;
    node.m_ui32BinNext = ui32Next;
    if (ui32Next != kNil)
        m_pNodes[ui32Next].m_ui32BinPrevious = a_ui32Node;
    else
        m_aui32BinTail[ui32Bin] = a_ui32Node;
    if (ui32Previous != kNil) {
        m_pNodes[ui32Previous].m_ui32BinNext = a_ui32Node;
    } else {
        m_aui32BinHead[ui32Bin] = a_ui32Node;
        m_aui64Bitmap[ui32Bin >> 6] |= uint64_t(1) << (ui32Bin & 63);
        m_ui32BitmapSummary |= 1u << (ui32Bin >> 6);
    }
}

void CKFreeBlockIndex::Remove(uint32_t a_ui32Node) {
    Node& node = m_pNodes[a_ui32Node];
    uint32_t ui32Bin = BinOf(node.m_ui32Size);
    if (node.m_ui32BinNext != kNil)
        m_pNodes[node.m_ui32BinNext].m_ui32BinPrevious = node.m_ui32BinPrevious;
    else
        m_aui32BinTail[ui32Bin] = node.m_ui32BinPrevious;
    if (node.m_ui32BinPrevious != kNil) {
        m_pNodes[node.m_ui32BinPrevious].m_ui32BinNext = node.m_ui32BinNext;
        return;
    }
    m_aui32BinHead[ui32Bin] = node.m_ui32BinNext;
    if (node.m_ui32BinNext == kNil) {
        uint64_t& ui64Word = m_aui64Bitmap[ui32Bin >> 6];
        ui64Word &= ~(uint64_t(1) << (ui32Bin & 63));
        if (!ui64Word) m_ui32BitmapSummary &= ~(1u << (ui32Bin >> 6));
    }
}

uint32_t CKFreeBlockIndex::NextNonEmptyBin(uint32_t a_ui32From) const {
    if (a_ui32From >= kBinCount) return kNil;
    uint32_t ui32Word = a_ui32From >> 6;
    uint64_t ui64Bits = m_aui64Bitmap[ui32Word] & (~uint64_t(0) << (a_ui32From & 63));
    if (!ui64Bits) {
        uint32_t ui32Words = ui32Word + 1 < 32 ? m_ui32BitmapSummary & (~0u << (ui32Word + 1)) : 0;
        if (!ui32Words) return kNil;
        ui32Word = static_cast<uint32_t>(__builtin_ctz(ui32Words));
        ui64Bits = m_aui64Bitmap[ui32Word];
    }
    return (ui32Word << 6) + static_cast<uint32_t>(__builtin_ctzll(ui64Bits));
}

uint32_t CKFreeBlockIndex::FindFirstAtLeast(uint32_t a_ui32Request) const {
    uint32_t ui32Bin = BinOf(a_ui32Request);
    // The request's own bin may also hold smaller sizes (range bins): skip them.
    for (uint32_t ui32Node = m_aui32BinHead[ui32Bin]; ui32Node != kNil; ui32Node = m_pNodes[ui32Node].m_ui32BinNext)
        if (m_pNodes[ui32Node].m_ui32Size >= a_ui32Request) return ui32Node;
    // Every size of a later bin is larger than every size of this one.
    uint32_t ui32Next = NextNonEmptyBin(ui32Bin + 1);
    return ui32Next == kNil ? kNil : m_aui32BinHead[ui32Next];
}

bool CKFreeBlockIndex::SetZeroSizeNode(uint32_t a_ui32Block, uint32_t a_ui32Node) {
    try {
        m_ZeroSizeNodes[a_ui32Block] = a_ui32Node;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint32_t CKFreeBlockIndex::GetZeroSizeNode(uint32_t a_ui32Block) const {
    auto it = m_ZeroSizeNodes.find(a_ui32Block);
    return it == m_ZeroSizeNodes.end() ? kNil : it->second;
}

void CKFreeBlockIndex::ClearZeroSizeNode(uint32_t a_ui32Block) { m_ZeroSizeNodes.erase(a_ui32Block); }
