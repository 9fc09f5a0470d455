/*
 * Opens, registers and closes the engine's streams and forms the paths they use. Open resolves a
 * name against a root folder, builds the stream its kind asks for and, on request, offers it to
 * the kit through the "QMV:" device, whose open callback comes back into TakeRegisteredStream. The
 * caller owns the stream until it hands it to Close, which also deletes it. One lock covers disk
 * opens, closes and disk existence tests; the other guards the single registered stream together
 * with the thread that put it there.
 */
#include "core/io/CKFileSystem.h"

#include <cstring>

#include "core/io/CKFileStream.h"
#include "core/io/CKMemoryStream.h"
#include "core/io/WIN32_CKSaveDevice.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "platform/Files.h"
#include "platform/kit/KitFileSystem.h"
#include "platform/Platform.h"
#include "platform/Threads.h"

namespace {

const char kStreamDeviceName[] = "QMV:";

// Stores a_szPath with a_cSeparator after it unless it already ends in a separator (or
// is empty and a_bKeepEmpty). A path that does not fit leaves a_szOut unchanged.
void StoreFolder(char* a_szOut, const char* a_szPath, bool a_bKeepEmpty, char a_cSeparator) {
    if (!a_szPath) a_szPath = "";
    size_t length = std::strlen(a_szPath);
    bool bEndsInSeparator = length > 0 && (a_szPath[length - 1] == '\\' || a_szPath[length - 1] == '/');
    // With '\\' as separator, "data" is stored as "data\" and "data\" stays as it is. a_bKeepEmpty
    // keeps an empty path from turning into a lone separator.
    bool bAppend = !bEndsInSeparator && !(a_bKeepEmpty && length == 0);
    // Reaching kPathSize is already too long, since the closing zero needs the last byte.
    if (length + (bAppend ? 1 : 0) >= static_cast<size_t>(CKFileSystem::kPathSize)) return;
    std::memcpy(a_szOut, a_szPath, length);
    if (bAppend) a_szOut[length++] = a_cSeparator;
    a_szOut[length] = 0;
}

// ACCESS_NONE makes Open refuse the mode, so modes 3 and 7 do not open through the file system.
uint32_t AccessOfMode(int a_iMode) {
    switch (a_iMode) {
        case 0:
        case 4:
        case 8: return CKStream::ACCESS_READ;
        case 1:
        case 5: return CKStream::ACCESS_WRITE;
        case 2:
        case 6: return CKStream::ACCESS_READ_WRITE;
        default: return CKStream::ACCESS_NONE;  // 3, 7 and anything outside 0..8
    }
}

uint32_t KitAccessOfMode(int a_iMode) {
    switch (a_iMode) {
        case 0:
        case 8: return KIT_ACCESS_READ;
        case 1:
        case 2: return KIT_ACCESS_WRITE;
        case 3: return KIT_ACCESS_APPEND;
        default: return KIT_ACCESS_NONE;
    }
}

uint64_t CurrentThread() { return platform::Get().threads->CurrentThreadId(); }

}  // namespace

CKFileSystem::CKFileSystem()
    : m_pSaveDevice(nullptr), m_pRegisteredStream(nullptr), m_ui64RegisterThread(0) {
    m_szExePath[0] = 0;
    m_szDataPath[0] = 0;
    m_szSavePath[0] = 0;
    m_pSaveDevice = new WIN32_CKSaveDevice(this);
    MutexCreate(&m_OpenCloseLock, "Open Close");
    MutexCreate(&m_RegisterLock, "Register");
    // The folder comes back ending in its separator. There are no critical-error boxes
    // to switch off on this system.
    if (!GetExeDirectory(m_szExePath, sizeof(m_szExePath))) m_szExePath[0] = 0;
}

CKFileSystem::~CKFileSystem() {
    delete m_pSaveDevice;
    m_pSaveDevice = nullptr;
    SyncClose(&m_RegisterLock);
    SyncClose(&m_OpenCloseLock);
}

void CKFileSystem::InitSaveDevice() {
    if (!m_pSaveDevice) return;
    m_pSaveDevice->Initialize();
    m_pSaveDevice->SetupSavePath();
}

// Accepts names that stay below the data folder: no leading separator, no drive letter, no part
// that is "..". "maps/../x" is refused, while "maps/a..b" passes because only a part of exactly
// two dots counts. An empty name passes too.
bool IsDataFolderName(const char* a_szName) {
    if (!a_szName) return false;
    const auto IsSeparator = [](char c) { return c == '/' || c == '\\'; };
    if (IsSeparator(a_szName[0])) return false;
    const bool bDrive = ((a_szName[0] >= 'A' && a_szName[0] <= 'Z') || (a_szName[0] >= 'a' && a_szName[0] <= 'z')) &&
                        a_szName[1] == ':';
    if (bDrive) return false;
    for (const char* pPart = a_szName; *pPart;) {
        const char* pEnd = pPart;
        while (*pEnd && !IsSeparator(*pEnd)) ++pEnd;
        if (pEnd - pPart == 2 && pPart[0] == '.' && pPart[1] == '.') return false;
        pPart = *pEnd ? pEnd + 1 : pEnd;
    }
    return true;
}

bool FormDataFilePath(char* a_szOut, size_t a_Size, const char* a_szName, const char* a_szSuffix) {
    if (!a_szOut || !a_Size) return false;
    // Emptied first, so after a refusal the caller finds an empty string and not an old path.
    a_szOut[0] = 0;
    if (!IsDataFolderName(a_szName)) return false;
    const CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
    if (FormatBounded(a_szOut, a_Size, "%s%s%s", pFiles ? pFiles->GetDataPath() : "", a_szName,
                      a_szSuffix ? a_szSuffix : "") < 0) {
        a_szOut[0] = 0;
        return false;
    }
    return true;
}

void CKFileSystem::SetDataPath(const char* a_szPath) { StoreFolder(m_szDataPath, a_szPath, true, '\\'); }

// The save path is a folder of this system, not of the data: its own separator.
void CKFileSystem::SetSavePath(const char* a_szPath) { StoreFolder(m_szSavePath, a_szPath, false, '/'); }

void CKFileSystem::ResolvePath(char* a_szOut, const char* a_szName, uint32_t a_ui32Root) {
    // Any root other than these two gives null, and the name is then copied without a folder.
    const char* szRoot = a_ui32Root == ROOT_EXE ? m_szExePath : a_ui32Root == ROOT_DATA ? m_szDataPath : nullptr;
    // With the data path "D:\data\", "maps\a.bin" becomes "D:\data\maps\a.bin". A name with a
    // colon already carries a drive or device, and one that contains the root is already resolved,
    // so both are copied unchanged. So is any name under an empty root, because strstr finds an
    // empty string everywhere. a_szOut must hold kPathSize bytes.
    if (szRoot && !std::strchr(a_szName, ':') && !std::strstr(a_szName, szRoot)) {
        // A path that does not fit comes back empty, which every open refuses.
        if (FormatBounded(a_szOut, kPathSize, "%s%s", szRoot, a_szName) < 0) a_szOut[0] = 0;
        return;
    }
    if (std::strlen(a_szName) >= static_cast<size_t>(kPathSize))
        a_szOut[0] = 0;
    else
        std::strcpy(a_szOut, a_szName);
}

void CKFileSystem::DescribePath(char* a_szOut, size_t a_Size, const char* a_szName, uint32_t a_ui32Root) {
    if (!a_szOut || !a_Size) return;
    if (!a_szName) a_szName = "";
    char szPath[kPathSize];
    ResolvePath(szPath, a_szName, a_ui32Root);
    // ResolvePath leaves nothing when the path does not fit kPathSize. The text is then put
    // together directly in the caller's buffer, which has a size of its own, with the root again
    // left off for a name with a colon.
    if (!szPath[0]) {
        const char* szRoot = a_ui32Root == ROOT_EXE ? m_szExePath : a_ui32Root == ROOT_DATA ? m_szDataPath : "";
        FormatBounded(a_szOut, a_Size, "%s%s", std::strchr(a_szName, ':') ? "" : szRoot, a_szName);
        platform::ToNativePath(a_szOut, a_szOut, a_Size);
        return;
    }
    platform::ToNativePath(szPath, a_szOut, a_Size);
}

CKStream* CKFileSystem::Open(const void* a_pName, int a_iMode, uint32_t a_ui32Kind, uint32_t a_ui32Root,
                             int a_iRegister, int32_t a_i32Size, int a_iParameter) {
    // For a memory stream a_pName is passed on as the stream's target and is not read as a string,
    // so null or an empty first byte is no reason to refuse it here.
    if (a_ui32Kind != KIND_MEMORY && (!a_pName || !*static_cast<const char*>(a_pName))) return nullptr;
    uint32_t ui32Access = AccessOfMode(a_iMode);
    if (ui32Access == CKStream::ACCESS_NONE || a_ui32Kind > KIND_MEMORY) return nullptr;

    char szPath[kPathSize];
    szPath[0] = 0;
    if (a_ui32Kind != KIND_MEMORY) {
        ResolvePath(szPath, static_cast<const char*>(a_pName), a_ui32Root);
        if (!szPath[0]) return nullptr;
    }

    CKStream* pStream = nullptr;
    if (a_ui32Kind == KIND_SAVE_DEVICE) {
        pStream = m_pSaveDevice ? m_pSaveDevice->OpenSaveFile(szPath, a_iMode, ui32Access, a_i32Size) : nullptr;
        if (pStream) pStream->SetAccess(ui32Access);
    } else if (a_ui32Kind == KIND_MEMORY) {
        CKMemoryStream* pMemory = new CKMemoryStream();
        if (!pMemory) return nullptr;
        pMemory->SetAccess(ui32Access);
        if (!pMemory->Open(a_pName, a_iMode, a_iParameter)) {
            delete pMemory;
            return nullptr;
        }
        pStream = pMemory;
    } else {
        CKFileStream* pFile = new CKFileStream();
        if (!pFile) return nullptr;
        pFile->SetAccess(ui32Access);
        // Held only around the open itself; building the stream and deleting a failed one need no
        // lock.
        SyncWait(&m_OpenCloseLock);
        bool bOpened = pFile->Open(szPath, a_iMode, a_iParameter);
        MutexUnlock(&m_OpenCloseLock);
        if (!bOpened) {
            delete pFile;
            return nullptr;
        }
        pStream = pFile;
    }
    // From here on the stream is open and is returned whatever the kit does; a failure below only
    // leaves it without a kit stream.
    if (!pStream || a_iRegister != 1) return pStream;

    // Modes 4 to 6 carry no kit stream.
    uint32_t ui32KitAccess = KitAccessOfMode(a_iMode);
    if (ui32KitAccess == KIT_ACCESS_NONE) return pStream;

    // Registering and the kit taking the stream happen under one lock, so a registering
    // open of another thread can never receive this stream, and a stream the kit did
    // not take (no "QMV:" device yet, or all its files open) goes back to its own
    // caller, without a kit stream, instead of waiting for the next one.
    KitStream* pKit = nullptr;
    SyncWait(&m_RegisterLock);
    KitFileDevice* pDevice = KitFileSystemFind(kStreamDeviceName);
    // The lookup can answer the default device, which serves names no other device claims. Without
    // comparing the name, the kit could go looking for a disk file called "QMV:".
    if (pDevice && std::strcmp(pDevice->m_szDeviceName, kStreamDeviceName) == 0) {
        m_ui64RegisterThread = CurrentThread();
        m_pRegisteredStream = pStream;
        // Calls back on this same thread through StreamOpen into TakeRegisteredStream, so the
        // stream and the thread must be noted before it.
        pKit = KitStreamOpen(kStreamDeviceName, ui32KitAccess);
    }
    // An emptied register is the proof that the device took this stream. A kit stream opened
    // without that belongs to something else and is closed again below.
    bool bTaken = pKit && m_pRegisteredStream == nullptr;
    // Withdrawn in any case, so a stream that was not taken cannot be handed to a later open.
    m_pRegisteredStream = nullptr;
    m_ui64RegisterThread = 0;
    MutexUnlock(&m_RegisterLock);

    if (!bTaken) {
        if (pKit) KitStreamClose(pKit);
        return pStream;
    }
    pStream->SetKitStream(pKit);
    return pStream;
}

CKStream* CKFileSystem::TakeRegisteredStream() {
    // Re-entrant: the registering open holds the lock on this same thread.
    SyncWait(&m_RegisterLock);
    CKStream* pStream = nullptr;
    // A "QMV:" open from another thread waits for the lock and then finds the register empty; the
    // thread test ties the stream to the open that registered it.
    if (m_pRegisteredStream && m_ui64RegisterThread == CurrentThread()) {
        pStream = m_pRegisteredStream;
        m_pRegisteredStream = nullptr;
    }
    MutexUnlock(&m_RegisterLock);
    return pStream;
}

int CKFileSystem::Close(CKStream* a_pStream) {
    if (!a_pStream) return -1;
    // The kit stream goes first, because it works through the engine stream and must not outlive
    // it.
    if (KitStream* pKit = a_pStream->GetKitStream()) {
        KitStreamClose(pKit);
        a_pStream->SetKitStream(nullptr);
    }
    SyncWait(&m_OpenCloseLock);
    int iResult = a_pStream->Close();
    MutexUnlock(&m_OpenCloseLock);
    // Deleted even when closing answered -1, so the caller must drop its pointer whatever the
    // result.
    delete a_pStream;
    return iResult;
}

bool CKFileSystem::Exists(const char* a_szName, uint32_t a_ui32Kind, uint32_t a_ui32Root) {
    if (!a_szName || !*a_szName) return false;
    if (a_ui32Kind == KIND_SAVE_DEVICE) {
        // A save file is tested by opening it for reading and closing it again, unregistered and
        // without a root, so a file that cannot be opened counts as absent.
        CKStream* pStream = Open(a_szName, 0, KIND_SAVE_DEVICE, ROOT_NONE, 0, -1, 0);
        if (!pStream) return false;
        Close(pStream);
        return true;
    }
    char szPath[kPathSize];
    ResolvePath(szPath, a_szName, a_ui32Root);
    if (!szPath[0]) return false;
    SyncWait(&m_OpenCloseLock);
    bool bExists = KitFileExists(KitStandardFileDevice(), szPath);
    MutexUnlock(&m_OpenCloseLock);
    return bExists;
}

bool CKFileSystem::Preallocate(CKStream* a_pStream, int32_t a_i32Size) {
    // Zeros go out in pieces of at most 8192 bytes, halved until they fit what is left: 10000
    // bytes are written as 8192, 1024, 512, 256 and 16. A size of zero or less writes nothing and
    // succeeds.
    static const uint8_t s_aui8Zeros[8192] = {};
    if (!a_pStream) return false;
    // Filling starts at the beginning, so bytes the stream already holds there are overwritten
    // with zeros.
    a_pStream->Seek(0, CKStream::SEEK_FROM_START);
    int32_t i32Piece = static_cast<int32_t>(sizeof(s_aui8Zeros));
    int32_t i32Remaining = a_i32Size;
    while (i32Remaining > 0) {
        while (i32Piece > i32Remaining) i32Piece >>= 1;
        if (a_pStream->Write(s_aui8Zeros, i32Piece) != i32Piece) return false;
        i32Remaining -= i32Piece;
    }
    // Leaves the caller at the start, ready to write its data over the zeros; after a short write
    // the position stays where the filling stopped.
    a_pStream->Seek(0, CKStream::SEEK_FROM_START);
    return true;
}
