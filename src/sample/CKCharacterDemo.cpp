/*
 * Moves an animated character round a circle while cycling through its phases. Bind has to accept
 * a node first, as Update does nothing without one. Each update then advances the phase clock, the
 * animation time and the angle, and Place turns the angle into the node's matrix.
 */
#include "sample/CKCharacterDemo.h"

#include <cmath>
#include <initializer_list>

#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"
#include "graphics/scene/CAnimatedNode.h"

void CKCharacterDemo::Bind(CAnimatedNode* a_pNode, const KitAnimation* a_pWalk, const KitAnimation* a_pWave) {
    // All or nothing: one missing part clears all three pointers, so the later code tests m_pNode
    // alone.
    const bool bReady = a_pNode && a_pWalk && a_pWave && a_pNode->GetMode() == CAnimatedNode::MODE_PLAYER;
    m_pNode = bReady ? a_pNode : nullptr;
    m_pWalk = bReady ? a_pWalk : nullptr;
    m_pWave = bReady ? a_pWave : nullptr;
    Reset();
}

void CKCharacterDemo::Reset() {
    m_fAngle = 0.0f;
    m_fPhaseClock = 0.0f;
    m_ePhase = PHASE_WALK;
    if (!m_pNode) return;
    m_pNode->SetAnimation(m_pWalk, 0.0f);
    Place();
}

void CKCharacterDemo::Enter(EPhase a_ePhase) {
    m_ePhase = a_ePhase;
    m_fPhaseClock = 0.0f;
    switch (a_ePhase) {
        case PHASE_WALK: m_pNode->PlayAnimation(m_pWalk, 2, kFadeSeconds, 0.0f); break;
        case PHASE_WAVE: m_pNode->PlayAnimation(m_pWave, 2, kFadeSeconds, 0.0f); break;
        case PHASE_WALK_WAVING:
            m_pNode->PlayBlend(m_pWalk, m_pWave, 0.0f, m_pNode->GetLocalAnimationTime(), kWaveWeight);
            break;
        default: break;
    }
}

void CKCharacterDemo::Update(float a_fDelta) {
    // Written as a negated comparison so that a NaN is refused along with zero and negative steps.
    if (!m_pNode || !(a_fDelta > 0.0f)) return;
    m_fPhaseClock += a_fDelta;
    // Enter zeroes the clock, so time past the end is dropped and one update changes phase at most
    // once.
    if (m_fPhaseClock >= kPhaseSeconds[m_ePhase]) Enter(EPhase((m_ePhase + 1) % PHASE_COUNT));
    // The node names no stored animation, so its time runs only as it is told: the
    // animation playing (the player runs the one it fades from), or both blended ones.
    CKBlenderController* pBlender = m_pNode->GetPlayer().m_pBlender;
    if (m_ePhase == PHASE_WALK_WAVING && pBlender) {
        for (CKAnmController* pSource : {pBlender->m_pSourceA, pBlender->m_pSourceB})
            if (CKAnmKeyFrameController* pKeyFrame = CAnimationPlayer::AsKeyFrame(pSource))
                pKeyFrame->m_fTime += a_fDelta;
    } else {
        m_pNode->AdvanceAnimationTime(a_fDelta);
    }
    // The angle stands still while waving on the spot; fmod keeps it below a full turn.
    if (m_ePhase != PHASE_WAVE) m_fAngle = std::fmod(m_fAngle + a_fDelta * kWalkSpeed / kCircleRadius, kTwoPi);
    Place();
}

// On the circle, facing along it (counter-clockwise seen from above).
void CKCharacterDemo::Place() {
    const float s = std::sin(m_fAngle), c = std::cos(m_fAngle);
    CMatrix matrix;
    matrix.SetIdentity();
    matrix.m_Pos = CVector3{kCircleCentre[0] + kCircleRadius * c, 0.0f, kCircleCentre[1] + kCircleRadius * s};
    // The derivative of the position by angle: at angle 0 the character is at +x, faces (0, 0, 1)
    // and has (1, 0, 0) as its right.
    const CVector3 at{-s, 0.0f, c};
    matrix.m_At = at;
    matrix.m_Right = CVector3{at.z, 0.0f, -at.x};
    matrix.m_ui32Flags = CMatrix::kTypeOrthonormal;
    m_pNode->SetMatrix(&matrix);
}
