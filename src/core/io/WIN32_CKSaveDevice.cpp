#include "core/io/WIN32_CKSaveDevice.h"

#include <cstring>

#include "core/io/CKFileSystem.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSaveFileStream.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/System.h"

WIN32_CKSaveDevice::WIN32_CKSaveDevice(CKFileSystem* a_pFileSystem) : CKSaveDevice(a_pFileSystem) { m_szPath[0] = 0; }

WIN32_CKSaveDevice::~WIN32_CKSaveDevice() {}

bool WIN32_CKSaveDevice::SetupSavePath() {
    char szDocuments[kPathSize];
    // An empty answer is no folder either: the save file would land at the root.
    if (!platform::Get().system->GetDocumentsFolder(szDocuments, sizeof(szDocuments)) || !szDocuments[0]) return false;
    CApplicationRecord* pRecord = GetApplicationRecord();
    if (!pRecord) return false;
    char szRelative[kPathSize];
    if (FormatBounded(szRelative, sizeof(szRelative), "%s/%s/%s.%s", pRecord->m_szPublisher, pRecord->m_szTitle,
                      pRecord->m_szShortName, "sav") < 0)
        return false;
    m_pFileSystem->SetSavePath(szDocuments);
    SetFileName(szRelative);
    return true;
}

bool WIN32_CKSaveDevice::SetFileName(const char* a_szName) {
    // A path that does not fit stays empty, and every open of it fails.
    if (FormatBounded(m_szPath, sizeof(m_szPath), "%s%s", m_pFileSystem->GetSavePath(), a_szName) < 0) m_szPath[0] = 0;
    return true;
}

uint32_t WIN32_CKSaveDevice::GetFreeSpace() {
    uint64_t ui64Bytes = 0;
    if (!platform::Get().files->FreeSpace(m_pFileSystem->GetSavePath(), &ui64Bytes)) return kUnknownFreeSpace;
    uint64_t ui64Kilobytes = ui64Bytes / 1024;
    return ui64Kilobytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ui64Kilobytes);
}

bool WIN32_CKSaveDevice::GetFolders(char* a_szPublisher, char* a_szTitle) {
    CApplicationRecord* pRecord = GetApplicationRecord();
    if (!pRecord) return false;
    const char* szSavePath = m_pFileSystem->GetSavePath();
    return FormatBounded(a_szPublisher, kPathSize, "%s%s", szSavePath, pRecord->m_szPublisher) >= 0 &&
           FormatBounded(a_szTitle, kPathSize, "%s%s/%s", szSavePath, pRecord->m_szPublisher, pRecord->m_szTitle) >= 0;
}

bool WIN32_CKSaveDevice::CreateSaveFolders() {
    char szPublisher[kPathSize];
    char szTitle[kPathSize];
    if (!GetFolders(szPublisher, szTitle)) return false;
    // A folder that is already there is no failure. A home folder need not have its
    // documents folder yet: it is made too.
    platform::Files* pFiles = platform::Get().files;
    char szDocuments[kPathSize];
    if (FormatBounded(szDocuments, sizeof(szDocuments), "%s", m_pFileSystem->GetSavePath()) < 0) return false;
    const size_t length = std::strlen(szDocuments);
    if (length > 1 && szDocuments[length - 1] == '/') szDocuments[length - 1] = 0;
    return (!szDocuments[0] || pFiles->MakeDirectory(szDocuments, nullptr)) &&
           pFiles->MakeDirectory(szPublisher, nullptr) && pFiles->MakeDirectory(szTitle, nullptr);
}

int WIN32_CKSaveDevice::SaveFoldersExist() {
    char szPublisher[kPathSize];
    char szTitle[kPathSize];
    if (!GetFolders(szPublisher, szTitle)) return 0;
    platform::Files* pFiles = platform::Get().files;
    return (pFiles->IsDirectory(szPublisher) && pFiles->IsDirectory(szTitle)) ? 1 : 0;
}

CKStream* WIN32_CKSaveDevice::OpenFile(const char*, int a_iMode, uint32_t, int32_t a_i32Size) {
    bool bWrites = a_iMode == 1 || a_iMode == 2 || a_iMode == 5 || a_iMode == 6;
    if (!bWrites)
        return m_pFileSystem->Open(m_szPath, a_iMode, CKFileSystem::KIND_FILE_ALT, CKFileSystem::ROOT_NONE, 0, -1, 0);
    // Writes never touch the file in place: the whole new file replaces it on close.
    CKSaveFileStream* pStream = new CKSaveFileStream();
    if (!pStream) return nullptr;
    bool bKeepOld = a_iMode == 2 || a_iMode == 6;
    if (!pStream->Begin(m_szPath, a_i32Size, bKeepOld)) {
        delete pStream;
        return nullptr;
    }
    return pStream;
}

int WIN32_CKSaveDevice::CloseFile(CKStream* a_pStream) { return m_pFileSystem->Close(a_pStream); }

int WIN32_CKSaveDevice::AbandonFile(CKStream* a_pStream) {
    if (!a_pStream) return -1;
    // Every writing stream of this device is a save-file stream (OpenFile).
    uint32_t ui32Access = a_pStream->GetAccess();
    if (ui32Access == CKStream::ACCESS_WRITE || ui32Access == CKStream::ACCESS_READ_WRITE)
        static_cast<CKSaveFileStream*>(a_pStream)->Discard();
    return CloseFile(a_pStream);
}

CKSaveDevice::EFileKind WIN32_CKSaveDevice::GetFileKind() {
    // An empty path (no save folder) names nothing.
    if (!m_szPath[0]) return FILE_KIND_NONE;
    switch (platform::Get().files->PathKind(m_szPath)) {
        case platform::PATH_NONE: return FILE_KIND_NONE;
        case platform::PATH_FILE: return FILE_KIND_REGULAR;
        default: return FILE_KIND_OTHER;
    }
}
