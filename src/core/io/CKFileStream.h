#pragma once
// A disk file read and written in 128 KB blocks through the kit's default file device.
#include <cstdint>

#include "core/io/CKBufferedStream.h"

struct KitFile;

class CKFileStream : public CKBufferedStream {
public:
    static constexpr int32_t kBlockSize = 0x20000;
    static constexpr int32_t kAlignment = 16;

    CKFileStream();
    ~CKFileStream() override;

    // a_pTarget is the path. Modes 1 and 5 create or empty the file, 2 and 6 open or
    // create it for reading and writing, the others up to 8 read an existing file. The
    // stream starts at position 0. False leaves nothing open.
    bool Open(const void* a_pTarget, int a_iMode, int a_iParameter) override;
    // Flushes, frees the block and closes the file: 0, or -1 when the flush failed.
    int Close() override;
    int32_t TransferBlock(const void* a_pSource, void* a_pDestination, int32_t a_i32Offset,
                          int32_t a_i32Count) override;

    KitFile* GetFile() const { return m_pFile; }
    // The file-layer flags of an open mode.
    static uint32_t ModeToFileFlags(int a_iMode);

private:
    KitFile* m_pFile;
};
