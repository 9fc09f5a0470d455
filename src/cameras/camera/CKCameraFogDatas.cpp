/*
 * Reads and writes one fixed-size fog record; Load and Save share a field order, so a change to
 * one needs the same change in the other.
 */
#include "cameras/camera/CKCameraFogDatas.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/postfx/FxDataColour.h"

K_REGISTER_CLASS(CKCameraFogDatas);

namespace {

// Bytes go out as r, g, b, a. Two colours of 4 bytes and five floats of 4 bytes make up the
// record's 28.
void WriteFogColour(CKStream* a_pStream, const CColor& a_Colour) {
    a_pStream->WriteU8(a_Colour.r);
    a_pStream->WriteU8(a_Colour.g);
    a_pStream->WriteU8(a_Colour.b);
    a_pStream->WriteU8(a_Colour.a);
}

}  // namespace

// The values wait in locals until the single error check after the last read, so the members
// change together or stay as they were.
int CKCameraFogDatas::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const CColor colour1 = ReadFxColour(a_pStream);
    const float fValue1 = a_pStream->ReadF32();
    const float fValue2 = a_pStream->ReadF32();
    const CColor colour2 = ReadFxColour(a_pStream);
    const float fValue3 = a_pStream->ReadF32();
    const float fValue4 = a_pStream->ReadF32();
    const float fValue5 = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "camera fog data", "the record ends early");
    m_Colour1 = colour1;
    m_fValue1 = fValue1;
    m_fValue2 = fValue2;
    m_Colour2 = colour2;
    m_fValue3 = fValue3;
    m_fValue4 = fValue4;
    m_fValue5 = fValue5;
    return 1;
}

int CKCameraFogDatas::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteFogColour(a_pStream, m_Colour1);
    a_pStream->WriteF32(m_fValue1);
    a_pStream->WriteF32(m_fValue2);
    WriteFogColour(a_pStream, m_Colour2);
    a_pStream->WriteF32(m_fValue3);
    a_pStream->WriteF32(m_fValue4);
    a_pStream->WriteF32(m_fValue5);
    return 1;
}
