/*
 * Runs a squad of a fight zone: enemies are borrowed from the zone's pool squads, given posts in
 * the current choreography key and handed back once beaten. Requests raise a pool's pending
 * counter, SpawnPending turns pending into placed members, and ProcessBeaten lowers the placed
 * count again. The selected formation supplies the frame, the choreography and the request
 * schedule; the key's entries are the slots, whose number per pool limits what may be requested.
 * Update ties these steps together in a fixed order, while Wake and Sleep bring the squad back to
 * its initial formation with empty counters.
 */
#include "enemies/groups/CKGrpSquad.h"

#include <cmath>
#include <cstring>

#include "cameras/service/CKSrvCamera.h"
#include "cameras/camera/CKCameraBase.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpPoolSquad.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "enemies/groups/SquadMembers.h"
#include "enemies/hook/CKHkY6Enemy.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/scene/CNode.h"
#include "scripting/choreography/CKChoreoKey.h"
#include "scripting/choreography/CKChoreography.h"

K_REGISTER_CLASS(CKGrpSquad);

namespace {

constexpr const char* kSquadRecord = "squad";
// The least a formation takes in the stream (references at 4 bytes).
constexpr uint32_t kSquadFormationBytes = 102;
// A kind byte, a limit byte and a 4-byte delay count: 1 + 1 + 4 = 6, the size of an entry without
// delays.
constexpr uint32_t kSquadScheduleEntryBytes = 6;
// Waves a schedule entry may give delays for.
constexpr uint32_t kSquadMaxDelays = 4096;

// Covers the three rotation rows and the position; the flag word is not looked at.
bool SquadFiniteFrame(const CMatrix& a_M) {
    return IsFinite(a_M.m_Right) && IsFinite(a_M.m_Up) && IsFinite(a_M.m_At) && IsFinite(a_M.m_Pos);
}

// Counters are bytes: they stop at their ends instead of wrapping.
void SquadAddByte(uint8_t* a_pui8Value, uint32_t a_ui32Count) {
    // Summed in 32 bits so that the overflow can be seen: 250 + 10 gives 260, stored as 255.
    const uint32_t ui32Sum = *a_pui8Value + a_ui32Count;
    *a_pui8Value = static_cast<uint8_t>(ui32Sum > 255 ? 255 : ui32Sum);
}
void SquadSubtractByte(uint8_t* a_pui8Value) {
    if (*a_pui8Value) --*a_pui8Value;
}

// The world matrix of an object's scene node: the object itself, or a hook's node.
const CMatrix* SquadNodeMatrix(CKObject* a_pObject) {
    if (!a_pObject) return nullptr;
    CSGMovable* pNode = nullptr;
    // A hook is not a scene node itself, so it is told apart first and its node is used; anything
    // else must be a movable node or the result is null.
    if (a_pObject->IsKindOf(CKHookRoot::kClassId))
        pNode = static_cast<CKHookRoot*>(a_pObject)->m_pNode;
    else
        pNode = dynamic_cast<CSGMovable*>(a_pObject);
    // A node without a frame counts as having no matrix, so callers have a single null to test.
    return pNode && pNode->GetFrame() ? pNode->GetWorldMatrix() : nullptr;
}

// The hero list ends with a null entry, so an empty list shows as a null first entry and gives
// null here.
const CVector3* SquadFirstHeroPosition() {
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    CKHeroInterface* const* ppHeroes = pHeroes ? pHeroes->GetHeroes() : nullptr;
    return ppHeroes && ppHeroes[0] ? ppHeroes[0]->GetPosition() : nullptr;
}

// The rotation rows from a horizontal forward direction and the up axis.
void SquadFace(CMatrix* a_pFrame, const CVector3& a_Aim) {
    // Height is dropped, so the frame turns about the vertical axis only. From the origin, an aim
    // at (3, 5, 4) has length 5 and gives at = (0.6, 0, 0.8) and right = (0.8, 0, -0.6).
    CVector3 at{a_Aim.x - a_pFrame->m_Pos.x, 0.0f, a_Aim.z - a_pFrame->m_Pos.z};
    const float fLength = std::sqrt(at.x * at.x + at.z * at.z);
    // An aim straight above, below or on the frame has no horizontal direction: the old rotation
    // stays and the division by zero is avoided.
    if (fLength <= 0.0f) return;
    at.x /= fLength;
    at.z /= fLength;
    a_pFrame->m_Up = CVector3{0.0f, 1.0f, 0.0f};
    a_pFrame->m_At = at;
    // right = up x at keeps the frame right-handed.
    a_pFrame->m_Right = CVector3{at.z, 0.0f, -at.x};
    // The rows were written by hand, so the type bits must be set to match them, and a frame that
    // was the identity must stop being marked as one.
    a_pFrame->m_ui32Flags = (a_pFrame->m_ui32Flags & ~(CMatrix::kTypeMask | CMatrix::kFlagIdentity)) |
                            CMatrix::kTypeOrthonormal;
}

// Queries are handed a plain object; null for anything but a squad lets each of them fall back to
// false or zero.
CKGrpSquad* SquadOf(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(CKGrpSquad::kClassId) ? static_cast<CKGrpSquad*>(a_pObject) : nullptr;
}

bool SquadFormationQuery(CKObject* a_pObject, uint32_t a_ui32Index) {
    CKGrpSquad* pSquad = SquadOf(a_pObject);
    // The bound matters for a squad without formations: its current index is still 0, and index 0
    // must not be reported as active.
    return pSquad && a_ui32Index < pSquad->m_Formations.size() && a_ui32Index == pSquad->m_ui8CurrentFormation;
}
int32_t SquadPoolTotalQuery(CKObject* a_pObject, uint32_t a_ui32Pool) {
    CKGrpSquad* pSquad = SquadOf(a_pObject);
    return pSquad ? static_cast<int32_t>(pSquad->GetTotal(a_ui32Pool)) : 0;
}
int32_t SquadTotalQuery(CKObject* a_pObject, uint32_t) {
    CKGrpSquad* pSquad = SquadOf(a_pObject);
    int32_t i32Sum = 0;
    // Runs over the squad's own counters, so it gives a sum even when the squad has no fight zone.
    for (uint32_t i = 0; pSquad && i < pSquad->m_PoolCounters.Count(); ++i)
        i32Sum += static_cast<int32_t>(pSquad->GetTotal(i));
    return i32Sum;
}
int32_t SquadSlotCountQuery(CKObject* a_pObject, uint32_t a_ui32Pool) {
    CKGrpSquad* pSquad = SquadOf(a_pObject);
    // CountSlots only compares entry kinds and would count a kind that has no counter, hence the
    // bound here.
    return pSquad && a_ui32Pool < pSquad->m_PoolCounters.Count() ? static_cast<int32_t>(pSquad->CountSlots(a_ui32Pool))
                                                                 : 0;
}
// Horizontal distance to the nearest hero. Zero also stands for no squad, no hero or no hero with
// a position.
float SquadHeroDistanceQuery(CKObject* a_pObject, uint32_t) {
    CKGrpSquad* pSquad = SquadOf(a_pObject);
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    CKHeroInterface* const* ppHeroes = pHeroes ? pHeroes->GetHeroes() : nullptr;
    if (!pSquad || !ppHeroes || !ppHeroes[0]) return 0.0f;
    float fBest = 3.4028235e38f;
    for (CKHeroInterface* const* pp = ppHeroes; *pp; ++pp)
        if (const CVector3* pPosition = (*pp)->GetPosition()) {
            const float fDistance = DistanceXZ(pSquad->GetFrame().m_Pos, *pPosition);
            if (fDistance < fBest) fBest = fDistance;
        }
    // The start value still being there means that no hero gave a position.
    return fBest < 3.4028235e38f ? fBest : 0.0f;
}
float SquadPointDistanceQuery(CKObject* a_pObject, uint32_t a_ui32Point) {
    CKGrpSquad* pSquad = SquadOf(a_pObject);
    CKGrpFightZone* pZone = pSquad ? pSquad->GetFightZone() : nullptr;
    const CVector3* pPoint = pZone ? pZone->GetPoint(a_ui32Point) : nullptr;
    return pPoint ? DistanceXZ(pSquad->GetFrame().m_Pos, *pPoint) : 0.0f;
}

}  // namespace

CKGrpSquad::CKGrpSquad() {
    m_ui32Priority = kEntityPriority;
    m_Frame.SetIdentity();
}

// The formations and schedules are vectors and free themselves; the request list and the storage
// of the two arrays are given back here.
CKGrpSquad::~CKGrpSquad() {
    m_Requests.Clear();
    FreeArrayStorage(m_PoolCounters);
    FreeArrayStorage(m_PreferredSpawns);
}

void CKGrpSquad::Release() { CKGroup::Release(); }

// ---------------------------------------------------------------- record

int CKGrpSquad::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds read nothing from the stream and still count as success.
    if (a_iKind != 0) return 1;
    // LoadFields writes straight into the members, so their old values are kept for refuse to put
    // back. What follows the group fields is read into locals and needs no undoing.
    const SavedFields before = SaveFields();
    auto refuse = [&](const char* a_szWhat) {
        RestoreFields(before);
        return RefuseRecord(a_pStream, kSquadRecord, "%s", a_szWhat);
    };
    LoadFields(a_pStream, 0);
    if (a_pStream->HasReadError()) return refuse("short read of the group record, or a link of the wrong kind");
    // No parent is accepted: GetFightZone then gives null and the pool count is zero.
    if (m_pParent && !m_pParent->IsKindOf(CKGrpFightZone::kClassId)) return refuse("a parent that is not a fight zone");

    const uint32_t ui32Formations = a_pStream->ReadU32();
    // The read error is tested before the count is used, and the count is held against both the
    // limit and the bytes left, so a damaged count cannot drive the allocation below.
    if (a_pStream->HasReadError() || ui32Formations > kMaxFormations ||
        !a_pStream->CheckCount(ui32Formations, kSquadFormationBytes))
        return refuse("more formations than the stream holds");
    std::vector<CKSquadFormation> formations;
    formations.reserve(ui32Formations ? ui32Formations : 1);
    for (uint32_t i = 0; i < ui32Formations; ++i) {
        CKSquadFormation formation;
        if (!formation.m_Frame.Read(a_pStream)) return refuse("short read of a formation");
        formation.m_ui8Follow = a_pStream->ReadU8();
        formation.m_pTarget = StreamReadResolvedRef(a_pStream);
        formation.m_ui8TargetKind = a_pStream->ReadU8();
        formation.m_ui8FaceHero = a_pStream->ReadU8();
        // Signed on purpose: a negative index means that the formation has no schedule.
        formation.m_i8Schedule = static_cast<int8_t>(a_pStream->ReadU8());
        formation.m_ui32Orientation = a_pStream->ReadU32();
        formation.m_Point.x = a_pStream->ReadF32();
        formation.m_Point.y = a_pStream->ReadF32();
        formation.m_Point.z = a_pStream->ReadF32();
        formation.m_pFaceObject = StreamReadResolvedRef(a_pStream);
        formation.m_ui8FirstAnimation = a_pStream->ReadU8();
        CKObject* pChoreography = StreamReadResolvedRef(a_pStream);
        formation.m_ui8Proximity = a_pStream->ReadU8();
        formation.m_fProximityThreshold = a_pStream->ReadF32();
        if (a_pStream->HasReadError()) return refuse("short read of a formation");
        // These values feed distances and rotations on each update, where one infinite or NaN
        // value would spread to the frame and the members' posts.
        if (!SquadFiniteFrame(formation.m_Frame) || !IsFinite(formation.m_Point) ||
            !std::isfinite(formation.m_fProximityThreshold))
            return refuse("a formation whose frame, point or threshold is not a finite number");
        // A null reference passes, since a formation may have no choreography; the class test is
        // what makes the static cast below valid.
        if (pChoreography && !pChoreography->IsKindOf(CKChoreography::kClassId))
            return refuse("a formation whose choreography is not a choreography");
        formation.m_pChoreography = static_cast<CKChoreography*>(pChoreography);
        formations.push_back(formation);
    }

    const uint32_t ui32Schedules = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || ui32Schedules > kMaxFormations || !a_pStream->CheckCount(ui32Schedules, 4))
        return refuse("more schedules than the stream holds");
    std::vector<CKSquadSchedule> schedules(ui32Schedules);
    for (CKSquadSchedule& schedule : schedules) {
        const uint32_t ui32Entries = a_pStream->ReadU32();
        if (a_pStream->HasReadError() || ui32Entries > kMaxPools ||
            !a_pStream->CheckCount(ui32Entries, kSquadScheduleEntryBytes))
            return refuse("more schedule entries than the stream holds");
        schedule.resize(ui32Entries);
        // Entries are matched to pools by position: entry 2 speaks for pool 2. That is why their
        // number is limited by the pool maximum.
        for (CKSquadScheduleEntry& entry : schedule) {
            entry.m_ui8Kind = a_pStream->ReadU8();
            entry.m_ui8Limit = a_pStream->ReadU8();
            const uint32_t ui32Delays = a_pStream->ReadU32();
            if (a_pStream->HasReadError() || ui32Delays > kSquadMaxDelays || !a_pStream->CheckCount(ui32Delays, 4))
                return refuse("more delays than the stream holds");
            // Delays past 3600, or not numbers, ask at once: any value is one.
            entry.m_Delays.resize(ui32Delays);
            for (float& fDelay : entry.m_Delays) fDelay = a_pStream->ReadF32();
            if (a_pStream->HasReadError()) return refuse("short read of a schedule");
        }
    }
    // Can only be tested here, because the schedules come after the formations in the stream. With
    // 3 schedules the indices 0 to 2 and any negative one pass.
    for (const CKSquadFormation& formation : formations)
        if (formation.m_i8Schedule >= 0 && static_cast<uint32_t>(formation.m_i8Schedule) >= ui32Schedules)
            return refuse("a formation names a schedule past the schedules");

    const uint32_t ui32Preferred = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || ui32Preferred > kMaxSpawnPoints || !a_pStream->CheckCount(ui32Preferred, 1))
        return refuse("more preferred spawn points than the stream holds");
    CKArray<uint8_t> preferred;
    if (!preferred.Allocate(ui32Preferred)) return refuse("no memory for the preferred spawn points");
    for (uint32_t i = 0; i < ui32Preferred; ++i) preferred.Append(a_pStream->ReadU8());
    const uint32_t ui32Pools = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return refuse("short read of the preferred spawn points");
    if (ui32Pools > kMaxPools) return refuse("more pools than a fight zone may have");
    CKArray<CKSquadPoolCounter> counters;
    if (!counters.Allocate(ui32Pools)) return refuse("no memory for the pool counters");
    // The stream holds only the number of pools; the counters themselves start at zero.
    for (uint32_t i = 0; i < ui32Pools; ++i) counters.Append(CKSquadPoolCounter{0, 0, 0, 0});

    // Read into a local set, so a short read in a later list leaves the squad's own events
    // untouched.
    CKEventList aEvents[EVENT_COUNT];
    for (CKEventList& events : aEvents) {
        events.Load(a_pStream, 0);
        if (a_pStream->HasReadError()) return refuse("short read, or an event list longer than the record");
    }

    // Nothing below can refuse the record any more, so the new contents replace the old ones
    // together.
    m_Formations.swap(formations);
    m_ui8CurrentFormation = 0;
    m_Schedules.swap(schedules);
    MoveArrayStorage(m_PreferredSpawns, preferred);
    MoveArrayStorage(m_PoolCounters, counters);
    if (m_Formations.empty())
        m_Frame.SetIdentity();
    else
        m_Frame = m_Formations[0].m_Frame;
    for (uint32_t i = 0; i < EVENT_COUNT; ++i) m_aEvents[i] = aEvents[i];
    // Requests still waiting name pools of the previous contents.
    m_Requests.Clear();
    return 1;
}

int CKGrpSquad::AfterLoad(int a_iKind) {
    CKGroup::AfterLoad(a_iKind);
    // A loaded squad starts switched off, by the same call that MSG_SWITCH_OFF makes.
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) pCore->SetMemberActive(this, false);
    m_ui8InitialFormation = 0;
    return 1;
}

int CKGrpSquad::Notify(int a_iCode) {
    NotifyMembers(a_iCode);
    // Members hear each code, but the choreographies and the registration for saving only concern
    // code 0.
    if (a_iCode == 0) {
        for (CKSquadFormation& formation : m_Formations)
            if (formation.m_pChoreography) formation.m_pChoreography->Notify(a_iCode);
        RegisterForSavingOn(this, a_iCode);
    }
    return 1;
}

void CKGrpSquad::Restart(int a_iArgument) {
    (void)a_iArgument;
    // Only the choice for the next Wake or Sleep is reset; the formation in use goes on.
    m_ui8InitialFormation = 0;
}

int CKGrpSquad::OnCommand(void* a_pCommand) {
    const auto* pCommand = static_cast<const Command*>(a_pCommand);
    if (!pCommand || pCommand->m_i32Kind != kInitialFormationCommand) return 0;
    // Not held against the number of formations here. SelectFormation ignores an index past the
    // end, so Wake would then keep the formation that was current.
    m_ui8InitialFormation = static_cast<uint8_t>(pCommand->m_i32Value);
    return 1;
}

// The test is on the base hook class, so a member need not be a CKHkY6Enemy. That is why the loops
// over the members use dynamic_cast and pass over those that fail it.
bool CKGrpSquad::CanAccept(CKObject* a_pMember) {
    return a_pMember && a_pMember->IsKindOf(CKHkY6EnemyBase::kClassId);
}

void CKGrpSquad::RegisterMembers() {
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    for (CKEntity* p = m_pMembers; p && pCore; p = p->m_pNextInGroup) pCore->SetEntityEnabled(p, true);
}

void CKGrpSquad::UnregisterMembers() {
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    for (CKEntity* p = m_pMembers; p && pCore; p = p->m_pNextInGroup) pCore->SetEntityEnabled(p, false);
}

// ---------------------------------------------------------------- messages and queries

int CKGrpSquad::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // Asleep, the squad ignores filling, spawning and releasing, yet still answers 0 for them. The
    // choice of formation works in both states.
    const bool bAsleep = (m_ui32Flags & kAsleepBit) != 0;
    // Answers 0 for a message that is handled, 1 for one it does not know and 2 for a missing or
    // unusable parameter.
    switch (a_ui16Message) {
        case MSG_SELECT_FORMATION:
            if (!a_pParam) return 2;
            SelectFormation(*static_cast<const uint8_t*>(a_pParam));
            return 0;
        case MSG_REQUEST_FILL: {
            if (!a_pParam) return 2;
            uint32_t ui32Pool = 0;
            // Copied byte by byte because the untyped parameter promises no alignment for a 32-bit
            // read.
            std::memcpy(&ui32Pool, a_pParam, sizeof(ui32Pool));
            if (ui32Pool >= GetPoolCount()) return 2;
            if (!bAsleep) RequestFill(ui32Pool);
            return 0;
        }
        case MSG_SPAWN_ALL:
            if (!bAsleep) SpawnAllNow();
            return 0;
        case MSG_SWITCH_OFF:
            if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) pCore->SetMemberActive(this, false);
            return 0;
        case MSG_RELEASE_ALL:
            if (!bAsleep) ReleaseAllMembers();
            return 0;
        case MSG_INITIAL_FORMATION: {
            if (!a_pParam) return 2;
            const uint8_t ui8Index = *static_cast<const uint8_t*>(a_pParam);
            // An index past the formations is dropped and the earlier choice stays, though the
            // message still counts as handled.
            if (ui8Index < m_Formations.size()) m_ui8InitialFormation = ui8Index;
            return 0;
        }
        default:
            return 1;
    }
}

int CKGrpSquad::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    // Zero means bound and 1 not bound; a nonzero flag or a missing binding leaves things as they
    // are.
    if (a_iFlag != 0 || !a_pBinding) return 1;
    switch (a_pBinding->m_ui32QueryId) {
        case QUERY_FORMATION_CURRENT: CKQueryBinding::Bind(a_pBinding, &SquadFormationQuery); return 0;
        case QUERY_POOL_TOTAL: BindIntQuery(a_pBinding, &SquadPoolTotalQuery); return 0;
        case QUERY_TOTAL: BindIntQuery(a_pBinding, &SquadTotalQuery); return 0;
        case QUERY_SLOT_COUNT: BindIntQuery(a_pBinding, &SquadSlotCountQuery); return 0;
        case QUERY_HERO_DISTANCE: BindFloatQuery(a_pBinding, &SquadHeroDistanceQuery); return 0;
        case QUERY_POINT_DISTANCE: BindFloatQuery(a_pBinding, &SquadPointDistanceQuery); return 0;
        default: return 1;
    }
}

// ---------------------------------------------------------------- counters and requests

CKGrpFightZone* CKGrpSquad::GetFightZone() const {
    return m_pParent && m_pParent->IsKindOf(CKGrpFightZone::kClassId) ? static_cast<CKGrpFightZone*>(m_pParent)
                                                                     : nullptr;
}

uint32_t CKGrpSquad::GetPoolCount() const {
    const CKGrpFightZone* pZone = GetFightZone();
    const uint32_t ui32Zone = pZone ? pZone->GetPoolCount() : 0;
    // The smaller of both counts, so an index below it is valid in the zone and in the counters. A
    // zone of 5 pools with 3 counters gives 3, no zone gives 0.
    return ui32Zone < m_PoolCounters.Count() ? ui32Zone : m_PoolCounters.Count();
}

CKChoreoKey* CKGrpSquad::GetCurrentKey() const {
    const CKSquadFormation* pFormation = GetCurrentFormation();
    // Without a key there are no slots, so CountSlots gives 0 and requests add nothing.
    return pFormation && pFormation->m_pChoreography ? pFormation->m_pChoreography->GetCurrentKey() : nullptr;
}

// Counts the entries of the current key whose kind is the pool index, taken or free. The result
// can change whenever the choreography moves to another key.
uint32_t CKGrpSquad::CountSlots(uint32_t a_ui32Pool) const {
    const CKChoreoKey* pKey = GetCurrentKey();
    uint32_t ui32Count = 0;
    if (pKey)
        for (const CKChoreoEntry& entry : pKey->m_Entries) ui32Count += entry.m_ui8Kind == a_ui32Pool;
    return ui32Count;
}

uint32_t CKGrpSquad::GetTotal(uint32_t a_ui32Pool) const {
    if (a_ui32Pool >= m_PoolCounters.Count()) return 0;
    const CKSquadPoolCounter& c = m_PoolCounters[a_ui32Pool];
    // The sum is cut to a byte and so taken modulo 256: 3 + 1 + 0 + 255 = 259 becomes 3.
    return static_cast<uint8_t>(c.m_ui8Placed + c.m_ui8Pending + c.m_ui8Incoming + c.m_ui8Balance);
}

uint32_t CKGrpSquad::GetFreePlaces(uint32_t a_ui32Pool) const {
    const uint32_t ui32Slots = CountSlots(a_ui32Pool);
    const uint32_t ui32Total = GetTotal(a_ui32Pool);
    // Unsigned, so the comparison must come first: 6 slots with a total of 4 leave 2 places, with
    // a total of 8 none instead of a huge number.
    return ui32Slots > ui32Total ? ui32Slots - ui32Total : 0;
}

bool CKGrpSquad::HasPending() const {
    for (uint32_t i = 0; i < m_PoolCounters.Count(); ++i)
        if (m_PoolCounters[i].m_ui8Pending) return true;
    return false;
}

void CKGrpSquad::RequestFill(uint32_t a_ui32Pool) {
    CKSquadPoolCounter* pCounter = GetCounter(a_ui32Pool);
    const uint32_t ui32Slots = CountSlots(a_ui32Pool);
    const uint32_t ui32Total = GetTotal(a_ui32Pool);
    // Pending enemies are part of the total, so asking twice does no harm: with 6 slots and a
    // total of 4 the first call adds 2, the second finds 6 and adds nothing.
    if (pCounter && ui32Total < ui32Slots) SquadAddByte(&pCounter->m_ui8Pending, ui32Slots - ui32Total);
}

void CKGrpSquad::RequestOne(uint32_t a_ui32Pool) {
    CKSquadPoolCounter* pCounter = GetCounter(a_ui32Pool);
    if (pCounter && GetTotal(a_ui32Pool) < CountSlots(a_ui32Pool)) SquadAddByte(&pCounter->m_ui8Pending, 1);
}

void CKGrpSquad::EmptyCounters() {
    // The counters are zeroed in place; their number is that of the record and must stay.
    for (CKSquadPoolCounter& counter : m_PoolCounters) counter = CKSquadPoolCounter{0, 0, 0, 0};
}

// Turns the current formation's schedule into requests for the zone's current wave, either at once
// or through the delayed list that UpdateRequests runs down.
void CKGrpSquad::ScheduleRequests() {
    const CKSquadFormation* pFormation = GetCurrentFormation();
    CKGrpFightZone* pZone = GetFightZone();
    if (!pFormation || !pZone || pFormation->m_i8Schedule < 0) return;
    const uint32_t ui32Schedule = static_cast<uint32_t>(pFormation->m_i8Schedule);
    if (ui32Schedule >= m_Schedules.size()) return;
    const CKSquadSchedule& schedule = m_Schedules[ui32Schedule];
    const uint32_t ui32Wave = pZone->GetCurrentWave();
    for (uint32_t i = 0; i < GetPoolCount() && i < schedule.size(); ++i) {
        const CKSquadScheduleEntry& entry = schedule[i];
        if (entry.m_ui8Kind == REQUEST_FILL) {
            // The limit is the highest total that still asks for a refill: with a limit of 2, a
            // total of 2 asks and a total of 3 does not.
            if (entry.m_ui8Limit < GetTotal(i)) continue;
        } else if (entry.m_ui8Kind == REQUEST_ONE) {
            if (GetFreePlaces(i) == 0) continue;
        } else {
            continue;
        }
        // A wave past the delays has none.
        if (ui32Wave >= entry.m_Delays.size()) continue;
        const float fDelay = entry.m_Delays[ui32Wave];
        // NaN fails both comparisons, so it needs its own test to be treated as no delay.
        if (fDelay <= 0.0f || fDelay > kNeverDelay || std::isnan(fDelay)) {
            RequestFill(i);
            continue;
        }
        // Exactly this value means no request at all; greater ones were already served above.
        if (fDelay == kNeverDelay) continue;
        bool bQueued = false;
        // At most one delayed request waits per pool. A second one is dropped, so the first keeps
        // its remaining time instead of starting over.
        for (auto it = m_Requests.Begin(); it.m_pCurrent && !bQueued; it.Advance())
            bQueued = it.m_pCurrent->m_Value.m_ui8Pool == i;
        if (!bQueued) m_Requests.PushFront(CKSquadRequest{entry.m_ui8Kind, static_cast<uint8_t>(i), fDelay});
    }
}

void CKGrpSquad::UpdateRequests(CKTimer* a_pFrame) {
    // Without a timer no time passes and the waiting requests keep their delays.
    const float fDt = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    for (auto it = m_Requests.Begin(); it.m_pCurrent;) {
        CKSquadRequest& request = it.m_pCurrent->m_Value;
        request.m_fDelay -= fDt;
        // Due at zero or below. A delay of 0.05 with steps of 0.02 leaves 0.03, then 0.01, then
        // -0.01, and is served on the third update.
        if (request.m_fDelay > 0.0f) {
            it.Advance();
            continue;
        }
        // Slots and totals are looked up now, not when the request was queued, so a delayed
        // request never asks for places filled meanwhile.
        if (request.m_ui8Kind == REQUEST_FILL)
            RequestFill(request.m_ui8Pool);
        else if (request.m_ui8Kind == REQUEST_ONE)
            RequestOne(request.m_ui8Pool);
        // No Advance on this path: the loop relies on EraseAt to leave the iterator on the next
        // request.
        m_Requests.EraseAt(it);
    }
}

// ---------------------------------------------------------------- enemies in and out

CKHkY6Enemy* CKGrpSquad::SpawnFromPool(uint32_t a_ui32Pool) {
    CKGrpFightZone* pZone = GetFightZone();
    CKFightZonePool* pPool = pZone ? pZone->GetPool(a_ui32Pool) : nullptr;
    CKObject* pPoolObject = pPool ? pPool->m_pPoolSquad : nullptr;
    if (!pPoolObject || !pPoolObject->IsKindOf(CKGrpPoolSquad::kClassId)) return nullptr;
    auto* pPoolSquad = static_cast<CKGrpPoolSquad*>(pPoolObject);
    CKHkY6Enemy* pEnemy = nullptr;
    for (CKEntity* p = pPoolSquad->m_pMembers; p && !pEnemy; p = p->m_pNextInGroup) pEnemy = dynamic_cast<CKHkY6Enemy*>(p);
    if (!pEnemy || !squad_members::Move(pEnemy, this, pPoolSquad)) return nullptr;
    // Comes from the pool's squad by the index in the zone's pool entry; an index past the
    // components gives null.
    pEnemy->m_pCpnt = pPoolSquad->GetCpnt(pPool->m_ui8CpntIndex);
    CKEnemySquadSlot& slot = pEnemy->m_SquadSlot;
    // The pool index doubles as the slot kind: AssignSlot matches it with the entries, and it
    // later tells which counter to lower and which pool to return to.
    slot.m_ui8WantedKind = static_cast<uint8_t>(a_ui32Pool);
    slot.m_i32SlotIndex = -1;
    slot.m_ui32Style = (slot.m_ui32Style | kStyleGiven) & ~kStyleTaken;
    // The squad's own frame serves as the post until AssignSlot finds a better one.
    slot.m_vPostPosition = m_Frame.m_Pos;
    slot.m_vPostDirection = m_Frame.m_At;
    pEnemy->m_pSquad = this;
    squad_members::ShowNode(pEnemy, true);
    // Woken last: its wake reads the component and the squad.
    squad_members::SwitchOn(pEnemy, this);
    return pEnemy;
}

// The way back of SpawnFromPool. It does not touch the counters, so callers lower the placed count
// themselves.
void CKGrpSquad::ReturnToPool(uint32_t a_ui32Pool, CKHkY6Enemy* a_pEnemy) {
    CKGrpFightZone* pZone = GetFightZone();
    CKFightZonePool* pPool = pZone ? pZone->GetPool(a_ui32Pool) : nullptr;
    CKObject* pPoolObject = pPool ? pPool->m_pPoolSquad : nullptr;
    CKGroup* pPoolSquad = pPoolObject && pPoolObject->IsKindOf(CKGrpPoolSquad::kClassId)
                              ? static_cast<CKGroup*>(pPoolObject)
                              : nullptr;
    // Without its pool it still leaves the squad and sleeps.
    if (!pPoolSquad || !squad_members::Move(a_pEnemy, pPoolSquad, this)) {
        RemoveMember(a_pEnemy);
        squad_members::SwitchOff(a_pEnemy, nullptr);
        return;
    }
    squad_members::SwitchOff(a_pEnemy, pPoolSquad);
}

void CKGrpSquad::FreeSlot(CKHkY6Enemy* a_pEnemy) {
    CKChoreoKey* pKey = GetCurrentKey();
    const int32_t i32Slot = a_pEnemy->m_SquadSlot.m_i32SlotIndex;
    // The index may have been given under a key with more entries, so it is checked against the
    // current one; outside it, nothing is freed.
    if (pKey && i32Slot >= 0 && static_cast<uint32_t>(i32Slot) < pKey->m_Entries.size())
        pKey->m_Entries[static_cast<uint32_t>(i32Slot)].m_ui8Taken = 0;
}

void CKGrpSquad::ReleaseMember(CKHkY6Enemy* a_pEnemy) {
    // Done while the enemy still belongs to the squad; otherwise its entry would stay taken with
    // nobody in it.
    FreeSlot(a_pEnemy);
    ReturnToPool(a_pEnemy->m_SquadSlot.m_ui8WantedKind, a_pEnemy);
    // Cleared only after the enemy is switched off, the reverse of SpawnFromPool, which sets both
    // before waking it.
    a_pEnemy->m_pCpnt = nullptr;
    a_pEnemy->m_pSquad = nullptr;
    // Set again for the next use: ProcessBeaten takes a beaten enemy without this bit as gone
    // without a fight.
    a_pEnemy->m_ui32Flags |= kEnemyCounted;
    squad_members::ShowNode(a_pEnemy, false);
}

void CKGrpSquad::ReleaseAllMembers() {
    for (CKEntity* p = m_pMembers; p;) {
        // Read before the release, which moves the enemy to another group and changes its link.
        CKEntity* pNext = p->m_pNextInGroup;
        if (CKHkY6Enemy* pEnemy = dynamic_cast<CKHkY6Enemy*>(p)) {
            CKSquadPoolCounter* pCounter = GetCounter(pEnemy->m_SquadSlot.m_ui8WantedKind);
            // A handled enemy was already taken off the placed count by ProcessBeaten and must not
            // be subtracted twice.
            if (!(pEnemy->m_ui32Flags & kEnemyHandled) && pCounter) SquadSubtractByte(&pCounter->m_ui8Placed);
            ReleaseMember(pEnemy);
        }
        p = pNext;
    }
}

// A beaten enemy passes through here twice. The first pass reports it, hides it and lowers the
// placed count; the next one finds it handled and returns it to its pool.
void CKGrpSquad::ProcessBeaten() {
    CKGrpFightZone* pZone = GetFightZone();
    CKGrpY6Enemy* pGroup = CKGrpY6Enemy::GetEnemyGroup();
    for (CKEntity* p = m_pMembers; p;) {
        CKEntity* pNext = p->m_pNextInGroup;
        CKHkY6Enemy* pEnemy = dynamic_cast<CKHkY6Enemy*>(p);
        p = pNext;
        if (!pEnemy || !(pEnemy->m_ui32Flags & kEnemyBeaten)) continue;
        if (pEnemy->m_ui32Flags & kEnemyHandled) {
            ReleaseMember(pEnemy);
            continue;
        }
        const uint32_t ui32Pool = pEnemy->m_SquadSlot.m_ui8WantedKind;
        // A counted enemy is reported as lost, first by the squad and then by the zone. An
        // uncounted one signals nothing and gives its spawn back to the pool, unless that number
        // is already zero.
        if (pEnemy->m_ui32Flags & kEnemyCounted) {
            m_aEvents[EVENT_ENEMY_LOST].Signal(this);
            if (pZone) pZone->m_aEvents[CKGrpFightZone::EVENT_ENEMY_LOST].Signal(pZone);
        } else {
            // Gone without a fight: the pool gives another.
            if (CKFightZonePool* pPool = pZone ? pZone->GetPool(ui32Pool) : nullptr)
                if (pPool->m_ui16Spawned) --pPool->m_ui16Spawned;
            pEnemy->m_ui32Flags |= kEnemyCounted;
        }
        if (pGroup) pGroup->OnMemberBeaten(pEnemy);
        // Marks the first pass as done, so the events and the counter are not repeated on the next
        // update.
        pEnemy->m_ui32Flags |= kEnemyHandled;
        squad_members::ShowNode(pEnemy, false);
        if (CKSquadPoolCounter* pCounter = GetCounter(ui32Pool)) SquadSubtractByte(&pCounter->m_ui8Placed);
    }
}

void CKGrpSquad::SpawnPending() {
    CKGrpFightZone* pZone = GetFightZone();
    if (!pZone) return;
    for (uint32_t i = 0; i < GetPoolCount(); ++i) {
        CKSquadPoolCounter& counter = m_PoolCounters[i];
        // Works on a copy of the count, because the body lowers the counter itself with each enemy
        // placed.
        for (uint32_t n = counter.m_ui8Pending; n > 0; --n) {
            if (pZone->IsPoolExhausted(i)) {
                // An exhausted pool gives no more, so what is still pending is dropped; left in
                // place it would keep the total up and hold places for enemies that never come.
                counter.m_ui8Pending = 0;
                break;
            }
            CKHkY6Enemy* pEnemy = SpawnFromPool(i);
            // The pool squad has no enemy to lend just now. The pending count stays, so the next
            // update tries again.
            if (!pEnemy) break;
            // The zone's spawn points come first; without one the enemy appears directly at its
            // post in the formation.
            if (!pZone->PlaceAtSpawnPoint(pEnemy)) PlaceMember(pEnemy);
            pZone->AccountSpawns(i, 1);
            // The enemy passes from pending to placed, so the total stays the same: 2 pending and
            // 3 placed become 1 and 4, still 5.
            SquadSubtractByte(&counter.m_ui8Pending);
            SquadAddByte(&counter.m_ui8Placed, 1);
        }
    }
}

// Unlike SpawnPending, this puts the enemies straight at their posts and does not try the zone's
// spawn points.
void CKGrpSquad::SpawnAllNow() {
    CKGrpFightZone* pZone = GetFightZone();
    if (!pZone) return;
    for (uint32_t i = 0; i < GetPoolCount(); ++i) {
        CKSquadPoolCounter& counter = m_PoolCounters[i];
        const uint32_t ui32Slots = CountSlots(i);
        for (uint32_t n = 0; n < ui32Slots; ++n) {
            if (pZone->IsPoolExhausted(i)) {
                counter.m_ui8Pending = 0;
                break;
            }
            CKHkY6Enemy* pEnemy = SpawnFromPool(i);
            if (!pEnemy) {
                // The slots not served are left to SpawnPending: with 6 slots and a failure at n =
                // 4, 2 become pending.
                SquadAddByte(&counter.m_ui8Pending, ui32Slots - n);
                break;
            }
            PlaceMember(pEnemy);
            pZone->AccountSpawns(i, 1);
            SquadAddByte(&counter.m_ui8Placed, 1);
        }
    }
}

// ---------------------------------------------------------------- slots

void CKGrpSquad::AssignSlot(CKHkY6Enemy* a_pEnemy) {
    CKEnemySquadSlot& slot = a_pEnemy->m_SquadSlot;
    CKChoreoKey* pKey = GetCurrentKey();
    const uint32_t ui32Count = pKey ? static_cast<uint32_t>(pKey->m_Entries.size()) : 0;
    int32_t i32Slot = slot.m_i32SlotIndex;
    // Starts at the worst value. The comparison below is strict, so an entry with 255 is never
    // picked by the search.
    uint32_t ui32Priority = 255;
    if (i32Slot >= 0 && static_cast<uint32_t>(i32Slot) < ui32Count) {
        CKChoreoEntry& own = pKey->m_Entries[static_cast<uint32_t>(i32Slot)];
        // Given up first and marked again below if it is kept; an enemy that changes slots thus
        // leaves no taken entry behind.
        own.m_ui8Taken = 0;
        ui32Priority = own.m_ui8Member;
    } else {
        i32Slot = -1;
    }
    int32_t i32Best = i32Slot;
    uint32_t ui32Best = ui32Priority;
    // An enemy that gave its slot up looks for none.
    if (slot.m_ui8Released == 1) {
        // With the best value at 0 the search does not run, and the entry freed above stays free
        // for others.
        i32Best = -1;
        ui32Best = 0;
    }
    // Scanned from the last entry, so the higher index wins a tie: with free entries of value 3 at
    // 7 and 2, entry 7 is taken. A value of 0 cannot be beaten and ends the search.
    for (uint32_t j = ui32Count; j-- > 0 && ui32Best != 0;) {
        const CKChoreoEntry& entry = pKey->m_Entries[j];
        if (!entry.m_ui8Taken && entry.m_ui8Kind == slot.m_ui8WantedKind && entry.m_ui8Member < ui32Best) {
            i32Best = static_cast<int32_t>(j);
            ui32Best = entry.m_ui8Member;
        }
    }
    const CKSquadFormation* pFormation = GetCurrentFormation();
    const bool bFaceHero = pFormation && pFormation->m_ui8FaceHero;
    if (i32Best < 0) {
        // Without a slot the enemy's post is the squad's own position and direction.
        slot.m_vPostPosition = m_Frame.m_Pos;
        slot.m_vPostDirection = m_Frame.m_At;
    } else {
        CKChoreoEntry& entry = pKey->m_Entries[static_cast<uint32_t>(i32Best)];
        entry.m_ui8Taken = 1;
        // Entries are stored relative to the squad, so posts move and turn with its frame.
        m_Frame.TransformPoints(&slot.m_vPostPosition, &entry.m_First, 1);
        if (!bFaceHero) m_Frame.TransformVectors(&slot.m_vPostDirection, &entry.m_Second, 1);
    }
    if (bFaceHero) {
        const CVector3* pHero = SquadFirstHeroPosition();
        CVector3 dir{0.0f, 0.0f, 0.0f};
        if (pHero) dir = CVector3{pHero->x - slot.m_vPostPosition.x, 0.0f, pHero->z - slot.m_vPostPosition.z};
        const float fLength = std::sqrt(dir.x * dir.x + dir.z * dir.z);
        // With no hero, or a hero right on the post, there is no direction to normalise and +z is
        // used.
        slot.m_vPostDirection = fLength > 0.0f ? CVector3{dir.x / fLength, 0.0f, dir.z / fLength}
                                               : CVector3{0.0f, 0.0f, 1.0f};
    }
    slot.m_i32SlotIndex = i32Best;
    // Only the two low bits follow the key: a style of 13 with a key value of 2 gives 12 | 2 = 14.
    if (pKey) slot.m_ui32Style = (slot.m_ui32Style & ~3u) | (pKey->m_ui16Value & 3u);
}

void CKGrpSquad::AssignSlots() {
    // Last member first: walk to each from the head (squads hold a few dozen at most).
    const uint32_t ui32Count = CountMembers();
    // The order decides who gets a slot. One given up by a later member can be taken by an earlier
    // one in the same pass; the other way round it has to wait for the next pass.
    for (uint32_t i = ui32Count; i-- > 0;) {
        CKEntity* p = m_pMembers;
        for (uint32_t j = 0; j < i && p; ++j) p = p->m_pNextInGroup;
        if (CKHkY6Enemy* pEnemy = dynamic_cast<CKHkY6Enemy*>(p)) AssignSlot(pEnemy);
    }
}

// The slot must be assigned first, as the teleport goes to the post that it works out.
void CKGrpSquad::PlaceMember(CKHkY6Enemy* a_pEnemy) {
    AssignSlot(a_pEnemy);
    const CVector3 position = a_pEnemy->m_SquadSlot.m_vPostPosition;
    const CVector3 direction = a_pEnemy->m_SquadSlot.m_vPostDirection;
    a_pEnemy->Teleport(&position, &direction, 0);
}

uint32_t CKGrpSquad::CountMembers() const {
    uint32_t ui32Count = 0;
    for (CKEntity* p = m_pMembers; p; p = p->m_pNextInGroup) ++ui32Count;
    return ui32Count;
}

// ---------------------------------------------------------------- frame and formation

void CKGrpSquad::SelectFormation(uint32_t a_ui32Index) {
    // Also covers a squad without formations, where even index 0 is out of range.
    if (a_ui32Index >= m_Formations.size()) return;
    m_ui8CurrentFormation = static_cast<uint8_t>(a_ui32Index);
    const CKSquadFormation& formation = m_Formations[a_ui32Index];
    m_Frame = formation.m_Frame;
    if (formation.m_pChoreography) formation.m_pChoreography->Reset();
    // The old indices point into the previous formation's key; kept, they would free or claim
    // entries of the new one that belong to others.
    for (CKEntity* p = m_pMembers; p; p = p->m_pNextInGroup)
        if (CKHkY6Enemy* pEnemy = dynamic_cast<CKHkY6Enemy*>(p)) pEnemy->m_SquadSlot.m_i32SlotIndex = -1;
    // Delayed requests came from the old formation's schedule. Pending counters are kept; Wake and
    // Sleep clear those separately.
    m_Requests.Clear();
}

void CKGrpSquad::SetBeatFlags(uint8_t a_ui8Beat) {
    for (CKEntity* p = m_pMembers; p; p = p->m_pNextInGroup)
        if (CKHkY6Enemy* pEnemy = dynamic_cast<CKHkY6Enemy*>(p)) pEnemy->m_SquadSlot.m_ui8GoalMode = a_ui8Beat;
}

void CKGrpSquad::UpdateChoreography(CKTimer* a_pFrame) {
    const CKSquadFormation* pFormation = GetCurrentFormation();
    CKChoreography* pChoreography = pFormation ? pFormation->m_pChoreography : nullptr;
    if (!pChoreography) return;
    // False means that no new key began: the members' goal mode drops back to 0, so it is 1 only
    // for the update of the beat.
    if (!pChoreography->Advance(a_pFrame)) {
        SetBeatFlags(0);
        return;
    }
    SetBeatFlags(1);
    m_aEvents[EVENT_BEAT].Signal(this);
    // A beat that lands on key 0 means the choreography has come round, so this follows the beat
    // event and does not replace it.
    if (pChoreography->m_ui8CurrentKey == 0) m_aEvents[EVENT_LOOPED].Signal(this);
}

void CKGrpSquad::UpdateFrame(CKTimer* a_pFrame) {
    (void)a_pFrame;
    const CKSquadFormation* pFormation = GetCurrentFormation();
    if (!pFormation) return;
    // A formation that does not follow starts from its stored frame on each update, so turns do
    // not add up and without an aim the stored rotation holds.
    if (!pFormation->m_ui8Follow) m_Frame = pFormation->m_Frame;

    const CVector3* pAim = nullptr;
    // Picks the point to face. Value 5 takes its rotation from the target further down, and values
    // not listed leave the rotation alone.
    switch (pFormation->m_ui32Orientation) {
        case 1: pAim = SquadFirstHeroPosition(); break;
        case 2: pAim = &pFormation->m_Point; break;
        case 3:
            if (const CMatrix* pMatrix = SquadNodeMatrix(pFormation->m_pFaceObject)) pAim = &pMatrix->m_Pos;
            break;
        case 4: {
            CKSrvCamera* pCameras = CKSrvCamera::GetService();
            if (pCameras && pCameras->m_pCurrentCamera) pAim = &pCameras->m_pCurrentCamera->m_Position;
            break;
        }
        case 6: {
            // The nearest hero, scanned from the last: the first scanned wins a tie.
            CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
            CKHeroInterface* const* ppHeroes = pHeroes ? pHeroes->GetHeroes() : nullptr;
            uint32_t ui32Count = 0;
            while (ppHeroes && ppHeroes[ui32Count]) ++ui32Count;
            // Has no meaning until pAim is set; the test below therefore looks at pAim first.
            float fBest = 0.0f;
            for (uint32_t i = ui32Count; i-- > 0;) {
                const CVector3* pPosition = ppHeroes[i]->GetPosition();
                if (!pPosition) continue;
                const float fDistance = DistanceXZ(m_Frame.m_Pos, *pPosition);
                if (!pAim || fDistance < fBest) {
                    pAim = pPosition;
                    fBest = fDistance;
                }
            }
            break;
        }
        default: break;
    }
    // Turned before the move below, so a following squad aims from the place it had at the end of
    // the last update.
    if (pAim) SquadFace(&m_Frame, *pAim);
    if (!pFormation->m_ui8Follow) return;

    CKGrpY6Enemy* pGroup = CKGrpY6Enemy::GetEnemyGroup();
    CMatrix target;
    bool bTarget = false;
    // A named target rules out the enemy group's one: if it has no matrix, the squad stays where
    // it is.
    if (pFormation->m_pTarget) {
        if (const CMatrix* pMatrix = SquadNodeMatrix(pFormation->m_pTarget)) {
            target = *pMatrix;
            bTarget = true;
        }
    } else if (pGroup) {
        bTarget = pGroup->GetTargetFrame(pFormation->m_ui8TargetKind, &target);
    }
    if (!bTarget) return;
    // The threshold is compared with a squared distance: a value of 25 holds the squad while the
    // target is within 5 units.
    const bool bNear = pFormation->m_ui8Proximity &&
                       DistanceSquared(m_Frame.m_Pos, target.m_Pos) <= pFormation->m_fProximityThreshold;
    if (pFormation->m_ui32Orientation == 5) {
        // It turns with the target, and keeps its place until the target has gone far enough.
        const CVector3 previous = m_Frame.m_Pos;
        // Strictly less here but less or equal above: exactly at the threshold, this orientation
        // moves along while the others stay.
        const bool bStays = pFormation->m_ui8Proximity &&
                            DistanceSquared(previous, target.m_Pos) < pFormation->m_fProximityThreshold;
        m_Frame = target;
        if (bStays) m_Frame.m_Pos = previous;
        return;
    }
    // Only the position is taken; the rotation is the one set by the aim above.
    if (!bNear) m_Frame.m_Pos = target.m_Pos;
}

// ---------------------------------------------------------------- life

void CKGrpSquad::Wake() {
    // Also resets the choreography and the frame, so each waking starts from the same state.
    SelectFormation(m_ui8InitialFormation);
    EmptyCounters();
    m_Requests.Clear();
}

void CKGrpSquad::Sleep() {
    // Must come first: freeing the slots needs the current key and the members' slot indices, and
    // SelectFormation resets both.
    ReleaseAllMembers();
    SelectFormation(m_ui8InitialFormation);
    EmptyCounters();
    m_Requests.Clear();
}

void CKGrpSquad::Update(CKTimer* a_pFrame) {
    // Comes first so that places freed by beaten enemies already show in the totals used below.
    ProcessBeaten();
    // With nobody present or expected, the choreography and the frame stand still and no beat
    // events are sent.
    if (HasPending() || m_pMembers) {
        UpdateChoreography(a_pFrame);
        UpdateFrame(a_pFrame);
    }
    // After the frame update, so new enemies are placed with this update's frame and key.
    SpawnPending();
    // After the spawning, so a request that falls due now brings its enemies on the next update.
    UpdateRequests(a_pFrame);
    // Last, so members that have just arrived take part and the posts match the frame and key of
    // this update.
    if (m_pMembers) AssignSlots();
}
