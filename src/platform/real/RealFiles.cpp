/*
 * Carries out file access over POSIX descriptors, with each path first passed through ToNativePath
 * into a local buffer. Open hands out a heap-allocated FileHandle that Close must free. Blocking
 * reads and writes move the descriptor's own position, while an asynchronous read runs at its own
 * offset on a worker thread. ReadAsync fills the handle and starts the worker, the worker
 * publishes its result through the handle's atomics, and PollAsync, the next ReadAsync or Close
 * joins it. A handle carries one transfer at a time.
 */
#include "platform/real/RealFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/real/RealThreads.h"

namespace platform {

struct FileHandle {
    int m_iFd = -1;
    // The transfer's worker, until it is joined, and what it was asked.
    ThreadHandle* m_pWorker = nullptr;
    // Kept so that FinishWorker can join through the same Threads that started the worker.
    Threads* m_pWorkers = nullptr;
    // Caller's memory, written by the worker: it must stay valid until the transfer is no longer
    // pending or Close has returned.
    void* m_pBuffer = nullptr;
    int64_t m_i64Offset = 0;
    int64_t m_i64Count = 0;
    // Leaves ASYNC_PENDING as the worker's last act on the handle, so any other value means that a
    // join will not wait for reading.
    std::atomic<uint32_t> m_ui32Status{ASYNC_IDLE};
    std::atomic<int64_t> m_i64Transferred{0};
};

// Cuts the path to fit and always ends it with a zero, so size must be at least 1. With size 4,
// "a\bc" becomes "a/b".
void ToNativePath(const char* path, char* out, size_t size) {
    size_t i = 0;
    for (; path[i] && i + 1 < size; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
    out[i] = 0;
}

bool MakeTemporaryFolder(const char* prefix, std::string* path) {
    if (!prefix || !path || std::strchr(prefix, '/') || std::strchr(prefix, '\\')) return false;
    const char* root = getenv("TMPDIR");
    std::string pattern = root && *root ? root : "/tmp";
    if (pattern.back() != '/') pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    // mkdtemp replaces the six X's in place and creates the folder, so pattern then holds the real
    // name. With TMPDIR unset and prefix "run", the pattern is "/tmp/runXXXXXX".
    if (!mkdtemp(pattern.data())) return false;
    *path = pattern;
    return true;
}

namespace {
void FinishWorker(FileHandle* file) {
    if (!file->m_pWorker) return;
    file->m_pWorkers->Join(file->m_pWorker);
    file->m_pWorker = nullptr;
}

// pread leaves the descriptor's position alone, so Read and Tell do not notice the transfer. End
// of file is no failure: 100 bytes asked at offset 950 of a 1000-byte file end as ASYNC_DONE with
// 50 transferred.
void ReadOnWorker(void* a_pFile) {
    FileHandle* file = static_cast<FileHandle*>(a_pFile);
    int64_t total = 0;
    bool bFailed = false;
    while (total < file->m_i64Count) {
        ssize_t n = ::pread(file->m_iFd, static_cast<char*>(file->m_pBuffer) + total,
                            static_cast<size_t>(file->m_i64Count - total), file->m_i64Offset + total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) bFailed = true;
        if (n <= 0) break;
        total += n;
    }
    // Stored before the status, so a poller that sees the transfer finished also sees its final
    // count.
    file->m_i64Transferred = total;
    file->m_ui32Status = bFailed ? ASYNC_FAILED : ASYNC_DONE;
}

Threads& PlainThreads() {
    static RealThreads* s_pThreads = new RealThreads();  // outlives every file
    return *s_pThreads;
}
}  // namespace

RealFiles::RealFiles() : m_Workers(PlainThreads()) {}

RealFiles::RealFiles(Threads& workers) : m_Workers(workers) {}

FileHandle* RealFiles::Open(const char* path, uint32_t flags) {
    char native[4096];
    ToNativePath(path, native, sizeof(native));
    int oflags = (flags & FILE_WRITE) ? ((flags & FILE_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (flags & FILE_CREATE) oflags |= O_CREAT;
    if (flags & FILE_TRUNCATE) oflags |= O_TRUNC;
    // O_EXCL makes the open fail if the name is already taken, even by a symbolic link.
    if (flags & FILE_NEW) oflags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    // Without blocking, so that a pipe with no writer (or reader) at the path cannot hold
    // the caller; it is refused below with everything else that is not a regular file.
    int fd = ::open(native, oflags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return nullptr;
    struct stat info;
    // The flags are read back so that only O_NONBLOCK is cleared and later reads and writes block
    // as usual.
    int fileFlags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fileFlags < 0 ||
        fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    // Moves to the end once, at opening; a later Seek moves where writes land.
    if (flags & FILE_APPEND) lseek(fd, 0, SEEK_END);
    FileHandle* file = new FileHandle();
    file->m_iFd = fd;
    return file;
}

void RealFiles::Close(FileHandle* file) {
    if (!file) return;
    // The worker must be joined first, for it still uses the descriptor and the handle freed
    // below.
    FinishWorker(file);
    ::close(file->m_iFd);
    delete file;
}

// Loops over short reads until count is reached. End of file and an error both stop it, and the
// bytes read so far are returned, so a short count does not tell which it was.
int64_t RealFiles::Read(FileHandle* file, void* buffer, int64_t count) {
    int64_t total = 0;
    while (total < count) {
        ssize_t n = ::read(file->m_iFd, static_cast<char*>(buffer) + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    return total;
}

// Returns less than count when a write fails partway; the bytes counted were already accepted.
int64_t RealFiles::Write(FileHandle* file, const void* buffer, int64_t count) {
    int64_t total = 0;
    while (total < count) {
        ssize_t n = ::write(file->m_iFd, static_cast<const char*>(buffer) + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    return total;
}

bool RealFiles::Seek(FileHandle* file, int64_t position) {
    return position >= 0 && lseek(file->m_iFd, position, SEEK_SET) == position;
}

int64_t RealFiles::Tell(FileHandle* file) { return lseek(file->m_iFd, 0, SEEK_CUR); }

int64_t RealFiles::Size(FileHandle* file) {
    struct stat info;
    return fstat(file->m_iFd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

bool RealFiles::Exists(const char* path) {
    char native[4096];
    ToNativePath(path, native, sizeof(native));
    struct stat info;
    return stat(native, &info) == 0 && S_ISREG(info.st_mode);
}

EPathKind RealFiles::PathKind(const char* path) {
    char native[4096];
    ToNativePath(path, native, sizeof(native));
    struct stat info;
    // Only a name that is certainly free counts as nothing: a folder that cannot be
    // searched may well hold the file.
    if (stat(native, &info) != 0) return (errno == ENOENT || errno == ENOTDIR) ? PATH_NONE : PATH_OTHER;
    if (S_ISREG(info.st_mode)) return PATH_FILE;
    return S_ISDIR(info.st_mode) ? PATH_DIRECTORY : PATH_OTHER;
}

bool RealFiles::ReadAsync(FileHandle* file, void* buffer, int64_t offset, int64_t count) {
    // One transfer at a time: a pending one is refused, while a finished one that was never polled
    // is joined below.
    if (!file || count < 0 || offset < 0 || file->m_ui32Status.load() == ASYNC_PENDING) return false;
    FinishWorker(file);
    file->m_i64Transferred = 0;
    // Set before the thread starts; set afterwards, it could overwrite the result of a worker that
    // finished at once.
    file->m_ui32Status = ASYNC_PENDING;
    file->m_pBuffer = buffer;
    file->m_i64Offset = offset;
    file->m_i64Count = count;
    file->m_pWorkers = &m_Workers;
    file->m_pWorker = m_Workers.StartThread(&ReadOnWorker, file, 0);
    if (!file->m_pWorker) {
        file->m_ui32Status = ASYNC_FAILED;
        return false;
    }
    return true;
}

EAsyncStatus RealFiles::PollAsync(FileHandle* file, int64_t* transferred) {
    if (!file) return ASYNC_IDLE;
    // Loaded once, before the count, so that the join, the count and the returned status agree. A
    // finished status stays until the next ReadAsync, so polling again gives the same answer.
    uint32_t status = file->m_ui32Status.load();
    if (status != ASYNC_PENDING) FinishWorker(file);
    if (transferred) *transferred = file->m_i64Transferred.load();
    return static_cast<EAsyncStatus>(status);
}

bool RealFiles::IsDirectory(const char* path) {
    char native[4096];
    ToNativePath(path, native, sizeof(native));
    struct stat info;
    return stat(native, &info) == 0 && S_ISDIR(info.st_mode);
}

bool RealFiles::MakeDirectory(const char* path, bool* existed) {
    char native[4096];
    ToNativePath(path, native, sizeof(native));
    if (existed) *existed = false;
    if (mkdir(native, 0755) == 0) return true;
    if (errno == EEXIST) {
        if (existed) *existed = true;
        return true;
    }
    return false;
}

bool RealFiles::FreeSpace(const char* path, uint64_t* bytes) {
    char native[4096];
    ToNativePath(path, native, sizeof(native));
    struct statvfs info;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 give 4096000 bytes. On failure bytes is left untouched.
    if (statvfs(native, &info) != 0) return false;
    *bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

// An existing file at the target is replaced in one step; a move to another file system fails.
bool RealFiles::Rename(const char* from, const char* to) {
    char nativeFrom[4096];
    char nativeTo[4096];
    ToNativePath(from, nativeFrom, sizeof(nativeFrom));
    ToNativePath(to, nativeTo, sizeof(nativeTo));
    return ::rename(nativeFrom, nativeTo) == 0;
}

bool RealFiles::Remove(const char* path) {
    char native[4096];
    ToNativePath(path, native, sizeof(native));
    return ::unlink(native) == 0;
}

bool RealFiles::Sync(FileHandle* file) {
    if (!file) return false;
    int result;
    do result = ::fsync(file->m_iFd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Flushes the folder's own entries, which Sync on a file does not promise: a new or renamed file
// needs both to outlast a power loss.
bool RealFiles::SyncFolder(const char* path) {
    char native[4096];
    ToNativePath(path, native, sizeof(native));
    int fd = ::open(native, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int result;
    do result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
}

}  // namespace platform
