#pragma once
// A water splash: two scene nodes (a ring and a column, say) placed at the splash point
// and animated over the data's duration by its curves (width, each node's height, alpha),
// and two particle components that each fire one burst there. Its owner borrows it
// reserved, calls Splash and gives it back at once: the splash finishes by itself.
#include <cstdint>

#include "effects/nodes/CKNodeFx.h"

class CKParticlesCpnt;
class CKWaterSplashFxData;
class CNode;
struct CVector3;

class CKWaterSplashNodeFx : public CKNodeFx3d, public CKWaterSplashNodeInterface {
    K_DECLARE_CLASS(CKWaterSplashNodeFx, CKNodeFx3d)
public:
    // Registers for saving whatever the code; code 0 also reaches both components.
    int Notify(int a_iCode) override;
    // Both splash nodes rest frozen until a splash.
    int AfterLoad(int a_iKind) override;
    using CKNodeFx::Release;
    void Release() override;

    void Start() override;
    void End() override;
    // While it animates: the curves at the elapsed time, until the duration is reached.
    void Update(CKTimer* a_pFrame) override;

    // For the owner only: starts the splash at the point (both nodes shown there, a burst
    // of each component that has a particle node).
    void Splash(const CVector3* a_pPosition, void* a_pOwner);
    // What a hero calls: the splash at the point, for the hero that reserved the node.
    void StartAt(const CVector3* a_pPoint, void* a_pHero) override { Splash(a_pPoint, a_pHero); }

    const CKWaterSplashFxData* GetSplashData() const;
    // The first splash node (the effect node's own) as a drawn node, or null.
    CNode* GetSplashNodeA() const;

    CNode* m_pSplashNodeB = nullptr;
    CKParticlesCpnt* m_pEmitterA = nullptr;
    CKParticlesCpnt* m_pEmitterB = nullptr;
    float m_f32Elapsed = 0.0f;

protected:
    // Kind 0: the second node, the initial flag byte, the two components.
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;

private:
    // Both nodes scaled (w, h, w) about their places, every geometry at the alpha.
    void ApplyLook(float a_fWidth, float a_fHeightA, float a_fHeightB, uint8_t a_ui8Alpha);
};
