/*
 * Keeps a queue of dust bursts for each particle node and steps the signal that tells crumbly
 * zones to mark their navigation again. QueueEmission appends to an emitter's linked list, and
 * Tick takes the oldest burst off each list, hands it to PlayBurst and frees it. Load builds the
 * emitter array aside and swaps it in once the whole record has been read. The component owns the
 * array and the queued bursts, so Reset empties the queues, while the destructor and a new Load
 * free both. A restore message is passed on to the zones through the hook registry.
 */
#include "puzzles/crumbly/CKCrumblyZoneCpnt.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/CKGrpMecaBase.h"
#include "gameplay/CKHook.h"
#include "puzzles/crumbly/CKHkCrumblyZone.h"

K_REGISTER_CLASS(CKCrumblyZoneCpnt);

namespace {
const CVector3 kCpntWorldUp = {0.0f, 1.0f, 0.0f};

}  // namespace

CKCrumblyZoneCpnt::~CKCrumblyZoneCpnt() { FreeEmitters(); }

void CKCrumblyZoneCpnt::ClearBursts() {
    for (int32_t i = 0; i < m_i32EmitterCount; ++i) {
        SEmitter& emitter = m_pEmitters[i];
        while (SBurst* pBurst = emitter.m_pFirst) {
            // The head moves on before the burst is freed, because the next link lies inside the
            // block being freed.
            emitter.m_pFirst = pBurst->m_pNext;
            MemFree(pBurst);
        }
        emitter.m_pLast = nullptr;
    }
}

void CKCrumblyZoneCpnt::FreeEmitters() {
    // The bursts go first: the array holds the heads of their lists, and without it they could no
    // longer be reached.
    ClearBursts();
    MemFree(m_pEmitters);
    m_pEmitters = nullptr;
    m_i32EmitterCount = 0;
}

int CKCrumblyZoneCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "crumbly zone component", "short read");
    // The sign is tested before the cast, since -1 would turn into a huge unsigned count. Each
    // reference is reckoned at four bytes, so 10 emitters need 40 bytes.
    if (i32Count < 0 || !a_pStream->CheckCount(uint64_t(i32Count), 4))
        return RefuseRecord(a_pStream, "crumbly zone component", "%d emitters cannot stand in the record",
                            int(i32Count));
    SEmitter* pEmitters = nullptr;
    if (i32Count > 0) {
        // Zeroed memory gives each emitter an empty queue; QueueEmission and ClearBursts both rely
        // on null heads and tails.
        pEmitters = static_cast<SEmitter*>(MemCalloc(uint32_t(i32Count), sizeof(SEmitter)));
        if (!pEmitters) return RefuseRecord(a_pStream, "crumbly zone component", "no memory for %d emitters", int(i32Count));
        for (int32_t i = 0; i < i32Count; ++i) StreamReadRef(a_pStream, &pEmitters[i].m_pNode);
        if (a_pStream->HasReadError()) {
            MemFree(pEmitters);
            return RefuseRecord(a_pStream, "crumbly zone component", "an emitter that is not a particle node");
        }
    }
    // Nothing can fail from here on, so the old emitters and their pending bursts may go.
    FreeEmitters();
    m_pEmitters = pEmitters;
    m_i32EmitterCount = i32Count;
    m_ui8ChangeSignal = SIGNAL_QUIET;
    return 1;
}

int CKCrumblyZoneCpnt::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteI32(m_i32EmitterCount);
    for (int32_t i = 0; i < m_i32EmitterCount; ++i) StreamWriteObjectRef(a_pStream, m_pEmitters[i].m_pNode);
    return 1;
}

int CKCrumblyZoneCpnt::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    if (a_ui16Message != kMsgRestoreAll) return CKMecaCpntBase::HandleMessage(a_ui16Message, a_pParam);
    CKGrpMecaBase* pMeca = CKHook::GetMecaGroup();
    CKHook* const* ppRegistry = pMeca ? pMeca->GetRegistry() : nullptr;
    if (!ppRegistry) return 0;
    // A restore changes no registration, so the walk stays valid. The animated zones are
    // crumbly zones too: the kind test takes them with the plain ones.
    for (uint32_t i = 0; i < CKGrpMecaBase::kRegistrySize && ppRegistry[i]; ++i) {
        CKHook* pHook = ppRegistry[i];
        if (pHook->IsKindOf(CKHkCrumblyZone::kClassId) && pHook->m_i32ActivationId == 0)
            static_cast<CKHkCrumblyZone*>(pHook)->Restore();
    }
    return 0;
}

void CKCrumblyZoneCpnt::Reset() {
    ClearBursts();
    m_ui8ChangeSignal = SIGNAL_QUIET;
}

uint32_t CKCrumblyZoneCpnt::GetPendingCount(int32_t a_i32Emitter) const {
    if (a_i32Emitter < 0 || a_i32Emitter >= m_i32EmitterCount) return 0;
    uint32_t ui32Count = 0;
    for (const SBurst* p = m_pEmitters[a_i32Emitter].m_pFirst; p; p = p->m_pNext) ++ui32Count;
    return ui32Count;
}

void CKCrumblyZoneCpnt::QueueEmission(int32_t a_i32Emitter, const CVector3& a_Position, const CVector3& a_Direction,
                                      float a_fSpeed, const CVector3& a_Size) {
    if (a_i32Emitter < 0 || a_i32Emitter >= m_i32EmitterCount) return;
    auto* pBurst = static_cast<SBurst*>(MemAlloc(sizeof(SBurst)));
    if (!pBurst) return;
    *pBurst = SBurst{a_Position, a_Direction, a_Size, a_fSpeed, nullptr};
    // Appending at the tail keeps the bursts in the order they were asked for. An empty queue has
    // a null tail, and then the new burst becomes the head as well.
    SEmitter& emitter = m_pEmitters[a_i32Emitter];
    if (emitter.m_pLast)
        emitter.m_pLast->m_pNext = pBurst;
    else
        emitter.m_pFirst = pBurst;
    emitter.m_pLast = pBurst;
}

void CKCrumblyZoneCpnt::PlayBurst(CParticlesNodeFx* a_pNode, const CVector3* a_pPosition, const CVector3& a_Direction,
                                  const CVector3* a_pForce, const CVector3* a_pSize) {
    if (a_pPosition) a_pNode->SetPosition(a_pPosition);
    // A zero direction gives no heading to turn to, so the node keeps the one it has.
    if (!IsZero(a_Direction)) a_pNode->LookAlong(&a_Direction, &kCpntWorldUp);
    if (a_pForce)
        if (CVector3* pForce = a_pNode->GetForce()) *pForce = *a_pForce;
    if (a_pSize) a_pNode->SetEmitterSize(a_pSize->x, a_pSize->y);
    a_pNode->SetFlags(CParticlesNodeFx::kBurst | CParticlesNodeFx::kEmitting);
    a_pNode->SetEmitterFlags(CKParticlesNodeInterface::kEmitterActive | CKParticlesNodeInterface::kEmitterEmit, true);
}

void CKCrumblyZoneCpnt::Tick(CKTimer*) {
    for (int32_t i = 0; i < m_i32EmitterCount; ++i) {
        SEmitter& emitter = m_pEmitters[i];
        SBurst* pBurst = emitter.m_pFirst;
        if (!pBurst) continue;
        // A burst for an emitter without a node is still taken off and freed below, so its queue
        // cannot grow without end.
        if (emitter.m_pNode) {
            // A push only along a way; a size only when there is one.
            const CVector3& way = pBurst->m_vDirection;
            // The direction is not normalised, so its length scales the push: (0, 2, 0) at speed 3
            // gives (0, 6, 0).
            const CVector3 force = {way.x * pBurst->m_fSpeed, way.y * pBurst->m_fSpeed, way.z * pBurst->m_fSpeed};
            const bool bPush = pBurst->m_fSpeed > 0.0f && !IsZero(pBurst->m_vDirection);
            PlayBurst(emitter.m_pNode, &pBurst->m_vPosition, pBurst->m_vDirection, bPush ? &force : nullptr,
                      IsZero(pBurst->m_vSize) ? nullptr : &pBurst->m_vSize);
        }
        emitter.m_pFirst = pBurst->m_pNext;
        // The tail must be cleared with the last burst, or the next QueueEmission would link onto
        // freed memory.
        if (!emitter.m_pFirst) emitter.m_pLast = nullptr;
        MemFree(pBurst);
    }
    // A single change runs 1, 2, 0 over two ticks. A change made during the refresh turns 2 into
    // 3, which still counts as refreshing, and the next tick goes back to 2 for one more refresh
    // before quiet.
    switch (m_ui8ChangeSignal) {
        case SIGNAL_CHANGED:
        case SIGNAL_CHANGED_IN_REFRESH: m_ui8ChangeSignal = SIGNAL_REFRESH; break;
        case SIGNAL_REFRESH: m_ui8ChangeSignal = SIGNAL_QUIET; break;
        default: break;
    }
}
