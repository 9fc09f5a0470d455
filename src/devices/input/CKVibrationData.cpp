#include "devices/input/CKVibrationData.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKVibrationData);

CKVibrationData::CKVibrationData()
    : m_pOwner(nullptr),
      m_ui8Key(0),
      m_ui8Player(kEveryPlayer),
      m_ui8Motor(0),
      m_ui8Strength(0),
      m_ui8Timed(0),
      m_fDuration(0.0f) {}

int CKVibrationData::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU8(m_ui8Motor);
    a_pStream->WriteU8(m_ui8Strength);
    a_pStream->WriteF32(m_fDuration);
    a_pStream->WriteU8(m_ui8Timed);
    return 1;
}

int CKVibrationData::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint8_t ui8Motor = a_pStream->ReadU8();
    const uint8_t ui8Strength = a_pStream->ReadU8();
    const float fDuration = a_pStream->ReadF32();
    const uint8_t ui8Timed = a_pStream->ReadU8();
    // A record cut short keeps the old values rather than half of new ones.
    if (a_pStream->HasReadError()) return 1;
    m_ui8Motor = ui8Motor;
    m_ui8Strength = ui8Strength;
    m_fDuration = fDuration;
    m_ui8Timed = ui8Timed;
    // Who asks is set by the caller before each start.
    m_ui8Player = kEveryPlayer;
    m_ui8Key = 0;
    m_pOwner = nullptr;
    return 1;
}
