/*
 * Relays life phases and frame updates to a singly linked chain of bundles, of which the service
 * holds only the head. Each relay goes through ForEachBundle, which checks the chain for a loop
 * before it calls anything. The phases also set m_i32LifeState, and SetMemberActive reads that
 * state to choose between waking or sleeping a member at once and only recording the wish in its
 * asleep bit. The service enters itself in CKYellowPages when constructed, which is where Get
 * finds it.
 */
#include "gameplay/CKServiceLife.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/CKBundle.h"

K_REGISTER_CLASS(CKServiceLife);

CKServiceLife* CKServiceLife::Get() { return dynamic_cast<CKServiceLife*>(CKYellowPages::GetServiceLife()); }

CKServiceLife::CKServiceLife() : m_pBundles(nullptr), m_i32LifeState(LIFE_STOPPED) {
    m_i32Order = kOrder;
    CKYellowPages::SetServiceLife(this);
}

CKServiceLife::~CKServiceLife() {
    // Clears the directory entry only while it still names this object, so destroying an older
    // service does not unregister one that took its place.
    if (CKYellowPages::GetServiceLife() == this) CKYellowPages::SetServiceLife(nullptr);
}

int CKServiceLife::Init() {
    m_i32LifeState = LIFE_STOPPED;
    return 1;
}

void CKServiceLife::Release() { m_pBundles = nullptr; }

template <class Fn>
void CKServiceLife::ForEachBundle(Fn a_Fn) {
    // The chain comes from level files: one that comes back on itself is not walked.
    CKBundle* pSlow = m_pBundles;
    // The fast pointer takes two links per step and the slow one takes one, so they can only meet
    // on a loop. For A to B and back to A, the first step leaves fast on A and slow on B, and the
    // second puts both on A. On a chain that ends, fast reaches null while slow is still on a
    // bundle.
    for (CKBundle* pFast = m_pBundles; pFast && pFast->m_pNextBundle;) {
        pFast = pFast->m_pNextBundle->m_pNextBundle;
        pSlow = pSlow->m_pNextBundle;
        if (pFast == pSlow) {
            ReportRecordFault("life service", "the chain of bundles comes back on itself; no phase is passed on");
            return;
        }
    }
    for (CKBundle* p = m_pBundles; p; p = p->m_pNextBundle) a_Fn(p);
}

int CKServiceLife::Notify(int a_iCode) {
    // Code 4 alone reaches the bundles; other codes are answered with 1 and go no further.
    if (a_iCode == 4) ForEachBundle([](CKBundle* p) { p->Notify(4); });
    return 1;
}

int CKServiceLife::Save(CKStream* a_pStream, int) {
    StreamWriteObjectRef(a_pStream, m_pBundles);
    return 1;
}

int CKServiceLife::Load(CKStream* a_pStream, int) {
    CKBundle* pHead = nullptr;
    StreamReadRef(a_pStream, &pHead);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "life service", "short read, or a first bundle that is not a bundle");
    m_pBundles = pHead;
    return 1;
}

void CKServiceLife::ResetToInitial() {
    // Two full passes: the last bundle is reset before the first member of any bundle is woken.
    // The state turns to running after both, so a SetMemberActive call made during them still sees
    // the earlier state.
    ForEachBundle([](CKBundle* p) { p->ResetToInitial(); });
    ForEachBundle([](CKBundle* p) { p->WakeMembers(); });
    m_i32LifeState = LIFE_RUNNING;
}

void CKServiceLife::PlaceFromState() {
    ForEachBundle([](CKBundle* p) { p->PlaceFromState(); });
    m_i32LifeState = LIFE_RUNNING;
}

void CKServiceLife::OnPhase22() {
    ForEachBundle([](CKBundle* p) { p->OnPhase22(); });
    m_i32LifeState = LIFE_RUNNING;
}

void CKServiceLife::StopRunning() {
    // The reverse of the start: members of the whole chain are put to sleep before any bundle is
    // stopped.
    ForEachBundle([](CKBundle* p) { p->SleepMembers(); });
    ForEachBundle([](CKBundle* p) { p->StopRunning(); });
    m_i32LifeState = LIFE_STOPPED;
}

void CKServiceLife::Suspend() {
    ForEachBundle([](CKBundle* p) { p->Suspend(); });
    m_i32LifeState = LIFE_SUSPENDED;
}

void CKServiceLife::Unsuspend() {
    ForEachBundle([](CKBundle* p) { p->Unsuspend(); });
    m_i32LifeState = LIFE_RUNNING;
}

void CKServiceLife::Restart(int a_iKind) {
    ForEachBundle([=](CKBundle* p) { p->Restart(a_iKind); });
}

void CKServiceLife::ActivateIf(int a_iSector) {
    ForEachBundle([=](CKBundle* p) { p->ActivateIf(a_iSector); });
}

void CKServiceLife::DeactivateIf(int a_iSector) {
    ForEachBundle([=](CKBundle* p) { p->DeactivateIf(a_iSector); });
}

void CKServiceLife::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING) return;
    ForEachBundle([=](CKBundle* p) { p->Update(a_pFrame); });
}

void CKServiceLife::SetMemberActive(CKEntity* a_pMember, bool a_bActive, CKBundleInterface* a_pBundle) {
    if (!a_pMember) return;
    // The bundle is told of the switch in every life state, even when the member's asleep bit
    // already matches. The kind test is what permits the downcast; a bundle of another kind is
    // passed over.
    if (a_pBundle && a_pBundle->IsKindOf(CKBundle::kClassId)) static_cast<CKBundle*>(a_pBundle)->SwitchMember(a_pMember, a_bActive);
    const bool bAsleep = (a_pMember->m_ui32Flags & CKEntity::kAsleepBit) != 0;
    if (m_i32LifeState != LIFE_RUNNING) {
        // Only recorded: the next ResetToInitial wakes the members left awake.
        if (a_bActive)
            a_pMember->m_ui32Flags &= ~CKEntity::kAsleepBit;
        else
            a_pMember->m_ui32Flags |= CKEntity::kAsleepBit;
        return;
    }
    // Wake and Sleep are called only on a real change, so repeating a request does not run them
    // again. The bit is written after the call.
    if (bAsleep && a_bActive) {
        a_pMember->Wake();
        a_pMember->m_ui32Flags &= ~CKEntity::kAsleepBit;
    } else if (!bAsleep && !a_bActive) {
        a_pMember->Sleep();
        a_pMember->m_ui32Flags |= CKEntity::kAsleepBit;
    }
}
