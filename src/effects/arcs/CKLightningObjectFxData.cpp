/*
 * Loads and saves the bolt's level settings. The points, the spread and the owner's flag bits are
 * not in the record. Values go to locals first, so a refused record changes no member.
 */
#include "effects/arcs/CKLightningObjectFxData.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/postfx/FxDataColour.h"

K_REGISTER_CLASS(CKLightningObjectFxData);

bool CKLightningObjectFxData::LoadFields(CKStream* a_pStream) {
    const float fDuration = a_pStream->ReadF32();
    const float fWidth = a_pStream->ReadF32();
    const float fLength = a_pStream->ReadF32();
    const uint8_t ui8RandomPhase = a_pStream->ReadU8();
    const float fAnimSpeed = a_pStream->ReadF32();
    const CColor colour = ReadFxColour(a_pStream);
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "lightning effect", "the record ends inside its fields");
        return false;
    }
    if (!std::isfinite(fDuration) || !std::isfinite(fWidth) || !std::isfinite(fLength) || !std::isfinite(fAnimSpeed)) {
        RefuseRecord(a_pStream, "lightning effect", "a value that is no number");
        return false;
    }
    m_fDuration = fDuration;
    m_fWidth = fWidth;
    m_fLength = fLength;
    // A byte other than 0 sets the random-phase bit, and the other bits stay: flags of 0x06 become
    // 0x07 with a byte of 1 and remain 0x06 with a byte of 0.
    m_ui8DataFlags = uint8_t((m_ui8DataFlags & ~kFlagRandomPhase) | (ui8RandomPhase ? kFlagRandomPhase : 0));
    m_fAnimSpeed = fAnimSpeed;
    m_cColour = colour;
    return true;
}

void CKLightningObjectFxData::SaveFields(CKStream* a_pStream) {
    a_pStream->WriteF32(m_fDuration);
    a_pStream->WriteF32(m_fWidth);
    a_pStream->WriteF32(m_fLength);
    // Masked so that the bits an owner set at run time do not reach the record.
    a_pStream->WriteU8(m_ui8DataFlags & kFlagRandomPhase);
    a_pStream->WriteF32(m_fAnimSpeed);
    a_pStream->WriteU8(m_cColour.r);
    a_pStream->WriteU8(m_cColour.g);
    a_pStream->WriteU8(m_cColour.b);
    a_pStream->WriteU8(m_cColour.a);
}
