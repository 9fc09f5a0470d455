#pragma once
// The radial distortion effect: it holds the running distortion's data and anchor and,
// when the renderable that carries it draws it, advances its time and draws the grid.
#include "graphics/postfx/CPostFx.h"

class CDistortionScreenData;
class CSGMovable;

class CDistortionScreenFx : public CPostFx {
    K_DECLARE_CLASS(CDistortionScreenFx, CPostFx)
public:
    CDistortionScreenFx();

    // Time 0; a record starts the effect, null stops it (the record stays).
    void SetData(CDistortionScreenData* a_pData);
    void Reset();

    int Notify(int a_iCode) override;
    int AfterLoad(int a_iKind) override;
    void Update(CRenderList**, CKTimer*, KitCamera*, int, float) override {}
    void Draw(CKTimer* a_pFrame) override;

    bool IsActive() const { return (m_ui32Flags & kActive) != 0; }

    float m_fElapsed;
    CSGMovable* m_pAnchor;
    CDistortionScreenData* m_pData;
};
