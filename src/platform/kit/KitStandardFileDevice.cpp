// The kit's default file device: disk files through the platform's file layer.
#include <cstring>
#include <thread>

#include "platform/Files.h"
#include "platform/kit/KitFileSystem.h"
#include "platform/Platform.h"

namespace {

struct StandardDevice {
    KitFileDevice m_Device;
    KitFile m_aFiles[kStandardMaxFiles];
};

platform::Files* FilesOf(KitFile* a_pFile) { return static_cast<platform::Files*>(a_pFile->m_pOwner); }
platform::FileHandle* HandleOf(KitFile* a_pFile) { return static_cast<platform::FileHandle*>(a_pFile->m_pHandle); }

StandardDevice& Standard();

// A transfer failed: the status tells whether the file is still there.
uint32_t Fail(KitFileDevice* a_pDevice, KitFile* a_pFile, uint32_t a_ui32Status) {
    if (!FilesOf(a_pFile)->Exists(a_pFile->m_szPath)) a_ui32Status = KIT_STATUS_MEDIUM_GONE;
    a_pDevice->m_ui32Status = a_ui32Status;
    return a_ui32Status;
}

void Succeed(KitFileDevice* a_pDevice) { a_pDevice->m_ui32Status = KIT_STATUS_READY; }

// A read that came up short is only a failure when the file goes on after it.
bool StoppedBeforeEnd(KitFile* a_pFile, int64_t a_i64End) {
    int64_t i64Size = FilesOf(a_pFile)->Size(HandleOf(a_pFile));
    return a_i64End < 0 || i64Size < 0 || a_i64End < i64Size;
}

void ResetSlot(KitFile* a_pFile) {
    a_pFile->m_bInUse = 0;
    a_pFile->m_ui32Flags = 0;
    a_pFile->m_pHandle = nullptr;
    a_pFile->m_pOwner = nullptr;
    a_pFile->m_ui32OpStatus = KIT_OP_IDLE;
    a_pFile->m_i64OpOffset = 0;
    a_pFile->m_i64OpCount = 0;
    a_pFile->m_pfnOpDone = nullptr;
    a_pFile->m_pOpUser = nullptr;
    a_pFile->m_szPath[0] = 0;
}

KitFile* Open(KitFileDevice*, const char* a_szName, uint32_t a_ui32Flags) {
    uint32_t ui32Native = 0;
    if (a_ui32Flags & KIT_FILE_READ) ui32Native |= platform::FILE_READ;
    if (a_ui32Flags & KIT_FILE_WRITE) ui32Native |= platform::FILE_WRITE;
    if (a_ui32Flags & KIT_FILE_CREATE) ui32Native |= platform::FILE_CREATE | platform::FILE_TRUNCATE;
    if (a_ui32Flags & KIT_FILE_APPEND) ui32Native |= platform::FILE_CREATE | platform::FILE_APPEND;
    // Without access there is nothing to open; creating needs write access.
    if (!(a_ui32Flags & (KIT_FILE_READ | KIT_FILE_WRITE))) return nullptr;
    if ((a_ui32Flags & (KIT_FILE_CREATE | KIT_FILE_APPEND)) && !(a_ui32Flags & KIT_FILE_WRITE)) return nullptr;
    if (std::strlen(a_szName) >= static_cast<size_t>(KitFile::kPathSize)) return nullptr;

    StandardDevice& s = Standard();
    KitFile* pSlot = nullptr;
    for (KitFile& file : s.m_aFiles) {
        if (!file.m_bInUse) {
            pSlot = &file;
            break;
        }
    }
    if (!pSlot) return nullptr;
    platform::Files* pFiles = platform::Get().files;
    platform::FileHandle* pHandle = pFiles->Open(a_szName, ui32Native);
    if (!pHandle) return nullptr;
    ResetSlot(pSlot);
    pSlot->m_bInUse = 1;
    pSlot->m_ui32Flags = a_ui32Flags;
    pSlot->m_pHandle = pHandle;
    pSlot->m_pOwner = pFiles;
    std::strcpy(pSlot->m_szPath, a_szName);
    return pSlot;
}

// Waits for a transfer in flight: its buffer must not be written after we return.
void FinishTransfer(KitFile* a_pFile) {
    if (a_pFile->m_ui32OpStatus != KIT_OP_BUSY) return;
    while (FilesOf(a_pFile)->PollAsync(HandleOf(a_pFile), nullptr) == platform::ASYNC_PENDING)
        std::this_thread::yield();
    a_pFile->m_ui32OpStatus = KIT_OP_IDLE;
    a_pFile->m_pfnOpDone = nullptr;
    a_pFile->m_pOpUser = nullptr;
}

int Close(KitFileDevice*, KitFile* a_pFile) {
    if (!a_pFile->m_bInUse) return -1;
    FinishTransfer(a_pFile);
    FilesOf(a_pFile)->Close(HandleOf(a_pFile));
    ResetSlot(a_pFile);
    return 0;
}

int64_t Read(KitFileDevice* a_pDevice, KitFile* a_pFile, void* a_pBuffer, int64_t a_i64Count) {
    platform::Files* pFiles = FilesOf(a_pFile);
    int64_t i64Done = pFiles->Read(HandleOf(a_pFile), a_pBuffer, a_i64Count);
    if (i64Done < 0) i64Done = 0;
    if (i64Done < a_i64Count && StoppedBeforeEnd(a_pFile, pFiles->Tell(HandleOf(a_pFile))))
        Fail(a_pDevice, a_pFile, KIT_STATUS_READ_FAILED);
    else
        Succeed(a_pDevice);
    return i64Done;
}

int64_t Write(KitFileDevice* a_pDevice, KitFile* a_pFile, const void* a_pBuffer, int64_t a_i64Count) {
    int64_t i64Done = FilesOf(a_pFile)->Write(HandleOf(a_pFile), a_pBuffer, a_i64Count);
    if (i64Done < 0) i64Done = 0;
    if (i64Done < a_i64Count)
        Fail(a_pDevice, a_pFile, KIT_STATUS_WRITE_FAILED);
    else
        Succeed(a_pDevice);
    return i64Done;
}

int64_t SetPosition(KitFileDevice* a_pDevice, KitFile* a_pFile, int64_t a_i64Offset, uint32_t a_ui32Whence) {
    platform::Files* pFiles = FilesOf(a_pFile);
    platform::FileHandle* pHandle = HandleOf(a_pFile);
    int64_t i64Position = pFiles->Tell(pHandle);
    int64_t i64Size = pFiles->Size(pHandle);
    if (i64Position < 0 || i64Size < 0) {
        Fail(a_pDevice, a_pFile, KIT_STATUS_FAILED);
        return -1;
    }
    int64_t i64Target;
    switch (a_ui32Whence) {
        case KIT_SEEK_CURRENT: i64Target = i64Position + a_i64Offset; break;
        case KIT_SEEK_END: i64Target = i64Size - a_i64Offset; break;
        default: i64Target = a_i64Offset; break;
    }
    // Outside the file is a request error, not a device failure.
    if (i64Target < 0 || i64Target > i64Size) return -1;
    if (i64Target == i64Position) return i64Target;
    if (!pFiles->Seek(pHandle, i64Target)) {
        Fail(a_pDevice, a_pFile, KIT_STATUS_SEEK_FAILED);
        return -1;
    }
    return i64Target;
}

int64_t GetSize(KitFileDevice*, KitFile* a_pFile) { return FilesOf(a_pFile)->Size(HandleOf(a_pFile)); }

bool IsEof(KitFileDevice*, KitFile* a_pFile) {
    platform::Files* pFiles = FilesOf(a_pFile);
    return pFiles->Tell(HandleOf(a_pFile)) >= pFiles->Size(HandleOf(a_pFile));
}

bool Exists(KitFileDevice*, const char* a_szName) { return platform::Get().files->Exists(a_szName); }

KitFile* GetFile(KitFileDevice*, uint32_t a_ui32Index) {
    return a_ui32Index < kStandardMaxFiles ? &Standard().m_aFiles[a_ui32Index] : nullptr;
}

// The device lives on after it leaves the table: disk streams may still hold files.
void Release(KitFileDevice*) {}

bool ReadAsync(KitFileDevice* a_pDevice, KitFile* a_pFile, void* a_pBuffer, int64_t a_i64Count, KitIoDone a_pfnDone,
               void* a_pUser) {
    if (a_pFile->m_ui32OpStatus == KIT_OP_BUSY) return false;
    platform::Files* pFiles = FilesOf(a_pFile);
    int64_t i64Offset = pFiles->Tell(HandleOf(a_pFile));
    if (i64Offset < 0) return false;
    if (!pFiles->ReadAsync(HandleOf(a_pFile), a_pBuffer, i64Offset, a_i64Count)) {
        Fail(a_pDevice, a_pFile, KIT_STATUS_FAILED);
        return false;
    }
    a_pFile->m_ui32OpStatus = KIT_OP_BUSY;
    a_pFile->m_i64OpOffset = i64Offset;
    a_pFile->m_i64OpCount = a_i64Count;
    a_pFile->m_pfnOpDone = a_pfnDone;
    a_pFile->m_pOpUser = a_pUser;
    return true;
}

uint32_t Advance(KitFileDevice* a_pDevice, KitFile* a_pFile) {
    if (a_pFile->m_ui32OpStatus != KIT_OP_BUSY) return KIT_OP_IDLE;
    platform::Files* pFiles = FilesOf(a_pFile);
    int64_t i64Done = 0;
    platform::EAsyncStatus eStatus = pFiles->PollAsync(HandleOf(a_pFile), &i64Done);
    if (eStatus == platform::ASYNC_PENDING) return KIT_OP_BUSY;
    if (i64Done < 0) i64Done = 0;
    uint32_t ui32Result = 0;
    int64_t i64End = a_pFile->m_i64OpOffset + i64Done;
    if (eStatus != platform::ASYNC_DONE ||
        (i64Done < a_pFile->m_i64OpCount && StoppedBeforeEnd(a_pFile, i64End)))
        ui32Result = Fail(a_pDevice, a_pFile, KIT_STATUS_READ_FAILED);
    else
        Succeed(a_pDevice);
    pFiles->Seek(HandleOf(a_pFile), i64End);
    KitIoDone pfnDone = a_pFile->m_pfnOpDone;
    void* pUser = a_pFile->m_pOpUser;
    a_pFile->m_ui32OpStatus = KIT_OP_IDLE;
    a_pFile->m_pfnOpDone = nullptr;
    a_pFile->m_pOpUser = nullptr;
    // Last: the completion may start the next read or close the file.
    if (pfnDone) pfnDone(a_pFile, i64Done, ui32Result, pUser);
    return KIT_OP_IDLE;
}

uint32_t GetOpStatus(KitFileDevice*, KitFile* a_pFile) { return a_pFile->m_ui32OpStatus; }

int Cancel(KitFileDevice*, KitFile* a_pFile) {
    if (a_pFile->m_ui32OpStatus != KIT_OP_BUSY) return 0;
    FinishTransfer(a_pFile);
    return 1;
}

const KitFileDeviceFunctions g_StandardFunctions = {
    &Open, &Close, &Read, &Write, &SetPosition, &GetSize, &IsEof, &Exists,
    &GetFile, &Release, &ReadAsync, &Advance, &GetOpStatus, &Cancel,
};

StandardDevice& Standard() {
    static StandardDevice* s_pDevice = [] {
        StandardDevice* p = new StandardDevice();
        p->m_Device.m_pFunctions = &g_StandardFunctions;
        p->m_Device.m_pUserData = p;
        p->m_Device.m_ui32MaxFiles = kStandardMaxFiles;
        for (uint32_t i = 0; i < kStandardMaxFiles; ++i) {
            p->m_aFiles[i].m_pDevice = &p->m_Device;
            p->m_aFiles[i].m_ui32Index = i;
        }
        return p;
    }();
    return *s_pDevice;
}

}  // namespace

KitFileDevice* KitStandardFileDevice() { return &Standard().m_Device; }
