/*
 * Runs a fight: it starts when an armed zone finds the hero in its activation box, or by message,
 * and ends when the hero leaves, the zone is disarmed or its pools and squads run out. Messages
 * book transfers and moves of enemies in the squads' counters at once, and Update then settles
 * them one enemy at a time over as many frames as it takes. Update also cools the spawn points,
 * lets the squads schedule their requests and, when one has enemies pending, lists the spawn
 * points that suit the camera. Spawns are held to a maximum per pool and one for the whole zone,
 * where a negative value means no limit.
 */
#include "enemies/groups/CKGrpFightZone.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "enemies/groups/CKGrpPoolSquad.h"
#include "enemies/groups/CKGrpSquad.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/groups/CKY6FightZoneCpnt.h"
#include "enemies/groups/SquadMembers.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"

K_REGISTER_CLASS(CKGrpFightZone);

namespace {

constexpr const char* kFightZoneRecord = "fight zone";
// The least each list's entries take in the stream (references at 4 bytes).
constexpr uint32_t kFightZonePoolBytes = 7;
// Two vectors of three floats and the flag byte: 12 + 12 + 1.
constexpr uint32_t kFightZoneSpawnPointBytes = 25;
// Two vectors, four single bytes and a squad reference: 24 + 4 + 4.
constexpr uint32_t kFightZoneTransferBytes = 32;
// Three single bytes and two squad references: 3 + 4 + 4.
constexpr uint32_t kFightZoneMoveBytes = 11;
constexpr uint32_t kFightZonePointBytes = 12;
constexpr uint32_t kFightZoneMaxPoints = 4096;
// The camera's view widened by half for the spawn rules: cos(fov x 1.5 / 2), in degrees.
constexpr float kFightZoneViewWidening = 1.5f;
// Radians in one degree: the camera's field of view is in degrees and std::cos takes radians.
constexpr float kFightZoneDegrees = 0.01745329f;
// A point facing the camera, far enough from it.
constexpr float kFightZoneFacingDot = -0.7f;
constexpr float kFightZoneFacingDistance = 2.5f;
// The starting value of the searches for a minimum. The hero distance query also reads it as "no
// hero found" when nothing has replaced it.
constexpr float kFightZoneNoTimer = 3.4028235e38f;

// Brings a sum made in 64 bits back into 32, stopping at the ends of the range instead of
// wrapping.
int32_t FightZoneClampCount(int64_t a_i64Value) {
    return static_cast<int32_t>(a_i64Value < INT32_MIN ? INT32_MIN : a_i64Value > INT32_MAX ? INT32_MAX : a_i64Value);
}

// A box as the record keeps it: its centre and half extents.
void FightZoneReadBox(CKStream* a_pStream, CAxisAlignedBox* a_pBox) {
    CVector3 centre, half;
    // One statement per float keeps the stream order fixed: the centre's x, y and z, then those of
    // the half extents.
    centre.x = a_pStream->ReadF32();
    centre.y = a_pStream->ReadF32();
    centre.z = a_pStream->ReadF32();
    half.x = a_pStream->ReadF32();
    half.y = a_pStream->ReadF32();
    half.z = a_pStream->ReadF32();
    a_pBox->SetFromCenter(&centre, &half);
}

CVector3 FightZoneReadVector(CKStream* a_pStream) {
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}

// A squad reference: null, or a squad.
bool FightZoneIsSquadOrNone(CKObject* a_pObject) {
    return !a_pObject || a_pObject->IsKindOf(CKGrpSquad::kClassId);
}

// A 32-bit message parameter; false without one.
bool FightZoneParam32(void* a_pParam, uint32_t* a_pui32Out) {
    if (!a_pParam) return false;
    // The parameter arrives as an untyped pointer; copying the bytes makes no demand on its
    // alignment.
    std::memcpy(a_pui32Out, a_pParam, sizeof(*a_pui32Out));
    return true;
}

void FightZoneSwitch(CKEntity* a_pEntity, bool a_bOn) {
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) pCore->SetMemberActive(a_pEntity, a_bOn);
}

// The queries are handed a plain object. Anything that is not a fight zone becomes null here, and
// the queries then answer false or zero.
CKGrpFightZone* FightZoneOf(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(CKGrpFightZone::kClassId) ? static_cast<CKGrpFightZone*>(a_pObject)
                                                                     : nullptr;
}

// Null when there is no hero group, no hero list or an empty one, so callers test the result
// before using it.
const CVector3* FightZoneFirstHero() {
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    CKHeroInterface* const* ppHeroes = pHeroes ? pHeroes->GetHeroes() : nullptr;
    return ppHeroes && ppHeroes[0] ? ppHeroes[0]->GetPosition() : nullptr;
}

// ---- queries
uint32_t FightZoneSquadTotal(const CKGrpFightZone* a_pZone, uint32_t a_ui32Pool) {
    uint32_t ui32Sum = 0;
    for (uint32_t i = 0; i < a_pZone->GetSquadCount(); ++i) ui32Sum += a_pZone->GetSquad(i)->GetTotal(a_ui32Pool);
    return ui32Sum;
}
// Counts the placed enemies alone, without those incoming or pending; a squad without a counter
// for the pool adds nothing.
uint32_t FightZonePlaced(const CKGrpFightZone* a_pZone, uint32_t a_ui32Pool) {
    uint32_t ui32Sum = 0;
    for (uint32_t i = 0; i < a_pZone->GetSquadCount(); ++i)
        if (const CKSquadPoolCounter* pCounter = a_pZone->GetSquad(i)->GetCounter(a_ui32Pool))
            ui32Sum += pCounter->m_ui8Placed;
    return ui32Sum;
}
// Enemies of the pool still to beat; 0 for a pool without a positive maximum.
int32_t FightZoneLeft(CKGrpFightZone* a_pZone, uint32_t a_ui32Pool) {
    const CKFightZonePool* pPool = a_pZone->GetPool(a_ui32Pool);
    if (!pPool || pPool->m_i16Maximum <= 0) return 0;
    // Those yet to spawn plus those standing in the squads. With a maximum of 10, 6 spawned and 4
    // placed, that is 10 - 6 + 4 = 8.
    return pPool->m_i16Maximum - pPool->m_ui16Spawned + static_cast<int32_t>(FightZonePlaced(a_pZone, a_ui32Pool));
}

bool FightZoneArmedQuery(CKObject* a_pObject, uint32_t) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    return pZone && pZone->IsArmed();
}
// Tests the first hero against the query box, which is separate from the activation box that
// starts the fight.
bool FightZoneHeroInBoxQuery(CKObject* a_pObject, uint32_t) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    const CVector3* pHero = FightZoneFirstHero();
    return pZone && pHero && pZone->GetQueryBox().ContainsPoint(pHero);
}
int32_t FightZonePoolTotalQuery(CKObject* a_pObject, uint32_t a_ui32Pool) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    return pZone && a_ui32Pool < pZone->GetPoolCount() ? static_cast<int32_t>(FightZoneSquadTotal(pZone, a_ui32Pool)) : 0;
}
int32_t FightZoneTotalQuery(CKObject* a_pObject, uint32_t) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    int32_t i32Sum = 0;
    for (uint32_t i = 0; pZone && i < pZone->GetPoolCount(); ++i)
        i32Sum += static_cast<int32_t>(FightZoneSquadTotal(pZone, i));
    return i32Sum;
}
int32_t FightZonePoolSpawnedQuery(CKObject* a_pObject, uint32_t a_ui32Pool) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    const CKFightZonePool* pPool = pZone ? pZone->GetPool(a_ui32Pool) : nullptr;
    return pPool ? pPool->m_ui16Spawned : 0;
}
int32_t FightZoneSpawnedQuery(CKObject* a_pObject, uint32_t) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    int32_t i32Sum = 0;
    for (uint32_t i = 0; pZone && i < pZone->GetPoolCount(); ++i) i32Sum += pZone->GetPool(i)->m_ui16Spawned;
    return i32Sum;
}
int32_t FightZonePoolLeftQuery(CKObject* a_pObject, uint32_t a_ui32Pool) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    return pZone ? FightZoneLeft(pZone, a_ui32Pool) : 0;
}
int32_t FightZoneLeftQuery(CKObject* a_pObject, uint32_t) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    int32_t i32Sum = 0;
    for (uint32_t i = 0; pZone && i < pZone->GetPoolCount(); ++i) {
        // One pool without a positive maximum makes the whole answer 0, not a partial sum: with 8
        // left in one pool and no limit on the next, the result is 0.
        if (pZone->GetPool(i)->m_i16Maximum <= 0) return 0;
        i32Sum += FightZoneLeft(pZone, i);
    }
    return i32Sum;
}
int32_t FightZonePoolMaximumQuery(CKObject* a_pObject, uint32_t a_ui32Pool) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    const CKFightZonePool* pPool = pZone ? pZone->GetPool(a_ui32Pool) : nullptr;
    return pPool && pPool->m_i16Maximum > 0 ? pPool->m_i16Maximum : 0;
}
int32_t FightZoneMaximumQuery(CKObject* a_pObject, uint32_t) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    int32_t i32Sum = 0;
    for (uint32_t i = 0; pZone && i < pZone->GetPoolCount(); ++i) {
        // The same rule as for the enemies left: a single pool without a positive maximum turns
        // the sum into 0.
        if (pZone->GetPool(i)->m_i16Maximum <= 0) return 0;
        i32Sum += pZone->GetPool(i)->m_i16Maximum;
    }
    return i32Sum;
}
// Distance on the ground plane from the chosen point to the nearest hero; height is ignored. An
// unknown point, or no hero with a position, gives 0.
float FightZoneHeroDistanceQuery(CKObject* a_pObject, uint32_t a_ui32Point) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    const CVector3* pPoint = pZone ? pZone->GetPoint(a_ui32Point) : nullptr;
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    CKHeroInterface* const* ppHeroes = pHeroes ? pHeroes->GetHeroes() : nullptr;
    if (!pPoint || !ppHeroes) return 0.0f;
    float fBest = kFightZoneNoTimer;
    // The hero list ends with a null entry and carries no count.
    for (CKHeroInterface* const* pp = ppHeroes; *pp; ++pp)
        if (const CVector3* pPosition = (*pp)->GetPosition()) {
            const float fDistance = DistanceXZ(*pPosition, *pPoint);
            if (fDistance < fBest) fBest = fDistance;
        }
    return fBest < kFightZoneNoTimer ? fBest : 0.0f;
}
bool FightZoneTimedRequestsQuery(CKObject* a_pObject, uint32_t) {
    CKGrpFightZone* pZone = FightZoneOf(a_pObject);
    for (uint32_t i = 0; pZone && i < pZone->GetSquadCount(); ++i)
        if (pZone->GetSquad(i)->HasTimedRequests()) return true;
    return false;
}
// True for a zone whose squads have no timed request waiting and a total of zero over its pools.
// The selector is passed on, but neither of the two queries uses it.
bool FightZoneEmptyQuery(CKObject* a_pObject, uint32_t a_ui32Selector) {
    return FightZoneOf(a_pObject) && !FightZoneTimedRequestsQuery(a_pObject, a_ui32Selector) &&
           FightZoneTotalQuery(a_pObject, a_ui32Selector) == 0;
}

}  // namespace

CKGrpFightZone::CKGrpFightZone() { m_ui32Priority = kEntityPriority; }

CKGrpFightZone::~CKGrpFightZone() {
    m_SpawnCandidates.Clear();
    m_PendingTransfers.Clear();
    m_MovesInProgress.Clear();
    FreeArrayStorage(m_Squads);
    FreeArrayStorage(m_Pools);
    FreeArrayStorage(m_SpawnPoints);
    FreeArrayStorage(m_Transfers);
    FreeArrayStorage(m_Moves);
    FreeArrayStorage(m_Points);
}

// ---------------------------------------------------------------- record

int CKGrpFightZone::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds succeed without reading a byte from the stream.
    if (a_iKind != 0) return 1;
    const SavedFields before = SaveFields();
    auto refuse = [&](const char* a_szWhat) {
        // Restoring the group's fields is enough to undo a refused record, because the zone's own
        // fields are read into locals and assigned after the last check.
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

    const uint32_t ui32Squads = a_pStream->ReadU32();
    // The count is checked before the allocation, so a damaged one cannot ask for a huge array.
    // The transfers, points and other lists below follow the same pattern.
    if (a_pStream->HasReadError() || ui32Squads > kMaxSquads || !a_pStream->CheckCount(ui32Squads, 4))
        return refuse("more squads than the stream holds");
    CKArray<CKGrpSquad*> squads;
    if (!squads.Allocate(ui32Squads)) return refuse("no memory for the squads");
    for (uint32_t i = 0; i < ui32Squads; ++i) {
        CKObject* pSquad = StreamReadResolvedRef(a_pStream);
        if (a_pStream->HasReadError()) return refuse("short read of the squads");
        // A squad in this list may not be null, unlike those named by transfers and moves: the
        // loops over m_Squads use their entries without testing them.
        if (!pSquad || !pSquad->IsKindOf(CKGrpSquad::kClassId)) return refuse("a squad that is not a squad");
        squads.Append(static_cast<CKGrpSquad*>(pSquad));
    }

    const uint32_t ui32Pools = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || ui32Pools > kMaxPools || !a_pStream->CheckCount(ui32Pools, kFightZonePoolBytes))
        return refuse("more pools than the stream holds");
    CKArray<CKFightZonePool> pools;
    if (!pools.Allocate(ui32Pools)) return refuse("no memory for the pools");
    for (uint32_t i = 0; i < ui32Pools; ++i) {
        CKFightZonePool pool{};
        pool.m_pPoolSquad = StreamReadResolvedRef(a_pStream);
        pool.m_ui8CpntIndex = a_pStream->ReadU8();
        pool.m_i16Maximum = a_pStream->ReadI16();
        // A pool may have no pool squad, but one that is named must be of the right class.
        if (pool.m_pPoolSquad && !pool.m_pPoolSquad->IsKindOf(CKGrpPoolSquad::kClassId))
            return refuse("a pool that is not a pool squad");
        pools.Append(pool);
    }
    const uint32_t ui32WaveCount = a_pStream->ReadU32();
    const uint32_t ui32InitialWave = a_pStream->ReadU32();
    // The pool loop does not look for read errors itself; this check covers it together with the
    // two wave numbers.
    if (a_pStream->HasReadError()) return refuse("short read of the pools or the waves");
    // With 3 waves the initial one may be 0, 1 or 2. Zero also passes for a zone without waves,
    // where the wave messages are turned away.
    if (ui32InitialWave != 0 && ui32InitialWave >= ui32WaveCount) return refuse("an initial wave past the waves");

    const uint32_t ui32SpawnPoints = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || ui32SpawnPoints > kMaxSpawnPoints ||
        !a_pStream->CheckCount(ui32SpawnPoints, kFightZoneSpawnPointBytes))
        return refuse("more spawn points than the stream holds");
    CKArray<CKFightZoneSpawnPoint> spawnPoints;
    if (!spawnPoints.Allocate(ui32SpawnPoints)) return refuse("no memory for the spawn points");
    for (uint32_t i = 0; i < ui32SpawnPoints; ++i) {
        CKFightZoneSpawnPoint point{};
        point.m_Position = FightZoneReadVector(a_pStream);
        point.m_Direction = FightZoneReadVector(a_pStream);
        point.m_ui8Flags = a_pStream->ReadU8();
        // These numbers go into the view and distance arithmetic and on to Teleport, where a NaN
        // or an infinity would spread.
        if (!IsFinite(point.m_Position) || !IsFinite(point.m_Direction))
            return refuse("a spawn point that is not a finite number");
        spawnPoints.Append(point);
    }
    if (a_pStream->HasReadError()) return refuse("short read of the spawn points");

    const uint32_t ui32Transfers = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || ui32Transfers > 256 ||
        !a_pStream->CheckCount(ui32Transfers, kFightZoneTransferBytes))
        return refuse("more transfers than the stream holds");
    CKArray<CKFightZoneTransfer> transfers;
    if (!transfers.Allocate(ui32Transfers)) return refuse("no memory for the transfers");
    for (uint32_t i = 0; i < ui32Transfers; ++i) {
        CKFightZoneTransfer transfer{};
        transfer.m_Position = FightZoneReadVector(a_pStream);
        transfer.m_Direction = FightZoneReadVector(a_pStream);
        transfer.m_ui8SpawnKind = a_pStream->ReadU8();
        transfer.m_ui8Pool = a_pStream->ReadU8();
        transfer.m_ui8Count = a_pStream->ReadU8();
        transfer.m_ui8Placed = a_pStream->ReadU8();
        CKObject* pSquad = StreamReadResolvedRef(a_pStream);
        if (a_pStream->HasReadError()) return refuse("short read of the transfers");
        if (!IsFinite(transfer.m_Position) || !IsFinite(transfer.m_Direction))
            return refuse("a transfer that is not a finite number");
        // The index is checked against the count read earlier in this same record, not against the
        // pools the zone holds now.
        if (transfer.m_ui8Pool >= ui32Pools) return refuse("a transfer of a pool past the pools");
        if (!FightZoneIsSquadOrNone(pSquad)) return refuse("a transfer to a squad that is not a squad");
        // The class check above makes this cast hold, and a null reference stays null, which means
        // that no squad is named.
        transfer.m_pSquad = static_cast<CKGrpSquad*>(pSquad);
        transfers.Append(transfer);
    }
    const int32_t i32MaxTotal = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return refuse("short read of the spawn limit");

    const uint32_t ui32Moves = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || ui32Moves > 256 || !a_pStream->CheckCount(ui32Moves, kFightZoneMoveBytes))
        return refuse("more moves than the stream holds");
    CKArray<CKFightZoneMove> moves;
    if (!moves.Allocate(ui32Moves)) return refuse("no memory for the moves");
    for (uint32_t i = 0; i < ui32Moves; ++i) {
        CKFightZoneMove move{};
        move.m_ui8Kind = a_pStream->ReadU8();
        move.m_ui8Pool = a_pStream->ReadU8();
        move.m_ui8Count = a_pStream->ReadU8();
        CKObject* pSource = StreamReadResolvedRef(a_pStream);
        CKObject* pDestination = StreamReadResolvedRef(a_pStream);
        if (a_pStream->HasReadError()) return refuse("short read of the moves");
        if (move.m_ui8Kind > 1) return refuse("a move of a kind other than 0 and 1");
        // Kind 1 goes through every pool and ignores this index, so the range matters for kind 0
        // alone.
        if (move.m_ui8Kind == 0 && move.m_ui8Pool >= ui32Pools) return refuse("a move of a pool past the pools");
        if (!FightZoneIsSquadOrNone(pSource) || !FightZoneIsSquadOrNone(pDestination))
            return refuse("a move between groups that are not squads");
        move.m_pSource = static_cast<CKGrpSquad*>(pSource);
        move.m_pDestination = static_cast<CKGrpSquad*>(pDestination);
        moves.Append(move);
    }

    const uint32_t ui32Points = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || ui32Points > kFightZoneMaxPoints ||
        !a_pStream->CheckCount(ui32Points, kFightZonePointBytes))
        return refuse("more points than the stream holds");
    CKArray<CVector3, 5> points;
    if (!points.Allocate(ui32Points ? ui32Points : 5)) return refuse("no memory for the points");
    for (uint32_t i = 0; i < ui32Points; ++i) {
        const CVector3 point = FightZoneReadVector(a_pStream);
        if (!IsFinite(point)) return refuse("a point that is not a finite number");
        points.Append(point);
    }
    const uint8_t ui8AutoStart = a_pStream->ReadU8();
    CKEventList aEvents[EVENT_COUNT];
    // The lists have no tags in the stream: their place in the event enumeration is what tells
    // them apart, so its order is part of the record format.
    for (CKEventList& events : aEvents) {
        events.Load(a_pStream, 0);
        if (a_pStream->HasReadError()) return refuse("short read, or an event list longer than the record");
    }
    CKObject* pCpnt = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError()) return refuse("short read of the component");
    if (pCpnt && !pCpnt->IsKindOf(CKY6FightZoneCpnt::kClassId))
        return refuse("a component that is not a fight zone component");

    // From here on nothing can refuse the record. Every check lies above, so a zone is never left
    // with half of the old fields and half of the new.
    m_QueryBox = queryBox;
    m_ActivationBox = activationBox;
    m_ui32VisualVariant = ui32VisualVariant;
    MoveArrayStorage(m_Squads, squads);
    MoveArrayStorage(m_Pools, pools);
    m_ui32WaveCount = ui32WaveCount;
    m_ui32InitialWave = ui32InitialWave;
    MoveArrayStorage(m_SpawnPoints, spawnPoints);
    MoveArrayStorage(m_Transfers, transfers);
    m_i32MaxTotalSpawns = i32MaxTotal;
    MoveArrayStorage(m_Moves, moves);
    MoveArrayStorage(m_Points, points);
    m_ui8AutoStart = ui8AutoStart;
    for (uint32_t i = 0; i < EVENT_COUNT; ++i) m_aEvents[i] = aEvents[i];
    m_pCpnt = static_cast<CKY6FightZoneCpnt*>(pCpnt);
    // The queued work refers to transfers by index and to squads by pointer, both from the
    // replaced record, so it cannot outlive it.
    m_SpawnCandidates.Clear();
    m_PendingTransfers.Clear();
    m_MovesInProgress.Clear();
    return 1;
}

int CKGrpFightZone::Save(CKStream* a_pStream, int a_iKind) {
    (void)a_pStream, (void)a_iKind;
    return 1;
}

int CKGrpFightZone::AfterLoad(int a_iKind) {
    CKGroup::AfterLoad(a_iKind);
    // A loaded zone starts switched off and not running. The bit is cleared directly, without
    // Stop, so a load signals no stopped event from here.
    FightZoneSwitch(this, false);
    m_ui32Flags &= ~kRunningBit;
    CheckSquadSpawnLists();
    return 1;
}

void CKGrpFightZone::CheckSquadSpawnLists() {
    for (CKGrpSquad* pSquad : m_Squads) {
        // The preferred list runs parallel to the zone's spawn points, index by index. With 4
        // entries against 6 points the indices could not be matched, so the list is emptied by its
        // count and the squad goes on without preferences.
        if (pSquad->m_PreferredSpawns.Count() != m_SpawnPoints.Count()) {
            ReportRecordFault(kFightZoneRecord, "a squad prefers among %u spawn points of the zone's %u; not used",
                              pSquad->m_PreferredSpawns.Count(), m_SpawnPoints.Count());
            pSquad->m_PreferredSpawns.m_ui32Count = 0;
        }
        // This difference is reported and nothing is changed. The zone's own code tests the result
        // of GetCounter before using it, so a pool without a counter is passed over.
        if (pSquad->m_PoolCounters.Count() != m_Pools.Count())
            ReportRecordFault(kFightZoneRecord, "a squad counts %u pools of the zone's %u; the others stay empty",
                              pSquad->m_PoolCounters.Count(), m_Pools.Count());
    }
}

int CKGrpFightZone::Notify(int a_iCode) {
    NotifyMembers(a_iCode);
    // Code 0 also enters the zone for saving and passes the code to the component, which is not
    // one of the group's members and would not be reached by NotifyMembers.
    if (a_iCode == 0) {
        RegisterForSavingOn(this, a_iCode);
        if (m_pCpnt) m_pCpnt->Notify(a_iCode);
    }
    return 1;
}

bool CKGrpFightZone::CanAccept(CKObject* a_pMember) {
    return a_pMember && a_pMember->IsKindOf(CKHkY6EnemyBase::kClassId);
}

void CKGrpFightZone::RegisterMembers() {
    // Works on the zone's list of squads, not on the group's chain of members.
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager())
        for (CKGrpSquad* pSquad : m_Squads) pCore->SetEntityEnabled(pSquad, true);
}

void CKGrpFightZone::UnregisterMembers() {
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager())
        for (CKGrpSquad* pSquad : m_Squads) pCore->SetEntityEnabled(pSquad, false);
}

void CKGrpFightZone::AddSquad(CKGrpSquad* a_pSquad) {
    // The component gets its entry after the array has taken the squad. If the append fails
    // neither side changes, so the two lists stay in step.
    if (!a_pSquad || !m_Squads.Append(a_pSquad)) return;
    if (m_pCpnt) m_pCpnt->AddSquadEntry(a_pSquad);
}

void CKGrpFightZone::RemoveSquad(CKGrpSquad* a_pSquad) {
    for (uint32_t i = 0; i < m_Squads.Count(); ++i)
        if (m_Squads[i] == a_pSquad) {
            m_Squads.RemoveAt(i);
            if (m_pCpnt) m_pCpnt->RemoveSquadEntry(a_pSquad);
            // Returning at once ends the walk over an array that has just changed; one entry is
            // removed per call.
            return;
        }
}

// ---------------------------------------------------------------- arming and the claim

void CKGrpFightZone::SetArmed(bool a_bOn) {
    // The total is cleared on the step from unarmed to armed. Arming an armed zone again keeps it,
    // so a repeated message does not open up the spawn limit.
    if (a_bOn && !IsArmed()) m_i32TotalSpawned = 0;
    if (a_bOn)
        m_ui32Flags |= kArmedBit;
    else
        m_ui32Flags &= ~kArmedBit;
}

// Clears the arming and the memory of the hero being inside, without signalling that the hero
// left. A hero still in the box therefore counts as entering at the next activation check. Running
// is left to the caller or to that check.
void CKGrpFightZone::Disarm() {
    SetArmed(false);
    m_ui32Flags &= ~kHeroInsideBit;
}

void CKGrpFightZone::ResetToInitial() { Disarm(); }
void CKGrpFightZone::PlaceFromState() { Disarm(); }

void CKGrpFightZone::SwitchSquads(bool a_bOn) {
    for (CKGrpSquad* pSquad : m_Squads) FightZoneSwitch(pSquad, a_bOn);
}

// The caller sets the running bit before this call. Counts and timers of an earlier run are
// cleared first, because the squads may spawn before this function returns.
void CKGrpFightZone::Start() {
    for (CKFightZoneSpawnPoint& point : m_SpawnPoints) point.m_fTimer = 0.0f;
    for (CKFightZonePool& pool : m_Pools) pool.m_ui16Spawned = 0;
    m_i32TotalSpawned = 0;
    m_ui32CurrentWave = m_ui32InitialWave;
    if (CKGrpY6Enemy* pGroup = CKGrpY6Enemy::GetEnemyGroup()) pGroup->SetFightZone(this);
    for (CKGrpSquad* pSquad : m_Squads) {
        FightZoneSwitch(pSquad, true);
        const CKSquadFormation* pFormation = pSquad->GetCurrentFormation();
        // A squad whose current formation has a schedule of 0 or more fills up right away. Without
        // a formation, or with a negative schedule, it waits for its requests in Update.
        if (pFormation && pFormation->m_i8Schedule >= 0) pSquad->SpawnAllNow();
    }
    m_aEvents[EVENT_STARTED].Signal(this);
}

// The caller clears the running bit before this call. Transfers and moves still queued are
// dropped, so a later Start does not take them up again.
void CKGrpFightZone::Stop() {
    SwitchSquads(false);
    m_MovesInProgress.Clear();
    m_PendingTransfers.Clear();
    if (CKGrpY6Enemy* pGroup = CKGrpY6Enemy::GetEnemyGroup()) pGroup->ClearFightZone(this);
    m_aEvents[EVENT_STOPPED].Signal(this);
}

void CKGrpFightZone::CheckActivation() {
    // Without a hero position the world's origin is the point tested.
    CVector3 point{0.0f, 0.0f, 0.0f};
    if (const CVector3* pHero = FightZoneFirstHero()) point = *pHero;
    if (m_ActivationBox.ContainsPoint(&point)) {
        // The inside bit lets the entered event fire once per visit instead of once per frame.
        if (!(m_ui32Flags & kHeroInsideBit)) {
            m_aEvents[EVENT_HERO_ENTERED].Signal(this);
            m_ui32Flags |= kHeroInsideBit;
        }
        // Auto start arms the zone as soon as the hero is inside; the test below then sees it
        // armed and starts it in the same call.
        if (m_ui8AutoStart && !IsArmed()) SetArmed(true);
        if (IsArmed()) {
            if (!IsRunning()) {
                // Set before Start, so that whatever asks during the start, the started event
                // included, finds a running zone.
                m_ui32Flags |= kRunningBit;
                Start();
            }
            // The one way past the stop below: hero inside and zone armed. A hero outside, or a
            // zone disarmed with the hero still inside, falls through to it.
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

bool CKGrpFightZone::IsFinished() const {
    // A pool without a limit keeps the fight open for good, while a maximum of 0 is met from the
    // start. With a maximum of 5 the pool is done at the fifth spawn, and the fight then lasts
    // until the squads have no members left.
    for (const CKFightZonePool& pool : m_Pools)
        if (pool.m_i16Maximum < 0 || pool.m_ui16Spawned < pool.m_i16Maximum) return false;
    for (const CKGrpSquad* pSquad : m_Squads)
        if (pSquad->m_pMembers) return false;
    return true;
}

void CKGrpFightZone::Update(CKTimer* a_pFrame) {
    // Comes first because it can start or stop the zone: a fight that starts gets its first step
    // in this same frame, and one that stops does no more work.
    CheckActivation();
    if (!IsRunning()) return;
    const float fDt = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    for (CKFightZoneSpawnPoint& point : m_SpawnPoints) {
        point.m_fTimer -= fDt;
        // Held at zero so that a long unused point gains no credit: it ranks equal to one that has
        // just cooled down.
        if (point.m_fTimer < 0.0f) point.m_fTimer = 0.0f;
    }
    for (auto it = m_PendingTransfers.Begin(); it.m_pCurrent;) {
        // A true result means the order is finished or can no longer be carried out. The iterator
        // advances only when the node stays; after an erase the loop goes on from where EraseAt
        // leaves it. The moves below work the same way.
        if (AdvanceTransfer(&it.m_pCurrent->m_Value))
            m_PendingTransfers.EraseAt(it);
        else
            it.Advance();
    }
    for (auto it = m_MovesInProgress.Begin(); it.m_pCurrent;) {
        if (AdvanceMove(&it.m_pCurrent->m_Value))
            m_MovesInProgress.EraseAt(it);
        else
            it.Advance();
    }
    bool bPending = false;
    for (CKGrpSquad* pSquad : m_Squads) {
        // Called for every squad, even once an earlier one has something pending; only the
        // HasPending test is cut short.
        pSquad->ScheduleRequests();
        bPending = bPending || pSquad->HasPending();
    }
    // The candidates depend on where the camera is now, so they are built afresh in a frame where
    // some squad is waiting, and not at all otherwise.
    if (bPending) BuildSpawnCandidates();
    if (IsFinished()) {
        m_aEvents[EVENT_STOPPED].Signal(this);
        FightZoneSwitch(this, false);
    }
}

void CKGrpFightZone::Sleep() {
    // A zone that was stopped before it goes to sleep is not stopped twice, and so signals no
    // second stopped event from here.
    if (!IsRunning()) return;
    m_ui32Flags &= ~kRunningBit;
    Stop();
}

// Returns 0 for a message dealt with, 2 for a missing or unusable parameter and 1 for a message
// the zone does not know. Transfer, fill, spawn and move orders to a zone that is not running
// return 0 and do nothing.
int CKGrpFightZone::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    uint32_t ui32Param = 0;
    switch (a_ui16Message) {
        case MSG_TRANSFER:
            // Transfers and moves are named by a single byte, whereas the pool of a fill request
            // and the wave steps are 32-bit values.
            if (!a_pParam || *static_cast<const uint8_t*>(a_pParam) >= m_Transfers.Count()) return 2;
            if (IsRunning()) Transfer(*static_cast<const uint8_t*>(a_pParam));
            return 0;
        case MSG_REQUEST_FILL:
            if (!FightZoneParam32(a_pParam, &ui32Param) || ui32Param >= m_Pools.Count()) return 2;
            if (IsRunning())
                for (CKGrpSquad* pSquad : m_Squads) pSquad->RequestFill(ui32Param);
            return 0;
        case MSG_SPAWN_ALL:
            if (IsRunning())
                for (CKGrpSquad* pSquad : m_Squads) pSquad->SpawnAllNow();
            return 0;
        case MSG_SWITCH_OFF:
            FightZoneSwitch(this, false);
            return 0;
        case MSG_RECOUNT:
            if (m_ui32Flags & kAsleepBit) return 0;
            // Rebuilds the spawned counts from the enemies the squads have placed: squads with 3
            // and 2 of a pool give it 5, whatever it had counted before.
            for (CKFightZonePool& pool : m_Pools) pool.m_ui16Spawned = 0;
            m_i32TotalSpawned = 0;
            for (CKGrpSquad* pSquad : m_Squads) {
                for (uint32_t i = 0; i < m_Pools.Count(); ++i)
                    if (const CKSquadPoolCounter* pCounter = pSquad->GetCounter(i))
                        m_Pools[i].m_ui16Spawned = static_cast<uint16_t>(m_Pools[i].m_ui16Spawned + pCounter->m_ui8Placed);
                // A squad that went to sleep is switched on again as part of the recount.
                if (pSquad->m_ui32Flags & kAsleepBit) FightZoneSwitch(pSquad, true);
            }
            return 0;
        case MSG_MOVE:
            if (!a_pParam || *static_cast<const uint8_t*>(a_pParam) >= m_Moves.Count()) return 2;
            if (IsRunning()) Move(*static_cast<const uint8_t*>(a_pParam));
            return 0;
        case MSG_WAVE_FORWARD:
        case MSG_WAVE_BACK:
            // A zone without waves has no wave to go to.
            if (m_ui32WaveCount == 0 || !FightZoneParam32(a_pParam, &ui32Param)) return 2;
            if (a_ui16Message == MSG_WAVE_FORWARD) {
                // Added in 64 bits so that a large step cannot wrap past zero. The result stops at
                // the last wave: from wave 2 of 5, a step of 10 leads to wave 4.
                const uint64_t ui64Wave = uint64_t(m_ui32CurrentWave) + ui32Param;
                m_ui32CurrentWave = static_cast<uint32_t>(ui64Wave < m_ui32WaveCount - 1u ? ui64Wave : m_ui32WaveCount - 1u);
            } else {
                // Stops at wave 0: going 3 back from wave 1 gives 0, where a plain unsigned
                // subtraction would wrap.
                m_ui32CurrentWave = ui32Param < m_ui32CurrentWave ? m_ui32CurrentWave - ui32Param : 0;
            }
            return 0;
        case MSG_WAVE_INITIAL:
        case MSG_WAVE_FIRST:
        case MSG_WAVE_LAST:
            // Without this test the last wave of a zone with none would be 0 - 1, which wraps to
            // the largest unsigned value.
            if (m_ui32WaveCount == 0) return 2;
            m_ui32CurrentWave = a_ui16Message == MSG_WAVE_INITIAL ? m_ui32InitialWave
                                : a_ui16Message == MSG_WAVE_FIRST ? 0
                                                                  : m_ui32WaveCount - 1;
            return 0;
        case MSG_SET_ARMED: {
            if (!a_pParam) return 2;
            const uint8_t ui8Value = *static_cast<const uint8_t*>(a_pParam);
            SetArmed(ui8Value != 0);
            // The value 1 starts the fight here without asking where the hero is; the next
            // activation check does ask. Any other value stops a running fight, though a nonzero
            // one leaves the zone armed, so that check may start it again.
            if (ui8Value == 1) {
                if (m_ui32Flags & kAsleepBit) FightZoneSwitch(this, true);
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
                // Disarming keeps the next activation check from restarting the fight straight
                // away. With auto start set and the hero in the box, that check arms the zone
                // again.
                Disarm();
                m_ui32Flags &= ~kRunningBit;
                Stop();
            }
            return 0;
        default:
            return 1;
    }
}

int CKGrpFightZone::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    // Returns 0 once a query is bound and 1 when it is left to others: an unknown id, a nonzero
    // flag or no binding.
    if (a_iFlag != 0 || !a_pBinding) return 1;
    switch (a_pBinding->m_ui32QueryId) {
        case QUERY_ARMED: CKQueryBinding::Bind(a_pBinding, &FightZoneArmedQuery); return 0;
        case QUERY_HERO_IN_BOX: CKQueryBinding::Bind(a_pBinding, &FightZoneHeroInBoxQuery); return 0;
        case QUERY_POOL_TOTAL: BindIntQuery(a_pBinding, &FightZonePoolTotalQuery); return 0;
        case QUERY_TOTAL: BindIntQuery(a_pBinding, &FightZoneTotalQuery); return 0;
        case QUERY_POOL_SPAWNED: BindIntQuery(a_pBinding, &FightZonePoolSpawnedQuery); return 0;
        case QUERY_SPAWNED: BindIntQuery(a_pBinding, &FightZoneSpawnedQuery); return 0;
        case QUERY_POOL_LEFT: BindIntQuery(a_pBinding, &FightZonePoolLeftQuery); return 0;
        case QUERY_LEFT: BindIntQuery(a_pBinding, &FightZoneLeftQuery); return 0;
        case QUERY_POOL_MAXIMUM: BindIntQuery(a_pBinding, &FightZonePoolMaximumQuery); return 0;
        case QUERY_MAXIMUM: BindIntQuery(a_pBinding, &FightZoneMaximumQuery); return 0;
        case QUERY_HERO_DISTANCE: BindFloatQuery(a_pBinding, &FightZoneHeroDistanceQuery); return 0;
        case QUERY_TIMED_REQUESTS: CKQueryBinding::Bind(a_pBinding, &FightZoneTimedRequestsQuery); return 0;
        case QUERY_EMPTY: CKQueryBinding::Bind(a_pBinding, &FightZoneEmptyQuery); return 0;
        default: return 1;
    }
}

// ---------------------------------------------------------------- pools

int32_t CKGrpFightZone::AccountSpawns(uint32_t a_ui32Pool, int32_t a_i32Count) {
    // An unknown pool counts nothing, neither for itself nor for the zone.
    if (a_ui32Pool >= m_Pools.Count()) return 0;
    // Limits below 0 are no limits.
    int64_t i64Counted = a_i32Count;
    const int64_t i64OldTotal = m_i32TotalSpawned;
    // The sums are made in 64 bits, so a large count cannot overflow before the limits are
    // applied.
    int64_t i64Total = i64OldTotal + a_i32Count;
    if (m_i32MaxTotalSpawns >= 0 && i64Total >= m_i32MaxTotalSpawns) {
        i64Total = m_i32MaxTotalSpawns;
        // What the zone's limit leaves room for: with a limit of 20 and 18 spawned, a count of 5
        // sets the total to 20 and 2 are counted.
        i64Counted = m_i32MaxTotalSpawns - i64OldTotal;
    }
    m_i32TotalSpawned = FightZoneClampCount(i64Total);
    CKFightZonePool& pool = m_Pools[a_ui32Pool];
    const int64_t i64OldSpawned = pool.m_ui16Spawned;
    const int64_t i64Spawned = i64OldSpawned + a_i32Count;
    if (pool.m_i16Maximum >= 0 && i64Spawned >= pool.m_i16Maximum) {
        pool.m_ui16Spawned = static_cast<uint16_t>(pool.m_i16Maximum);
        // Reaching the pool's maximum decides the result: with a maximum of 10 and 8 spawned, a
        // count of 5 leaves the pool at 10 and returns 2.
        return FightZoneClampCount(pool.m_i16Maximum - i64OldSpawned);
    }
    // The stored count has 16 bits, so the sum is held between 0 and 65535; a negative count can
    // lower it, but not below zero.
    pool.m_ui16Spawned = static_cast<uint16_t>(i64Spawned < 0 ? 0 : i64Spawned > UINT16_MAX ? UINT16_MAX : i64Spawned);
    return FightZoneClampCount(i64Counted);
}

// Either limit is enough to exhaust a pool, and a negative limit is skipped. An unknown pool
// counts as exhausted, which makes a waiting transfer give up instead of trying forever.
bool CKGrpFightZone::IsPoolExhausted(uint32_t a_ui32Pool) const {
    if (a_ui32Pool >= m_Pools.Count()) return true;
    const CKFightZonePool& pool = m_Pools[a_ui32Pool];
    return (pool.m_i16Maximum >= 0 && pool.m_ui16Spawned >= pool.m_i16Maximum) ||
           (m_i32MaxTotalSpawns >= 0 && m_i32TotalSpawned >= m_i32MaxTotalSpawns);
}

// ---------------------------------------------------------------- spawn points

void CKGrpFightZone::BuildSpawnCandidates() {
    m_SpawnCandidates.Clear();
    const uint32_t ui32Count = m_SpawnPoints.Count();
    if (ui32Count == 0) return;
    // Scales a 15-bit random number to an index without a division: with 6 points, 16384 gives
    // 16384 * 6 >> 15 = 3. The result stays below the count.
    uint32_t ui32Start = (CKRandom15::Next() * ui32Count) >> 15;
    // Used when there is no current camera: a view from the origin along the z axis with a field
    // of 70 degrees.
    CVector3 camera{0.0f, 0.0f, 0.0f}, target{0.0f, 0.0f, 1.0f};
    float fFieldOfView = 70.0f;
    if (CKSrvCamera* pCameras = CKSrvCamera::GetService(); pCameras && pCameras->m_pCurrentCamera) {
        camera = pCameras->m_pCurrentCamera->m_Position;
        target = pCameras->m_pCurrentCamera->m_Target;
        fFieldOfView = pCameras->m_pCurrentCamera->m_fFieldOfView;
    }
    CVector3 view{target.x - camera.x, target.y - camera.y, target.z - camera.z};
    const float fViewLength = std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z);
    // When the camera and its target coincide there is no direction to scale, and dividing by the
    // zero length would give NaN.
    if (fViewLength > 0.0f) view = CVector3{view.x / fViewLength, view.y / fViewLength, view.z / fViewLength};
    // Half the widened angle, as a cosine to compare with dot products: a field of 60 degrees
    // becomes 90, half of that is 45, and the limit is about 0.707. A smaller dot product lies
    // outside the cone.
    const float fConeLimit = std::cos(fFieldOfView * kFightZoneViewWidening * kFightZoneDegrees * 0.5f);
    for (uint32_t k = 0; k < ui32Count; ++k) {
        // Goes once round the points from the random start: 5 points from 3 give 3, 4, 0, 1, 2. As
        // they are pushed to the front, the list holds them in reverse. The random start varies
        // which point wins when several rank equal.
        const uint32_t ui32Index = (ui32Start + k) % ui32Count;
        const CKFightZoneSpawnPoint& point = m_SpawnPoints[ui32Index];
        CVector3 u{point.m_Position.x - camera.x, point.m_Position.y - camera.y, point.m_Position.z - camera.z};
        const float fDistance = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        // From here u is the direction from the camera to the point. A point exactly at the camera
        // keeps a zero vector, so both dot products below are 0.
        if (fDistance > 0.0f) u = CVector3{u.x / fDistance, u.y / fDistance, u.z / fDistance};
        const float fInView = u.x * view.x + u.y * view.y + u.z * view.z;
        // Compares the point's direction with the line from the camera: -1 looks straight back at
        // it. For a unit direction the limit of -0.7 allows about 45 degrees to either side.
        const float fFacing = point.m_Direction.x * u.x + point.m_Direction.y * u.y + point.m_Direction.z * u.z;
        const bool bOutOfView = fInView < fConeLimit;
        // Facing the camera also requires being in the widened view and farther away than the
        // minimum distance.
        const bool bFacing = fDistance > kFightZoneFacingDistance && fFacing < kFightZoneFacingDot && !bOutOfView;
        bool bCandidate = false;
        switch (point.m_ui8Flags & kSpawnRuleMask) {
            case SPAWN_ALWAYS: bCandidate = true; break;
            case SPAWN_OUT_OF_VIEW: bCandidate = bOutOfView; break;
            case SPAWN_FACING_CAMERA: bCandidate = bFacing; break;
            case SPAWN_OUT_OF_VIEW_OR_FACING: bCandidate = bOutOfView || bFacing; break;
            // Not quite the opposite of out of view: a point exactly on the limit meets neither
            // rule.
            case SPAWN_IN_VIEW: bCandidate = fInView > fConeLimit; break;
            // A rule value without a case gives no candidate, so such a point is used only when
            // the fallback below takes them all.
            default: break;
        }
        if (bCandidate) m_SpawnCandidates.PushFront(ui32Index);
    }
    if (!m_SpawnCandidates.IsEmpty()) return;
    // No point qualified: every one is a candidate.
    ui32Start = (CKRandom15::Next() * ui32Count) >> 15;
    for (uint32_t k = 0; k < ui32Count; ++k) m_SpawnCandidates.PushFront((ui32Start + k) % ui32Count);
}

bool CKGrpFightZone::PlaceAtSpawnPoint(CKHkY6Enemy* a_pEnemy) {
    // The list comes from BuildSpawnCandidates, so a call before it was built, or for a zone
    // without points, places nobody.
    if (m_SpawnCandidates.IsEmpty()) return false;
    // The enemy may stand in no squad or in a group of another class; it is then placed without
    // preferences.
    const CKGrpSquad* pSquad = a_pEnemy->m_pSquad && a_pEnemy->m_pSquad->IsKindOf(CKGrpSquad::kClassId)
                                   ? static_cast<const CKGrpSquad*>(a_pEnemy->m_pSquad)
                                   : nullptr;
    CKFightZoneSpawnPoint* pBest = nullptr;
    float fBest = kFightZoneNoTimer;
    bool bPreferredTaken = false;
    for (auto it = m_SpawnCandidates.Begin(); it.m_pCurrent; it.Advance()) {
        const uint32_t ui32Index = it.m_pCurrent->m_Value;
        if (ui32Index >= m_SpawnPoints.Count()) continue;
        CKFightZoneSpawnPoint& point = m_SpawnPoints[ui32Index];
        const bool bPreferred = pSquad && pSquad->PrefersSpawnPoint(ui32Index);
        // The first preferred point beats any other, whatever its timer; after that only a
        // preferred point with a shorter timer replaces it. With A at 0 not preferred, B at 1.2
        // preferred and C at 0.4 preferred, the choice goes from A to B to C. Equal timers keep
        // the earlier candidate.
        if ((bPreferred && !bPreferredTaken) || (point.m_fTimer < fBest && (bPreferred || !bPreferredTaken))) {
            pBest = &point;
            fBest = point.m_fTimer;
            bPreferredTaken = bPreferredTaken || bPreferred;
        }
    }
    if (!pBest) return false;
    CKGrpY6Enemy* pGroup = CKGrpY6Enemy::GetEnemyGroup();
    const uint32_t ui32Bits = pGroup ? pGroup->GetSpawnKindBits() : 3;
    // The spawn kind shares the flag byte with the spawn rule and sits above it. Its width comes
    // from the enemy group: 3 bits make a mask of 7 and kinds from 0 to 7.
    const uint32_t ui32Kind = (uint32_t{pBest->m_ui8Flags} >> kSpawnKindShift) & ((1u << ui32Bits) - 1u);
    a_pEnemy->Teleport(&pBest->m_Position, &pBest->m_Direction, ui32Kind);
    // Added to the timer, not set, so a point used repeatedly ranks lower with each use and the
    // next enemies spread over the others. The delay does not bar the point: it can still win when
    // the rest have waited less.
    pBest->m_fTimer += kSpawnPointDelay;
    return true;
}

// ---------------------------------------------------------------- squads

CKGrpSquad* CKGrpFightZone::FindSquadWithFreePlaces(uint32_t a_ui32Pool, uint32_t a_ui32Needed,
                                                    CKGrpSquad* a_pExcept) const {
    CKGrpSquad* pBest = nullptr;
    uint32_t ui32Best = 0;
    for (CKGrpSquad* pSquad : m_Squads) {
        if (pSquad == a_pExcept) continue;
        const uint32_t ui32Free = pSquad->GetFreePlaces(a_ui32Pool);
        // The first squad with enough room wins, even if a later one has more. Failing that, the
        // one with the most room is returned, which may be less than was asked for: with 1, 3 and
        // 2 free and 4 needed, it is the second. Null means that no squad has room.
        if (ui32Free >= a_ui32Needed) return pSquad;
        if (ui32Free > ui32Best) {
            pBest = pSquad;
            ui32Best = ui32Free;
        }
    }
    return pBest;
}

CKGrpSquad* CKGrpFightZone::FindSquadWithEnemies(uint32_t a_ui32Pool, uint32_t a_ui32Needed,
                                                 CKGrpSquad* a_pExcept) const {
    CKGrpSquad* pBest = nullptr;
    uint32_t ui32Best = 0;
    // Searches from the last squad to the first, the reverse of the search for free places, so
    // enemies are drawn from the end of the list and room is filled from its start. Testing before
    // the decrement keeps the unsigned index from wrapping.
    for (uint32_t i = m_Squads.Count(); i-- > 0;) {
        CKGrpSquad* pSquad = m_Squads[i];
        if (pSquad == a_pExcept) continue;
        const uint32_t ui32Total = pSquad->GetTotal(a_ui32Pool);
        if (ui32Total >= a_ui32Needed) return pSquad;
        if (ui32Total > ui32Best) {
            pBest = pSquad;
            ui32Best = ui32Total;
        }
    }
    return pBest;
}

CKGrpSquad* CKGrpFightZone::GetFirstSquad(CKGrpSquad* a_pExcept) const {
    if (m_Squads.Count() == 0) return nullptr;
    // The excluded squad is still returned when it is the only one, so the result can equal
    // a_pExcept.
    return m_Squads[0] == a_pExcept && m_Squads.Count() >= 2 ? m_Squads[1] : m_Squads[0];
}

// ---------------------------------------------------------------- transfers

void CKGrpFightZone::AddTransferNode(uint8_t a_ui8Transfer, uint8_t a_ui8Pool, CKGrpSquad* a_pSquad) {
    CKFightZonePendingTransfer* pLast = m_pLastTransferNode;
    // Joins enemies bound for the same squad into one node. Pool and transfer need no comparing,
    // because Transfer clears the pointer before it starts and uses one of each. At 255 the byte
    // is full and a new node begins.
    if (pLast && pLast->m_pSquad == a_pSquad && pLast->m_ui8Count < 255) {
        ++pLast->m_ui8Count;
        return;
    }
    auto it = m_PendingTransfers.PushFront(CKFightZonePendingTransfer{a_ui8Transfer, a_ui8Pool, 1, a_pSquad});
    m_pLastTransferNode = it.m_pCurrent ? &it.m_pCurrent->m_Value : nullptr;
}

bool CKGrpFightZone::Transfer(uint32_t a_ui32Index) {
    if (a_ui32Index >= m_Transfers.Count()) return false;
    const CKFightZoneTransfer& transfer = m_Transfers[a_ui32Index];
    const uint8_t ui8Pool = transfer.m_ui8Pool;
    const uint8_t ui8Index = static_cast<uint8_t>(a_ui32Index);
    // The pointer leads into a list node that Update may erase later, so it is valid only within
    // one call; it is cleared here and again at the end.
    m_pLastTransferNode = nullptr;
    if (transfer.m_pSquad) {
        CKSquadPoolCounter* pCounter = transfer.m_pSquad->GetCounter(ui8Pool);
        // The index was valid, so the answer is still true, but a squad without a counter for this
        // pool receives nothing.
        if (!pCounter) return true;
        // A placed transfer queues a node, and AdvanceTransfer puts its enemies at the transfer's
        // own position. Otherwise only the pending count rises, and the enemies come by way of the
        // squad's requests.
        if (transfer.m_ui8Placed) {
            m_PendingTransfers.PushFront(
                CKFightZonePendingTransfer{ui8Index, ui8Pool, transfer.m_ui8Count, transfer.m_pSquad});
            pCounter->m_ui8Incoming = static_cast<uint8_t>(pCounter->m_ui8Incoming + transfer.m_ui8Count);
        } else {
            pCounter->m_ui8Pending = static_cast<uint8_t>(pCounter->m_ui8Pending + transfer.m_ui8Count);
        }
        return true;
    }
    // No squad named: each enemy goes where there is room, or to the first squad.
    for (uint32_t n = 0; n < transfer.m_ui8Count; ++n) {
        // Asked again for every enemy, so one transfer may be spread over several squads.
        CKGrpSquad* pSquad = FindSquadWithFreePlaces(ui8Pool, 1, nullptr);
        if (!pSquad) pSquad = GetFirstSquad(nullptr);
        CKSquadPoolCounter* pCounter = pSquad ? pSquad->GetCounter(ui8Pool) : nullptr;
        if (!pCounter) break;
        if (transfer.m_ui8Placed) {
            AddTransferNode(ui8Index, ui8Pool, pSquad);
            ++pCounter->m_ui8Incoming;
        } else {
            ++pCounter->m_ui8Pending;
        }
    }
    m_pLastTransferNode = nullptr;
    return true;
}

bool CKGrpFightZone::AdvanceTransfer(CKFightZonePendingTransfer* a_pNode) {
    // True tells Update to erase the node: an order without a transfer or a squad can never be
    // carried out.
    if (a_pNode->m_ui8Transfer >= m_Transfers.Count() || !a_pNode->m_pSquad) return true;
    const CKFightZoneTransfer& transfer = m_Transfers[a_pNode->m_ui8Transfer];
    CKSquadPoolCounter* pCounter = a_pNode->m_pSquad->GetCounter(a_pNode->m_ui8Pool);
    if (!pCounter) return true;
    while (a_pNode->m_ui8Count > 0) {
        if (IsPoolExhausted(a_pNode->m_ui8Pool)) {
            // No more enemies may come from this pool, so what the squad was still promised is
            // cancelled along with the node.
            pCounter->m_ui8Incoming = 0;
            return true;
        }
        CKHkY6Enemy* pEnemy = a_pNode->m_pSquad->SpawnFromPool(a_pNode->m_ui8Pool);
        // No enemy could be had now. The node stays with the count it has left and goes on next
        // frame; those already placed are not repeated.
        if (!pEnemy) return false;
        pEnemy->Teleport(&transfer.m_Position, &transfer.m_Direction, transfer.m_ui8SpawnKind);
        --a_pNode->m_ui8Count;
        // Turns one incoming enemy into a placed one, so their sum stays the same: 2 placed and 3
        // incoming become 3 and 2. The spawn is then charged to the pool and zone limits, which
        // the next turn of the loop checks again.
        ++pCounter->m_ui8Placed;
        --pCounter->m_ui8Incoming;
        AccountSpawns(a_pNode->m_ui8Pool, 1);
    }
    return true;
}

// ---------------------------------------------------------------- moves

void CKGrpFightZone::AddMoveNode(uint8_t a_ui8Pool, CKGrpSquad* a_pSource, CKGrpSquad* a_pDestination) {
    CKFightZoneMoveInProgress* pLast = m_pLastMoveNode;
    // The pool is compared here, unlike for transfers, because a move of kind 1 goes through
    // several pools while the pointer is kept.
    if (pLast && pLast->m_ui8Pool == a_ui8Pool && pLast->m_pSource == a_pSource &&
        pLast->m_pDestination == a_pDestination && pLast->m_ui8Count < 255) {
        ++pLast->m_ui8Count;
        return;
    }
    auto it = m_MovesInProgress.PushFront(CKFightZoneMoveInProgress{a_ui8Pool, 1, a_pSource, a_pDestination});
    m_pLastMoveNode = it.m_pCurrent ? &it.m_pCurrent->m_Value : nullptr;
}

void CKGrpFightZone::MovePool(uint32_t a_ui32Pool, int32_t a_i32Limit, CKGrpSquad* a_pSource,
                              CKGrpSquad* a_pDestination) {
    const uint8_t ui8Pool = static_cast<uint8_t>(a_ui32Pool);
    auto limit = [&](uint32_t a_ui32Count) {
        // A negative limit means no limit, while 0 lets nothing through.
        return a_i32Limit >= 0 && static_cast<uint32_t>(a_i32Limit) < a_ui32Count ? static_cast<uint32_t>(a_i32Limit)
                                                                                  : a_ui32Count;
    };
    // The balance is a byte that wraps: a squad's total takes it as a signed count.
    if (a_pSource && a_pDestination) {
        const uint32_t ui32Free = a_pDestination->GetFreePlaces(a_ui32Pool);
        const uint32_t ui32Total = a_pSource->GetTotal(a_ui32Pool);
        // The smallest of room, supply and limit: 3 places free, 5 enemies and a limit of 4 give
        // 3.
        const uint32_t ui32Count = limit(ui32Free < ui32Total ? ui32Free : ui32Total);
        CKSquadPoolCounter* pFrom = a_pSource->GetCounter(a_ui32Pool);
        CKSquadPoolCounter* pTo = a_pDestination->GetCounter(a_ui32Pool);
        // Leaves before anything is booked, so a node and its two balances are made together or
        // not at all.
        if (ui32Count == 0 || !pFrom || !pTo) return;
        m_MovesInProgress.PushFront(
            CKFightZoneMoveInProgress{ui8Pool, static_cast<uint8_t>(ui32Count), a_pSource, a_pDestination});
        // Books the move before any enemy has left: moving 3 from a balance of 0 stores 253, read
        // back as -3, while the destination gains 3. AdvanceMove takes the balances back as the
        // enemies change squad.
        pFrom->m_ui8Balance = static_cast<uint8_t>(pFrom->m_ui8Balance - ui32Count);
        pTo->m_ui8Balance = static_cast<uint8_t>(pTo->m_ui8Balance + ui32Count);
    } else if (a_pSource) {
        // Taken once before the loop, because each booking below lowers the source's balance and
        // with it the total.
        const uint32_t ui32Count = limit(a_pSource->GetTotal(a_ui32Pool));
        for (uint32_t n = 0; n < ui32Count; ++n) {
            // The source is excluded, as otherwise an enemy could be moved to the squad it is
            // already in.
            CKGrpSquad* pTo = FindSquadWithFreePlaces(a_ui32Pool, 1, a_pSource);
            if (!pTo || !pTo->GetCounter(a_ui32Pool) || !a_pSource->GetCounter(a_ui32Pool)) break;
            AddMoveNode(ui8Pool, a_pSource, pTo);
            --a_pSource->GetCounter(a_ui32Pool)->m_ui8Balance;
            ++pTo->GetCounter(a_ui32Pool)->m_ui8Balance;
        }
    } else if (a_pDestination) {
        const uint32_t ui32Count = limit(a_pDestination->GetFreePlaces(a_ui32Pool));
        for (uint32_t n = 0; n < ui32Count; ++n) {
            CKGrpSquad* pFrom = FindSquadWithEnemies(a_ui32Pool, 1, a_pDestination);
            if (!pFrom || !pFrom->GetCounter(a_ui32Pool) || !a_pDestination->GetCounter(a_ui32Pool)) break;
            AddMoveNode(ui8Pool, pFrom, a_pDestination);
            // Booked at once so that the next search sees one enemy fewer in this squad and does
            // not promise the same one twice.
            --pFrom->GetCounter(a_ui32Pool)->m_ui8Balance;
            ++a_pDestination->GetCounter(a_ui32Pool)->m_ui8Balance;
        }
    }
    // Neither squad: there is nobody to move.
}

bool CKGrpFightZone::Move(uint32_t a_ui32Index) {
    if (a_ui32Index >= m_Moves.Count()) return false;
    const CKFightZoneMove& move = m_Moves[a_ui32Index];
    m_pLastMoveNode = nullptr;
    // Kind 0 moves up to its count from one pool, and a count of 0 moves nobody. Kind 1 moves
    // every pool without a limit.
    if (move.m_ui8Kind == 0)
        MovePool(move.m_ui8Pool, move.m_ui8Count, move.m_pSource, move.m_pDestination);
    else if (move.m_ui8Kind == 1)
        for (uint32_t i = 0; i < m_Pools.Count(); ++i) MovePool(i, -1, move.m_pSource, move.m_pDestination);
    m_pLastMoveNode = nullptr;
    return true;
}

bool CKGrpFightZone::AdvanceMove(CKFightZoneMoveInProgress* a_pNode) {
    CKSquadPoolCounter* pFrom = a_pNode->m_pSource ? a_pNode->m_pSource->GetCounter(a_pNode->m_ui8Pool) : nullptr;
    CKSquadPoolCounter* pTo =
        a_pNode->m_pDestination ? a_pNode->m_pDestination->GetCounter(a_pNode->m_ui8Pool) : nullptr;
    // Without a counter on both sides the move cannot be accounted for, and the node is given up.
    if (!pFrom || !pTo) return true;
    while (a_pNode->m_ui8Count > 0) {
        // No enemy could change squad now, so the node waits for a later frame with its remaining
        // count.
        if (!TransferOneEnemy(a_pNode->m_pSource, a_pNode->m_pDestination, a_pNode->m_ui8Pool)) return false;
        --a_pNode->m_ui8Count;
        // Settles one enemy of the booking. A source with 5 placed and a balance of -2 goes to 4
        // and -1, a destination with 1 and 2 goes to 2 and 1; the sum on each side stays at 3, so
        // the totals do not jump as the enemy changes squad.
        --pFrom->m_ui8Placed;
        ++pFrom->m_ui8Balance;
        ++pTo->m_ui8Placed;
        --pTo->m_ui8Balance;
    }
    return true;
}

bool CKGrpFightZone::TransferOneEnemy(CKGrpSquad* a_pSource, CKGrpSquad* a_pDestination, uint32_t a_ui32Pool) {
    CKGrpY6Enemy* pGroup = CKGrpY6Enemy::GetEnemyGroup();
    CKHkY6Enemy* pEnemy = nullptr;
    for (CKEntity* p = a_pSource->m_pMembers; p && !pEnemy; p = p->m_pNextInGroup) {
        // The chain holds entities of any kind; one that is not a CKHkY6Enemy gives null here and
        // is passed over.
        CKHkY6Enemy* pCandidate = dynamic_cast<CKHkY6Enemy*>(p);
        // Takes the first member of the wanted pool that the enemy group lets go. Without an enemy
        // group nothing is asked and the first match is taken.
        if (pCandidate && pCandidate->m_SquadSlot.m_ui8WantedKind == a_ui32Pool &&
            (!pGroup || pGroup->CanTransferMember(pCandidate)))
            pEnemy = pCandidate;
    }
    if (!pEnemy) return false;
    // The slot belongs to the source's formation, so it is given back while the enemy is still a
    // member there.
    a_pSource->FreeSlot(pEnemy);
    if (!squad_members::Move(pEnemy, a_pDestination, a_pSource)) return false;
    CKEnemySquadSlot& slot = pEnemy->m_SquadSlot;
    // The old index means nothing in the destination; -1 leaves the enemy without a slot there.
    slot.m_i32SlotIndex = -1;
    slot.m_ui32Style = (slot.m_ui32Style | CKGrpSquad::kStyleGiven) & ~CKGrpSquad::kStyleTaken;
    // Kept in step with the group the enemy now stands in: PlaceAtSpawnPoint reads this pointer to
    // find the squad's preferred points.
    pEnemy->m_pSquad = a_pDestination;
    return true;
}
