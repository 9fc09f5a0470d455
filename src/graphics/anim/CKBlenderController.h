#pragma once
// An inner node of an animation graph: mixes the poses of two child controllers by one
// weight (0 shows A only, 1 shows B only), collapsing to a plain copy or to a source's own
// pose whenever the mix is all but one-sided.
#include "graphics/anim/CKAnmController.h"

class CKBlenderController : public CKAnmController {
    K_DECLARE_CLASS(CKBlenderController, CKAnmController)
public:
    // Source graphs deeper than this are taken as a loop.
    static constexpr uint32_t kMaxDepth = 32;

    CKBlenderController();

    void Release() override;
    // Registers, then passes the code on to both sources.
    int Notify(int a_iCode) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The interpolator, and a source graph that leads back to the blender cut.
    int AfterLoad(int a_iKind) override;

    const float* GetBoundingSphere() override;
    void Reset() override;
    KitAnimInterpolator* Evaluate(CBoneMask* a_pMaskOut, float* a_pfCoverageOut, int a_iMode) override;
    bool UpdateState() override;
    CKAnmController* GetEvaluated() override;

    // Whether each source takes part in this frame's pose (their states refreshed first).
    bool IncludesA();
    bool IncludesB();

    CKAnmController* m_pSourceA;
    CKAnmController* m_pSourceB;
    float m_fWeight;

private:
    bool m_bNotifying;
};
