#pragma once
// A sky layer of drifting clouds around the camera: each cloud a cluster of textured
// particles that enters on one side of a square, drifts with the wind, fades out on the
// other side and comes back. The weather centre sets its look at once or blends it.
#include <cstdint>

#include "effects/scene/CNodeFx.h"
#include "effects/sky/CCloudsParams.h"

class CGeometry;
struct KitParticleTank;

struct CCloudParticle {
    float m_afOffset[3];  // -1..1, times the cloud's spreads
    float m_fSizeFactor;  // -1..1, times the size spread
    float m_fU, m_fV;     // 0 or 0.5: a quarter of a 2 x 2 atlas
};

struct CCloud {
    static constexpr uint32_t kMaxParticles = 10;
    float m_afCentre[3];  // in the wind's frame, relative to the camera
    float m_fOpacity;
    uint32_t m_ui32ParticleCount;  // 1..10
    CCloudParticle m_aParticles[kMaxParticles];
};

class CCloudsNodeFx : public CNodeFx {
    K_DECLARE_CLASS(CCloudsNodeFx, CNodeFx)
public:
    static constexpr uint32_t kMaxClouds = CCloudsParams::kMaxClouds;
    static constexpr uint8_t kLayerOn = 0x1;
    // The arrays the tank must have: positions, colours, sizes and texture corners.
    static constexpr uint32_t kTankArrays = 0x1 | 0x2 | 0x4 | 0x80;
    // Never culled: the sphere the layer's atomic gets once loaded.
    static constexpr float kSphereRadius = 1e10f;

    CCloudsNodeFx();

    // The scene node's record, the fog byte, then (kind 0) the range, the fade rate, the
    // level's cloud set and the particle geometry. A record whose range or fade rate is not
    // above 0, whose set is past the slots or whose geometry is no particle geometry is
    // refused with the loading error, and the layer keeps what it had.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: everything Load reads after the scene node's record, in the same order.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // The tank of the geometry; without one that holds the arrays the layer draws nothing.
    int AfterLoad(int a_iKind) override;
    void Release() override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;

    // On: the level's set in use at once, every cloud placed at random fully opaque, the node
    // unfrozen. Off: the node frozen.
    void Enable(bool a_bOn);
    bool IsEnabled() const { return (m_ui8CloudFlags & kLayerOn) != 0; }
    // The set becomes the level's and the current one at once; a set past the slots is
    // ignored.
    void SetParameters(const CCloudsParams& a_Params);
    // Eased blend towards the set over the time (at least 0.01 s); a blend that was running
    // starts again from where its complement stands.
    void BlendTo(const CCloudsParams& a_Params, float a_fTime);

    // Slot a_ui32Index at the entering edge or anywhere, opaque or transparent; past the
    // slots nothing.
    void SpawnCloud(uint32_t a_ui32Index, bool a_bAtEdge, bool a_bVisible);
    KitParticleTank* GetTank() const { return m_pTank; }

    CGeometry* m_pGeometry;
    CCloud m_aClouds[kMaxClouds];
    CCloudsParams m_Current;
    CCloudsParams m_Target;
    CCloudsParams m_BlendTo;
    float m_fRange;
    float m_fFadeRate;
    uint32_t m_ui32TargetCount;
    uint32_t m_ui32ActiveCount;
    float m_fBlendProgress;
    float m_fBlendRate;
    uint8_t m_ui8CloudFlags;

private:
    void StepBlend(float a_fDt);
    void FollowCount();
    void Drift(float a_fDt);
    void WriteTank();

    KitParticleTank* m_pTank;
};
