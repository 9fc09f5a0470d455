#pragma once
// The abstract hook of a playable hero: its link to the hero group, its start placement,
// its model's parts, its tuning values, its six words of state bits, its four rule sets
// and its answers to messages and queries. The concrete hero fills in what differs
// between hero kinds.
#include <cstdint>

#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "collision/pathfinding/PFRecords.h"
#include "core/interfaces/CKGameManagerInterface.h"
#include "core/math/CVector3.h"
#include "core/objects/CKHookRoot.h"
#include "gameplay/CKHook.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "heroes/HeroesClassIds.h"
#include "heroes/hero/CKHeroRecords.h"
#include "heroes/hero/CKHeroRule.h"

class CKAnmKeyFrameController;
class CKGrpY6Hero;
class CKParticlesNodeInterface;
class CKSound;
class CKTimer;
class CSGHotSpot;
struct HeroRecordInLoad;

// One rule set of a hero: its sorted copy of a table, the behaviours in that order and
// the machine over them. A state is a sorted row index.
struct CKHeroRuleSet {
    CKHeroRule* m_pRows = nullptr;
    CKStateMachine::Handler* m_pHandlers = nullptr;
    CKStateMachine m_Machine;

    uint8_t GetCount() const { return m_pRows ? m_Machine.m_ui8Count : 0; }
    uint8_t GetCurrent() const { return m_Machine.m_ui8Current; }
};

class CKHkY6HeroBase : public CKHookRoot, public CKHeroInterface {
    K_DECLARE_ABSTRACT_CLASS(CKHkY6HeroBase, CKHookRoot)
public:
    // The six words of state bits.
    enum EFlagWord : uint32_t { MOTION, HOLD, OPTION, STATUS, EXTRA, CONTROL, FLAG_WORD_COUNT };
    static constexpr uint8_t kNone = 255;
    static constexpr float kUnsetTime = -1000.0f;
    static constexpr uint32_t kShadowCpntClassId = 1158;
    static constexpr uint32_t kHotSpotRoleCount = 6;
    static constexpr uint32_t kConfigFlagCount = 24;
    // Configuration flag 0: the hero may take the lead.
    static constexpr uint32_t kConfigCanLead = 0;
    // Query identifiers of BindQuery.
    enum EQuery : uint32_t { QUERY_ON_GROUND = 0, QUERY_FOLLOW_DISTANCE = 1, QUERY_SELF_LED = 2 };

    // A test tool's view of the update: called with a short name at each step when set.
    using StepTrace = void (*)(void* a_pContext, const CKHkY6HeroBase* a_pHero, const char* a_szStep);
    static void SetStepTrace(StepTrace a_pfnTrace, void* a_pContext);
    // A test tool's view of the messages a hero sends: the receiver (null for the game
    // manager), the message and its value (the hero's own address for object parameters).
    using MessageTrace = void (*)(void* a_pContext, const CKHkY6HeroBase* a_pHero, CKObject* a_pTarget,
                                  uint16_t a_ui16Message, int32_t a_i32Value);
    static void SetMessageTrace(MessageTrace a_pfnTrace, void* a_pContext);

    CKHkY6HeroBase();
    ~CKHkY6HeroBase() override;

    // Bit a_ui32Bit of word a_eWord.
    bool TestFlag(EFlagWord a_eWord, uint32_t a_ui32Bit) const { return (m_aui32Flags[a_eWord] >> a_ui32Bit) & 1u; }
    void SetFlag(EFlagWord a_eWord, uint32_t a_ui32Bit, bool a_bOn) {
        if (a_bOn)
            m_aui32Flags[a_eWord] |= 1u << a_ui32Bit;
        else
            m_aui32Flags[a_eWord] &= ~(1u << a_ui32Bit);
    }

    // A leader follows itself.
    bool IsSelfLed() const { return m_ui8FollowedHero == m_ui8HeroIndex; }
    uint8_t GetHeroIndex() const { return m_ui8HeroIndex; }
    uint8_t GetControllerIndex() const { return m_ui8Controller; }
    bool IsHeld() const { return m_pHolder != nullptr; }
    bool IsAirborne() const { return TestFlag(MOTION, 0); }
    // The hero of the group's slot this one follows (itself for a leader), or null.
    CKHkY6HeroBase* GetFollowedHero() const;
    // The group's hero slot count; 0 without a group.
    uint8_t GetSlotCount() const;
    bool IsGroupInEventMode() const;

    // ---- CKObject and the engine phases
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    int BindQuery(CKQueryBinding* a_pBinding, int a_iKind) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    // The entity switched on: the hero comes back clean.
    void Enable() override;
    // The entity switched off: the run-time state starts again where the hero stands.
    void Disable() override;
    CKObject* GetComponent(uint32_t a_ui32ClassId) override;

    // ---- CKHeroInterface
    CKHookRoot* GetHeroHook() override { return this; }
    const CVector3* GetPosition() override { return &m_Position; }
    const CVector3* GetPreviousPosition() override { return &m_PreviousPosition; }
    bool IsLeader() override { return IsSelfLed(); }
    uint8_t GetHeroIndex() override { return m_ui8HeroIndex; }
    int32_t GetPlayerIndex() override { return m_ui8Controller; }
    CKObject* GetSceneNode() override;
    using CKHeroInterface::CanBeHeldBy;

    // ---- what differs between hero kinds
    // Called once the rule sets are built.
    virtual void InitSpecific() = 0;
    virtual void OnLeadershipChanged() = 0;
    // Whether the hero lets the object hold it in the holder's mode.
    virtual bool CanBeHeldBy(CKObject* a_pHolder, uint8_t a_ui8Mode) = 0;
    virtual void ReadPadSpecific() = 0;
    virtual uint8_t GetSurfaceState() = 0;
    virtual bool IsKnockBackActive() = 0;
    virtual uint8_t GetAutonomousMode() = 0;
    virtual void UpdateAttachmentsSpecific() = 0;
    virtual bool AcceptsContact(CKTimer* a_pFrame, CKObject* a_pBody) {
        (void)a_pFrame, (void)a_pBody;
        return true;
    }
    virtual void BeforeAutonomousRules() {}
    virtual void BeforeHeldRules() = 0;
    virtual void AfterAnimationRules(CKTimer* a_pFrame) { (void)a_pFrame; }
    virtual void UpdateSpecificStep1(CKTimer* a_pFrame) = 0;
    virtual void UpdateSpecificStep2(CKTimer* a_pFrame) = 0;
    virtual void UpdateSpecificStep3(CKTimer* a_pFrame) = 0;
    virtual void UpdateSpecificStep4(CKTimer* a_pFrame) = 0;
    virtual void UpdateSpecificStep5(CKTimer* a_pFrame) = 0;
    virtual void OnHoldBegin() = 0;
    virtual void OnHoldEnd() = 0;
    virtual bool IsActionBlocking() { return false; }
    virtual bool IsAnimationLocked() { return false; }
    virtual void ResetRuntimeSpecific() = 0;
    virtual void ResetSpecific() = 0;
    virtual void OnContactNode(void* a_pContact, CKObject* a_pOwnBody, CKObject* a_pOtherBody) {
        (void)a_pContact, (void)a_pOwnBody, (void)a_pOtherBody;
    }
    virtual bool CanTakeLead() { return true; }
    virtual bool IsSelectable() { return true; }
    // The pad action of logical input 6.
    virtual bool IsSwitchButtonPressed();
    virtual bool IsInAir() { return IsAirborne(); }
    virtual void ReactToGroundSpecific(CKTimer* a_pFrame) { (void)a_pFrame; }
    virtual uint32_t GetPassThroughFlags() = 0;
    virtual void OnSpecificMessage(void* a_pParam) = 0;
    // Takes up an object offered for use when the hero may be held by it.
    virtual void UseObject();
    // Whether the hero accepts that the lead leaves it or comes to it now.
    virtual bool CanSwitchLeader();
    // Puts the scene node where the hero stands, facing its facing.
    virtual void UpdateNode(CKTimer* a_pFrame);
    virtual void AfterMotionRules(CKTimer* a_pFrame) { (void)a_pFrame; }
    virtual void OnTouchObject(CKObject* a_pObject, const CVector3* a_pPoint, CKObject* a_pBody, bool a_bTakeAllLives) {
        (void)a_pObject, (void)a_pPoint, (void)a_pBody, (void)a_bTakeAllLives;
    }

    // ---- operations the other hero code shares
    // The run-time state from the start placement (initial) or from where the node stands.
    void ResetRuntime(bool a_bInitial);
    // Applies the hero's role after its followed hero index changed.
    void SetLeaderState(bool a_bInitial, bool a_bValue);
    // A held hero tells its holder that it leaves (0x940).
    void NotifyHolderOfRelease();
    void SetTargetOrder(bool a_bOn);
    // The active mechanism of the class one of whose grounds is under the hero, or null.
    CKObject* FindMechanismUnderFeet(uint32_t a_ui32ClassId) const;
    // Builds the hero's animation channels, pad buffer and four rule sets.
    void InitRuleSets();
    // Position (the node's when null) and facing (the node's when null), the heading, the
    // previous positions.
    void PlaceAt(const CVector3* a_pPosition, const CVector3* a_pDirection);
    // Places the hero with a heading; the ground check is not done here yet (false).
    bool PlaceHero(const CVector3* a_pPosition, const CVector3* a_pHeading, bool a_bTellHolder, bool a_bCheckGround,
                   int16_t a_i16Hint, bool a_bKeepMotionState);
    // Zeroes the pad state the pad routine fills.
    void ClearPadInput(bool a_bKeepStatus17);
    // The hero's node was drawn in the renderer's latest frame.
    bool WasDrawnLastFrame() const;

    // The rule sets, in the update's order.
    void UpdateAutonomousRules(CKTimer* a_pFrame);
    void UpdateHeldRules(CKTimer* a_pFrame);
    void UpdateMotionRules(CKTimer* a_pFrame);
    void UpdateAnimationRules(CKTimer* a_pFrame);
    // One frame of a rule set: select, change, update.
    void RunRuleSet(CKHeroRuleSet& a_Set, CKTimer* a_pFrame);
    uint8_t SelectRule(CKHeroRuleSet& a_Set, CKTimer* a_pFrame);
    // Exit call with other state 255 and no current rule.
    void LeaveRuleSet(CKHeroRuleSet& a_Set, CKTimer* a_pFrame);

    // The update's steps that belong to the hero's contacts, locomotion, following and cues.
    void UpdateContacts(CKTimer* a_pFrame);
    void UpdateGroundReaction(CKTimer* a_pFrame);
    bool CatchUpPlacement(bool a_bTellHolder, bool a_bKeepMotionState);
    void UpdateBodyRadii();
    void UpdateCues(CKTimer* a_pFrame);

    // ---- loaded
    // The group this hero belongs to (a loaded reference).
    CKGrpY6Hero* m_pGroup = nullptr;
    uint8_t m_ui8HeroIndex = 0;
    uint8_t m_ui8FollowedHero = 0;
    uint8_t m_ui8Controller = 0;
    CKHeroStartPlacement m_StartPlacement;
    // The per-hero arrays; their lengths are the group's answers for the hero's slot.
    CSGHotSpot** m_ppHotSpots = nullptr;
    CKObject** m_ppObjectListB = nullptr;
    CKObject** m_ppCollisionBodies = nullptr;
    CKObject** m_ppObjectListD = nullptr;
    CKObject** m_ppObjectListE = nullptr;
    // Object reference F: what the shadow service draws for the hero.
    CKObject* m_pShadowObject = nullptr;
    CKHeroShadowRecord m_ShadowRecord;
    uint8_t m_ui8FlagByte = 0;
    uint8_t m_ui8NoShadow = 0;
    CKObject* m_pObjectG = nullptr;
    CKObject* m_pWakeEffect = nullptr;
    CKObject* m_pObjectH = nullptr;
    CKObject* m_pHolder = nullptr;
    uint32_t m_ui32HoldMode = 0;
    CKObject* m_pUseRequest = nullptr;
    uint32_t m_ui32UseRequestMode = 0;
    CKHeroRuleSet m_AutonomousRules;
    uint8_t m_ui8AutonomousMode = 0;
    float m_fOffScreenSince = kUnsetTime;
    float m_fOnScreenSince = kUnsetTime;
    float m_fLeaderDistanceSq = 0.0f;
    CKHeroRuleSet m_HeldRules;
    uint8_t m_ui8ActionState = 0;
    CKObject* m_pContactObjectA = nullptr;
    CVector3 m_ContactPointA{0.0f, 0.0f, 0.0f};
    CKObject* m_pContactObjectB = nullptr;
    CVector3 m_ContactPointB{0.0f, 0.0f, 0.0f};
    CKObject* m_pTouchedObject = nullptr;
    CVector3 m_TouchPoint{0.0f, 0.0f, 0.0f};
    CKObject* m_pLastHitTarget = nullptr;
    CKObject* m_pContactOwner = nullptr;
    void* m_apContactLists[2] = {nullptr, nullptr};
    float m_fTouchScale = 1.0f;
    uint8_t m_ui8Variant = kNone;
    float m_fEventTime = kUnsetTime;
    uint8_t m_aui8Cleared[17] = {};
    CKObject** m_ppAnimDictionaries = nullptr;
    CKObject* m_pAnimationTable = nullptr;
    CKHeroRuleSet m_AnimationRules;
    float m_fIdleStamp = 0.0f;
    float m_fLastAdvance = 0.0f;
    float m_fBlendTime = 0.0f;
    int32_t m_i32AnimArgument = 0;
    int16_t m_i16Animation = -1;
    CKObject* m_pSavedAnimController = nullptr;
    CKObject* m_pObjectI = nullptr;
    uint8_t m_ui8SurfaceState = 0;
    uint8_t m_aui8HotSpotRoles[kHotSpotRoleCount] = {kNone, kNone, kNone, kNone, kNone, kNone};
    CKGroundContact m_GroundContact0;
    // Object reference J: what the group's overlay channel shows for the hero.
    CKObject* m_pObjectJ = nullptr;
    // 24 feature switches; flag 0: the hero may take the lead.
    uint8_t m_aui8ConfigFlags[kConfigFlagCount] = {};
    CKHeroSpeedClass* m_pSpeedClasses = nullptr;
    CKHeroJumpRecord* m_pJumpChain = nullptr;
    float* m_pfBodyRadiusOffsets = nullptr;
    CKHeroTuning m_Tuning = {};
    uint32_t m_aui32Flags[FLAG_WORD_COUNT] = {};

    // ---- pad and following
    uint8_t* m_pui8PadActions = nullptr;
    int16_t m_i16StickX = 0;
    int16_t m_i16StickY = 0;
    CVector3 m_RawStick{0.0f, 0.0f, 0.0f};
    CVector3 m_StickDirection{0.0f, 0.0f, 0.0f};
    uint8_t m_ui8StickMagnitude = 0;
    uint8_t m_ui8PadSpeedClass = 0;
    float m_afAnalogValues[2] = {0.0f, 0.0f};
    CVector3 m_FollowTarget{0.0f, 0.0f, 0.0f};
    CVector3 m_FollowDirection{0.0f, 0.0f, 0.0f};
    uint32_t m_ui32FollowState = 0;
    uint8_t m_ui8FollowByte = 0;
    CVector3 m_WantedDirection{0.0f, 0.0f, 1.0f};
    float m_fWantedSpeed = 0.0f;
    CVector3 m_StartPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_StartPositionCopy{0.0f, 0.0f, 0.0f};
    // The path-finding client: kinds 7 and class 128 until a reset takes the tuning's.
    CKPFMover m_PathClient{CKPFMover::kDefaultFlags, 0.5f * 0.2f, 0.2f, 1.0f};
    CKPathFindingCpnt m_PathFollower;

    // ---- motion
    CVector3 m_CatchUpOffset{0.0f, 0.0f, 0.0f};
    CVector3 m_FallReference{0.0f, 0.0f, 0.0f};
    float m_fProbeRadius = 0.0f;
    float m_fProbeHeight = 0.0f;
    uint32_t m_ui32ProbeInclude = 1;
    uint32_t m_ui32ProbeExclude = 8;
    CKGroundContact m_GroundContact1;  // the ground under the hero
    CKGroundContact m_GroundContact2;  // the previous one
    float m_fHeight = 0.0f;
    CKHeroRuleSet m_MotionRules;
    float m_fSpeed = 0.0f;
    float m_fVerticalSpeed = 0.0f;
    float m_fHeading = 0.0f;
    // Motion state: where the hero stands and where it faces (unit, horizontal).
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    CVector3 m_Facing{0.0f, 0.0f, 1.0f};
    CVector3 m_PreviousPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_PreviousPosition2{0.0f, 0.0f, 0.0f};
    CVector3 m_GroundNormal{0.0f, 1.0f, 0.0f};
    CVector3 m_Displacement{0.0f, 0.0f, 0.0f};
    CVector3 m_FixedDisplacement{0.0f, 0.0f, 0.0f};
    // The contact push-out, the side-step displacement and the placement push-out.
    CVector3 m_aPushOuts[3] = {};
    float m_fGravity = 0.0f;
    uint8_t m_ui8SpeedClass = 0;
    uint8_t m_ui8PreviousSpeedClass = 0;
    uint8_t m_ui8JumpIndex = kNone;
    uint8_t m_ui8PreviousJumpIndex = kNone;
    float m_fJumpStartTime = kUnsetTime;
    float m_fSteepGroundTime = kUnsetTime;
    float m_fLedgeRetryDelay = 0.0f;
    float m_fLedgeTimer = kUnsetTime;
    uint8_t m_ui8LedgeState = 0;
    CKGroundContact m_aPathGroundContacts[2];
    // How long the hero's timed effect lasts; heroes 0 and 1 take the game manager's value.
    float m_fTimedEffectDuration = 0.0f;

    // ---- cues and effects (src/heroes/cues/)
    // The three cue steps of UpdateCues: particle bursts at the feet and hands, the sound
    // bank's cues, then the shadow, the water's splash and wake, and the gauge. The sound
    // bank is object reference I (a sound list), the splash's and the wake's effect data
    // are object references G and H, the shadow's look is object reference F.
    void UpdateEffectCues(CKTimer* a_pFrame);
    void UpdateSoundCues(CKTimer* a_pFrame);
    void UpdateShadowAndWater(CKTimer* a_pFrame);
    // The controller's time reduced into one loop of its animation; 0 without a controller.
    static float GetTimeInLoop(const CKAnmKeyFrameController* a_pController);
    // Registers (on) or removes (off) the hero's shadow with the shadow service.
    void SetShadowCaster(bool a_bOn);
    // Lays the shadow on the ground the collision service finds under the hero.
    void UpdateShadowPoint();
    // The player byte of a screen marker's data: 255 when hidden, 254 for a follower or
    // when it is no player's, else the controller.
    void SetMarkerPlayer(CKObject* a_pMarker, bool a_bHide, bool a_bNotAPlayer);
    // The timed gauge the game manager shows: it runs down from its start time and fills
    // again while the hero stands on the ground.
    void UpdateGauge(CKTimer* a_pFrame);
    // The wake that follows a wading hero ends and goes back to the effect service.
    void EndWake();
    // Entry a_ui32Index of the sound list (object reference I); null past it.
    CKSound* GetSoundEntry(uint32_t a_ui32Index) const;
    // Plays a sound of the hero's list where the hero is.
    void PlaySoundEntry(uint32_t a_ui32Index);
    // Entry a_ui32Index of object list B when it is a particle emitter; null otherwise.
    CKParticlesNodeInterface* GetEmitter(uint32_t a_ui32Index) const;
    // The world position of the hot spot of a role; false when the role has none.
    bool GetRolePosition(uint8_t a_ui8Role, CVector3* a_pOut) const;
    // The ground query of the shadow when it follows the lower body point.
    CKGroundContact m_ShadowContact;
    // ---- end of cues and effects

protected:
    // Calls the step trace with the step's name; one predictable branch when unset.
    void TraceStep(const char* a_szStep) const {
        if (s_pfnStepTrace) [[unlikely]]
            s_pfnStepTrace(s_pStepTraceContext, this, a_szStep);
    }
    // The frame record of the clock, or null.
    static CKTimer* ClockFrame();
    // Sends a message with the hero as its object parameter.
    int SendToObject(CKObject* a_pTarget, uint16_t a_ui16Message);
    // Sends the game manager a message whose parameter is a 32-bit value.
    int SendToGameManager(uint16_t a_ui16Message, int32_t a_i32Value);
    // The concrete hero's part of the level record, which follows the base's: read and
    // checked first (null, or what is wrong), kept only when the whole record is good.
    struct SpecificRecord {
        virtual const char* Read(CKStream* a_pStream) = 0;
        virtual void Commit() = 0;

    protected:
        ~SpecificRecord() = default;
    };
    // The level record with the concrete part, if any; a refused record changes nothing.
    int LoadRecord(CKStream* a_pStream, int a_iKind, SpecificRecord* a_pSpecific);
    // The game manager's offer to the hero's controller becomes the use request unless one
    // is pending; false when the offer is the hero group, which the hero never uses.
    bool TakeOfferedUseTarget();
    // Frees every array loading and the rule sets allocated.
    void FreeArrays();
    void FreeRuleSets();

private:
    // Applies a teleport order's placement object; false when the parameter carries none.
    bool TeleportTo(void* a_pParam);
    // A follower's go-to order from a placement object; false when the parameter carries none.
    bool TakeFollowTarget(void* a_pParam);
    bool BuildRuleSet(CKHeroRuleSet& a_Set, const CKHeroRule* a_pTable, uint8_t a_ui8Count, bool a_bAnimation);
    // The record after the hook record, read and checked without changing the hero: null,
    // or what is wrong with it. The group holds the record's mode until the commit or refusal.
    const char* ReadRecord(CKStream* a_pStream, HeroRecordInLoad& a_In);
    void CommitRecord(HeroRecordInLoad& a_In);

    static StepTrace s_pfnStepTrace;
    static MessageTrace s_pfnMessageTrace;
    static void* s_pMessageTraceContext;
    static void* s_pStepTraceContext;
};
