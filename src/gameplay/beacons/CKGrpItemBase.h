#pragma once
// The base of groups whose items exist once per beacon in the level data but only a few
// at a time in play (bird cages, buried bonuses): every frame it puts its pooled item
// hooks on the nearest beacons of its kind in view (within range when asked), takes
// items off beacons that left the view and reuses them.
#include "core/loading/CKBeaconSet.h"
#include "core/math/CVector3.h"
#include "core/memory/CObjectPool.h"
#include "core/objects/CKGroup.h"
#include "gameplay/GameplayClassIds.h"

class CKHkItemBase;
class CKSrvBeacon;

class CKGrpItemBase : public CKGroup {
public:
    // Declared by hand: the kind test also answers the group family.
    static constexpr CKClassIdentity kIdentity = class_ids::CKGrpItemBase;
    static constexpr uint32_t kClassId = kIdentity.Id();
    static constexpr uint32_t kPriority = 0x80000009;
    static constexpr float kDefaultRange = 60.0f;
    static constexpr uint32_t kDefaultItemCount = 20;
    // The most candidates a record may ask to collect.
    static constexpr uint32_t kMaxItemCount = 0x10000;
    static constexpr uint16_t kPlacingOn = 0x996;
    static constexpr uint16_t kPlacingOff = 0x997;

    // A beacon met in collect mode.
    struct Candidate {
        CKBeaconHandle m_Handle;
        float m_fDistanceSq;
    };

    CKGrpItemBase();
    ~CKGrpItemBase() override;

    bool IsKindOf(uint32_t a_ui32ClassId) const override;
    uint32_t GetCategory() const override { return kIdentity.m_ui16Category; }
    uint32_t GetClassIndex() const override { return kIdentity.m_ui16ClassIndex; }
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override { return NotifyMembers(a_iCode); }
    int Save(CKStream*, int) override { return 1; }
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool CanAccept(CKObject* a_pMember) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Update(CKTimer* a_pFrame) override;

    // ---- what the subclasses say
    virtual uint32_t GetBeaconKind(uint32_t a_ui32ItemKind) = 0;
    virtual bool RefreshOnReset() { return false; }
    virtual bool RefreshOnPlace() { return false; }
    // OnBeacon for every beacon of the group's kind in the level's current sector.
    virtual void PlaceInCurrentSector();
    virtual void OnBeacon(const CKBeaconHandle& a_Handle, uint8_t* a_pBeacon) { (void)a_Handle, (void)a_pBeacon; }
    virtual bool CanPlace(const CKBeaconHandle& a_Handle) {
        (void)a_Handle;
        return true;
    }
    virtual bool NeedsViewTest(uint32_t) { return false; }
    virtual float GetItemRadius(uint32_t) { return 1.0f; }
    virtual float GetItemHeight(uint32_t) { return 0.0f; }

    // Switches the item off, clears its beacon and gives it back to the pool.
    void DetachItem(CKHkItemBase* a_pItem);
    void DetachAll();
    bool IsPlacing() const { return m_bOn; }
    uint32_t GetPlacedCount() const { return m_Pool.m_ui32Count - m_Pool.m_ui32Top; }
    CKHkItemBase* GetPlacedItem(uint32_t a_ui32Index) const;

    uint32_t m_ui32ItemKind = 0;
    CObjectPool m_Pool;
    uint8_t m_ui8RangeMode = 0;
    uint8_t m_ui8UseHero = 0;
    float m_fRange = kDefaultRange;
    uint8_t m_ui8CollectMode = 0;
    uint32_t m_ui32ItemCount = kDefaultItemCount;
    Candidate* m_pCandidates = nullptr;
    uint32_t m_ui32CandidateCount = 0;
    uint32_t m_ui32CandidateCapacity = 0;
    bool m_bOn = true;

private:
    bool IsCollecting() const { return m_ui8RangeMode == 1 && m_ui8CollectMode == 1; }
    // Where ranges are measured from: the first hero, or the camera.
    CVector3 GetReferencePoint() const;
    // A beacon that passed the tests: keeps the item already on it, or takes it as new.
    void Match(const CKBeaconHandle& a_Handle);
    void ForEachBeacon(CKBeaconSet* a_pList, bool a_bInView);
    void FreeScratch();

    // Per update, sized for the pool when it loads: the placed items not matched yet, and
    // the handles to place.
    CKHkItemBase** m_ppRemoval = nullptr;
    uint32_t m_ui32RemovalCount = 0;
    CKBeaconHandle* m_pNewHandles = nullptr;
    uint32_t m_ui32NewCount = 0;
    uint32_t m_ui32FreeAtStart = 0;
    uint32_t m_ui32PlacedNow = 0;
    float m_fRangeSq = 0.0f;
    CVector3 m_vReference{0.0f, 0.0f, 0.0f};
};
