#pragma once
// The one concrete hero: every hero the player leads or that follows the leader, and every
// athlete of the contest mode. Its identity (0 to 3) selects its kit of bodies, effects
// and sounds and which parts of the combat apply to it.
#include <utility>

#include "heroes/hero/CKHkY6HeroBase.h"

class CKEnemyInterface;
class CKInputBlock;
struct CKHeroAimRecord;
struct CKHitInfo;

// The strength of one kind of attack, as the level tunes it.
struct CKHeroAttackRecord {
    static constexpr uint32_t kStreamSize = 14;
    float m_fForce = 0.0f;
    uint32_t m_ui32ValueA = 0;
    uint32_t m_ui32ValueB = 0;
    uint16_t m_ui16Points = 0;
};

// One point of the hero's extra shadows: its position, its direction (the normal), its
// value (the height) and its registered byte, as the shadow service keeps a caster.
using CKHeroShadowPoint = CKShadowCaster;

// A hit the hero gave, kept a short while for the combos.
struct CKHeroHit {
    float m_fTime;
    int32_t m_i32AttackType;
};

// What a follower does in a fight.
struct CKHeroFollowerFight {
    int32_t m_i32State = 0;
    int32_t m_i32OnPlatform = 0;
    CKObject* m_pForcedTarget = nullptr;
    CVector3 m_Goal{0.0f, 0.0f, 0.0f};
    float m_fTimeStamp = -1000.0f;
};

class CKHkY6Hero : public CKHkY6HeroBase {
    K_DECLARE_CLASS(CKHkY6Hero, CKHkY6HeroBase)
public:
    static constexpr uint32_t kAttackRecordCount = 25;
    static constexpr uint32_t kTuningFloatCount = 31;
    static constexpr uint32_t kTuningWordCount = 9;
    static constexpr uint32_t kTuningByteCount = 6;
    static constexpr uint32_t kShadowPointCount = 5;
    static constexpr uint32_t kAttackFxCount = 6;
    static constexpr uint32_t kHitHistoryCapacity = 5;
    // The hero that does not fight.
    static constexpr int32_t kIdentityNoFight = 2;
    // Input service root blocks: the switch buttons of controllers 0 and 1, then blocks A
    // and B of heroes 0 and 1.
    static constexpr uint32_t kSwitchButtonRoot = 56;
    static constexpr uint32_t kBlockARoot = 58;
    static constexpr uint32_t kBlockBRoot = 60;

    // Combat flag bits.
    enum ECombatFlag : uint32_t {
        COMBAT_POWER1 = 5,
        COMBAT_POWER2 = 6,
        COMBAT_POWERED_AT_START = 7,
        COMBAT_BUMPS = 11,
        COMBAT_HELD_STRIKE = 14,
    };
    // The combat flags and combat flags 2 bits that live one frame.
    static constexpr uint32_t kOneFrameCombatFlags = (1u << 8) | (1u << 9) | (1u << 12) | (0xFFFu << 16) | (1u << 29);
    static constexpr uint32_t kOneFrameCombatFlags2 = (0x1Fu << 4) | (1u << 10);

    // Tuning block entries (numbered from 1 as the level designers number them).
    enum ETuning : int {
        T_POWER1_DURATION = 13,
        T_POWER1_POINTS = 14,
        T_POWER1_FORCE = 15,
        T_POWER2_DURATION = 16,
        T_POWER2_POINTS = 17,
        T_POWER2_FORCE = 18,
        T_SPECIAL_POINTS = 19,
        T_SPECIAL_FORCE = 20,
        T_POWER1_THRESHOLD = 41,
        T_POWER2_THRESHOLD = 42,
    };
    float TuningFloat(int a_iValue) const { return m_afTuning[a_iValue - 1]; }
    uint16_t TuningWord(int a_iValue) const { return m_aui16Tuning[a_iValue - 32]; }
    uint8_t TuningByte(int a_iValue) const { return m_aui8Tuning[a_iValue - 41]; }

    CKHkY6Hero();
    ~CKHkY6Hero() override;

    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iKind) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    // The two switch-button input blocks are switched off.
    void StopRunning() override;
    // Switched off: the run-time state starts over where the hero stands, without powers.
    void Disable() override;

    void InitSpecific() override;
    void OnLeadershipChanged() override;
    bool CanBeHeldBy(CKObject* a_pHolder, uint8_t a_ui8Mode) override;
    void ReadPadSpecific() override;
    uint8_t GetSurfaceState() override { return TestFlag(HOLD, 8) ? 1 : 0; }
    bool IsKnockBackActive() override;
    uint8_t GetAutonomousMode() override { return 0; }
    void BeforeHeldRules() override;
    void UpdateSpecificStep3(CKTimer*) override {}
    bool IsActionBlocking() override;
    bool IsAnimationLocked() override;
    bool CanTakeLead() override;
    // The switch-button input block of the hero's controller, switched on when asked.
    bool IsSwitchButtonPressed() override;
    bool IsInAir() override { return m_ui8JumpIndex == 1; }
    uint32_t GetPassThroughFlags() override { return 0; }
    void OnSpecificMessage(void*) override {}
    void UseObject() override;

    // Back to the state of a placement: no power, no target, no combo.
    void ResetCombatState();
    // Raises and ends the two power levels from the player's counter.
    void UpdatePowerLevel(float a_fNow);
    // The input service's root block of that index when it is an input block, else null.
    static CKInputBlock* GetInputRoot(uint32_t a_ui32Index);
    // The game manager's camera set for the leading hero's situation.
    void SelectCameraSet();
    // The camera service's flag that keeps it from refreshing the followed node's transform.
    static constexpr uint32_t kCameraNoTargetRefresh = 1u << 19;
    bool IsAbilityUnlocked(uint32_t a_ui32Ability);
    // Fills the hit record for a victim; type 0 takes it from the action state.
    void FillAttackInfo(CKHitInfo* a_pInfo, uint32_t a_ui32Type);
    bool IsPowered() const { return (m_ui32CombatFlags & ((1u << COMBAT_POWER1) | (1u << COMBAT_POWER2))) != 0; }
    bool TestCombatFlag(uint32_t a_ui32Bit) const { return (m_ui32CombatFlags >> a_ui32Bit) & 1u; }

    // ---- loaded
    CKHeroAttackRecord m_aAttackRecords[kAttackRecordCount];
    CVector3 m_AirAttackLeap{0.0f, 0.0f, 0.0f};
    CVector3 m_AirKickLeap{0.0f, 0.0f, 0.0f};
    CVector3 m_SpinLeap{0.0f, 0.0f, 0.0f};
    CVector3 m_PowerSpinLeap{0.0f, 0.0f, 0.0f};
    float m_afTuning[kTuningFloatCount] = {};
    uint16_t m_aui16Tuning[kTuningWordCount] = {};
    uint8_t m_aui8Tuning[kTuningByteCount] = {};
    int32_t m_i32Identity = 0;

    // ---- run-time
    float m_fAnalogValue6 = -1000.0f;
    int32_t m_i32HeldEnemyAnimation = -1;
    CKObject* m_pThrowTarget = nullptr;
    float m_fPowerTimer = -1000.0f;
    float m_fAimStickMagnitude = 0.0f;
    int16_t m_i16AimStickX = 0;
    int16_t m_i16AimStickY = 0;
    CKHeroFollowerFight m_FollowerFight;
    CKObject* m_pAttackVolume = nullptr;
    CKHeroHit* m_pHitHistory = nullptr;
    uint32_t m_ui32HitCapacity = kHitHistoryCapacity;
    uint32_t m_ui32HitCount = 0;
    int32_t m_i32LastAttackType = 0;
    int32_t m_i32ComboLevel = -1;
    int32_t m_i32ComboCounter = 0;
    float m_fAnalogValue9 = 0.0f;
    float m_fPreviousAnalogValue9 = 0.0f;
    float m_fDiveStartTime = -1000.0f;
    float m_fDiveRamp = 0.0f;
    // The special-mode and twister prompts' input blocks of the players' heroes (0 and 1).
    CKInputBlock* m_pInputBlockA = nullptr;
    CKInputBlock* m_pInputBlockB = nullptr;
    CKObject* m_apShadowNodes[kShadowPointCount] = {};
    CKHeroShadowPoint m_aShadowPoints[kShadowPointCount];
    CKObject* m_pCursorTarget = nullptr;
    CKObject* m_pCursorFxData = nullptr;
    CKObject* m_pTargetCursor = nullptr;
    CKObject* m_pBumpFxData = nullptr;
    CKObject* m_pChargeFxData = nullptr;
    CKObject* m_pBurstFxData = nullptr;
    CKObject* m_apAttackFxData[kAttackFxCount] = {};
    CKObject* m_pSlamFxData = nullptr;
    CKObject* m_pSmashFxData = nullptr;
    CVector3 m_AimCursor{0.0f, 0.0f, 0.0f};
    CKObject* m_pInputIconFxData = nullptr;
    CKObject* m_pInputIcon = nullptr;
    uint32_t m_ui32CombatFlags = 0;
    uint32_t m_ui32CombatFlags2 = 0;
    // The chained strike the hero is in (255 none); its hit records depend on it. It is the
    // base's variant byte, which the chained strike's animation adds to its base animation.
    uint8_t& m_ui8StrikeIndex = m_ui8Variant;

    // ==== locomotion: moves, ground, walls, jumps, the node (CKHkY6HeroLocomotion.cpp)
    void BuildMoveRequest(CKHeroMoveRequest* a_pOut);
    void ApplyMoveRequest(CKTimer* a_pFrame, const CKHeroMoveRequest& a_Request, CVector3* a_pDisplacement);
    void FollowMovingGround(CKTimer* a_pFrame, bool a_bLandedBefore);
    void UpdateGroundProbe(float a_fVerticalMove, float a_fSpeed);
    // One ground query with its reactions; false when the position is refused.
    bool ProbeGround(CKTimer* a_pFrame, CVector3* a_pPosition, const CVector3& a_Fallback, bool a_bSecondTry,
                     CKGroundObject** a_ppSwitchedOff);
    void SettleOnGround(CKTimer* a_pFrame, const CVector3& a_Target);
    void SweepWalls(CVector3* a_pDisplacement, CVector3* a_pTarget, const CVector3& a_Carry, bool a_bCarryZero);
    void RegroundFromHotSpot(const CVector3* a_pPosition, const CVector3* a_pDirection);
    void OrientNode();
    void TryJump(CKTimer* a_pFrame, bool a_bForced);
    void Land();
    void SetAirborne(bool a_bOn);
    void SetLanded(bool a_bOn);
    void SetJumpStarted(bool a_bOn);
    void SetMotionBit9(bool a_bOn);
    void SetTiltHold(bool a_bOn);
    void NotifyCameraJump(bool a_bOn);
    uint8_t FindNextJump(uint8_t a_ui8Index) const;
    void ClassifySlope();
    void StopMotion();
    static void ProjectOnGround(const CVector3& a_Direction, const CVector3& a_Normal, float a_fLength,
                                CVector3* a_pOut);
    void BounceOffHazard(uint32_t a_ui32LivesLost, uint32_t a_ui32Count);
    void ResetGroundContacts();
    CKHeroMoveRequest m_StoredMove;
    CVector3 m_CarryDisplacement{0.0f, 0.0f, 0.0f};
    CVector3 m_PlannedDisplacement{0.0f, 0.0f, 0.0f};
    CVector3 m_ContactPoint{0.0f, 0.0f, 0.0f};
    CVector3 m_PreviousContactPoint{0.0f, 0.0f, 0.0f};
    CKObject* m_pMovingGround = nullptr;
    float m_fGroundHeading = 0.0f;
    float m_fHeadingChange = 0.0f;
    int32_t m_i32SlopeClass = 0;
    float m_fSlopeAngle = 0.0f;
    float m_fPitchLean = 0.0f;
    float m_fRollLean = 0.0f;
    float m_fWallSweepLift = 0.0f;
    // The wall normal a wall step or a wall recoil keeps (horizontal, unit).
    CVector3 m_WallNormal{0.0f, 0.0f, 0.0f};
    // When the wall recoil last started or was renewed; -1000 none.
    float m_fRecoilTime = kUnsetTime;
    // The bounce pad's push, spent by the pushed motion rule.
    CVector3 m_PushVelocity{0.0f, 0.0f, 0.0f};
    // Keeps the leader's next step inside the camera's view while a second target is framed.
    void AfterMotionRules(CKTimer* a_pFrame) override;
    // The class the hero moves in now, or null when it has none.
    const CKHeroSpeedClass* GetCurrentSpeedClass() const;
    // The direction the slide chaser shows the node facing while the tilt is held.
    CVector3 m_SlideChaser{0.0f, 0.0f, 0.0f};
    // ==== end of locomotion

    // ==== motion rules (CKHkY6HeroMotionRules.cpp)
    CKHeroDash m_Dash;
    CKHeroTrajectory m_Trajectory;
    // The slide's direction history: ten headings and their running sum.
    CVector3 m_aSlideHistory[10] = {};
    CVector3 m_SlideHistorySum{0.0f, 0.0f, 0.0f};
    uint8_t m_ui8SlideHistoryIndex = 0;
    CVector3 m_SlideVelocity{0.0f, 0.0f, 0.0f};
    float m_fSlideHeading = 0.0f;
    float m_fRecoilStart = kUnsetTime;
    // The ground normal the slide last moved along.
    CVector3 m_SlideNormal{0.0f, 1.0f, 0.0f};
    // The motion displacement plus the fixed part while the move is planned; once the hero
    // has moved, the movement it made.
    CVector3 m_FrameDisplacement{0.0f, 0.0f, 0.0f};
    // Set while a motion rule's exit places the hero, whose placement must not leave the
    // set a second time.
    bool m_bLeavingMotionRule = false;
    // Whether the ground marks itself steep or is steeper than the walkable slope.
    bool IsOnSteepGround() const;
    // A move of the locomotion added to the frame: horizontal into the motion displacement,
    // vertical there too on the ground but into the fixed part while airborne.
    void AddWalkedMove(const CVector3& a_Move);
    // The hero stands where its holder's hot spot is; false when it has none.
    bool FollowHolderHotSpot(CKTimer* a_pFrame);
    // The water surface under the hero, when its ground is water.
    bool GetWaterSurface(float* a_pfHeight) const;
    // The speed class's turn rate on the ground, 0 without a class.
    float CurrentClassTurnRate() const;
    // ==== end of motion rules

    // ==== placement, ground and navigation (CKHkY6HeroPlacement.cpp)
    // The speed class that fits a speed on the current slope.
    uint8_t SpeedClassForSpeed(float a_fSpeed) const;
    // Pushes the hero away from a_From; a_Push is (horizontal speed, vertical speed, braking
    // scale). Facing mode 0 keeps the hero facing toward or away from the source as it
    // does, 1 turns it toward the source, others away from it.
    void KnockBack(const CVector3& a_From, const CVector3& a_Push, int32_t a_i32FacingMode = 0,
                   bool a_bRememberGround = false);
    // Puts the hero back where it last stood on ground; false when it cannot.
    bool ReturnToLastGround();
    // Onto the waypoint's ground point when the hero is pushed back off its path.
    void SnapToWaypoint(CKTimer* a_pFrame, bool a_bForce);
    // Keeps a proposed position on the navigation grid; true when it was moved there (the
    // displacement is then the proposal minus the position).
    bool NavigationClamp(CKTimer* a_pFrame, CVector3* a_pDisplacement, CVector3* a_pProposed);
    // The ground under a navigation point, from the top of its node, just below the surface.
    void FindPathGroundPoint(const CKPFPosition& a_Point, CVector3* a_pOut);
    // Walkable, on ground of the path cell, not forbidden; the position drops onto that
    // ground, or rises onto a surface above it (*a_pbRaised).
    bool CheckGroundAt(CKGroundContact* a_pQuery, CKPFPosition* a_pPosition, const CKPFMover* a_pMover,
                       bool a_bSameNodeOnly, bool* a_pbRaised);
    bool IsWalkableAt(CKPFPosition* a_pPosition, const CKPFMover* a_pMover, bool a_bSameNodeOnly);
    bool IsTransitionPassable(int16_t a_i16From, int16_t a_i16To);
    // Every speed class but a and b is disabled, until the release.
    void RestrictSpeedClasses(int8_t a_i8A, int8_t a_i8B);
    void ReleaseSpeedClasses();
    bool IsMoving() const { return m_fSpeed != 0.0f || m_fVerticalSpeed != 0.0f; }
    // A self-led hero that is not the group's leader takes the lead at once.
    void TakeLeadNow();
    void MoveNodeToCommonScene();
    // The point the path follower steers to.
    const CVector3& GetWaypoint() const { return m_Waypoint; }
    // The group's mask of grounds a hero may not be placed on.
    uint16_t GetForbiddenGroundMask() const;
    // ==== end of placement

    // ==== animation (CKHkY6HeroAnimation.cpp)
    void PlayAnimationIndex(uint16_t a_ui16Index, float a_fStartTime, float a_fBlendTime);
    void AdvanceAnimation(float a_fDelta);
    void FinishAnimationLoop();
    float GetMatchingAnimationTime(uint16_t a_ui16Index) const;
    float GetAnimationRateForSpeed(float a_fDelta, uint8_t a_ui8SpeedClass, uint32_t a_ui32SlopeClass) const;
    void PlayChannelAnimation(uint8_t a_ui8Channel, int32_t a_i32Index, float a_fStartTime, float a_fBlendTime);
    void AdvanceChannel(uint8_t a_ui8Channel, float a_fDelta);
    void StopSecondaryChannels();
    // Channel 0's time, and the duration of what it plays (0 when nothing).
    float GetAnimationTime() const;
    float GetAnimationDuration() const;
    // The duration of channel-0 table entry a_ui16Index; 0 when the table has none.
    float GetTableAnimationDuration(uint16_t a_ui16Index) const;

    // One channel: a cross-fading player over a blender of two key-frame sources that the
    // hero owns (HeroAnimationChannel.h).
    struct AnimChannel;
    // The channels InitRuleSets builds, one per dictionary; freed by Release and with the hero.
    struct AnimChannels {
        AnimChannel* m_pChannels = nullptr;
        uint8_t m_ui8Count = 0;
        AnimChannels() = default;
        AnimChannels(const AnimChannels&) = delete;
        AnimChannels& operator=(const AnimChannels&) = delete;
        ~AnimChannels() { Free(); }
        void Free();
    };
    // Channels for the group's count, channel i given dictionary i; none without a group.
    void BuildAnimChannels();
    void Release() override;
    // Null beyond the channels.
    AnimChannel* GetAnimChannel(uint8_t a_ui8Channel) const;
    // The key-frame controller of the channel's current source, or null.
    class CKAnmKeyFrameController* GetChannelController(uint8_t a_ui8Channel) const;
    // Table entry a_ui32Index of a channel; false (nothing written) when the table has no
    // such entry, so that no index from the data or a caller reads past it.
    bool FindTableAnimation(uint8_t a_ui8Channel, uint32_t a_ui32Index, const struct KitAnimation** a_ppOut) const;

    // Channel 0 as the rest of the game sees it (the current source).
    const KitAnimation* GetCurrentAnimation() const;
    uint32_t IsAnimationPlaying() const;
    float GetAnimationRate() const;
    bool IsAnimationEnding(float a_fDelta) const;
    bool IsAnimationEnding(float a_fDelta) override { return std::as_const(*this).IsAnimationEnding(a_fDelta); }
    bool IsStrikeAnimationEnding(CKTimer* a_pFrame) const;

    // A holder's animation of channel 0: nothing unless hold bit 1 is set; each call sets
    // status bit 11.
    void HolderPlayAnimation(const KitAnimation* a_pAnimation, float a_fStartTime);
    // A holder's animation named by a level object: an animation table's first entry.
    void HolderPlayAnimation(CKObject* a_pAnimation, float a_fStartTime) override;
    uint32_t HolderBlendAnimation(const KitAnimation* a_pAnimation, uint32_t a_ui32Mode, float a_fBlendTime,
                                  float a_fStartTime);
    void HolderBlendAnimationEx(const KitAnimation* a_pA, const KitAnimation* a_pB, float a_fTimeA, float a_fTimeB,
                                float a_fWeight);
    void HolderAdvanceAnimation(float a_fDelta) override;
    void HolderSetAnimationTime(float a_fTime);
    // The hero's animated model shows channel 0's animation at its time.
    void ShowBodyAnimation();

    AnimChannels m_AnimChannels;
    // Set by AdvanceAnimation: the animation step then knows channel 0's rate for the frame.
    bool m_bAnimationAdvanced = false;
    // ==== end of animation

    // ==== ledge hanging (CKHkY6HeroLedge.cpp)
    // The ground of the ledge's top while the hero hangs (null otherwise).
    CKObject* m_pLedgeGround = nullptr;
    // The ledge values 1-14 of the tuning block (tuning values 45-54, then 57-60).
    enum ELedgeValue : int {
        LEDGE_REACH = 1,
        LEDGE_HANG_HEIGHT = 2,
        LEDGE_SHIMMY_SPEED = 3,
        LEDGE_LEAP_DISTANCE = 4,
        LEDGE_JUMP_SPEED = 5,
        LEDGE_JUMP_VERTICAL_SPEED = 6,
        LEDGE_LEAVE_ACCELERATION = 7,
        LEDGE_LOWER_DEPTH = 8,
        LEDGE_DROP_DURATION = 9,
        LEDGE_LOWER_CATCH_TIME = 10,
        LEDGE_GRACE_TIME = 11,
        LEDGE_SHIMMY_WINDOW = 12,
        LEDGE_LEAP_OFF_PHASE = 13,
        LEDGE_GRAB_DELAY = 14,
        LEDGE_VALUE_COUNT = 14,
    };
    static constexpr int LedgeTuningValue(int a_iLedgeValue) { return a_iLedgeValue + (a_iLedgeValue <= 10 ? 44 : 46); }
    float LedgeValue(int a_iLedgeValue) const { return m_Tuning.Float(LedgeTuningValue(a_iLedgeValue)); }
    // Null when the block's ledge values (and wall radius, retry delay) can be used, else
    // what is wrong with them: a level gives no ledge NaN, endless or negative lengths.
    static const char* CheckLedgeTuning(const CKHeroTuning& a_Tuning);
    enum ELedgeState : uint8_t {
        LEDGE_NONE,
        LEDGE_GRABBING,
        LEDGE_HANGING,
        LEDGE_SHIMMYING,
        LEDGE_LEAP_ALONG,
        LEDGE_LEAP_OFF,
        LEDGE_OUTER_CORNER,
        LEDGE_INNER_CORNER,
        LEDGE_LETTING_GO,
        LEDGE_LOWER_CATCH,
        LEDGE_CLIMBING,
        LEDGE_WALL_STEP,
    };
    // The ledge animations follow the ledge rule's base animation.
    static uint16_t LedgeAnimationBase();

    // A wall-radius, body-height cylinder swept along the vector: hit for a stop (2) or,
    // with the side test, a push out (3); the stopping wall's normal and where it ends.
    bool CastLedgeCylinder(const CVector3& a_Start, const CVector3& a_Vector, bool a_bSideTest, CVector3* a_pNormal,
                           CVector3* a_pEnd);
    // A wall within reach along the direction that faces it; the way to it is minus its normal.
    bool FindLedgeAhead(const CVector3& a_Point, const CVector3& a_Direction, CVector3* a_pDirection,
                        CVector3* a_pEnd);
    bool FindLedgeFromHang(const CVector3& a_Ledge, const CVector3& a_Direction, CVector3* a_pDirection,
                           CVector3* a_pEnd);
    // Where the hero hangs from a ledge point, and the ledge point of a hang point.
    void GetHangPoint(const CVector3& a_Ledge, const CVector3& a_Direction, CVector3* a_pOut) const;
    void GetLedgePoint(const CVector3& a_Hang, const CVector3& a_Direction, CVector3* a_pOut) const;
    bool ProbeLedgeGround(const CVector3& a_Point, CKGroundContact* a_pContact, bool a_bGrabbable);
    // The ledge point is corrected onto the wall.
    bool ValidateLedge(const CVector3& a_Direction, CVector3* a_pLedge, CKGroundContact* a_pContact,
                       bool a_bGrabbable);
    // True when the grabbable top lacks on one side; the step then gains this frame's way
    // back toward the side that has it, and the side that lacks it is written (1: +S).
    bool CheckShimmy(CKTimer* a_pFrame, const CVector3& a_Ledge, const CVector3& a_Direction, const CVector3& a_Side,
                     CVector3* a_pStep, uint8_t* a_pui8Side);
    void SetLedge(const CVector3& a_Ledge, const CVector3& a_Direction, const CKGroundContact* a_pContact);
    void RememberLedgeGround(const CKGroundContact& a_Contact);
    bool GrabWallStepLedge(float a_fNow, bool a_bTake = false);
    bool FindLowerLedge(const CVector3& a_Ledge, const CVector3& a_Direction, bool a_bTake);
    bool ProbeClimbUp(const CVector3& a_Ledge, const CVector3& a_Direction, CVector3* a_pOut);
    bool TryInnerCorner(const CVector3& a_Ledge, const CVector3& a_Direction, const CVector3& a_Side, uint8_t a_ui8Side,
                        bool a_bApply, CVector3* a_pStep, CVector3* a_pLedgeOut, CVector3* a_pDirectionOut);
    bool TryOuterCorner(const CVector3& a_Ledge, const CVector3& a_Direction, const CVector3& a_Side, uint8_t a_ui8Side,
                        bool a_bApply, CVector3* a_pStep, CVector3* a_pLedgeOut, CVector3* a_pDirectionOut);
    void MoveAlongLedge(const CVector3& a_Ledge, const CVector3& a_Direction, const CVector3& a_Side,
                        float a_fDistance, uint8_t a_ui8Side, bool a_bApply, CVector3* a_pOut);
    void JumpOffLedge(const CVector3& a_Ledge, const CVector3& a_Direction);
    void HoldStill();
    // The ledge state a sideways leap starts: 4 along the ledge, 5 off it.
    uint8_t CheckSideLeap(CKTimer* a_pFrame, const CVector3& a_Ledge, const CVector3& a_Direction,
                          const CVector3& a_Side, const CVector3& a_Step, uint8_t a_ui8Side, bool a_bRemember);
    void StartSideLeap(CKTimer* a_pFrame, const CVector3& a_Side, uint8_t a_ui8Side);
    // The ledge rule's parts: its condition, enter, exit and update.
    bool CanHoldLedge(CKTimer* a_pFrame);
    void EnterLedge(CKTimer* a_pFrame);
    void ExitLedge(CKTimer* a_pFrame);
    void UpdateLedge(CKTimer* a_pFrame);
    // A ledge on a moving ground moves and turns with it.
    void FollowLedgeGround();

    // The filter of the ledge-top probe: snap and climb tolerances, include and exclude masks.
    CKCollisionFilter m_LedgeProbe{0.0f, 0.001f, 1, 8};
    CVector3 m_LedgePoint{0.0f, 0.0f, 0.0f};
    // Horizontal and unit, from the hero toward the wall.
    CVector3 m_LedgeDirection{0.0f, 0.0f, 1.0f};
    float m_fLedgeGroundHeading = 0.0f;
    float m_fLedgeTime = kUnsetTime;
    float m_fLeapDistance = 0.0f;
    float m_fLeapProgress = 0.0f;
    float m_fLeapStart = kUnsetTime;
    float m_fLeapOffTime = kUnsetTime;
    float m_fShimmyStart = kUnsetTime;
    float m_fDropStart = kUnsetTime;
    // ==== end of ledge hanging

    // ==== pad, follow, steering, autonomous rules (CKHkY6HeroPad.cpp, CKHkY6HeroFollow.cpp,
    // CKHkY6HeroAutonomous.cpp)
    void ReadPadInput();
    void UpdateStick();
    // One step toward a point; true when arrived.
    bool MoveToward(CKTimer* a_pFrame, const CVector3& a_Target, const CVector3& a_Direction, bool a_bNormalSpeed,
                    bool a_bOption, bool a_bSnapCheck);
    bool SteerToward(CKTimer* a_pFrame, const CVector3& a_Waypoint, const CVector3& a_AimPoint,
                     const CVector3& a_Facing, bool a_bNotArrived, bool a_bNormalSpeed, bool a_bOption);
    bool MoveStraightTo(CKTimer* a_pFrame, const CVector3& a_Target, float a_fSpeed);
    // Tuning values of the follow and the steering (numbered as in CKHeroTuning); 19 and 20
    // are the still follower's distances to its leader.
    enum EFollowValue : int {
        FOLLOW_NEAR_DISTANCE = 19,
        FOLLOW_CROWD_DISTANCE = 20,
        RECOVERY_HEIGHT = 24,
        FOLLOW_STOP_DISTANCE = 25,
        ARRIVAL_DISTANCE = 26,
        FINAL_APPROACH_DISTANCE = 27,
        APPROACH_SLOW_DOWN = 28,
        MIN_APPROACH_SPEED = 29,
        SPEED_UP_DISTANCE = 30,
        STUCK_TIME = 41,
        FOLLOWER_SPEED_BONUS = 102,  // byte, percent
    };
    // The path-finding step's bits the follow reads.
    enum EFollowState : uint32_t {
        FOLLOW_STEP_BIT0 = 1u << 0,
        FOLLOW_WAYPOINT = 1u << 1,
        FOLLOW_PLACE_ON_POINT = 1u << 3,
        FOLLOW_BIT5 = 1u << 5,
        FOLLOW_ON_PATH = 1u << 6,
        FOLLOW_LAST_LEG = 1u << 7,
    };
    // The pad's logical inputs: the stick's four directions, then jump, use, switch and
    // two more buttons.
    enum ELogicalInput : uint8_t {
        INPUT_FORWARD = 0,
        INPUT_BACKWARD = 1,
        INPUT_RIGHT = 2,
        INPUT_LEFT = 3,
        INPUT_JUMP = 4,
        INPUT_USE = 5,
        INPUT_SWITCH = 6,
        INPUT_EXTRA = 7,
        INPUT_STATUS = 8,
    };
    // The autonomous modes the autonomous rules set.
    enum EAutonomousMode : uint8_t {
        AUTO_IDLE = 0,
        AUTO_PLAYER = 1,
        AUTO_REJOIN = 2,
        AUTO_FOLLOW = 3,
        AUTO_GO_TO = 4,
        AUTO_WAIT = 5,
    };
    // The pad byte of a logical input (0 without a pad or an action).
    uint8_t PadAction(uint8_t a_ui8LogicalInput) const;
    // The pad byte of an action number (0 past the table).
    uint8_t PadActionByIndex(uint8_t a_ui8Action) const;
    // The camera service's control direction made horizontal and unit; +z without a view.
    static CVector3 CameraControlDirection();
    // The camera's position and forward axis; false without a camera view.
    static bool GetCameraAxes(CVector3* a_pPosition, CVector3* a_pForward);
    // One frame of keeping a place near the followed hero; true when settled there.
    bool FollowStep(CKTimer* a_pFrame);
    // The path stage toward a goal: the waypoint and the aim point; true when arrived.
    bool PlanPathStep(CKTimer* a_pFrame, const CVector3& a_Goal, CVector3* a_pWaypoint, CVector3* a_pAimPoint);
    bool FollowMove(CKTimer* a_pFrame, const CVector3& a_Goal, const CVector3& a_Facing, float a_fSpeed,
                    bool a_bClassSpeed);
    bool FollowSteer(CKTimer* a_pFrame, const CVector3& a_Waypoint, const CVector3& a_AimPoint,
                     const CVector3& a_Facing, float a_fSpeed, bool a_bClassSpeed);
    // Steps aside from another hero this one touches.
    void SideStepFromHero(CKTimer* a_pFrame);
    // The fastest speed class's flat speed, or its top speed.
    float FastestClassSpeed(bool a_bTopSpeed) const;
    // The autonomous rule table's conditions and behaviours.
    static uint8_t CondSelfLed(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondFollower(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondRejoin(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondGoToOrder(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondWaitOrder(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t BehIdle(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehPlayerControl(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehRejoin(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehFollow(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehGoTo(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehWait(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    // The path stage's outputs, when the current path started and the ground point probed
    // near the next path transition (zero: none).
    CVector3 m_Waypoint{0.0f, 0.0f, 0.0f};
    CVector3 m_AimPoint{0.0f, 0.0f, 0.0f};
    float m_fPathStartTime = kUnsetTime;
    CVector3 m_ProbePoint{0.0f, 0.0f, 0.0f};
    // ==== end of pad, follow, steering, autonomous rules

    // ==== queries, orders, hold, contacts (CKHkY6HeroQueries.cpp, CKHkY6HeroHold.cpp,
    // CKHkY6HeroContacts.cpp)
    float m_fOrderTimeOut = 0.0f;
    float m_fOrderStartTime = kUnsetTime;
    // Moves the collision bodies to the hero's node.
    void MoveBodies();

    // -- identity and control (a follower's controller index is the base's field)
    bool IsFreeFollower() const;
    bool IsWaitingFollower() const;
    bool IsFollowerAbleToLead();
    // Followers: cancels any go-to order, then waits where it stands or follows again.
    void SetFollowerOption(bool a_bWait);
    void SetFrozen(bool a_bOut);
    bool GetStatusBit12() const { return TestFlag(STATUS, 12); }

    // -- position and motion; while the entity is switched off the node's place counts
    const CVector3* GetPosition() override;
    const CVector3* GetPreviousPosition() override;
    // The heading: a unit vector (devices place things in front of the hero along it).
    const CVector3* GetHeadingVector() const { return &m_Facing; }
    // Where the pad or the holder wants the hero to go.
    const CVector3* GetFacingDirection() const { return &m_WantedDirection; }
    float GetSpeed() const { return m_fSpeed; }
    // The hero's ground velocity: its facing times its speed (zero while it stands).
    CVector3 GetVelocity() const {
        return CVector3{m_WantedDirection.x * m_fSpeed, m_WantedDirection.y * m_fSpeed, m_WantedDirection.z * m_fSpeed};
    }
    float GetVerticalSpeed() const { return m_fVerticalSpeed; }
    float GetHeight() const { return m_fHeight; }
    float GetRadius() const { return m_fProbeRadius; }
    float GetDefaultHeight() const { return m_Tuning.Float(CKHeroTuning::DEFAULT_HEIGHT); }
    float GetFallHeight() const { return m_Tuning.Float(CKHeroTuning::HURT_LANDING_HEIGHT); }
    const CKPFMover* GetPathClient() const { return &m_PathClient; }
    CKPathFindingCpnt* GetPathRequest() { return &m_PathFollower; }
    CKGroundObject* GetGroundInfo() const { return m_GroundContact1.m_pGround; }
    CKGroundObject* GetGroundInfoIfStanding() const;
    CKObject* GetLedgeObject() const;
    CKObject* GetContactObject() const { return m_pContactOwner; }
    // Null for an index at or past the group's attach-node count.
    CSGHotSpot* GetAttachNode(uint8_t a_ui8Index) const;
    uint8_t GetLocomotionClass() const { return m_ui8SpeedClass; }
    uint8_t GetLocomotionClassCount() const;
    // The speed the class's first animation variant was made for; 0 for no such class.
    float GetClassReferenceSpeed(uint8_t a_ui8Class) const;
    bool GetMotionBit1() const { return TestFlag(MOTION, 1); }
    bool GetMotionBit19() const { return TestFlag(MOTION, 19); }
    bool GetMotionBit21() const { return TestFlag(MOTION, 21); }
    // Placed without telling the holder or checking the ground; the motion rule is left.
    void Teleport(const CVector3* a_pPosition, const CVector3* a_pDirection);

    // -- the pad of a self-led hero (read on demand while steered); neutral for a follower
    const CVector3* GetStickDirection();
    float GetAnalogValue();
    int16_t GetStickX();
    int16_t GetStickY();
    uint8_t GetStickMagnitude();
    uint8_t GetSpeedClass();
    bool GetPadBit20();
    bool GetPadBit21();

    // -- small flags
    void SetStatusBit19(bool a_bOn) { SetFlag(STATUS, 19, a_bOn); }
    bool GetHoldOptionBit8() const { return TestFlag(OPTION, 8); }
    void SetHoldOptionBit2(bool a_bOn) override { SetFlag(OPTION, 2, a_bOn); }
    bool GetHoldOptionBit2() override { return TestFlag(OPTION, 2); }
    void SetExtraBit5() { SetFlag(EXTRA, 5, true); }
    void SetExtraBit8() { SetFlag(EXTRA, 8, true); }
    bool GetExtraBit16() const { return TestFlag(EXTRA, 16); }
    bool GetExtraBit17() const { return TestFlag(EXTRA, 17); }
    void SetFlag368Bit0(bool a_bOn) { SetFlag(CONTROL, 0, a_bOn); }
    // Touched this frame (contact object A); a null object changes nothing.
    void SetFocusObject(CKObject* a_pObject, const CVector3* a_pPoint);

    // -- move orders of a holder that steers the hero and does not place it
    bool AcceptsOrders() const { return TestFlag(HOLD, 3) && !TestFlag(HOLD, 2); }
    void OrderMoveTo(const CVector3& a_Target, const CVector3& a_Facing, float a_fTimeOut, bool a_bNormalSpeed,
                     bool a_bOption);
    void OrderMoveToAlt(const CVector3& a_Target, const CVector3& a_Facing, float a_fTimeOut, bool a_bNormalSpeed,
                        bool a_bOption);
    // True once arrived; a_pbStuck (when given) says whether the hero cannot get there.
    bool UpdateMoveOrder(CKTimer* a_pFrame, bool* a_pbStuck);
    bool UpdateMoveOrderAlt(CKTimer* a_pFrame);
    // Not guarded: any holder (or none) may set the target and the speed.
    void SetMoveTarget(const CVector3& a_Target, float a_fSpeed, bool a_bThreeDimensional);
    bool UpdateMoveToTarget(CKTimer* a_pFrame);
    void OrderTrajectory(const CVector3& a_Start, const CVector3& a_Control1, const CVector3& a_Control2,
                         const CVector3& a_End, float a_fDuration, float a_fTurnStart, const CVector3& a_EndFacing,
                         uint8_t a_ui8JumpAtStart, uint8_t a_ui8PlaceAtEnd);
    float GetOrderValue() const;
    void SetSpeed(float a_fSpeed);
    void SetMoveSpeed(float a_fSpeed);
    void SetFacingDirection(const CVector3& a_Direction);
    void ForceJump(CKTimer* a_pFrame);

    // -- the hold
    bool BeginHold(CKObject* a_pHolder, EHoldMode a_eMode) override;
    void EndHold() override;
    CKObject* GetHolder() override { return m_pHolder; }
    bool CanBeHeldBy(CKObject* a_pHolder, EHoldMode a_eMode) override {
        return CanBeHeldBy(a_pHolder, static_cast<uint8_t>(a_eMode));
    }
    void SetAnimationDrivenByHolder(bool a_bOn) override;
    bool IsAnimationDrivenByHolder() const { return TestFlag(HOLD, 1); }
    void SetPlacedByHolder(bool a_bOn, const CVector3* a_pPosition, const CVector3* a_pDirection) override;
    void SetSteeredByHolder(bool a_bOn) override;
    bool IsSteeredByHolder() const { return TestFlag(HOLD, 3); }
    void SetExtraBit26(bool a_bOn);
    // The volumes out of a hold with collision off: all but the attack volume.
    void RestoreVolumes();
    bool GetHoldOptionBit0() const { return IsHeld() && TestFlag(OPTION, 0); }
    bool GetHoldOptionBit1() const { return IsHeld() && TestFlag(OPTION, 1); }
    void SetHoldOptionBit0(bool a_bOn) { SetHeldFlag(OPTION, 0, a_bOn); }
    void SetHoldOptionBit1(bool a_bOn) { SetHeldFlag(OPTION, 1, a_bOn); }
    void SetHoldOptionBit3(bool a_bOn) { SetHeldFlag(OPTION, 3, a_bOn); }
    void SetHoldOptionBit21(bool a_bOn) override { SetHeldFlag(OPTION, 21, a_bOn); }
    void SetHoldOptionBit28(bool a_bOn) { SetHeldFlag(OPTION, 28, a_bOn); }
    void SetExtraBit12(bool a_bOn) { SetHeldFlag(EXTRA, 12, a_bOn); }
    void SetStatusBit7(bool a_bOn) { SetHeldFlag(STATUS, 7, a_bOn); }
    void SetStatusBit8(bool a_bOn) override { SetHeldFlag(STATUS, 8, a_bOn); }
    void SetStatusBit14(bool a_bOn) override { SetHeldFlag(STATUS, 14, a_bOn); }
    void SetStatusBit15(bool a_bOn) override { SetHeldFlag(STATUS, 15, a_bOn); }
    void SetCollisionOff(bool a_bOff) override;
    void SetAirborneWhilePlaced(bool a_bAir);
    void ClearPadBit21() { SetHeldFlag(HOLD, 21, false); }
    // The strike requests of a holder that lets the hero act (extra bit 26).
    void SetExtraValue(CKObject* a_pTarget);
    void SetExtraBit27();
    void SetExtraBit18();
    // Back on the ground as after a landing; only when not steered.
    void ResetToGround();
    // Sets a bit only while held.
    void SetHeldFlag(EFlagWord a_eWord, uint32_t a_ui32Bit, bool a_bOn) {
        if (IsHeld()) SetFlag(a_eWord, a_ui32Bit, a_bOn);
    }
    // The strike target a holder names (the action rules aim at it).
    CKObject* m_pGivenTarget = nullptr;

    // -- contacts
    // What a contact does to the hero's push-out.
    enum class EContactYield : uint8_t { PASS, PUSH, HALVED };
    // Tuning value: the percentage of speed lost walking straight into a push.
    static constexpr int kPushSpeedLoss = 93;
    // AttachToHotSpot's indices that are not hot spots.
    static constexpr int32_t kAttachToWorld = -2;
    static constexpr int32_t kAttachToNode = -1;
    // Lives lost times a scale, to the nearest whole number (a half to the even one).
    static uint8_t ScaleLivesLost(uint8_t a_ui8Lives, float a_fScale);
    // The contact step of the frame.
    void StepContacts(CKTimer* a_pFrame);
    // One contact of an own body: what it reports, whom it touches and how it pushes.
    void ClassifyContact(CKTimer* a_pFrame, class CCollisionQuery* a_pContact, class CKBoundingVolume* a_pOwn,
                         CKBoundingVolume* a_pOther, bool a_bOwnFirst, float* a_pfNearest, CVector3* a_pPullBack,
                         CVector3* a_pSlide);
    // Sets the classified motion bit and the contact owner; whether the hero yields.
    EContactYield YieldTo(CKBoundingVolume* a_pOther);
    // Asks the object for its reaction to the touch (0xc32) and applies it.
    void OnTouchObject(CKObject* a_pObject, const CVector3* a_pPoint, CKObject* a_pBody, bool a_bTakeAllLives) override;
    // Every dynamic sphere body at its node's world position plus the displacement, at rest.
    void MoveBodies(const CVector3& a_Displacement);
    // Index -2: under the world's common scene; -1: under the hero's node; else under
    // that hot spot. Radius 0 keeps the volume's, a negative one makes it 0.001.
    void AttachToHotSpot(CKObject* a_pVolume, int32_t a_i32Index, float a_fRadius);
    static void SetVolumeActive(CKObject* a_pVolume, bool a_bOn);
    static void SetVolumeFlags(CKObject* a_pVolume, uint16_t a_ui16Mask, bool a_bOn);
    // ==== end of queries, orders, hold, contacts

    // ==== strikes and combat rules (combat/CKHkY6HeroStrikes.cpp, CKHkY6HeroCombatRules*.cpp,
    // CKHkY6HeroCombatServices.cpp)
    // The action state the held rules' behaviours keep (m_ui8ActionState).
    enum EActionState : uint8_t {
        ACTION_NONE = 0,
        ACTION_STRIKE = 1,
        ACTION_AIR_STRIKE = 2,
        ACTION_KNOCKED_BACK = 3,
        ACTION_CHARGED_STRIKE = 4,
        ACTION_GRAB_LEAP = 5,
        ACTION_GRAB_HOLD = 6,
        ACTION_GRAB_SHAKE = 7,
        ACTION_GRAB_KNOCK_AWAY = 8,
        ACTION_GRAB_THROW_DOWN = 9,
        ACTION_CARRY = 10,
        ACTION_CARRY_AIM = 11,
        ACTION_AIR_ATTACK_LEAP = 12,
        ACTION_AIR_ATTACK_FALL = 13,
        ACTION_AIR_ATTACK_LANDING = 14,
        ACTION_AIR_KICK = 15,
        ACTION_SPIN_RIGHT = 16,
        ACTION_SPIN_RIGHT_RECOVERY = 17,
        ACTION_SPIN_RIGHT_FOLLOW_UP = 18,
        ACTION_SPIN_LEFT = 19,
        ACTION_SPIN_LEFT_RECOVERY = 20,
        ACTION_SPIN_LEFT_FOLLOW_UP = 21,
        ACTION_SLAM = 22,
        ACTION_AIM = 23,
        ACTION_AIR_CATCH = 24,
        ACTION_AIR_CATCH_SMASH = 25,
        ACTION_SPECIAL_STRIKE = 26,
        ACTION_TWISTER_START = 27,
        ACTION_TWISTER = 28,
        ACTION_DIVE_RUN = 29,
        ACTION_DIVE_JUMP = 30,
        ACTION_DIVE_RIDE = 31,
        ACTION_DIVE_DONE = 32,
        ACTION_DEFEATED = 33,
    };
    // Combat flag bits the rules read (besides those of ECombatFlag): the pad buttons, the
    // one-frame requests of devices and the moves' own marks.
    enum ECombatRuleFlag : uint32_t {
        COMBAT_ACTION4 = 0,
        COMBAT_SWITCH = 1,
        COMBAT_ACTION6 = 2,
        COMBAT_ACTION9 = 3,
        COMBAT_ACTION7 = 4,
        COMBAT_TO_CARRY = 8,
        COMBAT_GRAB_BEGAN = 9,
        COMBAT_ATTACK_REACTION = 10,
        COMBAT_BUMPED = 12,
        COMBAT_BUMP_PENDING = 13,
        COMBAT_ENEMY_HELD = 15,
        COMBAT_SPIN_STARTS = 25,
        COMBAT_FOLLOW_UP_STARTS = 26,
        COMBAT_TO_SLAM = 27,
        COMBAT_SPIN_HIT = 28,
        COMBAT_SPECIAL_LANDING = 29,
    };
    enum ECombatFlag2 : uint32_t {
        COMBAT2_SPECIAL_TOGGLE = 0,
        COMBAT2_BLOCK_A = 1,
        COMBAT2_BLOCK_B = 2,
        COMBAT2_TWISTER_STARTER = 3,
        COMBAT2_DIVE_ORDER = 4,
        COMBAT2_DIVE_TARGET_FOUND = 5,
        COMBAT2_DIVE_SEARCH_FAILED = 6,
        COMBAT2_DIVE_RIDER_ATTACHED = 7,
        COMBAT2_DIVE_FAILED = 8,
        COMBAT2_CARRY_BEGAN = 10,
    };
    bool TestCombatFlag2(uint32_t a_ui32Bit) const { return (m_ui32CombatFlags2 >> a_ui32Bit) & 1u; }
    void SetCombatFlag(uint32_t a_ui32Bit, bool a_bOn) {
        m_ui32CombatFlags = a_bOn ? m_ui32CombatFlags | (1u << a_ui32Bit) : m_ui32CombatFlags & ~(1u << a_ui32Bit);
    }
    void SetCombatFlag2(uint32_t a_ui32Bit, bool a_bOn) {
        m_ui32CombatFlags2 = a_bOn ? m_ui32CombatFlags2 | (1u << a_ui32Bit) : m_ui32CombatFlags2 & ~(1u << a_ui32Bit);
    }
    // The attack types of the hit records (FillAttackInfo).
    static int32_t AttackTypeOfState(uint8_t a_ui8State, int32_t a_i32Identity);
    static int AttackRecordOfType(int32_t a_i32Type);

    // -- the held rules: rows 0 to 3, the ground strike chain, the air strike and the
    // knock-back (CKHkY6HeroStrikes.cpp)
    static uint8_t CondStrike1(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondStrike2(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondKnockedBack(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t BehNoStrike(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehStrike1(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehStrike2(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehKnockedBack(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    // The point to strike the strike target at (GetStrikeTarget with the flag): a target
    // that gives an aim point (0x402) fills the aim record (0x400), any other is struck at
    // its node; a_pRecord receives the record, and *a_pbKept true, only when the target said
    // it is worth keeping. False without a target.
    bool GetTargetAimPoint(bool a_bCurrent, CVector3* a_pPoint, CKHeroAimRecord* a_pRecord = nullptr,
                           bool* a_pbKept = nullptr);

    // -- the held rules: rows 4 to 16, the hero's own moves (CKHkY6HeroCombatRules*.cpp)
    static uint8_t CondChargedStrike(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondDive(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondSpecialStrike(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondSpin(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAirAttack(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondGrab(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAirKick(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAirCatch(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondCarry(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondSlam(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAim(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondTwister(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondDefeated(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t BehChargedStrike(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehDive(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehSpecialStrike(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehSpin(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAirAttack(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehGrab(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAirKick(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAirCatch(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehCarry(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehSlam(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAim(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehTwister(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehDefeated(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    // What stops any strike: knocked back, on a ledge, status bit 2, sliding, the hero that
    // does not fight (unless a_bIdentity is false).
    bool IsStrikeRefused(bool a_bIdentity = true) const;
    // The other player's hero: slot 1 for hero 0, else slot 0.
    CKHkY6Hero* GetPartner() const;
    // The air attack's dashes (A when the leap ends, B on a bump or a landing), by kit.
    static const CKHeroDash kAirAttackDashA[2];
    static const CKHeroDash kAirAttackDashB[2];

    // -- the combat services (CKHkY6HeroCombatServices.cpp)
    // The enemy the partner passed, within reach of both; null in event mode or without one.
    CKObject* FindPassedEnemy();
    // The enemy target (a world device) a carried enemy is thrown at: the best ranked one
    // drawn last frame in the cone of the wanted direction, then the best aligned.
    CKObject* PickAimTarget();
    // The held enemy (m_pCurrentTarget) takes the hero as its holder, once.
    void AttachHeldEnemy();
    // The held enemy's node, hung on the hero, goes back to the sector scene.
    void DetachHeldEnemyNode();
    // The enemy forgets the hero and the hero holds no enemy.
    void ReleaseHeldEnemy();
    // Carrying: the walking speed classes off and the carrying ones on, or back.
    void SetCarryControls(bool a_bOn);
    // Where a carried enemy hangs (hot spot 13) and the flat direction from it to the hero.
    bool GetCarryPoint(CVector3* a_pPoint, CVector3* a_pDirection);
    // The spin keeps turning about the held enemy while it stands within reach.
    void SpinSteer();
    bool CanStartTwister(bool a_bValue);
    // The player's last life is gone: the group stops switching and the game manager is told.
    void ReportDefeat(bool a_bFell);
    // Message 0x26CF to the game manager: a combo step or a smash (level 0 to 4).
    static constexpr uint16_t kComboMessage = 0x26CF;
    void SendComboAnnouncement(int32_t a_i32Level);
    // How far a carrying hero looks for an enemy to throw at.
    float GetThrowRange() const { return TuningFloat(12); }

    // -- what enemies, devices, contest games and the group ask
    void SetAttackReactionBits(bool a_bOn);
    // The enemy is let go of (when it is the held one) or forgets the hero.
    void ReleaseGrabbedEnemy(CKObject* a_pEnemy);
    bool IsLeapingAtGrab() const { return m_ui8ActionState == ACTION_GRAB_LEAP; }
    // The held enemy while grabbing or carrying it, else null.
    CKObject* GetGrabbedEnemy() const;
    bool IsInHittingState() const;
    bool IsSpinStrike() const { return m_ui8ActionState == ACTION_SPIN_RIGHT || m_ui8ActionState == ACTION_SPIN_LEFT; }
    bool IsCarrying() const { return m_ui8ActionState == ACTION_CARRY; }
    // The second node of the marker list: where a tossed enemy will land (heroes 0 and 1).
    void ShowSecondMarker(bool a_bOn);
    void PlaceSecondMarker(const CVector3& a_Position);
    void SetFrozenWithShadows(bool a_bOn);
    int32_t GetIdentity() const { return m_i32Identity; }
    // One-frame requests of a holder that lets the hero act (extra bit 26): combat flags
    // 16 to 24, each standing for a button of the moves.
    void SetHeroFlag(uint32_t a_ui32Flag);
    void SetHeroFlag16() { SetHeroFlag(16); }
    void SetHeroFlag17() { SetHeroFlag(17); }
    void SetHeroFlag18() { SetHeroFlag(18); }
    void SetHeroFlag19() { SetHeroFlag(19); }
    void SetHeroFlag20() { SetHeroFlag(20); }
    void SetHeroFlag21() { SetHeroFlag(21); }
    void SetHeroFlag22() { SetHeroFlag(22); }
    void SetHeroFlag23() { SetHeroFlag(23); }
    void SetHeroFlag24() { SetHeroFlag(24); }
    bool HasInputIcon() const { return m_pInputIcon != nullptr; }

    // The spin follows its enemy only while their heights differ by less than this. Not in
    // the level record: the value the heroes' levels were tuned with.
    static constexpr float kDefaultSpinReachHeight = 1.5f;
    float m_fSpinReachHeight = kDefaultSpinReachHeight;
    // The hero's own wall radius while a twister sweeps walls with its partner's.
    float m_fOwnWallRadius = -1.0f;
    // ==== end of strikes and combat rules

    // ==== targets and leaps (combat/CKHkY6HeroTargets.cpp)
    // The most enemies a fight lists.
    static constexpr uint32_t kMaxFightEnemies = 50;
    // The fight's enemies (the game manager's enemy group), copied into a_ppOut (room for
    // kMaxFightEnemies); false without a group or with none in play (the count is written).
    bool GetEnemyList(CKEnemyInterface** a_ppOut, uint32_t* a_pui32Count) const;
    // The enemy in the cone (a_ui16Cone degrees wide about a_pDirection, the wanted
    // direction when null) nearer than a_fRange to a_pOrigin (the hero when null): the
    // nearest or the best aligned; a nearer one in the narrow cone of the best replaces it.
    CKObject* FindEnemyInCone(float a_fRange, uint16_t a_ui16Cone, const CVector3* a_pOrigin, bool a_bSkipOthersTargets,
                              bool a_bMustBeStrikable, bool a_bNearest, const CVector3* a_pDirection = nullptr,
                              bool a_bSkipKind1 = false);
    // Speeds (horizontal, vertical, acceleration) when given, and the stored move request's
    // facing and wanted direction: toward the enemy, else the given directions or the heading.
    void StartLeap(const CVector3* a_pSpeeds, CKObject* a_pToward, const CVector3* a_pStartDirection = nullptr,
                   const CVector3* a_pEndDirection = nullptr, const uint16_t* a_pui16TurnRate = nullptr);
    // Current: the current target, else the fallback; otherwise the given, else the default.
    CKObject* GetStrikeTarget(bool a_bCurrent) const;
    // The enemy side of a target, or null.
    static CKEnemyInterface* AsEnemy(CKObject* a_pObject);
    // Where a hook's (or a node's) node stands in the world; false without one.
    static bool GetObjectPosition(CKObject* a_pObject, CVector3* a_pOut);
    // The strike target is the base's given target (m_pGivenTarget). The current target: the
    // strike under way's target, and the enemy held, carried or ridden.
    CKObject* m_pCurrentTarget = nullptr;
    // The default target: the throw target the carry aims at.
    CKObject* m_pDefaultTarget = nullptr;
    // The copy of the default target taken with the current target.
    CKObject* m_pFallbackTarget = nullptr;
    // When the strike input was last seen; -1000 none.
    float m_fStrikeStamp = kUnsetTime;
    // Strikes a follower may still make.
    uint8_t m_ui8FollowerStrikes = 0;
    // Hit records the hero has filled (a count that only grows; test tools watch it).
    uint32_t m_ui32HitsIssued = 0;
    // ==== end of targets and leaps

    // ==== action animations, follower fight, volumes and combos (combat/CKHkY6HeroActionAnimations.cpp,
    // combat/CKHkY6HeroFollowerFight.cpp, combat/CKHkY6HeroVolumes.cpp, combat/CKHkY6HeroCombos.cpp)
    // The animation table's action rows: their conditions and behaviours.
    static uint8_t CondAnimChargedStrike(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAnimRide(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAnimSpin(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAnimSpecialStrike(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAnimAirAttack(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAnimGrab(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAnimAirKick(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAnimAirCatch(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAnimCarry(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAnimSlam(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAnimTwister(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t CondAnimFall(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t BehAnimChargedStrike(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAnimRide(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAnimSpin(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAnimSpecialStrike(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAnimAirAttack(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAnimGrab(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAnimAirKick(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAnimAirCatch(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAnimCarry(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAnimSlam(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAnimTwister(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    static uint8_t BehAnimFall(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    // The held enemy plays the animation that goes with the hero's (looping), only when it
    // differs from the one it plays already.
    void PlayHeldEnemyAnimation(uint16_t a_ui16HeroAnimation, float a_fStartTime, float a_fBlendTime);
    void AdvanceHeldEnemyAnimation(float a_fDelta);
    // Identity 1's second channel follows channel 0 while the attack reaction is on.
    void AfterAnimationRules(CKTimer* a_pFrame) override;
    // At or below this horizontal speed the fall plays the hero falling in place (93, then
    // 94); faster, the knock-back pose (31) holds. Not in the level record.
    static constexpr float kDefaultFallSpeedThreshold = 0.5f;
    float m_fFallSpeedThreshold = kDefaultFallSpeedThreshold;

    // The autonomous row of a follower in a fight.
    static uint8_t CondFollowerFight(CKHkY6Hero* a_pHero, CKTimer* a_pFrame, uint8_t a_ui8Row);
    static uint8_t BehFollowerFight(void* a_pHero, CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other);
    // A place on the ground beside the reference, ahead along the direction, away from the
    // other heroes' fight places; false when the draw gives none.
    bool ChooseFightPlace(const CVector3& a_Reference, const CVector3& a_Direction, bool a_bAddNear,
                          CVector3* a_pPlace);
    // The follower fight's states.
    enum EFightState : int32_t {
        FIGHT_IDLE = 0,
        FIGHT_CHOOSE_PLACE = 1,
        FIGHT_GO_TO_PLACE = 2,
        FIGHT_WAIT = 3,
        FIGHT_RUN_AT_TARGET = 4,
        FIGHT_STRIKE_BACK = 5,
    };
    static constexpr uint8_t AUTO_FIGHT = 6;

    // The collision bodies back at their loaded sizes, in or out of the contact pass.
    void ResetRuntimeSpecific() override;
    void UpdateAttachmentsSpecific() override;
    // Arming puts the attack volume under the hot spot with the radius; it goes into the
    // contact pass at the next attachment step. Disarming takes it out at once.
    void ArmAttackVolume(bool a_bArm, int32_t a_i32HotSpot = 0, float a_fRadius = 0.0f);
    bool AcceptsContact(CKTimer* a_pFrame, CKObject* a_pBody) override;
    void OnHoldBegin() override;
    void OnHoldEnd() override;
    // The collision body of that index, null past the group's count.
    CKObject* GetCollisionBody(uint8_t a_ui8Index) const;

    // The recent hits and the combo they make (from the effects step).
    void UpdateHitHistory(CKTimer* a_pFrame);
    static constexpr int32_t kMaxComboLevel = 4;
    // ==== end of action animations, follower fight, volumes and combos
    // ---- cues and effects (src/heroes/cues/)
    // Particles, trails, sounds and effects at the end of the base update (step 3 is empty).
    void UpdateSpecificStep1(CKTimer* a_pFrame) override;
    void UpdateSpecificStep2(CKTimer* a_pFrame) override;
    void UpdateSpecificStep4(CKTimer* a_pFrame) override;
    void UpdateSpecificStep5(CKTimer* a_pFrame) override;
    // Emitters, trails, the aim marker, the target cursor and the input icon switched off.
    void ResetSpecific() override;
    // Back on: the main shadow comes back and the shadow points go.
    void Enable() override;
    // Heroes 0 and 1 hide their aim marker.
    void Suspend() override;
    // An explosion of attack effect data a_ui8Kind (shifted by the special mode and the
    // power levels, except kind 5) at the point; the hit is the player's when asked.
    void FireAttackBurst(uint8_t a_ui8Kind, const CVector3& a_Point, bool a_bPlayerOwned);
    // The first marker node shown or hidden; with a position, moved there on the screen.
    void PlaceAimMarker(bool a_bShow, const CVector3* a_pPosition);
    // The shadow points registered with the shadow service (on) or removed (off).
    void ShowShadows(bool a_bOn);
    // Each shadow point with a hot spot moves to that hot spot.
    void RefreshShadowPoints();
    // Where the third effect cue plays: the ledge point the hands take.
    const CVector3& GetEffectPoint() const { return m_LedgePoint; }
    // Object list B's emitter shown (one burst), or emitting while a_bOn holds.
    void ShowEmitter(uint32_t a_ui32Index);
    void EmitWhile(uint32_t a_ui32Index, bool a_bOn);
    // Trail a_ui32Index of object list E on (restarted from its ends) or off.
    void SetTrail(uint32_t a_ui32Index, bool a_bOn);
    // The throw target's cursor and input icon (step 5); the dive hint of hero 1.
    void UpdateThrowCursor();
    void UpdateDiveHint();
    // An effect of the data at the point, reserved, set off and given back.
    void PlayEffectAt(CKObject* a_pData, const CVector3& a_Point);
    // The target cursor and the input icon let go.
    void DismissTargetCursor();
    void DismissInputIcon();
    // ---- end of cues and effects

private:
    void ForEachFxReference(int a_iCode);
};
