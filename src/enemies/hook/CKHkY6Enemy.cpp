// The enemy soldier's record and life cycle (load, wake, sleep, placement), its answers to
// messages, what the heroes call of it, and the per-frame pipeline around its state
// machine. Reactions and behaviour choice are in CKHkY6EnemyReactions.cpp.
#include "enemies/hook/CKHkY6Enemy.h"

#include <cmath>

#include "cameras/sectors/CKCameraBeacon.h"
#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "enemies/EnemyHelpers.h"
#include "enemies/components/CKEnemySectorCpnt.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "gameplay/CKHook.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/render/CCloneManager.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "graphics/textures/TextureNames.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CKHkY6Enemy);

namespace {

constexpr const char* kEnemyHookRecord = "enemy hook";
// Flag bits a wake keeps: 0-7, the held trail 0, the shield and the spawn mode.
constexpr uint32_t kEnemyWakeKeptFlags = 0xFFu | CKHkY6Enemy::ENEMY_TRAIL0 | CKHkY6Enemy::ENEMY_SHIELD | 0xFC000000u;
// The entity's refresh bit, which a wake clears with the others.
constexpr uint32_t kEnemyRefreshBit = 1u << 5;
// A part's hidden bit, and the bit a shown part 0 gets.
constexpr uint32_t kEnemyPartHidden = 1u << 2;
constexpr uint32_t kEnemyPartShown = 1u << 13;
// The real legionnaire's body is larger.
constexpr float kEnemyType4PartScale = 1.75f;
// The position query answers a point this far above the feet.
constexpr float kEnemyAimHeight = 1.0f;

// Role tints of part 0 (red, green, blue, alpha), roles 0 to 4.
constexpr uint8_t kEnemyRoleTints[5][4] = {
    {180, 18, 0, 255}, {0, 120, 255, 255}, {1, 151, 7, 255}, {255, 250, 0, 255}, {85, 90, 71, 255}};

// The state machine's table holds plain function pointers that take the owner as void*, so each
// state method gets its own instance of this function. The cast is unchecked: the machine must be
// run with a CKHkY6Enemy as owner, as Update, ChangeState and Sleep do by passing this.
template <uint8_t (CKHkY6Enemy::*Fn)(CKTimer*, int32_t, uint8_t)>
uint8_t EnemyStateTrampoline(void* a_pOwner, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) {
    return (static_cast<CKHkY6Enemy*>(a_pOwner)->*Fn)(a_pFrame, a_i32Phase, a_ui8Other);
}

// The twenty states in state order.
constexpr CKStateMachine::Handler kEnemyStateHandlers[CKHkY6Enemy::STATE_COUNT] = {
    &EnemyStateTrampoline<&CKHkY6Enemy::StateAppear>,      &EnemyStateTrampoline<&CKHkY6Enemy::StateWalk>,
    &EnemyStateTrampoline<&CKHkY6Enemy::StateHurt>,        &EnemyStateTrampoline<&CKHkY6Enemy::StateRecover>,
    &EnemyStateTrampoline<&CKHkY6Enemy::StateDizzy>,       &EnemyStateTrampoline<&CKHkY6Enemy::StateBlock>,
    &EnemyStateTrampoline<&CKHkY6Enemy::StateHeld>,        &EnemyStateTrampoline<&CKHkY6Enemy::StateThrown>,
    &EnemyStateTrampoline<&CKHkY6Enemy::StateTossed>,      &EnemyStateTrampoline<&CKHkY6Enemy::StateDropped>,
    &EnemyStateTrampoline<&CKHkY6Enemy::StateBeaten>,      &EnemyStateTrampoline<&CKHkY6Enemy::StateGone>,
    &EnemyStateTrampoline<&CKHkY6Enemy::StateWindUp>,      &EnemyStateTrampoline<&CKHkY6Enemy::StateStrike>,
    &EnemyStateTrampoline<&CKHkY6Enemy::StateStrikeEnd>,   &EnemyStateTrampoline<&CKHkY6Enemy::StateTaunt>,
    &EnemyStateTrampoline<&CKHkY6Enemy::StateFall>,        &EnemyStateTrampoline<&CKHkY6Enemy::StateTossLanding>,
    &EnemyStateTrampoline<&CKHkY6Enemy::StateThrowLanding>, &EnemyStateTrampoline<&CKHkY6Enemy::StateParry>,
};

// Three separate statements fix the order in which x, y and z leave the stream; as arguments of
// one call their order would be up to the compiler.
CVector3 EnemyReadVector(CKStream* a_pStream) {
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}


// The world position of a scene node (its world matrix's position row).
CVector3 EnemyNodeWorldPosition(const CSGMovable* a_pNode) {
    const CMatrix* pWorld = a_pNode ? a_pNode->GetWorldMatrix() : nullptr;
    return pWorld ? pWorld->m_Pos : CVector3{0.0f, 0.0f, 0.0f};
}

}  // namespace

CKHkY6Enemy::~CKHkY6Enemy() {
    FreeAnimationChannels();
    if (m_pTintTexture) KitTextureDestroy(m_pTintTexture);
    m_pTintTexture = nullptr;
}

// Drops the animation channels but not the tint texture, which came with the record and goes in
// Release or the destructor.
void CKHkY6Enemy::ReleaseRuntime() {
    FreeAnimationChannels();
    CKHkY6EnemyBase::ReleaseRuntime();
}

void CKHkY6Enemy::Release() {
    ReleaseRuntime();
    if (m_pTintTexture) KitTextureDestroy(m_pTintTexture);
    // Cleared because the destructor tests the same pointer and would otherwise destroy the
    // texture a second time.
    m_pTintTexture = nullptr;
    CKHkY6EnemyBase::Release();
}

int CKHkY6Enemy::Notify(int a_iCode) { return CKHook::NotifyNode(this, a_iCode); }

// ---------------------------------------------------------------- record

int CKHkY6Enemy::Load(CKStream* a_pStream, int a_iKind) {
    // Taken before LoadHookRecord, which writes the hook's own fields; a refusal later in the
    // record puts them back from this copy.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return iHook;

    // The body stays outside the enemy until TakeBody. Until then a refusal has to hand it to
    // DropBody.
    LoadedBody* pBody = ReadBody(a_pStream);
    if (!pBody) {
        kept.Restore(this);
        return kSceneLoadFailed;
    }
    KitTexture* pTint = nullptr;
    // Captures by reference, so it sees pTint as it stands at the moment of refusal: null before
    // the texture is read, and the new texture afterwards.
    auto refuse = [&](const char* a_szWhat) {
        kept.Restore(this);
        DropBody(pBody);
        if (pTint) KitTextureDestroy(pTint);
        return RefuseRecord(a_pStream, kEnemyHookRecord, "%s", a_szWhat);
    };

    CKObject* pQuake = StreamReadResolvedRef(a_pStream);
    CKObject* pBeacon = StreamReadResolvedRef(a_pStream);
    CKEnemySquadSlot slot;
    slot.m_vPostPosition = EnemyReadVector(a_pStream);
    slot.m_vPostDirection = EnemyReadVector(a_pStream);
    a_pStream->ReadBytes(slot.m_aui8Extra, sizeof(slot.m_aui8Extra));
    slot.m_ui32Style = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return refuse("short read");
    pTint = ReadTextureReference(a_pStream);
    CKObject* pLauncher = StreamReadResolvedRef(a_pStream);
    if (a_pStream->HasReadError()) return refuse("short read");
    if (!IsFinite(slot.m_vPostPosition) || !IsFinite(slot.m_vPostDirection))
        return refuse("a squad post that is not a finite number");
    // PlaceBeacon and SetBeacon cast the beacon without testing its class, so a wrong one has to
    // be stopped here. No beacon at all is accepted.
    if (pBeacon && !pBeacon->IsKindOf(CKCameraBeacon::kClassId)) return refuse("a beacon that is not a camera beacon");

    // No refusal is possible from here on, so the body and the references change hands together.
    TakeBody(pBody);
    m_pQuake = pQuake;
    m_pBeacon = pBeacon;
    m_SquadSlot = slot;
    m_SquadSlot.m_ui8Released = 0;
    // Loading over an enemy that already has a tint must release the old one before its pointer is
    // overwritten.
    if (m_pTintTexture) KitTextureDestroy(m_pTintTexture);
    m_pTintTexture = pTint;
    m_pBeatenLauncher = pLauncher;
    return 1;
}

int CKHkY6Enemy::AfterLoad(int a_iKind) {
    CKEntity::AfterLoad(a_iKind);
    if (a_iKind != 0) return 1;
    ResetDefaults();
    // The old matrix goes first, so running this step again does not leak one.
    CMatrix::Destroy(m_pGroundMatrix);
    m_pGroundMatrix = CMatrix::Create();
    AllocateAnimationChannels();
    CRenderer* pRenderer = CRenderer::GetInstance();
    auto* pClones = pRenderer ? dynamic_cast<CCloneManager*>(pRenderer->GetCloneManager()) : nullptr;
    if (pClones && m_pTintTexture) pClones->ResetElement(m_pTintTexture);
    return 1;
}

// ---------------------------------------------------------------- life cycle

void CKHkY6Enemy::ResetToInitial() { m_StateMachine.Install(m_aHandlers, STATE_COUNT); }

void CKHkY6Enemy::ResetDefaults() {
    CKHkY6EnemyBase::ResetDefaults();
    // The enemy fills its own copy of the table before the machine is given it below.
    for (uint32_t i = 0; i < STATE_COUNT; ++i) m_aHandlers[i] = kEnemyStateHandlers[i];
    // A machine never reset has no table yet.
    if (!m_StateMachine.m_pHandlers) m_StateMachine.Install(m_aHandlers, STATE_COUNT);
    for (CKEnemyTouch& touch : m_aTouches) touch = CKEnemyTouch();
    m_ui8TouchCount = 0;
    m_ui8HitTaken = 0;
    m_ui8StrikeLanded = 0;
    m_fStun = 0.0f;
    m_fStunTimer = 0.0f;
    m_ui8HitSide = 0;
    m_ui8HoldRequested = 0;
    m_pHolder = nullptr;
    m_pLastHolder = nullptr;
    m_pThrowTarget = nullptr;
    m_pThrower = nullptr;
    m_fTrailDuration = m_fTrailLife = m_fTrailTimer = 0.0f;
    ClearAttackPause();
    // Minus one stands for no chosen row: GetAttackRow answers null for it, and AnswerHitQuery
    // then reports no hit.
    m_i32AttackRow = -1;
    m_pTarget = nullptr;
    m_fTargetDistance = 0.0f;
    m_fPostToTargetDistance = 0.0f;
    m_ui8AttackLevel = 0;
    m_ui32Flags &= ~(ENEMY_ATTACK_CHOSEN | ENEMY_TARGET_ESCAPED | ENEMY_TARGET_NEAR_POST);
    m_Leap = CKEnemyLeap();
    // The goal is the spot the enemy already stands on, so a reset leaves it nowhere to go.
    m_vGoalPosition = m_vPosition;
    m_vGoalDirection = CVector3{1.0f, 0.0f, 0.0f};
    m_ui32GoalStyle = 1;
    m_ui8GoalMode = 0;
    // The path client starts idle, with no travel.
    if (m_pPathClient) m_pPathClient->Stop();
    m_SquadSlot.m_ui8Released = 0;
}

// Rebuilds what a fight changes: flags, shield, role, look, volumes, points and holders. The order
// matters in places: the shield flag is settled after the flag mask, the role before the tint that
// is looked up by it, and the placement comes last.
void CKHkY6Enemy::Wake() {
    AttachElements();
    CKGrpY6Enemy* pGroup = GetEnemyGroup();
    if (pGroup) pGroup->AddAwakeMember(this);
    CKHkY6EnemyBase::Wake();
    // The refresh bit is bit 5, inside the range 0 to 7 that the mask below keeps, so the mask
    // alone would leave it set.
    m_ui32Flags &= ~(ENEMY_DISABLED | ENEMY_UNTOUCHABLE | kEnemyRefreshBit | ENEMY_CELL_CHECK);
    // Fresh channels: nothing plays, every time cleared.
    AllocateAnimationChannels();

    m_ui32Flags &= kEnemyWakeKeptFlags;
    const uint32_t ui32Behaviour = GetBehaviourKind();
    // Types 0 and 4 carry a shield with behaviour kind 1, types 1 and 3 with kind 0, and type 2
    // never. So type 3 with kind 0 gets one, while type 0 with kind 0 does not. Without a
    // component the kind reads as 0.
    const bool bShield = ((m_ui8Type == 0 || m_ui8Type == 4) && ui32Behaviour == 1) ||
                         ((m_ui8Type == 1 || m_ui8Type == 3) && ui32Behaviour == 0);
    m_ui32Flags = bShield ? (m_ui32Flags | ENEMY_SHIELD) : (m_ui32Flags & ~ENEMY_SHIELD);

    // Role 4 is the fallback. The group is asked for another only in zone mode 5, or in mode 4
    // with a non-zero zone byte, and never for type 2.
    m_i32Role = 4;
    if (pGroup && (pGroup->IsZoneMode5() || (pGroup->IsZoneMode4() && pGroup->GetZoneByte() != 0)))
        m_i32Role = m_ui8Type == 2 ? 4 : pGroup->ChooseRole(this);
    // The tints know roles 0 to 4; the group's "no role" is none of them.
    if (m_i32Role < 0 || m_i32Role > 4) m_i32Role = 4;

    CNode* pPart0 = GetPart0();
    if (m_ui8Type != 2 && pPart0) {
        CRenderer* pRenderer = CRenderer::GetInstance();
        auto* pClones = pRenderer ? dynamic_cast<CCloneManager*>(pRenderer->GetCloneManager()) : nullptr;
        if (pClones) pClones->SetCloneElement(pPart0, m_pTintTexture, kEnemyRoleTints[m_i32Role]);
    }

    InitAnimationBases();
    InitAnimation(m_ui8AnimGround, m_ui8AnimGround);
    m_ui32Flags &= ~ENEMY_CARRIED_ANIM;
    if (pPart0) {
        pPart0->m_ui32Flags = (pPart0->m_ui32Flags & ~kEnemyPartHidden) | kEnemyPartShown;
        if (m_ui8Type == 4) ScalePart0(pPart0, kEnemyType4PartScale);
    }
    InitTypeLook();

    const CKY6EnemyCpnt* pCpnt = GetCpnt();
    const float fLow = pCpnt ? pCpnt->m_fLowPitch : 1.0f;
    const float fHigh = pCpnt ? pCpnt->m_fHighPitch : 1.0f;
    // Blends between the component's two pitches: with 0.9 and 1.1, a fraction of 0.5 gives 1.0.
    // Without a component both ends are 1.0, so the pitch is exactly 1.0.
    m_fPitch = fLow + CKRandom15::NextFraction() * (fHigh - fLow);

    EnableVolumeGroup(0);
    EnableVolumeGroup(1);
    EnableVolumeGroup(2);
    // Only type 2 keeps its hit volumes 0 and 1 past a wake.
    if (m_ui8Type != 2) {
        DestroyHitVolume(0);
        DestroyHitVolume(1);
    }
    CKHeroGroupInterface* pHeroes = GetHeroGroupInterface();
    SetShieldVolume(pHeroes && pHeroes->IsEventMode());

    // An enemy without a component wakes with no hit points and no shield points.
    m_ui32HitPoints = pCpnt ? static_cast<uint32_t>(pCpnt->m_i32HitPoints) : 0;
    m_ui32ShieldPoints = pCpnt ? static_cast<uint32_t>(pCpnt->m_i32ShieldPoints) : 0;
    SetBeacon(false);
    m_pLastAttacker = nullptr;
    m_pGrabber = nullptr;
    m_pHolder = nullptr;
    m_pLastHolder = nullptr;
    m_ui8HoldRequested = 0;
    m_pThrowTarget = nullptr;
    m_pThrower = nullptr;
    m_fOffNavigationTime = 0.0f;
    // Starts somewhere inside the think period, so enemies woken in the same frame do not all
    // think in the same later one. A period of 0.5 and a fraction of 0.4 give 0.2.
    m_fThinkTimer = CKRandom15::NextFraction() * (pCpnt ? pCpnt->m_fThinkPeriod : 0.0f);
    // Squads place their enemies and take them back; an enemy of no squad starts where its
    // record put it, facing along its post, and leaves play by itself (Update).
    if (!m_pSquad) Teleport(&m_vRecordPosition, &m_SquadSlot.m_vPostDirection, 0);
}

// The counterpart of Wake: it leaves the group's awake members, lets go of the holder and the
// beacon, leaves the current state and disables the three volume groups that Wake enabled.
void CKHkY6Enemy::Sleep() {
    DetachElements();
    StopAllSounds();
    if (CKGrpY6Enemy* pGroup = GetEnemyGroup()) pGroup->RemoveAwakeMember(this);
    CKHkY6EnemyBase::Sleep();
    // A hero still holding the enemy lets it go.
    if (m_pHolder) DetachHolder(m_pHolder);
    SetBeacon(false);
    // There is no frame to pass here. Teleport changes state with a null timer as well, so code
    // reached on these paths cannot count on having one.
    m_StateMachine.Leave(this, nullptr);
    DisableVolumeGroup(0);
    DisableVolumeGroup(1);
    DisableVolumeGroup(2);
}

// Puts the enemy at a place and restarts its states from STATE_APPEAR. The goal comes from the
// squad post and not from the position passed in, so an enemy may appear in one place and have its
// goal in another.
void CKHkY6Enemy::Teleport(const CVector3* a_pPosition, const CVector3* a_pDirection, uint32_t a_ui32SpawnMode) {
    CKHkY6EnemyBase::Teleport(a_pPosition, a_pDirection, a_ui32SpawnMode);
    TakeGoalFromPost();
    // Shifting first and masking afterwards cuts off a mode too large for its field, so it cannot
    // spill into other flags.
    m_ui32Flags = (m_ui32Flags & ~kSpawnModeMask) | ((a_ui32SpawnMode << kSpawnModeShift) & kSpawnModeMask);
    if (a_ui32SpawnMode == 0) UpdateGround();
    if (a_ui32SpawnMode == 3) m_ui32Flags |= ENEMY_CELL_CHECK;
    // Without a direction this step leaves the heading as it is.
    if (a_pDirection) m_fHeading = HeadingOf(*a_pDirection);
    // Has to follow the heading, since PlaceNode builds the node's rotation from it.
    PlaceNode();
    ChangeState(nullptr, STATE_APPEAR);
}

// ---------------------------------------------------------------- messages

int CKHkY6Enemy::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // The base class sees each message first, and the two answers are merged at the end. The
    // enemy's own answer starts at 1 and becomes 0 when a case below has dealt with the message; a
    // message with no usable record keeps the 1.
    const int iBase = CKHkY6EnemyBase::HandleMessage(a_ui16Message, a_pParam);
    int iOwn = 1;
    switch (a_ui16Message) {
        case MSG_POSITION:
            if (CKHeroAimRecord* pAim = MessageRecord<CKHeroAimRecord>(a_pParam)) {
                pAim->m_Point = CVector3{m_vPosition.x, m_vPosition.y + kEnemyAimHeight, m_vPosition.z};
                iOwn = 0;
            }
            break;
        // Answers 0 when a hit may land and 3 when it may not, unlike the plain 1 of an unhandled
        // message.
        case MSG_CAN_BE_HIT: iOwn = CanBeHit() ? 0 : 3; break;
        case MSG_IGNORED: iOwn = 0; break;
        case MSG_ZONE_TARGET_GIVEN:
            if (CKObjectParam* pParam = MessageRecord<CKObjectParam>(a_pParam)) pParam->m_pObject = GetAnchor(0);
            SetZoneTargetHolder(true, false);
            iOwn = 0;
            break;
        case MSG_ZONE_TARGET_TAKEN:
            SetZoneTargetHolder(false, false);
            iOwn = 0;
            break;
        case MSG_TARGET_EVENT:
            if (CKGrpY6Enemy* pGroup = GetEnemyGroup()) pGroup->FireTargetEvent(0);
            iOwn = 0;
            break;
        case MSG_HIT_QUERY:
            if (CKHitQuery* pQuery = MessageRecord<CKHitQuery>(a_pParam)) iOwn = AnswerHitQuery(pQuery);
            break;
        case MSG_HIT_RECORD: {
            CKHitInfo* pInfo = MessageRecord<CKHitInfo>(a_pParam);
            // Only a holder of the hero class can fill the record. The class test also covers the
            // cast in the next line.
            if (pInfo && m_pHolder && m_pHolder->IsKindOf(CKHkY6Hero::kClassId)) {
                static_cast<CKHkY6Hero*>(m_pHolder)->FillAttackInfo(pInfo, 0);
                iOwn = 0;
            }
            break;
        }
        default: break;
    }
    return CombineMessageResults(iBase, iOwn);
}

// Describes the hit this enemy deals. A dropped enemy answers from its component; otherwise the
// current attack row names a member record in the enemy group, which supplies the push and the
// damage. Returns 0 when the query was answered and 1 when there is no hit to describe.
int CKHkY6Enemy::AnswerHitQuery(CKHitQuery* a_pQuery) {
    const CKY6EnemyCpnt* pCpnt = GetCpnt();
    // Tested first, so a dropped enemy answers this way whatever attack row it had chosen. Stored
    // values of 4, 1 and 2 give the push (4, 2, 1).
    if (GetState() == STATE_DROPPED) {
        // Lying dropped, the component's values stand in, taken first, third, second.
        if (pCpnt)
            a_pQuery->m_Push = CVector3{pCpnt->m_afDroppedKnockBack[0], pCpnt->m_afDroppedKnockBack[2],
                                        pCpnt->m_afDroppedKnockBack[1]};
        a_pQuery->m_SourcePoint = m_vPosition;
        a_pQuery->m_i32FacingMode = 0;
        a_pQuery->m_ui8LivesLost = 0;
        a_pQuery->m_ui8Forced = 0;
        return 0;
    }
    // A row the list does not hold describes no hit.
    const CKEnemyAttackEntry* pRow = GetAttackRow(m_i32AttackRow);
    if (!pRow || pRow->m_i32MemberRecord < 0) return 1;
    CKGrpY6Enemy* pGroup = GetEnemyGroup();
    // If the group or the record is missing, the query keeps the push and the lives lost it came
    // with, and is still answered with 0.
    if (const CKEnemyMemberRecord* pMember = pGroup ? pGroup->GetMember(pRow->m_i32MemberRecord) : nullptr) {
        a_pQuery->m_Push = CVector3{pMember->m_afKnockBack[0], pMember->m_afKnockBack[1], pMember->m_afKnockBack[2]};
        a_pQuery->m_ui8LivesLost = pMember->m_ui8Damage;
    }
    a_pQuery->m_SourcePoint = m_vPosition;
    a_pQuery->m_i32FacingMode = 0;
    a_pQuery->m_ui8Forced = 0;
    return 0;
}

// ---------------------------------------------------------------- frame

void CKHkY6Enemy::Update(CKTimer* a_pFrame) {
    if (m_ui32Flags & ENEMY_DISABLED) return;
    // Saved before contacts and states run, so it holds where the enemy stood when the frame
    // began.
    m_vPrevPosition = m_vPosition;
    ProcessContacts();
    UpdateZoneTarget(a_pFrame);
    // Behaviour is chosen only in a frame that brought no reaction, so a reaction is not
    // overridden by a fresh choice.
    if (!ChooseReaction(a_pFrame)) ChooseBehaviour(a_pFrame);
    if (m_StateMachine.m_ui8Current != STATE_NONE) m_StateMachine.Update(this, a_pFrame);
    // Beaten or gone, with no squad to take it back: its body is parked until it wakes again.
    if ((m_ui32Flags & ENEMY_DISABLED) && !m_pSquad) {
        // An enemy with a squad does not come here: it finishes this frame, and the test at the
        // top stops it from the next one until it wakes.
        Sleep();
        return;
    }
    PlaceBeacon();
    UpdateAttacks(a_pFrame);
    UpdateAnimation(a_pFrame);
    CheckPathCell();
    UpdateTimers(a_pFrame);
}

void CKHkY6Enemy::ChangeState(CKTimer* a_pFrame, uint8_t a_ui8State) { m_StateMachine.ChangeState(this, a_pFrame, a_ui8State); }

void CKHkY6Enemy::PlaceNode() {
    if (!m_pNode) return;
    CMatrix* pMatrix = m_pNode->GetModellingMatrix();
    if (!pMatrix) return;
    // The rotation comes from the heading; the node keeps its scale.
    const float fSx = Length(pMatrix->m_Right);
    const float fSy = Length(pMatrix->m_Up);
    const float fSz = Length(pMatrix->m_At);
    // This overwrites the axes, which is why their lengths were measured beforehand.
    pMatrix->SetRotation(1, m_fHeading);
    constexpr float kUnit = 1e-4f;
    // A scale within 0.0001 of one counts as one: 1.00005 is skipped, 1.75 is applied. That keeps
    // rounding in the measured lengths from being fed back into the matrix on each placement.
    if (std::fabs(fSx - 1.0f) > kUnit || std::fabs(fSy - 1.0f) > kUnit || std::fabs(fSz - 1.0f) > kUnit)
        pMatrix->ScaleAxes(fSx, fSy, fSz);
    MatrixSetPos(pMatrix, &m_vPosition);
    m_pNode->MarkChanged();
    // Its volumes are read by contacts later in this frame, before the frame's transform
    // pass: the node's world matrix (and theirs) follow at once.
    m_pNode->UpdateTransform(true);
}

// Moves the beacon's node to the enemy's anchor 1. If the beacon is off or not running, or the
// anchor has no world position, the node stays where it was.
void CKHkY6Enemy::PlaceBeacon() {
    if (!m_pBeacon || !m_bBeaconOn) return;
    auto* pBeacon = static_cast<CKCameraBeacon*>(m_pBeacon);
    if (!(pBeacon->m_ui8RunFlags & CKCameraBeacon::kRunActive) || !pBeacon->m_pNode) return;
    CSGHotSpot* pAnchor = GetAnchor(1);
    CVector3 at;
    if (!pAnchor || !pAnchor->GetWorldPosition(&at)) return;
    CMatrix* pMatrix = pBeacon->m_pNode->GetModellingMatrix();
    if (!pMatrix) return;
    pMatrix->m_Pos = at;
    // The position was written straight into the matrix, so the identity mark must go, or a reader
    // trusting it could ignore the move.
    pMatrix->m_ui32Flags &= ~CMatrix::kFlagIdentity;
    pBeacon->m_pNode->MarkChanged();
}

void CKHkY6Enemy::UpdateCooldown(CKTimer* a_pFrame) {
    const float fDt = a_pFrame ? a_pFrame->GetDelta() : 0.0f;
    // A timer runs until it is below zero and then rests: 0.02 less a step of 0.05 stays at -0.03.
    // One cleared to 0 still takes one more step. Without a timer the step is 0 and nothing moves.
    if (m_fAttackPause >= 0.0f) m_fAttackPause -= fDt;
    const uint32_t ui32Rows = GetAttackRowCount();
    for (uint32_t i = 0; i < ui32Rows; ++i)
        if (m_afRowCooldowns[i] >= 0.0f) m_afRowCooldowns[i] -= fDt;
}

// Clears the cool-downs of all rows, including those past the component's attack count that
// UpdateCooldown does not touch.
void CKHkY6Enemy::ClearAttackPause() {
    m_fAttackPause = 0.0f;
    for (float& f : m_afRowCooldowns) f = 0.0f;
}

// ---------------------------------------------------------------- what heroes call

bool CKHkY6Enemy::IsAlive() {
    // An enemy out of hit points goes to the beaten state: the state alone tells.
    const uint8_t ui8State = m_StateMachine.m_ui8Current;
    return ui8State != STATE_BEATEN && ui8State != STATE_GONE;
}

bool CKHkY6Enemy::IsSolid() {
    // A hero meets an enemy that stands in the fight, not one in a hero's hands or flying.
    switch (m_StateMachine.m_ui8Current) {
        case STATE_HELD:
        case STATE_THROWN:
        case STATE_TOSSED:
        case STATE_BEATEN:
        case STATE_GONE: return false;
        default: return true;
    }
}

// Stricter than IsSolid: an enemy that is appearing, dropped or falling still blocks a hero but
// cannot be hit. The untouchable flag overrides any state.
bool CKHkY6Enemy::CanBeHit() {
    if (m_ui32Flags & ENEMY_UNTOUCHABLE) return false;
    switch (GetState()) {
        case STATE_APPEAR:
        case STATE_HELD:
        case STATE_THROWN:
        case STATE_TOSSED:
        case STATE_DROPPED:
        case STATE_BEATEN:
        case STATE_GONE:
        case STATE_FALL: return false;
        default: return true;
    }
}

// Needs a component, enough stun, a type other than 2, no current holder, and the hurt or dizzy
// state. Reaching the threshold is enough: a stun of 3 against a threshold of 3 passes.
bool CKHkY6Enemy::CanBeGrabbed() {
    const CKY6EnemyCpnt* pCpnt = GetCpnt();
    const uint8_t ui8State = GetState();
    return pCpnt && m_fStun >= pCpnt->m_fStunThreshold && m_ui8Type != 2 && !m_pHolder &&
           (ui8State == STATE_HURT || ui8State == STATE_DIZZY);
}

void CKHkY6Enemy::AttachHolder(CKObject* a_pHero) {
    // The first holder wins: another hero's call changes nothing until DetachHolder has run.
    if (m_pHolder) return;
    m_ui8HoldRequested = 1;
    // The last holder and the grabber outlive the hold itself; DetachHolder leaves both in place
    // and the next Wake clears them.
    m_pHolder = m_pLastHolder = m_pGrabber = a_pHero;
}

void CKHkY6Enemy::DetachHolder(CKObject* a_pHero) {
    // Only the current holder can end the hold, so a late call from an earlier one cannot free the
    // enemy from somebody else's hands.
    if (!a_pHero || a_pHero != m_pHolder) return;
    m_ui8HoldRequested = 0;
    m_pHolder = nullptr;
    // Has to happen here, because SetCarried does nothing once the holder is gone.
    m_ui32Flags &= ~ENEMY_CARRIED_ANIM;
    SetAnimationRestart(true, 0, 0);
}

void CKHkY6Enemy::ReactToHolder(CKObject* a_pHero) {
    if (!a_pHero || a_pHero != m_pHolder) return;
    m_ui32Flags |= ENEMY_STRUGGLING;
    StrikeWithTrail(1, true, false);
}

void CKHkY6Enemy::StruggleInPlace(bool a_bStart) {
    // The reverse of PlaceNode: the node's world position becomes the enemy's, so the strike
    // starts from where the body is seen.
    if (m_pNode) m_vPosition = EnemyNodeWorldPosition(m_pNode);
    StrikeWithTrail(0, a_bStart, false);
}

void CKHkY6Enemy::SetCarried(bool a_bOn) {
    if (!m_pHolder) return;
    m_ui32Flags = a_bOn ? (m_ui32Flags | ENEMY_CARRIED_ANIM) : (m_ui32Flags & ~ENEMY_CARRIED_ANIM);
}

// Returns 0 when the strike group, its volume or the right volume class is missing, so callers
// need no test of their own. With group starts 0, 2, 3 and 5 the radius comes from volume 5, which
// takes at least six volumes.
float CKHkY6Enemy::GetBodyRadius() {
    // The first volume of the strike group.
    constexpr uint32_t kStrikeGroup = 3;
    if (m_ui8VolumeGroupCount <= kStrikeGroup || !m_pui8VolumeGroupStarts || !m_ppVolumes) return 0.0f;
    const uint32_t ui32Index = m_pui8VolumeGroupStarts[kStrikeGroup];
    if (ui32Index >= m_ui8VolumeCount) return 0.0f;
    CKObject* pVolume = m_ppVolumes[ui32Index];
    return pVolume && pVolume->IsKindOf(CKBoundingVolume::kClassId)
               ? static_cast<CKBoundingVolume*>(pVolume)->m_fBoundingRadius
               : 0.0f;
}

CKObject* CKHkY6Enemy::GetHeadLink() {
    switch (m_ui8Type) {
        case 1:
        case 3: return GetAnchor(15);
        case 2: return GetAnchor(10);
        case 0:
        case 4: return GetAnchor(18);
        default: return nullptr;
    }
}

// ---------------------------------------------------------------- helpers

float CKHkY6Enemy::HeadingOf(const CVector3& a_Direction) {
    // The angle is measured from +z towards +x, ignoring height, and runs from 0 to a full turn.
    // The direction (1, 0, 0) gives acos(0), about 1.571; (-1, 0, 0) gives 6.283 less 1.571, about
    // 4.712. A direction with no horizontal part gives 0.
    const float fLength = std::sqrt(a_Direction.x * a_Direction.x + a_Direction.z * a_Direction.z);
    if (fLength <= 0.0f) return 0.0f;
    const float fX = a_Direction.x / fLength;
    const float fZ = a_Direction.z / fLength;
    // Rounding in the division can push the value just past 1, where acos would return NaN.
    if (std::fabs(fZ) > 1.0f) return fZ >= 0.0f ? 0.0f : 3.14159265f;
    const float fAngle = std::acos(fZ);
    return fX < 0.0f ? 6.28318531f - fAngle : fAngle;
}

// Copies the squad post into the goal the enemy walks to. The direction is flattened to the ground
// and made unit length; a post facing straight up, or with no direction, leaves a zero vector that
// users of the goal have to expect.
void CKHkY6Enemy::TakeGoalFromPost() {
    m_vGoalPosition = m_SquadSlot.m_vPostPosition;
    CVector3 dir{m_SquadSlot.m_vPostDirection.x, 0.0f, m_SquadSlot.m_vPostDirection.z};
    const float fLength = Length(dir);
    m_vGoalDirection = fLength > 0.0f ? CVector3{dir.x / fLength, 0.0f, dir.z / fLength} : CVector3{0.0f, 0.0f, 0.0f};
    // Only the two lowest bits count as the style, so a stored 6 becomes 2.
    m_ui32GoalStyle = m_SquadSlot.m_ui32Style & 3u;
    m_ui8GoalMode = m_SquadSlot.m_ui8GoalMode;
}

// Null covers three cases: no visual set, no such anchor, and an anchor that is not a hot spot.
CSGHotSpot* CKHkY6Enemy::GetAnchor(uint32_t a_ui32Index) const {
    // The set answers null past its anchors.
    const CKEnemySectorCpnt* pSet = GetVisualSet();
    CKObject* pAnchor = pSet ? pSet->GetAnchorNode(a_ui32Index) : nullptr;
    return pAnchor && pAnchor->IsKindOf(CSGHotSpot::kClassId) ? static_cast<CSGHotSpot*>(pAnchor) : nullptr;
}

CNode* CKHkY6Enemy::GetPart0() const {
    const CKEnemySectorCpnt* pSet = GetVisualSet();
    CKObject* pPart = pSet ? pSet->GetPart(0) : nullptr;
    return pPart && pPart->IsKindOf(CNode::kClassId) ? static_cast<CNode*>(pPart) : nullptr;
}

void CKHkY6Enemy::ScalePart0(CNode* a_pPart, float a_fScale) {
    CMatrix* pMatrix = a_pPart->GetModellingMatrix();
    if (!pMatrix) return;
    // Scaled from the axes it had the first time, so that waking again does not grow it.
    if (m_pScaledPart != a_pPart) {
        // Remembering the part marks its axes as recorded. A different part is recorded afresh,
        // before it has been scaled here.
        m_pScaledPart = a_pPart;
        m_aPartBaseAxes[0] = pMatrix->m_Right;
        m_aPartBaseAxes[1] = pMatrix->m_Up;
        m_aPartBaseAxes[2] = pMatrix->m_At;
    }
    // Going back to the recorded axes makes each call start from the same size: an axis of length
    // 1 becomes 1.75 on every wake, where scaling the result again would give 3.0625.
    pMatrix->m_Right = m_aPartBaseAxes[0];
    pMatrix->m_Up = m_aPartBaseAxes[1];
    pMatrix->m_At = m_aPartBaseAxes[2];
    ScaleMatrixAxes(pMatrix, a_fScale);
    a_pPart->MarkChanged();
}

void CKHkY6Enemy::SetBeacon(bool a_bOn) {
    // Remembered even without a beacon object; PlaceBeacon reads it to decide whether to follow
    // the enemy.
    m_bBeaconOn = a_bOn;
    if (m_pBeacon) static_cast<CKCameraBeacon*>(m_pBeacon)->SetActive(a_bOn);
}

uint32_t CKHkY6Enemy::GetBehaviourKind() const {
    const CKY6EnemyCpnt* pCpnt = GetCpnt();
    return pCpnt ? static_cast<uint32_t>(pCpnt->m_ui32BehaviourKind) : 0;
}

uint32_t CKHkY6Enemy::GetAttackRowCount() const {
    const CKY6EnemyCpnt* pCpnt = GetCpnt();
    const uint32_t ui32Count = pCpnt ? pCpnt->GetAttackCount() : 0;
    // One cool-down per row: rows past them are never used.
    return ui32Count < kRowCooldownCount ? ui32Count : kRowCooldownCount;
}

const CKEnemyAttackEntry* CKHkY6Enemy::GetAttackRow(int32_t a_i32Row) const {
    if (a_i32Row < 0 || static_cast<uint32_t>(a_i32Row) >= GetAttackRowCount()) return nullptr;
    // The component needs no null test here: without one the row count is 0, and the line above
    // has already returned.
    return GetCpnt()->GetAttack(static_cast<uint32_t>(a_i32Row));
}

// A level outside the component's table, or a missing component, gives a range of 0 instead of
// reading past the array. GetStrikeDistance follows the same rule.
float CKHkY6Enemy::GetApproachRange(uint32_t a_ui32Level) const {
    const CKY6EnemyCpnt* pCpnt = GetCpnt();
    return pCpnt && a_ui32Level < CKY6EnemyCpnt::kAttackLevelCount ? pCpnt->m_afApproachRanges[a_ui32Level] : 0.0f;
}

float CKHkY6Enemy::GetStrikeDistance(uint32_t a_ui32Level) const {
    const CKY6EnemyCpnt* pCpnt = GetCpnt();
    return pCpnt && a_ui32Level < CKY6EnemyCpnt::kAttackLevelCount ? pCpnt->m_afStrikeDistances[a_ui32Level] : 0.0f;
}

CKObject* CKHkY6Enemy::GetEffectNode() const { return m_pNode; }
