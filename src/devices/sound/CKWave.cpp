/*
 * Reads and writes the record of one sample. Load takes both values from the stream before it
 * stores either, so a read error leaves the wave as it was.
 */
#include "devices/sound/CKWave.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKWave);

int CKWave::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const float fDuration = a_pStream->ReadF32();
    const uint16_t ui16Rate = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return 0;
    m_fDuration = fDuration;
    m_ui16SampleRate = ui16Rate;
    return 1;
}

int CKWave::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteF32(m_fDuration);
    a_pStream->WriteU16(m_ui16SampleRate);
    return 1;
}
