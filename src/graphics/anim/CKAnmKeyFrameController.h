#pragma once
// The leaf of an animation graph: plays one kit key-frame animation on a range of the
// node's bones, its time wrapped into the animation.
#include "graphics/anim/CKAnmController.h"

struct KitAnimation;

class CKAnmKeyFrameController : public CKAnmController {
    K_DECLARE_CLASS(CKAnmKeyFrameController, CKAnmController)
public:
    CKAnmKeyFrameController();

    void Release() override;
    int Load(CKStream* a_pStream, int a_iKind) override;

    bool CapturePose(CKAnmController* a_pChain, CBoneMask* a_pMaskOut) override;
    // Frozen: the captured sphere; else the animation's, from its custom data.
    const float* GetBoundingSphere() override;
    void Reset() override;
    KitAnimInterpolator* Evaluate(CBoneMask* a_pMaskOut, float* a_pfCoverageOut, int a_iMode) override;
    bool UpdateState() override;

    // Plays from a_fStartTime; ends a frozen pose.
    void SetAnimation(const KitAnimation* a_pAnimation, float a_fStartTime);
    // 1.0 without an animation.
    float GetDuration() const;

    float m_fTime;
    float m_fLocalTime;
    const KitAnimation* m_pAnimation;
    const KitAnimation* m_pAppliedAnimation;

private:
    void ClearPlayback();
};

// The controller plays an animation whose time, wrapped into the animation, plus a_fDelta
// reaches its end.
bool AnimChannelReachesEnd(const CKAnmKeyFrameController* a_pChannel, float a_fDelta);
