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
// At most a_ui32Max bytes from the start of the old file into a_pBuffer; a missing file
// gives none. *a_pbLonger tells whether the file holds more. False when something is
// there that cannot be read (only a regular file is opened).
bool ReadOldFile(const char* a_szPath, CKMemoryBuffer* a_pBuffer, uint32_t a_ui32Max, bool* a_pbLonger) {
    *a_pbLonger = false;
    platform::Files* pFiles = platform::Get().files;
    platform::EPathKind eKind = pFiles->PathKind(a_szPath);
    if (eKind == platform::PATH_NONE) return true;
    if (eKind != platform::PATH_FILE) return false;
    platform::FileHandle* pFile = pFiles->Open(a_szPath, platform::FILE_READ);
    if (!pFile) return false;
    int64_t i64Size = pFiles->Size(pFile);
    int64_t i64Keep = i64Size > a_ui32Max ? a_ui32Max : i64Size;
    bool bRead = i64Size >= 0 && a_pBuffer->Reserve(static_cast<uint32_t>(i64Keep)) &&
                 pFiles->Read(pFile, a_pBuffer->GetData(), i64Keep) == i64Keep;
    pFiles->Close(pFile);
    if (!bRead) return false;
    a_pBuffer->SetSize(static_cast<uint32_t>(i64Keep));
    *a_pbLonger = i64Size > i64Keep;
    return true;
}
}  // namespace

bool CKSaveFileStream::Begin(const char* a_szPath, int32_t a_i32Size, bool a_bKeepOld) {
    if (m_bOpen || !a_szPath || !*a_szPath || std::strlen(a_szPath) >= sizeof(m_szPath)) return false;
    if (a_i32Size > static_cast<int32_t>(kMaxKeptSize)) return false;
    uint32_t ui32Size = a_i32Size > 0 ? static_cast<uint32_t>(a_i32Size) : 0;
    // Grows as the old file or the writes need, up to the largest size kept.
    if (!m_Buffer.Create(ui32Size > 16 ? ui32Size : 16, 4096)) return false;
    if (a_bKeepOld) {
        bool bLonger = false;
        if (!ReadOldFile(a_szPath, &m_Buffer, ui32Size ? ui32Size : kMaxKeptSize, &bLonger)) return false;
        // Without a size the whole old file is kept, and one that large is none of ours.
        if (bLonger && !ui32Size) return false;
    }
    // With a size the new file has exactly that size: what lay past it in a longer old
    // file goes (a reader refuses a file of another size), a shorter one is completed.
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
