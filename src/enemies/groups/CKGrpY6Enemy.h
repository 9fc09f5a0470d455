#pragma once
// The game's enemy group: the five enemy types and their tables, and the fight a zone
// claims it for: the attack tokens, the zone target's hand-over, the roles of new
// attackers, the enemies left to beat, the timed goal and the end of the fight, with
// eight event lists for the level script.
#include <cstdint>

#include "core/objects/CKEventList.h"
#include "enemies/groups/CKGrpY6EnemyBase.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"

class CKHkY6SoundActivatorInterface;
class CKY6FightZoneCpnt;

// The game's member record adds a value that nothing reads.
struct CKY6EnemyMemberRecord : CKEnemyMemberRecord {
    uint32_t m_ui32Extra = 0;
};

class CKGrpY6Enemy : public CKGrpY6EnemyBase, public CKEnemyGroupInterface {
public:
    static constexpr CKClassIdentity kIdentity = class_ids::CKGrpY6Enemy;
    static constexpr uint32_t kCategory = kIdentity.m_ui16Category;
    static constexpr uint32_t kClassIndex = kIdentity.m_ui16ClassIndex;
    static constexpr uint32_t kClassId = kIdentity.Id();
    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return a_ui32ClassId == kClassId || CKGrpY6EnemyBase::IsKindOf(a_ui32ClassId);
    }
    uint32_t GetCategory() const override { return kCategory; }
    uint32_t GetClassIndex() const override { return kClassIndex; }

    static constexpr uint8_t kTypeCount = 5;
    static constexpr uint32_t kHookClassIndex = 25;  // the enemy hook's

    enum EMessage : uint16_t {
        MSG_FIGHT = 0x1305,       // fight running, zone flag and pause = the byte
        MSG_ZONE_FLAG = 0x1306,   // zone flag and pause = the byte
        MSG_PAUSE = 0x1307,       // pause = the byte
        MSG_HERO_TAKEN = 0x0940,  // a holder took a hero from an enemy: nothing to do
    };
    enum EQuery : uint32_t {
        QUERY_FIGHT_ACTIVE = 100,
        QUERY_ZONE_FLAG = 101,
    };
    enum EFightFlag : uint32_t {
        FIGHT_RUNNING = 1u << 0,
        FIGHT_ZONE_FLAG = 1u << 1,
        FIGHT_PROGRESS_ARMED = 1u << 3,
    };
    enum EEvent : uint32_t {
        EVENT_TARGET_0 = 0,  // an enemy got message 0x0950
        EVENT_TARGET_1 = 1,  // an enemy passed the zone target on
        EVENT_PROGRESS_ARMED = 2,
        EVENT_GOAL_REACHED = 3,
        EVENT_ROLE_HIT = 4,  // 4 to 7: an enemy of role 0 to 3 was hit
        EVENT_COUNT = 8,
    };

    CKGrpY6Enemy();
    ~CKGrpY6Enemy() override;

    // The level's enemy group: the game manager's, when it is one.
    static CKGrpY6Enemy* GetEnemyGroup();
    // The hero behind a blow the enemy took: its attacker when that is a hero, or the
    // hero holding the enemy that struck it; null otherwise.
    static CKObject* FindHeroBehind(CKEnemyGroupMember* a_pHook);
    // The debug name of a type; null beyond the types.
    static const char* GetTypeName(uint8_t a_ui8Type);

    // ---- object
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    // Nothing of the group is saved.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the base record, a reference and the eight event lists.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override {}
    void Update(CKTimer* a_pFrame) override;

    // ---- the enemy group's answers
    bool IsFightActive() override { return (m_ui32FightFlags & FIGHT_RUNNING) != 0; }
    bool IsZoneFlagSet() override { return (m_ui32FightFlags & FIGHT_ZONE_FLAG) != 0; }
    uint8_t GetTypeCount() override { return kTypeCount; }
    uint32_t GetTypeHookClass(uint8_t a_ui8Type) override;
    uint32_t GetTypeCpntClass(uint8_t a_ui8Type) override;
    uint8_t IsTypeSingleVariant(uint8_t a_ui8Type) override;
    uint8_t GetTypePartCount(uint8_t a_ui8Type) override;
    uint8_t GetTypeExtraNodeCount(uint8_t a_ui8Type) override;
    uint8_t GetTypeSpareA(uint8_t a_ui8Type) override;
    uint8_t GetTypeSpareB(uint8_t a_ui8Type) override;
    uint8_t GetTypeMountedNodeCount(uint8_t a_ui8Type) override;
    uint8_t GetTypeTargetVolumeCount(uint8_t a_ui8Type) override;
    uint8_t GetTypeFollowerCount(uint8_t a_ui8Type) override;
    uint8_t GetTypeFlaggedNodeCount(uint8_t a_ui8Type) override;
    uint8_t GetTypeSlotStateCount(uint8_t a_ui8Type) override;
    uint8_t GetTypeThirdListCount(uint8_t a_ui8Type) override;
    uint8_t GetTypePartAnimCount(uint8_t a_ui8Type, uint8_t a_ui8Part) override;
    uint8_t GetTypeSpareCount() override { return 4; }
    uint8_t GetTypeSpareC(uint8_t a_ui8Type, uint8_t a_ui8Index) override;
    uint8_t GetTypeSpareD(uint8_t a_ui8Type, uint8_t a_ui8Index) override;
    uint8_t GetTypeSpareE(uint8_t a_ui8Type) override;
    uint8_t GetSpareConstantA() override { return 3; }
    uint8_t GetSpareConstantB() override { return 4; }
    bool GetTargetFrame(uint8_t a_ui8Kind, CMatrix* a_pOut) override;
    uint8_t GetKindBitCount() override { return 8; }
    uint8_t GetSpawnKindBits() override { return 3; }
    void SetFightZone(CKGrpFightZone* a_pZone) override;
    void ClearFightZone(CKGrpFightZone* a_pZone) override;
    void OnMemberBeaten(CKEnemyGroupMember* a_pHook) override;
    CKEnemyMemberRecord* NewMemberRecord() override;
    void SaveMemberRecord(CKStream* a_pStream, CKEnemyMemberRecord* a_pRecord) override;
    void LoadMemberRecord(CKStream* a_pStream, CKEnemyMemberRecord* a_pRecord) override;
    uint32_t GetZoneCpntClass() override { return class_ids::CKY6FightZoneCpnt.Id(); }

    // ---- what the heroes, puzzles and projectiles ask
    // Some awake enemy lies nearer than the range to the point, inside the cone of half
    // angle a_fHalfAngle (radians) about the unit axis.
    bool HasMemberInCone(float a_fX, float a_fY, float a_fZ, float a_fAx, float a_fAy, float a_fAz, float a_fHalfAngle,
                         float a_fRange) override;
    // Some awake enemy lies nearer than the range to (x, z); y is ignored.
    bool HasMemberNear(float a_fX, float a_fY, float a_fZ, float a_fRange) override;
    // The heroes knocked out a_i32Count enemies at once: the zone's pools count them as
    // spent and the counter loses them. True when the counter reached its minimum.
    bool CountKnockedOut(int32_t a_i32Count) override;
    // The awake enemies, as the heroes' side sees them.
    uint32_t GetAwakeEnemyCount() override { return m_ui32AwakeCount; }
    CKEnemyInterface* GetAwakeEnemy(uint32_t a_ui32Index) override;

    // ---- what the enemies, squads and zones ask
    bool IsZoneMode1() const { return IsZoneMode(1); }
    bool IsZoneMode2() const { return IsZoneMode(2); }
    bool IsZoneMode3() const { return IsZoneMode(3); }
    bool IsZoneMode4() const { return IsZoneMode(4); }
    bool IsZoneMode5() const { return IsZoneMode(5); }
    // 0 without a zone component.
    float GetHandOverDelay() const;
    // Null without a zone component.
    CKObject* GetZoneTarget() const;
    CKGroup* GetZoneTargetGroup() const;
    // The zone's role flag, 0 without a component.
    uint8_t GetZoneByte() const;
    bool IsProgressArmed() const;
    CKY6FightZoneCpnt* GetZoneCpnt() const { return m_pZoneCpnt; }

    // The attack-token budget of the fight, per attack level 0 to 2.
    bool CanTakeAttackToken(uint8_t a_ui8Level) const;
    void TakeAttackToken(uint8_t a_ui8Level);
    void ReleaseAttackToken(uint8_t a_ui8Level);

    // The zone target's holder; null gives the target up and opens the hand-over.
    void SetTargetHolder(CKEnemyGroupMember* a_pHook);
    CKEnemyGroupMember* GetTargetHolder() const { return m_pTargetHolder; }
    // The first enemy of the target group but a_pExcept that is free and takes the target
    // from a_pExcept; null when none does.
    CKEnemyGroupMember* FindTargetCandidate(CKEnemyGroupMember* a_pExcept);
    // Counts the hand-over's delay down, then passes the target to the first free enemy of
    // the target group when its holder lets it go.
    void UpdateTargetHandOver(CKTimer* a_pFrame);
    bool IsHandOverBlocked() const { return m_ui8HandOverBlocked != 0; }

    // The role a new attacker takes, 0 to 4 by the zone's role mix, or 5 for none.
    uint8_t ChooseRole(CKEnemyGroupMember* a_pHook);
    // The enemy took a hit.
    void OnMemberHit(CKEnemyGroupMember* a_pHook);
    // A thrown enemy struck its target: the thrower's side's multiplier rises.
    void OnMemberStruckTarget(CKEnemyGroupMember* a_pHook, CKObject* a_pThrower);
    // The enemy saw a hero: the timed goal's progress starts.
    void ArmProgress(CKEnemyGroupMember* a_pHook);
    void SetFightRunning(bool a_bOn);
    // Fires event list 0 or 1.
    void FireTargetEvent(uint32_t a_ui32Index);

    // ---- loaded
    CKEventList m_aEvents[EVENT_COUNT];
    CKObject* m_pSpareRef = nullptr;  // kept, read by nobody
    // ---- run time
    float m_fAttackTimer = 0.0f;
    uint32_t m_ui32AttackerCount = 0;
    uint32_t m_aui32LevelAttackers[3] = {0, 0, 0};
    CKY6FightZoneCpnt* m_pZoneCpnt = nullptr;
    CKEnemyGroupMember* m_pTargetHolder = nullptr;
    float m_fHandOverDelay = 0.0f;
    uint8_t m_ui8HandOverBlocked = 0;
    float m_fLingerTimer = 0.0f;
    float m_fClearedFloat = 0.0f;
    uint32_t m_ui32ClearedValue = 0;
    uint8_t m_ui8Pause = 0;
    float m_fProgress = 0.0f;
    // Nothing in the game sets them; while the first is null the note is 4.
    CKHkY6SoundActivatorInterface* m_apRhythmLinks[2] = {nullptr, nullptr};
    uint32_t m_ui32FightFlags = 0;

private:
    bool IsZoneMode(uint32_t a_ui32Mode) const;
    // The fight ended on its counter or goal.
    void EndCountedFight();
    void RefreshEnemyCount();
};
