/*
 * Fires particles from one scene node on request, with optional settings laid over the emitter's
 * own. Emit hands a point to a node with a point list at once; for other nodes it queues a
 * request, and ProcessRequests serves one per call. CaptureDefaults has to run before the first
 * Emit, which writes the captured values back to the emitter. Requests circulate between the queue
 * and a free list backed by heap chunks, so steady firing stops allocating once the pool has
 * grown.
 */
#include "effects/particles/CKParticlesCpnt.h"

#include <cstring>
#include <new>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "platform/kit/particles/KitParticle.h"

K_REGISTER_CLASS(CKParticlesCpnt);

// One heap block of the request pool. Its requests sit in the queue or in the free list, so a
// single block cannot be freed without first unlinking them from both.
struct CKParticlesRequestChunk {
    CKParticlesRequestChunk* m_pNext;
    CKParticlesRequest m_aRequests[CKParticlesCpnt::kRequestsPerChunk];
};

namespace {

constexpr const char* kParticlesCpntRecord = "particle component";

void ParticlesCpntCopy(float* a_pfOut, const CVector3& a_Value) { std::memcpy(a_pfOut, &a_Value, 12); }
CVector3 ParticlesCpntVector(const float* a_pf) {
    CVector3 v;
    std::memcpy(&v, a_pf, 12);
    return v;
}

}  // namespace

CKParticlesCpnt::CKParticlesCpnt() = default;

CKParticlesCpnt::~CKParticlesCpnt() { FreePool(); }

// The node is replaced only after a read without error, so a refused record leaves the former one
// in place.
int CKParticlesCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    if (a_pStream->Remaining() < 4) return RefuseRecord(a_pStream, kParticlesCpntRecord, "the node reference is cut short");
    CParticlesNodeFx* pNode = StreamReadRecordRef<CParticlesNodeFx>(a_pStream, kParticlesCpntRecord, "particle node");
    if (a_pStream->HasReadError()) return 1;  // refused by the reader
    m_pNode = pNode;
    return 1;
}

void CKParticlesCpnt::Release() {
    FreePool();
    m_pNode = nullptr;
    CKComponent::Release();
}

// Returns null only when the heap has no room for a new chunk. A recycled request still holds the
// values of its last use, so Emit sets its fields anew, and m_bHasParams keeps stale parameters
// from being read.
CKParticlesRequest* CKParticlesCpnt::TakeRequest() {
    if (!m_pFreeRequests) {
        // A new chunk only while the queue grows past what it ever held.
        void* pBlock = MemAlloc(sizeof(CKParticlesRequestChunk));
        if (!pBlock) return nullptr;
        CKParticlesRequestChunk* pChunk = new (pBlock) CKParticlesRequestChunk();
        pChunk->m_pNext = m_pChunks;
        m_pChunks = pChunk;
        // Each request is pushed on the front, so the last of the chunk's eight is handed out
        // first. As Emit keeps at most 64 waiting, the pool stops growing at eight chunks.
        for (CKParticlesRequest& request : pChunk->m_aRequests) {
            request.m_pNext = m_pFreeRequests;
            m_pFreeRequests = &request;
        }
    }
    CKParticlesRequest* pRequest = m_pFreeRequests;
    m_pFreeRequests = pRequest->m_pNext;
    pRequest->m_pNext = nullptr;
    return pRequest;
}

// The request must already be out of the queue: its m_pNext is reused here, and a queue still
// holding it would run on into the free list.
void CKParticlesCpnt::GiveBack(CKParticlesRequest* a_pRequest) {
    a_pRequest->m_pNext = m_pFreeRequests;
    m_pFreeRequests = a_pRequest;
}

// The queue is emptied first because its requests live inside the chunks freed below. The free
// list is cleared for the same reason: TakeRequest would otherwise hand out freed memory.
void CKParticlesCpnt::FreePool() {
    ClearRequests();
    while (CKParticlesRequestChunk* pChunk = m_pChunks) {
        m_pChunks = pChunk->m_pNext;
        pChunk->~CKParticlesRequestChunk();
        MemFree(pChunk);
    }
    m_pFreeRequests = nullptr;
}

void CKParticlesCpnt::CaptureDefaults() {
    ParticleStandardEmitter* pStd = m_pNode ? m_pNode->GetStandard() : nullptr;
    if (!pStd) return;
    m_i32DefParticlesPerEmission = pStd->m_i32ParticlesPerEmission;
    m_i32DefParticlesPerEmissionVar = pStd->m_i32ParticlesPerEmissionVar;
    m_vDefEmitterSize = ParticlesCpntVector(pStd->m_afEmitterSize);
    m_vDefInitDirection = ParticlesCpntVector(pStd->m_afInitDirection);
    m_vDefInitDirectionVar = ParticlesCpntVector(pStd->m_afInitDirectionVar);
    m_fDefInitSpeed = pStd->m_fInitSpeed;
    m_fDefInitSpeedVar = pStd->m_fInitSpeedVar;
    m_vDefForce = ParticlesCpntVector(pStd->m_afForce);
    // Without a size property only a default width and height exist; the end and variation members
    // then keep their old values, which RestoreDefaults does not use in that case.
    if (const ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_pNode->m_pEmitter)) {
        m_fDefStartWidth = pSizes->m_afStart[0], m_fDefStartHeight = pSizes->m_afStart[1];
        m_fDefEndWidth = pSizes->m_afEnd[0], m_fDefEndHeight = pSizes->m_afEnd[1];
        m_fDefStartWidthVar = pSizes->m_afStartVar[0], m_fDefStartHeightVar = pSizes->m_afStartVar[1];
        m_fDefEndWidthVar = pSizes->m_afEndVar[0], m_fDefEndHeightVar = pSizes->m_afEndVar[1];
    } else {
        m_fDefStartWidth = pStd->m_afDefaultSize[0];
        m_fDefStartHeight = pStd->m_afDefaultSize[1];
    }
}

// Mirrors CaptureDefaults, down to the choice between size property and plain size. A setting
// added to ApplyParameters needs a line in both, or it has no captured value to go back to.
void CKParticlesCpnt::RestoreDefaults() {
    ParticleStandardEmitter* pStd = m_pNode ? m_pNode->GetStandard() : nullptr;
    if (!pStd) return;
    pStd->m_i32ParticlesPerEmission = m_i32DefParticlesPerEmission;
    pStd->m_i32ParticlesPerEmissionVar = m_i32DefParticlesPerEmissionVar;
    ParticlesCpntCopy(pStd->m_afEmitterSize, m_vDefEmitterSize);
    ParticlesCpntCopy(pStd->m_afInitDirection, m_vDefInitDirection);
    ParticlesCpntCopy(pStd->m_afInitDirectionVar, m_vDefInitDirectionVar);
    pStd->m_fInitSpeed = m_fDefInitSpeed;
    pStd->m_fInitSpeedVar = m_fDefInitSpeedVar;
    if (ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_pNode->m_pEmitter)) {
        pSizes->m_afStart[0] = m_fDefStartWidth, pSizes->m_afStart[1] = m_fDefStartHeight;
        pSizes->m_afEnd[0] = m_fDefEndWidth, pSizes->m_afEnd[1] = m_fDefEndHeight;
        pSizes->m_afStartVar[0] = m_fDefStartWidthVar, pSizes->m_afStartVar[1] = m_fDefStartHeightVar;
        m_pNode->SetEndSizeVariationX(m_fDefEndWidthVar);
        m_pNode->SetEndSizeVariationY(m_fDefEndHeightVar);
    } else {
        m_pNode->SetEmitterSize(m_fDefStartWidth, m_fDefStartHeight);
    }
    ParticlesCpntCopy(pStd->m_afForce, m_vDefForce);
}

// Settings whose bit is clear stay as the emitter has them: flags 33 (1 + 32) change only the
// particle count and the initial speed.
void CKParticlesCpnt::ApplyParameters(const CKParticlesParams* a_pParams) {
    ParticleStandardEmitter* pStd = m_pNode ? m_pNode->GetStandard() : nullptr;
    if (!a_pParams || !pStd) return;
    const uint32_t ui32Flags = a_pParams->m_ui32Flags;
    if (ui32Flags & CKParticlesParams::kCount) pStd->m_i32ParticlesPerEmission = a_pParams->m_i32ParticlesPerEmission;
    if (ui32Flags & CKParticlesParams::kCountVar) pStd->m_i32ParticlesPerEmissionVar = a_pParams->m_i32ParticlesPerEmissionVar;
    if (ui32Flags & CKParticlesParams::kEmitterSize) ParticlesCpntCopy(pStd->m_afEmitterSize, a_pParams->m_vEmitterSize);
    if (ui32Flags & CKParticlesParams::kDirection) ParticlesCpntCopy(pStd->m_afInitDirection, a_pParams->m_vInitDirection);
    if (ui32Flags & CKParticlesParams::kDirectionVar)
        ParticlesCpntCopy(pStd->m_afInitDirectionVar, a_pParams->m_vInitDirectionVar);
    if (ui32Flags & CKParticlesParams::kSpeed) pStd->m_fInitSpeed = a_pParams->m_fInitSpeed;
    if (ui32Flags & CKParticlesParams::kSpeedVar) pStd->m_fInitSpeedVar = a_pParams->m_fInitSpeedVar;
    // One bit covers all eight size values, so a caller that sets it must fill them all in.
    if (ui32Flags & CKParticlesParams::kSizes) {
        if (ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_pNode->m_pEmitter)) {
            pSizes->m_afStart[0] = a_pParams->m_fStartWidth, pSizes->m_afStart[1] = a_pParams->m_fStartHeight;
            pSizes->m_afEnd[0] = a_pParams->m_fEndWidth, pSizes->m_afEnd[1] = a_pParams->m_fEndHeight;
            pSizes->m_afStartVar[0] = a_pParams->m_fStartWidthVar, pSizes->m_afStartVar[1] = a_pParams->m_fStartHeightVar;
            m_pNode->SetEndSizeVariationX(a_pParams->m_fEndWidthVar);
            m_pNode->SetEndSizeVariationY(a_pParams->m_fEndHeightVar);
        } else {
            m_pNode->SetEmitterSize(a_pParams->m_fStartWidth, a_pParams->m_fStartHeight);
        }
    }
    if (ui32Flags & CKParticlesParams::kForce) ParticlesCpntCopy(pStd->m_afForce, a_pParams->m_vForce);
}

void CKParticlesCpnt::Emit(const CVector3* a_pPosition, const CVector3* a_pDirection, const CKParticlesParams* a_pParams) {
    if (!m_pNode || !a_pPosition) return;
    RestoreDefaults();
    if (m_pNode->m_pPointList) {
        // Points are world positions: at once, with the node at the origin.
        ApplyParameters(a_pParams);
        if (!(m_pNode->m_ui32Flags & CParticlesNodeFx::kEmitting)) {
            m_pNode->SetFrozen(false);
            m_pNode->SetEmitting(true);
        }
        m_pNode->AddEmissionPoint(a_pPosition, a_pDirection);
        m_pNode->SetPosition(&CVector3::Zero);
        return;
    }
    if (m_ui32RequestCount >= kMaxRequests) {
        // The oldest waits at the tail: it gives way to the newest.
        CKParticlesRequest** ppLink = &m_pRequests;
        while ((*ppLink)->m_pNext) ppLink = &(*ppLink)->m_pNext;
        // ppLink is the link that leads to the tail, be it m_pRequests or another request's
        // m_pNext, so clearing it unlinks the tail in either case.
        GiveBack(*ppLink);
        *ppLink = nullptr;
        --m_ui32RequestCount;
        ++m_ui32Dropped;
        // Reported on the 1st, 2nd, 4th, 8th... drop, so a flood does not flood the log.
        if ((m_ui32Dropped & (m_ui32Dropped - 1)) == 0)
            ReportRecordFault(kParticlesCpntRecord, "%u emissions waiting, the oldest is dropped (%u dropped so far)",
                              kMaxRequests, m_ui32Dropped);
    }
    CKParticlesRequest* pRequest = TakeRequest();
    if (!pRequest) return;
    pRequest->m_vPosition = *a_pPosition;
    pRequest->m_vDirection = a_pDirection ? *a_pDirection : CVector3{0, 0, 0};
    pRequest->m_bHasParams = a_pParams != nullptr;
    if (a_pParams) pRequest->m_Params = *a_pParams;
    // New requests go in front, where ProcessRequests takes them: with A and then B waiting, B
    // fires first.
    pRequest->m_pNext = m_pRequests;
    m_pRequests = pRequest;
    ++m_ui32RequestCount;
}

void CKParticlesCpnt::ProcessRequests() {
    if (!m_pNode) return;
    if (m_pNode->m_pPointList) {
        m_pNode->m_ui32Flags |= CParticlesNodeFx::kPointsPerFrame;
        m_pNode->SetFrozen(false);
    } else {
        // Decided before the request leaves the queue, so one about to fire keeps a node without
        // live particles running.
        m_pNode->SetFrozen(m_pNode->GetLiveCount() == 0 && !m_pRequests);
    }
    CKParticlesRequest* pRequest = m_pRequests;
    if (!pRequest) return;
    m_pRequests = pRequest->m_pNext;
    --m_ui32RequestCount;
    ApplyParameters(pRequest->m_bHasParams ? &pRequest->m_Params : nullptr);
    m_pNode->SetPosition(&pRequest->m_vPosition);
    // A zero direction keeps the node's orientation. A direction parallel to the y axis, such as
    // (0, 1, 0), gives no sideways axis with y as up, so the x axis is there as the second choice.
    if (VectorsDiffer(&pRequest->m_vDirection, &CVector3::Zero)) {
        const CVector3 up{0.0f, 1.0f, 0.0f}, side{1.0f, 0.0f, 0.0f};
        if (!m_pNode->LookAlong(&pRequest->m_vDirection, &up)) m_pNode->LookAlong(&pRequest->m_vDirection, &side);
    }
    m_pNode->m_ui32Flags |= CParticlesNodeFx::kBurst;
    m_pNode->SetEmitting(true);
    // Given back last, since its position, direction and parameters are read in place up to here.
    GiveBack(pRequest);
}

void CKParticlesCpnt::ClearRequests() {
    while (CKParticlesRequest* pRequest = m_pRequests) {
        m_pRequests = pRequest->m_pNext;
        GiveBack(pRequest);
    }
    m_ui32RequestCount = 0;
}
