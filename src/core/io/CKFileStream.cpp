/*
 * Backs the buffered stream with a kit file: Open takes the file, its size and the block,
 * TransferBlock moves data between them, and Close writes the dirty block back before giving up
 * either. m_pFile is null while the stream is closed, which stops a Close without an Open and a
 * transfer without a file; a non-null one refuses a second Open.
 */
#include "core/io/CKFileStream.h"

#include "platform/kit/KitFileSystem.h"

CKFileStream::CKFileStream() : CKBufferedStream(kBlockSize, kAlignment), m_pFile(nullptr) {}

CKFileStream::~CKFileStream() {
    // Has to happen here, while this class's TransferBlock can still be called for the last dirty
    // block.
    if (m_pFile) Close();
}

uint32_t CKFileStream::ModeToFileFlags(int a_iMode) {
    switch (a_iMode) {
        case 1:
        case 5: return KIT_FILE_READ | KIT_FILE_WRITE | KIT_FILE_CREATE;
        case 2:
        case 6: return KIT_FILE_READ | KIT_FILE_WRITE | KIT_FILE_APPEND;
        case 3:
        case 7: return KIT_FILE_APPEND;
        default: return (a_iMode >= 0 && a_iMode <= 8) ? static_cast<uint32_t>(KIT_FILE_READ) : 0u;
    }
}

bool CKFileStream::Open(const void* a_pTarget, int a_iMode, int) {
    if (m_pFile || !a_pTarget) return false;
    KitFile* pFile = KitFileOpen(KitStandardFileDevice(), static_cast<const char*>(a_pTarget), ModeToFileFlags(a_iMode));
    if (!pFile) return false;
    int64_t i64Size = KitFileSetPosition(pFile, 0, KIT_SEEK_START) == 0 ? KitFileGetSize(pFile) : -1;
    // Positions are 32-bit: a larger file cannot be a stream.
    if (i64Size < 0 || i64Size > INT32_MAX || !AllocateBlock()) {
        KitFileClose(pFile);
        return false;
    }
    m_pFile = pFile;
    ResetBlocks(static_cast<int32_t>(i64Size));
    return true;
}

int CKFileStream::Close() {
    if (!m_pFile) return -1;
    // Needs both the block and the file, so it comes before either is released.
    int iResult = Flush();
    FreeBlock();
    if (KitFileClose(m_pFile) != 0) iResult = -1;
    m_pFile = nullptr;
    ResetBlocks(0);
    return iResult;
}

int32_t CKFileStream::TransferBlock(const void* a_pSource, void* a_pDestination, int32_t a_i32Offset,
                                    int32_t a_i32Count) {
    if (!m_pFile || a_i32Count <= 0 || a_i32Offset < 0) return 0;
    // The file position is set only when it differs, so consecutive blocks need no seek.
    if (KitFileTell(m_pFile) != a_i32Offset && KitFileSetPosition(m_pFile, a_i32Offset, KIT_SEEK_START) != a_i32Offset)
        return 0;
    if (a_pSource) {
        int64_t i64Written = KitFileWrite(m_pFile, a_pSource, a_i32Count);
        return static_cast<int32_t>(i64Written < 0 ? 0 : i64Written);
    }
    // A read up to the end asks the file layer for whole blocks.
    int64_t i64Ask = a_i32Count;
    if (static_cast<int64_t>(a_i32Offset) + a_i32Count == m_i32Size) {
        // With a size of 200000, the last block at 131072 needs 68928 bytes but asks for 131072,
        // and the answer is cut back to 68928. The destination of such a read must therefore have
        // room for a whole block.
        int64_t i64Rounded = (i64Ask + kBlockSize - 1) / kBlockSize * kBlockSize;
        if (i64Rounded <= m_i32BlockSize) i64Ask = i64Rounded;
    }
    int64_t i64Read = KitFileRead(m_pFile, a_pDestination, i64Ask);
    if (i64Read < 0) i64Read = 0;
    return static_cast<int32_t>(i64Read < a_i32Count ? i64Read : a_i32Count);
}
