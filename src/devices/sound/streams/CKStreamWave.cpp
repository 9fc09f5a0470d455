/*
 * Keeps the name and length of one audio file, reads and writes them as a record, and builds the
 * full path on request. Load checks the name before storing it, while SetFileName only cuts it to
 * size, so ResolvePath forms the path anew from the current name at each call.
 */
#include "devices/sound/streams/CKStreamWave.h"

#include <cstring>

#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"
#include "devices/sound/streams/SoundRecords.h"

K_REGISTER_CLASS(CKStreamWave);

CKStreamWave::CKStreamWave() : m_fDuration(0.0f), m_szFileName{}, m_szFullPath{} { m_Id.Clear(); }

int CKStreamWave::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 1) return 1;
    // The record is read into locals first, so a refused one leaves the wave's name and duration
    // as they were.
    char szName[kNameSize];
    a_pStream->ReadString(szName, kNameSize);
    const float fDuration = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        return RefuseSoundRecord(a_pStream, "stream wave", "cut short");
    }
    if (!IsDataFolderName(szName)) {
        // The stream is marked as failed as well, since the bytes themselves were read without
        // error.
        a_pStream->SetReadError();
        char szWhat[kNameSize + 48];
        FormatBounded(szWhat, sizeof szWhat, "the file name \"%s\" leaves the data folder", szName);
        return RefuseSoundRecord(a_pStream, "stream wave", szWhat);
    }
    std::memcpy(m_szFileName, szName, sizeof szName);
    m_fDuration = fDuration;
    return 1;
}

int CKStreamWave::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 1) return 1;
    WriteSoundName(a_pStream, m_szFileName);
    a_pStream->WriteF32(m_fDuration);
    return 1;
}

int CKStreamWave::Notify(int a_iCode) {
    if (a_iCode == 0 || a_iCode == 1)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKStreamWave::SetIdentifier(const CUniqueId* a_pId) {
    if (a_pId) m_Id.Copy(*a_pId);
    else m_Id.Clear();
    return 1;
}

const char* CKStreamWave::SetFileName(const char* a_szText) {
    const size_t uLength = std::strlen(a_szText);
    // One byte is kept for the terminator: a text of 300 characters keeps 259, yet the answer is
    // still 301 bytes past its start.
    const size_t uKept = uLength < kNameSize - 1 ? uLength : kNameSize - 1;
    std::memcpy(m_szFileName, a_szText, uKept);
    m_szFileName[uKept] = 0;
    return a_szText + uLength + 1;
}

const char* CKStreamWave::ResolvePath() {
    // A name that leaves the data folder, or a path that does not fit, comes back empty,
    // which the kit refuses to open.
    FormDataFilePath(m_szFullPath, sizeof m_szFullPath, m_szFileName);
    return m_szFullPath;
}
