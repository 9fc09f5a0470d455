#pragma once
// The registered video: its tiles are textures of the rendering kit, drawn as screen quads
// through the immediate-mode 2D layer under the renderer's saved states; the pixels reach
// the GPU at their first draw on the thread that owns it.
#include "devices/video/CKVideo.h"

class WIN32_CKVideo : public CKVideo {
    K_DECLARE_CLASS(WIN32_CKVideo, CKVideo)
public:
    WIN32_CKVideo() = default;
    ~WIN32_CKVideo() override;

    void Release() override;
    void Draw() override;
    KitRaster* CreateTexture(uint32_t a_ui32Width, uint32_t a_ui32Height, uint32_t a_ui32Depth) override;
    virtual int StartAtFirst() { return Start(1); }
    // One tile as a strip of two triangles at its place on the screen.
    virtual void DrawQuad(KitRaster* a_pRaster, float a_fX, float a_fY, float a_fWidth, float a_fHeight, float a_fU,
                          float a_fV);

    // Quads drawn since the video was made (tests and tools).
    uint32_t GetQuadCount() const { return m_ui32Quads; }

private:
    uint32_t m_ui32Quads = 0;
};
