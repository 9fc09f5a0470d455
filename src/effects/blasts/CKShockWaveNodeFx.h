#pragma once
// A shock wave: a textured ring or dome (the node's scene node) whose radius, height and
// opacity follow the data's curves over its life, whose texture scrolls, and which faces
// a normal it is given or the camera. With an instigator it carries a collision sphere
// that grows toward the data's maximum radius. Its owner borrows it reserved, places it,
// triggers it and gives it back at once: the wave ends by itself.
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/nodes/CKNodeFx.h"

class CGeometry;
class CKDynBSphereProjectile;
class CKShockWaveFxData;

class CKShockWaveNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKShockWaveNodeFx, CKNodeFx3d)
public:
    // Registers for saving whatever the code, then the code goes to the scene node.
    int Notify(int a_iCode) override;
    // The wave's geometry draws in its own fixed render list.
    int AfterLoad(int a_iKind) override;
    using CKNodeFx::Release;
    void Release() override;

    // Ready, not yet shown nor hurting: no instigator, no normal.
    void Start() override;
    // Hidden; the sphere goes back to the pool.
    void End() override;
    // While triggered: until the data's duration has passed.
    void Update(CKTimer* a_pFrame) override;

    // For the owner only: the scene node's place.
    void SetPosition(const CVector3* a_pPosition, void* a_pOwner);
    // For the owner only: the way the wave faces, with a random roll about it; exactly
    // (0, 1, 0) is upright.
    void SetOrientation(const CVector3* a_pNormal, void* a_pOwner);
    void SetInstigator(CKObject* a_pInstigator, void* a_pOwner);
    void SetHitKind(uint8_t a_ui8Kind, void* a_pOwner);
    void SetHitFlags(uint16_t a_ui16Flags, void* a_pOwner);
    // For the owner only: the wave shows and grows (and hurts, with an instigator).
    void Trigger(void* a_pOwner);

    const CKShockWaveFxData* GetWaveData() const;
    // The renderable that draws the wave, or null.
    CGeometry* GetWaveGeometry() const;

    float m_fElapsed = 0.0f;
    CKDynBSphereProjectile* m_pSphere = nullptr;
    CKObject* m_pInstigator = nullptr;
    uint8_t m_ui8HitKind = 0;
    uint16_t m_ui16HitFlags = 0;
    float m_fRadius = 0.0f;
    CVector3 m_vNormal{0.0f, 0.0f, 0.0f};  // zero: upright
    CVector3 m_vRollAxis{0.0f, 0.0f, 0.0f};
    float m_fRoll = 0.0f;  // -1 to 1

private:
    void Orient(const CKShockWaveFxData& a_Data);
    void ScrollTexture(const CKShockWaveFxData& a_Data, float a_fStep);
    void GiveSphereBack();
};
