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
    // An old file larger than this is not a save file of ours and is not read in.
    static constexpr uint32_t kMaxKeptSize = 1u << 20;

    CKSaveFileStream();
    ~CKSaveFileStream() override;

    // Starts the new contents of a_szPath: the old file's bytes when a_bKeepOld (a
    // missing old file is no failure), then zeros up to a_i32Size when it is positive.
    // Stands at 0. False when the path does not fit, the old file is too large or
    // unreadable, or the memory cannot be had.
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
