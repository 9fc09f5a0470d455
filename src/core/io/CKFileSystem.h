#pragma once
// The one place where streams are opened and closed.
#include <cstddef>
#include <cstdint>

#include "core/memory/CKHeapObject.h"
#include "core/runtime/CKThreads.h"

class CKStream;
class WIN32_CKSaveDevice;

class CKFileSystem : public CKHeapObject {
public:
    static constexpr int kPathSize = 260;

    enum EKind : uint32_t { KIND_FILE = 0, KIND_FILE_ALT = 1, KIND_SAVE_DEVICE = 2, KIND_MEMORY = 3 };
    enum ERoot : uint32_t { ROOT_EXE = 0, ROOT_DATA = 1, ROOT_NONE = 2 };

    CKFileSystem();
    virtual ~CKFileSystem();

    void InitSaveDevice();
    const char* GetExePath() const { return m_szExePath; }
    const char* GetDataPath() const { return m_szDataPath; }
    const char* GetSavePath() const { return m_szSavePath; }
    WIN32_CKSaveDevice* GetSaveDevice() const { return m_pSaveDevice; }
    void SetDataPath(const char* a_szPath);
    void SetSavePath(const char* a_szPath);
    void ResolvePath(char* a_szOut, const char* a_szName, uint32_t a_ui32Root);
    // The file a_szName under a_ui32Root as this system names it, for messages: the
    // resolved path with the system's separators (also when it is too long to open).
    void DescribePath(char* a_szOut, size_t a_Size, const char* a_szName, uint32_t a_ui32Root);

    // a_pName is the memory buffer for kind 3. Null when the stream cannot be had.
    // With a_iRegister 1 the stream also gets a kit stream on "QMV:" (read for modes 0
    // and 8, write for 1 and 2, none for 4 to 6). When the kit cannot take it (its
    // devices are not started, or "QMV:" has all its files open) the stream comes back
    // without a kit stream; it is never left for another caller.
    CKStream* Open(const void* a_pName, int a_iMode, uint32_t a_ui32Kind, uint32_t a_ui32Root, int a_iRegister,
                   int32_t a_i32Size, int a_iParameter);
    int Close(CKStream* a_pStream);
    bool Exists(const char* a_szName, uint32_t a_ui32Kind, uint32_t a_ui32Root);
    bool Preallocate(CKStream* a_pStream, int32_t a_i32Size);

    // The stream waiting to be taken by the "QMV:" device. Only the thread that
    // registered it can take it; null for any other.
    CKStream* TakeRegisteredStream();
    // Serialises the opening and closing of disk files.
    CKSyncHandle* GetOpenCloseLock() { return &m_OpenCloseLock; }

private:
    char m_szExePath[kPathSize];
    char m_szDataPath[kPathSize];
    char m_szSavePath[kPathSize];
    WIN32_CKSaveDevice* m_pSaveDevice;
    CKStream* m_pRegisteredStream;
    CKSyncHandle m_OpenCloseLock;
    CKSyncHandle m_RegisterLock;  // keeps registering opens of two threads apart
    uint64_t m_ui64RegisterThread;  // the thread whose open registered the stream
};

// Names of files that data records give (stream, video and picture files), which are
// joined to the data path. Such a name stays inside the data folder: it is not absolute
// (no leading separator, no drive "X:") and has no ".." part; '/' and '\' both separate.
// Any ".." part is refused, not only one that climbs above the folder: through a link
// inside the folder even "a/../b" can leave it, and the game's data never has one.
bool IsDataFolderName(const char* a_szName);
// The data path of the directory's file system followed by a_szName and a_szSuffix; false,
// with an empty path, when the name leaves the data folder or the path does not fit.
bool FormDataFilePath(char* a_szOut, size_t a_Size, const char* a_szName, const char* a_szSuffix = "");

// File devices of the rendering kit's file-system toolkit.
int InitFileDevices();
void ShutdownFileDevices();
void PollFileDevices(int a_iFlag);
uint32_t GetFileDeviceStatus();
bool IsFileDeviceNotReady();
bool IsFileDeviceInError();
bool SaveDeviceMessageCallback(void* a_pUserData, int32_t a_i32Message, uint32_t a_ui32Value);
// The "QMV:" device: its files read the stream registered with the directory's file
// system. Released (freed) when the kit's device table removes it.
struct KitFileDevice;
KitFileDevice* CreateStreamFileDevice(uint32_t a_ui32MaxFiles, const char* a_szDeviceName, const char* a_szName);
