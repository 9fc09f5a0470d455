// What the hero ball shows: its scene node's place, roll and scale, the aura, the trail
// behind a kicked ball and its shadow.
#include <algorithm>
#include <cmath>

#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "effects/scene/CTrailNodeFx.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "platform/kit/particles/KitParticle.h"
#include "puzzles/balls/CKHkHeroBall.h"

void CKHkHeroBall::UpdateTransform(bool a_bForce) {
    if (m_pNode) {
        CMatrix* pMatrix = m_pNode->GetModellingMatrix();
        // At the spawn radius the axes already have their size, so moving the node is enough.
        // Another radius, or a_bForce, rebuilds the axes with their scale.
        if (m_fRadius == m_fSpawnRadius && !a_bForce) {
            MatrixSetPos(pMatrix, &m_vPosition);
        } else {
            CVector3 right = pMatrix->m_Right, up = pMatrix->m_Up, at = pMatrix->m_At;
            float s = m_fRadius, s2 = m_fRadius;
            if (HasFlag(FLAG_FIZZING)) {
                // The fizzing ball points its third axis against the motion. Right is derived from
                // the old up, then up from the new pair, so the three are at right angles again.
                at = CVector3{-m_vDirection.x, -m_vDirection.y, -m_vDirection.z};
                Vector3Cross(&right, &up, &at);
                Vector3Cross(&up, &at, &right);
                // The width shrinks with the time left while the length stays. With 1 of 4 seconds
                // left and an end radius of 2, the ball is about 0.5 across and 2 along. The small
                // addition keeps the axes from becoming zero, which could not be normalized in the
                // next frame.
                s = (m_fFizzDuration > 0.0f ? m_fTimer / m_fFizzDuration : 0.0f) + 0.0001f;
                s *= m_fFuseEndRadius;
                s2 = m_fFuseEndRadius;
            }
            // The axes still carry the last frame's scale. Without this step, ScaleAxes would
            // multiply the sizes from frame to frame.
            Vector3Normalize(&right);
            Vector3Normalize(&up);
            Vector3Normalize(&at);
            MatrixSetRight(pMatrix, &right);
            MatrixSetUp(pMatrix, &up);
            MatrixSetAt(pMatrix, &at);
            MatrixSetPos(pMatrix, &m_vPosition);
            pMatrix->ScaleAxes(s, s, s2);
        }
        m_pNode->MarkChanged();
    }
    if (m_pAuraFx) {
        const float fSize = 2.0f * m_fAuraSizeFactor * m_fRadius;
        m_pAuraFx->SetEmitterSize(fSize, fSize);
        // The spread of the aura particles' start speed follows the ball's.
        if (ParticleStandardEmitter* pStd = m_pAuraFx->GetStandard())
            pStd->m_fInitSpeedVar = std::fmax(m_fSpeed / kTwoPi, 0.01f) * kTwoPi;
    }
    if (m_pTrail && m_pTrail->GetTrail(0) && (m_pTrail->GetTrail(0)->m_ui8TrailFlags & CTrail::kRecording)) UpdateTrail();
}

void CKHkHeroBall::Spin(float a_fDelta) {
    if (!HasFlag(FLAG_ROLLS) || !m_pNode) return;
    if (HasFlag(FLAG_FIZZING)) {
        // The axis is copied because the rotation changes the matrix it comes from. The ball makes
        // one full turn per second about it, and is then lined up with its motion again.
        const CVector3 axis = m_pNode->GetModellingMatrix()->m_At;
        m_pNode->RotateAroundPoint(&m_vPosition, &axis, 360.0f * a_fDelta);
        PointFizzAlongMotion();
        return;
    }
    if (HasFlag(FLAG_ON_GROUND)) {
        Vector3Cross(&m_vSpinAxis, &m_vDirection, &CVector3::YAxis);
        Vector3Normalize(&m_vSpinAxis);
        // Only the level part of the motion rolls the ball. At level speed 4 and radius 0.5 the
        // rate is -8 radians per second, about -7.6 degrees in a sixtieth of a second.
        const float fFlat = std::sqrt(m_vDirection.x * m_vDirection.x + m_vDirection.z * m_vDirection.z);
        m_fSpinRate = m_fRadius > 0.0f ? -fFlat * m_fSpeed / m_fRadius : 0.0f;
    } else {
        // In the air the axis is kept and the spin fades by the same drag factor as the speed.
        m_fSpinRate -= m_fSpinRate * a_fDelta * m_fAirDrag;
    }
    // Motion straight up or down gives no level axis, and there is nothing to turn about.
    if (Vector3LengthSquared(&m_vSpinAxis) == 0.0f) return;
    // The node stands where the ball is before it turns about its centre.
    MatrixSetPos(m_pNode->GetModellingMatrix(), &m_vPosition);
    m_pNode->RotateAroundPoint(&m_vPosition, &m_vSpinAxis, m_fSpinRate * a_fDelta * kRadToDeg);
}

void CKHkHeroBall::SetTrailActive(bool a_bOn) {
    if (!m_pTrail) return;
    if (!a_bOn) {
        // Each ribbon shrinks away over the next frames.
        for (uint32_t t = 0; t < m_pTrail->m_ui32TrailCount; ++t) m_pTrail->StopTrail(m_pTrail->GetTrail(t));
        // The stopping branch must end here: UpdateTrail itself calls this method with false for a
        // slow ball, and going on would call it back.
        return;
    }
    // The endpoints first: starting gathers the whole history on them.
    UpdateTrail();
    for (uint32_t t = 0; t < m_pTrail->m_ui32TrailCount; ++t) m_pTrail->StartTrail(m_pTrail->GetTrail(t));
}

void CKHkHeroBall::UpdateTrail() {
    if (!m_pTrail) return;
    if (!IsKicked() && m_fSpeed <= 2.0f) {
        SetTrailActive(false);
        return;
    }
    // A level vector at right angles to the motion: direction (1, 0, 0) gives (0, 0, 1). Each
    // ribbon's two ends lie on opposite sides of the ball, at a distance of the trail width times
    // the radius.
    CVector3 across{-m_vDirection.z, 0.0f, m_vDirection.x};
    Vector3Normalize(&across);
    const float fHalf = m_fTrailWidth * m_fRadius;
    for (uint32_t t = 0; t < m_pTrail->m_ui32TrailCount; ++t) {
        CTrail* pTrail = m_pTrail->GetTrail(t);
        pTrail->m_vPointA = m_vPosition;
        pTrail->m_vPointB = m_vPosition;
        Vector3AddScaledInPlace(&pTrail->m_vPointA, &across, fHalf);
        Vector3AddScaledInPlace(&pTrail->m_vPointB, &across, -fHalf);
    }
}

void CKHkHeroBall::AddShadow() {
    if (m_bShadowAdded || !m_pShadow || !m_pNode) return;
    CKSrvShadow* pShadows = CKSrvShadow::Get();
    // The flag stays clear if the service is not there yet, so the next ground probe that wants a
    // shadow tries again.
    if (!pShadows) return;
    pShadows->AddCaster(m_pShadow, m_pNode, &m_oShadowCaster);
    m_bShadowAdded = 1;
}

// Undoes AddShadow with the same caster and shadow. The flag makes repeated calls harmless and is
// cleared even when the service has gone.
void CKHkHeroBall::RemoveShadow() {
    if (!m_bShadowAdded) return;
    if (CKSrvShadow* pShadows = CKSrvShadow::Get()) pShadows->RemoveCaster(&m_oShadowCaster, m_pShadow);
    m_bShadowAdded = 0;
}
