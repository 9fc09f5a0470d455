#include "core/saving/CKSaveFileStream.h"

#include <cstring>

#include "platform/Files.h"
#include "platform/Platform.h"

CKSaveFileStream::CKSaveFileStream() : m_bDiscard(0), m_bOpen(0) { m_szPath[0] = 0; }

CKSaveFileStream::~CKSaveFileStream() {
    // Destroyed without a close (a failure path): the disk keeps the old file.
    m_bDiscard = 1;
    if (m_bOpen) Close();
}

namespace {
// The old file's bytes into a_pBuffer; a missing file gives none. False when it cannot
// be read whole or is larger than a_ui32Max.
bool ReadOldFile(const char* a_szPath, CKMemoryBuffer* a_pBuffer, uint32_t a_ui32Max) {
    platform::Files* pFiles = platform::Get().files;
    if (!pFiles->Exists(a_szPath)) return true;
    platform::FileHandle* pFile = pFiles->Open(a_szPath, platform::FILE_READ);
    if (!pFile) return false;
    int64_t i64Size = pFiles->Size(pFile);
    bool bRead = i64Size >= 0 && i64Size <= a_ui32Max && a_pBuffer->Reserve(static_cast<uint32_t>(i64Size)) &&
                 pFiles->Read(pFile, a_pBuffer->GetData(), i64Size) == i64Size;
    pFiles->Close(pFile);
    if (bRead) a_pBuffer->SetSize(static_cast<uint32_t>(i64Size));
    return bRead;
}
}  // namespace

bool CKSaveFileStream::Begin(const char* a_szPath, int32_t a_i32Size, bool a_bKeepOld) {
    if (m_bOpen || !a_szPath || !*a_szPath || std::strlen(a_szPath) >= sizeof(m_szPath)) return false;
    if (a_i32Size > static_cast<int32_t>(kMaxKeptSize)) return false;
    uint32_t ui32Size = a_i32Size > 0 ? static_cast<uint32_t>(a_i32Size) : 0;
    // Grows as the old file or the writes need, up to the largest size kept.
    if (!m_Buffer.Create(ui32Size > 16 ? ui32Size : 16, 4096)) return false;
    if (a_bKeepOld && !ReadOldFile(a_szPath, &m_Buffer, kMaxKeptSize)) return false;
    if (m_Buffer.GetSize() < ui32Size) {
        uint32_t ui32Old = m_Buffer.GetSize();
        if (!m_Buffer.Reserve(ui32Size)) return false;
        std::memset(m_Buffer.GetData() + ui32Old, 0, ui32Size - ui32Old);
        m_Buffer.SetSize(ui32Size);
    }
    std::strcpy(m_szPath, a_szPath);
    // Read-write: the memory stream keeps the bytes instead of emptying the buffer. The
    // file system sets the access of the open afterwards.
    SetAccess(ACCESS_READ_WRITE);
    if (!CKMemoryStream::Open(&m_Buffer, 2, 0)) return false;
    m_bDiscard = 0;
    m_bOpen = 1;
    return true;
}

int CKSaveFileStream::Close() {
    if (!m_bOpen) return 0;
    m_bOpen = 0;
    CKMemoryStream::Close();
    int iResult = 0;
    if (!m_bDiscard && !platform::Get().files->ReplaceFile(m_szPath, m_Buffer.GetData(), m_Buffer.GetSize()))
        iResult = -1;
    m_Buffer.Free();
    return iResult;
}
