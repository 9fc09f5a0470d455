/*
 * Loads a cone shape and throws one entry's bonuses into it. Distribute draws a count, cuts the
 * opening angle into that many slots, and hands one landing point per slot to the base class's
 * Emit. Distances are random even when random placement is off.
 */
#include "gameplay/bonus/CKBonusConfigTypeCone.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKBonusConfigTypeCone);

int CKBonusConfigTypeCone::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint32_t ui32Word = a_pStream->ReadU32();
    const float fSpeed = a_pStream->ReadF32();
    const float fMinimum = a_pStream->ReadF32();
    const float fMaximum = a_pStream->ReadF32();
    const float fAngle = a_pStream->ReadF32();
    // The fields are set only after the whole read succeeded, so a short record leaves the old
    // shape intact.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "bonus cone", "short read");
    m_ui32Word = ui32Word;
    m_fVerticalSpeed = fSpeed;
    m_fMinimum = fMinimum;
    m_fMaximum = fMaximum;
    m_fAngle = fAngle;
    return 1;
}

void CKBonusConfigTypeCone::Distribute(const CKBonusData::Entry* a_pEntry, const CVector3* a_pBase,
                                       const CVector3* a_pDirection, const CVector3* a_pCentre, bool a_bImmediate,
                                       bool a_bRandomPlacement) {
    const int32_t n = CKBonusData::DrawCount(*a_pEntry);
    if (n <= 0) return;
    const float fStep = m_fAngle / static_cast<float>(n);
    const float fHeading = a_pDirection->GetAngleAroundY();
    // Counting down makes e == 0 the last bonus emitted, which is the one Emit gets as last.
    for (int32_t e = n - 1; e >= 0; --e) {
        CVector3 d = *a_pDirection;
        if (m_fAngle != 0.0f) {
            const float fJitter =
                a_bRandomPlacement ? static_cast<float>(CKRandom15::Next()) * (1.0f / 32767.0f) * fStep : 0.0f;
            // With 90 degrees and 3 bonuses the slots start at 15, -15 and -45 degrees from the
            // heading; jitter moves each by up to one 30 degree step.
            const float fAngle =
                fHeading - 1.5707964f + (fJitter + fStep * static_cast<float>(e) - m_fAngle * 0.5f) * 0.01745329f;
            d = {-std::sin(fAngle), 0.0f, std::cos(fAngle)};
            Vector3Normalize(&d);
        }
        const float fDist =
            m_fMinimum + static_cast<float>(CKRandom15::Next()) * (1.0f / 32767.0f) * (m_fMaximum - m_fMinimum);
        const CVector3 landing{a_pCentre->x + fDist * d.x, a_pCentre->y + fDist * d.y, a_pCentre->z + fDist * d.z};
        Emit(a_pEntry->m_i32Kind, a_pBase, &landing, m_fVerticalSpeed, a_bImmediate, e == 0);
    }
}
