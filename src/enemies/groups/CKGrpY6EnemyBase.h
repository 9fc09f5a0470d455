#pragma once
// enemies/groups: the enemy group with its per-type tables, the fight zones and their
// parameter components.
//
// The level's enemy group, the one group that owns every enemy of the story mode: the
// member hooks and their parking nodes, the member records that describe the enemies'
// hits, the enemies awake now, and the fight zone that claimed the group. The per-type
// tables and the fight's rules are the concrete group's.
#include <cstdint>

#include "core/memory/CKArray.h"
#include "core/memory/CKHeapObject.h"
#include "core/objects/CKGroup.h"
#include "enemies/EnemiesClassIds.h"

class CKEnemyGroupMember;
class CKGrpFightZone;
class CKTimer;
struct CMatrix;

// How an enemy's attack hits a hero: the knock-back and the lives the hero loses. Attack
// entries name them by index.
struct CKEnemyMemberRecord : CKHeapObject {
    virtual ~CKEnemyMemberRecord() = default;
    float m_afKnockBack[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_ui8Damage = 0;
};

class CKGrpY6EnemyBase : public CKGroup {
public:
    static constexpr CKClassIdentity kIdentity = class_ids::CKGrpY6EnemyBase;
    static constexpr uint32_t kClassId = kIdentity.Id();
    bool IsKindOf(uint32_t a_ui32ClassId) const override {
        return a_ui32ClassId == kClassId || a_ui32ClassId == class_ids::GroupFamily.Id() ||
               CKGroup::IsKindOf(a_ui32ClassId);
    }

    // After every hook and the hero group, before the fight zones and the squads.
    static constexpr uint32_t kEntityPriority = 0x80000015;
    // Enemies awake at once; the level data keeps within it.
    static constexpr uint32_t kMaxAwake = 50;
    // Enemy hooks a level's group may list.
    static constexpr uint32_t kMaxMemberHooks = 50;

    enum EMessage : uint16_t {
        MSG_BEACONS_WRITE = 0x1000,
        MSG_BEACONS_READ = 0x1001,
    };

    CKGrpY6EnemyBase();
    ~CKGrpY6EnemyBase() override;

    // ---- object
    // Frees the member records and the member-hook and parking-node arrays, and clears
    // the member-list head.
    void Release() override;
    uint32_t GetCategory() const override { return kIdentity.m_ui16Category; }
    // The beacon-state messages; others are not handled.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    // Kind 0: the group record, the member records, a reference, the member hooks and the
    // parking nodes. A bad record is refused and nothing of it is kept.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The entity's, then no enemy is awake.
    int AfterLoad(int a_iKind) override;
    void ResetToInitial() override;
    // Every member hook switched on (off) through the core manager.
    void RegisterMembers();
    void UnregisterMembers();

    // ---- what the concrete group answers
    virtual bool IsFightActive() = 0;
    virtual bool IsZoneFlagSet() = 0;
    virtual uint8_t GetTypeCount() = 0;
    // The class index of the type's hooks and the full identifier of its components.
    virtual uint32_t GetTypeHookClass(uint8_t a_ui8Type) = 0;
    virtual uint32_t GetTypeCpntClass(uint8_t a_ui8Type) = 0;
    // Per-type sizes of an enemy's runtime arrays; 0 for a type beyond the tables.
    virtual uint8_t IsTypeSingleVariant(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetTypePartCount(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetTypeExtraNodeCount(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetTypeSpareA(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetTypeSpareB(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetTypeMountedNodeCount(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetTypeTargetVolumeCount(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetTypeFollowerCount(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetTypeFlaggedNodeCount(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetTypeSlotStateCount(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetTypeThirdListCount(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetTypePartAnimCount(uint8_t a_ui8Type, uint8_t a_ui8Part) = 0;
    virtual uint8_t GetTypeSpareCount() = 0;
    virtual uint8_t GetTypeSpareC(uint8_t a_ui8Type, uint8_t a_ui8Index) = 0;
    virtual uint8_t GetTypeSpareD(uint8_t a_ui8Type, uint8_t a_ui8Index) = 0;
    virtual uint8_t GetTypeSpareE(uint8_t a_ui8Type) = 0;
    virtual uint8_t GetSpareConstantA() = 0;
    virtual uint8_t GetSpareConstantB() = 0;
    // A hero's frame (kind 0 the first hero, 1 and 2 the players' heroes, 3 hero 2);
    // false when there is none.
    virtual bool GetTargetFrame(uint8_t a_ui8Kind, CMatrix* a_pOut) = 0;
    // Whether a fight zone may move the enemy to another squad.
    virtual bool CanTransferMember(CKEnemyGroupMember* a_pHook) {
        (void)a_pHook;
        return true;
    }
    virtual uint8_t GetKindBitCount() = 0;
    // Bits of the spawn kind kept by a fight zone's spawn points.
    virtual uint8_t GetSpawnKindBits() = 0;
    // A fight zone claims the group; the first claim holds until that zone lets go.
    virtual void SetFightZone(CKGrpFightZone* a_pZone);
    virtual void ClearFightZone(CKGrpFightZone* a_pZone);
    // A squad's enemy was beaten.
    virtual void OnMemberBeaten(CKEnemyGroupMember* a_pHook) { (void)a_pHook; }
    // A zeroed record of the group's kind; null when the heap has no room.
    virtual CKEnemyMemberRecord* NewMemberRecord() = 0;
    virtual void SaveMemberRecord(CKStream* a_pStream, CKEnemyMemberRecord* a_pRecord) = 0;
    virtual void LoadMemberRecord(CKStream* a_pStream, CKEnemyMemberRecord* a_pRecord) = 0;
    // The full identifier of the zones' component class.
    virtual uint32_t GetZoneCpntClass() { return class_ids::CKFightZoneCpnt.Id(); }

    // ---- what the enemies, squads and zones ask
    // The member record of the index; null outside the records.
    CKEnemyMemberRecord* GetMember(int32_t a_i32Index) const;
    uint32_t GetMemberCount() const { return m_MemberRecords.Count(); }
    // An enemy wakes: it joins the awake enemies. Past kMaxAwake it is left out (and the
    // first time, reported): the level data keeps within the limit.
    void AddAwakeMember(CKEnemyGroupMember* a_pHook);
    // An enemy sleeps: its place goes to the last awake enemy.
    void RemoveAwakeMember(CKEnemyGroupMember* a_pHook);
    uint32_t GetAwakeCount() const { return m_ui32AwakeCount; }
    // Null outside the awake enemies.
    CKEnemyGroupMember* GetAwakeMember(uint32_t a_ui32Index) const {
        return a_ui32Index < m_ui32AwakeCount ? m_apAwake[a_ui32Index] : nullptr;
    }
    // The node an enemy's visual parts are parked under while it sleeps; null outside.
    CKObject* GetParkingNode(uint32_t a_ui32Variant) const {
        return a_ui32Variant < m_ParkingNodes.Count() ? m_ParkingNodes[a_ui32Variant] : nullptr;
    }
    uint32_t GetParkingNodeCount() const { return m_ParkingNodes.Count(); }
    CKGrpFightZone* GetFightZone() const { return m_pFightZone; }

    // ---- loaded
    CKObject* m_pBaseRef = nullptr;  // kept, read by nobody
    CKGrpFightZone* m_pFightZone = nullptr;
    CKArray<CKObject*, 5> m_MemberHooks;
    CKArray<CKObject*, 5> m_ParkingNodes;
    CKArray<CKEnemyMemberRecord*, 5> m_MemberRecords;
    // ---- run time
    CKEnemyGroupMember* m_apAwake[kMaxAwake] = {};
    uint32_t m_ui32AwakeCount = 0;

protected:
    // The base part of the record, read aside: the group fields it overwrote are put back
    // on a refusal, and what it allocated is freed unless the group takes it.
    struct SBaseRecord {
        SBaseRecord() = default;
        SBaseRecord(const SBaseRecord&) = delete;
        SBaseRecord& operator=(const SBaseRecord&) = delete;
        ~SBaseRecord();
        // The entity and group fields as they stood before the record.
        SavedFields m_Saved;
        // Read.
        CKArray<CKEnemyMemberRecord*, 5> m_Records;
        CKObject* m_pRef = nullptr;
        CKArray<CKObject*, 5> m_Hooks;
        CKArray<CKObject*, 5> m_Nodes;
    };
    // 1, or the refusal's code with the group as it was.
    int ReadBaseRecord(CKStream* a_pStream, SBaseRecord* a_pRecord);
    void TakeBaseRecord(SBaseRecord* a_pRecord);
    // Puts the group fields back and refuses the record.
    int RefuseAfterBase(CKStream* a_pStream, SBaseRecord* a_pRecord, const char* a_szWhat);
    void FreeMemberRecords();

private:
    bool m_bAwakeOverflowReported = false;
};
