#pragma once
// A fire ball: a scene node whose texture scrolls, that fades in (then switches a
// scene-graph light on that travels with it), follows its owner's scene node, turns its up
// axis along the way it flies, and ends itself once its owner has faded it out. Every
// setter acts only for the owner that reserved it.
#include <cstdint>

#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "effects/nodes/CKNodeFx.h"

class CKFireBallFxData;
class CSGLeaf;
class CSGLight;

class CKFireBallNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKFireBallNodeFx, CKNodeFx3d)
public:
    // Flag bits besides Idle and Owned.
    static constexpr uint8_t kFadingIn = kActive;
    static constexpr uint8_t kFadingOut = 0x08;
    static constexpr uint8_t kLightExternal = 0x20;  // from the level: the ball never switches its light on
    static constexpr uint8_t kLightOn = 0x40;        // the light is on and follows the ball
    // The light's enabled bit in its scene node's flag word.
    static constexpr uint32_t kLightEnabled = 0x400;
    static constexpr int kTransparencyMode = 2;

    CKFireBallNodeFx() { m_Turn.SetIdentity(); }

    // With a scene node, its geometries take transparency mode 2; no node is followed.
    int AfterLoad(int a_iKind) override;
    // Registers with the saving manager; the scene node and the light hear the code.
    int Notify(int a_iCode) override;
    // Forgets the light (the level owns it) and the scene node.
    void Release() override;
    using CKNodeFx::Release;

    // Nothing without a scene node or data.
    void Start() override;
    void End() override;
    void Update(CKTimer* a_pFrame) override;
    int SetFxData(CKFxDataInterface* a_pData) override;

    void SetFollowNode(CSGLeaf* a_pNode, void* a_pOwner);
    // The ball turns its up axis against the way it flies (the vector reversed).
    void SetDirection(const CVector3* a_pDirection, void* a_pOwner);
    void FadeOut(void* a_pOwner);

    const CKFireBallFxData* GetBallData() const { return m_pBallData; }
    bool Has(uint8_t a_ui8Flag) const { return (m_ui8Flags & a_ui8Flag) != 0; }

    const CKFireBallFxData* m_pBallData = nullptr;  // m_pFxData as fire-ball data
    CSGLeaf* m_pFollowNode = nullptr;
    CVector3 m_vDirection{0.0f, 0.0f, 0.0f};  // zero: none
    CSGLight* m_pLight = nullptr;
    int32_t m_i32Extra = 0;
    uint8_t m_ui8Alpha = 0;
    // The opacity as it moves (a slow fade adds less than one a frame), and the ball's
    // turn without its scale.
    float m_fAlpha = 0.0f;
    CMatrix m_Turn;

protected:
    // Kind 0: the light's reference (a scene-graph light or none), the level's 32-bit
    // value, the flag byte.
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;

private:
    void SwitchLight(bool a_bOn);
    void ScrollTexture(float a_fStep);
    // The turn from the direction or the followed node, the place, the scale.
    void Place();
};
