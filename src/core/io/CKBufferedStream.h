#pragma once
// A stream that keeps one block of its data in memory and moves whole blocks between
// the block buffer and its medium; whole aligned blocks bypass the buffer.
#include <cstdint>

#include "core/io/CKStream.h"

class CKBufferedStream : public CKStream {
public:
    CKBufferedStream(int32_t a_i32BlockSize, int32_t a_i32Alignment);
    ~CKBufferedStream() override;

    int32_t Read(void* a_pBuffer, int32_t a_i32Count) override;
    int32_t Write(const void* a_pBuffer, int32_t a_i32Count) override;
    // A target outside 0..size answers -1 and changes nothing.
    int Seek(int32_t a_i32Offset, int a_iWhence) override;
    bool IsEof() override {
        SettleWindow();
        return m_i32Position >= m_i32Size;
    }
    // Writes the dirty block back; -1 when the medium took less.
    int Flush() override;
    int32_t Tell() override {
        SettleWindow();
        return m_i32Position;
    }
    int32_t GetSize() override { return m_i32Size; }
    // Writes a_i32Count bytes from a_pSource, or reads them into a_pDestination, at
    // a_i32Offset of the medium. Answers the bytes moved.
    virtual int32_t TransferBlock(const void* a_pSource, void* a_pDestination, int32_t a_i32Offset,
                                  int32_t a_i32Count) = 0;

    int32_t GetBlockSize() const { return m_i32BlockSize; }
    int32_t GetBlockIndex() const { return m_i32BlockIndex; }

protected:
    // Takes a_i32Size bytes for the block buffer, aligned; false when the heap has none.
    bool AllocateBlock();
    void FreeBlock();
    // Back to the first state: no block, position 0, size a_i32Size.
    void ResetBlocks(int32_t a_i32Size);
    // Loads the current block's bytes that exist; false on a short transfer.
    bool LoadBlock();
    // The read window is the rest of the current block's data. Settling counts what the
    // inline reads took from it into the position and the offset in block; exposing sets
    // it again from them.
    void SettleWindow() {
        if (!m_pReadCursor) return;
        int32_t i32Offset = static_cast<int32_t>(m_pReadCursor - m_pBlock);
        m_i32Position += i32Offset - m_i32OffsetInBlock;
        m_i32OffsetInBlock = i32Offset;
    }
    void ExposeWindow();
    // Seek on a settled window.
    int SeekSettled(int32_t a_i32Offset, int a_iWhence);

    int32_t m_i32Position;
    uint8_t* m_pBlock;
    int32_t m_i32BlockSize;
    int32_t m_i32Alignment;
    void* m_pRawBuffer;
    int32_t m_i32OffsetInBlock;
    int32_t m_i32BlockIndex;
    int32_t m_i32Size;
    uint8_t m_bDirty;
};
