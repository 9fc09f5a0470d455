/*
 * Serves reads, writes and seeks of any length out of one aligned block, reaching the medium only
 * through the virtual TransferBlock. Position, block index and offset in block move together; an
 * offset equal to the block size means the current block is used up, and the next pass of Read or
 * Write flushes it and steps to the following index. Read, Write and Seek settle the inline read
 * window first and expose it again last. A derived class must allocate the block and reset the
 * state to the medium's size before the first transfer.
 */
#include "core/io/CKBufferedStream.h"

#include <cstring>

#include "core/memory/CKMemoryManager.h"

namespace {
// Compares in 64 bits and narrows afterwards, so the smaller value must fit 32 bits. A negative
// one, such as the size minus a block start beyond the end, is kept for the caller to test.
int32_t Min32(int64_t a_i64A, int64_t a_i64B) { return static_cast<int32_t>(a_i64A < a_i64B ? a_i64A : a_i64B); }
}  // namespace

// Index -1 with a used-up offset makes the first Read or Write step to block 0 without a special
// case.
CKBufferedStream::CKBufferedStream(int32_t a_i32BlockSize, int32_t a_i32Alignment)
    : m_i32Position(0),
      m_pBlock(nullptr),
      m_i32BlockSize(a_i32BlockSize),
      m_i32Alignment(a_i32Alignment),
      m_pRawBuffer(nullptr),
      m_i32OffsetInBlock(a_i32BlockSize),
      m_i32BlockIndex(-1),
      m_i32Size(0),
      m_bDirty(0) {}

// Nothing is written back here: the derived part that implements TransferBlock is already
// destroyed, so a derived destructor has to flush first.
CKBufferedStream::~CKBufferedStream() { FreeBlock(); }

bool CKBufferedStream::AllocateBlock() {
    FreeBlock();
    // The extra bytes leave room to round the address up: with alignment 16, a raw address ending
    // in 8 gives a block 8 bytes further on. The mask needs a power of two, and the raw pointer is
    // kept because MemFree must get that one back.
    m_pRawBuffer = MemAlloc(static_cast<size_t>(m_i32BlockSize) + static_cast<size_t>(m_i32Alignment));
    if (!m_pRawBuffer) return false;
    uintptr_t uAddress = reinterpret_cast<uintptr_t>(m_pRawBuffer);
    uintptr_t uMask = static_cast<uintptr_t>(m_i32Alignment) - 1;
    m_pBlock = reinterpret_cast<uint8_t*>((uAddress + uMask) & ~uMask);
    return true;
}

void CKBufferedStream::FreeBlock() {
    // The window points into the buffer, so it goes before the memory does.
    DropReadWindow();
    MemFree(m_pRawBuffer);
    m_pRawBuffer = nullptr;
    m_pBlock = nullptr;
}

void CKBufferedStream::ResetBlocks(int32_t a_i32Size) {
    DropReadWindow();
    m_i32Position = 0;
    m_i32OffsetInBlock = m_i32BlockSize;
    m_i32BlockIndex = -1;
    m_i32Size = a_i32Size;
    // A dirty block is forgotten here, not written; a caller that needs its data flushes
    // beforehand.
    m_bDirty = 0;
}

bool CKBufferedStream::LoadBlock() {
    int64_t i64Start = static_cast<int64_t>(m_i32BlockIndex) * m_i32BlockSize;
    int32_t i32Count = Min32(m_i32Size - i64Start, m_i32BlockSize);
    // A block starting at or past the end has nothing to load and counts as loaded. With blocks of
    // 131072 bytes and a size of 200000, block 1 loads 68928 bytes and block 2 none.
    if (i32Count <= 0) return true;
    int32_t i32Moved = TransferBlock(nullptr, m_pBlock, static_cast<int32_t>(i64Start), i32Count);
    if (i32Moved == i32Count) return true;
    // What did not come must not pass for data.
    if (i32Moved < 0) i32Moved = 0;
    std::memset(m_pBlock + i32Moved, 0, static_cast<size_t>(m_i32BlockSize - i32Moved));
    return false;
}

void CKBufferedStream::ExposeWindow() {
    if (!m_pBlock || m_i32BlockIndex < 0) {
        DropReadWindow();
        return;
    }
    // Only bytes of the stream: the last block's buffer holds more than the file has.
    int64_t i64Start = static_cast<int64_t>(m_i32BlockIndex) * m_i32BlockSize;
    int32_t i32Valid = Min32(m_i32Size - i64Start, m_i32BlockSize);
    // A used-up offset equals the block size and so ends here too, leaving no window until the
    // next block is loaded.
    if (m_i32OffsetInBlock >= i32Valid) {
        DropReadWindow();
        return;
    }
    SetReadWindow(m_pBlock + m_i32OffsetInBlock, m_pBlock + i32Valid);
}

int32_t CKBufferedStream::Read(void* a_pBuffer, int32_t a_i32Count) {
    if (!m_pBlock || a_i32Count <= 0) return 0;
    SettleWindow();
    int32_t i32Remaining = Min32(a_i32Count, static_cast<int64_t>(m_i32Size) - m_i32Position);
    uint8_t* pDestination = static_cast<uint8_t*>(a_pBuffer);
    uintptr_t uAlignMask = static_cast<uintptr_t>(m_i32Alignment) - 1;
    int32_t i32Delivered = 0;
    while (i32Remaining > 0) {
        if (m_i32OffsetInBlock == m_i32BlockSize) {
            // Flush works out its place on the medium from the block index, so it must run before
            // the index moves.
            Flush();
            ++m_i32BlockIndex;
            // A fresh stream of 300000 bytes read at once into an aligned destination moves two
            // blocks of 131072 directly and the last 37856 through the buffer.
            if (i32Remaining < m_i32BlockSize || (reinterpret_cast<uintptr_t>(pDestination) & uAlignMask) != 0) {
                if (!LoadBlock()) {
                    // The previous block stays the used-up current one.
                    --m_i32BlockIndex;
                    break;
                }
                m_i32OffsetInBlock = 0;
            } else {
                // A whole block goes straight into an aligned destination.
                int32_t i32Moved = TransferBlock(nullptr, pDestination, m_i32Position, m_i32BlockSize);
                if (i32Moved != m_i32BlockSize) {
                    --m_i32BlockIndex;
                    break;
                }
                // The offset stays at the block size, so the next pass steps on again and the
                // buffer, which does not hold this block, is not copied from.
                m_i32Position += m_i32BlockSize;
                pDestination += m_i32BlockSize;
                i32Remaining -= m_i32BlockSize;
                i32Delivered += m_i32BlockSize;
                continue;
            }
        }
        int32_t n = Min32(m_i32BlockSize - m_i32OffsetInBlock, i32Remaining);
        std::memcpy(pDestination, m_pBlock + m_i32OffsetInBlock, static_cast<size_t>(n));
        m_i32Position += n;
        m_i32OffsetInBlock += n;
        pDestination += n;
        i32Remaining -= n;
        i32Delivered += n;
    }
    ExposeWindow();
    return i32Delivered;
}

int32_t CKBufferedStream::Write(const void* a_pBuffer, int32_t a_i32Count) {
    if (!m_pBlock || a_i32Count <= 0) return 0;
    SettleWindow();
    // Positions are 32-bit: a stream never grows past the largest one.
    int32_t i32Remaining = Min32(a_i32Count, static_cast<int64_t>(INT32_MAX) - m_i32Position);
    const uint8_t* pSource = static_cast<const uint8_t*>(a_pBuffer);
    uintptr_t uAlignMask = static_cast<uintptr_t>(m_i32Alignment) - 1;
    int32_t i32Taken = 0;
    while (i32Remaining > 0) {
        if (m_i32OffsetInBlock == m_i32BlockSize) {
            if (Flush() != 0) break;
            // The position is at a block start here. Old bytes matter only if the stream already
            // has some there and the write will not cover the whole block; otherwise loading is
            // skipped.
            ++m_i32BlockIndex;
            // Bytes around a partial write must come from the medium first.
            if (m_i32Position < m_i32Size && i32Remaining < m_i32BlockSize && !LoadBlock()) {
                --m_i32BlockIndex;
                break;
            }
            m_i32OffsetInBlock = 0;
        }
        int32_t n = Min32(m_i32BlockSize - m_i32OffsetInBlock, i32Remaining);
        // A full n means the offset is 0 and the whole block is replaced, so an aligned source can
        // bypass the buffer, which then stays clean.
        if (n == m_i32BlockSize && (reinterpret_cast<uintptr_t>(pSource) & uAlignMask) == 0) {
            if (TransferBlock(pSource, nullptr, m_i32Position, n) != n) break;
        } else {
            std::memcpy(m_pBlock + m_i32OffsetInBlock, pSource, static_cast<size_t>(n));
            m_bDirty = 1;
        }
        m_i32Position += n;
        // Flush limits itself to the size, so the size has to grow with the data or new bytes
        // would not reach the medium.
        if (m_i32Size < m_i32Position) m_i32Size = m_i32Position;
        m_i32OffsetInBlock += n;
        pSource += n;
        i32Remaining -= n;
        i32Taken += n;
    }
    ExposeWindow();
    return i32Taken;
}

int CKBufferedStream::Seek(int32_t a_i32Offset, int a_iWhence) {
    SettleWindow();
    int iResult = SeekSettled(a_i32Offset, a_iWhence);
    ExposeWindow();
    return iResult;
}

int CKBufferedStream::SeekSettled(int32_t a_i32Offset, int a_iWhence) {
    int64_t i64Target;
    switch (a_iWhence) {
        case SEEK_FROM_CURRENT: i64Target = static_cast<int64_t>(m_i32Position) + a_i32Offset; break;
        // From the end the offset counts backwards: with a size of 100, an offset of 30 leads to
        // 70.
        case SEEK_FROM_END: i64Target = static_cast<int64_t>(m_i32Size) - a_i32Offset; break;
        default: i64Target = a_i32Offset; break;
    }
    // The size itself is a valid target, the place where appending starts.
    if (i64Target < 0 || i64Target > m_i32Size) return -1;
    int64_t i64BlockStart = static_cast<int64_t>(m_i32BlockIndex) * m_i32BlockSize;
    bool bLoad;
    if (m_i32BlockIndex < 0 || i64Target < i64BlockStart || i64Target >= i64BlockStart + m_i32BlockSize) {
        if (Flush() != 0) return -1;
        // With blocks of 131072 bytes, target 300000 gives block 2 and, below, offset 37856.
        m_i32BlockIndex = static_cast<int32_t>(i64Target / m_i32BlockSize);
        bLoad = true;
    } else {
        // A used-up block may have bypassed the buffer, so going back into it needs its bytes
        // loaded.
        bLoad = m_i32OffsetInBlock == m_i32BlockSize;
    }
    m_i32OffsetInBlock = static_cast<int32_t>(i64Target - static_cast<int64_t>(m_i32BlockIndex) * m_i32BlockSize);
    m_i32Position = static_cast<int32_t>(i64Target);
    if (!bLoad || !m_pBlock) return 0;
    return LoadBlock() ? 0 : -1;
}

int CKBufferedStream::Flush() {
    if (!m_bDirty) return 0;
    m_bDirty = 0;
    if (m_i32BlockIndex < 0 || !m_pBlock) return 0;
    int64_t i64Start = static_cast<int64_t>(m_i32BlockIndex) * m_i32BlockSize;
    // The last block is cut at the size, so the unused tail of the buffer is not written out.
    int32_t i32Count = Min32(m_i32Size - i64Start, m_i32BlockSize);
    if (i32Count <= 0) return 0;
    return TransferBlock(m_pBlock, nullptr, static_cast<int32_t>(i64Start), i32Count) == i32Count ? 0 : -1;
}
