#pragma once
// The sample level's item group: beacon markers placed on the beacons whose kind is the
// group's item kind.
#include "sample/runtime/SampleClassIds.h"
#include "gameplay/beacons/CKGrpItemBase.h"

class CKGrpBeaconMarkers : public CKGrpItemBase {
    K_DECLARE_CLASS(CKGrpBeaconMarkers, CKGrpItemBase)
public:
    uint32_t GetBeaconKind(uint32_t a_ui32ItemKind) override { return a_ui32ItemKind; }
};
