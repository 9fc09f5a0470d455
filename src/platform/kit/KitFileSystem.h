#pragma once
// The rendering kit's file-system toolkit: a table of file devices, each serving the
// names that start with its device name, and kit streams opened on them. The default
// device reads disk files through the platform's file layer; other devices (the
// engine's "QMV:" stream device) bring their own function table.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {
class Files;
}

struct KitFile;
struct KitFileDevice;

// Flags of a device open.
enum EKitFileFlag : uint32_t {
    KIT_FILE_READ = 1,    // read access
    KIT_FILE_WRITE = 2,   // write access
    KIT_FILE_CREATE = 4,  // created, or emptied when it exists
    KIT_FILE_APPEND = 8,  // opened or created, positioned at the end
};

// Access of a kit stream.
enum EKitAccess : uint32_t { KIT_ACCESS_NONE = 0, KIT_ACCESS_READ = 1, KIT_ACCESS_WRITE = 2, KIT_ACCESS_APPEND = 3 };

// Whence of a device seek. From the end the offset counts backwards (end - offset), as
// the engine's streams do.
enum EKitWhence : uint32_t { KIT_SEEK_START = 1, KIT_SEEK_CURRENT = 2, KIT_SEEK_END = 3 };

// Status word of a device: 2 while it works; a failed transfer sets one of 3 to 7 until
// a later transfer succeeds.
enum EKitDeviceStatus : uint32_t {
    KIT_STATUS_READY = 2,
    KIT_STATUS_MEDIUM_GONE = 3,   // the file went away under a transfer
    KIT_STATUS_READ_FAILED = 4,   // a read stopped before the end of the file
    KIT_STATUS_SEEK_FAILED = 5,   // the file could not be positioned
    KIT_STATUS_WRITE_FAILED = 6,  // a write came up short
    KIT_STATUS_FAILED = 7,        // any other failure of the file layer
};

// State of a file's asynchronous operation.
enum EKitOpStatus : uint32_t { KIT_OP_IDLE = 1, KIT_OP_BUSY = 2 };

// Completion of an asynchronous transfer: the bytes moved and 0, or the device status
// that the failure set.
using KitIoDone = void (*)(KitFile* a_pFile, int64_t a_i64Bytes, uint32_t a_ui32Result, void* a_pUser);

// A device's function table. Entries that a device leaves null are answered by the kit:
// no size (-1), no asynchronous read (done at once through the synchronous read).
struct KitFileDeviceFunctions {
    KitFile* (*m_pfnOpen)(KitFileDevice* a_pDevice, const char* a_szName, uint32_t a_ui32Flags);
    int (*m_pfnClose)(KitFileDevice* a_pDevice, KitFile* a_pFile);
    int64_t (*m_pfnRead)(KitFileDevice* a_pDevice, KitFile* a_pFile, void* a_pBuffer, int64_t a_i64Count);
    int64_t (*m_pfnWrite)(KitFileDevice* a_pDevice, KitFile* a_pFile, const void* a_pBuffer, int64_t a_i64Count);
    // Answers the position after the seek, or -1 when the device cannot tell it.
    int64_t (*m_pfnSetPosition)(KitFileDevice* a_pDevice, KitFile* a_pFile, int64_t a_i64Offset,
                                uint32_t a_ui32Whence);
    int64_t (*m_pfnGetSize)(KitFileDevice* a_pDevice, KitFile* a_pFile);
    bool (*m_pfnIsEof)(KitFileDevice* a_pDevice, KitFile* a_pFile);
    bool (*m_pfnExists)(KitFileDevice* a_pDevice, const char* a_szName);
    KitFile* (*m_pfnGetFile)(KitFileDevice* a_pDevice, uint32_t a_ui32Index);
    // Frees what the device allocated (the device is being removed for good).
    void (*m_pfnRelease)(KitFileDevice* a_pDevice);
    // Starts a read of a_i64Count bytes at the file's position.
    bool (*m_pfnReadAsync)(KitFileDevice* a_pDevice, KitFile* a_pFile, void* a_pBuffer, int64_t a_i64Count,
                           KitIoDone a_pfnDone, void* a_pUser);
    // Moves the file's operation on; answers its state afterwards.
    uint32_t (*m_pfnAdvance)(KitFileDevice* a_pDevice, KitFile* a_pFile);
    uint32_t (*m_pfnGetOpStatus)(KitFileDevice* a_pDevice, KitFile* a_pFile);
    // Gives up the file's operation without calling its completion; 1 when one was dropped.
    int (*m_pfnCancel)(KitFileDevice* a_pDevice, KitFile* a_pFile);
};

// One open file of a device (a slot of its table).
struct KitFile {
    KitFileDevice* m_pDevice = nullptr;
    uint32_t m_ui32Index = 0;
    uint8_t m_bInUse = 0;
    uint32_t m_ui32Flags = 0;
    void* m_pHandle = nullptr;  // the device's own handle of the file
    void* m_pOwner = nullptr;   // what the device needs besides the handle
    // The one asynchronous operation of the file.
    uint32_t m_ui32OpStatus = KIT_OP_IDLE;
    int64_t m_i64OpOffset = 0;
    int64_t m_i64OpCount = 0;
    KitIoDone m_pfnOpDone = nullptr;
    void* m_pOpUser = nullptr;
    static constexpr int kPathSize = 1024;
    char m_szPath[kPathSize] = {};
};

struct KitFileDevice {
    static constexpr int kNameSize = 260;

    char m_szDeviceName[kNameSize] = {};  // the prefix of the names it serves
    char m_szName[32] = {};               // the file system's own name
    const KitFileDeviceFunctions* m_pFunctions = nullptr;
    void* m_pUserData = nullptr;
    uint32_t m_ui32MaxFiles = 0;
    std::atomic<uint32_t> m_ui32Status{KIT_STATUS_READY};
    // Serialises the opening and closing of its files and the asynchronous state.
    std::recursive_mutex m_Lock;

    void SetNames(const char* a_szDeviceName, const char* a_szName);
};

// ---------------------------------------------------------------- the device table
// Starts the manager with room for a_ui32MaxDevices devices; true when it runs.
bool KitFileSystemOpen(uint32_t a_ui32MaxDevices);
// Removes every device (each is released) and stops the manager.
void KitFileSystemClose();
bool KitFileSystemIsOpen();
bool KitFileSystemRegister(KitFileDevice* a_pDevice);
// Takes the device out of the table and releases it.
bool KitFileSystemRemove(KitFileDevice* a_pDevice);
bool KitFileSystemSetDefault(KitFileDevice* a_pDevice);
KitFileDevice* KitFileSystemGetDefault();
// The registered device whose device name begins a_szName, else the default device.
KitFileDevice* KitFileSystemFind(const char* a_szName);
uint32_t KitFileSystemDeviceCount();

// ---------------------------------------------------------------- files of a device
KitFile* KitFileOpen(KitFileDevice* a_pDevice, const char* a_szName, uint32_t a_ui32Flags);
int KitFileClose(KitFile* a_pFile);
int64_t KitFileRead(KitFile* a_pFile, void* a_pBuffer, int64_t a_i64Count);
int64_t KitFileWrite(KitFile* a_pFile, const void* a_pBuffer, int64_t a_i64Count);
int64_t KitFileSetPosition(KitFile* a_pFile, int64_t a_i64Offset, uint32_t a_ui32Whence);
int64_t KitFileTell(KitFile* a_pFile);
int64_t KitFileGetSize(KitFile* a_pFile);
bool KitFileIsEof(KitFile* a_pFile);
bool KitFileExists(KitFileDevice* a_pDevice, const char* a_szName);
// Asynchronous read: the completion runs from a later KitFileAdvance (or at once on a
// device without asynchronous transfers). False when it cannot start.
bool KitFileReadAsync(KitFile* a_pFile, void* a_pBuffer, int64_t a_i64Count, KitIoDone a_pfnDone, void* a_pUser);
uint32_t KitFileAdvance(KitFile* a_pFile);
uint32_t KitFileGetOpStatus(KitFile* a_pFile);
int KitFileCancel(KitFile* a_pFile);
// Advances every file of the device that has an operation in progress.
void KitFileDevicePoll(KitFileDevice* a_pDevice);
uint32_t KitFileDeviceOpenCount(KitFileDevice* a_pDevice);

// ---------------------------------------------------------------- the default file device
// Disk files through the platform's file layer, at most kStandardMaxFiles open at once.
// It lives as long as the process, so disk files can be opened before the device table
// starts; removing it from the table leaves its files open.
constexpr uint32_t kStandardMaxFiles = 4;
KitFileDevice* KitStandardFileDevice();

// ---------------------------------------------------------------- kit streams
// A file opened by name on the device that serves the name.
struct KitStream {
    KitFile* m_pFile = nullptr;
    uint32_t m_ui32Access = KIT_ACCESS_NONE;
};

// Null when no device serves the name, the access is not 1 to 3, or the device refuses.
KitStream* KitStreamOpen(const char* a_szName, uint32_t a_ui32Access);
int KitStreamClose(KitStream* a_pStream);
int64_t KitStreamRead(KitStream* a_pStream, void* a_pBuffer, int64_t a_i64Count);
int64_t KitStreamWrite(KitStream* a_pStream, const void* a_pBuffer, int64_t a_i64Count);
// False when the stream cannot move a_i64Count bytes on.
bool KitStreamSkip(KitStream* a_pStream, int64_t a_i64Count);
int64_t KitStreamTell(KitStream* a_pStream);
