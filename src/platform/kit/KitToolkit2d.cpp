// Placeholder until the real toolkit lands: draws nothing, keeps the transform stack.
#include "platform/kit/KitToolkit2d.h"

namespace {
class NullToolkit final : public Kit2dToolkit {
public:
    bool SetCamera(KitCamera* a_pCamera) override { m_pCamera = a_pCamera; return a_pCamera != nullptr; }
    KitCamera* GetCamera() override { return m_pCamera; }
    void SetViewWindow(const Kit2dView& a_View) override { m_View = a_View; }
    Kit2dView GetViewWindow() override { return m_View; }
    void SetLayerDepth(float) override {}
    bool Push() override { return true; }
    bool Pop() override { return true; }
    void SetIdentity() override {}
    void Translate(float, float) override {}
    void Scale(float, float) override {}
    void Rotate(float) override {}
    void Apply(const KitMatrix*) override {}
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

Kit2dToolkit* Kit2dGet() { return g_pInstalled ? g_pInstalled : &g_Null; }
void Kit2dInstall(Kit2dToolkit* a_pToolkit) { g_pInstalled = a_pToolkit; }
bool Kit2dOpen(KitCamera* a_pCamera) { return g_Null.SetCamera(a_pCamera); }
void Kit2dClose() { g_Null.SetCamera(nullptr); }
bool Kit2dIsOpen() { return g_Null.GetCamera() != nullptr; }
void Shape2dRender(const Shape2d*, const float*, const float*) {}
void Graphic2dRender(const Graphic2d*) {}
float Font2dGetStringWidthW(const Font2d*, const uint16_t*, uint32_t, float) { return 0.0f; }
