/*
 * Loads the motion values that a pool's bonuses share and turns elapsed time into one matrix for
 * all of them. Load makes the matrix for a kind 0 record, UpdateSharedMatrix rewrites it from the
 * timer, and Release destroys it; until it exists, updates do nothing.
 */
#include "world/CKBonusCpnt.h"

#include <bit>
#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"

K_REGISTER_CLASS(CKBonusCpnt);

namespace {

// Rounding down keeps the result from going negative: -0.25 gives 0.75.
float Frac(float a_f) { return a_f - std::floor(a_f); }

}  // namespace

CKBonusCpnt::~CKBonusCpnt() { Release(); }

void CKBonusCpnt::Release() {
    if (m_pSharedMatrix) CMatrix::Destroy(m_pSharedMatrix);
    // Nulling the pointer lets the destructor call Release again after an explicit call.
    m_pSharedMatrix = nullptr;
}

int CKBonusCpnt::Notify(int a_iCode) {
    CKBonusCpntBase::Notify(a_iCode);
    if (m_pLinked) m_pLinked->Notify(a_iCode);
    return 1;
}

int CKBonusCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind < 0 || a_iKind > 3) return 1;
    if (CKBonusCpntBase::Load(a_pStream, a_iKind) != 1) return kSceneLoadFailed;
    float afValues[13];
    a_pStream->ReadF32s(afValues, 13);
    // Locals hold the values until all reads succeed, so a short read leaves this class's fields
    // unchanged, though the base has stored its own by then.
    CKObject* pLinked = m_pLinked;
    if (a_iKind == 0) {
        StreamReadObjectRef(a_pStream, &pLinked);
    }
    uint32_t aui32Reserved[2];
    aui32Reserved[0] = a_pStream->ReadU32();
    aui32Reserved[1] = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "bonus component", "short read");
    // A repeated load keeps the matrix it already has.
    if (a_iKind == 0 && !m_pSharedMatrix) {
        m_pSharedMatrix = CMatrix::Create();
        if (!m_pSharedMatrix) return RefuseRecord(a_pStream, "bonus component", "no memory for the shared matrix");
    }
    m_fSpinRate = afValues[0];
    m_fHeightOffset = afValues[1];
    m_fBobAmplitude = afValues[2];
    m_fBobFrequency = afValues[3];
    m_fBounceSpeed = afValues[4];
    m_fAttractAcceleration = afValues[5];
    m_fSteering = afValues[6];
    m_fCollectKickSpeed = afValues[7];
    m_fCollectSpinSpeed = afValues[8];
    m_fScale = afValues[9];
    m_fHalfHeight = afValues[10];
    m_fAnimDuration = afValues[11];
    // The flags sit in the block read as floats; the cast takes their bits back without converting
    // the value.
    m_ui32Flags = std::bit_cast<uint32_t>(afValues[12]);
    m_pLinked = pLinked;
    m_aui32Reserved[0] = aui32Reserved[0];
    m_aui32Reserved[1] = aui32Reserved[1];
    return 1;
}

void CKBonusCpnt::UpdateSharedMatrix(CKTimer* a_pFrame) {
    if (!m_pSharedMatrix || !a_pFrame) return;
    const float t = a_pFrame->GetAccumulated();
    CMatrix* pMatrix = m_pSharedMatrix;
    pMatrix->SetIdentity();
    // The angle comes from total time rather than added steps: rate 0.5 at time 3 is 1.5 turns, of
    // which the half turn remains.
    pMatrix->SetRotation(1, kTwoPi * Frac(t * m_fSpinRate));
    if (HasScaleFlag()) {
        Vector3ScaleInPlace(&pMatrix->m_Right, m_fScale);
        Vector3ScaleInPlace(&pMatrix->m_Up, m_fScale);
        Vector3ScaleInPlace(&pMatrix->m_At, m_fScale);
        pMatrix->m_ui32Flags &= ~CMatrix::kTypeMask;
    }
    pMatrix->m_Pos.y = std::sin(kTwoPi * Frac(t * m_fBobFrequency)) * m_fBobAmplitude + m_fHeightOffset;
}
