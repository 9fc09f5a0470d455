#pragma once
// A pool of bonuses of one kind: every bonus hook of the kind is loaded with the level and
// cycles through three lists chained by the hooks' pool links. Launched bonuses live on
// the active list until they are collected or expire, placed ones stand on the nearest
// uncollected beacons for one frame at a time, and hidden ones go back to the free list
// at the end of the frame. The pool tests its bonuses against the heroes, chimes once per
// collected bonus and feeds a trail and a vanish emitter.
#include <cstdint>

#include "core/objects/CKGroup.h"
#include "gameplay/GameplayClassIds.h"

class CKBonusCpntInterface;
class CKGroundObject;
class CKHkBasicBonus;
class CKHkBonusBase;
class CKHookRoot;
class CKParticlesNodeInterface;
class CKTimer;
struct CVector3;

class CKGrpBonusPool : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKGrpBonusPool)
public:
    // Flag word bits: the respawn rule (0 never, 1 on 0x1002, 2 on 0x1002 and 0x1003),
    // frozen (free bonuses do not age), disabled (not asked, places nothing).
    static constexpr uint32_t kRespawnShift = 5;
    static constexpr uint32_t kRespawnMask = 0x60;
    static constexpr uint32_t kFrozenBit = 0x80;
    static constexpr uint32_t kDisabledBit = 0x100;
    static constexpr float kChimeInterval = 0.05f;
    // The class index of the parent group (CKGrpBonus).
    static constexpr uint32_t kParentClassIndex = 92;

    enum EMessage : uint16_t {
        MSG_SECTOR_BONUSES_BACK = 0xE02,
        MSG_SECTOR_BONUSES_TAKEN = 0xE03,
        MSG_SET_DISABLED = 0xE04,
        MSG_SAVE_BEACONS = 0x1000,
        MSG_LOAD_BEACONS = 0x1001,
        MSG_SECTOR_FRESH = 0x1002,
        MSG_SECTOR_RETURN = 0x1003,
        MSG_SECTOR_LEFT = 0x1004,
    };

    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    // The group record, then (kind 0) the pool record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Lists that loop, name a hook twice or a hook that is not a member are reported and
    // replaced by the member list on the free list.
    int AfterLoad(int a_iKind) override;
    // Only bonus hooks become members.
    bool CanAccept(CKObject* a_pMember) override;

    virtual void ResetPool();
    virtual void StopPool();
    virtual void UpdatePool(CKTimer* a_pFrame);
    virtual void RestartPool();
    // The first free bonus, launched at the position (null when none is free).
    virtual CKHkBonusBase* TakeBonus(const CVector3* a_pPosition, bool a_bPlaySound);
    virtual void Unused() {}
    virtual void RecycleAll();
    virtual void RecyclePlaced();
    virtual void SetSectorCollected(uint32_t a_ui32Sector, bool a_bCollected);
    virtual void OnSectorFresh(uint32_t a_ui32Parameter);
    virtual void OnSectorReturn(uint32_t a_ui32Parameter);
    virtual void ResetGroundContacts();
    virtual bool AnswersTrue() { return true; }
    virtual bool AcceptsGround(CKGroundObject* a_pGround) { return a_pGround != nullptr; }
    virtual bool CanCollect(CKHookRoot*) { return true; }
    // Whom a bonus that reached its collector goes on to; null: nobody.
    virtual CKHookRoot* GetRelayCollector(CKHookRoot*) { return nullptr; }
    virtual void GiveBonus(CKHookRoot*, CKHkBasicBonus*) {}

    bool IsFrozen() const { return (m_ui32Flags & kFrozenBit) != 0; }
    bool IsDisabled() const { return (m_ui32Flags & kDisabledBit) != 0; }
    void SetFrozen(bool a_bOn) { m_ui32Flags = a_bOn ? (m_ui32Flags | kFrozenBit) : (m_ui32Flags & ~kFrozenBit); }
    uint32_t GetRespawnRule() const { return (m_ui32Flags & kRespawnMask) >> kRespawnShift; }
    CKBonusCpntInterface* GetBonusCpnt() const { return m_pCpnt; }
    // Sets the component and the two emitters (null, or objects of their kinds).
    void SetComponent(CKObject* a_pComponent);
    void SetEmitters(CKObject* a_pTrail, CKObject* a_pVanish);
    CKParticlesNodeInterface* GetTrailEmitter() const { return m_pTrail; }
    CKParticlesNodeInterface* GetVanishEmitter() const { return m_pVanish; }
    // One more chime to play.
    void AddChime() { ++m_i32ChimeCount; }
    // The number of hooks on a list.
    static uint32_t CountList(const CKHkBonusBase* a_pFirst);

    int32_t m_i32BonusKind = 0;
    int32_t m_i32BeaconKind = 0;
    uint32_t m_ui32PlacementLimit = 0;
    float m_fPlacementRadius = -1.0f;
    uint8_t m_ui8Value = 0;
    CKHkBonusBase* m_pActive = nullptr;
    CKHkBonusBase* m_pPlaced = nullptr;
    CKHkBonusBase* m_pFree = nullptr;
    CKObject* m_pComponent = nullptr;
    CKObject* m_pTrailObject = nullptr;
    CKObject* m_pVanishObject = nullptr;
    float m_fChimeTimer = 0.0f;
    int32_t m_i32ChimeCount = 0;

protected:
    // Pick-up test of a free bonus at the position: the first hero allowed and in range
    // collects it (with the beacon it stood on, or null).
    void TestHeroes(CKHkBonusBase* a_pBonus, const CVector3* a_pPosition, const uint16_t* a_pBeacon);
    // Places bonuses on the nearest uncollected beacons of the active sectors.
    void PlaceOnBeacons(CKTimer* a_pFrame);
    void PlayChime();
    // Messages 0x1000 and 0x1001: the beacons' 8-byte records to or from the stream.
    int TransferBeacons(bool a_bRead, void* a_pParam);

private:
    CKBonusCpntInterface* m_pCpnt = nullptr;
    CKParticlesNodeInterface* m_pTrail = nullptr;
    CKParticlesNodeInterface* m_pVanish = nullptr;
};
