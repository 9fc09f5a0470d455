// The hero's record: construction, the level file's format, the arrays the group sizes,
// the rule sets built after loading, notifications and queries.
#include "heroes/hero/CKHkY6HeroBase.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <new>

#include "collision/volumes/CKBoundingVolume.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/saving/CKSavingManager.h"
#include "gameplay/CKHook.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"

// A hero record while it is read: everything the level file gives, held until all of it
// (the concrete hero's part included) was read and checked, so that a refused record
// leaves the hero as it was. Frees what it still owns.
struct HeroRecordInLoad {
    // The index is the order in the stream. ReadRecord checks the types of lists 0 and 2, and list
    // 2's count also fixes the number of radius offsets.
    static constexpr int kListCount = 5;  // hot spots, lists B, collision bodies, lists D and E

    // The group takes the record's mode while the record is read; it gets its own back
    // when the record is refused.
    CKGrpY6Hero* pGroup = nullptr;
    uint8_t ui8KeptMode = 0;
    uint8_t ui8Mode = 0;
    uint8_t ui8Hero = 0, ui8Followed = 0, ui8Controller = 0;
    CKHeroStartPlacement placement;
    CKObject** appLists[kListCount] = {};
    // Filled in only after a list was allocated, so a loop up to this count does not meet a null
    // array.
    uint8_t aui8ListCounts[kListCount] = {};
    CKObject* pShadowObject = nullptr;
    CKObject** ppDictionaries = nullptr;
    CKObject *pAnimationTable = nullptr, *pObjectI = nullptr, *pObjectG = nullptr, *pObjectH = nullptr;
    CKObject* pObjectJ = nullptr;
    uint8_t aui8Config[CKHkY6HeroBase::kConfigFlagCount] = {};
    CKHeroSpeedClass* pSpeedClasses = nullptr;
    CKHeroJumpRecord* pJumps = nullptr;
    float* pfRadii = nullptr;
    CKHeroTuning tuning = {};
    CKPathFindingCpnt path;

    HeroRecordInLoad() = default;
    // A copy would free the same arrays twice.
    HeroRecordInLoad(const HeroRecordInLoad&) = delete;
    HeroRecordInLoad& operator=(const HeroRecordInLoad&) = delete;
    ~HeroRecordInLoad();
};

CKHkY6HeroBase::StepTrace CKHkY6HeroBase::s_pfnStepTrace = nullptr;
CKHkY6HeroBase::MessageTrace CKHkY6HeroBase::s_pfnMessageTrace = nullptr;
void* CKHkY6HeroBase::s_pMessageTraceContext = nullptr;
void* CKHkY6HeroBase::s_pStepTraceContext = nullptr;

namespace {

constexpr const char* kHeroRecord = "hero";

// Elements are value-initialised, so pointers start null and numbers zero. Null means either a
// zero count or no memory, so a caller has to look at the count to tell them apart. The memory
// comes from MemAlloc and must go back through FreeHeroArray.
template <class T>
T* AllocHeroArray(uint32_t a_ui32Count) {
    if (a_ui32Count == 0) return nullptr;
    void* p = MemAlloc(sizeof(T) * a_ui32Count);
    return p ? new (p) T[a_ui32Count]() : nullptr;
}

// Runs no destructors, so only plain types may be held this way. Nulling the pointer makes a
// second call harmless, which matters because Release and the destructor both free the arrays.
template <class T>
void FreeHeroArray(T*& a_rp) {
    if (a_rp) MemFree(a_rp);
    a_rp = nullptr;
}

CVector3 ReadHeroVector(CKStream* a_pStream) {
    // Three separate statements fix the order x, y, z; as arguments of one call the reads could
    // happen in any order.
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}

void WriteHeroVector(CKStream* a_pStream, const CVector3& a_V) {
    a_pStream->WriteF32(a_V.x);
    a_pStream->WriteF32(a_V.y);
    a_pStream->WriteF32(a_V.z);
}

}  // namespace

void CKHkY6HeroBase::SetStepTrace(StepTrace a_pfnTrace, void* a_pContext) {
    s_pfnStepTrace = a_pfnTrace;
    // Clearing the trace drops its context as well, so no pointer is kept to something that may be
    // gone.
    s_pStepTraceContext = a_pfnTrace ? a_pContext : nullptr;
}

void CKHkY6HeroBase::SetMessageTrace(MessageTrace a_pfnTrace, void* a_pContext) {
    s_pfnMessageTrace = a_pfnTrace;
    s_pMessageTraceContext = a_pfnTrace ? a_pContext : nullptr;
}

CKHkY6HeroBase::CKHkY6HeroBase() {
    for (CKHeroRuleSet* pSet : {&m_AutonomousRules, &m_HeldRules, &m_AnimationRules, &m_MotionRules}) {
        // kNone as both current row and count marks a machine with no rules installed;
        // FreeRuleSets puts the same values back.
        pSet->m_Machine.m_ui8Current = kNone;
        pSet->m_Machine.m_ui8Count = kNone;
    }
    for (CKGroundContact* pContact : {&m_GroundContact0, &m_GroundContact1, &m_GroundContact2,
                                      &m_aPathGroundContacts[0], &m_aPathGroundContacts[1]})
        pContact->Reset();
}

CKHkY6HeroBase::~CKHkY6HeroBase() { FreeArrays(); }

void CKHkY6HeroBase::Release() {
    FreeArrays();
    CKHookRoot::Release();
}

void CKHkY6HeroBase::FreeRuleSets() {
    for (CKHeroRuleSet* pSet : {&m_AutonomousRules, &m_HeldRules, &m_AnimationRules, &m_MotionRules}) {
        FreeHeroArray(pSet->m_pRows);
        FreeHeroArray(pSet->m_pHandlers);
        // The machine uses the set's own handler array, so its pointer has to go when the array
        // does.
        pSet->m_Machine.m_pHandlers = nullptr;
        pSet->m_Machine.m_ui8Current = kNone;
        pSet->m_Machine.m_ui8Count = kNone;
    }
}

// Frees the arrays but not the objects they point to, which the hero only refers to. The rule sets
// go too, and stay empty until InitRuleSets builds them again.
void CKHkY6HeroBase::FreeArrays() {
    FreeHeroArray(m_ppHotSpots);
    FreeHeroArray(m_ppObjectListB);
    FreeHeroArray(m_ppCollisionBodies);
    FreeHeroArray(m_ppObjectListD);
    FreeHeroArray(m_ppObjectListE);
    FreeHeroArray(m_ppAnimDictionaries);
    FreeHeroArray(m_pSpeedClasses);
    FreeHeroArray(m_pJumpChain);
    FreeHeroArray(m_pfBodyRadiusOffsets);
    FreeHeroArray(m_pui8PadActions);
    FreeRuleSets();
}

uint8_t CKHkY6HeroBase::GetSlotCount() const { return m_pGroup ? m_pGroup->GetHeroSlotCount() : 0; }

bool CKHkY6HeroBase::IsGroupInEventMode() const { return m_pGroup && m_pGroup->IsEventMode(); }

CKHkY6HeroBase* CKHkY6HeroBase::GetFollowedHero() const {
    return m_pGroup ? m_pGroup->GetHero(m_ui8FollowedHero) : nullptr;
}

CKObject* CKHkY6HeroBase::GetSceneNode() { return m_pNode; }

CKTimer* CKHkY6HeroBase::ClockFrame() {
    // A missing clock gives null, not a stopped timer, and callers have to be ready for it.
    CKClock* pClock = CKYellowPages::GetClock();
    return pClock ? pClock->GetTimer() : nullptr;
}

// ---------------------------------------------------------------- level record

int CKHkY6HeroBase::Load(CKStream* a_pStream, int a_iKind) { return LoadRecord(a_pStream, a_iKind, nullptr); }

int CKHkY6HeroBase::LoadRecord(CKStream* a_pStream, int a_iKind, SpecificRecord* a_pSpecific) {
    // The hook root's fields are the level file's alone.
    if (a_iKind != 0) return 1;
    // Taken before LoadHookRecord writes into the hero, so that a refusal further on can put the
    // old hook fields back.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    HeroRecordInLoad in;
    const char* szRefusal = ReadRecord(a_pStream, in);
    // The concrete hero's part follows in the same stream and is read only if the common part was
    // accepted, since after a refusal the stream position would mean nothing. The two parts are
    // committed together or not at all.
    if (!szRefusal && a_pSpecific) szRefusal = a_pSpecific->Read(a_pStream);
    if (szRefusal) {
        kept.Restore(this);
        // The group is noted in the record just before its mode is changed, so an earlier refusal
        // leaves it alone.
        if (in.pGroup) in.pGroup->m_ui8Mode = in.ui8KeptMode;
        return RefuseRecord(a_pStream, kHeroRecord, "%s", szRefusal);
    }
    // From here on nothing is refused: CommitRecord only moves over what was already checked.
    CommitRecord(in);
    if (a_pSpecific) a_pSpecific->Commit();
    return 1;
}

HeroRecordInLoad::~HeroRecordInLoad() {
    for (CKObject**& pp : appLists) FreeHeroArray(pp);
    FreeHeroArray(ppDictionaries);
    FreeHeroArray(pSpeedClasses);
    FreeHeroArray(pJumps);
    FreeHeroArray(pfRadii);
}

// Returns null on success, else the reason as text for RefuseRecord. The hero itself is not
// touched; the one outside change is the group's mode, which LoadRecord undoes on a refusal.
// Counts and indices are used only after a test for a short read.
const char* CKHkY6HeroBase::ReadRecord(CKStream* a_pStream, HeroRecordInLoad& in) {
    CKObject* pGroupObject = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError()) return "short read";
    // The arrays are sized by the group, so without it the record cannot be read.
    if (!a_pStream->GetReferenceResolver()) return "no reference resolver to find the hero group";
    if (!pGroupObject || !pGroupObject->IsKindOf(CKGrpY6Hero::kClassId)) return "the group is not a hero group";
    in.ui8Mode = a_pStream->ReadU8();
    in.ui8Hero = a_pStream->ReadU8();
    in.ui8Followed = a_pStream->ReadU8();
    in.ui8Controller = a_pStream->ReadU8();
    for (float& f : in.placement.m_afPosition) f = a_pStream->ReadF32();
    for (float& f : in.placement.m_afFacing) f = a_pStream->ReadF32();
    in.placement.m_ui8FollowedHero = a_pStream->ReadU8();
    in.placement.m_ui8Controller = a_pStream->ReadU8();
    // One byte in the stream, though Save has to narrow the field to write it.
    in.placement.m_ui32Separate = a_pStream->ReadU8();
    in.placement.m_ui8Frozen = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return "short read";

    // The group's tables answer for the mode the hero gives it.
    CKGrpY6Hero* pGroup = static_cast<CKGrpY6Hero*>(pGroupObject);
    // A group that holds its slots already keeps its mode: another would change its slot
    // count under the arrays it sized.
    if (pGroup->m_ui8HeroCount != 0 && in.ui8Mode != pGroup->m_ui8Mode) return "a mode other than its group's";
    if (in.ui8Mode > 1) return "a mode other than story (0) or contest (1)";
    in.pGroup = pGroup;
    in.ui8KeptMode = pGroup->m_ui8Mode;
    pGroup->m_ui8Mode = in.ui8Mode;
    const uint8_t ui8Slots = pGroup->GetHeroSlotCount();
    // Checked before the index goes into any of the group's per-hero tables.
    if (in.ui8Hero >= ui8Slots) return "a hero index beyond the group's hero slots";
    if (in.ui8Followed >= ui8Slots || in.placement.m_ui8FollowedHero >= ui8Slots)
        return "a followed hero beyond the group's hero slots";

    const uint8_t ui8Hero = in.ui8Hero;
    const uint8_t aui8Expected[HeroRecordInLoad::kListCount] = {
        pGroup->GetAttachNodeCount(ui8Hero), pGroup->GetObjectListBCount(ui8Hero),
        pGroup->GetCollisionBodyCount(ui8Hero), pGroup->GetObjectListDCount(ui8Hero),
        pGroup->GetObjectListECount(ui8Hero)};
    for (int i = 0; i < HeroRecordInLoad::kListCount; ++i) {
        const uint8_t ui8Count = a_pStream->ReadU8();
        if (a_pStream->HasReadError()) return "short read";
        // The hero keeps no counts beside its arrays: later methods ask the group for them, so a
        // different count here would let those methods run past the end.
        if (ui8Count != aui8Expected[i]) return "a reference array whose count is not the group's for the hero";
        // Tested before the allocation: each reference takes 4 bytes, so a count of 6 needs 24
        // bytes left in the record.
        if (!a_pStream->CheckCount(ui8Count, 4)) return "a reference array longer than the record";
        if (ui8Count == 0) continue;
        in.appLists[i] = AllocHeroArray<CKObject*>(ui8Count);
        if (!in.appLists[i]) return "no memory for a reference array";
        in.aui8ListCounts[i] = ui8Count;
        StreamReadObjectRefs(a_pStream, in.appLists[i], ui8Count);
    }
    // CommitRecord casts this list to CSGHotSpot pointers, so the type has to be settled here.
    // Null entries are allowed.
    for (uint8_t i = 0; i < in.aui8ListCounts[0]; ++i)
        if (in.appLists[0][i] && !in.appLists[0][i]->IsKindOf(CSGHotSpot::kClassId))
            return "a hot spot that is not one";
    for (uint8_t i = 0; i < in.aui8ListCounts[2]; ++i)
        if (in.appLists[2][i] && !in.appLists[2][i]->IsKindOf(CKBoundingVolume::kClassId))
            return "a collision body that is not a bounding volume";

    in.pShadowObject = StreamReadResolvedRef(a_pStream);
    const uint8_t ui8Dictionaries = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return "short read";
    if (ui8Dictionaries != pGroup->GetAnimChannelCount(ui8Hero))
        return "an animation dictionary count that is not the group's channel count";
    if (!a_pStream->CheckCount(ui8Dictionaries, 4)) return "animation dictionaries beyond the record";
    if (ui8Dictionaries) {
        in.ppDictionaries = AllocHeroArray<CKObject*>(ui8Dictionaries);
        if (!in.ppDictionaries) return "no memory for the animation dictionaries";
        StreamReadObjectRefs(a_pStream, in.ppDictionaries, ui8Dictionaries);
        for (uint8_t i = 0; i < ui8Dictionaries; ++i)
            if (in.ppDictionaries[i] && !in.ppDictionaries[i]->IsKindOf(CAnimationDictionary::kClassId))
                return "an animation dictionary that is not one";
    }
    in.pAnimationTable = StreamReadResolvedRef(a_pStream);
    in.pObjectI = StreamReadResolvedRef(a_pStream);
    in.pObjectG = StreamReadResolvedRef(a_pStream);
    in.pObjectH = StreamReadResolvedRef(a_pStream);
    in.pObjectJ = StreamReadResolvedRef(a_pStream);
    a_pStream->ReadBytes(in.aui8Config, kConfigFlagCount);
    if (a_pStream->HasReadError()) return "short read";

    // The stream holds no count for the speed classes or the jumps; both come from the group's
    // tables, which must match the ones in use when the record was saved.
    const uint8_t ui8Classes = pGroup->GetSpeedClassCount(ui8Hero);
    if (!a_pStream->CheckCount(ui8Classes, CKHeroSpeedClass::kStreamSize)) return "speed classes beyond the record";
    // With no classes the pointer stays null, and that is no error.
    if (ui8Classes && !(in.pSpeedClasses = AllocHeroArray<CKHeroSpeedClass>(ui8Classes)))
        return "no memory for the speed classes";
    for (uint8_t i = 0; i < ui8Classes; ++i) {
        CKHeroSpeedClass& c = in.pSpeedClasses[i];
        a_pStream->ReadF32s(c.m_afSlopeSpeeds, 3);
        a_pStream->ReadF32s(c.m_afReferenceSpeeds, 3);
        c.m_fMaxSpeed = a_pStream->ReadF32();
        c.m_ui16TurnRateGround = a_pStream->ReadU16();
        c.m_ui16TurnRateAir = a_pStream->ReadU16();
        c.m_ui8MinStick = a_pStream->ReadU8();
        c.m_ui8Enabled = a_pStream->ReadU8();
        a_pStream->ReadBytes(c.m_aui8Lean, 3);
    }
    const uint8_t ui8Jumps = pGroup->GetJumpChainLength(ui8Hero);
    if (!a_pStream->CheckCount(ui8Jumps, CKHeroJumpRecord::kStreamSize)) return "jump records beyond the record";
    if (ui8Jumps && !(in.pJumps = AllocHeroArray<CKHeroJumpRecord>(ui8Jumps))) return "no memory for the jump chain";
    for (uint8_t i = 0; i < ui8Jumps; ++i) {
        in.pJumps[i].m_fVerticalSpeed = a_pStream->ReadF32();
        in.pJumps[i].m_ui8Enabled = a_pStream->ReadU8();
    }
    // One offset per collision body, with no count of its own in the stream.
    const uint8_t ui8Bodies = in.aui8ListCounts[2];
    if (!a_pStream->CheckCount(ui8Bodies, 4)) return "body radius offsets beyond the record";
    if (ui8Bodies) {
        if (!(in.pfRadii = AllocHeroArray<float>(ui8Bodies))) return "no memory for the body radius offsets";
        a_pStream->ReadF32s(in.pfRadii, ui8Bodies);
    }
    in.tuning.m_FallReactionVelocity = ReadHeroVector(a_pStream);
    in.tuning.m_Strike1 = ReadHeroVector(a_pStream);
    in.tuning.m_Strike2 = ReadHeroVector(a_pStream);
    a_pStream->ReadF32s(in.tuning.m_afFloats, CKHeroTuning::kFloatCount);
    in.tuning.m_ui32PathClass = a_pStream->ReadU32();
    a_pStream->ReadU16s(in.tuning.m_aui16Words, CKHeroTuning::kWordCount);
    a_pStream->ReadBytes(in.tuning.m_aui8Bytes, CKHeroTuning::kByteCount);
    if (a_pStream->HasReadError()) return "short read";
    // Needs the whole tuning, so it runs after the last of it was read and tested for a short
    // read.
    if (const char* szLedge = CKHkY6Hero::CheckLedgeTuning(in.tuning)) return szLedge;
    // Loaded into a spare component, since a refusal has to leave the hero's own m_PathFollower as
    // it is.
    in.path.Load(a_pStream, 0);
    if (a_pStream->HasReadError()) return "the path-finding record is cut short";
    return nullptr;
}

void CKHkY6HeroBase::CommitRecord(HeroRecordInLoad& in) {
    // The old arrays go first, as their pointers are about to be overwritten. This also empties
    // the rule sets, which AfterLoad builds again.
    FreeArrays();
    m_pGroup = in.pGroup;
    m_ui8HeroIndex = in.ui8Hero;
    m_ui8FollowedHero = in.ui8Followed;
    m_ui8Controller = in.ui8Controller;
    m_StartPlacement = in.placement;
    // The cast rests on ReadRecord having checked the class of each entry.
    m_ppHotSpots = reinterpret_cast<CSGHotSpot**>(in.appLists[0]);
    m_ppObjectListB = in.appLists[1];
    m_ppCollisionBodies = in.appLists[2];
    m_ppObjectListD = in.appLists[3];
    m_ppObjectListE = in.appLists[4];
    // Ownership has passed to the hero; without this the destructor of the record would free the
    // arrays the hero now uses. The same goes for the pointers nulled below.
    for (CKObject**& pp : in.appLists) pp = nullptr;
    m_pShadowObject = in.pShadowObject;
    m_ppAnimDictionaries = in.ppDictionaries;
    in.ppDictionaries = nullptr;
    m_pAnimationTable = in.pAnimationTable;
    m_pObjectI = in.pObjectI;
    m_pObjectG = in.pObjectG;
    m_pObjectH = in.pObjectH;
    m_pObjectJ = in.pObjectJ;
    std::copy(std::begin(in.aui8Config), std::end(in.aui8Config), m_aui8ConfigFlags);
    m_pSpeedClasses = in.pSpeedClasses;
    in.pSpeedClasses = nullptr;
    m_pJumpChain = in.pJumps;
    in.pJumps = nullptr;
    m_pfBodyRadiusOffsets = in.pfRadii;
    in.pfRadii = nullptr;
    m_Tuning = in.tuning;
    // The component read is idle with no slot: its record and travel state replace ours.
    m_PathFollower.Stop();
    // Copied field by field, so whatever else the follower holds stays as Stop left it. A field
    // added to the component's record has to be added here as well.
    m_PathFollower.m_fArrivalTolerance = in.path.m_fArrivalTolerance;
    m_PathFollower.m_Mover = in.path.m_Mover;
    m_PathFollower.m_SavedMover = in.path.m_SavedMover;
    m_PathFollower.m_SteeringPoint = in.path.m_SteeringPoint;
    m_PathFollower.m_ui32CrossingKey = in.path.m_ui32CrossingKey;
    m_PathFollower.m_ui32WayClass = in.path.m_ui32WayClass;
    m_PathFollower.m_ui32Status = in.path.m_ui32Status;
    m_PathFollower.m_Current = in.path.m_Current;
    m_PathFollower.m_Reference = in.path.m_Reference;
    m_PathFollower.m_Target = in.path.m_Target;
    m_PathFollower.m_ui32Flags = in.path.m_ui32Flags;
    m_PathFollower.m_i16NextRouteNode = in.path.m_i16NextRouteNode;
}

// Writes the fields in the order ReadRecord takes them in, so a change to one needs the same
// change in the other. Kinds other than 0 write nothing and still report 1.
int CKHkY6HeroBase::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKHook::SaveHookRecord(this, a_pStream);
    StreamWriteObjectRef(a_pStream, m_pGroup);
    // The mode belongs to the group, yet goes out with each hero, because the reader needs it
    // before it can ask the group for counts.
    a_pStream->WriteU8(m_pGroup ? m_pGroup->m_ui8Mode : 0);
    a_pStream->WriteU8(m_ui8HeroIndex);
    a_pStream->WriteU8(m_ui8FollowedHero);
    a_pStream->WriteU8(m_ui8Controller);
    for (float f : m_StartPlacement.m_afPosition) a_pStream->WriteF32(f);
    for (float f : m_StartPlacement.m_afFacing) a_pStream->WriteF32(f);
    a_pStream->WriteU8(m_StartPlacement.m_ui8FollowedHero);
    a_pStream->WriteU8(m_StartPlacement.m_ui8Controller);
    a_pStream->WriteU8(static_cast<uint8_t>(m_StartPlacement.m_ui32Separate));
    a_pStream->WriteU8(m_StartPlacement.m_ui8Frozen);

    CKGrpY6Hero* pGroup = m_pGroup;
    const uint8_t ui8Hero = m_ui8HeroIndex;
    const uint8_t aui8Counts[5] = {pGroup ? pGroup->GetAttachNodeCount(ui8Hero) : uint8_t(0),
                                   pGroup ? pGroup->GetObjectListBCount(ui8Hero) : uint8_t(0),
                                   pGroup ? pGroup->GetCollisionBodyCount(ui8Hero) : uint8_t(0),
                                   pGroup ? pGroup->GetObjectListDCount(ui8Hero) : uint8_t(0),
                                   pGroup ? pGroup->GetObjectListECount(ui8Hero) : uint8_t(0)};
    CKObject* const* const appLists[5] = {reinterpret_cast<CKObject* const*>(m_ppHotSpots), m_ppObjectListB,
                                          m_ppCollisionBodies, m_ppObjectListD, m_ppObjectListE};
    for (int i = 0; i < 5; ++i) {
        // A list that was not allocated is written as a count of 0 with no references after it.
        const uint8_t ui8Count = appLists[i] ? aui8Counts[i] : 0;
        a_pStream->WriteU8(ui8Count);
        if (ui8Count) StreamWriteObjectRefs(a_pStream, appLists[i], ui8Count);
    }
    StreamWriteObjectRef(a_pStream, m_pShadowObject);
    const uint8_t ui8Dictionaries = pGroup && m_ppAnimDictionaries ? pGroup->GetAnimChannelCount(ui8Hero) : 0;
    a_pStream->WriteU8(ui8Dictionaries);
    if (ui8Dictionaries) StreamWriteObjectRefs(a_pStream, m_ppAnimDictionaries, ui8Dictionaries);
    for (CKObject* p : {m_pAnimationTable, m_pObjectI, m_pObjectG, m_pObjectH, m_pObjectJ})
        StreamWriteObjectRef(a_pStream, p);
    for (uint8_t ui8 : m_aui8ConfigFlags) a_pStream->WriteU8(ui8);
    // No count is written: the reader takes it from the group.
    const uint8_t ui8Classes = pGroup && m_pSpeedClasses ? pGroup->GetSpeedClassCount(ui8Hero) : 0;
    for (uint8_t i = 0; i < ui8Classes; ++i) {
        const CKHeroSpeedClass& c = m_pSpeedClasses[i];
        for (float f : c.m_afSlopeSpeeds) a_pStream->WriteF32(f);
        for (float f : c.m_afReferenceSpeeds) a_pStream->WriteF32(f);
        a_pStream->WriteF32(c.m_fMaxSpeed);
        a_pStream->WriteU16(c.m_ui16TurnRateGround);
        a_pStream->WriteU16(c.m_ui16TurnRateAir);
        a_pStream->WriteU8(c.m_ui8MinStick);
        a_pStream->WriteU8(c.m_ui8Enabled);
        for (uint8_t ui8 : c.m_aui8Lean) a_pStream->WriteU8(ui8);
    }
    const uint8_t ui8Jumps = pGroup && m_pJumpChain ? pGroup->GetJumpChainLength(ui8Hero) : 0;
    for (uint8_t i = 0; i < ui8Jumps; ++i) {
        a_pStream->WriteF32(m_pJumpChain[i].m_fVerticalSpeed);
        a_pStream->WriteU8(m_pJumpChain[i].m_ui8Enabled);
    }
    // The number written follows list 2, because the reader expects one offset for each collision
    // body it has just read.
    const uint8_t ui8Bodies = m_ppCollisionBodies && m_pfBodyRadiusOffsets ? aui8Counts[2] : 0;
    for (uint8_t i = 0; i < ui8Bodies; ++i) a_pStream->WriteF32(m_pfBodyRadiusOffsets[i]);
    WriteHeroVector(a_pStream, m_Tuning.m_FallReactionVelocity);
    WriteHeroVector(a_pStream, m_Tuning.m_Strike1);
    WriteHeroVector(a_pStream, m_Tuning.m_Strike2);
    for (float f : m_Tuning.m_afFloats) a_pStream->WriteF32(f);
    a_pStream->WriteU32(m_Tuning.m_ui32PathClass);
    for (uint16_t ui16 : m_Tuning.m_aui16Words) a_pStream->WriteU16(ui16);
    for (uint8_t ui8 : m_Tuning.m_aui8Bytes) a_pStream->WriteU8(ui8);
    m_PathFollower.Save(a_pStream, 0);
    return 1;
}

int CKHkY6HeroBase::AfterLoad(int a_iKind) {
    CKEntity::AfterLoad(a_iKind);
    // CommitRecord leaves the hero without rule sets; they are built here, after the record was
    // taken over, and only for kind 0.
    if (a_iKind == 0) InitRuleSets();
    return 1;
}

// ---------------------------------------------------------------- rule sets

bool CKHkY6HeroBase::BuildRuleSet(CKHeroRuleSet& a_Set, const CKHeroRule* a_pTable, uint8_t a_ui8Count,
                                  bool a_bAnimation) {
    // Emptying the set first means that a return of false leaves it without rows and the machine
    // without handlers.
    FreeHeroArray(a_Set.m_pRows);
    FreeHeroArray(a_Set.m_pHandlers);
    a_Set.m_Machine.Install(nullptr, 0);
    // kNone is refused as a count because it marks a set with no rules.
    if (!a_pTable || a_ui8Count == 0 || a_ui8Count == kNone) return false;
    a_Set.m_pRows = AllocHeroArray<CKHeroRule>(a_ui8Count);
    a_Set.m_pHandlers = AllocHeroArray<CKStateMachine::Handler>(a_ui8Count);
    if (!a_Set.m_pRows || !a_Set.m_pHandlers) {
        // One of the two may have been allocated; freeing both leaves none behind.
        FreeHeroArray(a_Set.m_pRows);
        FreeHeroArray(a_Set.m_pHandlers);
        return false;
    }
    std::copy(a_pTable, a_pTable + a_ui8Count, a_Set.m_pRows);
    // Highest priority first: 10, 30, 20 becomes 30, 20, 10. The flag is passed on to
    // GetRulePriority, so animation rows can be ranked differently from the other sets. std::sort
    // does not promise to keep the order of rows with equal priority.
    std::sort(a_Set.m_pRows, a_Set.m_pRows + a_ui8Count, [a_bAnimation](const CKHeroRule& a, const CKHeroRule& b) {
        return GetRulePriority(a, a_bAnimation) > GetRulePriority(b, a_bAnimation);
    });
    // Done after the sort, so handler i belongs to row i. The animation behaviours depend on it:
    // they use the machine's current index to find their row in m_pRows.
    for (uint8_t i = 0; i < a_ui8Count; ++i) a_Set.m_pHandlers[i] = a_Set.m_pRows[i].m_pfnBehaviour;
    a_Set.m_Machine.Install(a_Set.m_pHandlers, a_ui8Count);
    return true;
}

void CKHkY6HeroBase::InitRuleSets() {
    // The tables, their counts and the pad actions all come from the group.
    if (!m_pGroup) return;
    FreeHeroArray(m_pui8PadActions);
    m_pui8PadActions = AllocHeroArray<uint8_t>(m_pGroup->GetPadActionCount());
    m_ui8NoShadow = 0;
    m_pWakeEffect = nullptr;

    static_cast<CKHkY6Hero*>(this)->BuildAnimChannels();

    // The results are not looked at: a set the group has no table for stays empty, and the next
    // ones are still built.
    BuildRuleSet(m_AutonomousRules, m_pGroup->GetAutonomousRules(), m_pGroup->GetAutonomousRuleCount(), false);
    BuildRuleSet(m_HeldRules, m_pGroup->GetHeldRules(), m_pGroup->GetHeldRuleCount(), false);
    BuildRuleSet(m_AnimationRules, m_pGroup->GetAnimationRules(), m_pGroup->GetAnimationRuleCount(), true);
    BuildRuleSet(m_MotionRules, m_pGroup->GetMotionRules(), m_pGroup->GetMotionRuleCount(), false);
    // Comes last, so the concrete hero finds its channels and rule sets in place.
    InitSpecific();
}

// ---------------------------------------------------------------- notifications and queries

int CKHkY6HeroBase::Notify(int a_iCode) {
    CKHook::NotifyNode(this, a_iCode);
    // Codes 4 to 6 reach the node only; the others also register the hero for saving and are
    // passed on to its objects.
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    const uint8_t ui8Hero = m_ui8HeroIndex;
    // Entries may be null, as ReadRecord accepts empty references. The group supplies the array's
    // length.
    if (m_ppHotSpots && m_pGroup)
        for (uint8_t i = 0, n = m_pGroup->GetAttachNodeCount(ui8Hero); i < n; ++i)
            if (m_ppHotSpots[i]) m_ppHotSpots[i]->Notify(a_iCode);
    if (m_ppObjectListD && m_pGroup)
        for (uint8_t i = 0, n = m_pGroup->GetObjectListDCount(ui8Hero); i < n; ++i)
            if (m_ppObjectListD[i]) m_ppObjectListD[i]->Notify(a_iCode);
    // Lists B and E, the collision bodies, the dictionaries and m_pObjectJ are not notified.
    for (CKObject* p : {m_pAnimationTable, m_pObjectI, m_pShadowObject, m_pObjectG, m_pObjectH})
        if (p) p->Notify(a_iCode);
    return 1;
}

namespace {

// The cast relies on BindQuery, which binds this function with the hero itself as the object.
bool HeroOnGround(CKObject* a_pHero, uint32_t) { return !static_cast<CKHkY6HeroBase*>(a_pHero)->IsAirborne(); }

bool HeroSelfLed(CKObject* a_pHero, uint32_t) { return static_cast<CKHkY6HeroBase*>(a_pHero)->IsSelfLed(); }

float HeroFollowDistance(CKObject* a_pObject, uint32_t) {
    auto* pHero = static_cast<CKHkY6HeroBase*>(a_pObject);
    // A self-led hero reads 0, as does one without a followed hero, so 0 does not have to mean
    // that two heroes stand at one place.
    const CKHkY6HeroBase* pFollowed = pHero->IsSelfLed() ? nullptr : pHero->GetFollowedHero();
    if (!pFollowed) return 0.0f;
    const float fDx = pHero->m_Position.x - pFollowed->m_Position.x;
    const float fDy = pHero->m_Position.y - pFollowed->m_Position.y;
    const float fDz = pHero->m_Position.z - pFollowed->m_Position.z;
    // The distance includes height: offsets of 2, 3 and 6 give the root of 49, so 7.
    return std::sqrt(fDx * fDx + fDy * fDy + fDz * fDz);
}

}  // namespace

int CKHkY6HeroBase::BindQuery(CKQueryBinding* a_pBinding, int a_iKind) {
    // 0 means bound and 1 not handled; other kinds and unknown ids leave the binding untouched.
    if (!a_pBinding || a_iKind != 0) return 1;
    switch (a_pBinding->m_ui32QueryId) {
        case QUERY_ON_GROUND: CKQueryBinding::Bind(a_pBinding, &HeroOnGround); break;
        case QUERY_FOLLOW_DISTANCE: BindFloatQuery(a_pBinding, &HeroFollowDistance); break;
        case QUERY_SELF_LED: CKQueryBinding::Bind(a_pBinding, &HeroSelfLed); break;
        default: return 1;
    }
    a_pBinding->m_pObject = this;
    return 0;
}

CKObject* CKHkY6HeroBase::GetComponent(uint32_t a_ui32ClassId) {
    // The shadow is the one component answered for here; any other class id gives null.
    return a_ui32ClassId == kShadowCpntClassId ? m_pShadowObject : nullptr;
}
