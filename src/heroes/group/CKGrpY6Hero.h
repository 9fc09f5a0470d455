#pragma once
// The hero group that levels contain: the per-hero tables, the story and contest modes,
// the twister prompts and the story-mode aids.
#include "heroes/group/CKGrpY6HeroBase.h"
#include "heroes/twister/CKY6HeroTwisterCpnt.h"

class CKBonusData;
class CKEnemyInterface;
class CKHook;
class CKInputNode;
class CKFxNodeInterface;

class CKGrpY6Hero : public CKGrpY6HeroBase {
public:
    static constexpr CKClassIdentity kIdentity = class_ids::CKGrpY6Hero;
    static_assert(kIdentity.IsConcrete(), "CKGrpY6Hero is not concrete in its table");
    static constexpr uint32_t kCategory = kIdentity.m_ui16Category;
    static constexpr uint32_t kClassIndex = kIdentity.m_ui16ClassIndex;
    static constexpr uint32_t kClassId = kIdentity.Id();
    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return a_ui32ClassId == kClassId || CKGrpY6HeroBase::IsKindOf(a_ui32ClassId);
    }
    uint32_t GetCategory() const override { return kCategory; }
    uint32_t GetClassIndex() const override { return kClassIndex; }

    static constexpr uint8_t kIconSteps = 4;
    static constexpr uint8_t kPickCount = 10;
    // The input service's root blocks of hero 0's twister sequences.
    static constexpr uint32_t kInputBlockA = 58;
    static constexpr uint32_t kInputBlockB = 59;
    // The heroes' action state while the twister runs.
    static constexpr uint8_t kActionTwister = 28;
    // A bar is near the leader within this horizontal distance (strictly).
    static constexpr float kBarReach = 5.0f;
    // The bar hook's class (category 2), compared by identifier until the bar exists.
    static constexpr uint32_t kBarClassId = MakeClassId(2, 29);

    CKGrpY6Hero();
    ~CKGrpY6Hero() override;

    bool IsEventMode() override { return m_ui8Mode == 1; }
    bool IsEventModeWrap() { return IsEventMode(); }

    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    void OnRuntimeAllocated() override {}

    // ---- per-hero tables --------------------------------------------------------------------
    uint8_t GetHeroSlotCount() override;
    uint8_t GetAttachNodeCount(uint8_t a_ui8Hero) override;
    uint8_t GetObjectListBCount(uint8_t a_ui8Hero) override;
    uint8_t GetCollisionBodyCount(uint8_t a_ui8Hero) override;
    uint8_t GetObjectListDCount(uint8_t a_ui8Hero) override;
    uint8_t GetObjectListECount(uint8_t a_ui8Hero) override;
    uint8_t GetPadActionCount() override;
    uint8_t GetDigitalActionCount() override;
    uint8_t GetAnalogActionCount() override;
    uint8_t GetActionIndex(uint8_t a_ui8LogicalInput) override;
    uint8_t GetSpeedClassCount(uint8_t a_ui8Hero) override;
    uint8_t GetLocomotionClassCount(uint8_t a_ui8Hero) override;
    uint8_t GetJumpChainLength(uint8_t a_ui8Hero) override;
    const CKHeroRule* GetMotionRules() override;
    uint8_t GetMotionRuleCount() override;
    uint16_t GetSpareValueA() override;
    uint8_t GetAnimChannelCount(uint8_t a_ui8Hero) override;
    uint16_t GetSpareValueB() override;
    const CKHeroRule* GetAnimationRules() override;
    uint8_t GetAnimationRuleCount() override;
    const CKHeroRule* GetAutonomousRules() override;
    uint8_t GetAutonomousRuleCount() override;
    const CKHeroRule* GetHeldRules() override;
    uint8_t GetHeldRuleCount() override;
    uint8_t GetObjectListBIndex(uint8_t a_ui8Hero, uint8_t a_ui8Cue) override;
    uint8_t GetSoundCueIndex(uint8_t a_ui8Index) override;
    uint8_t GetAnalogActionCountAlt() override;
    const uint8_t* GetSurfaceCuePair(uint8_t a_ui8SurfaceState) override;
    uint8_t GetSweepBodyIndex(uint8_t a_ui8Hero) override;
    uint8_t GetCueVariant(uint8_t a_ui8Hero) override;
    uint8_t GetHotSpotRole(uint8_t a_ui8Hero, uint8_t a_ui8Role) override;
    uint8_t GetOverlayChannel(uint8_t a_ui8Hero) override;
    uint16_t GetOverlayAnimation() override;
    int8_t GetShadowCasterIndex(uint8_t a_ui8Hero, uint8_t a_ui8Index) override;
    virtual uint8_t GetSpareValueC();

    // ---- players ------------------------------------------------------------------------------
    // Story mode: one leader, or two while the second player is in.
    void UpdatePlayerCount() override;
    // Contest mode: the players take heroes a and b (b when it plays); the others follow a.
    void AssignPlayers(uint8_t a_ui8HeroA, uint8_t a_ui8HeroB, bool a_bBPlays) override;
    void SetPassManager(CKObject* a_pPassManager) { m_pPassManager = a_pPassManager; }
    // Whether the hero stands inside one of the pass manager's zones (a carried enemy is
    // then thrown rather than passed to it); false without a pass manager.
    virtual bool IsInsidePassZone(CKHkY6Hero* a_pHero);

    // ---- story-mode aids ----------------------------------------------------------------------
    // The bar holding the first leader, else the first active bar strictly within 5.0 of
    // it on the horizontal plane; null without an enemy group.
    CKHook* FindBarNearLeader();
    void SignalGrabEvent() { m_GrabEvents.Signal(this); }
    // Story mode only: the bonus service spreads the bonus data at the position.
    void SpawnComboBonus(const CVector3* a_pPosition, CKObject* a_pSource);
    void SpawnStrikeBonus(const CVector3* a_pPosition, CKObject* a_pSource);
    void SpawnManagerBonus(const CVector3* a_pPosition, CKObject* a_pSource);

    // ---- twister prompts ---------------------------------------------------------------------
    // The twister heroes 0 and 1 run together, or null.
    CKY6HeroTwisterCpnt* GetTwisterComponent() const { return m_pTwisterComponent; }
    // Whether the hero could start the twister with its partner now.
    static bool CanHeroStartTwister(CKHkY6Hero* a_pHero);
    // Whether heroes 0 and 1 both can start it, respectively both run it.
    bool CanHeroesStartTwister();
    bool AreHeroesInTwister();
    // Where the icon of each step of an n-step sequence sits on screen (x; y is the row's).
    void LayOutIcons(uint8_t a_ui8Steps, float* a_pfX) const;
    // Shows the start prompt's icons (or ends them), and the running prompt's.
    void UpdateTwisterPrompts();
    void HideStartIcons();
    void HideTwisterIcon();

    // ---- aiming ----------------------------------------------------------------------------------
    // The launch record's kind of the group's shots.
    static constexpr uint32_t kShotKind = 21;
    // Aiming flag bits.
    static constexpr uint32_t kAimingShooting = 1u << 0;
    static constexpr uint32_t kAimingEngaged = 1u << 1;
    // The message that asks an enemy for its aim point.
    static constexpr uint16_t kMsgAimPoint = 0x0400;
    // A picked enemy and the cursor over it (null until a cursor node is free).
    struct SPick {
        CKEnemyInterface* m_pEnemy = nullptr;
        CKFxNodeInterface* m_pCursor = nullptr;
    };

    // A hero enters (or leaves) an aiming phase; leaving the last one drops the picks
    // unless the shooting has begun.
    void SetAiming(bool a_bEnter);
    // Every enemy of the fight whose aim point shows on screen within the radius of the
    // cursor (x and y from 0 to 1, y upward) is picked, up to the shot count; a full pick
    // list starts the shooting. The hero becomes the shooter.
    void PickTargets(CKHkY6Hero* a_pHero, float a_fCursorX, float a_fCursorY, float a_fRadius);
    // Only in the single (or a forced) aiming phase, and not while shooting.
    void ClearPicks(bool a_bForce);
    void StartShooting(bool a_bForce);
    // Every frame: picks past the shot count are all dropped, and so is each pick whose
    // enemy can no longer be picked (its cursor fades).
    void ValidatePicks();
    // Every frame: each pick gets a cursor (when a node is free) over its enemy's aim point.
    void UpdateTargetCursors();
    // Every frame while shooting: a shot every interval at the next pick's enemy, or near
    // the leader when there is none, until the game manager has no shot left.
    void UpdateShots(CKTimer* a_pFrame);
    bool CanPickEnemy(CKEnemyInterface* a_pEnemy) const;
    // The point the enemy is aimed at (its position without an answer).
    CVector3 GetEnemyAimPoint(CKEnemyInterface* a_pEnemy) const;
    // The i-th pick; null past the picks.
    const SPick* GetPick(uint32_t a_ui32Index) const;
    void SetEngagementFlag(bool a_bOn) {
        m_ui32AimingFlags = a_bOn ? (m_ui32AimingFlags | kAimingEngaged) : (m_ui32AimingFlags & ~kAimingEngaged);
    }
    bool IsShooting() const { return (m_ui32AimingFlags & kAimingShooting) != 0; }
    // Where a world point shows on the screen (0 to 1 on both axes, y downward); false
    // without a view.
    virtual bool ProjectToScreen(const CVector3* a_pPoint, float* a_pfScreen) const;

    // ---- loaded fields -------------------------------------------------------------------------
    CKEventList m_GrabEvents;
    float m_fShotInterval = 0.0f;
    float m_fShotScatterRadius = 0.0f;
    float m_fShotHeight = 0.0f;
    float m_fShotSpeed = 0.0f;
    float m_fFightPlaceNear = 0.0f;
    float m_fFightPlaceFar = 0.0f;
    float m_fFightPlaceWidth = 0.0f;
    float m_fFightPlaceSpacing = 0.0f;
    float m_fLeashRadius = 0.0f;
    float m_fIconRowX = 0.0f;
    float m_fIconRowY = 0.0f;
    float m_fIconSpacing = 0.0f;
    float m_fIconSize = 0.0f;
    CKObject* m_pTwisterPrompt = nullptr;
    CKObject* m_pTargetCursorData = nullptr;
    CKObject* m_pShotLauncher = nullptr;
    CKY6HeroTwisterCpnt* m_pTwisterComponent = nullptr;
    CKObject* m_pPassManager = nullptr;
    CKObject* m_pComboBonus = nullptr;
    CKObject* m_pStrikeBonus = nullptr;
    CKObject* m_pManagerBonus = nullptr;
    CKObject* m_apIconData[kIconSteps] = {};
    CKObject* m_pTwisterIconData = nullptr;

    // ---- runtime --------------------------------------------------------------------------------
    uint8_t m_aui8PlayerHeroes[2] = {0, 1};
    SPick m_aPicks[kPickCount];
    uint32_t m_ui32PickCount = 0;
    uint8_t m_ui8AimingCount = 0;
    float m_fLastShotTime = kUnsetTime;
    CKHkY6Hero* m_pShooter = nullptr;
    int8_t m_i8ShotIndex = -1;
    CKInputNode* m_pInputBlockA = nullptr;
    CKInputNode* m_pInputBlockB = nullptr;
    CKFxNodeInterface* m_apIconNodes[kIconSteps] = {};
    CKFxNodeInterface* m_pTwisterIconNode = nullptr;
    uint32_t m_ui32AimingFlags = 0;

    // ---- follower formation ---------------------------------------------------------------------
    // Every frame: each leader's ring of standing spots, the best first, for its followers.
    void UpdateFormation() override;
    // The follower's spot next to its leader for this frame (taken, so no other follower
    // gets it), or null; remembered as the follower's assigned spot.
    CKFormationSpot* AssignFormationSpot(CKHkY6Hero* a_pFollower);
    // Whether another follower of a leader of the controller holds the spot of that index.
    bool IsSpotReservedByOther(const CKHkY6Hero* a_pFollower, uint8_t a_ui8Controller, uint8_t a_ui8Index);
    // The K spots of the leader of a controller; null outside the runtime arrays.
    CKFormationSpot* GetFormationSpots(uint8_t a_ui8Controller) const;

private:
    void SpawnBonus(CKObject* a_pData, const CVector3* a_pPosition, CKObject* a_pSource);
    // The slot's kind in the tables: 0 like hero 0, 1 like hero 1, 2 hero 2 of the story.
    uint8_t SlotKind(uint8_t a_ui8Hero) const;
};
