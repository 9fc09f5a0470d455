/*
 * Moves a point in a straight line toward its target, one bounded step per update, and streams its
 * state. Read and Write must keep the same field order, since the record carries no tags.
 */
#include "core/math/CKPointChaser.h"

#include "core/io/CKStream.h"
#include "core/runtime/CoreUtilities.h"

const CVector3* CKPointChaser::Update(float a_fFrameTime) {
    if (!VectorsDiffer(&m_vCurrent, &m_vTarget)) return &m_vCurrent;
    CVector3 delta;
    Vector3Subtract(&delta, &m_vTarget, &m_vCurrent);
    const float fStep = a_fFrameTime * m_fSpeed;
    // Squared lengths are enough for the arrival test; the root is needed only to scale a move.
    // For a delta of (3, 4, 0), a step of 6 lands (25 < 36) and a step of 2 scales it by about
    // 0.4.
    const float fLengthSq = Vector3LengthSquared(&delta);
    if (fLengthSq < fStep * fStep) {
        m_vCurrent = m_vTarget;
        return &m_vCurrent;
    }
    // The null-step case falls here too and moves by nothing.
    Vector3AddScaledInPlace(&m_vCurrent, &delta, fStep / FastSqrt(fLengthSq));
    return &m_vCurrent;
}

void CKPointChaser::Read(CKStream* a_pStream) {
    m_vTarget.x = a_pStream->ReadF32();
    m_vTarget.y = a_pStream->ReadF32();
    m_vTarget.z = a_pStream->ReadF32();
    m_vCurrent.x = a_pStream->ReadF32();
    m_vCurrent.y = a_pStream->ReadF32();
    m_vCurrent.z = a_pStream->ReadF32();
    m_fSpeed = a_pStream->ReadF32();
}

void CKPointChaser::Write(CKStream* a_pStream) const {
    a_pStream->WriteF32(m_vTarget.x);
    a_pStream->WriteF32(m_vTarget.y);
    a_pStream->WriteF32(m_vTarget.z);
    a_pStream->WriteF32(m_vCurrent.x);
    a_pStream->WriteF32(m_vCurrent.y);
    a_pStream->WriteF32(m_vCurrent.z);
    a_pStream->WriteF32(m_fSpeed);
}
