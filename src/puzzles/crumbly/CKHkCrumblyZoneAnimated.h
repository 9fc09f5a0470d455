#pragma once
// A crumbly zone whose intact model is animated by a list of its own: the animation runs at
// its own speed and switches when the zone asks for another (a damage shake asks for the
// second animation when the zone is told so).
#include <cstdint>

#include "puzzles/crumbly/CKHkCrumblyZone.h"

class CKHkCrumblyZoneAnimated : public CKHkCrumblyZone {
    K_DECLARE_CLASS(CKHkCrumblyZoneAnimated, CKHkCrumblyZone)
public:
    // Kind 0: the zone's record, then the animation list (may be null) and its speed.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    void OnActivate() override;
    void Update(CKTimer* a_pFrame) override;

    CAnimationDictionary* m_pModelAnimations = nullptr;
    float m_fModelAnimationSpeed = 1.0f;
    // When set, the second animation goes back to the first at its end. Nothing sets it:
    // no record field carries it.
    uint8_t m_ui8ReturnToFirst = 0;
    uint8_t m_ui8ModelAnimation = 0;
    uint8_t m_ui8RequestedModelAnimation = 0;

private:
    void StartOwnAnimation(uint8_t a_ui8Animation);
};
