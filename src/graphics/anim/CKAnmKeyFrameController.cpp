/*
 * Plays one animation by wrapping a running time into it and stepping the interpolator by the
 * difference from where it stands. SetAnimation only records the animation and the time; the next
 * Evaluate that produces a pose hands them to the interpolator. While the controller is frozen,
 * Evaluate leaves time and animation alone and answers with the captured pose.
 */
#include "graphics/anim/CKAnmKeyFrameController.h"

#include <cmath>
#include <cstring>

#include "core/objects/CKClassRegistry.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/anim/KitInterpolator.h"

K_REGISTER_CLASS(CKAnmKeyFrameController);

CKAnmKeyFrameController::CKAnmKeyFrameController()
    : m_fTime(0.0f), m_fLocalTime(0.0f), m_pAnimation(nullptr), m_pAppliedAnimation(nullptr) {}

// The interpolator is not touched, so a caller that must also part it from its animation does so
// itself, as Reset does through the base class.
void CKAnmKeyFrameController::ClearPlayback() {
    m_fTime = 0.0f;
    m_fLocalTime = 0.0f;
    m_pAnimation = nullptr;
    m_pAppliedAnimation = nullptr;
}

void CKAnmKeyFrameController::Release() {
    CKAnmController::Release();
    ClearPlayback();
}

int CKAnmKeyFrameController::Load(CKStream* a_pStream, int a_iKind) {
    const int iResult = CKAnmController::Load(a_pStream, a_iKind);
    if (iResult == 1) ClearPlayback();
    return iResult;
}

bool CKAnmKeyFrameController::CapturePose(CKAnmController* a_pChain, CBoneMask* a_pMaskOut) {
    if (!CKAnmController::CapturePose(a_pChain, a_pMaskOut)) return false;
    ClearPlayback();
    // The capture overwrote the interpolator's frames while its current animation stayed the same.
    // Without this flag, playing that animation again would look already applied and the frames
    // would not be rebuilt.
    SetFlag(kFlagReapply, true);
    return true;
}

const float* CKAnmKeyFrameController::GetBoundingSphere() {
    if (HasFlag(kFlagFrozen)) return m_afSphere;
    // The sphere is the tail of the custom data, and a smaller block would put the read before its
    // start.
    if (!m_pAnimation || !m_pAnimation->m_pCustomData || m_pAnimation->m_ui32CustomSize < CAnimatedNode::kSphereBytes)
        return nullptr;
    float afStored[4];  // radius, centre
    std::memcpy(afStored, m_pAnimation->m_pCustomData + m_pAnimation->m_ui32CustomSize - CAnimatedNode::kSphereBytes,
                sizeof(afStored));
    m_afSphere[0] = afStored[1];
    m_afSphere[1] = afStored[2];
    m_afSphere[2] = afStored[3];
    m_afSphere[3] = afStored[0];
    return m_afSphere;
}

void CKAnmKeyFrameController::Reset() {
    CKAnmController::Reset();
    ClearPlayback();
}

void CKAnmKeyFrameController::SetAnimation(const KitAnimation* a_pAnimation, float a_fStartTime) {
    m_pAnimation = a_pAnimation;
    m_fTime = a_fStartTime;
    SetFlag(kFlagFrozen, false);
}

float CKAnmKeyFrameController::GetDuration() const { return m_pAnimation ? m_pAnimation->m_fDuration : 1.0f; }

bool CKAnmKeyFrameController::UpdateState() {
    // CapturePose clears the animation, so a frozen controller has to count as active without one.
    const bool bActive = HasFlag(kFlagEnabled) && (m_pAnimation || HasFlag(kFlagFrozen));
    SetFlag(kFlagActive, bActive);
    SetFlag(kFlagDrives, bActive && !HasFlag(kFlagSecondary));
    m_ui16StateStamp = FrameCounter();
    return bActive;
}

KitAnimInterpolator* CKAnmKeyFrameController::Evaluate(CBoneMask* a_pMaskOut, float* a_pfCoverageOut, int a_iMode) {
    m_fCoverage = 1.0f;
    if (a_pfCoverageOut) *a_pfCoverageOut = 1.0f;
    if (HasFlag(kFlagFrozen)) {
        if (a_pMaskOut) *a_pMaskOut = m_PoseMask;
        m_ui16EvalStamp = FrameCounter();
        return m_pInterpolator;
    }
    const float fDuration = GetDuration();
    // A time equal to the duration is kept, so the last pose can show. Past it whole loops are
    // taken off: time 5 in an animation of 2 gives 5 - 2 * 2 = 1.
    if (m_fTime <= fDuration)
        m_fLocalTime = m_fTime;
    else if (fDuration > 0.0f)
        m_fLocalTime = m_fTime - std::trunc(m_fTime / fDuration) * fDuration;
    else
        m_fLocalTime = 0.0f;  // an empty animation has one instant
    m_pAppliedAnimation = m_pAnimation;
    if (a_iMode == 1) return nullptr;
    if (a_pMaskOut) *a_pMaskOut = m_NodeMask;
    m_PoseMask = m_NodeMask;
    if (!m_pInterpolator) return nullptr;
    if (HasFlag(kFlagReapply) || m_pInterpolator->m_pCurrentAnim != m_pAppliedAnimation) {
        // An animation that does not fit the bones is refused by the kit: no pose.
        KitAnimInterpolatorSetCurrentAnim(m_pInterpolator, m_pAppliedAnimation);
        SetFlag(kFlagReapply, false);
    }
    // No stamp is set here, so CapturePose does not take this controller as a source.
    if (!m_pInterpolator->m_pCurrentAnim) return m_pInterpolator;
    // A wrap makes the step negative: going from 1.9 to 0.1 subtracts 1.8. The kit call for going
    // back takes the amount as a positive number.
    const float fDelta = m_fLocalTime - m_pInterpolator->m_fCurrentTime;
    if (fDelta < 0.0f)
        KitAnimInterpolatorSubAnimTime(m_pInterpolator, -fDelta);
    else if (fDelta > 0.0f)
        KitAnimInterpolatorAddAnimTime(m_pInterpolator, fDelta);
    m_ui16EvalStamp = FrameCounter();
    return m_pInterpolator;
}

bool AnimChannelReachesEnd(const CKAnmKeyFrameController* a_pChannel, float a_fDelta) {
    if (!a_pChannel || !a_pChannel->m_pAnimation) return false;
    const float fDuration = a_pChannel->m_pAnimation->m_fDuration;
    // Written as a negation so that a NaN duration is refused along with zero and negative ones.
    if (!(fDuration > 0.0f)) return false;
    // With duration 2, time 3.5 and delta 0.6, the sum is 1.5 + 0.6 = 2.1, so the end is reached.
    // A time of exactly 2 wraps to 0 here, though Evaluate keeps it at the end.
    return std::fmod(a_pChannel->m_fTime, fDuration) + a_fDelta >= fDuration;
}
