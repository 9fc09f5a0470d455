/*
 * Loads a squad's list of enemy parameter components, passes notifications on to them and admits
 * only enemy hooks as members. Kinds 4 to 6 are save passes, for which loading and notifying both
 * end after the group part. A refused record puts the saved group fields back and leaves the
 * component list untouched.
 */
#include "enemies/groups/CKGrpPoolSquad.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "enemies/hook/CKHkY6EnemyBase.h"

K_REGISTER_CLASS(CKGrpPoolSquad);

namespace {

bool PoolSquadIsSavePass(int a_iKind) { return a_iKind >= 4 && a_iKind <= 6; }

}  // namespace

CKGrpPoolSquad::~CKGrpPoolSquad() { FreeArrayStorage(m_Cpnts); }

int CKGrpPoolSquad::Notify(int a_iCode) {
    NotifyMembers(a_iCode);
    if (PoolSquadIsSavePass(a_iCode)) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    // Entries can be null, since loading keeps null references.
    for (CKY6EnemyCpnt* pCpnt : m_Cpnts)
        if (pCpnt) pCpnt->Notify(a_iCode);
    return 1;
}

int CKGrpPoolSquad::Load(CKStream* a_pStream, int a_iKind) {
    const SavedFields before = SaveFields();
    // Undoes what LoadFields overwrote; the components need no undoing because they gather in a
    // local list first.
    auto refuse = [&](const char* a_szWhat) {
        RestoreFields(before);
        return RefuseRecord(a_pStream, "pool squad", "%s", a_szWhat);
    };
    LoadFields(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return refuse("short read of the group record, or a link of the wrong kind");
    if (PoolSquadIsSavePass(a_iKind)) return 1;
    const uint32_t ui32Count = a_pStream->ReadU32();
    // Checked before allocating, at four bytes a reference: a count of 3 needs 12 bytes.
    if (a_pStream->HasReadError() || ui32Count > kMaxCpnts || !a_pStream->CheckCount(ui32Count, 4))
        return refuse("more components than the stream holds");
    CKArray<CKY6EnemyCpnt*, 5> cpnts;
    if (!cpnts.Allocate(ui32Count)) return refuse("no memory for the components");
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKObject* pCpnt = nullptr;
        StreamReadObjectRef(a_pStream, &pCpnt);
        if (a_pStream->HasReadError()) return refuse("short read of the components");
        // A null reference passes and is appended, so later components keep their index.
        if (pCpnt && !pCpnt->IsKindOf(CKY6EnemyCpnt::kClassId))
            return refuse("a component that is not an enemy's parameter component");
        cpnts.Append(static_cast<CKY6EnemyCpnt*>(pCpnt));
    }
    const uint8_t ui8Unused = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return refuse("short read of its last byte");
    // Reached only once the whole record has been read.
    MoveArrayStorage(m_Cpnts, cpnts);
    m_ui8Unused = ui8Unused;
    return 1;
}

bool CKGrpPoolSquad::CanAccept(CKObject* a_pMember) {
    return a_pMember && a_pMember->IsKindOf(CKHkY6EnemyBase::kClassId);
}
