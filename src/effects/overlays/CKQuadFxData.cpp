/*
 * Stores what a textured quad looks like and reads and writes it as a record. Loading fills locals
 * first and changes the members after the last read succeeded, so a truncated record leaves the
 * earlier values and picture in place.
 */
#include "effects/overlays/CKQuadFxData.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/overlays/OverlayParams.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CKQuadFxData);

// Release nulls the pointer, so an earlier Release does not make this one give the reference back
// twice.
CKQuadFxData::~CKQuadFxData() { Release(); }

int CKQuadFxData::Load(CKStream* a_pStream, int a_iKind) {
    m_pPositionSource = nullptr;
    return CKFxData::Load(a_pStream, a_iKind);
}

void CKQuadFxData::Release() {
    if (m_pTexture) KitTextureDestroy(m_pTexture);
    m_pTexture = nullptr;
}

bool CKQuadFxData::LoadFields(CKStream* a_pStream) {
    KitTexture* pTexture = ReadTextureReference(a_pStream);
    const float fWidth = a_pStream->ReadF32();
    const float fHeight = a_pStream->ReadF32();
    const float fSpinSpeed = a_pStream->ReadF32();
    const int8_t i8SpinDirection = static_cast<int8_t>(a_pStream->ReadU8());
    const uint8_t ui8RandomSize = a_pStream->ReadU8();
    const float fJitter = a_pStream->ReadF32();
    CColor colour;
    a_pStream->ReadExact(&colour, 4);
    if (a_pStream->HasReadError()) {
        // The reference just read belongs to no member yet, so it is given back here.
        if (pTexture) KitTextureDestroy(pTexture);
        RefuseRecord(a_pStream, "quad data", "the record ends inside its fields");
        return false;
    }
    // The old picture goes after the new reference is taken; if both are the same texture, the new
    // reference keeps it alive.
    Release();
    m_pTexture = pTexture;
    m_f32Width = fWidth;
    m_f32Height = fHeight;
    m_f32SpinSpeed = fSpinSpeed;
    m_i8SpinDirection = i8SpinDirection;
    m_bRandomSize = ui8RandomSize;
    m_f32SizeJitter = fJitter;
    m_col = colour;
    return true;
}

void CKQuadFxData::SaveFields(CKStream* a_pStream) {
    // The order and widths must match LoadFields, down to the colour's four raw bytes.
    WriteTextureReference(a_pStream, m_pTexture);
    a_pStream->WriteF32(m_f32Width);
    a_pStream->WriteF32(m_f32Height);
    a_pStream->WriteF32(m_f32SpinSpeed);
    a_pStream->WriteU8(static_cast<uint8_t>(m_i8SpinDirection));
    a_pStream->WriteU8(m_bRandomSize);
    a_pStream->WriteF32(m_f32SizeJitter);
    a_pStream->Write(&m_col, 4);
}
