#pragma once
// The scene node that owns one particle emitter of the rendering kit: every particle
// effect reaches the kit's particles through it. Other objects start, burst and stop it
// by its flag bits and setters; once a frame the scene graph steps its particles, only
// while the node is seen unless it is told to run always.
#include <cstdint>

#include "core/math/CVector3.h"
#include "effects/scene/CNodeFx.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"

struct ParticleEmitter;
struct ParticlePointList;
struct ParticleStandardEmitter;
struct KitAtomic;

class CParticlesNodeFx : public CNodeFx, public CKParticlesNodeInterface {
    K_DECLARE_CLASS(CParticlesNodeFx, CNodeFx)
public:
    // Flag word bits (bits 0 to 8 are the scene graph's; bit 0 is taken here too).
    static constexpr uint32_t kOwnTimeStep = 0x1;
    static constexpr uint32_t kBurst = 0x200;
    static constexpr uint32_t kEmitting = 0x400;
    static constexpr uint32_t kInheritMotion = 0x800;
    static constexpr uint32_t kAlwaysUpdate = 0x1000;
    static constexpr uint32_t kPointsChanged = 0x2000;
    static constexpr uint32_t kCountPerPoint = 0x4000;
    static constexpr uint32_t kPointsPerFrame = 0x8000;
    static constexpr uint32_t kBoneEmission = 0x10000;
    static constexpr uint32_t kRandomBones = 0x20000;
    static constexpr uint32_t kRunWhilePaused = 0x40000;
    static_assert(kBurst == kFlagBurst && kPointsChanged == kFlagPointsChanged && kEmitting == kFlagEmitting &&
                      kAlwaysUpdate == kFlagAlwaysUpdate,
                  "the interface names the same bits");

    CParticlesNodeFx();
    void Release() override;
    // The effect node's record, then the point count (at most 64), the particles per
    // point, the motion factor, the four excluded bones and the particle radius.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Finds the emitter and its point list and sets the emitter's flags from Emitting.
    int AfterLoad(int a_iKind) override;
    // One particle step, then the children.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;

    // On: Emitting and the emitter's active and emit flags; off: Emitting and emit only, so
    // the live particles finish their lives.
    void SetEmitting(bool a_bOn) override;
    // Stores a point (and its direction when given) as the next one. False, nothing
    // changed, with 64 points already or without a point list.
    bool AddEmissionPoint(const CVector3* a_pPosition, const CVector3* a_pDirection) override;
    // Ends every live particle at once and stops emission; nothing without live particles.
    void Flush();
    // The emitter's default particle size, and the tank's constant size when it has one.
    void SetEmitterSize(float a_fWidth, float a_fHeight);
    void SetEndSizeVariationX(float a_fValue);
    void SetEndSizeVariationY(float a_fValue);
    void UpdateParticleRadius();
    float GetDefaultSizeWidth() const;
    float GetDefaultSizeHeight() const;
    // 1.0 without the size property.
    float GetStartSizeVariationY() const;
    float GetEndSizeVariationX() const;
    float GetEndSizeVariationY() const;
    // The emitter's force, in place (null without an emitter).
    CVector3* GetForce() const;

    // What gameplay and the interface pages call.
    uint32_t GetBaseEmissionCount() override { return m_ui8BaseParticlesPerPoint; }
    // Particles per point (or per emission without a point list), up to 255.
    void SetEmissionCount(uint32_t a_ui32Count) override;
    // The start size (both sides), or the default size without the size property.
    void SetFirstFloatParameter(float a_fValue) override;
    void WorldToLocal(const CVector3* a_pWorld, CVector3* a_pLocal) override;
    uint32_t GetEmissionPointCount() override { return m_ui8PointCount; }
    void SetFlags(uint32_t a_ui32Bits) override { m_ui32Flags |= a_ui32Bits; }
    void ClearFlags(uint32_t a_ui32Bits) override { m_ui32Flags &= ~a_ui32Bits; }
    void SetEmitterFlags(uint32_t a_ui32Bits, bool a_bOn) override;
    // The modelling position, the frame marked changed.
    void SetPosition(const CVector3* a_pPosition) override;
    // Hidden is frozen: neither stepped nor drawn.
    void SetVisible(bool a_bVisible) override { SetFrozen(!a_bVisible); }
    // Pair 1 the start size, pair 2 the end size (width, height) of the size property;
    // without it pair 1 is the default size.
    void SetSizePair(int32_t a_i32Pair, float a_fWidth, float a_fHeight) override;

    // The particle atomic of the first geometry, null without one.
    KitAtomic* GetParticleAtomic() const;
    ParticleStandardEmitter* GetStandard() const;
    uint32_t GetLiveCount() const;

    float m_fParticleRadius = 0.0f;
    float m_fMotionFactor = 0.0f;
    CVector3 m_vPrevPosition{0, 0, 0};
    CVector3 m_vPrevVelocity{0, 0, 0};
    uint8_t m_ui8PointCount = 0;
    uint8_t m_ui8ParticlesPerPoint = 0;
    ParticlePointList* m_pPointList = nullptr;
    ParticleEmitter* m_pEmitter = nullptr;
    uint8_t m_aui8ExcludedBones[4] = {0, 0, 0, 0};
    // Particles per point as loaded: the count gameplay scales from.
    uint8_t m_ui8BaseParticlesPerPoint = 0;

private:
    // Steps the atomic's emitters and widens its sphere by the particle radius.
    void StepParticles(float a_fDelta);
    // Bone positions of the parent as points; answers the count written.
    uint32_t WriteBonePoints(uint32_t a_ui32Count);
    void TrackMotion(float a_fDelta);
    void UpdateChildren(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera);
};
