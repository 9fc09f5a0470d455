#pragma once
// The lens flare: a row of textured sprites laid along the line from a light's screen
// position through the screen centre, tinted by where the light stands on the screen.
// It projects the light and queues itself in the post pass while the light is in view.
#include "graphics/postfx/CPostFx.h"

class CLensFlareData;

class CLensFlareFx : public CPostFx {
    K_DECLARE_CLASS(CLensFlareFx, CPostFx)
public:
    static constexpr uint32_t kPostList = 16;
    static constexpr float kLightRadius = 0.1f;

    CLensFlareFx();

    void SetActive(uint8_t a_bActive);
    bool IsActive() const { return (m_ui32Flags & kActive) != 0; }

    int AfterLoad(int a_iKind) override;
    int Save(CKStream*, int) override { return 1; }
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void Draw(CKTimer* a_pFrame) override;

    CLensFlareData* m_pData;
    float m_afScreen[2];  // pixels, written by Update
    float m_afWorld[3];
};
