#include "effects/screen/CKFlashFxData.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/loading/TextureByNameReader.h"
#include "core/objects/CKClassRegistry.h"
#include "core/saving/CKSavingManager.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CKFlashFxData);

namespace {

void ReadPair(CKStream* a_pStream, float a_af[2]) {
    a_af[0] = a_pStream->ReadF32();
    a_af[1] = a_pStream->ReadF32();
}

void WritePair(CKStream* a_pStream, const float a_af[2]) {
    a_pStream->WriteF32(a_af[0]);
    a_pStream->WriteF32(a_af[1]);
}

}  // namespace

CKFlashFxData::CKFlashFxData() { std::memset(&m_Fields, 0, sizeof(m_Fields)); }

void CKFlashFxData::Release() {
    if (m_pTexture) KitTextureDestroy(static_cast<KitTexture*>(m_pTexture));
    m_pTexture = nullptr;
}

bool CKFlashFxData::LoadFields(CKStream* a_pStream) {
    SFields fields;
    std::memset(&fields, 0, sizeof(fields));
    fields.m_f32FadeIn = a_pStream->ReadF32();
    fields.m_f32FadeInSpeed = a_pStream->ReadF32();
    fields.m_f32HoldTime = a_pStream->ReadF32();
    fields.m_f32FadeAway = a_pStream->ReadF32();
    fields.m_f32FadeAwaySpeed = a_pStream->ReadF32();
    ReadPair(a_pStream, fields.m_vStartSize);
    ReadPair(a_pStream, fields.m_vEndSize);
    ReadPair(a_pStream, fields.m_vStartPos);
    ReadPair(a_pStream, fields.m_vEndPos);
    ReadPair(a_pStream, fields.m_vSizeSpeed);
    const uint32_t ui32NameLength = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "flash effect", "short read");
        return false;
    }
    if (ui32NameLength > kMaxTextureName) {
        RefuseRecord(a_pStream, "flash effect", "a texture name of %u characters", ui32NameLength);
        return false;
    }
    if (!a_pStream->CheckCount(ui32NameLength, 1) || !a_pStream->ReadBytes(fields.m_szTexture, ui32NameLength)) {
        RefuseRecord(a_pStream, "flash effect", "the texture name of %u characters is cut off", ui32NameLength);
        return false;
    }
    fields.m_col = a_pStream->ReadU32();
    fields.m_ui8BlendMode = a_pStream->ReadU8();
    fields.m_f32PosSpeed = a_pStream->ReadF32();
    fields.m_f32SpinSpeed = a_pStream->ReadF32();
    fields.m_f32StartAngle = a_pStream->ReadF32();
    fields.m_ui32Reserved = a_pStream->ReadU32();
    fields.m_ui8SpinPhases = a_pStream->ReadU8();
    fields.m_ui8SizePhases = a_pStream->ReadU8();
    fields.m_ui8MovePhases = a_pStream->ReadU8();
    ReadPair(a_pStream, fields.m_vJitter);
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, "flash effect", "short read");
        return false;
    }
    // The texture is looked up only for a level being loaded (a stream with a resolver),
    // as every texture reference is.
    void* pTexture = nullptr;
    if (fields.m_szTexture[0] && a_pStream->GetReferenceResolver())
        if (TextureByNameReader pfnReader = GetTextureByNameReader()) pTexture = pfnReader(fields.m_szTexture);
    Release();
    m_Fields = fields;
    m_pTexture = pTexture;
    return true;
}

void CKFlashFxData::SaveFields(CKStream* a_pStream) {
    const SFields& f = m_Fields;
    a_pStream->WriteF32(f.m_f32FadeIn);
    a_pStream->WriteF32(f.m_f32FadeInSpeed);
    a_pStream->WriteF32(f.m_f32HoldTime);
    a_pStream->WriteF32(f.m_f32FadeAway);
    a_pStream->WriteF32(f.m_f32FadeAwaySpeed);
    WritePair(a_pStream, f.m_vStartSize);
    WritePair(a_pStream, f.m_vEndSize);
    WritePair(a_pStream, f.m_vStartPos);
    WritePair(a_pStream, f.m_vEndPos);
    WritePair(a_pStream, f.m_vSizeSpeed);
    if (CKSavingManager* pWriter = a_pStream->GetReferenceWriter()) {
        pWriter->WriteTextureRef(a_pStream, f.m_szTexture);
    } else {
        const uint16_t ui16Length = static_cast<uint16_t>(std::strlen(f.m_szTexture));
        a_pStream->WriteU16(ui16Length);
        if (ui16Length) a_pStream->Write(f.m_szTexture, ui16Length);
    }
    a_pStream->WriteU32(f.m_col);
    a_pStream->WriteU8(f.m_ui8BlendMode);
    a_pStream->WriteF32(f.m_f32PosSpeed);
    a_pStream->WriteF32(f.m_f32SpinSpeed);
    a_pStream->WriteF32(f.m_f32StartAngle);
    a_pStream->WriteU32(f.m_ui32Reserved);
    a_pStream->WriteU8(f.m_ui8SpinPhases);
    a_pStream->WriteU8(f.m_ui8SizePhases);
    a_pStream->WriteU8(f.m_ui8MovePhases);
    WritePair(a_pStream, f.m_vJitter);
}
