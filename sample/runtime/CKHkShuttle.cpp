/*
 * Moves a scene node along a straight line as a function of a clock that wraps once a period. Load
 * fills in the line, the period and the ground, ResetToInitial sets the clock back and switches
 * the motion on, and Update advances the clock, derives the travel from it and lets Place write
 * the node's position.
 */
#include "sample/runtime/CKHkShuttle.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "collision/grounds/CCollisionObject.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKHkShuttle);

int CKHkShuttle::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iHook = CKHook::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    float afLine[6];
    // The values are read into locals and reach the members once all of them are checked, so a
    // refused record leaves no half-set line.
    for (float& f : afLine) f = a_pStream->ReadF32();
    const float fPeriod = a_pStream->ReadF32();
    CCollisionObject* pGround = nullptr;
    StreamReadRef(a_pStream, &pGround);
    bool bFinite = std::isfinite(fPeriod);
    for (float f : afLine) bFinite = bFinite && std::isfinite(f);
    if (a_pStream->HasReadError() || !bFinite || fPeriod < kMinPeriod) {
        // Nothing of the record stays.
        m_pNextMember = nullptr;
        m_pNextInGroup = nullptr;
        m_pOwner = nullptr;
        m_pNode = nullptr;
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, "shuttle", "short read, or a ground reference that is not a collision object");
        return RefuseRecord(a_pStream, "shuttle", "a line or a period that is not a finite number, or a period below %g",
                            double(kMinPeriod));
    }
    m_Start = CVector3{afLine[0], afLine[1], afLine[2]};
    m_End = CVector3{afLine[3], afLine[4], afLine[5]};
    m_fPeriod = fPeriod;
    m_pGround = pGround;
    return 1;
}

CVector3 CKHkShuttle::PointAt(float a_fTravel) const {
    return CVector3{m_Start.x + (m_End.x - m_Start.x) * a_fTravel, m_Start.y + (m_End.y - m_Start.y) * a_fTravel,
                    m_Start.z + (m_End.z - m_Start.z) * a_fTravel};
}

void CKHkShuttle::Place() {
    CNode* pNode = GetNode();
    // Update and ResetToInitial both come through here, so a missing node or frame is tolerated in
    // one place.
    if (!pNode || !pNode->GetFrame()) return;
    CMatrix* pMatrix = pNode->GetModellingMatrix();
    pMatrix->m_Pos = PointAt(m_fTravel);
    pNode->MarkChanged();
}

void CKHkShuttle::ResetToInitial() {
    m_fClock = 0.0f;
    m_fTravel = 0.0f;
    m_bOn = true;
    Place();
}

void CKHkShuttle::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || !m_bOn) return;
    const float fDelta = a_pFrame->GetDelta(0);
    // A frame time that is not a number, or runs backward, moves nothing.
    if (!std::isfinite(fDelta) || fDelta <= 0.0f) return;
    // The clock stays below the period, which Load keeps at kMinPeriod or more: with a period of
    // 4, 3.9 plus 0.3 wraps to 0.2. At 1 the travel is 0.5, at 2 it is 1 and at 3 it is 0.5 again.
    m_fClock = std::fmod(m_fClock + fDelta, m_fPeriod);
    // Out and back once a period, slow at both ends: half a turn of a cosine each way.
    m_fTravel = 0.5f - 0.5f * std::cos(6.2831855f * m_fClock / m_fPeriod);
    Place();
}
