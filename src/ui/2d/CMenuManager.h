#pragma once
// A scene of the interface that is drawn only while enabled, and an overlay that the 2D
// manager draws at the very end of the frame, over everything else (the message box).
#include <cstdint>

#include "core/objects/CKObject.h"
#include "ui/UiClassIds.h"

class CKTimer;
class CScene2d;

class CMenuManager : public CKObject {
    K_DECLARE_CLASS(CMenuManager, CKObject)
public:
    CMenuManager();

    // Scene, overlay and enable byte, every load kind.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Any code but 4, 5 and 6 registers it and goes on to the scene and the overlay.
    int Notify(int a_iCode) override;
    void Release() override;

    // Draws the scene when enabled; false when not.
    bool DrawScene(CKTimer* a_pFrame);
    // The overlay draws itself: the message box's render pass, or a renderable's draw.
    void DrawOverlay(CKTimer* a_pFrame);

    CScene2d* m_pScene = nullptr;
    CKObject* m_pOverlay = nullptr;
    uint8_t m_bEnabled = 0;
};
