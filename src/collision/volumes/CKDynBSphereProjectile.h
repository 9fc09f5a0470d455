#pragma once
// The dynamic spheres of the collision service's pool, which projectiles and explosions
// take; the service owns them, not the level.
#include "collision/volumes/CKDynamicBoundingSphere.h"

class CKDynBSphereProjectile : public CKDynamicBoundingSphere {
    K_DECLARE_CLASS(CKDynBSphereProjectile, CKDynamicBoundingSphere)
public:
    bool IsOwnedByLevel() const override { return false; }
    bool IsProjectile() const override { return true; }
};
