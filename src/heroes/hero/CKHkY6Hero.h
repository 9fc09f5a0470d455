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

private:
    void ForEachFxReference(int a_iCode);
};
