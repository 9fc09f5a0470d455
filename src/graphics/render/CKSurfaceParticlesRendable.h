#pragma once
// Particles drawn over the surface of a level geometry: attached to the geometry whose
// material carries a surface-particle record, it queues itself with that geometry and
// draws the record's particle tank in the surface's own space, bounded by the surface's
// world sphere and faded with the distance from the camera.
#include <cstdint>

#include "graphics/GraphicsClassIds.h"
#include "graphics/render/CRendable.h"

class CGeometry;
class CParticleGeometry;
struct KitParticleTank;
struct SurfaceParticleRecord;

class CKSurfaceParticlesRendable : public CRendable {
    K_DECLARE_CLASS(CKSurfaceParticlesRendable, CRendable)
public:
    // Fade modes of the record.
    enum EFadeMode : uint32_t { FADE_DISSOLVE = 1, FADE_ALPHA = 2, FADE_ZOOM = 3 };

    CKSurfaceParticlesRendable();

    void Release() override;
    // Hands the object to the saving manager; answers 1.
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Takes the surface record from the surface geometry's material.
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void Draw(CKTimer* a_pFrame) override;

    // The fades at a depth, with near a_fNear and far a_fFar: the alpha-test reference of the
    // dissolve, the alpha factor (0-255) of the alpha fade, the texture window (a, a, b, b)
    // of the zoom.
    static uint8_t DissolveReference(float a_fDepth, float a_fNear, float a_fFar);
    static uint8_t AlphaFactor(float a_fDepth, float a_fNear, float a_fFar);
    static void ZoomWindow(float a_fDepth, float a_fNear, float a_fFar, float a_afWindow[4]);
    // The tank's colour routine while it serves a surface: each particle's colour times the
    // tank's own colour, packed, on the four corners of its quad.
    static void ParticleColours(uint8_t* a_pOut, uint32_t a_ui32Stride, uint32_t a_ui32Count, KitParticleTank* a_pTank);
    // Puts ParticleColours on the record's particle tank, when it has one.
    static void InstallColourRoutine(const SurfaceParticleRecord* a_pRecord);
    // The record's particle geometry when it carries a particle tank, else null.
    static CParticleGeometry* TankGeometry(const SurfaceParticleRecord* a_pRecord);

    SurfaceParticleRecord* m_pSurface;  // the material's, set by AfterLoad
    CGeometry* m_pSurfaceGeometry;
    uint8_t m_aui8Colour[4];  // the colour word as stored
};
