#pragma once
// A button prompt: a textured quad that shows the glyph of the player's control for a
// command (or a fixed picture), faces the camera, hangs at its owner's position plus the
// data's offset and sizes itself by the camera distance. It can also lie on the screen
// (screen mode) or follow its point projected onto the screen (projected mode).
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/nodes/CKNodeFx.h"

class CKInputIconFxData;
class CNode;
class CSGBranch;
struct CKGlyphControl;

class CKInputIconNodeFx : public CKNodeFx3d, public CKInputIconNodeInterface {
    K_DECLARE_CLASS(CKInputIconNodeFx, CKNodeFx3d)
public:
    // An analog control shows its two pictures in turn, each for this long (raw time).
    static constexpr float kBlinkPeriod = 0.25f;
    // Low render-flag bits by mode, and the bit every mode sets.
    static constexpr uint32_t kWorldRenderBits = 0x0F;
    static constexpr uint32_t kOverlayRenderBits = 0x11;
    static constexpr uint32_t kOverlayRenderBitsA = 0x14;
    static constexpr uint32_t kOverlayRenderBitsB = 0x12;
    static constexpr uint32_t kRenderBitAlways = 0x20;

    void Start() override;
    void End() override;
    void Suspend() override { Freeze(); }
    void Update(CKTimer* a_pFrame) override;
    void DeactivateIf(int a_iSector) override;

    void SetTransform(const CMatrix* a_pMatrix) override;
    void SetPosition(const CVector3* a_pPosition) override;
    void SetFrozen(bool a_bFrozen) override;
    void SetDeviceCommand(CKObject* a_pDevice, int32_t a_i32Command) override;

    // Sizes and places the quad for the current mode.
    void Place();
    // Render flags for the mode, then the quad under the scene (null: the overlay scene in
    // the overlay modes, the common sector scene in world mode).
    void AttachToScene(CSGBranch* a_pScene);

    // The quad, when the node's scene node is one.
    CNode* GetQuad() const;
    const CKInputIconFxData* GetIconData() const;
    // The quad's size for that camera distance, the control's adjustment applied.
    void ComputeSize(float a_fDistance, float a_afOut[2]) const;
    // The glyph code the last update showed (-1: none).
    int32_t GetShownCode() const { return m_i32ShownCode; }

    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    int32_t m_i32CommandOverride = -1;
    CKObject* m_pDevice = nullptr;
    const CKGlyphControl* m_pControl = nullptr;
    float m_f32BlinkTimer = 0.0f;
    int32_t m_i32BlinkPhase = 0;
    int32_t m_i32PlayerOverride = -1;

private:
    bool IsOverlayMode() const;
    // The far size for a control that asks for it, times the prompt scale for one that scales.
    void AdjustForControl(float a_afSize[2]) const;
    // The glyph code from the device or the command key; false when there is none to show.
    bool FindGlyphCode(int32_t* a_pi32Code);
    // Shows the glyph of the code in the font; false (and no texture) without one.
    bool ShowGlyph(const struct Font2d* a_pFont, int32_t a_i32Code);

    int32_t m_i32ShownCode = -1;
};
