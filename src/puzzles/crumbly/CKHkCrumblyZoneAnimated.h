#pragma once
// A crumbly zone whose intact model is animated by a list of its own: the animation runs at
// its own speed and switches when the zone asks for another (a damage shake asks for the
// second animation when the zone is told so). Without a list of its own, the zone's list
// and speed animate it.
#include "puzzles/crumbly/CKHkCrumblyZone.h"

class CKHkCrumblyZoneAnimated : public CKHkCrumblyZone {
    K_DECLARE_CLASS(CKHkCrumblyZoneAnimated, CKHkCrumblyZone)
public:
    // Kind 0: the zone's record, then the animation list (may be null) and its speed.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    SModelAnimations ModelAnimations() const override;

    CAnimationDictionary* m_pModelAnimations = nullptr;
    float m_fModelAnimationSpeed = 1.0f;
};
