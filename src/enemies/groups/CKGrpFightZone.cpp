#include "enemies/groups/CKGrpFightZone.h"

#include <cstdint>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/saving/CKSavingManager.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/groups/CKY6FightZoneCpnt.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"

K_REGISTER_CLASS(CKGrpFightZone);

namespace {

constexpr const char* kFightZoneRecord = "fight zone";
// The least each list's entries take in the stream (references at 4 bytes).
constexpr uint32_t kFightZonePoolBytes = 7;
constexpr uint32_t kFightZoneSpawnPointBytes = 25;
constexpr uint32_t kFightZoneTransferBytes = 32;
constexpr uint32_t kFightZoneMoveBytes = 11;
constexpr uint32_t kFightZonePointBytes = 12;

int32_t FightZoneClampCount(int64_t a_i64Value) {
    return static_cast<int32_t>(a_i64Value < INT32_MIN ? INT32_MIN : a_i64Value > INT32_MAX ? INT32_MAX : a_i64Value);
}

CKObject* FightZoneReadRef(CKStream* a_pStream) {
    CKObject* pObject = nullptr;
    StreamReadObjectRef(a_pStream, &pObject);
    return a_pStream->GetReferenceResolver() && !a_pStream->HasReadError() ? pObject : nullptr;
}

// A box as the record keeps it: its centre and half extents.
void FightZoneReadBox(CKStream* a_pStream, CAxisAlignedBox* a_pBox) {
    CVector3 centre, half;
    centre.x = a_pStream->ReadF32();
    centre.y = a_pStream->ReadF32();
    centre.z = a_pStream->ReadF32();
    half.x = a_pStream->ReadF32();
    half.y = a_pStream->ReadF32();
    half.z = a_pStream->ReadF32();
    a_pBox->SetFromCenter(&centre, &half);
}

// A list the zone does not keep yet: its count, checked against the stream, and its
// entries read over (references through the resolver, which may take more than 4 bytes).
bool FightZoneReadOver(CKStream* a_pStream, uint32_t a_ui32EntryBytes, uint32_t a_ui32LeadingBytes,
                       uint32_t a_ui32References, uint32_t a_ui32TrailingBytes) {
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, a_ui32EntryBytes)) return false;
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i) {
        a_pStream->Skip(static_cast<int32_t>(a_ui32LeadingBytes));
        for (uint32_t j = 0; j < a_ui32References; ++j) FightZoneReadRef(a_pStream);
        a_pStream->Skip(static_cast<int32_t>(a_ui32TrailingBytes));
    }
    return !a_pStream->HasReadError();
}

}  // namespace

CKGrpFightZone::CKGrpFightZone() { m_ui32Priority = kEntityPriority; }

CKGrpFightZone::~CKGrpFightZone() { FreeArrayStorage(m_Pools); }

// ---------------------------------------------------------------- record

int CKGrpFightZone::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const SavedFields before = SaveFields();
    auto refuse = [&](const char* a_szWhat) {
        RestoreFields(before);
        return RefuseRecord(a_pStream, kFightZoneRecord, "%s", a_szWhat);
    };
    LoadFields(a_pStream, 0);
    if (a_pStream->HasReadError()) return refuse("short read of the group record, or a link of the wrong kind");

    // The zone's own fields, first to last.
    CAxisAlignedBox queryBox, activationBox;
    FightZoneReadBox(a_pStream, &queryBox);
    FightZoneReadBox(a_pStream, &activationBox);
    const uint32_t ui32VisualVariant = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return refuse("short read of the boxes");
    if (!FightZoneReadOver(a_pStream, 4, 0, 1, 0)) return refuse("more squads than the stream holds, or a short read");

    const uint32_t ui32Pools = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Pools, kFightZonePoolBytes))
        return refuse("more pools than the stream holds");
    CKArray<CKFightZonePool> pools;
    if (!pools.Allocate(ui32Pools)) return refuse("no memory for the pools");
    for (uint32_t i = 0; i < ui32Pools; ++i) {
        CKFightZonePool pool{};
        pool.m_pPoolSquad = FightZoneReadRef(a_pStream);
        pool.m_ui8CpntIndex = a_pStream->ReadU8();
        pool.m_i16Maximum = a_pStream->ReadI16();
        pools.Append(pool);
    }
    const uint32_t ui32WaveCount = a_pStream->ReadU32();
    const uint32_t ui32InitialWave = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return refuse("short read of the pools or the waves");

    if (!FightZoneReadOver(a_pStream, kFightZoneSpawnPointBytes, kFightZoneSpawnPointBytes, 0, 0))
        return refuse("more spawn points than the stream holds, or a short read");
    if (!FightZoneReadOver(a_pStream, kFightZoneTransferBytes, kFightZoneTransferBytes - 4, 1, 0))
        return refuse("more transfers than the stream holds, or a short read");
    const int32_t i32MaxTotal = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return refuse("short read of the spawn limit");
    if (!FightZoneReadOver(a_pStream, kFightZoneMoveBytes, 3, 2, 0))
        return refuse("more moves than the stream holds, or a short read");
    if (!FightZoneReadOver(a_pStream, kFightZonePointBytes, kFightZonePointBytes, 0, 0))
        return refuse("more points than the stream holds, or a short read");
    const uint8_t ui8AutoStart = a_pStream->ReadU8();
    CKEventList aEvents[EVENT_COUNT];
    for (CKEventList& events : aEvents) {
        events.Load(a_pStream, 0);
        if (a_pStream->HasReadError()) return refuse("short read, or an event list longer than the record");
    }
    CKObject* pCpnt = FightZoneReadRef(a_pStream);
    if (a_pStream->HasReadError()) return refuse("short read of the component");
    if (pCpnt && !pCpnt->IsKindOf(CKY6FightZoneCpnt::kClassId))
        return refuse("a component that is not a fight zone component");

    m_QueryBox = queryBox;
    m_ActivationBox = activationBox;
    m_ui32VisualVariant = ui32VisualVariant;
    MoveArrayStorage(m_Pools, pools);
    m_ui32WaveCount = ui32WaveCount;
    m_ui32InitialWave = ui32InitialWave;
    m_i32MaxTotalSpawns = i32MaxTotal;
    m_ui8AutoStart = ui8AutoStart;
    for (uint32_t i = 0; i < EVENT_COUNT; ++i) m_aEvents[i] = aEvents[i];
    m_pCpnt = static_cast<CKY6FightZoneCpnt*>(pCpnt);
    return 1;
}

int CKGrpFightZone::Save(CKStream* a_pStream, int a_iKind) {
    (void)a_pStream, (void)a_iKind;
    return 1;
}

int CKGrpFightZone::AfterLoad(int a_iKind) {
    CKGroup::AfterLoad(a_iKind);
    m_ui32Flags &= ~kRunningBit;
    return 1;
}

int CKGrpFightZone::Notify(int a_iCode) {
    NotifyMembers(a_iCode);
    if (a_iCode == 0) {
        RegisterForSavingOn(this, a_iCode);
        if (m_pCpnt) m_pCpnt->Notify(a_iCode);
    }
    return 1;
}

// ---------------------------------------------------------------- arming and the claim

void CKGrpFightZone::SetArmed(bool a_bOn) {
    if (a_bOn && !IsArmed()) m_i32TotalSpawned = 0;
    if (a_bOn)
        m_ui32Flags |= kArmedBit;
    else
        m_ui32Flags &= ~kArmedBit;
}

void CKGrpFightZone::Disarm() {
    SetArmed(false);
    m_ui32Flags &= ~kHeroInsideBit;
}

void CKGrpFightZone::ResetToInitial() { Disarm(); }
void CKGrpFightZone::PlaceFromState() { Disarm(); }

void CKGrpFightZone::Start() {
    for (CKFightZonePool& pool : m_Pools) pool.m_ui16Spawned = 0;
    m_i32TotalSpawned = 0;
    m_ui32CurrentWave = m_ui32InitialWave;
    if (CKGrpY6Enemy* pGroup = CKGrpY6Enemy::GetEnemyGroup()) pGroup->SetFightZone(this);
    m_aEvents[EVENT_STARTED].Signal(this);
}

void CKGrpFightZone::Stop() {
    if (CKGrpY6Enemy* pGroup = CKGrpY6Enemy::GetEnemyGroup()) pGroup->ClearFightZone(this);
    m_aEvents[EVENT_STOPPED].Signal(this);
}

void CKGrpFightZone::CheckActivation() {
    CVector3 point{0.0f, 0.0f, 0.0f};
    if (CKHeroGroupInterface* pHeroes = GetHeroGroupInterface()) {
        CKHeroInterface* const* ppHeroes = pHeroes->GetHeroes();
        if (ppHeroes && ppHeroes[0] && ppHeroes[0]->GetPosition()) point = *ppHeroes[0]->GetPosition();
    }
    if (m_ActivationBox.ContainsPoint(&point)) {
        if (!(m_ui32Flags & kHeroInsideBit)) {
            m_aEvents[EVENT_HERO_ENTERED].Signal(this);
            m_ui32Flags |= kHeroInsideBit;
        }
        if (m_ui8AutoStart && !IsArmed()) SetArmed(true);
        if (IsArmed()) {
            if (!IsRunning()) {
                m_ui32Flags |= kRunningBit;
                Start();
            }
            return;
        }
    } else if (m_ui32Flags & kHeroInsideBit) {
        m_aEvents[EVENT_HERO_LEFT].Signal(this);
        m_ui32Flags &= ~kHeroInsideBit;
    }
    if (IsRunning()) {
        m_ui32Flags &= ~kRunningBit;
        Stop();
    }
}

void CKGrpFightZone::Update(CKTimer* a_pFrame) {
    (void)a_pFrame;
    CheckActivation();
}

void CKGrpFightZone::Sleep() {
    if (!IsRunning()) return;
    m_ui32Flags &= ~kRunningBit;
    Stop();
}

int CKGrpFightZone::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case MSG_SET_ARMED: {
            if (!a_pParam) return 2;
            const uint8_t ui8Value = *static_cast<const uint8_t*>(a_pParam);
            SetArmed(ui8Value != 0);
            if (ui8Value == 1) {
                if (!IsRunning()) {
                    m_ui32Flags |= kRunningBit;
                    Start();
                }
            } else if (IsRunning()) {
                m_ui32Flags &= ~kRunningBit;
                Stop();
            }
            return 0;
        }
        case MSG_STOP:
            if (IsRunning()) {
                Disarm();
                m_ui32Flags &= ~kRunningBit;
                Stop();
            }
            return 0;
        default:
            return 1;
    }
}

// ---------------------------------------------------------------- pools

int32_t CKGrpFightZone::AccountSpawns(uint32_t a_ui32Pool, int32_t a_i32Count) {
    if (a_ui32Pool >= m_Pools.Count()) return 0;
    // Limits below 0 are no limits.
    int64_t i64Counted = a_i32Count;
    const int64_t i64OldTotal = m_i32TotalSpawned;
    int64_t i64Total = i64OldTotal + a_i32Count;
    if (m_i32MaxTotalSpawns >= 0 && i64Total >= m_i32MaxTotalSpawns) {
        i64Total = m_i32MaxTotalSpawns;
        i64Counted = m_i32MaxTotalSpawns - i64OldTotal;
    }
    m_i32TotalSpawned = FightZoneClampCount(i64Total);
    CKFightZonePool& pool = m_Pools[a_ui32Pool];
    const int64_t i64OldSpawned = pool.m_ui16Spawned;
    const int64_t i64Spawned = i64OldSpawned + a_i32Count;
    if (pool.m_i16Maximum >= 0 && i64Spawned >= pool.m_i16Maximum) {
        pool.m_ui16Spawned = static_cast<uint16_t>(pool.m_i16Maximum);
        return FightZoneClampCount(pool.m_i16Maximum - i64OldSpawned);
    }
    pool.m_ui16Spawned = static_cast<uint16_t>(i64Spawned < 0 ? 0 : i64Spawned > UINT16_MAX ? UINT16_MAX : i64Spawned);
    return FightZoneClampCount(i64Counted);
}
