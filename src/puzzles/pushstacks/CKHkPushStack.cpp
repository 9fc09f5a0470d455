// The push stack as an object: its record, messages, queries, per-frame update, life
// cycle and the block's own animation.
#include "puzzles/pushstacks/CKHkPushStack.h"

#include <cmath>
#include <cstdio>

#include "collision/grounds/CCollisionObject.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"
#include "devices/input/blocks/CKInputNode.h"
#include "devices/input/blocks/CKSrvInput.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "heroes/group/CKGrpY6Hero.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/PuzzleHeroes.h"
#include "puzzles/pushstacks/CKGrpPushStack.h"
#include "puzzles/pushstacks/PathCells.h"
#include "scripting/sequences/CKSekensLauncherCpnt.h"

// Runs one pushable block from its level record to its per-frame update. Load validates the record
// into locals before changing the block, and AfterLoad builds the per-hero handle table and
// installs the state handlers. Messages, switches and resets mostly leave flags and hero pointers
// behind, which the next Update reads. Update works in three steps: resets, placement and input
// first, then the state machine, then animation, rig pose and the saved position. The first step
// can end the frame early, and then neither of the others runs. PreStateUpdate drives the block's
// own animation from the state and its phase.
K_REGISTER_CLASS(CKHkPushStack);

namespace {

constexpr const char* kPushStackRecord = "push stack";
// The input service's root blocks of players 1 and 2.
constexpr uint32_t kPushStackInputRoots[2] = {6, 7};
// A walk up the scene stops after this many parents: bad data may close a loop.
constexpr int kPushStackSceneDepth = 64;

// A null frame counts as zero elapsed time, so timers and animations stand still instead of
// reading through a null pointer.
float PushStackDelta(const CKTimer* a_pFrame) { return a_pFrame ? a_pFrame->m_afDelta[0] : 0.0f; }

// The components are read in separate statements because their order is the stream's order: x, y,
// z, the same order in which Save writes the position.
CVector3 PushStackReadVector(CKStream* a_pStream) {
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}

// The cast is unchecked. It holds for the query predicates because BindQuery stores this block as
// the object of each binding it fills.
CKHkPushStack* AsPushStack(CKObject* a_pObject) { return static_cast<CKHkPushStack*>(a_pObject); }

bool PushStackLeaderHolds(CKObject* a_pObject, uint32_t) {
    CKHkPushStack* p = AsPushStack(a_pObject);
    return p->m_pHero && p->m_pHero->IsLeader();
}
bool PushStackHeld(CKObject* a_pObject, uint32_t) { return AsPushStack(a_pObject)->m_pHero != nullptr; }
// Moving along the axis: pushed, or lifted by a group.
bool PushStackMovingAlong(CKObject* a_pObject, const CVector3& a_Axis) {
    // The whole push vector is compared with the axis, sign included, so a block pushed along +X
    // answers the positive X query and not the negative one. The state test comes first because
    // m_vPushWorld keeps its last value when the block stops; OnActivate even starts it at the X
    // axis.
    CKHkPushStack* p = AsPushStack(a_pObject);
    const uint8_t ui8State = p->GetState();
    return (ui8State == CKHkPushStack::STATE_PUSH || ui8State == CKHkPushStack::STATE_GROUP_LIFT) &&
           !VectorsDiffer(&p->m_vPushWorld, &a_Axis);
}
bool PushStackMovingPosX(CKObject* a_pObject, uint32_t) { return PushStackMovingAlong(a_pObject, CVector3::XAxis); }
bool PushStackMovingNegX(CKObject* a_pObject, uint32_t) { return PushStackMovingAlong(a_pObject, CVector3::NegXAxis); }
bool PushStackMovingPosZ(CKObject* a_pObject, uint32_t) { return PushStackMovingAlong(a_pObject, CVector3::ZAxis); }
bool PushStackMovingNegZ(CKObject* a_pObject, uint32_t) { return PushStackMovingAlong(a_pObject, CVector3::NegZAxis); }
bool PushStackHasStepBlock(CKObject* a_pObject, uint32_t) { return AsPushStack(a_pObject)->m_pStepBlock != nullptr; }

// Gives null for a missing list, a list without its array, or an index at or past the count.
// Callers therefore test only the returned pointer, and a block without sounds simply stays
// silent.
CKSound* PushStackSound(CKSoundDictionaryID* a_pList, uint32_t a_ui32Index) {
    return a_pList && a_pList->m_ppSounds && a_ui32Index < a_pList->m_ui32Count ? a_pList->m_ppSounds[a_ui32Index]
                                                                                : nullptr;
}

}  // namespace

// Until InstallHandlers runs, the state machine has no handler table, and both its current state
// and its count hold the no-state value.
CKHkPushStack::CKHkPushStack() {
    m_oGroundContact.Reset();
    m_oStateMachine.m_pHandlers = nullptr;
    m_oStateMachine.m_ui8Current = CKStateMachine::kNoState;
    m_oStateMachine.m_ui8Count = CKStateMachine::kNoState;
}

CKHkPushStack::~CKHkPushStack() {
    MemFree(m_pHandleByController);
    m_pHandleByController = nullptr;
}

// The pointer is cleared after freeing because the destructor frees the same table again. The size
// goes to zero with it, so the slot accessors refuse every index from here on.
void CKHkPushStack::Release() {
    CKHook::Release();
    MemFree(m_pHandleByController);
    m_pHandleByController = nullptr;
    m_ui32HandleTableSize = 0;
}

// ---------------------------------------------------------------- records

int CKHkPushStack::Notify(int a_iCode) {
    CKHook::Notify(a_iCode);
    // Code 4 enters the block with the saving manager. The same number is the kind for which Save
    // writes the position and the block below.
    if (a_iCode == 4)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

// Kinds other than 4 write nothing beyond the base data. The position and the reference to the
// block below must keep this order, as the kind 4 branch of Load reads three floats and then one
// reference.
int CKHkPushStack::Save(CKStream* a_pStream, int a_iKind) {
    CKHook::Save(a_pStream, a_iKind);
    if (a_iKind != 4) return 1;
    a_pStream->WriteF32(m_vSavedPosition.x);
    a_pStream->WriteF32(m_vSavedPosition.y);
    a_pStream->WriteF32(m_vSavedPosition.z);
    StreamWriteObjectRef(a_pStream, m_pBelow);
    return 1;
}

int CKHkPushStack::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 4) {
        // A saved state: read whole so that the stream stays in step; restoring blocks
        // from it is not done.
        PushStackReadVector(a_pStream);
        CKObject* pBelow = nullptr;
        StreamReadRef(a_pStream, &pBelow);
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kPushStackRecord, "saved state cut short");
        return 1;
    }
    if (a_iKind != 0) return 1;
    // CKHook::Load writes straight into this object, so its fields are copied beforehand. The
    // block's own values wait in locals until all checks have passed; a refusal therefore only has
    // to restore the base fields.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    auto refuse = [&](const char* a_szWhat) {
        kept.Restore(this);
        return RefuseRecord(a_pStream, kPushStackRecord, "%s", a_szWhat);
    };

    const uint8_t ui8StickThreshold = a_pStream->ReadU8();
    CKObject* pCameraSet = nullptr;
    StreamReadRef(a_pStream, &pCameraSet);
    float afNumbers[17];
    const char* const aszNumbers[17] = {"camera range",  "hero-near distance", "fall speed",   "fall acceleration",
                                        "wobble amplitude", "wobble rate",     "wobble damping", "push animation speed",
                                        "push acceleration", "height",         "marker height", "lift end ratio",
                                        "lift gain",     "lift animation speed", "lift decay",  "lift decay rate",
                                        "respawn delay"};
    // The record splits the seventeen numbers around the press count. Indices 0 to 12 end with the
    // lift gain, then comes one byte, then indices 13 to 16 start with the lift animation speed.
    // The name table above follows the same indices, so a new number must be added at the same
    // place in both.
    for (int i = 0; i < 13; ++i) afNumbers[i] = a_pStream->ReadF32();
    const uint8_t ui8LiftPresses = a_pStream->ReadU8();
    for (int i = 13; i < 17; ++i) afNumbers[i] = a_pStream->ReadF32();
    CKGrpPushStack* pGroup = nullptr;
    CKSoundDictionaryID* pSounds = nullptr;
    CAnimationDictionary* pAnimSet = nullptr;
    CCollisionObject* pTopGround = nullptr;
    CParticlesNodeFx *pDust = nullptr, *pLand = nullptr, *pAppear = nullptr;
    CKHkPushStack* pInitialBelow = nullptr;
    CNode* pGroundNode = nullptr;
    CKObject *pLinked = nullptr, *pSpare = nullptr;
    StreamReadRef(a_pStream, &pGroup);
    StreamReadRef(a_pStream, &pSounds);
    StreamReadRef(a_pStream, &pAnimSet);
    StreamReadRef(a_pStream, &pTopGround);
    StreamReadRef(a_pStream, &pDust);
    StreamReadRef(a_pStream, &pLand);
    StreamReadRef(a_pStream, &pAppear);
    StreamReadRef(a_pStream, &pInitialBelow);
    StreamReadRef(a_pStream, &pGroundNode);
    StreamReadRef(a_pStream, &pLinked);
    StreamReadRef(a_pStream, &pSpare);
    // Checked before the animation player and the event lists are read, so that these do not start
    // from a stream that has already failed.
    if (a_pStream->HasReadError()) return refuse("cut short, or a reference to something of another kind");
    // The player is read aside: a refusal further on must not leave it changed.
    CAnimationPlayer player;
    player.Load(a_pStream, a_iKind);
    CKEventList aEvents[EVENT_COUNT];
    for (CKEventList& list : aEvents) list.Load(a_pStream, a_iKind);
    const CVector3 respawn = PushStackReadVector(a_pStream);
    const CVector3 onPosition = PushStackReadVector(a_pStream);
    const CVector3 facing = PushStackReadVector(a_pStream);
    CKShadowCpnt* pShadowNode = nullptr;
    CKSekensLauncherCpnt* pSequences = nullptr;
    StreamReadRef(a_pStream, &pShadowNode);
    StreamReadRef(a_pStream, &pSequences);
    if (a_pStream->HasReadError())
        return refuse("cut short, a reference to something of another kind, or an event list longer than the record");
    // One infinite or NaN value would spread through the movement sums into the block's position,
    // so the record is refused and the message names the number at fault.
    for (int i = 0; i < 17; ++i)
        if (!std::isfinite(afNumbers[i])) {
            char szWhat[80];
            std::snprintf(szWhat, sizeof(szWhat), "a %s that is not a finite number", aszNumbers[i]);
            return refuse(szWhat);
        }
    if (!(afNumbers[9] > 0.0f)) return refuse("a height that is not above zero");
    // Each press fills this share of the lift: none would divide by zero.
    if (ui8LiftPresses == 0) return refuse("a lift that needs no presses");
    if (!IsFinite(respawn) || !IsFinite(onPosition) || !IsFinite(facing))
        return refuse("a placement that is not made of finite numbers");
    if (pInitialBelow == this) return refuse("a block that stands on itself");

    // From here on nothing can refuse the record any more, so the members are written only now. A
    // new check belongs above this line, or a refused record would leave the block half changed.
    m_ui8StickThreshold = ui8StickThreshold;
    m_pCameraSet = pCameraSet;
    // The first two numbers are kept as squared distances: they are compared with squared lengths
    // and no root is taken. A value of 400 here means a camera range of 20 units.
    m_fAnimRangeSq = afNumbers[0];
    m_fHeroNearSq = afNumbers[1];
    m_fFallSpeedMax = afNumbers[2];
    m_fFallAcceleration = afNumbers[3];
    m_fWobbleAmplitude = afNumbers[4];
    m_fWobbleRate = afNumbers[5];
    m_fWobbleDamping = afNumbers[6];
    m_fPushAnimSpeed = afNumbers[7];
    m_fPushAcceleration = afNumbers[8];
    m_fHeight = afNumbers[9];
    m_fMarkerHeight = afNumbers[10];
    m_fLiftEndRatio = afNumbers[11];
    m_fLiftGain = afNumbers[12];
    m_ui8LiftPresses = ui8LiftPresses;
    m_fLiftAnimSpeed = afNumbers[13];
    m_fLiftDecayMax = afNumbers[14];
    m_fLiftDecayRate = afNumbers[15];
    m_fRespawnDelay = afNumbers[16];
    m_pGroup = pGroup;
    m_pSounds = pSounds;
    m_pAnimSet = pAnimSet;
    m_pTopGround = pTopGround;
    m_pDustFx = pDust;
    m_pLandFx = pLand;
    m_pAppearFx = pAppear;
    // The initial block below is kept apart from the current one, since m_pBelow changes during
    // play. Placing the block at its respawn point copies it back.
    m_pInitialBelow = m_pBelow = pInitialBelow;
    m_pGroundNode = pGroundNode;
    m_pLinkedObject = pLinked;
    m_pSpareRef = pSpare;
    m_oAnimPlayer.Attach(player.m_pBlender);
    m_oAnimPlayer.m_ui32Mode = CAnimationCrossFade::kIdle;
    for (uint32_t i = 0; i < EVENT_COUNT; ++i) m_aEvents[i] = aEvents[i];
    // The saved position starts as the respawn point, so a first placement that uses the saved
    // position, and GetWorldPosition on a block without a node, still get a valid place.
    m_vRespawnPoint = m_vSavedPosition = respawn;
    m_vOnPosition = onPosition;
    m_vFacing = facing;
    m_pShadowNode = pShadowNode;
    m_pSequences = pSequences;
    m_bRefused = false;
    return 1;
}

// Only a level load, kind 0, sets the block up. The old handle table is freed first, so a repeated
// load does not leak it. All links to heroes and neighbours start empty, apart from m_pBelow,
// which Load has just set.
int CKHkPushStack::AfterLoad(int a_iKind) {
    CKHook::AfterLoad(a_iKind);
    if (a_iKind != 0) return 1;
    MemFree(m_pHandleByController);
    m_pHandleByController = nullptr;
    m_ui32HandleTableSize = 0;
    if (m_pGroup) {
        // A block n cells wide needs 4 * n + 2 handle entries: one cell needs 6, two cells need
        // 10. Zero cells is refused as well. A refused block keeps m_bRefused set, and Update,
        // PlaceFromState, OnActivate and OnDeactivate then return at once.
        const uint32_t n = m_pGroup->GetCellsPerSide();
        if (n == 0 || 4 * n + 2 > kHandleCount) {
            // The handle table has room for blocks of one cell: a wider block would write
            // past it. The block stays out of play.
            ReportRecordFault(kPushStackRecord, "its group's blocks are %u cells wide; only blocks of one cell are held",
                              n);
            m_bRefused = true;
            return 1;
        }
    }
    if (CKGrpY6HeroBase* pHeroes = GetHeroGroup()) {
        const uint32_t ui32Slots = pHeroes->GetHeroSlotCount();
        // One byte per hero slot tells which handle that hero has. With no slots a single byte is
        // still requested, but the recorded size stays 0. If the allocation fails the size also
        // stays 0, so reads give kNoHandle and writes report false.
        m_pHandleByController = static_cast<uint8_t*>(MemAlloc(ui32Slots ? ui32Slots : 1));
        if (m_pHandleByController) {
            m_ui32HandleTableSize = ui32Slots;
            for (uint32_t i = 0; i < ui32Slots; ++i) m_pHandleByController[i] = kNoHandle;
        }
    }
    m_ui32StateFlags |= FLAG_NOT_SWITCHED;
    m_vPlacePosition = m_vSavedPosition;
    m_pCandidate = m_pHero = m_pPartner = nullptr;
    m_pCarrier = nullptr;
    m_pHelpers[0] = m_pHelpers[1] = m_pHelperCandidates[0] = m_pHelperCandidates[1] = nullptr;
    m_pLandingOn = m_pIncoming = m_pAbove = nullptr;
    m_pGround = nullptr;
    InstallHandlers();
    // No state is current after loading. OnActivate enters the idle state, once the block comes
    // into play.
    m_oStateMachine.m_ui8Current = CKStateMachine::kNoState;
    return 1;
}

// A missing table and a slot past its end both read as kNoHandle, the same answer as a hero who
// has no handle, so callers need no separate check.
uint8_t CKHkPushStack::GetHandleForSlot(uint32_t a_ui32Slot) const {
    return m_pHandleByController && a_ui32Slot < m_ui32HandleTableSize ? m_pHandleByController[a_ui32Slot]
                                                                       : static_cast<uint8_t>(kNoHandle);
}

// Returns false and writes nothing when the slot has no entry. The handle value itself is not
// checked here.
bool CKHkPushStack::SetHandleForSlot(uint32_t a_ui32Slot, uint8_t a_ui8Handle) {
    if (!m_pHandleByController || a_ui32Slot >= m_ui32HandleTableSize) return false;
    m_pHandleByController[a_ui32Slot] = a_ui8Handle;
    return true;
}

CKGrpY6HeroBase* CKHkPushStack::GetHeroGroup() { return GetPuzzleHeroGroup(); }

void CKHkPushStack::SignalEvent(uint32_t a_ui32Event) {
    if (a_ui32Event < EVENT_COUNT) m_aEvents[a_ui32Event].Signal(this);
}

// ---------------------------------------------------------------- messages and queries

int CKHkPushStack::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case MSG_TAKE: {
            CKObject* pSender = ObjectParam(a_pParam);
            const uint8_t ui8State = GetState();
            // A block can be taken only while idle or held, and by one carrier at a time. A
            // request in another state, such as a push or a fall, is dropped without an answer,
            // since the message returns 0 either way. The carrier is stored before the state
            // changes, so the carried state's enter phase can already find it.
            if (pSender && !m_pCarrier && (ui8State == STATE_IDLE || ui8State == STATE_HOLD)) {
                m_pCarrier = pSender;
                ChangeState(nullptr, STATE_CARRIED);
            }
            return 0;
        }
        case MSG_GIVE_BACK: {
            CKObject* pSender = ObjectParam(a_pParam);
            // Only the object that took the block can give it back. The state is not changed here;
            // the block just stops having a carrier.
            if (pSender && pSender == m_pCarrier) {
                // No class answers to the platform kind that would keep the platform.
                m_pPlatform = nullptr;
                m_pCarrier = nullptr;
            }
            return 0;
        }
        case MSG_USE_BEGIN: {
            CKObject* pSender = ObjectParam(a_pParam);
            // Only the leading hero becomes the candidate, and the kind is tested before the cast.
            // The candidate does not last by itself: UpdateBeforeStates drops it as soon as the
            // hero no longer leads or the analog value falls to zero.
            if (pSender && pSender->IsKindOf(CKHkY6Hero::kClassId) && static_cast<CKHkY6Hero*>(pSender)->IsLeader())
                m_pCandidate = static_cast<CKHkY6Hero*>(pSender);
            return 0;
        }
        case MSG_USE_END: {
            CKObject* pSender = ObjectParam(a_pParam);
            if (!pSender) return 0;
            // The holder's leaving ends the whole hold and sends the block into its fall. A
            // helper's leaving only empties that helper's slot. Established helpers are searched
            // before helper candidates, and the search stops at the first match, so a hero found
            // in two slots leaves one of them per message.
            if (pSender == m_pHero) {
                ReleaseByHolder();
            } else {
                CKHkY6Hero** apSlots[4] = {&m_pHelpers[1], &m_pHelpers[0], &m_pHelperCandidates[1],
                                           &m_pHelperCandidates[0]};
                for (CKHkY6Hero** ppSlot : apSlots)
                    if (*ppSlot && *ppSlot == pSender) {
                        ReleaseHeroSlot(ppSlot);
                        break;
                    }
            }
            return 0;
        }
        case MSG_HIDE:
            if (!IsHidden()) {
                Hide();
                // A hidden block cannot stay in a hero's hands, so the holder is let go through
                // the same message a leaving hero sends. The block is then released and falls
                // exactly as in an ordinary release.
                if (m_pHero) {
                    CKObjectParam param(m_pHero);
                    HandleMessage(MSG_USE_END, &param);
                }
            }
            return 0;
        case MSG_SHOW:
            if (IsHidden()) {
                Show();
                if (m_pHero) {
                    CKObjectParam param(m_pHero);
                    HandleMessage(MSG_USE_END, &param);
                }
            }
            return 0;
        case MSG_RESET:
            // The reset is only noted. The next Update carries it out before the states run, so a
            // message arriving in the middle of a state's work does not move the block under it.
            m_ui32StateFlags |= FLAG_RESET_REQUESTED;
            return 0;
        case MSG_CAMERA_QUERY:
            if (a_pParam) AnswerCameraQuery(static_cast<uint32_t*>(a_pParam));
            return 0;
        default:
            return CKHook::HandleMessage(a_ui16Message, a_pParam);
    }
}

// Picks a camera value by what the block is doing: 0 when idle or held by a hero who does not
// lead, 1 when otherwise active, 2 in a high lift. A list too short for the index gives the
// default, so a high lift with only two values does not read past the end. Without a camera set
// the caller's value stays as it was.
void CKHkPushStack::AnswerCameraQuery(uint32_t* a_pValue) {
    auto* pSet = dynamic_cast<CKCameraValueSetInterface*>(m_pCameraSet);
    if (!pSet) return;
    const uint32_t* pValues = nullptr;
    uint32_t ui32Count = 0;
    if (!pSet->GetCameraValues(&pValues, &ui32Count) || !pValues) {
        *a_pValue = pSet->GetDefaultCameraValue();
        return;
    }
    uint32_t ui32Index = 0;
    if (GetState() != STATE_IDLE && !(m_pHero && !m_pHero->IsLeader()))
        ui32Index = (m_ui32StateFlags & FLAG_HIGH_LIFT) ? 2 : 1;
    *a_pValue = ui32Index < ui32Count ? pValues[ui32Index] : pSet->GetDefaultCameraValue();
}

// Matches a query number to a predicate and stores this block as the predicate's object. Unknown
// numbers, a null binding and a flag other than 0 go to the base class, so a new query needs both
// a predicate and a case here.
int CKHkPushStack::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || !a_pBinding) return CKHook::BindQuery(a_pBinding, a_iFlag);
    CKQueryBinding::Predicate pfnPredicate = nullptr;
    switch (a_pBinding->m_ui32QueryId) {
        case QUERY_LEADER_HOLDS: pfnPredicate = &PushStackLeaderHolds; break;
        case QUERY_HELD: pfnPredicate = &PushStackHeld; break;
        case QUERY_MOVING_POS_X: pfnPredicate = &PushStackMovingPosX; break;
        case QUERY_MOVING_NEG_X: pfnPredicate = &PushStackMovingNegX; break;
        case QUERY_MOVING_POS_Z: pfnPredicate = &PushStackMovingPosZ; break;
        case QUERY_MOVING_NEG_Z: pfnPredicate = &PushStackMovingNegZ; break;
        case QUERY_STEP_BLOCK: pfnPredicate = &PushStackHasStepBlock; break;
        default: return CKHook::BindQuery(a_pBinding, a_iFlag);
    }
    CKQueryBinding::Bind(a_pBinding, pfnPredicate);
    a_pBinding->m_pObject = this;
    return 0;
}

// Ends the hold and always leaves the block in the fall state. After a settled group lift the
// block goes one cell further along the push, onto the target platform or stone. In the other
// cases it stays where it was let go.
void CKHkPushStack::ReleaseByHolder() {
    CAnimatedNode* pRig = GetRig();
    CNode* pNode = GetNode();
    // Taken before ReleaseHero, while the rig still carries the block. Without a rig the node's
    // own world position serves.
    CVector3 position = pRig ? pRig->GetModellingMatrix()->m_Pos : GetWorldPosition();
    const bool bLifted = GetState() == STATE_GROUP_LIFT && (m_ui32StateFlags & FLAG_SETTLED);
    if (bLifted) {
        m_pPlatform = m_pTargetPlatform;
        m_pStone = m_pTargetStone;
        // The lift kind is read and its event sent before the hero is released. Kind 1 signals the
        // high lift, kind 0 the ordinary one, and any other value the third event.
        const uint32_t ui32Kind = GetLiftKind();
        SignalEvent(ui32Kind == 1 ? EVENT_LIFTED_HIGH : ui32Kind == 0 ? EVENT_LIFTED_UP : EVENT_LIFTED_OTHER);
        // The rig's position still belongs to the cell the lift started from; with a push along
        // +X, only x grows, by kCellSize. The ground search below must start from the moved point.
        Vector3AddScaledInPlace(&position, &m_vPushWorld, kCellSize);
        ReleaseHero(true);
        ClearLandingTarget();
        FindGroundBelow(&position, kDefaultStart, 0.0f, false);
        SetNodePosition(position);
        m_pGround = m_oGroundContact.HasGround() ? dynamic_cast<CKObject*>(m_oGroundContact.m_pGround) : nullptr;
    } else {
        ReleaseHero(true);
        ClearLandingTarget();
        const float fNodeHeight = GetWorldPosition().y;
        // The higher of the two heights is kept so that letting go does not lower the block at
        // once: with the rig at 1.0 and the node at 1.4, the fall starts from 1.4.
        if (fNodeHeight > position.y) position.y = fNodeHeight;
        if (pNode) SetNodePosition(position);
    }
    m_vLastPosition = position;
    if (bLifted && !m_pLandingOn && !m_pAbove && !(m_ui32StateFlags & FLAG_IN_STACK)) BlockCellAt(&m_oBlockCell, false);
    StopPushSound();
    ChangeState(nullptr, STATE_FALL);
}

// ---------------------------------------------------------------- life cycle

void CKHkPushStack::Restart(int) {
    m_ui32StateFlags |= FLAG_NOT_SWITCHED;
    m_ui32StateFlags &= ~FLAG_SWITCHED_ON;
}

// Records the switch only. The block moves to its on position when a later placement, asked for
// through FLAG_PLACE, reads these flags.
void CKHkPushStack::SetOn(bool a_bOn) {
    m_ui32StateFlags &= ~FLAG_NOT_SWITCHED;
    m_ui32StateFlags = a_bOn ? (m_ui32StateFlags | FLAG_SWITCHED_ON) : (m_ui32StateFlags & ~FLAG_SWITCHED_ON);
}

void CKHkPushStack::ResetToInitial() {
    // Both flags are needed: the first lets the placement look at the switch and the respawn
    // point, the second picks the respawn point when the switch is not on.
    m_ui32StateFlags |= FLAG_PLACE | FLAG_PLACE_AT_RESPAWN;
    m_ui32StateFlags &= ~FLAG_RESET_REQUESTED;
    InstallHandlers();
    m_pGround = nullptr;
    const float fSide = static_cast<float>(GetCellsPerSide()) * kCellSize;
    // This is the squared diagonal of the block's square footprint. A side of 2 gives 2 * 2 * 2 =
    // 8, a diagonal of about 2.83.
    m_fOfferRangeSq = 2.0f * fSide * fSide;
    m_i32HandleSide = 0;
    m_pLeaderMarker = nullptr;
    m_pGrabIcon = m_pLiftIcon = nullptr;
}

// Prepares a fresh placement and leaves the move itself to the next Update. A held block is let go
// through the holder's message. A free block that will move first gives up its path cell, returns
// to the sector's scene and cuts its link to the block below, so that no neighbour goes on
// counting on it.
void CKHkPushStack::PlaceFromState() {
    if ((m_ui32Flags & kInactiveBit) || m_bRefused) return;
    m_pCandidate = nullptr;
    m_pStepBlock = nullptr;
    m_fHiddenTime = 0.0f;
    m_fReaimTime = 0.0f;
    bool bMoved = false;
    if (CNode* pNode = GetNode()) {
        CVector3 point = pNode->GetModellingMatrix()->m_Pos;
        // The search starts half a unit above the node, so that ground level with the block's
        // origin still lies below the starting point.
        point.y += 0.5f;
        if (FindGroundBelow(&point, GetGroundTolerance(), 0.0f, false) != CKGroundContact::STATE_NO_GROUND &&
            m_oGroundContact.m_pGround && (m_oGroundContact.m_pGround->GetGroundFlags() & 0x10)) {
            m_ui32StateFlags |= FLAG_PLACE_AT_RESPAWN;
            bMoved = true;
        }
    }
    if (!(m_ui32StateFlags & FLAG_NOT_SWITCHED) &&
        ((m_ui32StateFlags & FLAG_SWITCHED_ON) || (m_ui32Flags & kRespawnStart)))
        bMoved = true;
    m_ui32StateFlags |= FLAG_PLACE;
    m_ui32StateFlags &= ~FLAG_RESET_REQUESTED;
    if (m_pHero) {
        CKObjectParam param(m_pHero);
        HandleMessage(MSG_USE_END, &param);
    } else if (bMoved) {
        SetPathBlockedAtPosition(GetWorldPosition(), false);
        AttachToSectorScene();
        ClearLandingTarget();
        if (m_pBelow) {
            // The block below may already carry another one, so its upward link is cleared only
            // when it points back here.
            if (m_pBelow->m_pAbove == this) m_pBelow->m_pAbove = nullptr;
            m_pBelow = nullptr;
        }
    }
    ParkLeaderMarker();
    m_ui32StateFlags &= ~FLAG_REFRESH_NEIGHBOURS;
    // The node is frozen already; calling Hide again makes sure the top ground's collision is off
    // too.
    if (IsHidden()) Hide();
}

// Starts play from a known condition: idle, no heroes, no target and the respawn placement
// requested. The node is not moved here; the first Update does that and spends its frame on it.
// The idle animation starts at a random time so that neighbouring blocks do not move in step.
void CKHkPushStack::OnActivate() {
    if (m_bRefused) return;
    CKHook::OnActivate();
    m_ui32StateFlags |= FLAG_PLACE_AT_RESPAWN;
    ChangeState(nullptr, STATE_IDLE);
    SetLiftKind(kNoLift);
    m_vBlockedTarget = m_vBlockedStep = CVector3{0.0f, 0.0f, 0.0f};
    if (m_pAnimSet) PlayOwnAnimation(ANIM_IDLE, false, RandomStartTime(ANIM_IDLE));
    m_ui32StateFlags |= FLAG_SETTLED;
    m_ui32StateFlags &= ~FLAG_HOLDER_ON_BLOCK;
    m_pCandidate = m_pHero = m_pPartner = nullptr;
    m_pCarrier = nullptr;
    m_pHelpers[0] = m_pHelpers[1] = m_pHelperCandidates[0] = m_pHelperCandidates[1] = nullptr;
    m_pLandingOn = m_pIncoming = nullptr;
    m_pStone = nullptr;
    m_pPlatform = nullptr;
    m_pStepBlock = nullptr;
    m_vPushLocal = m_vPushWorld = CVector3::XAxis;
    m_oGroundContact.Reset();
    if (m_ui32StateFlags & FLAG_PLACE) {
        // The switch decides which flag hides the block: kHiddenWhenOn counts for a block switched
        // on, kStartsHidden for one that is off or untouched. Without FLAG_PLACE the visibility is
        // left as it is.
        const bool bOn = (m_ui32StateFlags & FLAG_SWITCHED_ON) != 0;
        if ((bOn && (m_ui32Flags & kHiddenWhenOn)) || (!bOn && (m_ui32Flags & kStartsHidden)))
            Hide();
        else
            Show();
    }
    m_fHiddenTime = 0.0f;
    m_fReaimTime = 0.0f;
    m_oShadow.m_ui8Registered = 0;
    m_oShadow.m_fHeight = 0.0f;
    m_oShadow.m_Position = m_vSavedPosition;
    m_oShadow.m_Normal = CVector3::YAxis;
    m_vLastPosition = m_vSavedPosition;
    CKSrvInput* pInput = CKSrvInput::Get();
    for (uint32_t i = 0; i < 2; ++i) {
        m_pPlayerInput[i] = pInput ? pInput->GetRootBlock(kPushStackInputRoots[i]) : nullptr;
        // Stopped is the blocks' starting state.
        if (m_pPlayerInput[i]) m_pPlayerInput[i]->Stop();
    }
}

// Takes the block out of play. If a hero still holds it, the hero is released, the block is set
// down on the ground under it and its stack links are cut, because no further Update would finish
// the fall. After that the node is frozen and its collision switched off.
void CKHkPushStack::OnDeactivate() {
    if (m_bRefused) return;
    CKHook::OnDeactivate();
    ChangeState(nullptr, STATE_IDLE);
    if (m_pHero) {
        ReleaseHero(true);
        if (CNode* pNode = GetNode()) {
            CVector3 point = pNode->GetModellingMatrix()->m_Pos;
            FindGroundBelow(&point, kDefaultStart, 0.0f, false);
            SetNodePosition(point);
        }
        m_pGround = m_oGroundContact.HasGround() ? dynamic_cast<CKObject*>(m_oGroundContact.m_pGround) : nullptr;
        UnlinkStack(true);
    }
    RemoveShadow();
    ParkLeaderMarker();
    m_ui32StateFlags &= ~FLAG_REFRESH_NEIGHBOURS;
    if (CNode* pNode = GetNode()) pNode->SetFrozen(true);
    SetCollisionEnabled(false);
    HideGrabIcon();
    HideLiftIcon();
}

// Ties the first kAttachedSounds sounds to the block's node. Gaps in the list are skipped.
void CKHkPushStack::BindSounds(void*) {
    for (uint32_t i = 0; i < kAttachedSounds; ++i)
        if (CKSound* pSound = PushStackSound(m_pSounds, i)) pSound->AttachTo(GetNode());
}

// ---------------------------------------------------------------- the frame

void CKHkPushStack::Update(CKTimer* a_pFrame) {
    if (m_bRefused) return;
    if (!UpdateBeforeStates(a_pFrame)) return;
    m_oStateMachine.Update(this, a_pFrame);
    UpdateAfterStates(a_pFrame);
}

// Returns false when the frame is finished: after a reset, after a placement, or for a hidden idle
// block with no hidden time running. The state machine and the closing work are then skipped, so
// the states first see a newly placed block one frame later.
bool CKHkPushStack::UpdateBeforeStates(CKTimer* a_pFrame) {
    const float fDelta = PushStackDelta(a_pFrame);
    m_pStepBlock = nullptr;
    if (m_ui32StateFlags & FLAG_RESET_REQUESTED) {
        // The switch flags go together with the request, and the untouched flag is cleared too, so
        // the block counts as switched off after a reset. Its old path cells are dealt with before
        // Settle moves it, and the cell of its place is blocked afterwards.
        m_ui32StateFlags &= ~(FLAG_RESET_REQUESTED | FLAG_NOT_SWITCHED | FLAG_SWITCHED_ON);
        UpdatePathBlocking(false, false, CVector3::Zero);
        if (m_ui32Flags & kStartsHidden)
            Hide();
        else
            Show();
        Settle();
        CKPFPosition cell;
        cell.Set(&m_vPlacePosition, -1);
        BlockCellAt(&cell, true);
        return false;
    }
    // A hidden block costs nothing while it is idle. A hidden time other than zero keeps the
    // updates going, so that a wait under way can run out.
    if (GetState() == STATE_IDLE && IsHidden() && m_fHiddenTime == 0.0f) return false;

    // The shadow data is rebuilt each frame. In a group lift its height follows the rig, and while
    // the block strains or slides its normal follows the block's own up axis, so the shadow tilts
    // along.
    m_oShadow.m_fHeight = 0.0f;
    m_oShadow.m_Position = GetWorldPosition();
    m_oShadow.m_Normal = CVector3::YAxis;
    if (CAnimatedNode* pRig = GetRig()) {
        const uint8_t ui8State = GetState();
        if (ui8State == STATE_GROUP_LIFT) m_oShadow.m_Position.y = pRig->GetModellingMatrix()->m_Pos.y;
        if ((ui8State == STATE_STRAIN || ui8State == STATE_SLIDE) && GetNode()) {
            GetNode()->UpdateWorldMatrix();
            m_oShadow.m_Normal = GetNode()->GetWorldMatrix()->m_Up;
        }
    }

    if (m_ui32StateFlags & (FLAG_PLACE | FLAG_PLACE_AT_RESPAWN)) {
        // The saved position is the fallback. With FLAG_PLACE, a block switched on goes to its on
        // position with nothing below; otherwise the respawn point and its initial block below are
        // used if asked for. Settle must run after this choice, since both the place and m_pBelow
        // are set here.
        m_vPlacePosition = m_vSavedPosition;
        if (m_ui32StateFlags & FLAG_PLACE) {
            if (!(m_ui32StateFlags & FLAG_NOT_SWITCHED) && (m_ui32StateFlags & FLAG_SWITCHED_ON)) {
                m_vPlacePosition = m_vOnPosition;
                m_pBelow = nullptr;
            } else if ((m_ui32StateFlags & FLAG_PLACE_AT_RESPAWN) || (m_ui32Flags & kRespawnStart)) {
                m_vPlacePosition = m_vRespawnPoint;
                m_pBelow = m_pInitialBelow;
            }
        }
        Settle();
        m_ui32StateFlags &= ~(FLAG_PLACE | FLAG_PLACE_AT_RESPAWN);
        if (CNode* pNode = GetNode()) m_oShadow.m_Position = pNode->GetModellingMatrix()->m_Pos;
        return false;
    }

    // Only a block with no other block below it casts a shadow. UpdateAfterStates takes the shadow
    // away again once the block stands on another.
    if (m_pShadowNode && !m_oShadow.m_ui8Registered && !m_pBelow) RegisterShadow();

    if (!m_pHero || !m_pHero->IsLeader()) {
        m_fHoldTime = 0.0f;
    } else {
        if (m_fHoldTime < kHoldTimeFull) m_fHoldTime = std::fmin(m_fHoldTime + fDelta, kHoldTimeFull);
        // Once it has started, the release time goes on counting even if the request lapses.
        // IsReleaseDue still wants the request to be present, so a lapsed one does not release the
        // block by itself.
        if (m_fReleaseTime > 0.0f || IsReleaseRequested()) m_fReleaseTime += fDelta;
    }
    SamplePad();
    if (m_pCandidate && !(m_pCandidate->IsLeader() && m_pCandidate->GetAnalogValue() > 0.0f)) m_pCandidate = nullptr;
    return true;
}

// Order matters here: the rig is posed before positions are read, so the last and saved positions
// include this frame's movement of a held block. Helper candidates last a single frame and must be
// offered again in the next one.
void CKHkPushStack::UpdateAfterStates(CKTimer* a_pFrame) {
    if (m_pAnimSet) m_oAnimPlayer.Update(PushStackDelta(a_pFrame));
    // The held block hangs on its rig's bones, which are posed here as well as when drawn:
    // the move goes on, and the block stays where the rig carries it, out of sight too.
    if (m_pHero)
        if (CAnimatedNode* pRig = GetRig()) pRig->PoseNow();
    m_vLastPosition = GetWorldPosition();
    ReleaseHeroSlot(&m_pHelperCandidates[1]);
    ReleaseHeroSlot(&m_pHelperCandidates[0]);
    m_pHelperCandidates[0] = m_pHelperCandidates[1] = nullptr;
    if (m_pShadowNode && m_oShadow.m_ui8Registered && m_pBelow) RemoveShadow();
    if (m_pHero) {
        CVector3 direction;
        GetHandleDirection(&direction);
        m_pHero->SetFacingDirection(direction);
    }
    m_vSavedPosition = GetWorldPosition();
}

void CKHkPushStack::RegisterShadow() {
    CKSrvShadow* pShadows = CKSrvShadow::Get();
    if (pShadows && m_pShadowNode && GetNode()) pShadows->AddCaster(m_pShadowNode, GetNode(), &m_oShadow);
}

// Without the shadow service nobody else would clear the registration, so the mark is cleared
// here; the shadow could otherwise not be registered again.
void CKHkPushStack::RemoveShadow() {
    if (!m_oShadow.m_ui8Registered) return;
    if (CKSrvShadow* pShadows = CKSrvShadow::Get())
        pShadows->RemoveCaster(&m_oShadow, m_pShadowNode);
    else
        m_oShadow.m_ui8Registered = 0;
}

// ---------------------------------------------------------------- small operations

CVector3 CKHkPushStack::GetWorldPosition() const {
    CNode* pNode = GetNode();
    if (!pNode) return m_vSavedPosition;
    pNode->UpdateWorldMatrix();
    return pNode->GetWorldMatrix()->m_Pos;
}

// Writes the node's local position, unlike GetWorldPosition, which reads the world one. The node
// must be marked as changed, or its world matrix would not follow.
void CKHkPushStack::SetNodePosition(const CVector3& a_Position) {
    CNode* pNode = GetNode();
    if (!pNode) return;
    MatrixSetPos(pNode->GetModellingMatrix(), &a_Position);
    pNode->MarkChanged();
}

void CKHkPushStack::ParkLeaderMarker() {
    if (!m_pLeaderMarker) return;
    MatrixSetPos(m_pLeaderMarker->GetModellingMatrix(), &CVector3::Zero);
    m_pLeaderMarker->MarkChanged();
    m_pLeaderMarker = nullptr;
}

// The link runs both ways. The other block's side is cleared only if it still names this block, as
// another one may have become its incoming block since.
void CKHkPushStack::ClearLandingTarget() {
    if (m_pLandingOn && m_pLandingOn->m_pIncoming == this) m_pLandingOn->m_pIncoming = nullptr;
    m_pLandingOn = nullptr;
}

CAnimatedNode* CKHkPushStack::GetAnimatedNode() {
    CNode* pNode = GetNode();
    return pNode && pNode->IsKindOf(CAnimatedNode::kClassId) ? static_cast<CAnimatedNode*>(pNode) : nullptr;
}

float CKHkPushStack::GetHeroHoldOffset(CKHkY6Hero* a_pHero) {
    return a_pHero && m_pGroup ? m_pGroup->GetHoldOffset(a_pHero->GetHeroIndex()) : 0.0f;
}

// A held block hangs under a rig, so its direct parent is not the scene. Without a common scene
// the walk goes up to the topmost ancestor. A node without a parent gives null, which
// AttachToSectorScene accepts.
CKObject* CKHkPushStack::SceneOffTheRig(CNode* a_pNode) {
    if (CKObject* pScene = CKYellowPages::GetCommonSectorScene()) return pScene;
    CSGBranch* pRoot = a_pNode ? a_pNode->m_pParent : nullptr;
    for (int i = 0; pRoot && pRoot->m_pParent && i < kPushStackSceneDepth; ++i) pRoot = pRoot->m_pParent;
    return pRoot;
}

void CKHkPushStack::AttachToSectorScene() {
    CNode* pNode = GetNode();
    if (!pNode) return;
    CKObject* pScene = nullptr;
    if (CKLevel* pLevel = CKYellowPages::GetLevel(); pLevel && m_i32ActivationId != 0)
        if (CKSector* pSector = pLevel->GetSector(m_i32ActivationId)) pScene = pSector->m_pSceneRoot;
    // A block outside the sectors hangs in the common scene.
    if (!pScene) pScene = SceneOffTheRig(pNode);
    // Nothing is done when the block already hangs in the right scene. The kind is tested before
    // the cast because the scene is known only as a general object. The move keeps the world
    // placement, so the block does not jump when it changes parents.
    if (!pScene || !pScene->IsKindOf(CSGBranch::kClassId) || pNode->m_pParent == pScene) return;
    static_cast<CSGBranch*>(pScene)->AddChildKeepWorld(pNode);
}

// False also when there is no animation set or no current channel, so PreStateUpdate then goes on
// to the camera distance test.
bool CKHkPushStack::IsOffIdleAnimation() {
    CKAnmKeyFrameController* pChannel = CurrentChannel();
    if (!m_pAnimSet || !pChannel) return false;
    return pChannel->m_pAnimation != m_pAnimSet->GetAnimation(ANIM_IDLE);
}

bool CKHkPushStack::IsHidden() {
    CNode* pNode = GetNode();
    return pNode && pNode->IsFrozen();
}

void CKHkPushStack::Hide() {
    if (CNode* pNode = GetNode()) pNode->SetFrozen(true);
    SetCollisionEnabled(false);
}

void CKHkPushStack::Show() {
    if (CNode* pNode = GetNode()) pNode->SetFrozen(false);
    SetCollisionEnabled(true);
}

void CKHkPushStack::SetCollisionEnabled(bool a_bEnabled) {
    if (m_pTopGround) m_pTopGround->SetEnabled(a_bEnabled ? 1 : 0);
}

void CKHkPushStack::StopPushSound() {
    if (CKSound* pSound = PushStackSound(m_pSounds, kSoundPush)) pSound->Stop(false);
}

// There are two ways to ask for release: with kTriggerRelease the trigger must be back at exactly
// zero, otherwise a toggle flag decides.
bool CKHkPushStack::IsReleaseRequested() const {
    return (m_ui32Flags & kTriggerRelease) ? m_fTrigger == 0.0f : (m_ui32StateFlags & FLAG_RELEASE_TOGGLE) != 0;
}

// All three must hold: the block has been held long enough, release is asked for now, and the
// request has run for kReleaseDelay. A short slip of the trigger therefore does not drop the
// block.
bool CKHkPushStack::IsReleaseDue() {
    return IsHeldLongEnough() && IsReleaseRequested() && m_fReleaseTime >= kReleaseDelay;
}

void CKHkPushStack::PlayLandSound() {
    if (CKSound* pSound = PushStackSound(m_pSounds, kSoundLand)) pSound->Play(0.0f);
}

// ---------------------------------------------------------------- the block's animation

CKAnmKeyFrameController* CKHkPushStack::CurrentChannel() const {
    return CAnimationPlayer::AsKeyFrame(m_oAnimPlayer.GetCurrentSource());
}

bool CKHkPushStack::IsPlayingOwnAnimation(uint32_t a_ui32Index) const {
    CKAnmKeyFrameController* pChannel = CurrentChannel();
    const KitAnimation* pAnimation = m_pAnimSet ? m_pAnimSet->GetAnimation(a_ui32Index) : nullptr;
    return pChannel && pAnimation && pChannel->m_pAnimation == pAnimation;
}

float CKHkPushStack::AnimationDuration(const CAnimationDictionary* a_pSet, uint32_t a_ui32Index) {
    const KitAnimation* pAnimation = a_pSet ? a_pSet->GetAnimation(a_ui32Index) : nullptr;
    return pAnimation ? pAnimation->m_fDuration : 0.0f;
}

// Scales a random draw to the animation's length: a draw of 16383 with a length of 2.0 seconds
// gives about 1.0. A missing set or animation has length 0 and starts at 0.
float CKHkPushStack::RandomStartTime(const CAnimationDictionary* a_pSet, uint32_t a_ui32Index) {
    return static_cast<float>(RandInt()) / 32767.0f * AnimationDuration(a_pSet, a_ui32Index);
}

float CKHkPushStack::RandomStartTime(uint32_t a_ui32Index) const { return RandomStartTime(m_pAnimSet, a_ui32Index); }

void CKHkPushStack::PlayOwnAnimation(uint32_t a_ui32Index, bool a_bFade, float a_fStartTime) {
    if (!m_pAnimSet) return;
    // A fade blends from the frozen current pose over kFadeTime; without one the new animation
    // takes over at once.
    m_oAnimPlayer.Play(m_pAnimSet->GetAnimation(a_ui32Index),
                       a_bFade ? CAnimationCrossFade::kFromFrozen : CAnimationCrossFade::kIdle, a_bFade ? kFadeTime : 0.0f,
                       a_fStartTime);
}

// Runs with each state's phases and moves the current animation on by hand. A block that is idle
// and shows its idle animation advances only when the camera is within range, which saves work on
// distant ones; any other state or animation advances at any distance. During a push, time is
// scaled: at a push speed of 1.5, a frame of 0.02 adds 0.03.
void CKHkPushStack::PreStateUpdate(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8State) {
    if (!m_pAnimSet) return;
    if (a_i32Phase == CKStateMachine::PHASE_UPDATE) {
        bool bAdvance = a_ui8State != STATE_IDLE || IsOffIdleAnimation();
        if (!bAdvance)
            if (CKSrvCameraInterface* pCamera = GetSrvCameraInterface())
                if (const CVector3* pEye = pCamera->GetCameraPosition()) {
                    const CVector3 position = GetWorldPosition();
                    CVector3 d;
                    Vector3Subtract(&d, pEye, &position);
                    bAdvance = Vector3LengthSquared(&d) <= m_fAnimRangeSq;
                }
        if (bAdvance)
            if (CKAnmKeyFrameController* pChannel = CurrentChannel())
                pChannel->m_fTime += (a_ui8State == STATE_PUSH ? m_fPushAnimSpeed : 1.0f) * PushStackDelta(a_pFrame);
    }
    switch (a_ui8State) {
        case STATE_IDLE: AnimateIdle(a_pFrame, a_i32Phase); break;
        case STATE_HOLD: AnimateHold(a_pFrame, a_i32Phase); break;
        case STATE_CARRIED:
            if (a_i32Phase == CKStateMachine::PHASE_ENTER) PlayOwnAnimation(ANIM_HERO_NEAR, true, 0.0f);
            break;
        case STATE_WOBBLE:
            if (a_i32Phase == CKStateMachine::PHASE_ENTER) PlayOwnAnimation(ANIM_RIDER, true, 0.0f);
            break;
        default: break;
    }
}

void CKHkPushStack::AnimateIdle(CKTimer* a_pFrame, int32_t a_i32Phase) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) {
        PlayOwnAnimation(ANIM_IDLE, true, RandomStartTime(ANIM_IDLE));
        return;
    }
    if (a_i32Phase != CKStateMachine::PHASE_UPDATE) return;
    // This call comes first because it may start the rider animation or end it. While that
    // animation plays, the choice below is skipped so that it is not cut off.
    const float fDistanceSq = UpdateHeroesOnTop(a_pFrame, ANIM_HERO_NEAR);
    if (IsPlayingOwnAnimation(ANIM_RIDER)) return;
    // Distances are squared: with a limit of 9, a hero 2 units away (4) brings the hero-near
    // animation, one 4 units away (16) the idle one. A block with another on top stays idle. The
    // animation is started only when it differs from the current one, or it would restart every
    // frame.
    const uint32_t ui32Wanted = fDistanceSq > m_fHeroNearSq || m_pAbove ? ANIM_IDLE : ANIM_HERO_NEAR;
    if (!IsPlayingOwnAnimation(ui32Wanted)) PlayOwnAnimation(ui32Wanted, true, RandomStartTime(ui32Wanted));
}

void CKHkPushStack::AnimateHold(CKTimer*, int32_t a_i32Phase) {
    if (a_i32Phase == CKStateMachine::PHASE_ENTER) PlayOwnAnimation(ANIM_IDLE, true, RandomStartTime(ANIM_IDLE));
}

// Returns the squared distance to the nearest hero, or -1 when there is none. On the way it ends a
// rider animation that is about to run out, and starts one, with the landing sound, when a hero
// steps onto a block that was free.
float CKHkPushStack::UpdateHeroesOnTop(CKTimer* a_pFrame, uint8_t a_ui8Index) {
    if (IsPlayingOwnAnimation(ANIM_RIDER) && AnimChannelReachesEnd(CurrentChannel(), PushStackDelta(a_pFrame)))
        PlayOwnAnimation(a_ui8Index, true, RandomStartTime(a_ui8Index));
    CKGrpY6HeroBase* pHeroes = GetHeroGroup();
    if (!pHeroes) return -1.0f;
    const CKGroundObject* pTop = GetTopGroundObject();
    const CVector3 position = GetWorldPosition();
    float fNearest = -1.0f;
    bool bAny = false;
    for (int32_t i = static_cast<int32_t>(pHeroes->GetHeroSlotCount()) - 1; i >= 0; --i) {
        CKHkY6Hero* pHero = pHeroes->GetHero(i);
        if (!pHero) continue;
        // A hero counts as a rider only when standing on this block's own top ground; being close
        // above it is not enough.
        if (pTop && pHero->GetGroundInfoIfStanding() == pTop) {
            if (WasFreeOfRider() && !IsPlayingOwnAnimation(ANIM_RIDER)) {
                PlayLandSound();
                PlayOwnAnimation(ANIM_RIDER, true, 0.0f);
            }
            m_ui32StateFlags |= FLAG_RIDER;
        } else {
            m_ui32StateFlags &= ~FLAG_RIDER;
        }
        CVector3 d;
        Vector3Subtract(&d, pHero->GetPosition(), &position);
        const float fDistanceSq = Vector3LengthSquared(&d);
        // The first hero found is taken unconditionally: the starting value of -1 is below every
        // squared distance and would otherwise never be replaced.
        if (!bAny || fDistanceSq < fNearest) fNearest = fDistanceSq;
        bAny = true;
    }
    return bAny ? fNearest : -1.0f;
}

const CKGroundObject* CKHkPushStack::GetTopGroundObject() const {
    // A checked cast, since the top ground is held as a collision object and heroes report the
    // ground they stand on as a ground object. Null means no hero can be matched as a rider.
    return m_pTopGround ? dynamic_cast<const CKGroundObject*>(m_pTopGround) : nullptr;
}
