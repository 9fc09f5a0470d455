#pragma once
// The rings a wading hero leaves: the node follows the point its owner gives every frame
// and has its particle component fire a ring there at intervals that shrink with the
// speed. The owner keeps it while it wades, then calls EndWave and gives it back.
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/nodes/CKNodeFx.h"

class CKParticlesCpnt;
class CKWaterWaveFxData;

class CKWaterWaveNodeFx : public CKNodeFx3d, public CKWaterWaveNodeInterface {
    K_DECLARE_CLASS(CKWaterWaveNodeFx, CKNodeFx3d)
public:
    // Registers for saving whatever the code; code 0 also reaches the component.
    int Notify(int a_iCode) override;
    using CKNodeFx::Release;
    void Release() override;

    // Wading from the origin, the timer at 0.
    void Start() override;
    void End() override;
    // Ends once the owner said the wading is over; else a ring when the interval at the
    // point's speed is below the time since the last one.
    void Update(CKTimer* a_pFrame) override;

    // For the owner only: the new point, the last one kept to tell the speed.
    void SetPosition(const CVector3* a_pPosition, void* a_pOwner);
    // For the owner only: the wading is over; the node ends at its next update.
    void EndWave(void* a_pOwner) override;
    // What a hero calls: the same, for the hero that reserved the node.
    void SetPoint(const CVector3* a_pPoint, void* a_pHero) override { SetPosition(a_pPoint, a_pHero); }

    const CKWaterWaveFxData* GetWaveData() const;
    // Rings fired since the load (for the tests and the sample's report).
    uint32_t GetRingCount() const { return m_ui32Rings; }

    CKParticlesCpnt* m_pEmitter = nullptr;
    float m_f32Timer = 0.0f;
    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_vPrevPosition{0.0f, 0.0f, 0.0f};

protected:
    // Kind 0: the component, then the initial flag byte.
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;

private:
    uint32_t m_ui32Rings = 0;
};
