#pragma once
#include <cstddef>

#include "platform/Files.h"
#include "platform/Platform.h"

namespace platform {

class Threads;

// POSIX files; asynchronous reads run on a worker thread per transfer.
class RealFiles : public Files {
public:
    // The workers start on the plain real threads: a recording or a replay must not number
    // them, for they start when a transfer does, not at a point of the run.
    RealFiles();
    explicit RealFiles(Threads& workers);
    FileHandle* Open(const char* path, uint32_t flags) override;
    void Close(FileHandle* file) override;
    int64_t Read(FileHandle* file, void* buffer, int64_t count) override;
    int64_t Write(FileHandle* file, const void* buffer, int64_t count) override;
    bool Seek(FileHandle* file, int64_t position) override;
    int64_t Tell(FileHandle* file) override;
    int64_t Size(FileHandle* file) override;
    bool Exists(const char* path) override;
    EPathKind PathKind(const char* path) override;
    bool ReadAsync(FileHandle* file, void* buffer, int64_t offset, int64_t count) override;
    EAsyncStatus PollAsync(FileHandle* file, int64_t* transferred) override;
    bool IsDirectory(const char* path) override;
    bool MakeDirectory(const char* path, bool* existed) override;
    bool FreeSpace(const char* path, uint64_t* bytes) override;
    bool Rename(const char* from, const char* to) override;
    bool Remove(const char* path) override;
    bool Sync(FileHandle* file) override;
    bool SyncFolder(const char* path) override;

private:
    Threads& m_Workers;
};

// Turns the engine's '\' separators into '/'.
void ToNativePath(const char* path, char* out, size_t size);

}  // namespace platform
