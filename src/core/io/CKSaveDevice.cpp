#include "core/io/CKSaveDevice.h"

#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/io/CUniqueId.h"

CKStream* CKSaveDevice::OpenSaveFile(const char* a_szName, int a_iMode, uint32_t a_ui32Access, int32_t a_i32Size) {
    CKStream* pStream = OpenFile(a_szName, a_iMode, a_ui32Access, a_i32Size);
    if (!pStream || a_ui32Access != CKStream::ACCESS_WRITE) return pStream;
    // The whole file is taken at once, so a full disk shows now and not half-way
    // through a save.
    if (!m_pFileSystem->Preallocate(pStream, a_i32Size)) {
        CloseFile(pStream);
        return nullptr;
    }
    return pStream;
}

int CKSaveDevice::ReadSaveHeader(CUniqueId* a_pIdentifier) {
    int iFolders = SaveFoldersExist();
    if (iFolders != 1) return iFolders;
    // A pipe or a device would hold the open or the read for ever; it is never opened.
    EFileKind eKind = GetFileKind();
    if (eKind == FILE_KIND_NONE) return HEADER_NONE;
    if (eKind != FILE_KIND_REGULAR) return HEADER_UNREADABLE;
    // There but refused (permissions, or too large to be a stream): not a missing file.
    CKStream* pStream = OpenFile("", 0, CKStream::ACCESS_READ, -1);
    if (!pStream) return HEADER_UNREADABLE;
    int32_t i32Size = pStream->GetSize();
    CUniqueId id;
    id.Clear();
    int32_t i32Read = id.Read(pStream);
    int iClosed = CloseFile(pStream);
    if (i32Read == 16 && iClosed == 0) {
        *a_pIdentifier = id;
        return HEADER_READ;
    }
    // Shorter than its header, the file holds nothing that a new one would lose.
    return (iClosed == 0 && i32Size >= 0 && i32Size < 16) ? HEADER_NONE : HEADER_UNREADABLE;
}
