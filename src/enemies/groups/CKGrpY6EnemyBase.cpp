/*
 * Loads and owns the data of an enemy group and keeps the list of its awake enemies. Load reads
 * the whole record into a temporary SBaseRecord, and only a complete one is handed over by
 * TakeBaseRecord; a refusal puts the saved fields back and leaves the rest to the temporary's
 * destructor. AfterLoad then empties the awake list, which enemies join and leave as they wake and
 * sleep. The group deletes its member records itself, while hooks and parking nodes are references
 * resolved from the stream.
 */
#include "enemies/groups/CKGrpY6EnemyBase.h"

#include <cstdint>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKBeaconSet.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "gameplay/beacons/CKSrvBeacon.h"

namespace {

constexpr const char* kEnemyGroupRecord = "enemy group";
// Knock-back and damage: the least a member record takes in the stream.
constexpr uint32_t kEnemyGroupMemberRecordBytes = 13;

// The array owns its records, so they are deleted one by one before the storage goes. Count and
// capacity end at 0, so a second call, as when the destructor follows Release, finds nothing to
// delete.
void EnemyGroupFreeRecords(CKArray<CKEnemyMemberRecord*, 5>& a_Records) {
    for (CKEnemyMemberRecord* pRecord : a_Records) delete pRecord;
    a_Records.m_ui32Count = 0;
    FreeArrayStorage(a_Records);
    a_Records.m_ui32Capacity = 0;
}

}  // namespace

CKGrpY6EnemyBase::CKGrpY6EnemyBase() { m_ui32Priority = kEntityPriority; }

CKGrpY6EnemyBase::~CKGrpY6EnemyBase() {
    FreeMemberRecords();
    FreeArrayStorage(m_MemberHooks);
    FreeArrayStorage(m_ParkingNodes);
}

void CKGrpY6EnemyBase::FreeMemberRecords() { EnemyGroupFreeRecords(m_MemberRecords); }

// Runs on every way out of Load. After a refusal it frees what was read so far; after
// TakeBaseRecord it relies on MoveArrayStorage having emptied the arrays, or the group's new
// records would be deleted here.
CKGrpY6EnemyBase::SBaseRecord::~SBaseRecord() {
    EnemyGroupFreeRecords(m_Records);
    FreeArrayStorage(m_Hooks);
    FreeArrayStorage(m_Nodes);
}

void CKGrpY6EnemyBase::Release() {
    FreeMemberRecords();
    FreePtrArray(m_MemberHooks);
    FreePtrArray(m_ParkingNodes);
    m_ui32AwakeCount = 0;
    m_pMembers = nullptr;
}

// ---------------------------------------------------------------- record

int CKGrpY6EnemyBase::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds count as success and leave the stream untouched.
    if (a_iKind != 0) return 1;
    SBaseRecord record;
    const int iResult = ReadBaseRecord(a_pStream, &record);
    if (iResult != 1) return iResult;
    TakeBaseRecord(&record);
    return 1;
}

int CKGrpY6EnemyBase::RefuseAfterBase(CKStream* a_pStream, SBaseRecord* a_pRecord, const char* a_szWhat) {
    RestoreFields(a_pRecord->m_Saved);
    return RefuseRecord(a_pStream, kEnemyGroupRecord, "%s", a_szWhat);
}

int CKGrpY6EnemyBase::ReadBaseRecord(CKStream* a_pStream, SBaseRecord* a_pRecord) {
    SBaseRecord& r = *a_pRecord;
    // Taken first, because LoadFields writes straight into the group and a later refusal needs the
    // old values.
    r.m_Saved = SaveFields();
    auto refuse = [&](const char* a_szWhat) { return RefuseAfterBase(a_pStream, a_pRecord, a_szWhat); };
    LoadFields(a_pStream, 0);
    if (a_pStream->HasReadError()) return refuse("short read of the group record, or a link of the wrong kind");

    const uint32_t ui32Records = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return refuse("short read of the member-record count");
    // Three 4-byte floats and one damage byte make the 13, so 10 records need at least 130 bytes.
    // Checking before Allocate keeps a corrupt count from asking for a huge block.
    if (!a_pStream->CheckCount(ui32Records, kEnemyGroupMemberRecordBytes))
        return refuse("more member records than the stream holds");
    if (!r.m_Records.Allocate(ui32Records)) return refuse("no memory for the member records");
    for (uint32_t i = 0; i < ui32Records; ++i) {
        CKEnemyMemberRecord* pRecord = NewMemberRecord();
        if (!pRecord) return refuse("no memory for a member record");
        // Appended before it is filled, so a short read leaves it in the temporary, whose
        // destructor deletes it.
        r.m_Records.Append(pRecord);
        LoadMemberRecord(a_pStream, pRecord);
        if (a_pStream->HasReadError()) return refuse("short read of the member records");
    }

    r.m_pRef = StreamReadResolvedRef(a_pStream);
    const uint32_t ui32Hooks = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return refuse("short read of the member-hook count");
    if (ui32Hooks > kMaxMemberHooks) return refuse("more than 50 member hooks");
    if (!a_pStream->CheckCount(ui32Hooks, 4)) return refuse("more member hooks than the stream holds");
    if (!r.m_Hooks.Allocate(ui32Hooks)) return refuse("no memory for the member hooks");
    for (uint32_t i = 0; i < ui32Hooks; ++i) {
        CKObject* pHook = StreamReadResolvedRef(a_pStream);
        // A null reference is accepted and keeps its place; the loops over the hooks skip it.
        if (pHook && !pHook->IsKindOf(class_ids::CKHkY6Enemy.Id()))
            return refuse("a member hook that is not an enemy hook");
        r.m_Hooks.Append(pHook);
    }

    const uint32_t ui32Nodes = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return refuse("short read of the parking-node count");
    if (!a_pStream->CheckCount(ui32Nodes, 4)) return refuse("more parking nodes than the stream holds");
    if (!r.m_Nodes.Allocate(ui32Nodes)) return refuse("no memory for the parking nodes");
    // Null nodes are kept too, since GetParkingNode looks them up by position.
    for (uint32_t i = 0; i < ui32Nodes; ++i) r.m_Nodes.Append(StreamReadResolvedRef(a_pStream));
    if (a_pStream->HasReadError()) return refuse("short read of the parking nodes");
    return 1;
}

void CKGrpY6EnemyBase::TakeBaseRecord(SBaseRecord* a_pRecord) {
    SBaseRecord& r = *a_pRecord;
    // Nothing from here on can refuse. The old records must be deleted before the move, since this
    // array is what owns them.
    FreeMemberRecords();
    MoveArrayStorage(m_MemberRecords, r.m_Records);
    m_pBaseRef = r.m_pRef;
    MoveArrayStorage(m_MemberHooks, r.m_Hooks);
    MoveArrayStorage(m_ParkingNodes, r.m_Nodes);
}

int CKGrpY6EnemyBase::AfterLoad(int a_iKind) {
    CKGroup::AfterLoad(a_iKind);
    m_ui32AwakeCount = 0;
    return 1;
}

int CKGrpY6EnemyBase::Notify(int a_iCode) { return NotifyMembers(a_iCode); }

// ---------------------------------------------------------------- messages

int CKGrpY6EnemyBase::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // 1 means not handled; a beacon message returns 0 whether or not the transfer took place.
    if (a_ui16Message != MSG_BEACONS_WRITE && a_ui16Message != MSG_BEACONS_READ) return 1;
    auto* pTransfer = static_cast<CKBeaconTransfer*>(a_pParam);
    if (!pTransfer || !pTransfer->m_pStream || !pTransfer->m_pSet) return 0;
    // Each beacon moves as 6 bytes then 2; the count is used up to -1, as the loop that
    // counts it down leaves it.
    const bool bRead = a_ui16Message == MSG_BEACONS_READ;
    if (CKSrvBeacon::CheckTransfer(pTransfer, bRead, "enemy group beacons")) {
        CKSrvBeacon::TransferSplit(pTransfer, bRead);
        pTransfer->m_ui32Count = UINT32_MAX;
    }
    return 0;
}

// ---------------------------------------------------------------- phases

void CKGrpY6EnemyBase::ResetToInitial() { m_pFightZone = nullptr; }

void CKGrpY6EnemyBase::RegisterMembers() {
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    if (!pCore) return;
    for (CKObject* pHook : m_MemberHooks)
        if (pHook && pHook->IsKindOf(CKEntity::kClassId)) pCore->SetEntityEnabled(static_cast<CKEntity*>(pHook), true);
}

void CKGrpY6EnemyBase::UnregisterMembers() {
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    if (!pCore) return;
    for (CKObject* pHook : m_MemberHooks)
        if (pHook && pHook->IsKindOf(CKEntity::kClassId)) pCore->SetEntityEnabled(static_cast<CKEntity*>(pHook), false);
}

// ---------------------------------------------------------------- fight zone and members

void CKGrpY6EnemyBase::SetFightZone(CKGrpFightZone* a_pZone) {
    if (!m_pFightZone) m_pFightZone = a_pZone;
}

void CKGrpY6EnemyBase::ClearFightZone(CKGrpFightZone* a_pZone) {
    // Only the zone that holds the group can let it go; a call from another zone changes nothing.
    if (m_pFightZone == a_pZone) m_pFightZone = nullptr;
}

CKEnemyMemberRecord* CKGrpY6EnemyBase::GetMember(int32_t a_i32Index) const {
    if (a_i32Index < 0 || static_cast<uint32_t>(a_i32Index) >= m_MemberRecords.Count()) return nullptr;
    return m_MemberRecords[static_cast<uint32_t>(a_i32Index)];
}

// A hook must not be added twice: it would take two places, and RemoveAwakeMember frees only the
// first.
void CKGrpY6EnemyBase::AddAwakeMember(CKEnemyGroupMember* a_pHook) {
    if (!a_pHook) return;
    if (m_ui32AwakeCount >= kMaxAwake) {
        if (!m_bAwakeOverflowReported)
            ReportRecordFault(kEnemyGroupRecord, "more than %u enemies awake at once; the others are left out",
                              kMaxAwake);
        m_bAwakeOverflowReported = true;
        return;
    }
    m_apAwake[m_ui32AwakeCount++] = a_pHook;
}

void CKGrpY6EnemyBase::RemoveAwakeMember(CKEnemyGroupMember* a_pHook) {
    for (uint32_t i = 0; i < m_ui32AwakeCount; ++i)
        if (m_apAwake[i] == a_pHook) {
            // The last entry fills the gap: removing B from A, B, C, D leaves A, D, C. Order is
            // not kept, so a loop that may remove entries as it goes has to run backwards or it
            // skips the moved one.
            m_apAwake[i] = m_apAwake[--m_ui32AwakeCount];
            m_apAwake[m_ui32AwakeCount] = nullptr;
            return;
        }
}
