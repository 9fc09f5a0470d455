#pragma once
// The sample level's beacon markers: items that their group puts on the nearest beacons of
// its kind in view, each showing its node a little above the beacon it stands on while it
// is placed, and hiding it when it leaves.
#include "sample/runtime/SampleClassIds.h"
#include "gameplay/beacons/CKHkItemBase.h"

class CKHkBeaconMarker : public CKHkItemBase {
    K_DECLARE_CLASS(CKHkBeaconMarker, CKHkItemBase)
public:
    // The marker floats this far above its beacon.
    static constexpr float kLift = 0.6f;

    bool CanRecycle() override { return true; }
    // Placed on a beacon: the node goes there and shows.
    void Wake() override;
    void Sleep() override { HideNode(); }
};
