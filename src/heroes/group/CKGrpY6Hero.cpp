// The concrete hero group: its per-hero tables, its part of the level record, its
// messages and its level start; the players, prompts and aids are in
// CKGrpY6HeroPlayers.cpp.
#include "heroes/group/CKGrpY6Hero.h"

#include <cmath>
#include <initializer_list>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/saving/CKSavingManager.h"
#include "devices/input/blocks/CKInputNode.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "heroes/group/CKHeroPromptInterface.h"
#include "heroes/group/HeroGroupRecord.h"

// Answers the per-hero table queries by folding the slot and the current mode into a slot kind and
// reading one value for that kind. Load reads the whole record into locals and fills this class's
// members only once the checks have passed; Save writes the same fields in the same order. Level
// start and the frame update call the base first, then deal with players, picks, shots and,
// outside the contest, the twister prompts. The picks, the icon nodes and the aiming flags are
// shared with the aiming and prompt code, so both Release and PlaceFromState reset the picks and
// the nodes.
K_REGISTER_CLASS(CKGrpY6Hero);

namespace {

// The slots' kinds in the tables.
enum ESlotKind : uint8_t {
    KIND_HERO0,        // hero 0, and contest slots 0-3
    KIND_HERO1,        // hero 1, and contest slots 4-7
    KIND_STORY_HERO2,  // hero 2 of the story
    KIND_ATHLETE,      // contest slots 8-11: like hero 1 unless a table says otherwise
};

// One answer per kind, in the order of ESlotKind.
uint8_t ByKind(uint8_t a_ui8Kind, uint8_t a_ui8Hero0, uint8_t a_ui8Hero1, uint8_t a_ui8Hero2, uint8_t a_ui8Athlete) {
    switch (a_ui8Kind) {
        case KIND_HERO0:
            return a_ui8Hero0;
        case KIND_HERO1:
            return a_ui8Hero1;
        case KIND_STORY_HERO2:
            return a_ui8Hero2;
        // KIND_ATHLETE lands here. Contest slot 9, for example, is an athlete, so
        // GetAttachNodeCount passes 20, 19, 6, 19 and gets the last 19.
        default:
            return a_ui8Athlete;
    }
}

// Indexed by logical input. The length is repeated as the bound in GetActionIndex, so the two must
// change together; kSoundCues and GetSoundCueIndex are tied in the same way.
constexpr uint8_t kActionIndices[12] = {12, 13, 10, 11, 2, 3, 5, 4, 8, 0, 0, 0};
constexpr uint8_t kSoundCues[16] = {0, 4, 2, 7, 255, 255, 6, 19, 20, 21, 22, 8, 14, 12, 17, 18};
constexpr uint8_t kSurfaceCuePairs[2][2] = {{1, 1}, {0, 1}};
// Row 0 serves every kind but the story's hero 2, which reads row 1: the bool of the kind
// comparison is used as the row index. Cue 1 thus gives 3 for hero 0 and 255 for the story's hero
// 2. The hot spot and shadow tables pick their row the same way.
constexpr uint8_t kCueLists[2][3] = {{0, 3, 4}, {0, 255, 255}};
constexpr uint8_t kHotSpotRoles[2][6] = {{0, 1, 6, 7, 2, 3}, {0, 1, 2, 3, 255, 255}};
// The entries are signed so that -1 can mark an empty place; GetShadowCasterIndex gives the same
// -1 for an index past the row.
constexpr int8_t kShadowCasters[2][5] = {{8, 9, 10, 11, 12}, {0, -1, -1, -1, -1}};

}  // namespace

CKGrpY6Hero::CKGrpY6Hero() = default;

CKGrpY6Hero::~CKGrpY6Hero() = default;

// ---------------------------------------------------------------- tables

uint8_t CKGrpY6Hero::SlotKind(uint8_t a_ui8Hero) const {
    // In the contest, slot 3 is like hero 0, slot 4 like hero 1 and slot 8 the first athlete.
    // Outside it, every slot from 2 up counts as the story's hero 2. The slot is not checked
    // against GetHeroSlotCount here.
    if (m_ui8Mode == 1) return a_ui8Hero < 4 ? KIND_HERO0 : a_ui8Hero < 8 ? KIND_HERO1 : KIND_ATHLETE;
    return a_ui8Hero == 0 ? KIND_HERO0 : a_ui8Hero == 1 ? KIND_HERO1 : KIND_STORY_HERO2;
}

uint8_t CKGrpY6Hero::GetHeroSlotCount() { return m_ui8Mode == 1 ? kEventSlots : kStorySlots; }
uint8_t CKGrpY6Hero::GetAttachNodeCount(uint8_t a_ui8Hero) { return ByKind(SlotKind(a_ui8Hero), 20, 19, 6, 19); }
uint8_t CKGrpY6Hero::GetObjectListBCount(uint8_t a_ui8Hero) { return ByKind(SlotKind(a_ui8Hero), 13, 13, 3, 11); }
uint8_t CKGrpY6Hero::GetCollisionBodyCount(uint8_t a_ui8Hero) { return ByKind(SlotKind(a_ui8Hero), 8, 7, 3, 7); }
uint8_t CKGrpY6Hero::GetObjectListDCount(uint8_t a_ui8Hero) {
    // In the contest only the first two slots have the list.
    if (m_ui8Mode == 1) return a_ui8Hero < 2 ? 2 : 0;
    // Contest slots have returned above, so the athlete's answer is never chosen here; it only
    // fills the argument list.
    return ByKind(SlotKind(a_ui8Hero), 2, 2, 0, 0);
}
uint8_t CKGrpY6Hero::GetObjectListECount(uint8_t a_ui8Hero) { return ByKind(SlotKind(a_ui8Hero), 5, 5, 2, 5); }
uint8_t CKGrpY6Hero::GetPadActionCount() { return 46; }
uint8_t CKGrpY6Hero::GetDigitalActionCount() { return 44; }
uint8_t CKGrpY6Hero::GetAnalogActionCount() { return 2; }
uint8_t CKGrpY6Hero::GetActionIndex(uint8_t a_ui8LogicalInput) {
    return a_ui8LogicalInput < 12 ? kActionIndices[a_ui8LogicalInput] : kNone;
}
uint8_t CKGrpY6Hero::GetSpeedClassCount(uint8_t a_ui8Hero) { return ByKind(SlotKind(a_ui8Hero), 6, 6, 4, 6); }
uint8_t CKGrpY6Hero::GetLocomotionClassCount(uint8_t) { return 4; }
uint8_t CKGrpY6Hero::GetJumpChainLength(uint8_t) { return 2; }
const CKHeroRule* CKGrpY6Hero::GetMotionRules() { return GetMotionRuleTable(); }
uint8_t CKGrpY6Hero::GetMotionRuleCount() { return kMotionRuleCount; }
uint16_t CKGrpY6Hero::GetSpareValueA() { return 95; }
uint8_t CKGrpY6Hero::GetAnimChannelCount(uint8_t a_ui8Hero) { return ByKind(SlotKind(a_ui8Hero), 2, 3, 1, 3); }
uint16_t CKGrpY6Hero::GetSpareValueB() { return 36; }
const CKHeroRule* CKGrpY6Hero::GetAnimationRules() { return GetAnimationRuleTable(); }
uint8_t CKGrpY6Hero::GetAnimationRuleCount() { return kAnimationRuleCount; }
const CKHeroRule* CKGrpY6Hero::GetAutonomousRules() { return GetAutonomousRuleTable(); }
uint8_t CKGrpY6Hero::GetAutonomousRuleCount() { return kAutonomousRuleCount; }
const CKHeroRule* CKGrpY6Hero::GetHeldRules() { return GetHeldRuleTable(); }
uint8_t CKGrpY6Hero::GetHeldRuleCount() { return kHeldRuleCount; }
uint8_t CKGrpY6Hero::GetObjectListBIndex(uint8_t a_ui8Hero, uint8_t a_ui8Cue) {
    if (a_ui8Cue >= 3) return kNone;
    return kCueLists[SlotKind(a_ui8Hero) == KIND_STORY_HERO2][a_ui8Cue];
}
uint8_t CKGrpY6Hero::GetSoundCueIndex(uint8_t a_ui8Index) { return a_ui8Index < 16 ? kSoundCues[a_ui8Index] : kNone; }
uint8_t CKGrpY6Hero::GetAnalogActionCountAlt() { return 2; }
const uint8_t* CKGrpY6Hero::GetSurfaceCuePair(uint8_t a_ui8SurfaceState) {
    // The result points at two bytes of a constant table, so it stays valid and must not be freed.
    // States from 2 up give null, which the caller has to test for.
    return a_ui8SurfaceState < 2 ? kSurfaceCuePairs[a_ui8SurfaceState] : nullptr;
}
uint8_t CKGrpY6Hero::GetSweepBodyIndex(uint8_t) { return 0; }
uint8_t CKGrpY6Hero::GetCueVariant(uint8_t) { return 0; }
uint8_t CKGrpY6Hero::GetHotSpotRole(uint8_t a_ui8Hero, uint8_t a_ui8Role) {
    if (a_ui8Role >= 6) return kNone;
    return kHotSpotRoles[SlotKind(a_ui8Hero) == KIND_STORY_HERO2][a_ui8Role];
}
uint8_t CKGrpY6Hero::GetOverlayChannel(uint8_t a_ui8Hero) { return ByKind(SlotKind(a_ui8Hero), 1, 1, kNone, 1); }
uint16_t CKGrpY6Hero::GetOverlayAnimation() { return 91; }
int8_t CKGrpY6Hero::GetShadowCasterIndex(uint8_t a_ui8Hero, uint8_t a_ui8Index) {
    if (a_ui8Index >= 5) return -1;
    return kShadowCasters[SlotKind(a_ui8Hero) == KIND_STORY_HERO2][a_ui8Index];
}
uint8_t CKGrpY6Hero::GetSpareValueC() { return 6; }

// ---------------------------------------------------------------- record

int CKGrpY6Hero::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds have no data in this class: they count as done, and the stream is not touched.
    if (a_iKind != 0) return 1;
    SBaseRecord base;
    // The base part goes into a local record first. Any result but 1 is handed on unchanged,
    // before this class reads anything of its own.
    const int iBase = ReadBaseRecord(a_pStream, &base);
    if (iBase != 1) return iBase;

    CKEventList grab;
    grab.Load(a_pStream, 0);
    float afValues[13];
    // The values are read without a test on each one. The read error is checked once after all 13
    // numbers and 13 references, before any of them is used.
    for (float& f : afValues) f = a_pStream->ReadF32();
    CKObject* apRefs[13];
    for (CKObject*& p : apRefs) p = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError())
        return RefuseRecordAfterBase(a_pStream, &base,
                                     "short read of the group's aids, or an event list longer than the record");
    // Refuses NaN and both infinities, which would otherwise spread through the timing and
    // position sums that use these values.
    for (float f : afValues)
        if (!std::isfinite(f))
            return RefuseRecordAfterBase(a_pStream, &base, "an aid value that is not a finite number");
    // The heroes run the twister through its operations.
    CKObject* pTwister = apRefs[3];
    // A null reference is accepted, as a group may have no twister. For the others this test is
    // what makes the static_cast further down valid.
    if (pTwister && !pTwister->IsKindOf(CKY6HeroTwisterCpnt::kClassId))
        return RefuseRecordAfterBase(a_pStream, &base, "the twister reference names no twister component");

    // Taking over starts only after the last check, so a refused record leaves the aid fields
    // below as they were.
    TakeBaseRecord(&base);
    m_GrabEvents = grab;
    // The order is the record's: the value at index i goes to the i-th member, so index 8 is the
    // leash radius. Save lists the same members in the same order, and a change to one list needs
    // the same change in the other.
    float* apfValues[13] = {&m_fShotInterval, &m_fShotScatterRadius, &m_fShotHeight, &m_fShotSpeed,
                            &m_fFightPlaceNear, &m_fFightPlaceFar, &m_fFightPlaceWidth, &m_fFightPlaceSpacing,
                            &m_fLeashRadius, &m_fIconRowX, &m_fIconRowY, &m_fIconSpacing, &m_fIconSize};
    for (int i = 0; i < 13; ++i) *apfValues[i] = afValues[i];
    // The twister's place is typed: it is taken below.
    CKObject** appRefs[13] = {&m_pTwisterPrompt, &m_pTargetCursorData, &m_pShotLauncher, nullptr,
                              &m_pPassManager,   &m_pComboBonus,       &m_pStrikeBonus,  &m_pManagerBonus,
                              &m_apIconData[0],  &m_apIconData[1],     &m_apIconData[2], &m_apIconData[3],
                              &m_pTwisterIconData};
    // Index 3 is the null entry and is skipped here.
    for (int i = 0; i < 13; ++i)
        if (appRefs[i]) *appRefs[i] = apRefs[i];
    m_pTwisterComponent = static_cast<CKY6HeroTwisterCpnt*>(pTwister);
    return 1;
}

int CKGrpY6Hero::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SaveBaseFields(a_pStream);
    // The count goes before the references, and both come ahead of the numbers, because Load reads
    // the event list first.
    a_pStream->WriteU32(m_GrabEvents.m_ui32Count);
    StreamWriteObjectRefs(a_pStream, m_GrabEvents.m_ppEntries, m_GrabEvents.m_ui32Count);
    for (float f : {m_fShotInterval, m_fShotScatterRadius, m_fShotHeight, m_fShotSpeed, m_fFightPlaceNear,
                    m_fFightPlaceFar, m_fFightPlaceWidth, m_fFightPlaceSpacing, m_fLeashRadius, m_fIconRowX,
                    m_fIconRowY, m_fIconSpacing, m_fIconSize})
        a_pStream->WriteF32(f);
    // The twister has to stay fourth, since Load checks the class of the reference at index 3. It
    // is cast because the elements of the braced list must share one type.
    for (CKObject* p : {m_pTwisterPrompt, m_pTargetCursorData, m_pShotLauncher,
                        static_cast<CKObject*>(m_pTwisterComponent), m_pPassManager, m_pComboBonus, m_pStrikeBonus,
                        m_pManagerBonus, m_apIconData[0], m_apIconData[1], m_apIconData[2], m_apIconData[3],
                        m_pTwisterIconData})
        StreamWriteObjectRef(a_pStream, p);
    return 1;
}

void CKGrpY6Hero::Release() {
    // The effect service may have gone with the level: the nodes are only forgotten.
    for (CKFxNodeInterface*& pNode : m_apIconNodes) pNode = nullptr;
    m_pTwisterIconNode = nullptr;
    // The picks are emptied without dismissing their cursors, unlike in ClearPicks, which calls
    // into each cursor node.
    for (SPick& pick : m_aPicks) pick = SPick();
    m_ui32PickCount = 0;
    // The base is released last, once this class holds no more effect nodes or picks.
    CKGrpY6HeroBase::Release();
}

int CKGrpY6Hero::Notify(int a_iCode) {
    CKGrpY6HeroBase::Notify(a_iCode);
    // Codes 4, 5 and 6 reach the base but are not passed on to the referenced objects.
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    // The pass manager registers itself and is told by its own group.
    for (CKObject* p : {m_pTargetCursorData, m_pShotLauncher, static_cast<CKObject*>(m_pTwisterComponent),
                        m_pComboBonus, m_pStrikeBonus, m_pManagerBonus, m_pTwisterPrompt, m_apIconData[0],
                        m_apIconData[1], m_apIconData[2], m_apIconData[3], m_pTwisterIconData})
        if (p) p->Notify(a_iCode);
    return 1;
}

// ---------------------------------------------------------------- messages

int CKGrpY6Hero::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // The base sees every message first, and its result is returned whenever no prompt word is
    // written.
    const int iBase = CKGrpY6HeroBase::HandleMessage(a_ui16Message, a_pParam);
    if (a_ui16Message != MSG_PROMPT_QUERY || !a_pParam) return iBase;
    auto* pPrompt = dynamic_cast<CKHeroPromptInterface*>(m_pTwisterPrompt);
    if (!pPrompt) return iBase;
    int32_t i32Word;
    // Running is tested before starting: word 1 belongs to a running twister, word 0 to one that
    // could start. When neither holds, the caller's word stays untouched.
    if (AreHeroesInTwister())
        i32Word = pPrompt->GetPromptWord(1);
    else if (CanHeroesStartTwister())
        i32Word = pPrompt->GetPromptWord(0);
    else
        return iBase;
    *static_cast<int32_t*>(a_pParam) = i32Word;
    // A 2 from the base is kept; any other base result becomes 0 now that the word has been
    // written.
    return iBase == 2 ? 2 : 0;
}

// ---------------------------------------------------------------- level start

void CKGrpY6Hero::ResetToInitial() {
    CKGrpY6HeroBase::ResetToInitial();
    PlaceFromState();
}

void CKGrpY6Hero::PlaceFromState() {
    CKGrpY6HeroBase::PlaceFromState();
    m_aui8PlayerHeroes[0] = 0;
    m_aui8PlayerHeroes[1] = 1;
    m_ui8AimingCount = 0;
    m_fLastShotTime = kUnsetTime;
    m_pShooter = nullptr;
    // The index is raised before it is used, so -1 makes the first shot take pick 0.
    m_i8ShotIndex = -1;
    CKSrvInput* pInput = CKSrvInput::Get();
    // Without the input service both blocks are null, and the enabling below is skipped. Otherwise
    // a level starts with block A on and block B off.
    m_pInputBlockA = pInput ? pInput->GetRootBlock(kInputBlockA) : nullptr;
    m_pInputBlockB = pInput ? pInput->GetRootBlock(kInputBlockB) : nullptr;
    if (m_pInputBlockA) m_pInputBlockA->Enable();
    if (m_pInputBlockB) m_pInputBlockB->Disable();
    for (CKFxNodeInterface*& pNode : m_apIconNodes) pNode = nullptr;
    m_pTwisterIconNode = nullptr;
    // The flags must be cleared before ClearPicks, which returns early while the shooting bit is
    // set, even when forced. The force is needed because the aiming count was just set to 0 and an
    // unforced call wants exactly 1.
    m_ui32AimingFlags = 0;
    ClearPicks(true);
}

void CKGrpY6Hero::Update(CKTimer* a_pFrame) {
    CKGrpY6HeroBase::Update(a_pFrame);
    UpdatePlayerCount();
    // Runs before the cursors are updated, so a pick dropped in this frame is not given a cursor
    // or moved again.
    ValidatePicks();
    UpdateTargetCursors();
    UpdateShots(a_pFrame);
    // The contest has no twister prompts, so its frame ends here.
    if (IsEventMode()) return;
    UpdateTwisterPrompts();
}
