#pragma once
// The level object through which gameplay fires particles at a place: it wraps one particle
// node, keeps the emitter's settings as they were when the level started, applies a
// parameter record per emission, and queues emissions for nodes that can only be at one
// place at a time. The effect service drives every component once per frame.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKComponent.h"
#include "effects/EffectsClassIds.h"

class CParticlesNodeFx;
struct CKParticlesRequestChunk;

// What one emission may change; m_ui32Flags says which fields apply (bits 0 to 8).
struct CKParticlesParams {
    static constexpr uint32_t kCount = 1u << 0;
    static constexpr uint32_t kCountVar = 1u << 1;
    static constexpr uint32_t kEmitterSize = 1u << 2;
    static constexpr uint32_t kDirection = 1u << 3;
    static constexpr uint32_t kDirectionVar = 1u << 4;
    static constexpr uint32_t kSpeed = 1u << 5;
    static constexpr uint32_t kSpeedVar = 1u << 6;
    static constexpr uint32_t kSizes = 1u << 7;
    static constexpr uint32_t kForce = 1u << 8;

    int32_t m_i32ParticlesPerEmission = 0;
    int32_t m_i32ParticlesPerEmissionVar = 0;
    CVector3 m_vEmitterSize{0, 0, 0};
    CVector3 m_vForce{0, 0, 0};
    CVector3 m_vInitDirection{0, 0, 0};
    CVector3 m_vInitDirectionVar{0, 0, 0};
    float m_fInitSpeed = 0.0f;
    float m_fInitSpeedVar = 0.0f;
    float m_fStartWidth = 0.0f, m_fStartHeight = 0.0f;
    float m_fStartWidthVar = 0.0f, m_fStartHeightVar = 0.0f;
    float m_fEndWidth = 0.0f, m_fEndHeight = 0.0f;
    float m_fEndWidthVar = 0.0f, m_fEndHeightVar = 0.0f;
    uint32_t m_ui32Flags = 0;
};

// One pending emission: where, which way (zero: none given) and its own copy of the
// parameters.
struct CKParticlesRequest {
    CVector3 m_vPosition{0, 0, 0};
    CVector3 m_vDirection{0, 0, 0};
    CKParticlesParams m_Params;
    bool m_bHasParams = false;
    CKParticlesRequest* m_pNext = nullptr;
};

class CKParticlesCpnt : public CKComponent {
    K_DECLARE_CLASS(CKParticlesCpnt, CKComponent)
public:
    // Requests wait at most this many; a new one past it drops the oldest (logged).
    static constexpr uint32_t kMaxRequests = 64;

    CKParticlesCpnt();
    ~CKParticlesCpnt() override;
    bool IsOwnedByLevel() const override { return true; }
    // Kind 0: the node's reference; a reference that is no particle node is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    // The effect service's calls: defaults when the level starts, one request a frame, and
    // none left when a sector goes or the level is placed again.
    virtual void CaptureDefaults();
    virtual void ProcessRequests();
    virtual void ClearRequests();

    // Fires at a world position: at once on a node with a point list, else queued (the
    // parameters are copied into the request).
    void Emit(const CVector3* a_pPosition, const CVector3* a_pDirection, const CKParticlesParams* a_pParams);
    void ApplyParameters(const CKParticlesParams* a_pParams);

    uint32_t GetRequestCount() const { return m_ui32RequestCount; }
    // Requests dropped because the queue was full, since the load.
    uint32_t GetDroppedRequests() const { return m_ui32Dropped; }

    // Requests a pool chunk holds; chunks stay with the component until it goes.
    static constexpr uint32_t kRequestsPerChunk = 8;

    CParticlesNodeFx* m_pNode = nullptr;
    CKParticlesRequest* m_pRequests = nullptr;  // newest first
    int32_t m_i32DefParticlesPerEmission = 0;
    int32_t m_i32DefParticlesPerEmissionVar = 0;
    CVector3 m_vDefEmitterSize{0, 0, 0};
    CVector3 m_vDefForce{0, 0, 0};
    CVector3 m_vDefInitDirection{0, 0, 0};
    CVector3 m_vDefInitDirectionVar{0, 0, 0};
    float m_fDefInitSpeed = 0.0f;
    float m_fDefInitSpeedVar = 0.0f;
    float m_fDefStartWidth = 1.0f, m_fDefStartHeight = 1.0f;
    float m_fDefEndWidth = 1.0f, m_fDefEndHeight = 1.0f;
    float m_fDefStartWidthVar = 1.0f, m_fDefStartHeightVar = 1.0f;
    float m_fDefEndWidthVar = 1.0f, m_fDefEndHeightVar = 1.0f;
    uint32_t m_ui32RequestCount = 0;
    uint32_t m_ui32Dropped = 0;

private:
    // The settings as they were when the level started, written back before each emission.
    void RestoreDefaults();
    CKParticlesRequest* TakeRequest();
    void GiveBack(CKParticlesRequest* a_pRequest);
    // Gives every request back, then every chunk to the heap.
    void FreePool();

    CKParticlesRequest* m_pFreeRequests = nullptr;
    CKParticlesRequestChunk* m_pChunks = nullptr;
};
