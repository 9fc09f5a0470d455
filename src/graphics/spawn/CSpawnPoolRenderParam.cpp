/*
 * Turns a squared distance into an opacity byte. Load reads the two limits, AfterLoad derives the
 * factor from them, and FadeAlpha uses all three, so AfterLoad must follow each change of the
 * limits.
 */
#include "graphics/spawn/CSpawnPoolRenderParam.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CSpawnPoolRenderParam);

CSpawnPoolRenderParam::CSpawnPoolRenderParam() : m_fNearSq(0.0f), m_fFarSq(0.0f), m_fFadeFactor(0.0f) {}

int CSpawnPoolRenderParam::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CSpawnPoolRenderParam::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteF32(m_fNearSq);
    a_pStream->WriteF32(m_fFarSq);
    return 1;
}

int CSpawnPoolRenderParam::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const float fNear = a_pStream->ReadF32();
    const float fFar = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "spawn render parameters", "short read");
    m_fNearSq = fNear;
    m_fFarSq = fFar;
    return 1;
}

int CSpawnPoolRenderParam::AfterLoad(int) {
    const float fRange = m_fFarSq - m_fNearSq;
    // Equal limits give factor 0, and FadeAlpha then returns 255 at every distance.
    m_fFadeFactor = fRange != 0.0f ? 1.0f / fRange : 0.0f;
    return 1;
}

uint8_t CSpawnPoolRenderParam::FadeAlpha(float a_fDistanceSq) const {
    if (a_fDistanceSq <= m_fNearSq) return 255;
    // With limits 100 and 400 the factor is 1/300; at 250 half the range is used up, giving 127.5,
    // cut to 127.
    const float fAlpha = (1.0f - (a_fDistanceSq - m_fNearSq) * m_fFadeFactor) * 255.0f;
    // Data with far below near (or not a number) must not reach the byte unbounded.
    if (!(fAlpha > 0.0f)) return 0;
    return fAlpha >= 255.0f ? 255 : static_cast<uint8_t>(fAlpha);
}
