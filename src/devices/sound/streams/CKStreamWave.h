#pragma once
// A streamed audio file of the game file: its name relative to the data path, its length,
// and the full path built when a player opens it.
#include <cstdint>

#include "core/io/CUniqueId.h"
#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

class CKStreamWave : public CKObject {
    K_DECLARE_CLASS(CKStreamWave, CKObject)
public:
    static constexpr int32_t kNameSize = 260;

    CKStreamWave();

    // Kind 1: file name (16-bit length and bytes, cut to 259 characters), duration (f32).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Codes 0 and 1 register the wave with the saving manager.
    int Notify(int a_iCode) override;
    CUniqueId* GetIdentifier() override { return &m_Id; }
    int SetIdentifier(const CUniqueId* a_pId) override;

    // Copies a zero-terminated text (cut to 259 characters) and answers the address just
    // past its terminator, so that callers can walk packed lists of names.
    const char* SetFileName(const char* a_szText);
    // The data path followed by the file name.
    const char* ResolvePath();

    float m_fDuration;
    char m_szFileName[kNameSize];
    char m_szFullPath[kNameSize];
    CUniqueId m_Id;
};
