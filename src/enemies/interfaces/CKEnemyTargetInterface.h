#pragma once
// enemies/interfaces: what a thrown enemy calls above it through: the target objects
// that heroes throw enemies at, and the projectile launchers its attacks and its fall
// fire. Their classes derive from these.
#include <cstdint>

class CKObject;
struct CVector3;

// An object heroes throw enemies at (the world's enemy target).
class CKEnemyTargetInterface {
public:
    virtual ~CKEnemyTargetInterface() = default;
    // A thrown enemy reached it.
    virtual void OnStruck(CKObject* a_pEnemy) = 0;
};

// A projectile type as a game-data object that fires it.
class CKProjectileLauncherInterface {
public:
    virtual ~CKProjectileLauncherInterface() = default;
    // Fires one projectile of the kind from the position along the direction for the owner.
    virtual void Launch(const CVector3* a_pPosition, const CVector3* a_pDirection, int32_t a_i32Kind,
                        CKObject* a_pOwner, int32_t a_i32Flag) = 0;
};
