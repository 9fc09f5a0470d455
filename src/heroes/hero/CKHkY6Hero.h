#pragma once
// The one concrete hero: every hero the player leads or that follows the leader, and every
// athlete of the contest mode. Its identity (0 to 3) selects its kit of bodies, effects
// and sounds and which parts of the combat apply to it.
#include "heroes/hero/CKHkY6HeroBase.h"

class CKInputBlock;
struct CKHitInfo;

// The strength of one kind of attack, as the level tunes it.
struct CKHeroAttackRecord {
    static constexpr uint32_t kStreamSize = 14;
    float m_fForce = 0.0f;
    uint32_t m_ui32ValueA = 0;
    uint32_t m_ui32ValueB = 0;
    uint16_t m_ui16Points = 0;
};

// One point of the hero's extra shadows.
struct CKHeroShadowPoint {
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
    CVector3 m_Direction{0.0f, 1.0f, 0.0f};
    uint32_t m_ui32Value = 0;
    uint8_t m_ui8Registered = 0;
};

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
    void ReadPadSpecific() override {}
    uint8_t GetSurfaceState() override { return TestFlag(HOLD, 8) ? 1 : 0; }
    bool IsKnockBackActive() override;
    uint8_t GetAutonomousMode() override { return 0; }
    void UpdateAttachmentsSpecific() override {}
    void BeforeHeldRules() override {}
    void UpdateSpecificStep1(CKTimer*) override {}
    void UpdateSpecificStep2(CKTimer*) override {}
    void UpdateSpecificStep3(CKTimer*) override {}
    void UpdateSpecificStep4(CKTimer*) override {}
    void UpdateSpecificStep5(CKTimer*) override {}
    void OnHoldBegin() override {}
    void OnHoldEnd() override {}
    bool IsActionBlocking() override;
    bool IsAnimationLocked() override;
    void ResetRuntimeSpecific() override {}
    void ResetSpecific() override {}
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
    // The chained strike the hero is in (255 none); its hit records depend on it.
    uint8_t m_ui8StrikeIndex = kNone;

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
    // ==== end of motion rules

    // ==== placement, ground and navigation (CKHkY6HeroPlacement.cpp)
    // The speed class that fits a speed on the current slope.
    uint8_t SpeedClassForSpeed(float a_fSpeed) const;
    void KnockBack(const CVector3& a_From, const CVector3& a_Velocity);
    // Puts the hero back where it last stood on ground; false when it cannot.
    bool ReturnToLastGround();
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
    // ==== end of animation

    // ==== ledge hanging (CKHkY6HeroLedge.cpp)
    // The ground of the ledge's top while the hero hangs (null otherwise).
    CKObject* m_pLedgeGround = nullptr;
    // ==== end of ledge hanging

    // ==== pad, follow, steering, autonomous rules (CKHkY6HeroPad.cpp, CKHkY6HeroFollow.cpp,
    // CKHkY6HeroAutonomous.cpp)
    void ReadPadInput();
    void UpdateStick();
    // One step toward a point; true when arrived.
    bool MoveToward(CKTimer* a_pFrame, const CVector3& a_Target, const CVector3& a_Direction, bool a_bNormalSpeed,
                    bool a_bOption, bool a_bSnapCheck);
    bool SteerToward(CKTimer* a_pFrame, const CVector3& a_Waypoint, const CVector3& a_AimPoint,
                     const CVector3& a_Facing, bool a_bArrived, bool a_bNormalSpeed, bool a_bOption);
    bool MoveStraightTo(CKTimer* a_pFrame, const CVector3& a_Target, float a_fSpeed);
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

private:
    void ForEachFxReference(int a_iCode);
};
