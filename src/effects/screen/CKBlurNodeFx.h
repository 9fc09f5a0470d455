#pragma once
// The blur node: switches the post-rendering blur on with its data's blur record and, for
// an animated blur, plays the strength curve over the duration. It ends when the curve is
// over, when another blur takes the post-rendering effect, or when it is stopped.
#include "effects/nodes/CKNodeFx.h"

class CKBlurFxData;
class CPostRenderingFx;

class CKBlurNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKBlurNodeFx, CKNodeFx3d)
public:
    // Registers for saving whatever the code.
    int Notify(int a_iCode) override;
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    // Switches the blur off only while it still blurs with this data's record.
    void End() override;

    const CKBlurFxData* GetBlurData() const;
    // Whether the post-rendering effect blurs with this node's record now.
    bool HoldsTheBlur() const;

    float m_f32Elapsed = 0.0f;
};
