// The kit's file devices as the engine starts them: the default disk device and the
// "QMV:" device that lets the kit read the engine's registered stream.
#include <cstring>
#include <new>

#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKThreads.h"
#include "platform/kit/KitFileSystem.h"

namespace {

constexpr uint32_t kDeviceTableSize = 8;
// At most four engine streams can be open through "QMV:" at a time; a fifth finds no slot and
// stays without a kit stream.
constexpr uint32_t kStreamDeviceFiles = 4;

// Its handle doubles as the mark that the devices were started: init, shutdown and polling all
// test it.
CKSyncHandle g_FileSystemMutex;
// Set only when both devices were registered; null makes polling do nothing and the status read as
// ready.
KitFileDevice* g_pDefaultDevice = nullptr;
KitFileDevice* g_pStreamDevice = nullptr;

// ---------------------------------------------------------------- the "QMV:" device

struct StreamDevice : public CKHeapObject {
    // The kit is handed only this member. Its m_pUserData points back to the record around it,
    // which is what RecordOf relies on.
    KitFileDevice m_Device;
    // As many slots as the device's m_ui32MaxFiles, owned by the record and freed in
    // StreamRelease.
    KitFile* m_pFiles = nullptr;
};

StreamDevice* RecordOf(KitFileDevice* a_pDevice) { return static_cast<StreamDevice*>(a_pDevice->m_pUserData); }
// Valid only while the slot is in use: StreamOpen sets the handle and StreamClose clears it.
CKStream* StreamOf(KitFile* a_pFile) { return static_cast<CKStream*>(a_pFile->m_pHandle); }

// The kit counts in 64 bits, engine streams in 32. A count of -5 becomes 0 and 3000000000 becomes
// 2147483647, so a huge request ends as a short transfer instead of wrapping.
int32_t ClampCount(int64_t a_i64Count) {
    if (a_i64Count < 0) return 0;
    return a_i64Count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(a_i64Count);
}

// The name is ignored: the stream to serve is the one CKFileSystem::Open registered on this thread
// just before it called the kit.
KitFile* StreamOpen(KitFileDevice* a_pDevice, const char*, uint32_t a_ui32Flags) {
    StreamDevice* pRecord = RecordOf(a_pDevice);
    KitFile* pSlot = nullptr;
    for (uint32_t i = 0; i < a_pDevice->m_ui32MaxFiles && !pSlot; ++i)
        if (!pRecord->m_pFiles[i].m_bInUse) pSlot = &pRecord->m_pFiles[i];
    // Without a free slot the stream is not taken: it goes back to its own opener.
    if (!pSlot) return nullptr;
    CKFileSystem* pFileSystem = CKYellowPages::GetFileSystem();
    // Taking the stream empties the register, and that is how CKFileSystem::Open learns that the
    // device accepted it.
    CKStream* pStream = pFileSystem ? pFileSystem->TakeRegisteredStream() : nullptr;
    if (!pStream) return nullptr;
    // The slot is claimed only once a stream is in hand, so the failures above leave it free.
    pSlot->m_bInUse = 1;
    pSlot->m_ui32Flags = a_ui32Flags;
    pSlot->m_pHandle = pStream;
    return pSlot;
}

// The engine stream stays open: CKFileSystem::Close closes it.
int StreamClose(KitFileDevice*, KitFile* a_pFile) {
    a_pFile->m_pHandle = nullptr;
    a_pFile->m_ui32Flags = 0;
    a_pFile->m_bInUse = 0;
    return 0;
}

int64_t StreamRead(KitFileDevice*, KitFile* a_pFile, void* a_pBuffer, int64_t a_i64Count) {
    return StreamOf(a_pFile)->Read(a_pBuffer, ClampCount(a_i64Count));
}

int64_t StreamWrite(KitFileDevice*, KitFile* a_pFile, const void* a_pBuffer, int64_t a_i64Count) {
    return StreamOf(a_pFile)->Write(a_pBuffer, ClampCount(a_i64Count));
}

int64_t StreamSetPosition(KitFileDevice*, KitFile* a_pFile, int64_t a_i64Offset, uint32_t a_ui32Whence) {
    // The kit's whence is passed on less one to match the engine's numbering. The answer is read
    // back with Tell, so a target that a buffered stream refuses as out of range yields the old
    // position.
    CKStream* pStream = StreamOf(a_pFile);
    // An offset no engine stream can reach leaves the position where it is.
    if (a_i64Offset >= INT32_MIN && a_i64Offset <= INT32_MAX)
        pStream->Seek(static_cast<int32_t>(a_i64Offset), static_cast<int>(a_ui32Whence) - 1);
    return pStream->Tell();
}

bool StreamIsEof(KitFileDevice*, KitFile* a_pFile) { return StreamOf(a_pFile)->IsEof(); }

bool StreamExists(KitFileDevice*, const char* a_szName) {
    CKFileSystem* pFileSystem = CKYellowPages::GetFileSystem();
    return pFileSystem && pFileSystem->Exists(a_szName, 4, 3);
}

KitFile* StreamGetFile(KitFileDevice* a_pDevice, uint32_t a_ui32Index) {
    // An index past the last slot answers null, which lets a caller walk the files without knowing
    // their number.
    return a_ui32Index < a_pDevice->m_ui32MaxFiles ? &RecordOf(a_pDevice)->m_pFiles[a_ui32Index] : nullptr;
}

void StreamRelease(KitFileDevice* a_pDevice) {
    // The device is a member of this record, so a_pDevice is dead once the record is deleted and
    // must not be touched afterwards.
    StreamDevice* pRecord = RecordOf(a_pDevice);
    MemFree(pRecord->m_pFiles);
    delete pRecord;
}

// Every transfer completes at once: nothing is ever in progress.
uint32_t StreamAdvance(KitFileDevice*, KitFile*) { return KIT_OP_IDLE; }
uint32_t StreamGetOpStatus(KitFileDevice*, KitFile*) { return KIT_OP_IDLE; }
int StreamCancel(KitFileDevice*, KitFile*) { return 0; }

// The entries are positional and must follow the field order of KitFileDeviceFunctions; the null
// ones are operations without a function here.
const KitFileDeviceFunctions g_StreamFunctions = {
    &StreamOpen,     &StreamClose,   &StreamRead,    &StreamWrite,      &StreamSetPosition,
    nullptr,         &StreamIsEof,   &StreamExists,  &StreamGetFile,    &StreamRelease,
    nullptr,         &StreamAdvance, &StreamGetOpStatus, &StreamCancel,
};

}  // namespace

KitFileDevice* CreateStreamFileDevice(uint32_t a_ui32MaxFiles, const char* a_szDeviceName, const char* a_szName) {
    StreamDevice* pRecord = new StreamDevice();
    if (!pRecord) return nullptr;
    // Asks for at least one slot, so that a device for zero files does not request zero bytes; its
    // m_ui32MaxFiles still stays 0.
    void* pSlots = MemCalloc(a_ui32MaxFiles ? a_ui32MaxFiles : 1, sizeof(KitFile));
    if (!pSlots) {
        delete pRecord;
        return nullptr;
    }
    pRecord->m_pFiles = static_cast<KitFile*>(pSlots);
    for (uint32_t i = 0; i < a_ui32MaxFiles; ++i) {
        // Constructs a real KitFile in the raw slot before its fields are set; doing it later
        // would wipe the back pointer and the index.
        KitFile* pFile = new (&pRecord->m_pFiles[i]) KitFile();
        pFile->m_pDevice = &pRecord->m_Device;
        pFile->m_ui32Index = i;
    }
    pRecord->m_Device.SetNames(a_szDeviceName, a_szName);
    pRecord->m_Device.m_pFunctions = &g_StreamFunctions;
    pRecord->m_Device.m_pUserData = pRecord;
    pRecord->m_Device.m_ui32MaxFiles = a_ui32MaxFiles;
    return &pRecord->m_Device;
}

// ---------------------------------------------------------------- start and stop

int InitFileDevices() {
    // A second call starts nothing and repeats the outcome of the first.
    if (g_FileSystemMutex.m_pHandle) return (g_pDefaultDevice && g_pStreamDevice) ? 1 : 0;
    KitFileSystemOpen(kDeviceTableSize);
    MutexCreate(&g_FileSystemMutex, "FileSystem");
    // Held until both pointers are final, so a shutdown on another thread that already sees the
    // handle waits for a finished start.
    SyncWait(&g_FileSystemMutex);
    // The default device serves every name that no other device claims; its name is
    // the data path.
    KitFileDevice* pDefault = KitStandardFileDevice();
    CKFileSystem* pFileSystem = CKYellowPages::GetFileSystem();
    pDefault->SetNames(pFileSystem ? pFileSystem->GetDataPath() : "", "");
    pDefault->m_ui32Status = KIT_STATUS_READY;
    KitFileDevice* pStream = CreateStreamFileDevice(kStreamDeviceFiles, "QMV:", "QMV");
    bool bDefault = KitFileSystemRegister(pDefault);
    bool bStream = pStream && KitFileSystemRegister(pStream);
    // The default is switched only when both registrations worked; with either missing, the
    // function answers 0.
    if (bDefault && bStream) KitFileSystemSetDefault(pDefault);
    if (pStream && !bStream) {
        // Never reached the table: nobody else will release it.
        pStream->m_pFunctions->m_pfnRelease(pStream);
        pStream = nullptr;
    }
    g_pDefaultDevice = (bDefault && bStream) ? pDefault : nullptr;
    g_pStreamDevice = pStream;
    MutexUnlock(&g_FileSystemMutex);
    return (bDefault && bStream) ? 1 : 0;
}

void ShutdownFileDevices() {
    if (!g_FileSystemMutex.m_pHandle) return;
    SyncWait(&g_FileSystemMutex);
    KitFileSystemClose();
    // Cleared while the mutex is held, so a poll that was waiting for it finds null and leaves the
    // device alone.
    g_pDefaultDevice = nullptr;
    g_pStreamDevice = nullptr;
    MutexUnlock(&g_FileSystemMutex);
    SyncClose(&g_FileSystemMutex);
}

void PollFileDevices(int) {
    // A first look without the lock keeps the call cheap when nothing is started. The test is
    // repeated under the lock because a shutdown may have cleared the pointer during the wait.
    if (!g_pDefaultDevice || !g_FileSystemMutex.m_pHandle) return;
    SyncWait(&g_FileSystemMutex);
    if (g_pDefaultDevice) KitFileDevicePoll(g_pDefaultDevice);
    MutexUnlock(&g_FileSystemMutex);
}

// Reads the atomic status without taking the mutex, so the value may already have changed when the
// caller looks at it.
uint32_t GetFileDeviceStatus() { return g_pDefaultDevice ? g_pDefaultDevice->m_ui32Status.load() : KIT_STATUS_READY; }

bool IsFileDeviceNotReady() {
    uint32_t ui32Status = GetFileDeviceStatus();
    return ui32Status >= 3 && ui32Status <= 5;
}

bool IsFileDeviceInError() {
    uint32_t ui32Status = GetFileDeviceStatus();
    // Wider than IsFileDeviceNotReady by 6 and 7: a status of 6 is an error here, while the other
    // test answers false.
    return ui32Status >= 3 && ui32Status <= 7;
}

bool SaveDeviceMessageCallback(void*, int32_t a_i32Message, uint32_t) {
    // Taken before the poll, so the answer goes by the status the device had when the message
    // arrived.
    uint32_t ui32Status = GetFileDeviceStatus();
    PollFileDevices(0);
    // Each status has one message number that answers false. With status 3, message 204 gives
    // false and 200 gives true; a status outside 3 to 7 refuses only -1.
    switch (ui32Status) {
        case 3: return a_i32Message != 204;
        case 4: return a_i32Message != 200;
        case 5: return a_i32Message != 201;
        case 6:
        case 7: return a_i32Message != 202;
        default: return a_i32Message != -1;
    }
}
