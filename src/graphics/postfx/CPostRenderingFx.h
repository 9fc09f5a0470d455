#pragma once
// The post-rendering chain of the main camera: from the reduced copies of the frame it
// draws a radial blur (following the camera's motion, or constant) and a glow, with one
// nested renderable drawn between the two. The blur and HDR effect nodes switch the passes
// with flag bits 8 and 9 and hand it their data records.
#include <cstdint>

#include "graphics/postfx/CPostFx.h"

class CBlurData;
class CHDRData;

class CPostRenderingFx : public CPostFx {
    K_DECLARE_CLASS(CPostRenderingFx, CPostFx)
public:
    static constexpr uint32_t kBlurOn = 0x100;
    static constexpr uint32_t kHDROn = 0x200;
    static constexpr uint32_t kKeepQueued = 0x400;
    static constexpr uint32_t kPostList = 16;
    static constexpr uint32_t kGlowLevel = 3;
    static constexpr float kMinFrameTime = 0.01f;

    CPostRenderingFx();
    ~CPostRenderingFx() override;

    // Kind 0: the renderable's record, the updated and the drawn renderable, the blur level
    // and the HDR level (replaced by 3). A blur level outside the pyramid refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream*, int) override { return 1; }
    int Notify(int a_iCode) override;
    int AfterLoad(int a_iKind) override;
    // Takes the updated renderable back from the renderer: it goes with the level, which
    // need not hold the graphics manager's record (whose release empties that list).
    void Release() override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void Draw(CKTimer* a_pFrame) override;

    // What the latest blur drew with: its strength (the composite's alpha factor), the
    // inset step of its taps and its centre in texture units.
    float GetBlurStrength() const { return m_fBlurStrength; }
    float GetBlurStep() const { return m_fBlurStep; }
    const float* GetBlurCentre() const { return m_afBlurCentre; }

    CRendable* m_pDrawn;
    CRendable* m_pUpdated;
    CBlurData* m_pBlurData;
    uint32_t m_ui32BlurLevel;
    int32_t m_i32BlurTarget;
    float m_afPreviousPosition[3];
    float m_afPreviousDirection[3];
    CHDRData* m_pHDRData;
    uint32_t m_ui32HDRLevel;
    int32_t m_i32HDRTarget;

private:
    // The main camera's position and at vector (none without a main camera).
    static bool MainCameraPose(float a_afPosition[3], float a_afAt[3], float a_afRight[3], float a_afUp[3]);
    void FollowCamera();
    // Steps a and b of the blur: centre, strength and step for this frame.
    void MeasureBlur(const CBlurData& a_Blur, CKTimer* a_pFrame);

    float m_fBlurStrength;
    float m_fBlurStep;
    float m_afBlurCentre[2];
};
