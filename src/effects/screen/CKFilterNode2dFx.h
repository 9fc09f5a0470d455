#pragma once
// The screen filter's node: a billboard over the whole screen whose colour moves from the
// data's start colour to its end colour, and which can be faded out by its owner.
#include <cstdint>

#include "effects/nodes/CKNodeFx.h"
#include "effects/screen/CKColourBlendState.h"

class CKBillboard2dInterface;
class CKFilterFxData;

class CKFilterNode2dFx : public CKNodeFx2d {
    K_DECLARE_CLASS(CKFilterNode2dFx, CKNodeFx2d)
public:
    // Reserves itself for the key it was given, lays the layer over the screen in the
    // start colour and shows it.
    void Start() override;
    // Drops the reservation, takes the layer's texture away and hides it.
    void End() override;
    void Update(CKTimer* a_pFrame) override;

    // For the owner only: the layer's alpha falls to 0 over a_fSeconds and then it ends; a
    // time that is not above 0 ends it at once.
    void FadeAway(float a_fSeconds, void* a_pOwner);

    const CKFilterFxData* GetFilterData() const;
    CKBillboard2dInterface* GetBillboard() const;

    // Target (the end colour), current colour, rate and exact channels.
    CKColourBlendState m_ColourState;
    float m_f32FadeTimer = 0.0f;
    float m_f32AlphaRate = 0.0f;  // alpha units per second while fading away

protected:
    // Only a billboard (or none).
    bool AcceptsNode(const CKObject* a_pNode) const override;
};
