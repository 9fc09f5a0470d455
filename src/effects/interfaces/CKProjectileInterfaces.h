#pragma once
// Projectiles as the effects throw them: a projectile type fires one projectile of its
// fixed pool, and a level accessor hands out the type it holds (an explosion's debris
// names such an accessor). The projectile classes implement these.
#include <cstdint>

class CKObject;
struct CVector3;

class CKProjectileTypeInterface {
public:
    virtual ~CKProjectileTypeInterface() = default;
    // One projectile from a_pStart along a_pDirection at a_fSpeed for the owner key; false
    // when the pool is full.
    virtual bool Launch(const CVector3* a_pStart, const CVector3* a_pDirection, float a_fSpeed, void* a_pOwner,
                        void* a_pLaunchArg) = 0;
    // The same with the object it comes from; a type that has no use for it launches as
    // Launch does.
    virtual bool LaunchFrom(const CVector3* a_pStart, const CVector3* a_pDirection, float a_fSpeed, void* a_pOwner,
                            CKObject* a_pSource, void* a_pLaunchArg) {
        (void)a_pSource;
        return Launch(a_pStart, a_pDirection, a_fSpeed, a_pOwner, a_pLaunchArg);
    }
};

class CKProjectileAccessorInterface {
public:
    static constexpr uint32_t kClassId = 7692;  // category 12, class 120

    virtual ~CKProjectileAccessorInterface() = default;
    // The type it holds, or null.
    virtual CKProjectileTypeInterface* Get() = 0;
};
