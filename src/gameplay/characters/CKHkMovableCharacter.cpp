// The movable character's record, life cycle, messages and what it does every frame
// around its movement; the states and the movement are in CKHkMovableCharacterStates.cpp.
#include "gameplay/characters/CKHkMovableCharacter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/CKHook.h"
#include "gameplay/characters/CKPathStepCpnt.h"
#include "gameplay/bonus/CKSrvBonusBase.h"
#include "gameplay/NodeLooks.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/interfaces/CKSekensLauncherInterface.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"

K_REGISTER_CLASS(CKHkMovableCharacter);

namespace {

// The classes the record names by reference, as full identifiers of the levels' tables.
constexpr uint32_t kFlaggedPathClassId = 12 + 64 * 23;
// The class number sits above the low six bits: 11 + 64 * 13 = 843.
constexpr uint32_t kBoundingVolumeClassId = 11 + 64 * 13;
constexpr float kThreeEighthsTurn = 2.3561945f;
constexpr float kFullTurn = 6.2831855f;

CVector3 ReadVector(CKStream* a_pStream) {
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}


// Answers the visibility query bound in BindQuery; a character without a node counts as visible.
bool CharacterVisible(CKObject* a_pObject, uint32_t) { return !static_cast<CKHkMovableCharacter*>(a_pObject)->m_pNode ||
                                                    !static_cast<CKHkMovableCharacter*>(a_pObject)->m_pNode->IsFrozen(); }

uint16_t RendererFrame() {
    CRenderer* pRenderer = CRenderer::GetInstance();
    return pRenderer ? pRenderer->GetFrameNumber() : 1;
}

}  // namespace

CKHkMovableCharacter::~CKHkMovableCharacter() {
    // The follower and the node list's storage are owned here; the objects the list points to are
    // not freed.
    FreeFollower();
    FreeArrayStorage(m_WatchedNodes);
}

void CKHkMovableCharacter::FreeFollower() {
    srv_pathfinding::DestroyFollower(m_pFollower);
    m_pFollower = nullptr;
}

void CKHkMovableCharacter::Release() {
    m_pShadowNode = nullptr;
    FreeFollower();
}

int CKHkMovableCharacter::Notify(int a_iCode) { return CKHook::NotifyNode(this, a_iCode); }

// Counts a chain whose link is the first pointer of each node. The chain must end in null, as a
// ring would never let the loop finish.
uint32_t CKHkMovableCharacter::CountLinkedNodes(const void* a_pHead) {
    uint32_t ui32Count = 0;
    for (const void* p = a_pHead; p; p = *static_cast<const void* const*>(p)) ++ui32Count;
    return ui32Count;
}

// ---------------------------------------------------------------- record

int CKHkMovableCharacter::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Taken before the hook part is read, since that part writes straight into this object. A
    // later refusal puts these fields back.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    CKArray<CKObject*> watched;
    CKPathFollowerInterface* pFollower = nullptr;
    // The common way out for a bad record: the hook fields return to their old values and the
    // temporary list is freed. The remaining members have not been touched yet, because everything
    // is read into locals first.
    auto refuse = [&](const char* a_szWhat) {
        kept.Restore(this);
        FreeArrayStorage(watched);
        srv_pathfinding::DestroyFollower(pFollower);
        return RefuseRecord(a_pStream, "movable character", "%s", a_szWhat);
    };

    const uint8_t ui8Kind = a_pStream->ReadU8();
    const uint32_t ui32Behaviour = a_pStream->ReadU32();
    const CVector3 ref1 = ReadVector(a_pStream);
    const CVector3 ref2 = ReadVector(a_pStream);
    const CVector3 start = ReadVector(a_pStream);
    float afValues[V_COUNT];
    for (float& f : afValues) f = a_pStream->ReadF32();
    float afRates[4];
    for (float& f : afRates) f = a_pStream->ReadF32();
    const float fSpeech = a_pStream->ReadF32();
    const float fPrompt = a_pStream->ReadF32();
    CKObject* pAnimations = StreamReadResolvedRef(a_pStream);
    CKObject* pSounds = StreamReadResolvedRef(a_pStream);
    CKObject* pVolume = StreamReadResolvedRef(a_pStream);
    CKObject* pShadowNode = StreamReadResolvedRef(a_pStream);
    const CVector3 corner1 = ReadVector(a_pStream);
    const CVector3 corner2 = ReadVector(a_pStream);
    const uint16_t ui16Watched = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return refuse("short read");
    if (!a_pStream->CheckCount(ui16Watched, 4)) return refuse("more watched nodes than the record holds");
    // Asks for at least one slot, so that an empty list is not taken for a failed allocation.
    if (!watched.Reserve(ui16Watched ? ui16Watched : 1)) return refuse("no memory for the watched nodes");
    for (uint16_t i = 0; i < ui16Watched; ++i) {
        CKObject* p = StreamReadResolvedRef(a_pStream);
        if (a_pStream->HasReadError()) return refuse("short read");
        // Without a resolver the references cannot become objects, so the kind is checked only
        // when there is one.
        if (a_pStream->GetReferenceResolver() && (!p || !p->IsKindOf(CNode::kClassId)))
            return refuse("a watched node that is not a scene node");
        watched.Append(p);
    }
    CKObject* pPath = StreamReadResolvedRef(a_pStream);
    CKObject* pSteps = StreamReadResolvedRef(a_pStream);
    CKObject* pSpeech = StreamReadResolvedRef(a_pStream);
    CKEventList animationEnded, walkCycle, killed;
    animationEnded.Load(a_pStream, 0);
    walkCycle.Load(a_pStream, 0);
    killed.Load(a_pStream, 0);
    CKPathFollowRecord follow;
    follow.m_fTolerance = a_pStream->ReadF32();
    follow.m_ui32MoverFlags = a_pStream->ReadU32();
    follow.m_fSize = a_pStream->ReadF32();
    follow.m_fHeightTolerance = a_pStream->ReadF32();
    follow.m_fMaxClimb = a_pStream->ReadF32();
    follow.m_ui32Flags = a_pStream->ReadU32();
    CKObject* pExplosion = StreamReadResolvedRef(a_pStream);
    CKObject* pBonus = StreamReadResolvedRef(a_pStream);
    CKObject* pPrompt = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError()) return refuse("short read, or an event list longer than the record");

    // The finite checks come before the range checks because a NaN makes every comparison false
    // and would slip through tests such as speed < 0.
    for (int i = 0; i < V_COUNT; ++i)
        if (!std::isfinite(afValues[i])) {
            char szWhat[80];
            std::snprintf(szWhat, sizeof(szWhat), "parameter %d is not a finite number", i);
            return refuse(szWhat);
        }
    for (float f : afRates)
        if (!std::isfinite(f)) return refuse("an animation rate that is not a finite number");
    if (!std::isfinite(fSpeech) || !std::isfinite(fPrompt)) return refuse("a trigger distance that is not finite");
    if (!IsFinite(ref1) || !IsFinite(ref2) || !IsFinite(start) || !IsFinite(corner1) || !IsFinite(corner2))
        return refuse("a point that is not finite");
    if (afValues[V_WALK_SPEED] < 0.0f || afValues[V_RUN_SPEED] < 0.0f)
        return refuse("a negative walk or run speed");
    if (afValues[V_MIN_WANDER] > afValues[V_MAX_WANDER]) return refuse("minimum wander distance above the maximum");
    if (afValues[V_MIN_IDLE] > afValues[V_MAX_IDLE]) return refuse("minimum idle time above the maximum");
    // The area margin divides by the turn speed and the speed approaches need a rate.
    if (ui8Kind <= 1 && afValues[V_WALK_SPEED] != 0.0f && afValues[V_TURN_SPEED] <= 0.0f)
        return refuse("an area walker with no turn speed");
    // InsideCorners and the wander area take the first corner as the minimum on x and z. Swapped
    // corners would describe an area that contains no point.
    if (ui8Kind <= 1 && (corner1.x > corner2.x || corner1.z > corner2.z))
        return refuse("the first area corner is not the smaller one");
    // The references tested from here on may be null, but one that names an object must name the
    // right kind: several are later used through a static_cast that checks nothing.
    if (pPath && !pPath->IsKindOf(kFlaggedPathClassId)) return refuse("a path reference that is not a flagged path");
    if (pSteps && !pSteps->IsKindOf(CKPathStepCpnt::kClassId))
        return refuse("a path step reference that is not a path step component");
    if (pVolume && !pVolume->IsKindOf(kBoundingVolumeClassId))
        return refuse("a collision volume reference that is not a bounding volume");
    if (pShadowNode && !pShadowNode->IsKindOf(CKShadowCpnt::kClassId))
        return refuse("a shadow node reference that is not a shadow component");
    if (pBonus && !pBonus->IsKindOf(CKBonusData::kClassId)) return refuse("a bonus reference that is not bonus data");
    if (pSounds && !pSounds->IsKindOf(CKSoundDictionaryID::kClassId)) return refuse("a sound list that is not one");
    if (pAnimations && !pAnimations->IsKindOf(CAnimationDictionary::kClassId))
        return refuse("an animation list that is not one");

    // Created after the last check. A null result is accepted, and the code here that uses the
    // follower tests for it.
    pFollower = srv_pathfinding::CreateFollower();

    // From here on nothing can be refused, so the old follower and node list can go and the
    // members take the new values together.
    FreeFollower();
    FreeArrayStorage(m_WatchedNodes);
    // Hands the storage of the local list over to the member, so the local one must not be freed
    // afterwards.
    MoveArrayStorage(m_WatchedNodes, watched);
    m_ui8MovementKind = ui8Kind;
    m_ui32Behaviour = ui32Behaviour;
    m_RefPoint1 = ref1;
    m_RefPoint2 = ref2;
    m_StartPosition = start;
    for (int i = 0; i < V_COUNT; ++i) m_afValues[i] = afValues[i];
    for (int i = 0; i < 4; ++i) m_afAnimRates[i] = afRates[i];
    m_fSpeechDistance = fSpeech;
    m_fPromptDistance = fPrompt;
    m_pAnimationList = pAnimations;
    m_pSoundList = pSounds;
    m_pVolume = pVolume;
    m_pShadowNode = pShadowNode;
    m_Corner1 = corner1;
    m_Corner2 = corner2;
    m_pPath = pPath;
    m_pPathSteps = static_cast<CKPathStepCpnt*>(pSteps);
    m_pSpeechLauncher = pSpeech;
    m_AnimationEndedEvents = animationEnded;
    m_WalkCycleEvents = walkCycle;
    m_KilledEvents = killed;
    m_FollowRecord = follow;
    m_pFollower = pFollower;
    m_pExplosionData = pExplosion;
    m_pBonusData = static_cast<CKBonusData*>(pBonus);
    m_pPromptData = pPrompt;
    return 1;
}

int CKHkMovableCharacter::AfterLoad(int a_iKind) {
    CKEntity::AfterLoad(a_iKind);
    // The record holds only settings; Reset derives the position, motion and state from them.
    if (a_iKind == 0) Reset(false);
    return 1;
}

// ---------------------------------------------------------------- phases

void CKHkMovableCharacter::Restart(int) { m_bDisabled = false; }

int CKHkMovableCharacter::OnCommand(void* a_pCommand) {
    const auto* pCommand = static_cast<const CKHook::Command*>(a_pCommand);
    // A null command counts as value 0 and enables the character again.
    m_bDisabled = pCommand && pCommand->m_i32Value != 0;
    return 1;
}

int CKHkMovableCharacter::BindQuery(CKQueryBinding* a_pBinding, int a_iKind) {
    if (a_iKind != 0 || !a_pBinding || a_pBinding->m_ui32QueryId != kVisibilityQuery) return 1;
    // Returns 0 once the query is bound. The 1 above means that the binding was not for this
    // character's visibility.
    CKQueryBinding::Bind(a_pBinding, &CharacterVisible);
    a_pBinding->m_pObject = this;
    return 0;
}

void CKHkMovableCharacter::ResetToInitial() {
    m_ui32Run &= ~kDying;
    // The handlers are indexed by state number, so their order must follow the STATE_ values. The
    // lambdas capture nothing, which lets them become plain function pointers; the character comes
    // in through the first argument.
    static const CKStateMachine::Handler s_aHandlers[STATE_COUNT] = {
        [](void* p, CKTimer*, int32_t a_i32Phase, uint8_t) {
            return static_cast<CKHkMovableCharacter*>(p)->StateWander(a_i32Phase);
        },
        [](void* p, CKTimer*, int32_t a_i32Phase, uint8_t) {
            return static_cast<CKHkMovableCharacter*>(p)->StatePathWalk(a_i32Phase);
        },
        [](void* p, CKTimer*, int32_t a_i32Phase, uint8_t) {
            return static_cast<CKHkMovableCharacter*>(p)->StateFly(a_i32Phase);
        },
        [](void* p, CKTimer*, int32_t a_i32Phase, uint8_t) {
            return static_cast<CKHkMovableCharacter*>(p)->StateIdle(a_i32Phase);
        },
        [](void* p, CKTimer*, int32_t a_i32Phase, uint8_t) {
            return static_cast<CKHkMovableCharacter*>(p)->StateFlee(a_i32Phase);
        },
        [](void* p, CKTimer*, int32_t a_i32Phase, uint8_t) {
            return static_cast<CKHkMovableCharacter*>(p)->StateReact(a_i32Phase);
        },
        [](void* p, CKTimer*, int32_t a_i32Phase, uint8_t) {
            return static_cast<CKHkMovableCharacter*>(p)->StateFollowLeader(a_i32Phase);
        },
    };
    // The table is static and shared by all characters, so an equal pointer means this machine
    // already has it.
    if (m_StateMachine.m_pHandlers != s_aHandlers) m_StateMachine.Install(s_aHandlers, STATE_COUNT);
}

void CKHkMovableCharacter::ArmBonus() {
    // Armed means a kill will owe a bonus; pending means one is owed and not yet dropped. Arming
    // therefore also cancels a bonus left over from an earlier life.
    m_ui32Run = (m_ui32Run & ~kBonusPending) | kBonusArmed;
}

void CKHkMovableCharacter::OnActivate() {
    if (m_bDisabled) {
        SetHidden(true);
    } else {
        SetHidden(false);
        Reset(false);
        // Must follow Reset, which clears all the run flags through ResetMotion.
        m_ui32Run = (m_ui32Run & ~kShadowOn) | ((m_ui32Behaviour & (1u << 6)) ? kShadowOn : 0u);
        // UpdateShadowFade writes its result into the component's colour, so the full alpha is
        // kept here as the value fades are measured against. OnDeactivate puts it back.
        if (m_pShadowNode) m_ui8ShadowAlpha = static_cast<CKShadowCpnt*>(m_pShadowNode)->m_Color.a;
        // The caster must leave the shadow service before it is overwritten, or the registered
        // mark would be lost while the service still held it.
        RemoveShadow();
        m_Shadow = CKShadowCaster();
        m_Shadow.m_Position = GetPosition();
        m_Shadow.m_Normal = {0.0f, 1.0f, 0.0f};
        m_ui32Run &= ~kHideWhenNotDrawn;
    }
    ArmBonus();
    m_pPromptNode = nullptr;
    m_i32PromptHero = -1;
}

// Brings the character in line with a restored state. A disabled one is hidden with its volume
// suspended, an enabled one is reset without attaching the volume again. ArmBonus has to come
// after Reset, which clears the run flags.
void CKHkMovableCharacter::PlaceFromState() {
    if (m_ui32Flags & kInactiveBit) return;
    if (m_bDisabled) {
        srv_collision::SuspendVolume(m_pVolume);
        m_ui32Run |= kDying;
        SetHidden(true);
    } else {
        Reset(true);
        m_ui32Run = (m_ui32Run & ~kShadowOn) | ((m_ui32Behaviour & (1u << 6)) ? kShadowOn : 0u);
    }
    if (m_pFollower) m_pFollower->Stop();
    ArmBonus();
    HidePrompt();
}

void CKHkMovableCharacter::OnDeactivate() {
    StopSound(SOUND_WALK_LOOP);
    StopSound(SOUND_ALARM);
    HidePrompt();
    // The volume is suspended first and then detached from the node; Reset(false) attaches it
    // again at the next activation.
    srv_collision::SuspendVolume(m_pVolume);
    srv_collision::AttachVolume(m_pVolume, nullptr);
    RemoveShadow();
    if (m_pShadowNode) static_cast<CKShadowCpnt*>(m_pShadowNode)->m_Color.a = m_ui8ShadowAlpha;
}

void CKHkMovableCharacter::StopRunning() {
    if (m_pFollower) m_pFollower->Stop();
}

CKObject* CKHkMovableCharacter::GetComponent(uint32_t a_ui32ClassId) {
    if (a_ui32ClassId != kShadowCpntClassId) return nullptr;
    // Asking for the shadow component also registers the caster if the shadow is on, so it need
    // not wait for the next Update.
    if ((m_ui32Run & kShadowOn) && m_pShadowNode && !m_Shadow.m_ui8Registered) RegisterShadow();
    return m_pShadowNode;
}

void CKHkMovableCharacter::RegisterShadow() {
    auto* pShadows = CKSrvShadow::Get();
    if (pShadows && m_pShadowNode && m_pNode)
        pShadows->AddCaster(static_cast<CKShadowCpnt*>(m_pShadowNode), m_pNode, &m_Shadow);
}

void CKHkMovableCharacter::RemoveShadow() {
    if (!m_Shadow.m_ui8Registered) return;
    auto* pShadows = CKSrvShadow::Get();
    if (pShadows)
        pShadows->RemoveCaster(&m_Shadow, static_cast<CKShadowCpnt*>(m_pShadowNode));
    else
        m_Shadow.m_ui8Registered = 0;
}

// ---------------------------------------------------------------- helpers

float CKHkMovableCharacter::Dt() const { return m_pFrame ? m_pFrame->GetDelta(0) : 0.0f; }

// From 0 to 1 with both ends included, given a largest draw of 32767.
float CKHkMovableCharacter::Random() const { return static_cast<float>(CKRandom15::Next()) / 32767.0f; }

// The result refers into the node's matrix and changes when the character moves. Callers that need
// the old place must copy it.
const CVector3& CKHkMovableCharacter::GetPosition() const {
    static const CVector3 s_Origin = {0.0f, 0.0f, 0.0f};
    return m_pNode && m_pNode->GetFrame() ? m_pNode->GetModellingMatrix()->m_Pos : s_Origin;
}

// Row 0 is right, 1 is up and any other is the facing direction. Without a frame the world axes
// stand in, so callers get a usable direction.
CVector3 CKHkMovableCharacter::GetRow(int a_iRow) const {
    if (!m_pNode || !m_pNode->GetFrame()) return a_iRow == 0 ? CVector3{1, 0, 0} : a_iRow == 1 ? CVector3{0, 1, 0} : CVector3{0, 0, 1};
    const CMatrix* pM = m_pNode->GetModellingMatrix();
    return a_iRow == 0 ? pM->m_Right : a_iRow == 1 ? pM->m_Up : pM->m_At;
}

void CKHkMovableCharacter::SetPosition(const CVector3* a_pP) {
    if (!m_pNode || !m_pNode->GetFrame()) return;
    MatrixSetPos(m_pNode->GetModellingMatrix(), a_pP);
    m_pNode->MarkChanged();
}

bool CKHkMovableCharacter::IsHidden() const { return m_pNode && m_pNode->IsFrozen(); }

void CKHkMovableCharacter::SetHidden(bool a_bHidden) {
    if (m_pNode) m_pNode->SetFrozen(a_bHidden);
}

// The height is ignored. A point exactly on the border is inside only in the loose test: with
// corners at x 0 and 10, x = 10 fails the strict one.
bool CKHkMovableCharacter::InsideCorners(const CVector3* a_pP, bool a_bStrict) const {
    if (a_bStrict)
        return a_pP->x > m_Corner1.x && a_pP->x < m_Corner2.x && a_pP->z > m_Corner1.z && a_pP->z < m_Corner2.z;
    return a_pP->x >= m_Corner1.x && a_pP->x <= m_Corner2.x && a_pP->z >= m_Corner1.z && a_pP->z <= m_Corner2.z;
}

bool CKHkMovableCharacter::LeaderPosition(CVector3* a_pOut) const {
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    CKHeroInterface* pLeader = pHeroes ? pHeroes->GetLeader() : nullptr;
    const CVector3* pPosition = pLeader ? pLeader->GetPosition() : nullptr;
    // The output is left untouched when there is no leader, so callers must test the result before
    // using it.
    if (!pPosition) return false;
    *a_pOut = *pPosition;
    return true;
}

void CKHkMovableCharacter::SetFollowState(uint32_t a_ui32State) {
    // The follow state is packed into the hook's flags; the mask keeps an oversized value from
    // spilling into neighbouring bits.
    m_ui32Flags = (m_ui32Flags & ~kFollowMask) | ((a_ui32State << kFollowShift) & kFollowMask);
}

// ---------------------------------------------------------------- reset

void CKHkMovableCharacter::Reset(bool a_bFromSavedState) {
    if (m_pNode) SetClumpVisibility(m_pNode, 255, false);
    m_ui8Alpha = 255;
    if (m_ui32Behaviour & kWalkLoopAlways) PlayLoop(SOUND_WALK_LOOP);
    m_fShadowFadeTimer = 0.0f;
    if (a_bFromSavedState && m_pShadowNode) static_cast<CKShadowCpnt*>(m_pShadowNode)->m_Color.a = m_ui8ShadowAlpha;
    PlaceAtStart();
    ResetMotion();
    if (m_ui32Behaviour & kAnimated) StartAnimation(m_ui8Animation, false);
    if (HasArea()) {
        const CVector3 at = GetRow(2);
        ChooseWanderTarget(&at);
    }
    SetHidden((m_ui32Behaviour & kStartsHidden) != 0);
    if (!a_bFromSavedState && m_pVolume) srv_collision::AttachVolume(m_pVolume, m_pNode);
    // A character that starts hidden gets its volume back later, when a fade-in or show message
    // calls the same helper.
    if (!IsHidden()) ResumeVolumeIfWanted();
    if (m_ui32Behaviour & kWalksOnGround) SnapToGround();
    ApplyScale();
    // Leaving first makes the change below a fresh entry into the wander state, even if the
    // character was already wandering.
    m_StateMachine.Leave(this, m_pFrame);
    m_StateMachine.ChangeState(this, m_pFrame, STATE_WANDER);
}

void CKHkMovableCharacter::ResumeVolumeIfWanted() {
    if (m_ui32Behaviour & (kReactsMask | kVolumeAlwaysOn)) srv_collision::ResumeVolume(m_pVolume);
}

void CKHkMovableCharacter::PlaceAtStart() {
    if (!m_pNode || !m_pNode->GetFrame()) return;
    const CVector3 worldUp = {0.0f, 1.0f, 0.0f};
    if (m_pPath) {
        // On a path the start heading value serves as the starting distance along it, with
        // negative values raised to 0.
        m_fPathDistance = std::max(0.0f, m_afValues[V_START_HEADING]);
        CVector3 point, tangent;
        if (srv_collision::MovePathTo(m_pPath, m_fPathDistance, false, &point, &tangent)) {
            SetPosition(&point);
            m_pNode->LookAlong(&tangent, &worldUp);
        }
    } else {
        SetPosition(&m_StartPosition);
        const float h = m_afValues[V_START_HEADING];
        // Heading 0 faces +z and a quarter turn (about 1.571) faces -x.
        const CVector3 facing = {-std::sin(h), 0.0f, std::cos(h)};
        m_pNode->LookAlong(&facing, &worldUp);
    }
    // Home is read back from the node, so it holds the place and facing really set, before any
    // snap to the ground or scaling.
    m_HomePosition = GetPosition();
    m_HomeFacing = GetRow(2);
    m_HomeUp = GetRow(1);
}

void CKHkMovableCharacter::ResetMotion() {
    // Drops every run flag, including the shadow and bonus ones. Callers that want those must set
    // them after the reset.
    m_ui32Run = 0;
    m_ui8StopsReached = 0;
    m_ui8StopsReleased = 0;
    if (m_pFollower) {
        // Mover kind 1, key 1, blocked cells honoured, size 0.5; the component keeps the
        // arrival tolerance within half a cell.
        m_pFollower->Configure(&m_FollowRecord,
                               1u | (1u << CKSrvPathFindingInterface::kMoverKeyShift) |
                                   CKSrvPathFindingInterface::kMoverHonourBlocked,
                               0.5f, 0.25f);
    }
    m_bHasFollowTarget = false;
    m_i16NavNode = -1;
    m_Speed = {m_afValues[V_WALK_SPEED], m_afValues[V_WALK_ACCEL], 0.0f};
    m_WanderTarget = {0.0f, 0.0f, 0.0f};
    const float fStart = m_afValues[V_START_HEADING];
    m_Heading = {fStart, 2.0f, fStart};
    // Characters with a walk speed begin with animation 1, the others with 0. Requested and
    // current are set alike so that UpdateAnimation sees no change to make.
    m_ui8Animation = m_ui8RequestedAnimation = m_afValues[V_WALK_SPEED] != 0.0f ? 1 : 0;
    m_GroundFilter = {m_afValues[V_SNAP_TOLERANCE], m_afValues[V_CLIMB_TOLERANCE], 1u, 8u};
    m_GroundContact.Reset();
    m_pTouchingHook = nullptr;
    m_SavedFacing = m_ReactionDirection = {0.0f, 0.0f, 0.0f};
    if (HasArea()) {
        const float fTurn = m_afValues[V_TURN_SPEED];
        // The margin is the distance walked during a turn of three eighths of a circle. With a
        // turn speed of 2.356 and a walk speed of 2 that takes 1 second, so the margin is 2.
        m_fAreaMargin = fTurn > 0.0f ? kThreeEighthsTurn / fTurn * m_afValues[V_WALK_SPEED] : 0.0f;
        const CVector3 margin = {m_fAreaMargin, m_fAreaMargin, m_fAreaMargin};
        // The target area is the corner box shrunk by the margin on every side: x from 0 to 10
        // with a margin of 2 leaves 2 to 8.
        m_AreaMin = m_Corner1 + margin;
        m_AreaMax = m_Corner2 - margin;
    } else {
        m_AreaMin = m_AreaMax = {0.0f, 0.0f, 0.0f};
    }
    m_fWanderBlend = Random();
    m_fFadeTimer = 0.0f;
}

// Searches for ground with wider tolerances than normal walking uses, since the recorded start may
// lie well off the floor. With an area the climb is limited to the height between the two
// reference points. The recorded tolerances must come back at the end, because later ground
// queries use the same filter.
void CKHkMovableCharacter::SnapToGround() {
    if (HasArea()) {
        m_GroundFilter.m_fSnapTolerance = 0.2f;
        m_GroundFilter.m_fClimbTolerance = m_RefPoint2.y - m_RefPoint1.y;
    } else {
        m_GroundFilter.m_fSnapTolerance = m_GroundFilter.m_fClimbTolerance = 1000.0f;
    }
    const CVector3 position = GetPosition();
    srv_collision::FindGround(&m_GroundFilter, &m_GroundContact, &position, 1);
    // Any other state leaves the character at the height it was placed.
    if (m_GroundContact.m_i32State <= CKGroundContact::STATE_SNAP) {
        CVector3 point;
        m_GroundContact.GetWorldPoint(&point);
        SetPosition(&point);
    }
    m_GroundFilter.m_fSnapTolerance = m_afValues[V_SNAP_TOLERANCE];
    m_GroundFilter.m_fClimbTolerance = m_afValues[V_CLIMB_TOLERANCE];
}

void CKHkMovableCharacter::ApplyScale() {
    const float fScale = m_afValues[V_SCALE];
    if (fScale == 1.0f || !m_pNode || !m_pNode->GetFrame()) return;
    CMatrix* pM = m_pNode->GetModellingMatrix();
    for (CVector3* pRow : {&pM->m_Right, &pM->m_Up, &pM->m_At}) {
        // Normalised first, so repeating this each frame does not compound: with a scale of 2 the
        // rows stay at length 2 instead of growing to 4 and 8.
        Vector3Normalize(pRow);
        *pRow = *pRow * fScale;
    }
    // The type bits described the matrix before its rows changed length, so they are cleared.
    pM->m_ui32Flags &= ~CMatrix::kTypeMask;
    m_pNode->MarkChanged();
}

// ---------------------------------------------------------------- messages

void CKHkMovableCharacter::StartFade(bool a_bAppear) {
    // A running fade keeps its timer. UpdateFade takes the direction from kDying, so a message
    // that changes this flag turns the fade around at the same point in time.
    if (m_fFadeTimer > 0.0f) return;
    m_fFadeTimer = m_afValues[V_FADE_DURATION];
    if (m_fFadeTimer <= 0.0f) {
        // No fade: at once.
        SetHidden(!a_bAppear);
        if (m_pNode) SetClumpVisibility(m_pNode, a_bAppear ? 255 : 0, false);
        m_ui8Alpha = a_bAppear ? 255 : 0;
    }
}

// Returns 0 for a message that was handled, 1 for one it does not know and 3 when a target query
// meets a character that is not targetable.
int CKHkMovableCharacter::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case MSG_TARGETABLE:
            return (m_ui32Behaviour & kTargetable) ? 0 : 3;
        case MSG_TARGET_POINT:
            if (!(m_ui32Behaviour & kTargetable)) return 3;
            if (a_pParam) *static_cast<uint8_t*>(a_pParam) = 1;
            return 0;
        case MSG_FADE: {
            // Only the value 1 means appear; a null parameter or any other value makes the
            // character vanish.
            const bool bAppear = a_pParam && *static_cast<const int32_t*>(a_pParam) == 1;
            if (bAppear) {
                if (IsHidden()) {
                    // Cleared before the fade starts, because this flag tells UpdateFade which way
                    // to go.
                    m_ui32Run &= ~kDying;
                    StartFade(true);
                }
                ResumeVolumeIfWanted();
            } else {
                if (!IsHidden()) {
                    m_ui32Run |= kDying;
                    StartFade(false);
                }
                RemoveShadow();
                StopAllSounds();
                // The volume is suspended at the start of the fade-out, so the character can be
                // seen for a while but no longer touched.
                srv_collision::SuspendVolume(m_pVolume);
            }
            return 0;
        }
        case MSG_RELEASE_STOP:
            ++m_ui8StopsReleased;
            // Stops are counted on both sides, so a release may arrive before its stop is reached.
            // With two reached and one released the character keeps waiting; the second release
            // lets it go on.
            if (m_ui8StopsReleased >= m_ui8StopsReached) m_ui32Run &= ~(kIdleRequested | kStopRequested);
            return 0;
        case MSG_SHOW: {
            const bool bShow = a_pParam && *static_cast<const int32_t*>(a_pParam) == 1;
            SetHidden(!bShow);
            if (bShow) {
                if (m_pNode) SetClumpVisibility(m_pNode, 255, false);
                m_ui8Alpha = 255;
                ResumeVolumeIfWanted();
            } else {
                RemoveShadow();
                StopAllSounds();
            }
            return 0;
        }
        case MSG_RESTART_PATH: {
            m_fPathDistance = 0.0f;
            m_ui32Run &= ~(kIdleRequested | kStopRequested);
            CVector3 point, tangent;
            srv_collision::MovePathTo(m_pPath, 0.0f, false, &point, &tangent);
            // Both counters go back together; an old surplus on one side would make later stops
            // hold too long or not at all.
            m_ui8StopsReached = m_ui8StopsReleased = 0;
            return 0;
        }
        case MSG_HIDE_WHEN_NOT_DRAWN:
            m_ui32Run |= kHideWhenNotDrawn;
            return 0;
        case MSG_SHADOW_IN:
            m_ui32Run |= kShadowOn;
            m_fShadowFadeTimer = m_afValues[V_SHADOW_FADE];
            return 0;
        case MSG_SHADOW_OUT:
            // The shadow stays on while it fades out, since Update runs the fade only with this
            // flag set. UpdateShadowFade clears it at the end.
            m_ui32Run |= kShadowOn;
            // The sign of the timer gives the direction: positive fades in, negative fades out,
            // and both run towards 0.
            m_fShadowFadeTimer = -m_afValues[V_SHADOW_FADE];
            return 0;
        case MSG_DISARM_BONUS:
            m_ui32Run &= ~(kBonusArmed | kBonusPending);
            return 0;
        default:
            return 1;
    }
}

// ---------------------------------------------------------------- per frame

void CKHkMovableCharacter::UpdateFade(float a_fDt) {
    if (m_fFadeTimer <= 0.0f) return;
    m_fFadeTimer -= a_fDt;
    // A fade-in starts on a hidden node, so the node is shown first; a finished fade-out hides it
    // again below.
    SetHidden(false);
    const float fDuration = m_afValues[V_FADE_DURATION];
    float fAlpha;
    if (m_ui32Run & kDying) {
        if (m_fFadeTimer <= 0.0f) {
            m_fFadeTimer = 0.0f;
            SetHidden(true);
            fAlpha = 0.0f;
        } else {
            // With 0.5 s left of 2 s this gives 63.75, stored as 63. The fade-in at the same
            // moment gives 191. The duration cannot be 0 here, because StartFade then finishes
            // without a timer.
            fAlpha = m_fFadeTimer * 255.0f / fDuration;
        }
    } else {
        fAlpha = m_fFadeTimer <= 0.0f ? 255.0f : (1.0f - m_fFadeTimer / fDuration) * 255.0f;
        if (m_fFadeTimer < 0.0f) m_fFadeTimer = 0.0f;
    }
    m_ui8Alpha = static_cast<uint8_t>(std::clamp(fAlpha, 0.0f, 255.0f));
    if (m_pNode) SetClumpVisibility(m_pNode, m_ui8Alpha, false);
}

void CKHkMovableCharacter::DropBonus() {
    auto* pBonus = CKSrvBonusBase::Get();
    if (pBonus && m_pBonusData) {
        // A random heading turns the layout, so that the bonuses do not fall the same way at each
        // death.
        const float h = Random() * kFullTurn;
        const CVector3 direction = {-std::sin(h), 0.0f, std::cos(h)};
        const CVector3 position = GetPosition();
        pBonus->DistributeBonus(m_pBonusData, &position, &direction, &position);
    }
    // Cleared even if nothing could be dropped, so Update does not try again every frame.
    m_ui32Run &= ~kBonusPending;
}

void CKHkMovableCharacter::ProcessContacts() {
    CKVolumeContact aContacts[8];
    const uint32_t ui32Count = srv_collision::GetVolumeContacts(m_pVolume, aContacts, 8);
    for (uint32_t i = 0; i < ui32Count; ++i) {
        const CKVolumeContact& contact = aContacts[i];
        if (contact.m_ui8OtherFlags & CKVolumeContact::kOtherIsPoolSphere) {
            // Killed: the character dies whether or not a node was free for the explosion.
            Explode();
            // The drop itself waits for the next Update, which finds the character hidden with
            // this flag set. A disarmed character owes nothing.
            if (m_ui32Run & kBonusArmed) m_ui32Run |= kBonusPending;
            srv_collision::SuspendVolume(m_pVolume);
            m_ui32Run |= kDying;
            SetHidden(true);
            m_KilledEvents.Signal(this);
            // Death ends the loop; the remaining contacts could otherwise still request a
            // reaction.
            return;
        }
        // A character already reacting ignores further touches. If several contacts qualify in one
        // frame, the last one decides the touching hook.
        if ((m_ui32Behaviour & kReactsMask) && GetState() != STATE_REACT) {
            m_ui32Run |= kTouched | kReactionPending;
            CKObject* pOwner = contact.m_pOtherOwner;
            // An owner that is not a hook still triggers the reaction, with no touching hook
            // recorded.
            m_pTouchingHook = pOwner && pOwner->IsKindOf(CKHookRoot::kClassId) ? pOwner : nullptr;
        }
    }
}

void CKHkMovableCharacter::TakeShadowFromContact() {
    m_GroundContact.GetWorldPoint(&m_Shadow.m_Position);
    m_GroundContact.GetWorldNormal(&m_Shadow.m_Normal);
    m_Shadow.m_fHeight = m_GroundContact.m_fDistance;
    // Ground carrying this flag hides the shadow without taking the caster out of the service.
    const bool bMarked = m_GroundContact.m_pGround && (m_GroundContact.m_pGround->GetGroundFlags() & 0x10);
    m_Shadow.m_ui8Flags = static_cast<uint8_t>((m_Shadow.m_ui8Flags & ~CKShadowCaster::kFlagHidden) |
                                               (bMarked ? CKShadowCaster::kFlagHidden : 0));
}

void CKHkMovableCharacter::UpdateShadowGround() {
    const CVector3 position = GetPosition();
    srv_collision::FindGround(&m_GroundFilter, &m_GroundContact, &position, 1);
    // With no ground below, the caster is removed. Update registers it again in a later frame
    // while the shadow is still on.
    if (m_GroundContact.m_i32State == CKGroundContact::STATE_NO_GROUND)
        RemoveShadow();
    else
        TakeShadowFromContact();
}

void CKHkMovableCharacter::UpdateShadowFade(float a_fDt) {
    auto* pShadow = static_cast<CKShadowCpnt*>(m_pShadowNode);
    const float fDuration = m_afValues[V_SHADOW_FADE];
    const float A = m_ui8ShadowAlpha;
    float fAlpha = A;
    if (m_fShadowFadeTimer > 0.0f) {
        m_fShadowFadeTimer = std::max(0.0f, m_fShadowFadeTimer - a_fDt);
        // With a full alpha of 200 and a duration of 2 s, after 0.5 s the timer is 1.5 and the
        // alpha (2 - 1.5) / 2 * 200 = 50.
        if (fDuration > 0.0f) fAlpha = (fDuration - m_fShadowFadeTimer) / fDuration * A;
    } else if (m_fShadowFadeTimer < 0.0f) {
        m_fShadowFadeTimer += a_fDt;
        // The duration is tested here as well, which keeps a length of 0 out of the division
        // below.
        if (m_fShadowFadeTimer >= 0.0f || fDuration <= 0.0f) {
            m_fShadowFadeTimer = 0.0f;
            fAlpha = 0.0f;
            RemoveShadow();
            m_ui32Run &= ~kShadowOn;
        } else {
            // With the same numbers, 0.5 s into a fade-out the timer is -1.5 and the alpha 200 / 2
            // * 1.5 = 150.
            fAlpha = A / fDuration * std::fabs(m_fShadowFadeTimer);
        }
    }
    pShadow->m_Color.a = static_cast<uint8_t>(std::clamp(fAlpha, 0.0f, 255.0f));
}

void CKHkMovableCharacter::UpdateSpin(float a_fDt) {
    // Two bits choose the axis: 0 means no spin, while 1, 2 and 3 mean the right, up and facing
    // rows.
    const uint32_t ui32Axis = (m_ui32Behaviour >> kSpinAxisShift) & 3u;
    if (!ui32Axis || !m_pNode || !m_pNode->GetFrame()) return;
    const CVector3 axis = GetRow(static_cast<int>(ui32Axis - 1));
    m_pNode->Rotate(&axis, a_fDt * m_afValues[V_SPIN_RATE]);
}

// One frame of the character. Fades come first because they can show or hide it, then contacts,
// which can kill it; either way a hidden character does nothing further. After that come the state
// choice and the state's own movement, and last the sounds, animation and shadow, which depend on
// the speed and position the state left behind.
void CKHkMovableCharacter::Update(CKTimer* a_pFrame) {
    if (m_bDisabled || !a_pFrame) return;
    m_pFrame = a_pFrame;
    const float dt = Dt();
    UpdateFade(dt);
    if (IsHidden()) {
        StopAllSounds();
        RemoveShadow();
        // Pays out the bonus owed from a kill in an earlier frame.
        if (m_ui32Run & kBonusPending) DropBonus();
        HidePrompt();
        return;
    }
    // Hidden when the renderer did not reach the node in the last frame it drew.
    if ((m_ui32Run & kHideWhenNotDrawn) && m_pNode && m_pNode->m_ui16FrameStamp != RendererFrame()) {
        SetHidden(true);
        return;
    }
    ProcessContacts();
    // ProcessContacts hides a character that was just killed; it must not act in its state any
    // more.
    if (IsHidden()) return;
    if ((m_ui32Run & kShadowOn) && m_pShadowNode && !m_Shadow.m_ui8Registered) RegisterShadow();
    // A state that looks for ground itself sets this flag again, which saves the separate shadow
    // query further down.
    m_ui32Run &= ~kGroundQueried;
    CheckWatchedNodes();
    if (m_pPromptData) UpdatePrompt();
    // Works as a latch: once the leader has come within range the flag stays set, even if he walks
    // away, until something clears the run flags.
    if ((m_ui32Behaviour & kFollowsLeader) && !(m_ui32Run & kLeaderNear) && GetState() != STATE_FOLLOW) {
        CVector3 leader;
        if (LeaderPosition(&leader)) {
            const CVector3 d = leader - GetPosition();
            if (LengthSquared(d) <= m_afValues[V_LEADER_DISTANCE] * m_afValues[V_LEADER_DISTANCE])
                m_ui32Run |= kLeaderNear;
        }
    }
    const uint8_t ui8Selected = SelectState();
    // The state is changed only when the choice differs, so staying in a state does not run its
    // entry again.
    if (ui8Selected != GetState()) m_StateMachine.ChangeState(this, a_pFrame, ui8Selected);
    m_StateMachine.Update(this, a_pFrame);
    if (m_afValues[V_WALK_SPEED] != 0.0f) UpdateMoveSounds();
    if (m_ui32Behaviour & kAnimated) UpdateAnimation(dt);
    if (!m_pPath) m_Heading.m_fSpeed = m_afValues[V_TURN_SPEED];
    UpdateSpin(dt);
    if ((m_ui32Run & kShadowOn) && !(m_ui32Run & kGroundQueried)) UpdateShadowGround();
    if ((m_ui32Run & kShadowOn) && m_pShadowNode) UpdateShadowFade(dt);
    if (m_afValues[V_SCALE] != 1.0f) ApplyScale();
    UpdateSpeech();
}

// ---------------------------------------------------------------- effects and speech

void CKHkMovableCharacter::Explode() {
    auto* pData = dynamic_cast<CKFxDataInterface*>(m_pExplosionData);
    auto* pNode = dynamic_cast<CKExplosionNodeInterface*>(BorrowFxNode(pData, this, true));
    // Without explosion data of the right kind, or with no node to borrow, the death goes on
    // without the effect.
    if (!pNode) return;
    const CVector3 position = GetPosition();
    pNode->SetPosition(&position, this);
    pNode->Explode(this, pData, this);
}

// Shows the prompt for the nearest hero within range. Distances are compared squared: a range of 3
// starts the search at 9, and a hero must be strictly nearer than that. The hero array ends with a
// null entry. When nobody qualifies, the borrowed node is given back.
void CKHkMovableCharacter::UpdatePrompt() {
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    CKHeroInterface* const* ppHeroes = pHeroes ? pHeroes->GetHeroes() : nullptr;
    const CVector3 p0 = GetPosition();
    int32_t i32Nearest = -1;
    float fNearest = m_fPromptDistance * m_fPromptDistance;
    for (int32_t i = 0; ppHeroes && ppHeroes[i]; ++i) {
        const CVector3* pPosition = ppHeroes[i]->GetPosition();
        if (!pPosition) continue;
        const float fDistance = LengthSquared(*pPosition - p0);
        if (fDistance < fNearest) {
            fNearest = fDistance;
            i32Nearest = i;
        }
    }
    if (i32Nearest >= 0)
        ShowPrompt(i32Nearest);
    else
        HidePrompt();
}

void CKHkMovableCharacter::ShowPrompt(int32_t a_i32Hero) {
    auto* pData = dynamic_cast<CKFxDataInterface*>(m_pPromptData);
    if (!pData) return;
    // Set before a node is borrowed, so the data already names the hero the prompt is for.
    pData->SetHeroIndex(a_i32Hero);
    m_i32PromptHero = a_i32Hero;
    // The service frees every node when the level starts over: borrow again then.
    if (m_pPromptNode && !m_pPromptNode->IsOwnedBy(this)) m_pPromptNode = nullptr;
    if (!m_pPromptNode) m_pPromptNode = BorrowFxNode(pData, this, true);
    auto* pIcon = dynamic_cast<CKInputIconNodeInterface*>(m_pPromptNode);
    if (pIcon && m_pNode && m_pNode->GetFrame()) pIcon->SetTransform(m_pNode->GetWorldMatrix());
}

void CKHkMovableCharacter::HidePrompt() {
    // Borrowed nodes belong to the effects service, so the node is released to it and not deleted.
    if (m_pPromptNode) m_pPromptNode->Release(this);
    m_pPromptNode = nullptr;
    m_i32PromptHero = -1;
}

void CKHkMovableCharacter::UpdateSpeech() {
    auto* pLauncher = dynamic_cast<CKSekensLauncherInterface*>(m_pSpeechLauncher);
    // A speech distance of 0 turns the speech off. The playing test keeps a leader who stays in
    // range from starting it again every frame.
    if (m_fSpeechDistance == 0.0f || !pLauncher || pLauncher->IsPlaying(0)) return;
    CVector3 leader;
    if (!LeaderPosition(&leader)) return;
    if (LengthSquared(leader - GetPosition()) < m_fSpeechDistance * m_fSpeechDistance)
        pLauncher->Launch(0);
}

// ---------------------------------------------------------------- sounds and animation

CKSound* CKHkMovableCharacter::SoundAt(uint32_t a_ui32Index) const {
    auto* pList = static_cast<CKSoundDictionaryID*>(m_pSoundList);
    // Gives null for a missing list or an index past its end, so the play and stop helpers do
    // nothing for sounds a character lacks.
    return pList && pList->m_ppSounds && a_ui32Index < pList->m_ui32Count ? pList->m_ppSounds[a_ui32Index] : nullptr;
}

void CKHkMovableCharacter::PlaySound(uint32_t a_ui32Index) {
    if (CKSound* pSound = SoundAt(a_ui32Index)) pSound->HandleMessage(0x0100, nullptr);
}

void CKHkMovableCharacter::PlayLoop(uint32_t a_ui32Index) {
    CKSound* pSound = SoundAt(a_ui32Index);
    if (!pSound) return;
    pSound->SetLoop(true);
    // This is called every frame while the character moves, so a sound already playing is left to
    // run instead of being started again.
    if (!pSound->IsPlaying()) pSound->HandleMessage(0x0100, nullptr);
}

void CKHkMovableCharacter::StopSound(uint32_t a_ui32Index) {
    if (CKSound* pSound = SoundAt(a_ui32Index)) pSound->HandleMessage(0x0101, nullptr);
}

void CKHkMovableCharacter::StopAllSounds() {
    for (uint32_t i = 0; i < SOUND_COUNT; ++i) StopSound(i);
}

void CKHkMovableCharacter::UpdateMoveSounds() {
    // A standing character falls silent, unless its behaviour keeps the walk loop going all the
    // time.
    if (m_Speed.m_fValue == 0.0f && !(m_ui32Behaviour & kWalkLoopAlways)) {
        StopSound(SOUND_WALK_LOOP);
        StopSound(SOUND_RUN_LOOP);
        return;
    }
    PlayLoop(GetState() == STATE_FLEE ? SOUND_RUN_LOOP : SOUND_WALK_LOOP);
}

CAnimatedNode* CKHkMovableCharacter::AnimatedNode() const { return dynamic_cast<CAnimatedNode*>(m_pNode); }

void CKHkMovableCharacter::StartAnimation(uint8_t a_ui8Index, bool a_bCrossFade) {
    auto* pList = static_cast<CAnimationDictionary*>(m_pAnimationList);
    CAnimatedNode* pNode = AnimatedNode();
    const KitAnimation* pAnimation = pList ? pList->GetAnimation(a_ui8Index) : nullptr;
    m_bAnimationEnded = false;
    if (!pNode || !pAnimation) return;
    // A reset starts any animation at a random time; a change only the idle and the follow.
    const bool bRandomStart = (m_ui32Behaviour & kRandomAnimStart) &&
                              (!a_bCrossFade || a_ui8Index == ANIM_IDLE || a_ui8Index == ANIM_FOLLOW);
    if (a_bCrossFade) {
        // A change of animation blends over from the old one, while a reset cuts straight to the
        // new one.
        pNode->PlayAnimation(pAnimation, 0, kAnimationFade, 0.0f);
    } else {
        pNode->SetAnimation(pAnimation, 0.0f);
    }
    if (bRandomStart) pNode->SetAnimationTime(Random() * pNode->GetAnimationDuration());
}

void CKHkMovableCharacter::UpdateAnimation(float a_fDt) {
    CAnimatedNode* pNode = AnimatedNode();
    auto* pList = static_cast<CAnimationDictionary*>(m_pAnimationList);
    const KitAnimation* pCurrent = pList ? pList->GetAnimation(m_ui8Animation) : nullptr;
    const bool bStillPlaying = pNode && pCurrent && pNode->GetAnimation() == pCurrent;
    // Advances the current animation when nothing new is requested and the node is still playing
    // it, or in the update right after a start. Otherwise the requested animation is started
    // below, which also recovers the node if something else replaced its animation.
    if ((m_ui8RequestedAnimation == m_ui8Animation && (bStillPlaying || !pNode)) || (m_ui32Run & kAnimationStarted)) {
        m_ui32Run &= ~kAnimationStarted;
        float fFactor = 1.0f;
        const float fWalk = m_afValues[V_WALK_SPEED], fRun = m_afValues[V_RUN_SPEED];
        // The floor of 0.8 keeps the legs moving at very low speed.
        const float fSpeed = std::max(m_Speed.m_fValue, 0.8f);
        // Ties the steps to the ground covered: with a walk speed of 2, moving at 1 plays at half
        // rate, and standing still plays at 0.8 / 2 = 0.4.
        if (m_ui8Animation == ANIM_WALK && fWalk != 0.0f) fFactor = fSpeed / fWalk;
        if (m_ui8Animation == ANIM_RUN && fWalk != 0.0f && fRun != 0.0f) fFactor = fSpeed / fRun;
        // The record holds four rates, for animations 0 to 3; higher ones play unscaled.
        if (m_ui8Animation < 4) fFactor *= m_afAnimRates[m_ui8Animation];
        const float fStep = a_fDt * fFactor;
        // Without a node to play it, an animation counts as ending at once.
        m_bAnimationEnded = !pNode || !pCurrent || pNode->IsAnimationEnding(fStep);
        // The end test above uses the same step and must come before this call, while the time
        // still lies before the end.
        if (pNode && pCurrent) pNode->AdvanceAnimationTime(fStep);
        if (m_bAnimationEnded && pNode && pCurrent) {
            // Signalled only for an animation that really played; the instant end without a node
            // raises no events.
            m_AnimationEndedEvents.Signal(this);
            if (m_ui8Animation == ANIM_WALK) m_WalkCycleEvents.Signal(this);
        }
        return;
    }
    StartAnimation(m_ui8RequestedAnimation, true);
    // Makes the next update advance the new animation instead of starting it once more.
    m_ui32Run |= kAnimationStarted;
    m_ui8Animation = m_ui8RequestedAnimation;
}

bool CKHkMovableCharacter::AnimationPlaying() const {
    // False for a character that is not animated or has no animated node, so code waiting for an
    // animation to finish does not wait forever.
    return (m_ui32Behaviour & kAnimated) && AnimatedNode() && !m_bAnimationEnded;
}
