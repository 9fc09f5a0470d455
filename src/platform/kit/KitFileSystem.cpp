/*
 * Routes file calls to pluggable devices through their function tables. A table of registered
 * devices, guarded by one lock, maps a name to the device that serves it, and it must be opened
 * before a device can be registered. File calls don't consult that table: they follow the device
 * pointer held in the file, check that the entry exists and call it, under the device's own lock
 * for open, close and asynchronous state. Streams sit on top, joining the lookup and the open into
 * one step and remembering the access so that reads and writes can be refused early.
 */
#include "platform/kit/KitFileSystem.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// m_pDefault is either null or one of m_Devices: it is set only to a registered device and cleared
// when that device goes. The lock is recursive because release callbacks run while it is held and
// may call back into the table functions.
struct KitFileSystemState {
    std::recursive_mutex m_Lock;
    bool m_bOpen = false;
    uint32_t m_ui32MaxDevices = 0;
    std::vector<KitFileDevice*> m_Devices;
    KitFileDevice* m_pDefault = nullptr;
};

// The state is allocated on first use and never deleted, so it is still valid for calls made from
// static destructors at exit.
KitFileSystemState& State() {
    static KitFileSystemState* s_pState = new KitFileSystemState();
    return *s_pState;
}

// Keeps at most a_Size - 1 characters and terminates the result; a null source gives an empty
// string. A 40-character name copied into the 32-byte m_szName keeps its first 31. a_Size must be
// at least 1, as the terminator is written in any case.
void CopyName(char* a_szOut, size_t a_Size, const char* a_szIn) {
    size_t i = 0;
    for (; a_szIn && a_szIn[i] && i + 1 < a_Size; ++i) a_szOut[i] = a_szIn[i];
    a_szOut[i] = 0;
}

// The release entry is optional; a device without one simply drops out of the table.
void ReleaseDevice(KitFileDevice* a_pDevice) {
    if (a_pDevice->m_pFunctions && a_pDevice->m_pFunctions->m_pfnRelease) a_pDevice->m_pFunctions->m_pfnRelease(a_pDevice);
}

// Common gate of the file calls: null for a null file, a file without a device or a slot that is
// not in use. Each caller turns that null, or a missing entry, into its own neutral answer.
const KitFileDeviceFunctions* Functions(KitFile* a_pFile) {
    if (!a_pFile || !a_pFile->m_pDevice || !a_pFile->m_bInUse) return nullptr;
    return a_pFile->m_pDevice->m_pFunctions;
}

}  // namespace

// The device name is the prefix that KitFileSystemFind compares, so cutting it short widens the
// set of names it matches. A device with an empty device name can be found only as the default.
void KitFileDevice::SetNames(const char* a_szDeviceName, const char* a_szName) {
    CopyName(m_szDeviceName, sizeof(m_szDeviceName), a_szDeviceName);
    CopyName(m_szName, sizeof(m_szName), a_szName);
}

// ---------------------------------------------------------------- the device table

bool KitFileSystemOpen(uint32_t a_ui32MaxDevices) {
    KitFileSystemState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.m_Lock);
    // Opening twice is harmless but changes nothing: after a first call with 8, a call with 2
    // answers true and the limit stays 8. Zero devices is refused while the table is closed.
    if (s.m_bOpen || a_ui32MaxDevices == 0) return s.m_bOpen;
    s.m_bOpen = true;
    s.m_ui32MaxDevices = a_ui32MaxDevices;
    s.m_Devices.clear();
    s.m_pDefault = nullptr;
    return true;
}

void KitFileSystemClose() {
    KitFileSystemState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.m_Lock);
    if (!s.m_bOpen) return;
    // The table is emptied and marked closed before any device is released. A release callback
    // that calls back in then sees a closed table, and the loop walks a local list that the
    // callback cannot change.
    std::vector<KitFileDevice*> devices;
    devices.swap(s.m_Devices);
    s.m_pDefault = nullptr;
    s.m_bOpen = false;
    for (KitFileDevice* pDevice : devices) ReleaseDevice(pDevice);
}

bool KitFileSystemIsOpen() {
    KitFileSystemState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.m_Lock);
    return s.m_bOpen;
}

bool KitFileSystemRegister(KitFileDevice* a_pDevice) {
    KitFileSystemState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.m_Lock);
    if (!s.m_bOpen || !a_pDevice || !a_pDevice->m_pFunctions) return false;
    if (s.m_Devices.size() >= s.m_ui32MaxDevices) return false;
    // A device may be listed only once, otherwise closing the table would release it twice.
    for (KitFileDevice* pDevice : s.m_Devices)
        if (pDevice == a_pDevice) return false;
    s.m_Devices.push_back(a_pDevice);
    return true;
}

bool KitFileSystemRemove(KitFileDevice* a_pDevice) {
    KitFileSystemState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.m_Lock);
    for (size_t i = 0; i < s.m_Devices.size(); ++i) {
        if (s.m_Devices[i] != a_pDevice) continue;
        // The device leaves the table, and the default if it was that, before its release runs, so
        // no lookup can return it once it may be freed. One match is enough because registration
        // refuses duplicates.
        s.m_Devices.erase(s.m_Devices.begin() + static_cast<std::ptrdiff_t>(i));
        if (s.m_pDefault == a_pDevice) s.m_pDefault = nullptr;
        ReleaseDevice(a_pDevice);
        return true;
    }
    return false;
}

bool KitFileSystemSetDefault(KitFileDevice* a_pDevice) {
    KitFileSystemState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.m_Lock);
    // Only a registered device can become the default. Null is never in the table, so passing it
    // answers false and leaves the current default in place.
    for (KitFileDevice* pDevice : s.m_Devices) {
        if (pDevice == a_pDevice) {
            s.m_pDefault = a_pDevice;
            return true;
        }
    }
    return false;
}

KitFileDevice* KitFileSystemGetDefault() {
    KitFileSystemState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.m_Lock);
    return s.m_pDefault;
}

KitFileDevice* KitFileSystemFind(const char* a_szName) {
    KitFileSystemState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.m_Lock);
    if (!a_szName) return nullptr;
    // The longest device name that begins the name wins, so a data path that happens to
    // begin another device's name cannot shadow it.
    KitFileDevice* pBest = nullptr;
    // Length of the best prefix so far. With devices "QMV:" and "QMV:a", the name "QMV:abc"
    // matches both and goes to the second, 5 characters against 4, whichever was registered first.
    size_t bestLength = 0;
    for (KitFileDevice* pDevice : s.m_Devices) {
        size_t length = std::strlen(pDevice->m_szDeviceName);
        // An empty device name would match every name, so it is passed over. Requiring a strictly
        // longer prefix also means that of two equal names the first registered wins.
        if (length == 0 || length <= bestLength) continue;
        if (std::strncmp(a_szName, pDevice->m_szDeviceName, length) == 0) {
            pBest = pDevice;
            bestLength = length;
        }
    }
    // The default may itself be null, so callers must be ready for no device at all.
    return pBest ? pBest : s.m_pDefault;
}

uint32_t KitFileSystemDeviceCount() {
    KitFileSystemState& s = State();
    std::lock_guard<std::recursive_mutex> lock(s.m_Lock);
    return static_cast<uint32_t>(s.m_Devices.size());
}

// ---------------------------------------------------------------- files of a device

KitFile* KitFileOpen(KitFileDevice* a_pDevice, const char* a_szName, uint32_t a_ui32Flags) {
    // The device is given directly and need not be registered, so files can be opened on it while
    // the table is closed.
    if (!a_pDevice || !a_pDevice->m_pFunctions || !a_pDevice->m_pFunctions->m_pfnOpen || !a_szName) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(a_pDevice->m_Lock);
    return a_pDevice->m_pFunctions->m_pfnOpen(a_pDevice, a_szName, a_ui32Flags);
}

int KitFileClose(KitFile* a_pFile) {
    const KitFileDeviceFunctions* pFunctions = Functions(a_pFile);
    if (!pFunctions || !pFunctions->m_pfnClose) return -1;
    // The device is read before the close, because the lock taken on it has to outlive whatever
    // the close does to the file slot.
    KitFileDevice* pDevice = a_pFile->m_pDevice;
    std::lock_guard<std::recursive_mutex> lock(pDevice->m_Lock);
    return pFunctions->m_pfnClose(pDevice, a_pFile);
}

// Unlike open and close, the transfer runs without taking the device lock here, so a long read
// does not by itself hold up opens on the same device. A count of zero or less answers 0 without
// reaching the device.
int64_t KitFileRead(KitFile* a_pFile, void* a_pBuffer, int64_t a_i64Count) {
    const KitFileDeviceFunctions* pFunctions = Functions(a_pFile);
    if (!pFunctions || !pFunctions->m_pfnRead || a_i64Count <= 0) return 0;
    return pFunctions->m_pfnRead(a_pFile->m_pDevice, a_pFile, a_pBuffer, a_i64Count);
}

int64_t KitFileWrite(KitFile* a_pFile, const void* a_pBuffer, int64_t a_i64Count) {
    const KitFileDeviceFunctions* pFunctions = Functions(a_pFile);
    if (!pFunctions || !pFunctions->m_pfnWrite || a_i64Count <= 0) return 0;
    return pFunctions->m_pfnWrite(a_pFile->m_pDevice, a_pFile, a_pBuffer, a_i64Count);
}

int64_t KitFileSetPosition(KitFile* a_pFile, int64_t a_i64Offset, uint32_t a_ui32Whence) {
    const KitFileDeviceFunctions* pFunctions = Functions(a_pFile);
    if (!pFunctions || !pFunctions->m_pfnSetPosition) return -1;
    return pFunctions->m_pfnSetPosition(a_pFile->m_pDevice, a_pFile, a_i64Offset, a_ui32Whence);
}

// A seek of 0 from the current position moves nothing and answers where the file stands; a device
// that cannot seek therefore gives -1 here too.
int64_t KitFileTell(KitFile* a_pFile) { return KitFileSetPosition(a_pFile, 0, KIT_SEEK_CURRENT); }

int64_t KitFileGetSize(KitFile* a_pFile) {
    const KitFileDeviceFunctions* pFunctions = Functions(a_pFile);
    if (!pFunctions || !pFunctions->m_pfnGetSize) return -1;
    return pFunctions->m_pfnGetSize(a_pFile->m_pDevice, a_pFile);
}

// An unusable file counts as ended, so a loop that reads until the end stops instead of spinning.
bool KitFileIsEof(KitFile* a_pFile) {
    const KitFileDeviceFunctions* pFunctions = Functions(a_pFile);
    if (!pFunctions || !pFunctions->m_pfnIsEof) return true;
    return pFunctions->m_pfnIsEof(a_pFile->m_pDevice, a_pFile);
}

bool KitFileExists(KitFileDevice* a_pDevice, const char* a_szName) {
    if (!a_pDevice || !a_pDevice->m_pFunctions || !a_pDevice->m_pFunctions->m_pfnExists || !a_szName) return false;
    return a_pDevice->m_pFunctions->m_pfnExists(a_pDevice, a_szName);
}

bool KitFileReadAsync(KitFile* a_pFile, void* a_pBuffer, int64_t a_i64Count, KitIoDone a_pfnDone, void* a_pUser) {
    const KitFileDeviceFunctions* pFunctions = Functions(a_pFile);
    // A count of 0 is accepted here, unlike in the synchronous read: on a device without
    // asynchronous transfers it still reaches the completion, with 0 bytes.
    if (!pFunctions || a_i64Count < 0) return false;
    KitFileDevice* pDevice = a_pFile->m_pDevice;
    if (pFunctions->m_pfnReadAsync) {
        std::lock_guard<std::recursive_mutex> lock(pDevice->m_Lock);
        return pFunctions->m_pfnReadAsync(pDevice, a_pFile, a_pBuffer, a_i64Count, a_pfnDone, a_pUser);
    }
    // A device without asynchronous transfers completes the read at once.
    int64_t i64Done = KitFileRead(a_pFile, a_pBuffer, a_i64Count);
    // The completion runs inside this call, before it returns, so whatever a_pUser points to must
    // be ready before the read is started.
    if (a_pfnDone) a_pfnDone(a_pFile, i64Done, 0, a_pUser);
    return true;
}

uint32_t KitFileAdvance(KitFile* a_pFile) {
    const KitFileDeviceFunctions* pFunctions = Functions(a_pFile);
    if (!pFunctions || !pFunctions->m_pfnAdvance) return KIT_OP_IDLE;
    KitFileDevice* pDevice = a_pFile->m_pDevice;
    // The completion may run inside this advance. As the lock is recursive, it can open, close or
    // start files of the same device from this thread.
    std::lock_guard<std::recursive_mutex> lock(pDevice->m_Lock);
    return pFunctions->m_pfnAdvance(pDevice, a_pFile);
}

uint32_t KitFileGetOpStatus(KitFile* a_pFile) {
    const KitFileDeviceFunctions* pFunctions = Functions(a_pFile);
    if (!pFunctions || !pFunctions->m_pfnGetOpStatus) return KIT_OP_IDLE;
    KitFileDevice* pDevice = a_pFile->m_pDevice;
    std::lock_guard<std::recursive_mutex> lock(pDevice->m_Lock);
    return pFunctions->m_pfnGetOpStatus(pDevice, a_pFile);
}

int KitFileCancel(KitFile* a_pFile) {
    const KitFileDeviceFunctions* pFunctions = Functions(a_pFile);
    // 0 means that no operation was dropped, which is also the answer for a device that cannot
    // cancel.
    if (!pFunctions || !pFunctions->m_pfnCancel) return 0;
    KitFileDevice* pDevice = a_pFile->m_pDevice;
    std::lock_guard<std::recursive_mutex> lock(pDevice->m_Lock);
    return pFunctions->m_pfnCancel(pDevice, a_pFile);
}

void KitFileDevicePoll(KitFileDevice* a_pDevice) {
    if (!a_pDevice || !a_pDevice->m_pFunctions || !a_pDevice->m_pFunctions->m_pfnGetFile) return;
    std::lock_guard<std::recursive_mutex> lock(a_pDevice->m_Lock);
    // Each slot is fetched afresh on its turn, so a completion that closes or reopens another file
    // is seen when the loop gets there. The status and advance calls take the device lock again,
    // which works only because it is recursive.
    for (uint32_t i = 0; i < a_pDevice->m_ui32MaxFiles; ++i) {
        KitFile* pFile = a_pDevice->m_pFunctions->m_pfnGetFile(a_pDevice, i);
        if (pFile && pFile->m_bInUse && KitFileGetOpStatus(pFile) == KIT_OP_BUSY) KitFileAdvance(pFile);
    }
}

uint32_t KitFileDeviceOpenCount(KitFileDevice* a_pDevice) {
    if (!a_pDevice || !a_pDevice->m_pFunctions || !a_pDevice->m_pFunctions->m_pfnGetFile) return 0;
    std::lock_guard<std::recursive_mutex> lock(a_pDevice->m_Lock);
    uint32_t ui32Count = 0;
    for (uint32_t i = 0; i < a_pDevice->m_ui32MaxFiles; ++i) {
        KitFile* pFile = a_pDevice->m_pFunctions->m_pfnGetFile(a_pDevice, i);
        // Slots are reused, so a slot that exists is counted only while it is marked in use.
        if (pFile && pFile->m_bInUse) ++ui32Count;
    }
    return ui32Count;
}

// ---------------------------------------------------------------- kit streams

KitStream* KitStreamOpen(const char* a_szName, uint32_t a_ui32Access) {
    uint32_t ui32Flags;
    // Access values are not flags and have to be translated: append, 3, becomes write and append,
    // 2 | 8 = 10. Write also asks for creation, which empties an existing file. Other values are
    // refused before any device is looked up.
    switch (a_ui32Access) {
        case KIT_ACCESS_READ: ui32Flags = KIT_FILE_READ; break;
        case KIT_ACCESS_WRITE: ui32Flags = KIT_FILE_WRITE | KIT_FILE_CREATE; break;
        case KIT_ACCESS_APPEND: ui32Flags = KIT_FILE_WRITE | KIT_FILE_APPEND; break;
        default: return nullptr;
    }
    KitFileDevice* pDevice = KitFileSystemFind(a_szName);
    if (!pDevice) return nullptr;
    KitStream* pStream = new (std::nothrow) KitStream();
    if (!pStream) return nullptr;
    // The device gets the whole name, its own prefix included.
    pStream->m_pFile = KitFileOpen(pDevice, a_szName, ui32Flags);
    if (!pStream->m_pFile) {
        delete pStream;
        return nullptr;
    }
    pStream->m_ui32Access = a_ui32Access;
    return pStream;
}

int KitStreamClose(KitStream* a_pStream) {
    if (!a_pStream) return -1;
    int iResult = KitFileClose(a_pStream->m_pFile);
    // The stream is freed even when the close fails, so the pointer must not be used again
    // whatever the result.
    delete a_pStream;
    return iResult;
}

int64_t KitStreamRead(KitStream* a_pStream, void* a_pBuffer, int64_t a_i64Count) {
    if (!a_pStream || a_pStream->m_ui32Access != KIT_ACCESS_READ) return 0;
    return KitFileRead(a_pStream->m_pFile, a_pBuffer, a_i64Count);
}

int64_t KitStreamWrite(KitStream* a_pStream, const void* a_pBuffer, int64_t a_i64Count) {
    if (!a_pStream || a_pStream->m_ui32Access == KIT_ACCESS_READ) return 0;
    return KitFileWrite(a_pStream->m_pFile, a_pBuffer, a_i64Count);
}

bool KitStreamSkip(KitStream* a_pStream, int64_t a_i64Count) {
    if (!a_pStream) return false;
    if (a_i64Count == 0) return true;
    int64_t i64Before = KitFileTell(a_pStream->m_pFile);
    if (i64Before < 0) return false;
    int64_t i64After = KitFileSetPosition(a_pStream->m_pFile, a_i64Count, KIT_SEEK_CURRENT);
    // The seek counts only if it moved the full distance. From 100, a skip of 50 must land on 150;
    // a device that stops at 120 gives false, and the file stays where the seek left it.
    return i64After >= 0 && i64After == i64Before + a_i64Count;
}

int64_t KitStreamTell(KitStream* a_pStream) { return a_pStream ? KitFileTell(a_pStream->m_pFile) : -1; }
