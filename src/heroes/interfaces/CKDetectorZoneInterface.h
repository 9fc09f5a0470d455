#pragma once
// heroes/interfaces: a detector of the level (scripting's CKDetectorBase) as the zone hooks
// of the heroes read it: the tracker and the separation manager run its detection
// themselves and read its presence bits, the pass manager only tests its shape.
#include <cstdint>

#include "core/objects/CKObject.h"

class CMultiGeometryBasic;
class CKHeroInterface;

class CKDetectorZoneInterface {
public:
    // Presence indices of IsPresent.
    static constexpr uint32_t kZoneEntered = 0, kZoneInside = 1, kZoneLeft = 2;

    virtual ~CKDetectorZoneInterface() = default;
    // Tests the detector's movables and sets its presence bits; answers whether it ran.
    virtual bool Detect() = 0;
    // Presence bit a_ui32Index (0 entered, 1 inside, 2 left) while enabled.
    virtual bool IsPresent(uint32_t a_ui32Index) const = 0;
    // The volume it watches, or null.
    virtual const CMultiGeometryBasic* GetZoneShape() const = 0;
};

// The object's detector face, or null when it is no detector.
inline CKDetectorZoneInterface* AsDetectorZone(CKObject* a_pObject) {
    return dynamic_cast<CKDetectorZoneInterface*>(a_pObject);
}

// Whether the hero's position lies in the zone's shape: a box with its bounds, a sphere
// within its radius; no shape, or any other kind, holds nothing.
bool IsInZoneShape(const CKDetectorZoneInterface* a_pZone, CKHeroInterface* a_pHero);
