#pragma once
// The base of the items that an item group places on beacons (bird cages, buried
// bonuses): a hook that remembers the beacon it stands on.
#include "core/loading/CKBeaconSet.h"
#include "gameplay/CKHook.h"

class CKHkItemBase : public CKHook {
    K_DECLARE_ABSTRACT_CLASS(CKHkItemBase, CKHook)
public:
    uint32_t GetCategory() const override { return kIdentity.m_ui16Category; }
    uint32_t GetClassIndex() const override { return kIdentity.m_ui16ClassIndex; }
    // The hook record, then (kind 0) the value and the reference.
    int Load(CKStream* a_pStream, int a_iKind) override;

    // Whether a placed item that is no longer wanted may leave its beacon now.
    virtual bool CanRecycle() = 0;

    void ShowNode();
    void HideNode();
    void SetBeacon(const CKBeaconHandle& a_Handle) { m_Beacon = a_Handle; }
    void ResetBeacon() { m_Beacon.Reset(); }
    const CKBeaconHandle& GetBeacon() const { return m_Beacon; }

    uint32_t m_ui32Value = 0;
    CKBeaconHandle m_Beacon;
    CKObject* m_pRef = nullptr;
};
