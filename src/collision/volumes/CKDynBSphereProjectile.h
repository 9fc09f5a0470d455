#pragma once
// The dynamic spheres of the collision service's pool, which projectiles and explosions
// take; the service owns them, not the level.
#include <cstdint>

#include "collision/volumes/CKDynamicBoundingSphere.h"

class CKDynBSphereProjectile : public CKDynamicBoundingSphere {
    K_DECLARE_CLASS(CKDynBSphereProjectile, CKDynamicBoundingSphere)
public:
    bool IsOwnedByLevel() const override { return false; }
    bool IsProjectile() const override { return true; }

    // A value the taker gives the sphere for what it hits (a shock wave's); the pool leaves
    // it as the last taker set it.
    int32_t m_i32Value = 0;
};
