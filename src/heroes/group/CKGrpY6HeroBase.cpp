// The hero group's record, its runtime arrays, its answers to orders and queries and its
// lists of leaders and followers; the switch of the lead and the frame are in
// CKGrpY6HeroBaseSwitch.cpp.
#include "heroes/group/CKGrpY6HeroBase.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <cstring>
#include <new>

#include "core/interfaces/CKBundleInterface.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "devices/sound/CKSoundListener.h"
#include "graphics/scene/CNode.h"
#include "heroes/group/CKHeroPromptInterface.h"
#include "heroes/group/HeroGroupRecord.h"
#include "heroes/group/HeroGroupServices.h"
#include "heroes/interfaces/CKHeroServiceInterfaces.h"

namespace {

constexpr const char* kGroupRecord = "hero group";

// Zero-filled arrays of the engine heap; null for no elements.
template <class T>
T* AllocArray(size_t a_Count) {
    // A null result means either no elements or an exhausted heap, so a caller has to look at the
    // count it asked for as well. AfterLoad does this by testing an array only when its size is
    // not zero.
    if (a_Count == 0) return nullptr;
    void* p = MemAlloc(a_Count * sizeof(T));
    if (!p) return nullptr;
    std::memset(p, 0, a_Count * sizeof(T));
    T* pArray = static_cast<T*>(p);
    // The constructors run over the zeroed memory because some element types start with values
    // other than zero, such as the index 255 of a CKFormationSpot.
    for (size_t i = 0; i < a_Count; ++i) new (&pArray[i]) T();
    return pArray;
}

template <class T>
void FreeArray(T*& a_rpArray) {
    // Only the array's memory goes back to the heap: no element destructor runs, and the objects
    // that pointer elements refer to are left alone. Setting the caller's pointer to null makes a
    // second call harmless, which lets Release and the destructor both free the same arrays.
    if (a_rpArray) MemFree(a_rpArray);
    a_rpArray = nullptr;
}

}  // namespace

CKGrpY6HeroBase::CKGrpY6HeroBase() { m_ui32Priority = kEntityPriority; }

CKGrpY6HeroBase::~CKGrpY6HeroBase() {
    FreeRuntimeArrays();
    FreeSlotArrays();
}

CKGameManagerInterface* CKGrpY6HeroBase::Game() { return CKYellowPages::GetGameManager(); }

float CKGrpY6HeroBase::Now() {
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    return pTimer ? pTimer->GetAccumulated(0) : 0.0f;
}

// ---------------------------------------------------------------- arrays

void CKGrpY6HeroBase::FreeSlotArrays() {
    // The slot arrays hold references, so the heroes, cameras and leader objects themselves are
    // not destroyed here. The count drops to 0 together with the arrays because the loops over the
    // slots are bounded by it.
    FreeArray(m_ppHeroes);
    FreeArray(m_ppHeroCameras);
    FreeArray(m_ppOtherLeaderObjects);
    FreeArray(m_ppLeaderObjects);
    m_ui8HeroCount = 0;
}

void CKGrpY6HeroBase::FreeRuntimeArrays() {
    FreeArray(m_ppLeaders);
    FreeArray(m_ppFollowers);
    FreeArray(m_ppAllHeroes);
    FreeArray(m_pCandidateSpots);
    FreeArray(m_pSpareSpots);
    FreeArray(m_pui8AssignedSpots);
    FreeArray(m_pSpotGrounds);
    // The counts and the capacity describe the arrays just freed and must fall with them;
    // ResetRuntime, for one, derives the length of the spot grounds from the capacity.
    m_ui8LeaderCount = 0;
    m_ui8FollowerCount = 0;
    m_ui8RuntimeLeaderCapacity = 0;
}

void CKGrpY6HeroBase::Release() {
    CKGroup::Release();
    FreeRuntimeArrays();
    FreeSlotArrays();
}

int CKGrpY6HeroBase::AfterLoad(int a_iKind) {
    CKGroup::AfterLoad(a_iKind);
    // Only kind 0 builds the runtime arrays, and it needs the slot arrays and the spots per leader
    // that TakeBaseRecord stored. With 3 slots, 2 players and 6 spots per leader the lists get 3
    // leader, 4 follower and 4 hero entries, and there are 12 candidate spots, 12 grounds, 3 spare
    // spots and 3 assigned spots.
    if (a_iKind != 0) return 1;
    FreeRuntimeArrays();
    const size_t S = m_ui8HeroCount;
    const size_t P = GetMaxLeaderCount();
    const size_t K = m_ui8SpotsPerLeader;
    // The extra entry in each of the three lists is for the closing null. The walkers stop at that
    // null and not at a count, so a completely full list still needs room for it.
    m_ppLeaders = AllocArray<CKHkY6Hero*>(P + 1);
    m_ppFollowers = AllocArray<CKHkY6Hero*>(S + 1);
    m_ppAllHeroes = AllocArray<CKHeroInterface*>(S + 1);
    m_pCandidateSpots = AllocArray<CKFormationSpot>(K * P);
    m_pSpareSpots = AllocArray<CKFormationSpot>(S);
    m_pui8AssignedSpots = AllocArray<uint8_t>(S);
    m_pSpotGrounds = AllocArray<CKGroundContact>(K * P);
    // Without the lists the group keeps no leaders (an exhausted heap).
    if (!m_ppLeaders || !m_ppFollowers || !m_ppAllHeroes || (S && !m_pui8AssignedSpots) ||
        (K && (!m_pCandidateSpots || !m_pSpotGrounds)) || (S && !m_pSpareSpots)) {
        // One failed array drops them all, so later code finds either the whole set or none of it.
        // The loaded slots stay, and GetHero keeps working without the runtime lists.
        FreeRuntimeArrays();
        ReportRecordFault(kGroupRecord, "no memory for the runtime lists");
    } else {
        // The capacity is stored because the arrays keep this size until the next AfterLoad, while
        // GetMaxLeaderCount asks the game manager again on each call.
        m_ui8RuntimeLeaderCapacity = static_cast<uint8_t>(P);
        for (size_t i = 0; i < S; ++i) {
            m_ppAllHeroes[i] = m_ppHeroes[i];
            // The zero fill of the allocation would read as spot 0, so the entries are set to the
            // mark for no spot.
            m_pui8AssignedSpots[i] = kNone;
        }
    }
    // This part also runs after a failed allocation, so an override of OnRuntimeAllocated has to
    // expect null arrays and a capacity of 0.
    m_ui8LeaderIndex = kNone;
    OnRuntimeAllocated();
    return 1;
}

uint8_t CKGrpY6HeroBase::GetMaxLeaderCount() const {
    CKGameManagerInterface* pGame = Game();
    // Two leaders are assumed when there is no game manager. The clamp below then keeps the answer
    // within 1 to 12.
    uint8_t ui8Max = pGame ? pGame->GetMaxPlayerCount() : 2;
    // The lists are sized by it: at least one leader, never more than there are slots.
    if (ui8Max < 1) ui8Max = 1;
    if (ui8Max > kEventSlots) ui8Max = kEventSlots;
    return ui8Max;
}

// ---------------------------------------------------------------- record

int CKGrpY6HeroBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The record is read into a local first, so a refusal leaves the slots and tuning the group
    // already has untouched. Whatever arrays the local still owns are freed when it goes out of
    // scope.
    SBaseRecord record;
    const int iResult = ReadBaseRecord(a_pStream, &record);
    if (iResult != 1) return iResult;
    TakeBaseRecord(&record);
    return 1;
}

CKGrpY6HeroBase::SBaseRecord::~SBaseRecord() {
    // After a refusal these are the arrays read so far; after TakeBaseRecord the pointers are null
    // and nothing is freed.
    FreeArray(m_ppHeroes);
    FreeArray(m_ppCameras);
    FreeArray(m_ppOthers);
    FreeArray(m_ppLeaders);
}

int CKGrpY6HeroBase::RefuseRecordAfterBase(CKStream* a_pStream, SBaseRecord* a_pRecord, const char* a_szWhat) {
    // LoadFields writes straight into the group, unlike the rest of the record, so the copy taken
    // before it has to be put back before the refusal is reported.
    RestoreFields(a_pRecord->m_Saved);
    return RefuseRecord(a_pStream, kGroupRecord, "%s", a_szWhat);
}

int CKGrpY6HeroBase::ReadBaseRecord(CKStream* a_pStream, SBaseRecord* a_pRecord) {
    SBaseRecord& r = *a_pRecord;
    // This copy must be taken before LoadFields overwrites the group layer's fields, since each
    // refusal below restores them from it.
    r.m_Saved = SaveFields();
    auto refuse = [&](const char* a_szWhat) { return RefuseRecordAfterBase(a_pStream, a_pRecord, a_szWhat); };
    LoadFields(a_pStream, 0);
    if (a_pStream->HasReadError()) return refuse("short read of the group record, or a link of the wrong kind");

    r.m_ui8Mode = a_pStream->ReadU8();
    r.m_ui8Count = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return refuse("short read");
    if (r.m_ui8Mode > 1) return refuse("a mode other than story (0) or contest (1)");
    // The count in the record is redundant with the mode and has to agree with it: mode 0 with a
    // count of 3 passes, mode 0 with 12 is refused. The check against the record's length then
    // comes before any array is allocated.
    const uint8_t ui8Slots = r.m_ui8Mode == 1 ? kEventSlots : kStorySlots;
    if (r.m_ui8Count != ui8Slots) return refuse("a hero count that is not the mode's slot count (3 story, 12 contest)");
    if (!a_pStream->CheckCount(r.m_ui8Count, 16)) return refuse("more heroes than the record holds");
    r.m_ppHeroes = AllocArray<CKHkY6Hero*>(r.m_ui8Count);
    r.m_ppCameras = AllocArray<CKObject*>(r.m_ui8Count);
    r.m_ppOthers = AllocArray<CKObject*>(r.m_ui8Count);
    r.m_ppLeaders = AllocArray<CKObject*>(r.m_ui8Count);
    if (!r.m_ppHeroes || !r.m_ppCameras || !r.m_ppOthers || !r.m_ppLeaders) return refuse("no memory for the slots");

    for (uint8_t i = 0; i < r.m_ui8Count; ++i) {
        // A null reference is accepted and leaves the slot empty, so GetHero may answer null even
        // for a slot below the hero count. The kind is tested before the cast because static_cast
        // checks nothing at run time.
        CKObject* p = StreamReadResolvedRef(a_pStream);
        if (p && !p->IsKindOf(CKHkY6Hero::kClassId)) return refuse("a hero reference that is not a hero");
        r.m_ppHeroes[i] = static_cast<CKHkY6Hero*>(p);
    }
    r.m_pSpare = StreamReadResolvedRef(a_pStream);
    // The record is laid out by column: all heroes, the spare reference, all cameras, then the two
    // sets of leader objects. SaveBaseFields writes the same order, and a change in one needs the
    // same change in the other.
    for (CKObject** ppArray : {r.m_ppCameras, r.m_ppOthers, r.m_ppLeaders})
        for (uint8_t i = 0; i < r.m_ui8Count; ++i) ppArray[i] = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError()) return refuse("short read of the heroes' references");

    for (CKEventList& events : r.m_aEvents) events.Load(a_pStream, 0);
    if (a_pStream->HasReadError()) return refuse("short read, or an event list longer than the record");

    r.m_pPrompt = StreamReadResolvedRef(a_pStream);
    for (float& f : r.m_afValues) f = a_pStream->ReadF32();
    for (uint16_t& w : r.m_aui16Words) w = a_pStream->ReadU16();
    r.m_ui8Spots = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return refuse("short read of the group's tuning");
    // A NaN makes every ordered comparison false, so a single bad value could quietly defeat later
    // tests on distances and times; it is stopped here, before the group takes the record.
    for (float f : r.m_afValues)
        if (!std::isfinite(f)) return refuse("a tuning value that is not a finite number");
    // The limit bounds the allocations in AfterLoad: with 12 leaders at most, the candidate spots
    // and their grounds stay at or below 32 x 12 = 384 entries each.
    if (r.m_ui8Spots > kMaxSpotsPerLeader) return refuse("more spots per leader than a ring holds (at most 32)");
    return 1;
}

void CKGrpY6HeroBase::TakeBaseRecord(SBaseRecord* a_pRecord) {
    SBaseRecord& r = *a_pRecord;
    // The runtime arrays go too, because they were sized and filled for the old slots. Until
    // AfterLoad with kind 0 builds new ones the group has no leader or follower lists.
    FreeRuntimeArrays();
    FreeSlotArrays();
    m_ui8Mode = r.m_ui8Mode;
    m_ui8HeroCount = r.m_ui8Count;
    m_ppHeroes = r.m_ppHeroes;
    m_ppHeroCameras = r.m_ppCameras;
    m_ppOtherLeaderObjects = r.m_ppOthers;
    m_ppLeaderObjects = r.m_ppLeaders;
    // Ownership has passed to the group. Without these nulls the record's destructor would free
    // the arrays the group has just taken.
    r.m_ppHeroes = nullptr;
    r.m_ppCameras = r.m_ppOthers = r.m_ppLeaders = nullptr;
    m_pSpareRef = r.m_pSpare;
    m_LeaderChangedEvents = r.m_aEvents[0];
    m_MotionEvents1 = r.m_aEvents[1];
    m_MotionEvents2 = r.m_aEvents[2];
    m_MotionEvents3 = r.m_aEvents[3];
    m_SwitchRequestedEvents = r.m_aEvents[4];
    m_pPromptObject = r.m_pPrompt;
    // The values are matched by position alone. Their order here, the order of the float list in
    // SaveBaseFields and that of the three words after it must stay the same, or a saved group
    // would load with its tuning shuffled.
    const float* f = r.m_afValues;
    m_fLoadedSwitchDelay = f[0];
    m_fSpareFloat = f[1];
    m_fCameraBlendRadius = f[2];
    m_fCameraBlendTime = f[3];
    m_fLoadedArcRadius = f[4];
    m_fSpotKeepMargin = f[5];
    m_fSpotHeightLimit = f[6];
    m_fSpotReachDistance = f[7];
    m_fSecondTargetDistance = f[8];
    m_fSecondTargetHeight = f[9];
    m_fSecondTargetInterval = f[10];
    m_fAutoSwitchInterval = f[11];
    m_ui16SecondTargetAngle = r.m_aui16Words[0];
    m_ui16FormationAngle = r.m_aui16Words[1];
    m_ui16ForbiddenGroundMask = r.m_aui16Words[2];
    m_ui8SpotsPerLeader = r.m_ui8Spots;
}

int CKGrpY6HeroBase::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SaveBaseFields(a_pStream);
    return 1;
}

void CKGrpY6HeroBase::SaveBaseFields(CKStream* a_pStream) {
    // The group layer's fields come first, where ReadBaseRecord calls LoadFields; the group's own
    // part starts with the mode.
    a_pStream->WriteU32(m_ui32Flags);
    a_pStream->WriteI32(m_i32ActivationId);
    StreamWriteObjectRef(a_pStream, m_pNextMember);
    StreamWriteObjectRef(a_pStream, m_pParent);
    for (CKObject* pRef : m_apRefs) StreamWriteObjectRef(a_pStream, pRef);
    StreamWriteObjectRef(a_pStream, m_pBundle);
    StreamWriteObjectRef(a_pStream, m_pSubGroups);
    StreamWriteObjectRef(a_pStream, m_pMembers);
    a_pStream->WriteU8(m_ui8Mode);
    // The stored slots are the mode's; a slot the group never loaded is written empty.
    const uint8_t ui8Slots = GetHeroSlotCount();
    // The count comes from the concrete group and not from the loaded slots. ReadBaseRecord takes
    // the record back only if it is 3 for mode 0 or 12 for mode 1.
    a_pStream->WriteU8(ui8Slots);
    // A missing array or a slot past the loaded count yields a null reference, so the number of
    // references always matches the count written above. A group that was never loaded and has 3
    // slots writes three nulls for each array.
    auto write = [&](CKObject* const* a_ppArray) {
        for (uint8_t i = 0; i < ui8Slots; ++i)
            StreamWriteObjectRef(a_pStream, a_ppArray && i < m_ui8HeroCount ? a_ppArray[i] : nullptr);
    };
    for (uint8_t i = 0; i < ui8Slots; ++i) StreamWriteObjectRef(a_pStream, GetHero(i));
    StreamWriteObjectRef(a_pStream, m_pSpareRef);
    write(m_ppHeroCameras);
    write(m_ppOtherLeaderObjects);
    write(m_ppLeaderObjects);
    for (const CKEventList* pEvents : {&m_LeaderChangedEvents, &m_MotionEvents1, &m_MotionEvents2, &m_MotionEvents3,
                                       &m_SwitchRequestedEvents}) {
        // Each event list is stored as its count followed by that many references, in the order in
        // which TakeBaseRecord hands out the five lists.
        a_pStream->WriteU32(pEvents->m_ui32Count);
        StreamWriteObjectRefs(a_pStream, pEvents->m_ppEntries, pEvents->m_ui32Count);
    }
    StreamWriteObjectRef(a_pStream, m_pPromptObject);
    for (float f : {m_fLoadedSwitchDelay, m_fSpareFloat, m_fCameraBlendRadius, m_fCameraBlendTime, m_fLoadedArcRadius,
                    m_fSpotKeepMargin, m_fSpotHeightLimit, m_fSpotReachDistance, m_fSecondTargetDistance,
                    m_fSecondTargetHeight, m_fSecondTargetInterval, m_fAutoSwitchInterval})
        a_pStream->WriteF32(f);
    a_pStream->WriteU16(m_ui16SecondTargetAngle);
    a_pStream->WriteU16(m_ui16FormationAngle);
    a_pStream->WriteU16(m_ui16ForbiddenGroundMask);
    a_pStream->WriteU8(m_ui8SpotsPerLeader);
}

int CKGrpY6HeroBase::Notify(int a_iCode) {
    NotifyMembers(a_iCode);
    // Codes 4 to 6 reach the members only. Registration for saving and the notices to the cameras,
    // leader objects and prompt object are for the other codes.
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    RegisterForSavingOn(this, a_iCode);
    for (CKObject** ppArray : {m_ppHeroCameras, m_ppOtherLeaderObjects, m_ppLeaderObjects})
        for (uint8_t i = 0; ppArray && i < m_ui8HeroCount; ++i)
            if (ppArray[i]) ppArray[i]->Notify(a_iCode);
    if (m_pPromptObject) m_pPromptObject->Notify(a_iCode);
    return 1;
}

// ---------------------------------------------------------------- queries

int CKGrpY6HeroBase::QueryFirstLeader(CKObject* a_pGroup, uint32_t) {
    auto* pGroup = static_cast<CKGrpY6HeroBase*>(a_pGroup);
    // The first entry of the list decides, not the leader count. It is null until RebuildHeroLists
    // finds a leader, and the answer is then -1, which cannot be confused with hero index 0.
    CKHkY6Hero* pLeader = pGroup->m_ppLeaders ? pGroup->m_ppLeaders[0] : nullptr;
    return pLeader ? pLeader->GetHeroIndex() : -1;
}

int CKGrpY6HeroBase::QueryFirstLeaderLives(CKObject* a_pGroup, uint32_t) {
    auto* pGroup = static_cast<CKGrpY6HeroBase*>(a_pGroup);
    CKHkY6Hero* pLeader = pGroup->m_ppLeaders ? pGroup->m_ppLeaders[0] : nullptr;
    CKGameManagerInterface* pGame = Game();
    return pLeader && pGame ? pGame->GetLives(pLeader->GetHeroIndex()) : -1;
}

float CKGrpY6HeroBase::QueryNearestFollowerDistance(CKObject* a_pGroup, uint32_t) {
    auto* pGroup = static_cast<CKGrpY6HeroBase*>(a_pGroup);
    CKHkY6Hero* pLeader = pGroup->m_ppLeaders ? pGroup->m_ppLeaders[0] : nullptr;
    if (!pLeader || !pGroup->m_ppFollowers) return FLT_MAX;
    const CVector3* pFrom = pLeader->GetPosition();
    // Squared distances are enough to find the nearest, so only the winner needs a root. Followers
    // offset from the leader by (3, 0, 4) and (6, 0, 8) give 25 and 100, and the answer is 5.
    float fBestSq = FLT_MAX;
    for (CKHkY6Hero* const* pp = pGroup->m_ppFollowers; *pp; ++pp) {
        CVector3 d;
        Vector3Subtract(&d, (*pp)->GetPosition(), pFrom);
        const float fSq = Vector3LengthSquared(&d);
        if (fSq < fBestSq) fBestSq = fSq;
    }
    // An untouched start value means there was no follower to measure. It is returned as it is,
    // because its root would look like a real, if huge, distance.
    return fBestSq == FLT_MAX ? FLT_MAX : std::sqrt(fBestSq);
}

int CKGrpY6HeroBase::QueryLeaderCount(CKObject* a_pGroup, uint32_t) {
    return static_cast<CKGrpY6HeroBase*>(a_pGroup)->m_ui8LeaderCount;
}

int CKGrpY6HeroBase::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    // The answer is 0 when a getter was bound and 1 when the binding was left alone, be it for a
    // flag other than 0, a null binding or an unknown identifier.
    if (a_iFlag != 0 || !a_pBinding) return 1;
    switch (a_pBinding->m_ui32QueryId) {
        case QUERY_FIRST_LEADER:
            BindIntQuery(a_pBinding, &QueryFirstLeader);
            return 0;
        case QUERY_FIRST_LEADER_LIVES:
            BindIntQuery(a_pBinding, &QueryFirstLeaderLives);
            return 0;
        case QUERY_NEAREST_FOLLOWER_DISTANCE:
            BindFloatQuery(a_pBinding, &QueryNearestFollowerDistance);
            return 0;
        case QUERY_LEADER_COUNT:
            BindIntQuery(a_pBinding, &QueryLeaderCount);
            return 0;
        default:
            return 1;
    }
}

// ---------------------------------------------------------------- orders

int CKGrpY6HeroBase::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // This message lies outside the 0x0C00 range and has to be caught before the range test below
    // would pass it to CKGroup. Without a prompt object the answer is still 0 and the asker's word
    // keeps its value.
    if (a_ui16Message == MSG_PROMPT_QUERY) {
        if (!a_pParam) return 2;
        // Only the first word of the asker's record is ours to write.
        if (auto* pPrompt = dynamic_cast<CKHeroPromptInterface*>(m_pPromptObject))
            *static_cast<int32_t*>(a_pParam) = pPrompt->GetPromptWord(0);
        return 0;
    }
    // The high byte selects the group's own orders: 0x0C05 is handled here, 0x0D05 goes to
    // CKGroup. An unlisted value inside the range, such as 0x0C0B, ends in the default case with 1
    // and does not reach the base. Of the other answers, 0 means the order was taken and 2 that
    // its value or hero was refused.
    if ((a_ui16Message & 0xFF00) != 0x0C00) return CKGroup::HandleMessage(a_ui16Message, a_pParam);

    // An index order: the value is a 4-byte index below its bound (-1 or any negative
    // names nothing).
    auto index = [&](int32_t a_i32Bound, uint8_t* a_pui8Out) {
        if (!a_pParam) return false;
        int32_t i32Value;
        // The value is copied out bytewise, so the asker's pointer needs no particular alignment.
        // With 3 heroes the values 0 to 2 pass, while 3 and -1 are refused before anything
        // changes.
        std::memcpy(&i32Value, a_pParam, sizeof(i32Value));
        if (i32Value < 0 || i32Value >= a_i32Bound) return false;
        *a_pui8Out = static_cast<uint8_t>(i32Value);
        return true;
    };
    uint8_t ui8Index = 0;
    switch (a_ui16Message) {
        case MSG_SELECT_LEADER: {
            if (!index(m_ui8HeroCount, &ui8Index)) return 2;
            CKHkY6Hero* pHero = GetHero(ui8Index);
            // The two selections are kept apart by IsSelfLed: a leader can only be selected by
            // this order and a follower only by the next one.
            if (!pHero || !pHero->IsSelfLed()) return 2;
            m_ui8SelectedLeader = ui8Index;
            return 0;
        }
        case MSG_SELECT_FOLLOWER: {
            if (!index(m_ui8HeroCount, &ui8Index)) return 2;
            CKHkY6Hero* pHero = GetHero(ui8Index);
            if (!pHero || pHero->IsSelfLed()) return 2;
            m_ui8SelectedFollower = ui8Index;
            return 0;
        }
        case MSG_SWITCH:
        case MSG_SWITCH_BLEND:
        case MSG_SWITCH_KEEP_CAMERA:
            if (!index(m_ui8HeroCount, &ui8Index)) return 2;
            // The selected leader is the source of the switch and the order's value its target.
            // The selection moves on at once, without waiting for the switch: with leader 0
            // selected, an order for 2 requests 0 to 2, and a following order for 1 requests 2 to
            // 1.
            RequestLeaderSwitchEx(m_ui8SelectedLeader, ui8Index, a_ui16Message == MSG_SWITCH_KEEP_CAMERA,
                                  a_ui16Message == MSG_SWITCH_BLEND, false, false, false);
            m_ui8SelectedLeader = ui8Index;
            return 0;
        case MSG_SET_CONTROLLER: {
            if (!index(2, &ui8Index)) return 2;
            CKHkY6Hero* pHero = GetHero(m_ui8SelectedLeader);
            if (!pHero) return 2;
            pHero->m_ui8Controller = ui8Index;
            return 0;
        }
        case MSG_LOCK_SWITCH: {
            if (!a_pParam) return 2;
            // This order reads a single byte, not the 4-byte index of the orders above.
            const bool bLock = *static_cast<const uint8_t*>(a_pParam) != 0;
            if (bLock) {
                // Locking drops a pending request by making the target equal to the source;
                // unlocking does not bring it back. The script's lock has its own bit beside the
                // one of LockLeaderSwitch, and the lead stays locked while either is set.
                m_ui8TargetIndex = m_ui8SourceIndex;
                SetFlag(FLAG_SWITCH_PENDING, false);
            }
            SetFlag(FLAG_SWITCH_LOCKED_BY_SCRIPT, bLock);
            return 0;
        }
        case MSG_FREEZE_INPUT:
        case MSG_UNFREEZE_INPUT:
            // From here on the orders come in pairs that share one flag: the first of a pair sets
            // it, the second clears it, and neither reads the parameter.
            SetFlag(FLAG_INPUT_FROZEN, a_ui16Message == MSG_FREEZE_INPUT);
            return 0;
        case MSG_FOLLOWERS_WAIT:
        case MSG_FOLLOWERS_GO:
            SetFlag(FLAG_FOLLOWERS_WAIT, a_ui16Message == MSG_FOLLOWERS_WAIT);
            return 0;
        case MSG_NO_SECOND_TARGET:
        case MSG_SECOND_TARGET:
            SetFlag(FLAG_NO_SECOND_TARGET, a_ui16Message == MSG_NO_SECOND_TARGET);
            return 0;
        case MSG_ALWAYS_CUT:
        case MSG_BLEND_AGAIN:
            SetFlag(FLAG_ALWAYS_CUT, a_ui16Message == MSG_ALWAYS_CUT);
            return 0;
        default:
            return 1;
    }
}

// ---------------------------------------------------------------- heroes

CKHkY6Hero* CKGrpY6HeroBase::GetHero(int32_t a_i32Slot) {
    return m_ppHeroes && a_i32Slot >= 0 && a_i32Slot < m_ui8HeroCount ? m_ppHeroes[a_i32Slot] : nullptr;
}

CKHeroInterface* const* CKGrpY6HeroBase::GetHeroes() {
    // Callers walk the list up to its null, so they get an empty list instead of a null pointer
    // when the runtime arrays do not exist.
    static CKHeroInterface* const s_apNone[1] = {nullptr};
    return m_ppAllHeroes ? m_ppAllHeroes : s_apNone;
}

CKHkY6Hero* CKGrpY6HeroBase::GetLeader() { return m_ui8LeaderIndex == kNone ? nullptr : GetHero(m_ui8LeaderIndex); }

CKHeroInterface* CKGrpY6HeroBase::GetPlayerLeader(int32_t a_i32Player) {
    if (!m_ppLeaders || a_i32Player < 0) return nullptr;
    // The walk stops at the closing null, so an index past the last leader answers null. Players
    // are numbered by position in the list, which RebuildHeroLists sorts by controller index.
    for (int32_t i = 0; m_ppLeaders[i]; ++i)
        if (i == a_i32Player) return m_ppLeaders[i];
    return nullptr;
}

int32_t CKGrpY6HeroBase::GetPlayerIndexOf(CKHeroInterface* a_pHero) {
    if (!m_ppLeaders || !a_pHero) return -1;
    for (int32_t i = 0; m_ppLeaders[i]; ++i)
        if (static_cast<CKHeroInterface*>(m_ppLeaders[i]) == a_pHero) return i;
    return -1;
}

CKObject* CKGrpY6HeroBase::GetLeaderCamera() {
    return m_ui8LeaderIndex == kNone ? nullptr : GetHeroCamera(m_ui8LeaderIndex);
}

CKObject* CKGrpY6HeroBase::GetLeaderCamera() const {
    return m_ui8LeaderIndex == kNone ? nullptr : GetHeroCamera(m_ui8LeaderIndex);
}

bool CKGrpY6HeroBase::GetTargetFrame(uint8_t a_ui8Kind, CMatrix* a_pOut) {
    CKHkY6Hero* pHero = nullptr;
    CKGameManagerInterface* pGame = Game();
    switch (a_ui8Kind) {
        case 0:
            pHero = GetHero(0);
            break;
        case 1:
        case 2: {
            // Kinds 1 and 2 stand for players 0 and 1. In event mode the game manager says which
            // hero a player has; otherwise, or without a manager, the player number is the slot,
            // so kind 2 gives slot 1. Kinds 0 and 3 name slots 0 and 2 directly.
            const uint8_t ui8Player = a_ui8Kind - 1;
            pHero = GetHero(IsEventMode() && pGame ? pGame->GetHeroOfPlayer(ui8Player) : ui8Player);
            break;
        }
        case 3:
            pHero = GetHero(2);
            break;
        default:
            return false;
    }
    if (!pHero || !a_pOut) return false;
    const CMatrix* pMatrix = pHero->m_pNode ? pHero->m_pNode->GetWorldMatrix() : nullptr;
    if (pMatrix)
        *a_pOut = *pMatrix;
    else
        a_pOut->SetIdentity();
    // The node supplies only the rest of the frame; the position is the hero's own, whichever
    // branch ran above. When the method answers false the output has not been touched.
    a_pOut->m_Pos = *pHero->GetPosition();
    return true;
}

bool CKGrpY6HeroBase::CanHeroLead(uint8_t a_ui8Hero) {
    CKHkY6Hero* pHero = GetHero(a_ui8Hero);
    if (!pHero) return false;
    if (pHero->IsSelfLed()) return true;
    return pHero->m_aui8ConfigFlags[0] != 0 && !pHero->TestFlag(CKHkY6Hero::HOLD, kHoldFrozenAtStart) &&
           !pHero->TestFlag(CKHkY6Hero::STATUS, kStatusFrozen);
}

bool CKGrpY6HeroBase::CanSwitchLeaderTo(uint8_t a_ui8Hero) {
    CKHkY6Hero* pHero = GetHero(a_ui8Hero);
    if (!pHero) return false;
    // A hero that already leads passes before the locks and the ground are looked at, so these
    // hold back only a change that would make a follower a leader.
    if (pHero->IsSelfLed()) return true;
    return !IsLeaderSwitchLocked() && !IsAnyHeroOnNoSwitchGround() && CanHeroLead(a_ui8Hero);
}

bool CKGrpY6HeroBase::IsAnyHeroOnNoSwitchGround() {
    // The ground of the hero's current contact counts also while the hero is in the air.
    for (uint8_t i = 0; i < m_ui8HeroCount; ++i) {
        CKHkY6Hero* pHero = GetHero(i);
        const CKGroundObject* pGround = pHero ? pHero->m_GroundContact1.m_pGround : nullptr;
        // One hero on such ground is enough to block the switch for the whole group, whether it
        // leads, follows or is neither side of the switch.
        if (pGround && (pGround->GetGroundFlags() & kGroundNoSwitch)) return true;
    }
    return false;
}

uint8_t CKGrpY6HeroBase::FindNextFreeHero() {
    const uint8_t S = m_ui8HeroCount;
    if (S == 0) return kNone;
    CKHkY6Hero* pFirst = m_ppLeaders ? m_ppLeaders[0] : nullptr;
    const uint8_t ui8Start = pFirst ? pFirst->GetHeroIndex() : 0;
    for (uint8_t k = 0; k < S; ++k) {
        // The search starts at the first leader's own slot and wraps: with 3 slots and a start at
        // 2 it tries 2, 0, 1. The early return for no slots also keeps the remainder from dividing
        // by zero.
        const uint8_t i = static_cast<uint8_t>((ui8Start + k) % S);
        CKHkY6Hero* pHero = GetHero(i);
        if (pHero && !pHero->IsSelfLed() && pHero->CanTakeLead()) return i;
    }
    return kNone;
}

uint8_t CKGrpY6HeroBase::FindNextAvailableHero(uint8_t a_ui8Start, bool (*a_pfnPredicate)(CKHkY6Hero*)) {
    const uint8_t S = m_ui8HeroCount;
    for (uint8_t k = 1; k <= S; ++k) {
        // Here the start slot comes last, not first: from 2 with 3 slots the order is 0, 1, 2.
        // With no slots the loop does not run, so the remainder needs no guard of its own.
        const uint8_t i = static_cast<uint8_t>((a_ui8Start + k) % S);
        CKHkY6Hero* pHero = GetHero(i);
        if (!pHero || pHero->IsSelfLed() || !CanHeroLead(i)) continue;
        if (!a_pfnPredicate || a_pfnPredicate(pHero)) return i;
    }
    return kNone;
}

bool CKGrpY6HeroBase::IsAnyHeroFlagged() {
    for (uint8_t i = 0; i < m_ui8HeroCount; ++i)
        if (CKHkY6Hero* pHero = GetHero(i); pHero && pHero->TestFlag(CKHkY6Hero::EXTRA, kExtraCarries)) return true;
    return false;
}

void CKGrpY6HeroBase::SetForcedSecondTarget(int8_t a_i8Slot) {
    m_pForcedSecondTarget = a_i8Slot < 0 ? nullptr : GetHeroCamera(static_cast<uint8_t>(a_i8Slot));
}

void CKGrpY6HeroBase::LockLeaderSwitch(bool a_bLock) {
    if (a_bLock) {
        // Besides clearing the pending flag, the target is set back to the source, so no trace of
        // the cancelled request is left for a later unlock.
        m_ui8TargetIndex = m_ui8SourceIndex;
        SetFlag(FLAG_SWITCH_PENDING, false);
    }
    SetFlag(FLAG_SWITCH_LOCKED_BY_CODE, a_bLock);
}

void CKGrpY6HeroBase::RebuildHeroLists() {
    m_ui8LeaderCount = 0;
    m_ui8FollowerCount = 0;
    // Without the arrays both counts stay 0 and FLAG_LISTS_VALID is not set by this call.
    if (!m_ppLeaders || !m_ppFollowers) return;
    // More leaders than the list holds are left out of it and of the count.
    const uint8_t P = m_ui8RuntimeLeaderCapacity;
    for (uint8_t i = 0; i < m_ui8HeroCount; ++i) {
        CKHkY6Hero* pHero = GetHero(i);
        if (!pHero) continue;
        if (pHero->IsSelfLed()) {
            if (m_ui8LeaderCount < P) m_ppLeaders[m_ui8LeaderCount++] = pHero;
        } else {
            m_ppFollowers[m_ui8FollowerCount++] = pHero;
        }
    }
    // The closing nulls always fit, since each list has one entry more than its count can reach.
    // They also cut off entries left from an earlier, longer list.
    m_ppLeaders[m_ui8LeaderCount] = nullptr;
    m_ppFollowers[m_ui8FollowerCount] = nullptr;
    // An insertion sort puts the leaders in order of controller index, which makes entry 0 the one
    // with the lowest. Controllers 2, 0, 1 become 0, 2, 1 after the first pass and 0, 1, 2 after
    // the second. Equal indices keep their slot order.
    for (uint8_t i = 1; i < m_ui8LeaderCount; ++i)
        for (uint8_t j = i; j > 0; --j) {
            CKHkY6Hero* p = m_ppLeaders[j];
            if (p->GetControllerIndex() >= m_ppLeaders[j - 1]->GetControllerIndex()) break;
            m_ppLeaders[j] = m_ppLeaders[j - 1];
            m_ppLeaders[j - 1] = p;
        }
    SetFlag(FLAG_LISTS_VALID, true);
}

// ---------------------------------------------------------------- level start

void CKGrpY6HeroBase::ResetToInitial() {
    if (CKSoundListener* pListener = GroupSoundListener()) {
        pListener->SetPositionFromCamera(true);
        pListener->SetOrientationFromCamera(true);
    }
}

void CKGrpY6HeroBase::PlaceFromState() {
    // The reset has to come first: it zeroes both counts and all group flags, FLAG_LISTS_VALID
    // among them, and would undo the rebuilt lists if it ran afterwards.
    ResetRuntime();
    RebuildHeroLists();
}

void CKGrpY6HeroBase::ResetRuntime() {
    for (uint8_t i = 0; m_ppAllHeroes && i < m_ui8HeroCount; ++i) m_ppAllHeroes[i] = m_ppHeroes[i];
    if (m_ppAllHeroes) m_ppAllHeroes[m_ui8HeroCount] = nullptr;
    // The working delay, like the arc radius below, is a copy of the loaded value. SaveBaseFields
    // writes the loaded one, so changes to the copy during play do not end up in the record.
    m_fSwitchDelay = m_fLoadedSwitchDelay;
    m_ui8LeaderCount = 0;
    m_ui8FollowerCount = 0;
    m_pForcedSecondTarget = nullptr;
    m_ui8SourceIndex = 0;
    m_ui8TargetIndex = 0;
    // The time stamps start at -1000, not 0, because 0 is a time Now can return. Measured from
    // such a stamp, 1000 seconds or more have already passed when the clock reads 0 or later.
    m_fRequestTime = kUnsetTime;
    m_fSecondTargetTime = kUnsetTime;
    m_fLastSwitchTime = kUnsetTime;
    m_fHoldBackTimer = 0.0f;
    m_ui8LeaderIndex = kNone;
    for (uint8_t i = 0; m_pui8AssignedSpots && i < m_ui8HeroCount; ++i) m_pui8AssignedSpots[i] = kNone;
    m_fArcRadius = m_fLoadedArcRadius;
    m_CameraDirection = CVector3{0.0f, 0.0f, 0.0f};
    m_ui8SelectedLeader = 0;
    m_ui8SelectedFollower = 0;
    // This lifts both switch locks, the input freeze and the followers' wait along with the other
    // flags, so orders given before the reset no longer count.
    m_ui32GroupFlags = 0;
    // The length comes from the capacity stored at allocation, not from a new GetMaxLeaderCount,
    // whose answer may have grown since; 6 spots and a capacity of 2 clear exactly the 12 grounds
    // that exist.
    const size_t ui32Grounds = static_cast<size_t>(m_ui8SpotsPerLeader) * m_ui8RuntimeLeaderCapacity;
    for (size_t i = 0; m_pSpotGrounds && i < ui32Grounds; ++i) m_pSpotGrounds[i] = CKGroundContact();
}
