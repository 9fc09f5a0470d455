/*
 * Turns the entries of a bonus data into spawns, at once or spread over later frames.
 * DistributeBonus looks up a shape in the loaded table for each entry and lets it lay the bonuses
 * out; whatever this adds to the tail of m_Queue then gets its due times. Update moves m_fTime on
 * and passes due entries to the subclass's SpawnBonus. Both sides use m_fTime, so due times count
 * from the last running Update. With no table loaded, a distribution stops at its first entry.
 */
#include "gameplay/bonus/CKSrvBonusBase.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/bonus/CKBonusConfigType.h"
#include "gameplay/bonus/CKBonusData.h"

CKSrvBonusBase::CKSrvBonusBase() { CKYellowPages::SetSrvBonus(this); }

CKSrvBonusBase::~CKSrvBonusBase() {
    Release();
    // Another service may have registered itself since; clearing its entry would leave the
    // directory without a service.
    if (CKYellowPages::GetSrvBonus() == this) CKYellowPages::SetSrvBonus(nullptr);
}

CKSrvBonusBase* CKSrvBonusBase::Get() {
    CKService* pService = CKYellowPages::GetSrvBonus();
    return pService && pService->IsKindOf(kClassId) ? static_cast<CKSrvBonusBase*>(pService) : nullptr;
}

void CKSrvBonusBase::Release() {
    if (m_ppConfigs) MemFree(m_ppConfigs);
    m_ppConfigs = nullptr;
    m_ui8ConfigCount = 0;
}

int CKSrvBonusBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint8_t ui8Count = a_pStream->ReadU8();
    // A reference takes 4 bytes, so a count the record cannot hold is refused before memory is
    // taken for it.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui8Count, 4))
        return RefuseRecord(a_pStream, "bonus service", "short read, or %u configurations past the end", ui8Count);
    CKBonusConfigType** ppConfigs =
        ui8Count ? static_cast<CKBonusConfigType**>(MemAlloc(ui8Count * sizeof(CKBonusConfigType*))) : nullptr;
    if (ui8Count && !ppConfigs) return RefuseRecord(a_pStream, "bonus service", "no room for %u configurations", ui8Count);
    const bool bResolved = a_pStream->GetReferenceResolver() != nullptr;
    bool bWrongKind = false;
    for (uint32_t i = 0; i < ui8Count; ++i) {
        CKObject* pConfig = nullptr;
        StreamReadObjectRef(a_pStream, &pConfig);
        // Without a resolver the words cannot become shapes; the table then names none.
        if (!bResolved) pConfig = nullptr;
        // One bad reference condemns the whole table: the flag stays set and the later slots
        // become null.
        if (bResolved && (!pConfig || !StreamObjectIsKindOf(pConfig, CKBonusConfigType::kClassId))) bWrongKind = true;
        ppConfigs[i] = bWrongKind ? nullptr : static_cast<CKBonusConfigType*>(pConfig);
    }
    if (a_pStream->HasReadError() || bWrongKind) {
        if (ppConfigs) MemFree(ppConfigs);
        return RefuseRecord(a_pStream, "bonus service", "%s",
                            bWrongKind ? "a configuration that names nothing or is not a distribution shape"
                                       : "short read");
    }
    // The old table goes only now, so a refused record leaves the service with the table it had.
    Release();
    m_ui8ConfigCount = ui8Count;
    m_ppConfigs = ppConfigs;
    return 1;
}

int CKSrvBonusBase::Init() {
    m_Queue.m_ui32Count = 0;
    m_Queue.Reserve(kQueueReserve);
    return 1;
}

int CKSrvBonusBase::Shutdown() {
    FreeArrayStorage(m_Queue);
    m_Queue.m_ui32Capacity = 0;
    m_Queue.m_ui32Count = 0;
    return 1;
}

// Drops the pending spawns but keeps the storage for the next run.
void CKSrvBonusBase::StopRunning() { m_Queue.m_ui32Count = 0; }

void CKSrvBonusBase::Queue(int32_t a_i32Kind, const CVector3* a_pBase, const CVector3* a_pThrow) {
    QueuedSpawn spawn;
    spawn.m_i32Kind = a_i32Kind;
    // -1 lies below a clock that counts up from 0, so an entry nobody schedules is due at the next
    // running update.
    spawn.m_fDue = kUnscheduled;
    Vector3Copy(&spawn.m_Base, a_pBase);
    Vector3Copy(&spawn.m_Throw, a_pThrow);
    m_Queue.Append(spawn);
}

void CKSrvBonusBase::DistributeBonus(const CKBonusData* a_pData, const CVector3* a_pBase,
                                     const CVector3* a_pDirection, const CVector3* a_pCentre) {
    if (!a_pData) return;
    const bool bImmediate = a_pData->m_fStep == 0.0f;
    // Entries from this index on belong to this burst; older ones keep their due times.
    const uint32_t ui32Before = m_Queue.Count();
    const bool bRandomPlacement = (a_pData->m_ui8Flags & CKBonusData::kRandomPlacement) != 0;
    for (uint32_t i = 0; i < a_pData->m_ui8Count; ++i) {
        const CKBonusData::Entry& entry = a_pData->m_pEntries[i];
        // A shape the table does not have ends the whole burst; what is queued stays
        // unscheduled and comes out at the next update.
        if (entry.m_i32ConfigIndex < 0 || entry.m_i32ConfigIndex >= m_ui8ConfigCount) return;
        CKBonusConfigType* pConfig = m_ppConfigs[entry.m_i32ConfigIndex];
        if (!pConfig) return;
        pConfig->Distribute(&entry, a_pBase, a_pDirection, a_pCentre, bImmediate, bRandomPlacement);
    }
    // A queue that became shorter would make the unsigned difference below wrap.
    if (bImmediate || m_Queue.Count() < ui32Before) return;
    const uint32_t n = m_Queue.Count() - ui32Before;
    QueuedSpawn* pNew = m_Queue.Data() + ui32Before;
    if (!(a_pData->m_ui8Flags & CKBonusData::kRandomOrder)) {
        // With the clock at 10 and a step of 0.5, three entries come due at 10, 10.5 and 11.
        for (uint32_t k = 0; k < n; ++k) pNew[k].m_fDue = m_fTime + a_pData->m_fStep * static_cast<float>(k);
        return;
    }
    // Deals the time slots from last to first, each to a random entry still unscheduled. With k =
    // 2 and a draw of 16384, 16384 * 3 >> 15 gives 1, so the second unscheduled entry gets the
    // third slot.
    for (uint32_t k = n; k-- > 0;) {
        const uint32_t ui32Pick = static_cast<uint32_t>((uint64_t(CKRandom15::Next()) * (k + 1)) >> 15);
        for (uint32_t j = 0, ui32Seen = 0; j < n; ++j) {
            if (pNew[j].m_fDue != kUnscheduled) continue;
            if (ui32Seen++ == ui32Pick) {
                pNew[j].m_fDue = m_fTime + a_pData->m_fStep * static_cast<float>(k);
                break;
            }
        }
    }
}

void CKSrvBonusBase::DistributeBonusAt(const CKBonusData* a_pData, const CVector3* a_pPosition,
                                       const CVector3* a_pDirection) {
    DistributeBonus(a_pData, a_pPosition, a_pDirection, a_pPosition);
}

void CKSrvBonusBase::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING) return;
    m_fTime = a_pFrame->GetAccumulated(0);
    // Runs backwards so that a removal does not make the loop skip an entry.
    for (uint32_t i = m_Queue.Count(); i-- > 0;) {
        if (i >= m_Queue.Count() || m_Queue[i].m_fDue > m_fTime) continue;
        // Copied before the removal, because the slot no longer belongs to this spawn when
        // SpawnBonus reads it.
        const QueuedSpawn spawn = m_Queue[i];
        m_Queue.RemoveAt(i);
        SpawnBonus(spawn.m_i32Kind, &spawn.m_Base, &spawn.m_Throw, true);
    }
}
