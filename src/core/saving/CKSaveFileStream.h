#pragma once
// The save file opened for writing. Its bytes are kept in memory and reach the disk
// only when it is closed, in one replacement of the whole file (a temporary file,
// forced to disk, renamed over the old one): whatever happens meanwhile, the disk
// holds the old file or the new one, never a mix.
#include <cstdint>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"

class CKSaveFileStream : public CKMemoryStream {
public:
    static constexpr int kPathSize = 260;
    // The largest size asked for, and the most of an old file read in without a size.
    static constexpr uint32_t kMaxKeptSize = 1u << 20;

    CKSaveFileStream();
    ~CKSaveFileStream() override;

    // Starts the new contents of a_szPath: the old file's bytes when a_bKeepOld (a
    // missing old file is no failure). With a positive a_i32Size the contents have
    // exactly that size: the old bytes past it are dropped, zeros complete a shorter
    // file. Stands at 0. False when the path does not fit, the old file is unreadable or
    // not a regular file (or, without a size, too large), or the memory cannot be had.
    bool Begin(const char* a_szPath, int32_t a_i32Size, bool a_bKeepOld);
    // Replaces the file on disk with the bytes: 0, or -1 when it could not be written
    // (the old file is then unchanged). A discarded stream writes nothing and answers 0.
    int Close() override;
    // The next Close leaves the file on disk as it is.
    void Discard() { m_bDiscard = 1; }

private:
    CKMemoryBuffer m_Buffer;
    char m_szPath[kPathSize];
    uint8_t m_bDiscard;
    uint8_t m_bOpen;
};
