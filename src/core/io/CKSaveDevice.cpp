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
    CKStream* pStream = OpenFile("", 0, CKStream::ACCESS_READ, -1);
    if (!pStream) return 0;
    int32_t i32Read = a_pIdentifier->Read(pStream);
    int iClosed = CloseFile(pStream);
    return (i32Read == 16 && iClosed == 0) ? 1 : 0;
}
