/*
 * Brings the fight zones of a sector into play and takes them out again as one. Activation goes
 * through SetMemberActive and registration through SetEntityEnabled, both over the same walk of
 * the sub-group chain, and without a core manager neither does anything. A group record that fails
 * to read is undone by putting back the fields saved before it.
 */
#include "enemies/groups/CKFightZoneSectorGrpRoot.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "enemies/groups/CKGrpFightZone.h"

K_REGISTER_CLASS(CKFightZoneSectorGrpRoot);

namespace {

// The zones the root holds; other sub-groups are passed over.
template <class Fn>
void SectorRootForEachZone(CKEntity* a_pFirst, Fn a_Fn) {
    // A looping chain has no null end, so the walk would not finish; such a chain is skipped whole
    // and no zone is visited.
    if (CKGroup::ChainLoops(a_pFirst)) return;
    for (CKEntity* p = a_pFirst; p; p = p->m_pNextInGroup)
        if (p->IsKindOf(CKGrpFightZone::kClassId)) a_Fn(static_cast<CKGrpFightZone*>(p));
}

}  // namespace

CKFightZoneSectorGrpRoot::CKFightZoneSectorGrpRoot() { m_ui32Priority = kEntityPriority; }

int CKFightZoneSectorGrpRoot::Notify(int a_iCode) { return NotifyMembers(a_iCode); }

int CKFightZoneSectorGrpRoot::Load(CKStream* a_pStream, int a_iKind) {
    const SavedFields before = SaveFields();
    LoadFields(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) {
        RestoreFields(before);
        return RefuseRecord(a_pStream, "fight zone root", "short read of the group record, or a link of the wrong kind");
    }
    return 1;
}

void CKFightZoneSectorGrpRoot::PlaceFromState() {
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    const bool bInactive = (m_ui32Flags & kInactiveBit) != 0;
    SectorRootForEachZone(m_pSubGroups, [&](CKGrpFightZone* a_pZone) {
        if (a_pZone->IsRunning()) {
            // Stop leaves the running bit alone, so it is cleared here. Left set, the zone would
            // still count as running and its next activation check would not call Start.
            a_pZone->m_ui32Flags &= ~CKGrpFightZone::kRunningBit;
            a_pZone->Stop();
        }
        // An inactive root has its running zones stopped but switches none of them on.
        if (!bInactive && pCore) pCore->SetMemberActive(a_pZone, true);
    });
}

void CKFightZoneSectorGrpRoot::OnActivate() {
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager())
        SectorRootForEachZone(m_pSubGroups, [&](CKGrpFightZone* a_pZone) { pCore->SetMemberActive(a_pZone, true); });
}

void CKFightZoneSectorGrpRoot::OnDeactivate() {
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager())
        SectorRootForEachZone(m_pSubGroups, [&](CKGrpFightZone* a_pZone) { pCore->SetMemberActive(a_pZone, false); });
}

void CKFightZoneSectorGrpRoot::RegisterMembers() {
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager())
        SectorRootForEachZone(m_pSubGroups, [&](CKGrpFightZone* a_pZone) { pCore->SetEntityEnabled(a_pZone, true); });
}

void CKFightZoneSectorGrpRoot::UnregisterMembers() {
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager())
        SectorRootForEachZone(m_pSubGroups, [&](CKGrpFightZone* a_pZone) { pCore->SetEntityEnabled(a_pZone, false); });
}
