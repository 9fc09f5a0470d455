// The game's enemy group: its record, messages, queries and type tables. The fight's
// rules are in CKGrpY6EnemyFight.cpp.
#include "enemies/groups/CKGrpY6Enemy.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"

// Loads the group's record and answers the messages, queries and per-type questions put to it.
// Load reads into locals and hands the result to the object only once the last read has succeeded.
// Three messages write the fight flags and the pause byte, and the two bound queries read those
// flags back through the group's own methods. ResetToInitial and PlaceFromState both clear the
// flags and the links to the zone component, so a fight has to be claimed afresh afterwards. The
// type getters share one bounded table lookup.
K_REGISTER_CLASS(CKGrpY6Enemy);

namespace {

// Per-type tables, by type 0 to 4.
constexpr uint8_t kEnemySingleVariant[5] = {0, 0, 0, 0, 0};
constexpr uint8_t kEnemyPartCount[5] = {1, 1, 1, 1, 1};
constexpr uint8_t kEnemyExtraNodeCount[5] = {7, 5, 3, 5, 7};
constexpr uint8_t kEnemySpareA[5] = {32, 27, 21, 27, 32};
constexpr uint8_t kEnemySpareB[5] = {19, 16, 11, 16, 19};
constexpr uint8_t kEnemyMountedNodeCount[5] = {10, 10, 10, 10, 10};
constexpr uint8_t kEnemyTargetVolumeCount[5] = {2, 2, 0, 2, 2};
constexpr uint8_t kEnemyFollowerCount[5] = {0, 0, 0, 0, 0};
constexpr uint8_t kEnemyFlaggedNodeCount[5] = {6, 6, 6, 6, 6};
constexpr uint8_t kEnemySlotStateCount[5] = {3, 3, 1, 3, 3};
constexpr uint8_t kEnemyThirdListCount[5] = {0, 0, 0, 0, 0};
constexpr uint8_t kEnemySpareE[5] = {0, 0, 0, 0, 0};
// Read at type + part: one player for part 0 of each type, then none.
constexpr uint8_t kEnemyPartAnimCount[6] = {1, 1, 1, 1, 1, 0};
// Read at type x 4 + index.
constexpr uint8_t kEnemySpareC[20] = {1, 1, 2, 6, 1, 1, 2, 6, 1, 1, 2, 6, 1, 1, 2, 6, 1, 1, 2, 6};
constexpr uint8_t kEnemySpareD[20] = {0, 3, 1, 4, 0, 3, 1, 4, 0, 3, 1, 4, 0, 3, 1, 4, 0, 3, 1, 4};

// Indexed by type, so the order must match the tables above. GetTypeName checks against
// kTypeCount, not this array's length, so the two must grow together.
constexpr const char* kEnemyTypeNames[5] = {"Légionnaire", "Légionnaire balèze", "Centurion",
                                            "Légionnaire balèze papier", "Légionnaire réel"};

// N is deduced from the table, so the bound follows each array's own length. An index past the end
// reads as 0, which makes an unknown type look like one with no parts, nodes or volumes.
template <size_t N>
uint8_t EnemyTypeTableAt(const uint8_t (&a_aui8Table)[N], uint32_t a_ui32Index) {
    return a_ui32Index < N ? a_aui8Table[a_ui32Index] : 0;
}

// A plain function because the binding stores a pointer to it. The static_cast relies on BindQuery
// handing it out only for groups of this class; the second argument is not used.
bool EnemyGroupFightActiveQuery(CKObject* a_pGroup, uint32_t) {
    return static_cast<CKGrpY6Enemy*>(a_pGroup)->IsFightActive();
}

bool EnemyGroupZoneFlagQuery(CKObject* a_pGroup, uint32_t) {
    return static_cast<CKGrpY6Enemy*>(a_pGroup)->IsZoneFlagSet();
}

}  // namespace

CKGrpY6Enemy::CKGrpY6Enemy() = default;
CKGrpY6Enemy::~CKGrpY6Enemy() = default;

// Null both when there is no game manager and when its enemy group is of another class, so callers
// must test the result.
CKGrpY6Enemy* CKGrpY6Enemy::GetEnemyGroup() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    return pGame ? dynamic_cast<CKGrpY6Enemy*>(pGame->GetEnemyGroup()) : nullptr;
}

const char* CKGrpY6Enemy::GetTypeName(uint8_t a_ui8Type) {
    return a_ui8Type < kTypeCount ? kEnemyTypeNames[a_ui8Type] : nullptr;
}

// ---------------------------------------------------------------- record

int CKGrpY6Enemy::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds succeed without reading anything from the stream.
    if (a_iKind != 0) return 1;
    SBaseRecord base;
    const int iResult = ReadBaseRecord(a_pStream, &base);
    if (iResult != 1) return iResult;
    CKObject* pSpare = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError()) return RefuseAfterBase(a_pStream, &base, "short read of the group's reference");
    // Local lists keep the members as they were when a later list turns out to be short: a failure
    // on the last of the eight still changes no event list here.
    CKEventList aEvents[EVENT_COUNT];
    for (CKEventList& events : aEvents) {
        events.Load(a_pStream, 0);
        if (a_pStream->HasReadError())
            return RefuseAfterBase(a_pStream, &base, "short read, or an event list longer than the record");
    }
    // Nothing below can fail on the stream, so this is the point where the record is accepted. Any
    // new field must be read and checked above it.
    TakeBaseRecord(&base);
    m_pSpareRef = pSpare;
    for (uint32_t i = 0; i < EVENT_COUNT; ++i) m_aEvents[i] = aEvents[i];
    return 1;
}

int CKGrpY6Enemy::Save(CKStream* a_pStream, int a_iKind) {
    (void)a_pStream, (void)a_iKind;
    return 1;
}

// Must create the derived record: SaveMemberRecord and LoadMemberRecord cast to it unchecked to
// reach the extra value.
CKEnemyMemberRecord* CKGrpY6Enemy::NewMemberRecord() { return new CKY6EnemyMemberRecord(); }

void CKGrpY6Enemy::SaveMemberRecord(CKStream* a_pStream, CKEnemyMemberRecord* a_pRecord) {
    // The order and widths here are the format LoadMemberRecord reads: the knock-back floats, one
    // byte, then 32 bits. Change both together, or every later value shifts.
    for (float f : a_pRecord->m_afKnockBack) a_pStream->WriteF32(f);
    a_pStream->WriteU8(a_pRecord->m_ui8Damage);
    a_pStream->WriteU32(static_cast<CKY6EnemyMemberRecord*>(a_pRecord)->m_ui32Extra);
}

void CKGrpY6Enemy::LoadMemberRecord(CKStream* a_pStream, CKEnemyMemberRecord* a_pRecord) {
    for (float& f : a_pRecord->m_afKnockBack) f = a_pStream->ReadF32();
    a_pRecord->m_ui8Damage = a_pStream->ReadU8();
    static_cast<CKY6EnemyMemberRecord*>(a_pRecord)->m_ui32Extra = a_pStream->ReadU32();
}

int CKGrpY6Enemy::AfterLoad(int a_iKind) {
    CKGrpY6EnemyBase::AfterLoad(a_iKind);
    return 1;
}

int CKGrpY6Enemy::Notify(int a_iCode) {
    CKGrpY6EnemyBase::Notify(a_iCode);
    // The lists belong to this class, so each one must be passed the code here, after the base has
    // dealt with its own members.
    for (CKEventList& events : m_aEvents) events.Notify(a_iCode);
    return 1;
}

// ---------------------------------------------------------------- messages and queries

int CKGrpY6Enemy::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case MSG_FIGHT:
        case MSG_ZONE_FLAG:
        case MSG_PAUSE:
            break;
        // Answered before the parameter check below, so this message counts as handled even
        // without a parameter.
        case MSG_HERO_TAKEN:
            return 0;
        default:
            return CKGrpY6EnemyBase::HandleMessage(a_ui16Message, a_pParam);
    }
    if (!a_pParam) return 2;
    const uint8_t ui8Value = *static_cast<const uint8_t*>(a_pParam);
    auto setFlag = [&](uint32_t a_ui32Bit) {
        if (ui8Value)
            m_ui32FightFlags |= a_ui32Bit;
        else
            m_ui32FightFlags &= ~a_ui32Bit;
    };
    // The messages nest: each does what the next narrower one does and more. From flags 0,
    // MSG_FIGHT with 1 gives flags 3 and pause 1; MSG_ZONE_FLAG with 0 then leaves flags 1 and
    // pause 0. The progress bit is never touched here.
    if (a_ui16Message == MSG_FIGHT) {
        setFlag(FIGHT_RUNNING);
        if (!ui8Value) m_fLingerTimer = 0.0f;
    }
    if (a_ui16Message != MSG_PAUSE) setFlag(FIGHT_ZONE_FLAG);
    // Stored as received, not reduced to 0 or 1, unlike the flags.
    m_ui8Pause = ui8Value;
    return 0;
}

int CKGrpY6Enemy::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    // 0 means the query was bound and 1 that it was not; a nonzero flag binds nothing.
    if (a_iFlag != 0 || !a_pBinding) return 1;
    switch (a_pBinding->m_ui32QueryId) {
        case QUERY_FIGHT_ACTIVE:
            CKQueryBinding::Bind(a_pBinding, &EnemyGroupFightActiveQuery);
            return 0;
        case QUERY_ZONE_FLAG:
            CKQueryBinding::Bind(a_pBinding, &EnemyGroupZoneFlagQuery);
            return 0;
        default:
            return 1;
    }
}

// ---------------------------------------------------------------- phases

void CKGrpY6Enemy::ResetToInitial() {
    // The pointers are only dropped, not deleted: the group does not own what they point to.
    m_apRhythmLinks[0] = m_apRhythmLinks[1] = nullptr;
    m_pZoneCpnt = nullptr;
    m_ui32FightFlags = 0;
    CKGrpY6EnemyBase::ResetToInitial();
}

// Clears the same state as ResetToInitial but does not call the base. Save writes nothing, so
// there are no stored fight flags to bring back.
void CKGrpY6Enemy::PlaceFromState() {
    m_apRhythmLinks[0] = m_apRhythmLinks[1] = nullptr;
    m_pZoneCpnt = nullptr;
    m_ui32FightFlags = 0;
}

// ---------------------------------------------------------------- type tables

uint32_t CKGrpY6Enemy::GetTypeHookClass(uint8_t a_ui8Type) { return a_ui8Type < kTypeCount ? kHookClassIndex : 0; }

// Answers a full class id, whereas GetTypeHookClass answers a bare class index; 0 means an unknown
// type in both.
uint32_t CKGrpY6Enemy::GetTypeCpntClass(uint8_t a_ui8Type) {
    return a_ui8Type < kTypeCount ? class_ids::CKY6EnemyCpnt.Id() : 0;
}

uint8_t CKGrpY6Enemy::IsTypeSingleVariant(uint8_t a_ui8Type) {
    return EnemyTypeTableAt(kEnemySingleVariant, a_ui8Type);
}
uint8_t CKGrpY6Enemy::GetTypePartCount(uint8_t a_ui8Type) { return EnemyTypeTableAt(kEnemyPartCount, a_ui8Type); }
uint8_t CKGrpY6Enemy::GetTypeExtraNodeCount(uint8_t a_ui8Type) {
    return EnemyTypeTableAt(kEnemyExtraNodeCount, a_ui8Type);
}
uint8_t CKGrpY6Enemy::GetTypeSpareA(uint8_t a_ui8Type) { return EnemyTypeTableAt(kEnemySpareA, a_ui8Type); }
uint8_t CKGrpY6Enemy::GetTypeSpareB(uint8_t a_ui8Type) { return EnemyTypeTableAt(kEnemySpareB, a_ui8Type); }
uint8_t CKGrpY6Enemy::GetTypeMountedNodeCount(uint8_t a_ui8Type) {
    return EnemyTypeTableAt(kEnemyMountedNodeCount, a_ui8Type);
}
uint8_t CKGrpY6Enemy::GetTypeTargetVolumeCount(uint8_t a_ui8Type) {
    return EnemyTypeTableAt(kEnemyTargetVolumeCount, a_ui8Type);
}
uint8_t CKGrpY6Enemy::GetTypeFollowerCount(uint8_t a_ui8Type) {
    return EnemyTypeTableAt(kEnemyFollowerCount, a_ui8Type);
}
uint8_t CKGrpY6Enemy::GetTypeFlaggedNodeCount(uint8_t a_ui8Type) {
    return EnemyTypeTableAt(kEnemyFlaggedNodeCount, a_ui8Type);
}
uint8_t CKGrpY6Enemy::GetTypeSlotStateCount(uint8_t a_ui8Type) {
    return EnemyTypeTableAt(kEnemySlotStateCount, a_ui8Type);
}
uint8_t CKGrpY6Enemy::GetTypeThirdListCount(uint8_t a_ui8Type) {
    return EnemyTypeTableAt(kEnemyThirdListCount, a_ui8Type);
}
uint8_t CKGrpY6Enemy::GetTypePartAnimCount(uint8_t a_ui8Type, uint8_t a_ui8Part) {
    return EnemyTypeTableAt(kEnemyPartAnimCount, uint32_t{a_ui8Type} + a_ui8Part);
}
uint8_t CKGrpY6Enemy::GetTypeSpareC(uint8_t a_ui8Type, uint8_t a_ui8Index) {
    // The index needs its own check because the table is flat: type 1 with index 4 would give 8,
    // the first entry of type 2. Type 2 with index 3 reads entry 11, which is 6.
    return a_ui8Index < 4 ? EnemyTypeTableAt(kEnemySpareC, uint32_t{a_ui8Type} * 4 + a_ui8Index) : 0;
}
uint8_t CKGrpY6Enemy::GetTypeSpareD(uint8_t a_ui8Type, uint8_t a_ui8Index) {
    return a_ui8Index < 4 ? EnemyTypeTableAt(kEnemySpareD, uint32_t{a_ui8Type} * 4 + a_ui8Index) : 0;
}
uint8_t CKGrpY6Enemy::GetTypeSpareE(uint8_t a_ui8Type) { return EnemyTypeTableAt(kEnemySpareE, a_ui8Type); }

bool CKGrpY6Enemy::GetTargetFrame(uint8_t a_ui8Kind, CMatrix* a_pOut) {
    // Kinds 0 to 3 are passed on to the heroes. On this refusal, or without a hero group, the
    // output matrix is left unwritten, so callers must check the answer before using it.
    if (a_ui8Kind > 3 || !a_pOut) return false;
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    return pHeroes && pHeroes->GetTargetFrame(a_ui8Kind, a_pOut);
}
