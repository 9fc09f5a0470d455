#pragma once
// A shock wave that runs along the ground from a start point to a target point, speeding
// up to a top speed, carrying three particle nodes whose particle sizes follow the
// distance travelled. It stops emitting when it reaches the target or loses the ground,
// and ends when its last particles have died. Its owner gives it the path and the speeds
// (and, when it hits, a collision sphere) through the setters.
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/nodes/CKNodeFx.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

class CKDynBSphereProjectile;
class CKTrailShockWaveFxData;
class CParticlesNodeFx;

class CKTrailShockWaveNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKTrailShockWaveNodeFx, CKNodeFx3d)
public:
    static constexpr uint32_t kEmitters = 3;
    // Byte offsets in the standard emitter block of the two values the data's sets carry
    // after the eight sizes.
    static constexpr uint32_t kStandardValueOffsets[2] = {76, 80};

    CKTrailShockWaveNodeFx();
    // No collision sphere yet.
    int AfterLoad(int a_iKind) override;
    using CKNodeFx::Release;
    void Release() override;

    // Clears Idle and the stop of the last play, and the emitters emit; the travel keeps
    // what the owner set.
    void Start() override;
    // Emission stops and every live particle goes at once.
    void End() override;
    void Update(CKTimer* a_pFrame) override;

    // For the owner only: the wave runs from a_pStart to a_pTarget. Until a path is given
    // after an end, the wave does not move.
    void SetPath(const CVector3* a_pStart, const CVector3* a_pTarget, void* a_pOwner);
    // For the owner only: the top speed, the acceleration (its sign says whether the top
    // speed is an upper or a lower bound) and the speed now.
    void SetSpeeds(float a_fMaxSpeed, float a_fAccel, float a_fSpeed, void* a_pOwner);
    // For the owner only: the collision sphere the wave gives back when it stops.
    void SetCollisionSphere(CKDynBSphereProjectile* a_pSphere, void* a_pOwner);

    // Every emitter stops emitting, the sphere is given back; the wave is done and ends
    // once the particles are gone.
    void StopEmitters();

    const CKTrailShockWaveFxData* GetWaveData() const;
    bool HasPath() const { return m_bPathSet != 0; }

    CParticlesNodeFx* m_apEmitters[kEmitters] = {nullptr, nullptr, nullptr};
    CVector3 m_vTarget{0.0f, 0.0f, 0.0f};
    CVector3 m_vCurrent{0.0f, 0.0f, 0.0f};
    float m_f32MaxSpeed = 0.0f;
    float m_f32Speed = 0.0f;
    float m_f32Accel = 0.0f;
    CVector3 m_vStart{0.0f, 0.0f, 0.0f};
    float m_f32Unused = 0.0f;  // read from the record, used by nothing
    CKDynBSphereProjectile* m_pSphere = nullptr;
    CKCollisionFilter m_Filter;
    CKGroundContact m_Contact;
    uint8_t m_bDone = 0;
    uint8_t m_bPathSet = 0;

protected:
    // Kind 0: the three particle nodes, then the unused value.
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;

private:
    // Moves the point toward the target at the speed, landing on it.
    void Travel(float a_fDelta);
    // Each emitter at the position, its sizes a_fT of the way from its start set to its end set.
    void PlaceEmitters(const CKTrailShockWaveFxData& a_Data, const CVector3& a_Position, float a_fT);
};
