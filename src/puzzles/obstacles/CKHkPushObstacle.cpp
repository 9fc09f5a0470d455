// The push obstacle as an object: its record, messages, queries, per-frame update, life
// cycle, the appearance and the looks of its three modes.
#include "puzzles/obstacles/CKHkPushObstacle.h"

#include <cmath>
#include <cstdio>

#include "collision/grounds/CCollisionObject.h"
#include "collision/service/CCollisionQuery.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKQueryBinding.h"
#include "core/runtime/CKTimer.h"
#include "devices/input/CKInput.h"
#include "devices/input/CKVibrationData.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/icons/CKInputIconFxData.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/CameraValueSet.h"
#include "puzzles/PuzzleHeroes.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

K_REGISTER_CLASS(CKHkPushObstacle);

namespace {

constexpr const char* kObstacleRecord = "push obstacle";

// State changes may pass a null timer, which counts as no time elapsed.
float ObstacleDelta(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->m_afDelta[0] : 0.0f; }

// The cast is unchecked. It holds because BindQuery stores the obstacle itself as the binding's
// object.
CKHkPushObstacle* AsObstacle(CKObject* a_pObject) { return static_cast<CKHkPushObstacle*>(a_pObject); }

int32_t ObstacleCellX(CKObject* a_pObject, uint32_t) { return AsObstacle(a_pObject)->m_i8CellX; }
int32_t ObstacleCellZ(CKObject* a_pObject, uint32_t) { return AsObstacle(a_pObject)->m_i8CellZ; }
bool ObstacleReady(CKObject* a_pObject, uint32_t) {
    return AsObstacle(a_pObject)->GetState() == CKHkPushObstacle::STATE_READY;
}
bool ObstacleHasLeaders(CKObject* a_pObject, uint32_t) { return AsObstacle(a_pObject)->m_ui8LeaderCount != 0; }
// Dormant and settled obstacles have left the state machine and so count as at rest, as does one
// that is sinking.
bool ObstacleAtRest(CKObject* a_pObject, uint32_t) {
    const uint8_t ui8State = AsObstacle(a_pObject)->GetState();
    return ui8State == CKHkPushObstacle::STATE_NONE || ui8State == CKHkPushObstacle::STATE_SINK;
}
bool ObstacleHeld(CKObject* a_pObject, uint32_t) { return AsObstacle(a_pObject)->m_pPushers != nullptr; }
// An empty slot or no hero group answers false.
bool ObstacleHeldBySlot(CKObject* a_pObject, uint32_t a_ui32Slot) {
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    CKHkY6Hero* pHero = pHeroes ? pHeroes->GetHero(static_cast<int32_t>(a_ui32Slot)) : nullptr;
    return pHero && AsObstacle(a_pObject)->IsHeldHere(pHero);
}
bool ObstacleHeldBy0(CKObject* a_pObject, uint32_t) { return ObstacleHeldBySlot(a_pObject, 0); }
bool ObstacleHeldBy1(CKObject* a_pObject, uint32_t) { return ObstacleHeldBySlot(a_pObject, 1); }
bool ObstacleHeldBy2(CKObject* a_pObject, uint32_t) { return ObstacleHeldBySlot(a_pObject, 2); }

// Turns the machine's plain function pointers into member calls. Each instance serves one state
// fixed at compile time, and a number not listed falls through to sinking.
template <int kState>
uint8_t ObstacleStateHandler(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    CKHkPushObstacle* p = static_cast<CKHkPushObstacle*>(a_pOwner);
    switch (kState) {
        case CKHkPushObstacle::STATE_APPEAR: return p->StateAppear(a_pFrame, a_i32Phase, a_ui8Other);
        case CKHkPushObstacle::STATE_READY: return p->StateReady(a_pFrame, a_i32Phase, a_ui8Other);
        case CKHkPushObstacle::STATE_MOVE: return p->StateMove(a_pFrame, a_i32Phase, a_ui8Other);
        case CKHkPushObstacle::STATE_STRAIN: return p->StateStrain(a_pFrame, a_i32Phase, a_ui8Other);
        default: return p->StateSink(a_pFrame, a_i32Phase, a_ui8Other);
    }
}

}  // namespace

CKHkPushObstacle::CKHkPushObstacle() {
    m_oStateMachine.m_pHandlers = nullptr;
    m_oStateMachine.m_ui8Current = CKStateMachine::kNoState;
    m_oStateMachine.m_ui8Count = CKStateMachine::kNoState;
    // -1 stands for no path node; Locate is given a field holding it and fills in the real one.
    m_oCell.m_i16Node = -1;
    m_oProbe.Reset();
}

// The pushers are handed back first, while the handle arrays still exist.
CKHkPushObstacle::~CKHkPushObstacle() {
    ReturnPushers();
    ReleaseRuntime();
}

void CKHkPushObstacle::Release() {
    CKHook::Release();
    ReleaseRuntime();
}

// Load, Release and the destructor all come through here. Nulling each pointer after the free
// keeps a second call from freeing it again.
void CKHkPushObstacle::ReleaseRuntime() {
    MemFree(m_ppHeroAnimSets);
    m_ppHeroAnimSets = nullptr;
    for (CSGHotSpot**& pSide : m_appHandles) {
        MemFree(pSide);
        pSide = nullptr;
    }
}

// ---------------------------------------------------------------- records

int CKHkPushObstacle::Load(CKStream* a_pStream, int a_iKind) {
    // The base class overwrites its own fields while loading, so they are saved first. A refusal
    // puts them back, and the obstacle's own members are not touched until the whole record has
    // passed.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return iHook;
    auto refuse = [&](const char* a_szWhat) {
        kept.Restore(this);
        return RefuseRecord(a_pStream, kObstacleRecord, "%s", a_szWhat);
    };

    CKEventList aEvents[EVENT_COUNT];
    for (CKEventList& list : aEvents) list.Load(a_pStream, a_iKind);
    CCollisionObject *pSettledCollision = nullptr, *pMainCollision = nullptr, *pPadCollision = nullptr;
    CKObject *pVolume = nullptr, *pBlocker = nullptr;
    StreamReadRef(a_pStream, &pSettledCollision);
    StreamReadRef(a_pStream, &pMainCollision);
    StreamReadRef(a_pStream, &pPadCollision);
    StreamReadRef(a_pStream, &pVolume);
    StreamReadRef(a_pStream, &pBlocker);
    // The blocker height precedes the handle count in the record, so it is read here and joins the
    // other numbers later.
    const float fBlockerHeight = a_pStream->ReadF32();
    const uint8_t n = a_pStream->ReadU8();
    if (a_pStream->HasReadError())
        return refuse("cut short, a reference to something of another kind, or an event list longer than the record");
    // Each handle is one hero slot's place: the pushers, their animation sets and the
    // queries are indexed by slot.
    if (n == 0) return refuse("no handles on its sides");
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    // Without a hero group the fixed maximum is the limit, and AfterLoad compares the count again
    // once a group may exist.
    const uint32_t ui32Slots = pHeroes ? pHeroes->GetHeroSlotCount() : kMaxHandles;
    if (n > kMaxHandles || n > ui32Slots) {
        char szWhat[96];
        std::snprintf(szWhat, sizeof(szWhat), "%u handles per side, more than the %u hero slots", n,
                      ui32Slots < kMaxHandles ? ui32Slots : kMaxHandles);
        return refuse(szWhat);
    }
    // The fixed arrays here and below are large enough because n was checked against kMaxHandles
    // above.
    CAnimationDictionary* apHeroSets[kMaxHandles] = {};
    for (uint8_t i = 0; i < n; ++i) StreamReadRef(a_pStream, &apHeroSets[i]);
    CAnimationDictionary *pAnimSet = nullptr, *pSettledAnimSet = nullptr;
    CKSoundDictionaryID* pSounds = nullptr;
    CNode *pMainNode = nullptr, *pSettledNode = nullptr, *pFollower = nullptr, *pPadNode = nullptr;
    CKObject* pSpare = nullptr;
    StreamReadRef(a_pStream, &pAnimSet);
    StreamReadRef(a_pStream, &pSettledAnimSet);
    StreamReadRef(a_pStream, &pSounds);
    StreamReadRef(a_pStream, &pMainNode);
    StreamReadRef(a_pStream, &pSettledNode);
    StreamReadRef(a_pStream, &pSpare);
    StreamReadRef(a_pStream, &pFollower);
    StreamReadRef(a_pStream, &pPadNode);
    CSGHotSpot* aapHandles[kSideCount][kMaxHandles] = {};
    for (uint32_t s = 0; s < kSideCount; ++s)
        for (uint8_t i = 0; i < n; ++i) StreamReadRef(a_pStream, &aapHandles[s][i]);
    CParticlesNodeFx *pSlideDust = nullptr, *pStrainDust = nullptr, *pStrainFx = nullptr;
    CKObject *pImpactFx = nullptr, *pQuake = nullptr;
    StreamReadRef(a_pStream, &pSlideDust);
    StreamReadRef(a_pStream, &pStrainDust);
    StreamReadRef(a_pStream, &pStrainFx);
    StreamReadRef(a_pStream, &pImpactFx);
    StreamReadRef(a_pStream, &pQuake);
    // The numbers are gathered in one array so that a single loop can check them. Names and
    // numbers share an index, so adding a field means keeping both in step with the read order.
    float afNumbers[16];
    const char* const aszNumbers[16] = {"blocker height", "dust height",   "spare value",     "grab range",
                                        "height",         "probe word",    "approach time",   "volume half width",
                                        "volume half height", "volume half depth", "strain time", "impact height",
                                        "appearance time", "enemy range", "impact time", "blocker height"};
    afNumbers[0] = fBlockerHeight;
    afNumbers[1] = a_pStream->ReadF32();
    const uint8_t ui8SizeX = a_pStream->ReadU8();
    const uint8_t ui8SizeZ = a_pStream->ReadU8();
    for (int i = 2; i < 10; ++i) afNumbers[i] = a_pStream->ReadF32();
    const uint8_t ui8SunkSizeX = a_pStream->ReadU8();
    const uint8_t ui8SunkSizeZ = a_pStream->ReadU8();
    // Offsets and cells are signed: a stored byte of 255 becomes -1.
    const int8_t i8SunkOffsetX = static_cast<int8_t>(a_pStream->ReadU8());
    const int8_t i8SunkOffsetZ = static_cast<int8_t>(a_pStream->ReadU8());
    const uint8_t ui8StickThreshold = a_pStream->ReadU8();
    for (int i = 10; i < 15; ++i) afNumbers[i] = a_pStream->ReadF32();
    // Entry 15 repeats entry 0, which is why the check below can stop at 14.
    afNumbers[15] = fBlockerHeight;
    const uint8_t ui8OffConfig = a_pStream->ReadU8();
    const uint8_t ui8OnConfig = a_pStream->ReadU8();
    const int8_t i8OnCellX = static_cast<int8_t>(a_pStream->ReadU8());
    const int8_t i8OnCellZ = static_cast<int8_t>(a_pStream->ReadU8());
    const uint8_t ui8Options = a_pStream->ReadU8();
    CKSekensLauncherCpnt* pSequences = nullptr;
    StreamReadRef(a_pStream, &pSequences);
    CKVibrationData* pVibration = nullptr;
    CKObject* pCameraSet = nullptr;
    CKInputIconFxData* pIconData = nullptr;
    StreamReadRef(a_pStream, &pVibration);
    StreamReadRef(a_pStream, &pIconData);
    StreamReadRef(a_pStream, &pCameraSet);
    if (a_pStream->HasReadError()) return refuse("cut short, or a reference to something of another kind");
    // A NaN or infinity would carry on into positions and timings, where comparisons with it no
    // longer work as limits.
    for (int i = 0; i < 15; ++i)
        if (!std::isfinite(afNumbers[i])) {
            char szWhat[80];
            std::snprintf(szWhat, sizeof(szWhat), "a %s that is not a finite number", aszNumbers[i]);
            return refuse(szWhat);
        }

    // All memory is obtained before any member changes, so running out leaves the previous handles
    // in place.
    CAnimationDictionary** ppHeroSets =
        static_cast<CAnimationDictionary**>(MemCalloc(n, sizeof(CAnimationDictionary*)));
    CSGHotSpot** appSides[kSideCount] = {};
    bool bAllocated = ppHeroSets != nullptr;
    for (uint32_t s = 0; s < kSideCount; ++s) {
        appSides[s] = static_cast<CSGHotSpot**>(MemCalloc(n, sizeof(CSGHotSpot*)));
        bAllocated = bAllocated && appSides[s];
    }
    if (!bAllocated) {
        // Some of these may have been allocated and others not; the whole set is released
        // together.
        MemFree(ppHeroSets);
        for (CSGHotSpot** p : appSides) MemFree(p);
        return refuse("no memory for its handles");
    }
    // Nothing after this point can fail, so the old arrays may go and the new ones take their
    // place.
    ReleaseRuntime();
    for (uint8_t i = 0; i < n; ++i) ppHeroSets[i] = apHeroSets[i];
    for (uint32_t s = 0; s < kSideCount; ++s) {
        for (uint8_t i = 0; i < n; ++i) appSides[s][i] = aapHandles[s][i];
        m_appHandles[s] = appSides[s];
    }
    m_ppHeroAnimSets = ppHeroSets;
    for (uint32_t i = 0; i < EVENT_COUNT; ++i) m_aEvents[i] = aEvents[i];
    m_pSettledCollision = pSettledCollision;
    m_pMainCollision = pMainCollision;
    m_pPadCollision = pPadCollision;
    m_pVolume = pVolume;
    m_pBlockerVolume = pBlocker;
    m_fBlockerHeight = fBlockerHeight;
    m_ui8HandleCount = n;
    m_pAnimSet = pAnimSet;
    m_pSettledAnimSet = pSettledAnimSet;
    m_pSounds = pSounds;
    m_pMainNode = pMainNode;
    m_pSettledNode = pSettledNode;
    m_pSpareRef = pSpare;
    m_pFollowerNode = pFollower;
    m_pPadNode = pPadNode;
    m_pSlideDust = pSlideDust;
    m_pStrainDust = pStrainDust;
    m_pStrainFx = pStrainFx;
    m_pImpactFx = pImpactFx;
    m_pQuake = pQuake;
    m_fDustHeight = afNumbers[1];
    m_ui8SizeX = ui8SizeX;
    m_ui8SizeZ = ui8SizeZ;
    m_fSpareValue = afNumbers[2];
    m_fGrabRange = afNumbers[3];
    m_fHeight = afNumbers[4];
    m_fProbeWord = afNumbers[5];
    m_fApproachTime = afNumbers[6];
    m_vVolumeHalfExtents = CVector3{afNumbers[7], afNumbers[8], afNumbers[9]};
    m_ui8SunkSizeX = ui8SunkSizeX;
    m_ui8SunkSizeZ = ui8SunkSizeZ;
    m_i8SunkOffsetX = i8SunkOffsetX;
    m_i8SunkOffsetZ = i8SunkOffsetZ;
    m_ui8StickThreshold = ui8StickThreshold;
    m_fStrainTime = afNumbers[10];
    m_fImpactHeight = afNumbers[11];
    m_fAppearEventTime = afNumbers[12];
    m_fEnemyRange = afNumbers[13];
    m_fImpactTime = afNumbers[14];
    m_ui8OffConfig = ui8OffConfig;
    m_ui8OnConfig = ui8OnConfig;
    m_i8OnCellX = i8OnCellX;
    m_i8OnCellZ = i8OnCellZ;
    m_ui8Options = ui8Options;
    m_pSequences = pSequences;
    m_pVibration = pVibration;
    m_pIconFxData = pIconData;
    m_pCameraSet = pCameraSet;
    // A good record lifts a refusal that an earlier AfterLoad had set.
    m_bRefused = false;
    return 1;
}

int CKHkPushObstacle::AfterLoad(int a_iKind) {
    CKHook::AfterLoad(a_iKind);
    if (a_iKind != 0) return 1;
    // A hero group loaded after the obstacle is measured here: more handles than slots
    // would index past the group's heroes.
    if (CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup())
        if (m_ui8HandleCount > pHeroes->GetHeroSlotCount()) {
            ReportRecordFault(kObstacleRecord, "%u handles per side, more than the %u hero slots", m_ui8HandleCount,
                              pHeroes->GetHeroSlotCount());
            // Update, OnActivate, OnDeactivate, PlaceFromState and MSG_APPEAR test this flag and
            // leave the obstacle alone. On this path the state handlers are not installed either.
            m_bRefused = true;
            return 1;
        }
    static const CKStateMachine::Handler kHandlers[STATE_COUNT] = {
        &ObstacleStateHandler<STATE_APPEAR>, &ObstacleStateHandler<STATE_READY>, &ObstacleStateHandler<STATE_MOVE>,
        &ObstacleStateHandler<STATE_STRAIN>, &ObstacleStateHandler<STATE_SINK>};
    // The machine is given the obstacle's own copy of the table, so that array has to live as long
    // as the machine uses it.
    for (uint32_t i = 0; i < STATE_COUNT; ++i) m_apStateHandlers[i] = kHandlers[i];
    m_oStateMachine.Install(m_apStateHandlers, STATE_COUNT);
    // Until a switch command says otherwise the obstacle stands as switched off.
    SetOn(false);
    return 1;
}

void CKHkPushObstacle::ChangeState(CKTimer* a_pFrame, uint8_t a_ui8State) {
    m_oStateMachine.ChangeState(this, a_pFrame, a_ui8State);
}

void CKHkPushObstacle::SignalEvent(uint32_t a_ui32Event) {
    if (a_ui32Event < EVENT_COUNT) m_aEvents[a_ui32Event].Signal(this);
}

// ---------------------------------------------------------------- messages and queries

int CKHkPushObstacle::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // The parameter points to a byte, and null counts as off. With a mask of 0x5, switching 0x2 on
    // gives 0x7 and switching 0x1 off gives 0x4.
    auto setSide = [&](uint8_t a_ui8Bit) {
        const bool bOn = a_pParam && *static_cast<const uint8_t*>(a_pParam) != 0;
        m_ui8SideMask = bOn ? static_cast<uint8_t>(m_ui8SideMask | a_ui8Bit) : static_cast<uint8_t>(m_ui8SideMask & ~a_ui8Bit);
        return 1;
    };
    switch (a_ui16Message) {
        case MSG_CONTACTS: {
            const uint8_t ui8State = GetState();
            // The reports form a linked list, and each is judged by the obstacle's state as it was
            // when the message arrived.
            for (auto* pReport = static_cast<CCollisionQuery*>(a_pParam); pReport; pReport = pReport->GetNext()) {
                CKBoundingVolume* pOther = pReport->GetVolume();
                // The obstacle's volume may be either one of the pair; when it comes first, the
                // other side is taken.
                if (pOther && pOther->m_pOwner == this) pOther = pReport->GetOtherVolume();
                CKObject* pOwner = pOther ? pOther->m_pOwner : nullptr;
                if (!pOwner || pOwner == this || !pOwner->IsKindOf(CKHkY6Hero::kClassId)) continue;
                CKHkY6Hero* pHero = static_cast<CKHkY6Hero*>(pOwner);
                // Heroes holding the obstacle touch it all the time, so they are exempt from being
                // crushed.
                if (IsHeldHere(pHero)) continue;
                const bool bCrushed = (ui8State == STATE_MOVE && IsHeroCrushedByStep(pHero)) ||
                                      (ui8State == STATE_SINK && IsHeroInSinkFootprint(pHero));
                if (!bCrushed) continue;
                // The game manager's defeat entry.
                if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->SetEventPlayers(0, 0);
            }
            return 0;
        }
        case MSG_USE_BEGIN: {
            CKObject* pHero = ObjectParam(a_pParam);
            // Anything but a hero is answered with 1; for a hero the answer is whatever RequestUse
            // returns.
            if (!pHero || !pHero->IsKindOf(CKHkY6Hero::kClassId)) return 1;
            return RequestUse(static_cast<CKHkY6Hero*>(pHero));
        }
        case MSG_USE_END: ReleasePushers(true); return 0;
        case MSG_APPEAR:
            // Accepted only while no state runs, so a repeated message during the appearance does
            // not restart it.
            if (GetState() == STATE_NONE && !m_bRefused) ChangeState(nullptr, STATE_APPEAR);
            return 0;
        // The side numbers of the messages do not follow their order.
        case MSG_SIDE_0: return setSide(0x1);
        case MSG_SIDE_2: return setSide(0x4);
        case MSG_SIDE_1: return setSide(0x2);
        case MSG_SIDE_3: return setSide(0x8);
        case MSG_RESET_OFF:
        case MSG_RESET_ON:
            // The order matters: SetOn chooses the cell and mode that ResetToMode then puts into
            // effect.
            SetOn(a_ui16Message == MSG_RESET_ON);
            ResetToMode();
            return 0;
        case MSG_PUSH:
            // A request counts only while the obstacle is held and moving; at other times it is
            // dropped, not kept for later.
            if (m_pPushers && GetState() == STATE_MOVE) SetFlag(FLAG_PUSH_REQUESTED, true);
            return 0;
        case MSG_PUSH_STOP: SetFlag(FLAG_PUSH_REQUESTED, false); return 0;
        case MSG_FREEZE:
            ShowNode(m_pMainNode, false);
            SetCollision(m_pMainCollision, false);
            // This flag halts the whole of Update, so states, animation and cell blocking stand
            // still until MSG_THAW.
            SetFlag(FLAG_FROZEN, true);
            return 0;
        case MSG_THAW:
            ShowNode(m_pMainNode, true);
            SetCollision(m_pMainCollision, true);
            SetFlag(FLAG_FROZEN, false);
            return 0;
        case MSG_CAMERA_QUERY: {
            auto* pSet = dynamic_cast<CKCameraValueSetInterface*>(m_pCameraSet);
            if (!pSet || !a_pParam) return 0;
            const uint32_t* pValues = nullptr;
            uint32_t ui32Count = 0;
            // The first value of the set is the answer; an empty or unavailable list falls back to
            // the set's default.
            const bool bValues = pSet->GetCameraValues(&pValues, &ui32Count) && pValues && ui32Count > 0;
            *static_cast<uint32_t*>(a_pParam) = bValues ? pValues[0] : pSet->GetDefaultCameraValue();
            return 0;
        }
        default: return CKHook::HandleMessage(a_ui16Message, a_pParam);
    }
}

// Handles flag 0 with a real binding and passes the rest to the base class. Cell queries are bound
// as integers right in the switch, so pfnPredicate stays null for them and the later bind is
// skipped.
int CKHkPushObstacle::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || !a_pBinding) return CKHook::BindQuery(a_pBinding, a_iFlag);
    CKQueryBinding::Predicate pfnPredicate = nullptr;
    switch (a_pBinding->m_ui32QueryId) {
        case QUERY_CELL_X: BindIntQuery(a_pBinding, &ObstacleCellX); break;
        case QUERY_CELL_Z: BindIntQuery(a_pBinding, &ObstacleCellZ); break;
        case QUERY_READY: pfnPredicate = &ObstacleReady; break;
        case QUERY_LEADERS: pfnPredicate = &ObstacleHasLeaders; break;
        case QUERY_AT_REST: pfnPredicate = &ObstacleAtRest; break;
        case QUERY_HELD: pfnPredicate = &ObstacleHeld; break;
        case QUERY_HERO_0_HOLDS: pfnPredicate = &ObstacleHeldBy0; break;
        // The three hero queries have consecutive ids counted from the first, one for each of the
        // slots 0 to 2.
        case QUERY_HERO_0_HOLDS + 1: pfnPredicate = &ObstacleHeldBy1; break;
        case QUERY_HERO_0_HOLDS + 2: pfnPredicate = &ObstacleHeldBy2; break;
        default: return CKHook::BindQuery(a_pBinding, a_iFlag);
    }
    if (pfnPredicate) CKQueryBinding::Bind(a_pBinding, pfnPredicate);
    a_pBinding->m_pObject = this;
    return 0;
}

// ---------------------------------------------------------------- switching and life cycle

void CKHkPushObstacle::SetOn(bool a_bOn) {
    // Switched off, the obstacle stands at cell 0, 0; switched on, at the cell named in its
    // record.
    m_i8CellX = a_bOn ? m_i8OnCellX : int8_t{0};
    m_i8CellZ = a_bOn ? m_i8OnCellZ : int8_t{0};
    const uint8_t ui8Config = a_bOn ? m_ui8OnConfig : m_ui8OffConfig;
    // Bits 2 to 5 hold the side mask, bit 0 means dormant and bit 1 settled. A value of 0x16 gives
    // mask 0x5, which is sides 0 and 2, and asks for the settled mode.
    m_ui8SideMask = static_cast<uint8_t>((ui8Config >> 2) & 0xF);
    // Dormant wins when both bits are set, and settled without a settled node falls back to
    // active.
    if (ui8Config & 0x1)
        m_ui8Mode = MODE_DORMANT;
    else if ((ui8Config & 0x2) && m_pSettledNode)
        m_ui8Mode = MODE_SETTLED;
    else
        m_ui8Mode = MODE_ACTIVE;
    // Previous and current cell are made equal so that the jump is not taken for a step between
    // cells.
    m_i8PrevCellX = m_i8CellX;
    m_i8PrevCellZ = m_i8CellZ;
}

void CKHkPushObstacle::ResetRuntime() {
    // An assignment, not an added bit: frozen, push and grace flags are all wiped, and the next
    // Update is asked to block the footprint.
    m_ui16Flags = FLAG_PLACE_NEEDED;
    m_ui8LeaderCount = 0;
    m_i8Side = kNoSide;
    m_i8PendingSide = kNoSide;
    m_fGraceStart = 0.0f;
    m_oProbeFilter = CKCollisionFilter{m_fProbeWord, m_fHeight, 1, 0};
    m_oProbe.Reset();
}

// Dormant and settled are looks without a running state, so both leave the machine. Active is left
// to STATE_READY, which is entered here.
void CKHkPushObstacle::ApplyModeLook() {
    switch (m_ui8Mode) {
        case MODE_DORMANT:
            // A dormant obstacle rests on the first frame of its appearance: the node is shown but
            // its collision is off until it has appeared.
            PlayNodeAnimation(ANIM_APPEAR, false);
            ShowNode(m_pSettledNode, false);
            SetCollision(m_pSettledCollision, false);
            ShowNode(m_pMainNode, true);
            SetCollision(m_pMainCollision, false);
            m_oStateMachine.Leave(this, nullptr);
            break;
        case MODE_SETTLED:
            // The settled look is the last frame of the sinking, with collision moved from the
            // main node to the settled one.
            PlayNodeAnimation(ANIM_SINK, true);
            ShowNode(m_pSettledNode, true);
            SetCollision(m_pSettledCollision, true);
            ShowNode(m_pMainNode, false);
            SetCollision(m_pMainCollision, false);
            BlockSunkFootprint();
            // The sunk footprint has just been blocked, so Update must not block the standing one
            // as well.
            SetFlag(FLAG_PLACE_NEEDED, false);
            m_oStateMachine.Leave(this, nullptr);
            break;
        default: ChangeState(nullptr, STATE_READY); break;
    }
}

void CKHkPushObstacle::ResetToMode() {
    // The heroes are let go before the node jumps to its cell.
    ReleasePushers(false);
    PutNodeAt(GetCellPosition());
    if (m_ui8Mode == MODE_ACTIVE)
        ChangeState(nullptr, STATE_READY);
    else
        ApplyModeLook();
}

void CKHkPushObstacle::ResetToInitial() {
    PlaceFromState();
    m_pIcon = nullptr;
}

void CKHkPushObstacle::PlaceFromState() {
    // Done ahead of the test below, so even an inactive or refused obstacle loses its old flags
    // and sides.
    ResetRuntime();
    if ((m_ui32Flags & kInactiveBit) || m_bRefused) return;
    // Opens the footprint. The place flag set by ResetRuntime has the next Update block it again,
    // unless the settled look clears that flag.
    BlockFootprint(false);
    PutNodeAt(GetCellPosition());
    DropSlideDust();
    StopStrainEffects();
    ReleasePushers(false);
    // Leaving first means an active obstacle enters STATE_READY from no state, not from the one it
    // was in.
    m_oStateMachine.Leave(this, nullptr);
    ApplyModeLook();
    SetVolumeActive(m_pBlockerVolume, false);
}

void CKHkPushObstacle::OnActivate() {
    CKHook::OnActivate();
    if (m_bRefused) return;
    ResetRuntime();
    if (CNode* pNode = GetNode()) {
        // Both nodes take over the full local matrix, rotation included. FollowMovable later
        // renews only the follower's position.
        for (CNode* pFollow : {m_pFollowerNode, m_pPadNode})
            if (pFollow) {
                *pFollow->GetModellingMatrix() = *pNode->GetModellingMatrix();
                pFollow->MarkChanged();
            }
        pNode->UpdateWorldMatrix();
        // Taken from a freshly updated world matrix and before PutNodeAt moves the node, so that
        // OnDeactivate can put it back.
        m_vStartPosition = pNode->GetWorldMatrix()->m_Pos;
    }
    SetCollision(m_pPadCollision, false);
    PutNodeAt(GetCellPosition());
    DropSlideDust();
    StopStrainEffects();
    m_oStateMachine.Leave(this, nullptr);
    ApplyModeLook();
    if (CKSrvCollisionInterface* pCollision = GetSrvCollisionInterface()) {
        if (m_pVolume && m_pMainNode) {
            pCollision->AttachVolume(m_pVolume, m_pMainNode);
            const CVector3 centre{0.0f, 0.5f * m_fHeight, 0.0f};
            // The volume is placed half the height up, with the half diagonal as its radius so
            // that it encloses the box. Half extents of 2, 1 and 2 give 3.
            pCollision->PlaceVolume(m_pVolume, &centre, std::sqrt(Vector3LengthSquared(&m_vVolumeHalfExtents)));
        }
        if (m_pBlockerVolume && m_pMainNode) pCollision->AttachVolume(m_pBlockerVolume, m_pMainNode);
    }
    SetVolumeActive(m_pBlockerVolume, false);
}

void CKHkPushObstacle::OnDeactivate() {
    CKHook::OnDeactivate();
    if (m_bRefused) return;
    // The path cells are opened and the heroes let go before the node returns to its start;
    // otherwise the blocks would outlast the obstacle's activity.
    BlockFootprint(false);
    ReleasePushers(false);
    PutNodeAt(m_vStartPosition);
    DropSlideDust();
    StopStrainEffects();
    ShowNode(m_pSettledNode, false);
    // The main node is shown again whatever the mode was, and the next activation chooses the look
    // afresh.
    ShowNode(m_pMainNode, true);
    SetVolumeActive(m_pVolume, false);
    SetVolumeActive(m_pBlockerVolume, false);
    SetPrompt(false, -1);
}

void CKHkPushObstacle::BindSounds(void*) {
    // The range includes both ends, and sounds absent from the dictionary are passed over.
    for (uint32_t i = SOUND_APPEAR; i <= SOUND_STRAIN; ++i)
        if (CKSound* pSound = GetSound(i)) pSound->AttachTo(GetNode());
}

// ---------------------------------------------------------------- the frame

void CKHkPushObstacle::Update(CKTimer* a_pFrame) {
    // The frame runs in a fixed order: open the pushers' cells, run the state, block the
    // obstacle's own cells if asked, then locate the pushers again and block their cells.
    if (HasFlag(FLAG_FROZEN) || m_bRefused) return;
    const float fDelta = ObstacleDelta(a_pFrame);
    if (GetState() == STATE_NONE && m_pSettledAnimSet)
        if (auto* pSettled = dynamic_cast<CAnimatedNode*>(m_pSettledNode)) {
            const KitAnimation* pLoop = m_pSettledAnimSet->GetAnimation(0);
            // The loop is set only when it is not already playing; setting it each frame would
            // hold it at time 0.
            if (pLoop && pSettled->GetAnimation() != pLoop) pSettled->SetAnimation(pLoop, 0.0f);
            pSettled->AdvanceAnimationTime(fDelta);
        }
    // The cells are opened while they still match last frame's places, before the state can move
    // the pushers.
    BlockPusherCells(false);
    m_pLastReleased = nullptr;
    // Covers a hero who became leader while already holding on: a pusher is a leader although none
    // is counted. The grace starts once, since the flag itself blocks this test.
    if (HasOption(OPT_FOLLOWERS_PUSH) && m_ui8LeaderCount == 0 && !HasFlag(FLAG_LEADER_GRACE)) {
        for (CKPusher* p = m_pPushers; p; p = p->m_pNext)
            if (p->m_pHero->IsLeader()) {
                SetFlag(FLAG_LEADER_GRACE, true);
                m_fGraceStart = a_pFrame ? a_pFrame->GetAccumulated() : 0.0f;
                break;
            }
    }
    // The grace ends after more than 1.0 of accumulated time. If its cause still holds, the next
    // Update starts a new one.
    if (HasFlag(FLAG_LEADER_GRACE) && a_pFrame && a_pFrame->GetAccumulated() - m_fGraceStart > 1.0f)
        SetFlag(FLAG_LEADER_GRACE, false);
    if (GetState() != STATE_NONE) m_oStateMachine.Update(this, a_pFrame);
    // Comes after the state machine, so a state that asks for a new place is served in the same
    // frame.
    if (HasFlag(FLAG_PLACE_NEEDED)) {
        m_oCell.m_Point = GetCellPosition();
        m_oCell.m_i16Node = -1;
        if (CKSrvPathFindingInterface* pPaths = GetSrvPathFindingInterface())
            pPaths->Locate(&m_oCell.m_Point, &m_oCell.m_i16Node);
        BlockFootprint(true);
        SetFlag(FLAG_PLACE_NEEDED, false);
    }
    for (CKPusher* p = m_pPushers; p; p = p->m_pNext) {
        CMatrix handle;
        if (GetHandleMatrix(static_cast<uint8_t>(m_i8Side), p->m_ui8Handle, &handle)) p->m_oCell.m_Point = handle.m_Pos;
        // A pusher keeps -1 until he has arrived and the push is ready, so heroes still walking to
        // their handles are not given a path node.
        p->m_oCell.m_i16Node = -1;
        if (HasFlag(FLAG_PUSH_READY) && p->m_bArrived)
            if (CKSrvPathFindingInterface* pPaths = GetSrvPathFindingInterface())
                pPaths->Locate(&p->m_oCell.m_Point, &p->m_oCell.m_i16Node);
    }
    // The cells are blocked again only while a state is running.
    BlockPusherCells(GetState() != STATE_NONE);
}

// ---------------------------------------------------------------- appearance

uint8_t CKHkPushObstacle::StateAppear(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t) {
    switch (a_i32Phase) {
        case CKStateMachine::PHASE_ENTER:
            PlayNodeAnimation(ANIM_APPEAR, false);
            ShowNode(m_pSettledNode, false);
            SetCollision(m_pSettledCollision, false);
            ShowNode(m_pMainNode, true);
            SetCollision(m_pMainCollision, false);
            // Volume and collision stay off during the appearance, so the rising obstacle is not
            // yet solid.
            SetVolumeActive(m_pVolume, false);
            SetFlag(FLAG_APPEAR_FIRED, false);
            return STATE_APPEAR;
        // Recorded on leaving, so later resets that keep the mode treat the obstacle as active and
        // no longer as dormant.
        case CKStateMachine::PHASE_EXIT: m_ui8Mode = MODE_ACTIVE; return STATE_APPEAR;
        default: break;
    }
    const float fDelta = ObstacleDelta(a_pFrame);
    // Worked out before the time advances, so the event below and the returned state agree on
    // whether this is the last frame.
    const bool bEnds = NodeAnimationEndsWithin(fDelta);
    // Fires once, at the event time or at the end if that comes first: a time of 5 in an animation
    // of 2 still fires. Without an animation the duration is 0, so the first frame fires it and
    // moves on to STATE_READY.
    if (!HasFlag(FLAG_APPEAR_FIRED) && (m_fNodeAnimTime >= m_fAppearEventTime || bEnds)) {
        SetFlag(FLAG_APPEAR_FIRED, true);
        if (CKSound* pSound = GetSound(SOUND_APPEAR)) pSound->Play(0.0f);
        StartVibration();
        SignalEvent(EVENT_APPEARED);
    }
    AdvanceNodeAnimation(fDelta);
    return bEnds ? STATE_READY : STATE_APPEAR;
}

// ---------------------------------------------------------------- what the parts share

void CKHkPushObstacle::PlayNodeAnimation(uint32_t a_ui32Index, bool a_bAtEnd) {
    // The obstacle keeps its own clock beside the node's, so states can time themselves even
    // without an animated node. No animation, or a duration that is not positive, counts as length
    // 0 and ends at once.
    const KitAnimation* pAnimation = m_pAnimSet ? m_pAnimSet->GetAnimation(a_ui32Index) : nullptr;
    m_ui32NodeAnim = a_ui32Index;
    m_fNodeAnimDuration = pAnimation && pAnimation->m_fDuration > 0.0f ? pAnimation->m_fDuration : 0.0f;
    m_fNodeAnimTime = a_bAtEnd ? m_fNodeAnimDuration : 0.0f;
    if (auto* pNode = dynamic_cast<CAnimatedNode*>(GetNode()))
        if (pAnimation) pNode->SetAnimation(pAnimation, m_fNodeAnimTime);
}

// Reaching the end exactly counts: a time of 1.5 with a step of 0.5 ends a duration of 2.
bool CKHkPushObstacle::NodeAnimationEndsWithin(float a_fDelta) const {
    return m_fNodeAnimTime + a_fDelta >= m_fNodeAnimDuration;
}

bool CKHkPushObstacle::AdvanceNodeAnimation(float a_fDelta) {
    // Must be asked before the time moves and wraps, or the end of a push cycle would go
    // unnoticed.
    const bool bEnds = NodeAnimationEndsWithin(a_fDelta);
    m_fNodeAnimTime += a_fDelta;
    // Only the push loops: 1.75 plus 0.5 in a duration of 2 wraps to 0.25. The others run on past
    // their end and rely on their state to change.
    if (m_ui32NodeAnim == ANIM_PUSH && m_fNodeAnimDuration > 0.0f)
        m_fNodeAnimTime = std::fmod(m_fNodeAnimTime, m_fNodeAnimDuration);
    if (auto* pNode = dynamic_cast<CAnimatedNode*>(GetNode())) pNode->SetAnimationTime(m_fNodeAnimTime);
    return bEnds;
}

void CKHkPushObstacle::PutNodeAt(const CVector3& a_Position) {
    CNode* pNode = GetNode();
    if (!pNode) return;
    MatrixSetPos(pNode->GetModellingMatrix(), &a_Position);
    pNode->MarkChanged();
    // Brings the world matrix up to date at once, so code that reads it in this same frame sees
    // the new place.
    pNode->UpdateWorldMatrix();
}

// Writes the source's world position into the follower's local matrix, which agrees as long as the
// follower's parent adds no transform. Its rotation is left alone.
void CKHkPushObstacle::FollowMovable() {
    CNode* pSource = m_pMainNode ? m_pMainNode : GetNode();
    if (!m_pFollowerNode || !pSource) return;
    pSource->UpdateWorldMatrix();
    MatrixSetPos(m_pFollowerNode->GetModellingMatrix(), &pSource->GetWorldMatrix()->m_Pos);
    m_pFollowerNode->MarkChanged();
}

void CKHkPushObstacle::GetNodeMatrix(CMatrix* a_pOut) const {
    CNode* pNode = GetNode();
    if (pNode) {
        pNode->UpdateWorldMatrix();
        *a_pOut = *pNode->GetWorldMatrix();
        return;
    }
    *a_pOut = CMatrix{};
    // Without a node the result is an unrotated frame at the start position, so callers still get
    // usable axes.
    a_pOut->m_Right = CVector3::XAxis;
    a_pOut->m_Up = CVector3::YAxis;
    a_pOut->m_At = CVector3::ZAxis;
    a_pOut->m_Pos = m_vStartPosition;
}

// Null covers an absent dictionary or array, an index past its count and an empty entry, so
// callers test before playing.
CKSound* CKHkPushObstacle::GetSound(uint32_t a_ui32Index) const {
    return m_pSounds && m_pSounds->m_ppSounds && a_ui32Index < m_pSounds->m_ui32Count ? m_pSounds->m_ppSounds[a_ui32Index]
                                                                                      : nullptr;
}

void CKHkPushObstacle::SetCollision(CCollisionObject* a_pObject, bool a_bOn) {
    if (a_pObject) a_pObject->SetEnabled(a_bOn ? 1 : 0);
}

void CKHkPushObstacle::ShowNode(CNode* a_pNode, bool a_bShow) {
    // Hiding is done by freezing the node, hence the inverted value.
    if (a_pNode) a_pNode->SetFrozen(!a_bShow);
}

void CKHkPushObstacle::SetVolumeActive(CKObject* a_pVolume, bool a_bOn) {
    // The collision service is not fetched at all when there is no volume to switch.
    CKSrvCollisionInterface* pCollision = a_pVolume ? GetSrvCollisionInterface() : nullptr;
    if (!pCollision) return;
    if (a_bOn)
        pCollision->ResumeVolume(a_pVolume);
    else
        pCollision->SuspendVolume(a_pVolume);
}

void CKHkPushObstacle::StartVibration() {
    auto* pInput = CKInput::Get();
    if (!pInput || !m_pVibration) return;
    m_pVibration->m_pOwner = this;
    // A negative duration is raised to 0 in the data object itself, so the change stays after this
    // call.
    if (m_pVibration->m_fDuration < 0.0f) m_pVibration->m_fDuration = 0.0f;
    pInput->StartVibration(m_pVibration);
}

void CKHkPushObstacle::LaunchSpeech(int32_t a_i32Base) {
    CKGrpY6Hero* pHeroes = GetPuzzleHeroGroup();
    CKHkY6Hero* pLeader = pHeroes && pHeroes->GetLeaderCount() ? pHeroes->GetLeaders()[0] : nullptr;
    // The spoken line depends on the hero: base 3 with hero index 2 launches sequence 5. Nothing
    // is launched unless the first leader is holding this very obstacle.
    if (m_pSequences && pLeader && IsHeldHere(pLeader)) m_pSequences->Launch(a_i32Base + pLeader->GetHeroIndex());
}

// Moves x and z to the nearest cell centre, half a cell off the multiples of kCell, and keeps y.
// With a cell of 2, 2.6 gives 2 * rint(1.8) - 1 = 3. In the default rounding mode ties go to the
// even number, so the border 0 gives -1 and the border 2 gives 3.
CVector3 CKHkPushObstacle::SnapToCell(const CVector3& a_Point) {
    return CVector3{kCell * std::rint((a_Point.x + 0.5f * kCell) / kCell) - 0.5f * kCell, a_Point.y,
                    kCell * std::rint((a_Point.z + 0.5f * kCell) / kCell) - 0.5f * kCell};
}

