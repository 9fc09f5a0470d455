/*
 * Loads a star shape and throws one entry's bonuses along its arms. Distribute draws a count,
 * walks the bonuses from the highest index down while an error term picks the arm, and hands each
 * landing point to the base class's Emit. The landing height is that of the centre.
 */
#include "gameplay/bonus/CKBonusConfigTypeStar.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKBonusConfigTypeStar);

int CKBonusConfigTypeStar::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint32_t ui32Word = a_pStream->ReadU32();
    const float fSpeed = a_pStream->ReadF32();
    const float fNear = a_pStream->ReadF32();
    const float fFar = a_pStream->ReadF32();
    const uint8_t ui8Arms = a_pStream->ReadU8();
    const float fSpread = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "bonus star", "short read");
    // Distribute divides the full turn by the arm count, so zero is refused before any field
    // changes.
    if (ui8Arms == 0) return RefuseRecord(a_pStream, "bonus star", "a star without arms");
    m_ui32Word = ui32Word;
    m_fVerticalSpeed = fSpeed;
    m_fNear = fNear;
    m_fFar = fFar;
    m_ui8ArmCount = ui8Arms;
    m_fSpread = fSpread;
    return 1;
}

void CKBonusConfigTypeStar::Distribute(const CKBonusData::Entry* a_pEntry, const CVector3* a_pBase,
                                       const CVector3* a_pDirection, const CVector3* a_pCentre, bool a_bImmediate,
                                       bool a_bRandomPlacement) {
    const int32_t n = CKBonusData::DrawCount(*a_pEntry);
    const int32_t m = m_ui8ArmCount;
    if (n <= 0 || m <= 0) return;
    const float fAngleStep = 6.2831855f / static_cast<float>(m);
    const float fHeading = a_pDirection->GetAngleAroundY();
    // An error term shares the bonuses out: each arm gets n / m rounded down or up, the
    // first bonuses going to the arm of the highest index.
    int32_t i32Arm = m, i32ArmStart = n, i32Threshold = m * n;
    for (int32_t e = n - 1; e >= 0; --e) {
        // With 7 bonuses and 3 arms the threshold runs 21, 14, 7, 0: arm 2 takes e = 6 and 5, arm
        // 1 takes 4 and 3, arm 0 takes 2 to 0. With fewer bonuses than arms, the lowest arms stay
        // empty.
        if (m * e < i32Threshold) {
            --i32Arm;
            i32ArmStart = e;
            i32Threshold -= n;
        }
        const float fAngle = fHeading - 1.5707964f + static_cast<float>(i32Arm) * fAngleStep;
        CVector3 d{-std::sin(fAngle), 0.0f, std::cos(fAngle)};
        Vector3Normalize(&d);
        const CVector3 side{d.z, 0.0f, -d.x};
        // Without random placement, far minus near is the spacing along the arm: near 2 and far 3
        // give 2, 3, 4 and so on.
        const float fDist = a_bRandomPlacement
                                ? m_fNear + static_cast<float>(CKRandom15::Next()) * (1.0f / 32767.0f) * (m_fFar - m_fNear)
                                : m_fNear + static_cast<float>(i32ArmStart - e) * (m_fFar - m_fNear);
        // The random factor runs from 1 down to -1, so a spread of 4 shifts a bonus by at most 2
        // to either side.
        const float fScatter = (1.0f - static_cast<float>(CKRandom15::Next()) * (2.0f / 32767.0f)) * m_fSpread * 0.5f;
        const CVector3 landing{a_pCentre->x + fDist * d.x + fScatter * side.x, a_pCentre->y,
                               a_pCentre->z + fDist * d.z + fScatter * side.z};
        Emit(a_pEntry->m_i32Kind, a_pBase, &landing, m_fVerticalSpeed, a_bImmediate, e == 0);
    }
}
