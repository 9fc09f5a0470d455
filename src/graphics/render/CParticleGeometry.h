#pragma once
// A particle atomic: a particle system of the kit's particle plugin (its atomic read with
// the geometry record) or a particle tank made from the record.
#include "graphics/render/CGeometry.h"

struct KitParticleTank;

class CParticleGeometry : public CGeometry {
    K_DECLARE_CLASS(CParticleGeometry, CGeometry)
public:
    // The particle data mask: bits 0-8 per-particle arrays, 9-15 constant values, 16 none.
    static constexpr uint32_t kPerParticleBits = 0x1FF;
    static constexpr uint32_t kTankDataBits = 0x1FFFF;

    CParticleGeometry();

    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    // Particles or additive particles of the row (unless the list is fixed).
    void ChooseRenderList() override;
    void GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) override;
    void Draw(CKTimer* a_pFrame) override;
    const float* PrepareDraw(CNode* a_pNode) override;
    KitGeometry* GetRwGeometry() override;
    // A particle tank needs particles; any other atomic has content.
    bool HasContent() override;

    void UnlockParticles();
    // The local sphere around the particle positions: radius (d + 1) x 1.1 for the largest
    // distance d from the middle of their extent; a zero sphere without particles.
    void UpdateBounds();
    // The tank of a particle-tank atomic, else null.
    KitParticleTank* GetParticleTank() const;
    // True for an atomic of the kit's particle plugin (it carries emitters).
    bool IsParticleSystem() const;

    uint32_t m_ui32ParticleMask;

private:
    // The tank's part of the record; false (refused, nothing kept) on bad data.
    bool LoadTank(CKStream* a_pStream);
    void ApplyBlendToTank(KitParticleTank* a_pTank);
    // The local sphere every particle of the first emitter stays inside, from its settings.
    void SetReachSphere();
};
