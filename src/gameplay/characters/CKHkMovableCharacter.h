/*
 * Declares one level character as a single object that holds both its loaded settings and its
 * changing play data, so a reset has to tell the two groups of members apart. The settings are
 * m_ui32Behaviour, m_afValues and the references around them; play data sits in the run-time block
 * and the inherited m_ui32Flags. m_StateMachine holds the current state, numbered as in EState,
 * and GetState reads it there instead of keeping a copy. The state handlers share one signature,
 * and the movement helpers take vectors by pointer, so a change made by one helper reaches the
 * next through the caller.
 */
#pragma once
// The level designers' generic character: it stands, idles, wanders inside a rectangular
// area, flies, walks a flagged path with stops, flees from watched objects, reacts when
// touched and follows the leader hero for a while; a pooled collision sphere kills it,
// dropping one burst of bonuses. Flags and the values of its record switch and tune every
// behaviour; the seven behaviours are the states of its state machine.
#include <cstdint>

#include "core/math/CLinearAngleApproach.h"
#include "core/math/CLinearApproach.h"
#include "core/math/CVector3.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKStateMachine.h"
#include "gameplay/GameplayClassIds.h"
#include "gameplay/interfaces/CKSrvPathFindingInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/shadows/CKShadowInstance.h"

// Pointers are the only use of these types here, so their names are enough; a member held by
// value, as m_Shadow is, needs the full header.
class CAnimatedNode;
class CKBonusData;
class CKFxNodeInterface;
class CKSound;
class CKPathStepCpnt;
class CKTimer;

class CKHkMovableCharacter : public CKHookRoot {
    K_DECLARE_CLASS(CKHkMovableCharacter, CKHookRoot)
public:
    // Behaviour flags (loaded).
    static constexpr uint32_t kWalksOnGround = 1u << 0;
    static constexpr uint32_t kRandomStops = 1u << 1;
    static constexpr uint32_t kWatches = 1u << 2;
    // Three bits wide: 0x7 shifted by 3 is 0x38, bits 3 to 5. A plain & tells whether at least one
    // is set; testing for all three needs a comparison with the mask.
    static constexpr uint32_t kReactsMask = 0x7u << 3;
    static constexpr uint32_t kStayOnNavOrBackAndForth = 1u << 7;
    static constexpr uint32_t kFacesToucher = 1u << 8;
    static constexpr uint32_t kAnimated = 1u << 10;
    static constexpr uint32_t kStartsHidden = 1u << 11;
    // A shift, not a mask. Bits 12 and 13 lie between kStartsHidden (11) and kTargetable (14), so
    // a value stored here can be at most 3 before it runs into kTargetable.
    static constexpr uint32_t kSpinAxisShift = 12;
    static constexpr uint32_t kTargetable = 1u << 14;
    static constexpr uint32_t kKeepsUpright = 1u << 15;
    static constexpr uint32_t kRandomAnimStart = 1u << 16;
    static constexpr uint32_t kNoGroundOrWalls = 1u << 17;
    static constexpr uint32_t kFollowsLeader = 1u << 18;
    static constexpr uint32_t kTimedFollow = 1u << 19;
    static constexpr uint32_t kWalkLoopAlways = 1u << 21;
    static constexpr uint32_t kVolumeAlwaysOn = 1u << 22;

    // Run-time flags.
    static constexpr uint32_t kIdleRequested = 1u << 0;
    // Run-time bits reuse the numbers of the behaviour bits: kStopRequested and kRandomStops are
    // both 2. Testing one against the other's word compiles without a warning, so keep each set
    // with its own word.
    static constexpr uint32_t kStopRequested = 1u << 1;
    static constexpr uint32_t kBlocked = 1u << 2;
    static constexpr uint32_t kAlerted = 1u << 3;
    static constexpr uint32_t kTouched = 1u << 4;
    static constexpr uint32_t kDecisionTaken = 1u << 5;
    static constexpr uint32_t kReactionPending = 1u << 6;
    static constexpr uint32_t kOffNavigation = 1u << 7;
    static constexpr uint32_t kOutsideArea = 1u << 8;
    static constexpr uint32_t kDying = 1u << 9;
    static constexpr uint32_t kHideWhenNotDrawn = 1u << 10;
    static constexpr uint32_t kShadowOn = 1u << 11;
    static constexpr uint32_t kGroundQueried = 1u << 12;
    static constexpr uint32_t kAnimationStarted = 1u << 13;
    static constexpr uint32_t kLeaderNear = 1u << 14;
    static constexpr uint32_t kBonusArmed = 1u << 15;
    static constexpr uint32_t kBonusPending = 1u << 16;

    // The follow state's sub-state in the entity flag word.
    static constexpr uint32_t kFollowShift = 17;
    // The mask is 0x60000, bits 17 and 18. In m_ui32Behaviour the same bits are kNoGroundOrWalls
    // and kFollowsLeader, so apply it to m_ui32Flags only.
    static constexpr uint32_t kFollowMask = 0x3u << kFollowShift;

    // A new state goes before STATE_COUNT, which is a count and not a state.
    enum EState : uint8_t {
        STATE_WANDER = 0,
        STATE_PATH_WALK = 1,
        STATE_FLY = 2,
        STATE_IDLE = 3,
        STATE_FLEE = 4,
        STATE_REACT = 5,
        STATE_FOLLOW = 6,
        STATE_COUNT = 7,
    };
    // The values must fit the two bits of kFollowMask, and these four fill them. A cleared flag
    // word reads as FOLLOW_LOOK, not FOLLOW_NONE, so having no follow state must be written
    // explicitly.
    enum EFollow : uint32_t { FOLLOW_LOOK = 0, FOLLOW_CHASE = 1, FOLLOW_HOME = 2, FOLLOW_NONE = 3 };
    // The 16-bit type matches the message parameter of HandleMessage. Each value is explicit, so
    // reordering the list leaves the numbers unchanged.
    enum EMessage : uint16_t {
        MSG_TARGETABLE = 0x400,
        MSG_TARGET_POINT = 0x402,
        MSG_FADE = 0x496,
        MSG_RELEASE_STOP = 0x497,
        MSG_SHOW = 0x498,
        MSG_RESTART_PATH = 0x499,
        MSG_HIDE_WHEN_NOT_DRAWN = 0x49A,
        MSG_SHADOW_IN = 0x49B,
        MSG_SHADOW_OUT = 0x49C,
        MSG_DISARM_BONUS = 0x49D,
    };
    // Indices into m_afValues, numbered by position from 0, so V_COUNT is 30. Inserting or
    // removing an entry renumbers all those after it; V_UNUSED keeps slot 14 occupied so that
    // V_FADE_DURATION stays 15.
    enum EValue : int {
        V_START_HEADING, V_WALK_SPEED, V_WALK_ACCEL, V_TURN_SPEED, V_MIN_WANDER, V_MAX_WANDER, V_MAX_TURN,
        V_STOP_PROBABILITY, V_MIN_IDLE, V_MAX_IDLE, V_RUN_SPEED, V_RUN_ACCEL, V_ALERT_DISTANCE, V_RADIUS,
        V_UNUSED, V_FADE_DURATION, V_SPIN_RATE, V_SCALE, V_SHADOW_FADE, V_LEADER_DISTANCE, V_RELEASE_DISTANCE,
        V_STOP_DISTANCE, V_MAX_HOME_DISTANCE, V_LOOK_LIMIT, V_RETURN_LIMIT, V_FOLLOW_TURN, V_FOLLOW_MAX_SPEED,
        V_FOLLOW_ACCEL, V_CLIMB_TOLERANCE, V_SNAP_TOLERANCE, V_COUNT
    };
    enum ESound : uint32_t {
        SOUND_IDLE_A = 0,
        SOUND_ALARM = 1,
        SOUND_REACTION = 2,
        SOUND_WALK_LOOP = 3,
        SOUND_IDLE_B = 4,
        SOUND_RUN_LOOP = 5,
        SOUND_COUNT = 6,
    };
    enum EAnimation : uint8_t { ANIM_IDLE = 0, ANIM_WALK = 1, ANIM_RUN = 2, ANIM_REACTION = 3, ANIM_FOLLOW = 4 };
    static constexpr float kAnimationFade = 0.3f;
    static constexpr uint32_t kShadowCpntClassId = 1158;
    static constexpr uint32_t kVisibilityQuery = 12;


    ~CKHkMovableCharacter() override;
    void Release() override;
    // The type behind a_pParam is lost in the void pointer, so sender and handler must agree on it
    // for each message; the compiler cannot check the cast.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    // Reports 1 without touching the stream, so no member of this class is saved through here, and
    // a newly added one will not be either.
    int Save(CKStream*, int) override { return 1; }
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void Restart(int a_iMode) override;
    int OnCommand(void* a_pCommand) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Update(CKTimer* a_pFrame) override;
    void OnActivate() override;
    void OnDeactivate() override;
    CKObject* GetComponent(uint32_t a_ui32ClassId) override;

    // The number of nodes of a singly linked list whose next link is the node's first word.
    static uint32_t CountLinkedNodes(const void* a_pHead);
    // 0 for +z, pi for -z, turning toward -x: the facing of heading h is (-sin h, 0, cos h).
    static float HeadingOf(const CVector3* a_pV);

    uint8_t GetState() const { return m_StateMachine.m_ui8Current; }
    // Masks before shifting so that neighbouring bits drop out: a flag word of 0x40001 gives
    // 0x40000, then 2, which is FOLLOW_HOME.
    uint32_t GetFollowState() const { return (m_ui32Flags & kFollowMask) >> kFollowShift; }
    // Returns a reference, not a snapshot. Copy it before moving the character if the old position
    // is still needed afterwards.
    const CVector3& GetPosition() const;

    // ---- loaded
    uint8_t m_ui8MovementKind = 2;
    uint32_t m_ui32Behaviour = 0;
    CVector3 m_RefPoint1 = {0.0f, 0.0f, 0.0f};
    CVector3 m_RefPoint2 = {0.0f, 0.0f, 0.0f};
    CVector3 m_StartPosition = {0.0f, 0.0f, 0.0f};
    // The empty initializer sets all 30 values to 0, V_SCALE and the speeds included, so they are
    // not usable settings until real ones are stored.
    float m_afValues[V_COUNT] = {};
    // Valid indices are 0 to 3, while EAnimation runs up to ANIM_FOLLOW, which is 4, so an
    // animation number needs a range check before it can index this array.
    float m_afAnimRates[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_fSpeechDistance = 0.0f;
    float m_fPromptDistance = 0.0f;
    CKObject* m_pAnimationList = nullptr;
    CKObject* m_pSoundList = nullptr;
    CKObject* m_pVolume = nullptr;
    CKObject* m_pShadowNode = nullptr;
    CVector3 m_Corner1 = {0.0f, 0.0f, 0.0f};
    CVector3 m_Corner2 = {0.0f, 0.0f, 0.0f};
    CKArray<CKObject*> m_WatchedNodes;
    CKObject* m_pPath = nullptr;
    CKPathStepCpnt* m_pPathSteps = nullptr;
    CKObject* m_pSpeechLauncher = nullptr;
    CKEventList m_AnimationEndedEvents;
    CKEventList m_WalkCycleEvents;
    CKEventList m_KilledEvents;
    CKPathFollowRecord m_FollowRecord = {};
    // A raw pointer frees nothing by itself: the old follower has to be released before another is
    // stored here, or it leaks.
    CKPathFollowerInterface* m_pFollower = nullptr;  // owned
    CKObject* m_pExplosionData = nullptr;
    CKBonusData* m_pBonusData = nullptr;
    CKObject* m_pPromptData = nullptr;

    // ---- run-time
    CKTimer* m_pFrame = nullptr;
    // This counter and the next start equal and wrap from 255 to 0. Testing them for equality
    // survives a wrap, while a less-than test does not.
    uint8_t m_ui8StopsReached = 0;
    uint8_t m_ui8StopsReleased = 0;
    CKCollisionFilter m_GroundFilter = {};
    CKGroundContact m_GroundContact;
    // Both animation numbers start at 0, which is ANIM_IDLE, so their being equal does not show
    // that the idle animation was ever started.
    uint8_t m_ui8Animation = 0;
    uint8_t m_ui8RequestedAnimation = 0;
    uint32_t m_ui32Run = 0;
    // Signed so that it can start at -1, which is no valid index; check for it before using the
    // value to look up a node.
    int16_t m_i16NavNode = -1;
    CKObject* m_pTouchingHook = nullptr;
    float m_fFleeHeading = 0.0f;
    float m_fTimer = 0.0f;
    // The sign carries the direction, so a length needs the absolute value: -4 is a distance of 4
    // on the way back. At exactly 0 a test for negative reads as walking forward.
    float m_fPathDistance = 0.0f;  // negative while walking back
    CLinearApproach m_Speed = {0.0f, 1.0f, 0.0f};
    // Headings wrap, unlike m_Speed: from 3.0 to -3.0 radians is about 0.28 the short way round,
    // not 6.0, so plain subtraction gives the wrong turn.
    CLinearAngleApproach m_Heading = {0.0f, 2.0f, 0.0f};
    CVector3 m_WanderTarget = {0.0f, 0.0f, 0.0f};
    float m_fAreaMargin = 0.0f;
    CVector3 m_AreaMin = {0.0f, 0.0f, 0.0f};
    CVector3 m_AreaMax = {0.0f, 0.0f, 0.0f};
    // A zero vector has no direction, so this and m_ReactionDirection need a real value before
    // they are normalised or turned into a heading.
    CVector3 m_SavedFacing = {0.0f, 0.0f, 0.0f};
    CVector3 m_ReactionDirection = {0.0f, 0.0f, 0.0f};
    CKShadowCaster m_Shadow;  // where the ground under the character is; bit 4 of its flags: the ground is marked
    float m_fWanderBlend = 0.0f;
    float m_fFadeTimer = 0.0f;
    float m_fShadowFadeTimer = 0.0f;
    // Alpha bytes run from 0 to 255. Converting a float outside that range to uint8_t is
    // undefined, so clamp first; a fraction of 0.5 times 255 truncates to 127.
    uint8_t m_ui8ShadowAlpha = 255;
    uint8_t m_ui8Alpha = 255;
    float m_fFollowTimer = 0.0f;
    CVector3 m_HomePosition = {0.0f, 0.0f, 0.0f};
    // With m_HomeUp this default is an upright pose facing +z, which is heading 0. The two must
    // stay perpendicular to describe a valid orientation.
    CVector3 m_HomeFacing = {0.0f, 0.0f, 1.0f};
    CVector3 m_HomeUp = {0.0f, 1.0f, 0.0f};
    CVector3 m_FollowTarget = {0.0f, 0.0f, 0.0f};
    // Needed because the zero vector in m_FollowTarget is also a real point in the level; test
    // this flag before using the target.
    bool m_bHasFollowTarget = false;
    float m_fFollowSpeed = 0.0f;
    bool m_bDisabled = false;
    bool m_bAnimationEnded = false;  // the current animation reached its end this frame
    CKFxNodeInterface* m_pPromptNode = nullptr;  // the button prompt shown, borrowed from the effect service
    int32_t m_i32PromptHero = -1;  // the hero the prompt is shown for, -1 when none
    CKStateMachine m_StateMachine;

    // ---- behaviour (the states and the movement they share)
    uint8_t SelectState();
    void ChooseWanderTarget(const CVector3* a_pDirection);
    void GetAvoidDirection(CVector3* a_pDirection);
    bool TurnToward(const CVector3* a_pDirection, const CVector3* a_pUp);
    void TurnTowardFlat(const CVector3* a_pDirection);
    void KeepTargetInArea(CVector3* a_pDirection);
    void ClampFlyingTarget(const CVector3* a_pDirection);
    // Both vectors are passed by non-const pointer, so the caller's values can change even when
    // the result is ignored; pass copies if the originals are still needed.
    bool KeepInArea(CVector3* a_pP, CVector3* a_pD);
    bool KeepOnNavigation(CVector3* a_pP, CVector3* a_pD);
    void MoveWithCollision(CVector3* a_pP, CVector3* a_pD);
    void FollowGround(CVector3* a_pP, CVector3* a_pD, CVector3* a_pUp);
    void ApplyStepChecks(CVector3* a_pP, CVector3* a_pD, CVector3* a_pUp);
    void CheckWatchedNodes();
    void StandStill(bool a_bFleeing);
    void WalkPath(float a_fSpeed, float a_fAcceleration);
    bool FollowStep(const CVector3* a_pTarget, CVector3* a_pPoint, CVector3* a_pUp);
    bool TurnAlongMove(const CVector3* a_pTarget, const CVector3* a_pUp, bool a_bFlat);

    // Enter, exit and standing still, shared by wandering and flying: true when the update
    // goes on to move the character.
    bool WanderPhase(int32_t a_i32Phase);
    // The seven handlers are declared in EState order, from 0 to 6, and share one signature; a new
    // state needs a handler of the same shape.
    uint8_t StateWander(int32_t a_i32Phase);
    uint8_t StatePathWalk(int32_t a_i32Phase);
    uint8_t StateFly(int32_t a_i32Phase);
    uint8_t StateIdle(int32_t a_i32Phase);
    uint8_t StateFlee(int32_t a_i32Phase);
    uint8_t StateReact(int32_t a_i32Phase);
    uint8_t StateFollowLeader(int32_t a_i32Phase);

private:
    float Dt() const;
    float Random() const;
    // Scales one random draw to the interval: 2 and 5 with a draw of 0.5 give 3.5. Equal bounds
    // return that bound, and a draw from 0 to 1 stays between the bounds even if they are swapped.
    float RandomBetween(float a_fMin, float a_fMax) const { return a_fMin + Random() * (a_fMax - a_fMin); }
    // The kind is unsigned, so exactly 0 and 1 pass. The default kind of 2 means a newly built
    // object has no area until another kind is set.
    bool HasArea() const { return m_ui8MovementKind <= 1; }
    bool InsideCorners(const CVector3* a_pP, bool a_bStrict) const;
    bool IsHidden() const;
    void SetHidden(bool a_bHidden);
    void SetPosition(const CVector3* a_pP);
    // The row comes back by value, so editing the result does not turn the character.
    CVector3 GetRow(int a_iRow) const;
    // The point and the success result are separate, so check the bool before reading a_pOut.
    bool LeaderPosition(CVector3* a_pOut) const;
    // The old sub-state must be cleared before the new one is combined in: going from FOLLOW_CHASE
    // (1) to FOLLOW_HOME (2) with a bare OR would leave 3, FOLLOW_NONE. A value above 3 would
    // spill past the mask into bit 19.
    void SetFollowState(uint32_t a_ui32State);
    void Reset(bool a_bFromSavedState);
    void PlaceAtStart();
    void ResetMotion();
    void SnapToGround();
    void ApplyScale();
    void UpdateFade(float a_fDt);
    void UpdateSpin(float a_fDt);
    void UpdateShadowGround();
    void UpdateShadowFade(float a_fDt);
    void ProcessContacts();
    void DropBonus();
    void TakeShadowFromContact();
    void StartFade(bool a_bAppear);
    void ResumeVolumeIfWanted();
    void ArmBonus();
    void FreeFollower();
    void RegisterShadow();
    void Explode();
    void UpdatePrompt();
    void ShowPrompt(int32_t a_i32Hero);
    void HidePrompt();
    void UpdateSpeech();
    void RemoveShadow();
    CAnimatedNode* AnimatedNode() const;
    // Meaningful indices are 0 to SOUND_COUNT - 1, that is 0 to 5; the parameter is unsigned, so a
    // negative number turns into a very large index.
    CKSound* SoundAt(uint32_t a_ui32Index) const;
    void PlaySound(uint32_t a_ui32Index);
    // Set looping and played unless it already plays.
    void PlayLoop(uint32_t a_ui32Index);
    void StopSound(uint32_t a_ui32Index);
    void StopAllSounds();
    void UpdateMoveSounds();
    void UpdateAnimation(float a_fDt);
    void StartAnimation(uint8_t a_ui8Index, bool a_bCrossFade);
    // Animated and the current animation has not reached its end yet.
    bool AnimationPlaying() const;
};
