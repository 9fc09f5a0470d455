/*
 * Turns an index into a request to the sequence service, over an array of references that Load
 * fills and Release frees. An index passes through Get, which gives null for one out of range and
 * for an empty entry, and the methods take null as a sequence with nothing to do, not as a
 * failure. Which sequence speaks is decided by CKSrvSekensor, so answers about the current one
 * depend on state kept there.
 */
#include "scripting/sequences/CKSekensLauncherCpnt.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "scripting/sequences/CKSekens.h"
#include "scripting/sequences/CKSekensItem.h"
#include "scripting/sequences/CKSrvSekensor.h"

K_REGISTER_CLASS(CKSekensLauncherCpnt);

namespace {

constexpr const char* kSekensLauncherRecord = "sequence launcher";
constexpr uint32_t kSekensLauncherGrowth = 10;
// More entries than any hook starts; a larger count is a damaged record.
constexpr uint32_t kSekensLauncherMaxEntries = 4096;

}  // namespace

CKSekensLauncherCpnt::~CKSekensLauncherCpnt() { Release(); }

// Frees the array but not the sequences in it, and zeroes the count so that Get refuses each index
// afterwards.
void CKSekensLauncherCpnt::Release() {
    delete[] m_ppSekens;
    m_ppSekens = nullptr;
    m_ui32Count = 0;
}

int CKSekensLauncherCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSekensLauncherRecord, "the record is cut short");
    if (ui32Count > kSekensLauncherMaxEntries || !a_pStream->CheckCount(ui32Count, 4))
        return RefuseRecord(a_pStream, kSekensLauncherRecord, "%u sequences do not fit in what is left of the stream",
                            ui32Count);
    // Rounded up to a multiple of ten: 23 entries give 32 / 10 * 10 = 30 slots, and no entries
    // give 0 and no array.
    const uint32_t ui32Capacity = (ui32Count + kSekensLauncherGrowth - 1) / kSekensLauncherGrowth * kSekensLauncherGrowth;
    auto** ppSekens = ui32Capacity ? new CKSekens*[ui32Capacity]() : nullptr;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKObject* pObject = nullptr;
        StreamReadObjectRef(a_pStream, &pObject);
        if (a_pStream->HasReadError()) {
            delete[] ppSekens;
            return RefuseRecord(a_pStream, kSekensLauncherRecord, "the record ends in its sequences");
        }
        // A null reference stays as an empty entry, so later indices do not shift; an object of
        // another class must be refused before the cast below.
        if (pObject && !pObject->IsKindOf(CKSekens::kClassId)) {
            delete[] ppSekens;
            return RefuseRecord(a_pStream, kSekensLauncherRecord,
                                "entry %u of %u names an object of category %u, class %u", i, ui32Count,
                                pObject->GetCategory(), pObject->GetClassIndex());
        }
        ppSekens[i] = static_cast<CKSekens*>(pObject);
    }
    // The old list goes only once the new one is read in full, so a refused record leaves it as it
    // was.
    Release();
    m_ppSekens = ppSekens;
    m_ui32Count = ui32Count;
    return 1;
}

int CKSekensLauncherCpnt::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(m_ui32Count);
    for (uint32_t i = 0; i < m_ui32Count; ++i) StreamWriteObjectRef(a_pStream, m_ppSekens[i]);
    return 1;
}

CKSekens* CKSekensLauncherCpnt::Get(int32_t a_i32Index) const {
    if (a_i32Index < 0 || static_cast<uint32_t>(a_i32Index) >= m_ui32Count) return nullptr;
    return m_ppSekens[a_i32Index];
}

bool CKSekensLauncherCpnt::Launch(int32_t a_i32Index) {
    CKSekens* pSekens = Get(a_i32Index);
    if (!pSekens) return true;
    CKSrvSekensor* pService = CKSrvSekensor::GetService();
    if (!pService) return false;
    pService->Play(pSekens);
    // The answer comes from the service's state and not from Play, which refuses a sequence that
    // is already current; launching that one again still answers true.
    return pService->GetCurrent() == pSekens || pService->GetQueued() == pSekens;
}

bool CKSekensLauncherCpnt::IsIdle(int32_t a_i32Index) {
    CKSekens* pSekens = Get(a_i32Index);
    return !pSekens || pSekens->IsIdle();
}

bool CKSekensLauncherCpnt::IsPlaying(int32_t a_i32Index) { return !IsIdle(a_i32Index); }

bool CKSekensLauncherCpnt::IsCurrent(int32_t a_i32Index) {
    CKSekens* pSekens = Get(a_i32Index);
    CKSrvSekensor* pService = CKSrvSekensor::GetService();
    return pSekens && pService && pService->GetCurrent() == pSekens;
}

int32_t CKSekensLauncherCpnt::GetCurrentItem(int32_t a_i32Index) {
    return IsCurrent(a_i32Index) ? Get(a_i32Index)->m_i32CurrentItem : -1;
}

bool CKSekensLauncherCpnt::CanInterrupt(int32_t a_i32Index) {
    if (!IsCurrent(a_i32Index)) return true;
    return Get(a_i32Index)->CanStopNow();
}

bool CKSekensLauncherCpnt::Stop(int32_t a_i32Index, bool a_bAtOnce) {
    CKSekens* pSekens = Get(a_i32Index);
    if (!pSekens) return true;
    CKSrvSekensor* pService = CKSrvSekensor::GetService();
    if (!pService) return false;
    // Without a_bAtOnce, a current sequence that cannot stop yet goes on to the end of its item.
    return a_bAtOnce ? pService->Stop(pSekens) : pService->RequestStop(pSekens);
}

bool CKSekensLauncherCpnt::HasSekens(int32_t a_i32Index) { return Get(a_i32Index) != nullptr; }
