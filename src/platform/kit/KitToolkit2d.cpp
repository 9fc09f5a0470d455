// Placeholder until the real toolkit lands: draws nothing, keeps the transform stack, measures text.
#include "platform/kit/KitToolkit2d.h"

#include "platform/kit/KitFont2d.h"

namespace {
// Stands in while no toolkit is installed. It remembers the camera and the view window; drawing
// and transform calls have no effect.
class NullToolkit final : public Kit2dToolkit {
public:
    // Null is stored as well, which is how Kit2dClose clears the camera; the answer is then false.
    bool SetCamera(KitCamera* a_pCamera) override { m_pCamera = a_pCamera; return a_pCamera != nullptr; }
    KitCamera* GetCamera() override { return m_pCamera; }
    void SetViewWindow(const Kit2dView& a_View) override { m_View = a_View; }
    Kit2dView GetViewWindow() override { return m_View; }
    void SetLayerDepth(float) override {}
    // Push and Pop report success without storing anything, so they need not balance here.
    bool Push() override { return true; }
    bool Pop() override { return true; }
    void SetIdentity() override {}
    void Translate(float, float) override {}
    void Scale(float, float) override {}
    void Rotate(float) override {}
    void Apply(const KitMatrix*) override {}
    // A default KitMatrix, whatever was applied before.
    KitMatrix GetTransform() override { return KitMatrix{}; }
    void SetBlend(EKitBlend, EKitBlend) override {}
    void FillPath(const Path2d*, const Brush2d*, const float*, const float*) override {}
    void StrokePath(const Path2d*, const Brush2d*, const float*, const float*) override {}
    void DrawPolyline(const float*, uint32_t, const uint8_t[4], float) override {}
    void DrawText(const Font2d*, const uint16_t*, uint32_t, float, const Brush2d*, const float*, const float*) override {}

private:
    KitCamera* m_pCamera = nullptr;
    Kit2dView m_View;
};
NullToolkit g_Null;
Kit2dToolkit* g_pInstalled = nullptr;
}  // namespace

// Never null: g_Null answers until an installation and again after Kit2dInstall(nullptr). The
// installed pointer is kept but never deleted here.
Kit2dToolkit* Kit2dGet() { return g_pInstalled ? g_pInstalled : &g_Null; }
void Kit2dInstall(Kit2dToolkit* a_pToolkit) { g_pInstalled = a_pToolkit; }
bool Kit2dOpen(KitCamera* a_pCamera) { return g_Null.SetCamera(a_pCamera); }
void Kit2dClose() { g_Null.SetCamera(nullptr); }
// Being open means that g_Null holds a camera, independent of g_pInstalled.
bool Kit2dIsOpen() { return g_Null.GetCamera() != nullptr; }
void Shape2dRender(const Shape2d*, const float*, const float*) {}
void Graphic2dRender(const Graphic2d*) {}
// Sums at height 1 and scales once at the end. Advances 0.5 and 0.6 with spacing 0.1 at height 20
// give 1.3 x 20 = 26. Spacing follows the last glyph too, and a character without a glyph adds
// nothing.
float Font2dGetStringWidthW(const Font2d* a_pFont, const uint16_t* a_pText, uint32_t a_ui32Length, float a_fHeight) {
    if (!a_pFont || !a_pText) return 0.0f;
    float fWidth = 0.0f;
    for (uint32_t i = 0; i < a_ui32Length; ++i)
        if (const Glyph2d* pGlyph = FontGlyphOf(a_pFont, a_pText[i])) fWidth += pGlyph->m_fAdvance + a_pFont->m_fSpacing;
    return fWidth * a_fHeight;
}
