/*
 * Holds the settings of an input icon and works out its size from a distance. The object owns its
 * texture: loading obtains one, Release destroys it, and both the destructor and a successful
 * reload go through Release. LoadFields and SaveFields must keep the same field order, with the
 * picture and the projected flag last.
 */
#include "effects/icons/CKInputIconFxData.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CKInputIconFxData);

namespace {

constexpr const char* kInputIconDataRecord = "input icon data";

void InputIconReadPair(CKStream* a_pStream, float a_af[2]) {
    a_af[0] = a_pStream->ReadF32();
    a_af[1] = a_pStream->ReadF32();
}

void InputIconWritePair(CKStream* a_pStream, const float a_af[2]) {
    a_pStream->WriteF32(a_af[0]);
    a_pStream->WriteF32(a_af[1]);
}

}  // namespace

// A virtual call inside a destructor resolves to this class's own Release, so the texture is
// destroyed here even if a derived class overrides it.
CKInputIconFxData::~CKInputIconFxData() { Release(); }

void CKInputIconFxData::Release() {
    if (m_pTexture) KitTextureDestroy(m_pTexture);
    // Cleared so that a later Release, such as the destructor's, does not destroy the same texture
    // twice.
    m_pTexture = nullptr;
}

void CKInputIconFxData::SizeAtDistance(float a_fDistance, float a_afOut[2]) const {
    // With equal sizes the distances do not matter, so the result is settled before they are
    // compared or divided.
    const bool bSame = m_vNearSize[0] == m_vFarSize[0] && m_vNearSize[1] == m_vFarSize[1];
    if (bSame || a_fDistance <= m_f32NearDistance) {
        a_afOut[0] = m_vNearSize[0], a_afOut[1] = m_vNearSize[1];
        return;
    }
    if (a_fDistance >= m_f32FarDistance) {
        a_afOut[0] = m_vFarSize[0], a_afOut[1] = m_vFarSize[1];
        return;
    }
    // Here near < d < far, so the span is positive.
    const float fT = (a_fDistance - m_f32NearDistance) / (m_f32FarDistance - m_f32NearDistance);
    // With near 10, far 30 and distance 15, fT is 0.25; a width going from 2 to 1 comes out as
    // 1.75. The two components are blended separately.
    for (int i = 0; i < 2; ++i) a_afOut[i] = m_vNearSize[i] + (m_vFarSize[i] - m_vNearSize[i]) * fT;
}

bool CKInputIconFxData::LoadFields(CKStream* a_pStream) {
    const int32_t i32Font = a_pStream->ReadI32();
    const int32_t i32Command = a_pStream->ReadI32();
    float afNear[2], afFar[2];
    InputIconReadPair(a_pStream, afNear);
    InputIconReadPair(a_pStream, afFar);
    const float fNear = a_pStream->ReadF32();
    const float fFar = a_pStream->ReadF32();
    const float fPush = a_pStream->ReadF32();
    CVector3 offset;
    offset.x = a_pStream->ReadF32();
    offset.y = a_pStream->ReadF32();
    offset.z = a_pStream->ReadF32();
    // Checked before the picture is read, so a refusal here has no texture to clean up.
    if (a_pStream->HasReadError()) {
        RefuseRecord(a_pStream, kInputIconDataRecord, "the record ends inside its fields");
        return false;
    }
    KitTexture* pTexture = ReadTextureReference(a_pStream);
    const uint8_t ui8Projected = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) {
        // No member holds the new texture yet, so it has to be destroyed here or it would leak.
        if (pTexture) KitTextureDestroy(pTexture);
        RefuseRecord(a_pStream, kInputIconDataRecord, "the record ends inside its picture or projected flag");
        return false;
    }
    // The old texture goes only once the whole record has been read, and before m_pTexture is
    // overwritten, since that is the pointer it is destroyed through. A refused record therefore
    // leaves the previous icon complete.
    Release();
    m_i32FontIndex = i32Font;
    m_i32CommandKey = i32Command;
    std::memcpy(m_vNearSize, afNear, sizeof(afNear));
    std::memcpy(m_vFarSize, afFar, sizeof(afFar));
    m_f32NearDistance = fNear;
    m_f32FarDistance = fFar;
    m_f32PushToCamera = fPush;
    m_vOffset = offset;
    m_pTexture = pTexture;
    m_bProjected = ui8Projected;
    return true;
}

void CKInputIconFxData::SaveFields(CKStream* a_pStream) {
    a_pStream->WriteI32(m_i32FontIndex);
    a_pStream->WriteI32(m_i32CommandKey);
    InputIconWritePair(a_pStream, m_vNearSize);
    InputIconWritePair(a_pStream, m_vFarSize);
    a_pStream->WriteF32(m_f32NearDistance);
    a_pStream->WriteF32(m_f32FarDistance);
    a_pStream->WriteF32(m_f32PushToCamera);
    a_pStream->WriteF32(m_vOffset.x);
    a_pStream->WriteF32(m_vOffset.y);
    a_pStream->WriteF32(m_vOffset.z);
    // The picture by name, as its reader looks it up; an empty name is none.
    WriteTextureReference(a_pStream, m_pTexture);
    a_pStream->WriteU8(m_bProjected);
}
