#pragma once
// Files, folders and asynchronous reads.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct FileHandle;

enum EFileOpen : uint32_t {
    FILE_READ = 1,      // existing file, read
    FILE_WRITE = 2,     // write access
    FILE_CREATE = 4,    // create when missing
    FILE_TRUNCATE = 8,  // empty it
    FILE_APPEND = 16,   // position at the end
    FILE_NEW = 32,      // make the file: fails when anything has the name, a link included
};

// The steps of Files::ReplaceFile, named for tests that stop the process at one of them.
enum EReplaceStep : uint32_t {
    REPLACE_TEMP_OPENED = 0,      // the temporary file exists, empty
    REPLACE_TEMP_PART_WRITTEN,    // half of the new bytes are in it
    REPLACE_TEMP_SYNCED,          // all of them, forced to disk; the old file is untouched
    REPLACE_RENAMED,              // the new file has taken the old one's name
};

// What a path names (links followed).
enum EPathKind : uint32_t {
    PATH_NONE = 0,   // nothing: the name is free
    PATH_FILE,       // a regular file
    PATH_DIRECTORY,
    PATH_OTHER,      // a pipe, a device, a socket, or something that cannot be looked at
};

// Status of an asynchronous transfer.
enum EAsyncStatus : uint32_t { ASYNC_IDLE = 0, ASYNC_PENDING = 1, ASYNC_DONE = 2, ASYNC_FAILED = 3 };

class Files {
public:
    virtual ~Files() = default;
    // Paths may use '\' or '/'; both separate folders. Only regular files open: a pipe or
    // a device would block the open or its reads for ever.
    virtual FileHandle* Open(const char* path, uint32_t flags) = 0;
    virtual void Close(FileHandle* file) = 0;
    virtual int64_t Read(FileHandle* file, void* buffer, int64_t count) = 0;
    virtual int64_t Write(FileHandle* file, const void* buffer, int64_t count) = 0;
    virtual bool Seek(FileHandle* file, int64_t position) = 0;
    virtual int64_t Tell(FileHandle* file) = 0;
    virtual int64_t Size(FileHandle* file) = 0;
    // A regular file is there.
    virtual bool Exists(const char* path) = 0;
    virtual EPathKind PathKind(const char* path) = 0;
    // Reads on a worker thread; Poll tells when the read is done.
    virtual bool ReadAsync(FileHandle* file, void* buffer, int64_t offset, int64_t count) = 0;
    virtual EAsyncStatus PollAsync(FileHandle* file, int64_t* transferred) = 0;
    virtual bool IsDirectory(const char* path) = 0;
    // false when it cannot be made; an existing folder sets *existed.
    virtual bool MakeDirectory(const char* path, bool* existed) = 0;
    // Free bytes for the caller on the disk that holds path; false when unknown.
    virtual bool FreeSpace(const char* path, uint64_t* bytes) = 0;
    // Gives from the name to, replacing a file of that name in one step.
    virtual bool Rename(const char* from, const char* to) = 0;
    virtual bool Remove(const char* path) = 0;
    // Forces the file's bytes onto the disk.
    virtual bool Sync(FileHandle* file) = 0;
    // Forces the folder's entries (a rename in it) onto the disk.
    virtual bool SyncFolder(const char* path) = 0;

    // Writes the whole new file under a temporary name beside path, forces it to disk
    // and renames it over path, so that a crash, a kill or a full disk at any moment
    // leaves either the old file or the new one, whole. False keeps the old file.
    bool ReplaceFile(const char* path, const void* data, int64_t size);
    // Tests only: called at each step of ReplaceFile (null: none).
    using ReplaceStepHook = void (*)(EReplaceStep step);
    static void SetReplaceStepHook(ReplaceStepHook hook);
};

// The path as this system names the file: '\' separates folders as '/' does. Cut to
// fit size.
void ToNativePath(const char* path, char* out, size_t size);

// Makes a new folder that no other process has, under the system's temporary folder
// ($TMPDIR, else /tmp): prefix and six random characters, readable by this user only. Its
// path in *path; false when it cannot be made (or the prefix names a folder). Removing it
// is the caller's.
bool MakeTemporaryFolder(const char* prefix, std::string* path);

}  // namespace platform
