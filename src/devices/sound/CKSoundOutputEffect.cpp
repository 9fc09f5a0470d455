/*
 * Keeps one environment effect as an opaque parameter block with a tag, read and written with the
 * level data. The block is allocated on the first successful load, and message 0x0100 hands the
 * effect to the sound manager, which passes the block to the output.
 */
#include "devices/sound/CKSoundOutputEffect.h"

#include <cstring>
#include <new>

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/sound/CKSoundManager.h"

K_REGISTER_CLASS(CKSoundOutputEffect);

CKSoundOutputEffect::~CKSoundOutputEffect() { Release(); }

void CKSoundOutputEffect::Release() {
    delete[] m_pParameters;
    m_pParameters = nullptr;
}

int CKSoundOutputEffect::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message != 0x0100) return 1;
    if (CKSoundManager* pManager = CKSoundManager::Get())
        pManager->ApplyOutputEffect(this);
    return 0;
}

int CKSoundOutputEffect::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Read into a local block first, so a record cut short leaves the earlier tag and parameters
    // in place.
    uint8_t aui8Block[kParameterBytes];
    const uint32_t ui32Tag = a_pStream->ReadU32();
    a_pStream->ReadBytes(aui8Block, kParameterBytes);
    if (a_pStream->HasReadError()) return 0;
    if (!m_pParameters) m_pParameters = new (std::nothrow) uint8_t[kParameterBytes];
    if (!m_pParameters) return 0;
    m_ui32Tag = ui32Tag;
    std::memcpy(m_pParameters, aui8Block, kParameterBytes);
    return 1;
}

int CKSoundOutputEffect::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // An effect that was never loaded writes zeros, which keeps the record at its fixed length.
    static const uint8_t s_aui8None[kParameterBytes] = {};
    a_pStream->WriteU32(m_ui32Tag);
    a_pStream->Write(m_pParameters ? m_pParameters : s_aui8None, kParameterBytes);
    return 1;
}
