#pragma once
// One enemy soldier of the story mode: its per-frame pipeline, its twenty-state machine,
// its reactions and behaviour choice, its strikes and effects, being held, thrown and
// tossed by the heroes, ground tracking and animation. The enemy group owns the per-type
// tables, the squad gives the post, the parameter component the tuning.
#include <cstdint>

#include "core/objects/CKStateMachine.h"
#include "enemies/components/CKHkMoveCpnt.h"
#include "enemies/groups/CKEnemyGroupMember.h"
#include "enemies/hook/CKHkY6EnemyBase.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"

class CKSound;
struct CKSpeedProfile;
class CNode;
class CSGHotSpot;
struct CKEnemyAttackEntry;
struct CKHitQuery;
struct KitTexture;

// The squad's post for the enemy.
struct CKEnemySquadSlot {
    CVector3 m_vPostPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_vPostDirection{0.0f, 0.0f, 1.0f};
    uint8_t m_aui8Extra[12] = {};  // carried, not used
    int32_t m_i32SlotIndex = -1;
    uint8_t m_ui8WantedKind = 0;
    uint8_t m_ui8GoalMode = 0;
    uint8_t m_ui8Released = 0;
    uint32_t m_ui32Style = 0;  // low 2 bits used
};

// An attacker touching the enemy's hurt volumes: each hits once per contact.
struct CKEnemyTouch {
    CKObject* m_pObject = nullptr;
    uint8_t m_ui8Touched = 0;
    float m_fTimer = 0.0f;
};

// What the attacker writes for the enemy it hits.
struct CKEnemyHitRecord {
    CKObject* m_pTarget = nullptr;
    CKObject* m_pAttacker = nullptr;
    float m_fStunAdded = 0.0f;
    float m_fKnockBackDistance = 0.0f;
    float m_fKnockBackSpeed = 0.0f;
    int32_t m_i32HitKind = 0;        // 1-33
    int32_t m_i32DirectionKind = 0;  // 0-4
    uint16_t m_ui16Damage = 0;
};

class CKHkY6Enemy : public CKHkY6EnemyBase, public CKEnemyInterface, public CKEnemyGroupMember {
    K_DECLARE_CLASS(CKHkY6Enemy, CKHkY6EnemyBase)
public:
    // Flag word bits (the entity flag word; bits 2 and 5 keep their entity meaning).
    static constexpr uint32_t ENEMY_DISABLED = 1u << 3;
    static constexpr uint32_t ENEMY_UNTOUCHABLE = 1u << 4;
    static constexpr uint32_t ENEMY_BIG_DROP = 1u << 6;
    static constexpr uint32_t ENEMY_CELL_CHECK = 1u << 7;
    static constexpr uint32_t ENEMY_MOVE_ANIM = 1u << 8;
    static constexpr uint32_t ENEMY_CARRIED_ANIM = 1u << 9;
    static constexpr uint32_t ENEMY_LEAPING = 1u << 10;
    static constexpr uint32_t ENEMY_HIT_HOLDER = 1u << 11;
    // ENEMY_THROWN (bit 12) and ENEMY_TOSSED (bit 13) come from CKEnemyInterface.
    static constexpr uint32_t ENEMY_STRUGGLING = 1u << 14;
    static constexpr uint32_t ENEMY_TRAIL0 = 1u << 15;
    static constexpr uint32_t ENEMY_ATTACK_CHOSEN = 1u << 16;
    static constexpr uint32_t ENEMY_TARGET_ESCAPED = 1u << 17;
    static constexpr uint32_t ENEMY_TARGET_NEAR_POST = 1u << 18;
    static constexpr uint32_t ENEMY_TARGET_HOLDER = 1u << 19;
    static constexpr uint32_t ENEMY_IDLE_GESTURE = 1u << 20;
    static constexpr uint32_t ENEMY_IDLE_GESTURE_PLAYING = 1u << 21;
    static constexpr uint32_t ENEMY_ALARMED = 1u << 22;
    static constexpr uint32_t ENEMY_LANDED_WALKABLE = 1u << 23;
    static constexpr uint32_t ENEMY_SHIELD = 1u << 24;
    static constexpr uint32_t ENEMY_IN_VOID = 1u << 25;
    static constexpr uint32_t kSpawnModeShift = 26;
    static constexpr uint32_t kSpawnModeMask = 0x7u << kSpawnModeShift;

    enum EState : uint8_t {
        STATE_APPEAR = 0,
        STATE_WALK = 1,
        STATE_HURT = 2,
        STATE_RECOVER = 3,
        STATE_DIZZY = 4,
        STATE_BLOCK = 5,
        STATE_HELD = 6,
        STATE_THROWN = 7,
        STATE_TOSSED = 8,
        STATE_DROPPED = 9,
        STATE_BEATEN = 10,
        STATE_GONE = 11,
        STATE_WIND_UP = 12,
        STATE_STRIKE = 13,
        STATE_STRIKE_END = 14,
        STATE_TAUNT = 15,
        STATE_FALL = 16,
        STATE_TOSS_LANDING = 17,
        STATE_THROW_LANDING = 18,
        STATE_PARRY = 19,
        STATE_COUNT = 20,
        STATE_NONE = 255,
    };
    enum EMessage : uint16_t {
        MSG_POSITION = 0x400,
        MSG_CAN_BE_HIT = 0x402,
        MSG_IGNORED = 0x94c,
        MSG_ZONE_TARGET_GIVEN = 0x94e,
        MSG_ZONE_TARGET_TAKEN = 0x94f,
        MSG_TARGET_EVENT = 0x950,
        MSG_HIT_QUERY = 0xc32,
        MSG_HIT_RECORD = 0x1304,
    };
    static constexpr uint8_t kRowCooldownCount = 8;

    ~CKHkY6Enemy() override;
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void ResetToInitial() override;
    void Update(CKTimer* a_pFrame) override;

    // ---- base slots
    void ReleaseRuntime() override;
    void ResetDefaults() override;
    void Wake() override;
    void Sleep() override;
    void Teleport(const CVector3* a_pPosition, const CVector3* a_pDirection, uint32_t a_ui32SpawnMode) override;
    void* GetSquadSlot() override { return &m_SquadSlot; }

    // ---- what heroes call (CKEnemyInterface)
    uint32_t GetEnemyFlags() const override { return m_ui32Flags; }
    bool CanBeHit() override;
    bool CanBeGrabbed() override;
    void AttachHolder(CKObject* a_pHero) override;
    void DetachHolder(CKObject* a_pHero) override;
    void ReactToHolder(CKObject* a_pHero) override;
    void StruggleInPlace(bool a_bStart) override;
    void SetCarried(bool a_bOn) override;
    void ThrowAt(CKObject* a_pHero, CKObject* a_pTarget) override;
    void ThrowAlong(CKObject* a_pHero, float a_fX, float a_fY, float a_fZ) override;
    void TossTo(CKObject* a_pHero, CKObject* a_pCatcher) override;
    void SetStrikeSphere(bool a_bOn) override;
    void BreakHold() override;
    void HolderSetAnimation(int32_t a_i32Slot, float a_fArgument, int32_t a_i32Row, int32_t a_i32Channel) override;
    void HolderPlaySlot(int32_t a_i32Slot, int32_t a_i32Mode, float a_fFade, float a_fStart, int32_t a_i32Row,
                        int32_t a_i32Channel) override;
    void AddAnimTime(float a_fDelta, int32_t a_i32Row, int32_t a_i32Channel) override;
    float HolderGetAnimationTime(int32_t a_i32Row, int32_t a_i32Channel) override;
    int32_t GetAnimIndex(int32_t a_i32N) override { return m_ui8AnimCarried + a_i32N; }
    float GetBodyRadius() override;
    CKObject* GetHeadLink() override;
    bool IsNotRecovering() override { return m_StateMachine.m_ui8Current != STATE_RECOVER; }
    // The base's ground contact, for the hero side too.
    CKGroundObject* GetCollisionState() override { return CKHkY6EnemyBase::GetCollisionState(); }
    // Neither beaten nor gone.
    bool IsAlive() override;
    // Not held, thrown, tossed, beaten or gone.
    bool IsSolid() override;
    CKObject* GetThrower() const override { return m_pThrower; }
    bool RefusesRider() override { return GetHeadLink() == nullptr; }

    // ---- what the enemy group asks (CKEnemyGroupMember)
    uint8_t GetRole() const override { return static_cast<uint8_t>(m_i32Role); }
    CKObject* GetSquad() const override { return m_pSquad; }
    uint8_t GetEnemyType() const override { return m_ui8Type; }
    // Also what the heroes read (CKEnemyInterface).
    const CVector3& GetPosition() const override { return m_vPosition; }
    CKObject* GetEffectNode() const override;
    CKObject* GetLastAttacker() const override { return m_pLastAttacker; }
    CKObject* GetHolder() const override { return m_pHolder; }
    uint8_t GetLastHitKind() const override { return static_cast<uint8_t>(m_i32LastHitKind); }

    // ---- reactions, behaviour choice, zone target
    bool ChooseReaction(CKTimer* a_pFrame);
    void ChooseBehaviour(CKTimer* a_pFrame);
    bool TryGuard();
    void ApplyHit();
    void ComputeAttackPoint();
    void UpdateZoneTarget(CKTimer* a_pFrame);
    void HandOverZoneTarget(bool a_bToTarget);
    bool IsZoneTargetHolder();
    bool RequestZoneTarget(CKEnemyGroupMember* a_pFrom) override;
    void SetZoneTargetHolder(bool a_bOn, bool a_bRelease);
    void OnRhythmNote(int32_t a_i32Note) override;

    // ---- per-frame pipeline
    void ProcessContacts();
    // Hit direction made unit; too short a one becomes the attacker node's forward axis,
    // else the enemy's backward axis.
    void NormaliseHitDirection(CKObject* a_pAttackerNode);
    void UpdateTimers(CKTimer* a_pFrame);
    void PlaceNode();
    void PlaceBeacon();
    void UpdateAttacks(CKTimer* a_pFrame);
    void UpdateGrabMarker(CKTimer* a_pFrame);
    void UpdateTrailEffect(CKTimer* a_pFrame);
    void UpdateQuake(CKTimer* a_pFrame);
    void UpdateCooldown(CKTimer* a_pFrame);
    void ClearAttackPause();

    // ---- the state machine
    uint8_t GetState() const { return m_StateMachine.m_ui8Current; }
    // Exit the current state, store, enter the new one.
    void ChangeState(CKTimer* a_pFrame, uint8_t a_ui8State);
    uint8_t StateAppear(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateWalk(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateHurt(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateRecover(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateDizzy(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateBlock(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateHeld(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateThrown(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateTossed(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateDropped(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateBeaten(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateGone(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateWindUp(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateStrike(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateStrikeEnd(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateTaunt(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateFall(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateTossLanding(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateThrowLanding(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    uint8_t StateParry(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);

    // ---- contacts, strikes, trails, effects and sounds
    void StrikeWithTrail(uint32_t a_ui32Trail, bool a_bStart, bool a_bMove);
    void EmitHitEffect(uint32_t a_ui32Kind, const CVector3* a_pPosition, const CVector3* a_pDirection, bool a_bFlag);
    void FireHitEffect();
    void FireKnockOutEffect();
    void FireLandingEffect();
    void FireShieldBreakEffect();
    void FireGoneEffect();
    void PlaySound(uint32_t a_ui32Index, bool a_bFlag, bool a_bLoop, float a_fPitch, CKObject* a_pFollow);
    void StopSound(uint32_t a_ui32Index);
    void StopAllSounds();
    uint32_t ChooseAttackSound(uint32_t a_ui32Kind);
    void PlayThrownVoice();

    // ---- held, thrown and tossed
    bool UpdateStraightFlight(CKTimer* a_pFrame);
    bool UpdateHomingFlight(CKTimer* a_pFrame);
    bool CheckFlightBounds();
    void FollowCatchCurve(CKTimer* a_pFrame);
    bool UpdateToss(CKTimer* a_pFrame);
    uint8_t Land();
    // A speed profile: acceleration, hold and deceleration times, start speed,
    // acceleration, deceleration. False past its end.
    static bool EvalSpeedProfile(float a_fTime, const CKSpeedProfile* a_pProfile, float* a_pfSpeed);
    bool FindPathToPost();
    bool IsWallBetween(const CVector3* a_pFrom, const CVector3* a_pTo);
    bool UpdateDash(CKTimer* a_pFrame);
    bool UpdateLandingRoll(CKTimer* a_pFrame, bool a_bForward);
    bool UpdateBeatenFlight(CKTimer* a_pFrame);
    void DropBonus(const CVector3* a_pPosition, const CVector3* a_pDirection);

    // ---- ground, navigation limits, body elements
    bool UpdateGround() override;
    void CheckPathCell();
    void AttachElements();
    void DetachElements();
    void AllocateAnimationChannels();
    void InitTypeLook();
    void SetVariantPartsHidden(bool a_bHidden);
    void SetShieldBroken(bool a_bBroken);
    void SetCenturionPartHidden(bool a_bHidden);
    void EnableStrikeVolumes();
    void SetShieldVolume(bool a_bEventMode);

    // ---- animation
    void UpdateAnimation(CKTimer* a_pFrame);
    void UpdateChannel(uint8_t a_ui8State, CKTimer* a_pFrame, uint32_t a_ui32Row, uint32_t a_ui32Channel);
    void AdvanceChannel(CKTimer* a_pFrame, uint32_t a_ui32Row, uint32_t a_ui32Channel);
    void TickChannel(CKTimer* a_pFrame, uint32_t a_ui32Row, uint32_t a_ui32Channel);
    void SetAnimation(uint32_t a_ui32Slot, float a_fBlend, float a_fStart, bool a_bRestart, uint32_t a_ui32Row = 0,
                      uint32_t a_ui32Channel = 0);
    void InitAnimation(uint32_t a_ui32Current, uint32_t a_ui32Wanted, uint32_t a_ui32Row = 0,
                       uint32_t a_ui32Channel = 0);
    bool HasAnimationEnded(float a_fDt);
    bool IsAnimationAboutToEnd(uint32_t a_ui32Slot, float a_fDt);
    float GetAnimationTime(uint32_t a_ui32Row = 0, uint32_t a_ui32Channel = 0);
    float GetAnimationDuration(uint32_t a_ui32Slot, uint32_t a_ui32Row = 0, uint32_t a_ui32Channel = 0);
    float GetAnimationSpeed(uint32_t a_ui32Row = 0, uint32_t a_ui32Channel = 0);
    uint32_t GetCurrentAnimation(uint32_t a_ui32Row = 0, uint32_t a_ui32Channel = 0);
    void SetAnimationKeepPhase(bool a_bOn, uint32_t a_ui32Row = 0, uint32_t a_ui32Channel = 0);
    bool GetAnimationKeepPhase(uint32_t a_ui32Row = 0, uint32_t a_ui32Channel = 0);
    void SetAnimationRestart(bool a_bOn, uint32_t a_ui32Row = 0, uint32_t a_ui32Channel = 0);
    bool GetAnimationRestart(uint32_t a_ui32Row = 0, uint32_t a_ui32Channel = 0);
    // The channel record, null when the row or channel does not exist.
    CKEnemyAnimChannel* GetChannel(uint32_t a_ui32Row, uint32_t a_ui32Channel) const;
    // Destroys every channel and the row arrays (the runtime release calls it).
    void FreeAnimationChannels();
    void ChooseMoveAnimation();
    void InitAnimationBases();

    // ---- loaded
    CKObject* m_pBeatenLauncher = nullptr;
    CKEnemySquadSlot m_SquadSlot;
    CKObject* m_pQuake = nullptr;
    CKObject* m_pBeacon = nullptr;
    KitTexture* m_pTintTexture = nullptr;  // shared: its use count raised at load

    // ---- run time
    float m_fThinkTimer = 0.0f;
    float m_fPitch = 1.0f;
    int32_t m_i32Role = 4;
    CKEnemyTouch m_aTouches[4];
    uint8_t m_ui8TouchCount = 0;
    uint8_t m_ui8HitTaken = 0;
    uint8_t m_ui8StrikeLanded = 0;
    CVector3 m_vHitPoint{0.0f, 0.0f, 0.0f};
    CVector3 m_vHitDir{0.0f, 0.0f, 0.0f};
    CKObject* m_pLastAttacker = nullptr;
    CKObject* m_pGrabber = nullptr;
    int32_t m_i32LastHitKind = 0;
    uint32_t m_ui32HitPoints = 0;
    float m_fStun = 0.0f;
    float m_fStunTimer = 0.0f;
    uint8_t m_ui8HitSide = 0;
    CKEnemyHitRecord m_HitRecord;
    float m_fSlideSpeed = 0.0f;
    float m_fSlideDeceleration = 0.0f;
    CVector3 m_vAttackerPosition{0.0f, 0.0f, 0.0f};
    uint32_t m_ui32ShieldPoints = 0;
    uint8_t m_ui8HoldRequested = 0;
    CKObject* m_pHolder = nullptr;
    CKObject* m_pLastHolder = nullptr;
    CKObject* m_pThrowTarget = nullptr;
    CVector3 m_vTossStart{0.0f, 0.0f, 0.0f};
    float m_fTossTime = 0.0f;
    CVector3 m_vTossTarget{0.0f, 0.0f, 0.0f};
    CVector3 m_vCatcherPoint{0.0f, 0.0f, 0.0f};
    float m_fTossRecompute = 0.0f;
    float m_fTossSpeedFactor = 1.0f;
    CKObject* m_pThrower = nullptr;
    CVector3 m_vFlightPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_vFlightStart{0.0f, 0.0f, 0.0f};
    CVector3 m_vFlightDir{0.0f, 0.0f, 0.0f};
    uint8_t m_ui8ThrowerAirborne = 0;
    float m_fCurveTime = 0.0f;
    float m_fRollTime = 0.0f;
    float m_fRollSpeed = 0.0f;
    float m_fFallFloor = 0.0f;
    float m_fTrailDuration = 0.0f;
    float m_fTrailLife = 0.0f;
    float m_fTrailTimer = 0.0f;
    float m_fAttackPause = 0.0f;
    float m_afRowCooldowns[kRowCooldownCount] = {};
    uint8_t m_ui8AttackLevel = 0;
    int32_t m_i32AttackRow = -1;
    CKObject* m_pTarget = nullptr;
    CVector3 m_vAttackPoint{0.0f, 0.0f, 0.0f};
    float m_fTargetDistance = 0.0f;
    float m_fPostToTargetDistance = 0.0f;
    float m_fDashTime = 0.0f;
    float m_fDashSpeed = 0.0f;
    uint8_t m_ui8AnimGround = 0;
    uint8_t m_ui8AnimSpecial = 0;
    uint8_t m_ui8AnimCarried = 0;
    CKEnemyLeap m_Leap;
    CVector3 m_vGoalPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_vGoalDirection{1.0f, 0.0f, 0.0f};
    uint32_t m_ui32GoalStyle = 1;
    uint8_t m_ui8GoalMode = 0;
    float m_fCenturionIdleTimer = 0.0f;
    CKStateMachine m_StateMachine;
    CKStateMachine::Handler m_aHandlers[STATE_COUNT] = {};
    float m_fOffNavigationTime = 0.0f;
    // The extra nodes' matrices before the type's scale, taken once (bit i: node i taken),
    // so that every wake scales from the same base.
    CMatrix m_aExtraNodeBase[8] = {};
    uint8_t m_ui8ExtraNodeBaseTaken = 0;
    // The toss: duration and apex time of the arc, and the arc's peak height.
    float m_fTossDuration = 1.0f;
    float m_fTossApex = 0.4f;
    float m_fTossPeak = 0.0f;
    bool m_bBeaconOn = false;
    // Part 0's axes the first time it was scaled, so that every wake scales from them.
    CNode* m_pScaledPart = nullptr;
    CVector3 m_aPartBaseAxes[3] = {};

    // ---- own helpers
    // The heading of a horizontal direction: radians from +z toward +x, in [0, 2 pi).
    static float HeadingOf(const CVector3& a_Direction);
    // Goal = the squad slot's post, its direction made horizontal and unit.
    void TakeGoalFromPost();
    // Anchor node i of the visual set, null past its anchors; part 0 as a scene node.
    CSGHotSpot* GetAnchor(uint32_t a_ui32Index) const;
    CNode* GetPart0() const;
    void ScalePart0(CNode* a_pPart, float a_fScale);
    // Switches the camera beacon (when there is one) and remembers it.
    void SetBeacon(bool a_bOn);
    uint32_t GetBehaviourKind() const;
    // The attack rows the enemy uses: the list's, at most one per cool-down.
    uint32_t GetAttackRowCount() const;
    const CKEnemyAttackEntry* GetAttackRow(int32_t a_i32Row) const;
    // Approach range and strike distance of an attack level (0 past level 2).
    float GetApproachRange(uint32_t a_ui32Level) const;
    float GetStrikeDistance(uint32_t a_ui32Level) const;
    int AnswerHitQuery(CKHitQuery* a_pQuery);
};
