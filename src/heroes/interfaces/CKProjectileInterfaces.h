#pragma once
// What the hero group fires its shots through: the projectile launcher of the object it
// names as its shot launcher. The projectile classes, above the heroes, derive from these.
#include <cstdint>

class CKObject;
struct CVector3;

// What a launch carries besides the start, direction, speed and shooter: the target the
// projectile is aimed at (or null), three values the heroes leave at 0, and the kind of
// projectile the launcher makes.
struct CKProjectileLaunch {
    CKObject* m_pTarget = nullptr;
    uint32_t m_aui32Values[3] = {0, 0, 0};
    uint32_t m_ui32Kind = 0;
};

class CKProjectileLauncherInterface {
public:
    virtual ~CKProjectileLauncherInterface() = default;
    // A zero direction leaves the way the projectile goes to the launcher and the kind.
    virtual void Launch(const CVector3* a_pStart, const CVector3* a_pDirection, float a_fSpeed, CKObject* a_pShooter,
                        const CKProjectileLaunch* a_pLaunch) = 0;
};

// An object that may have a projectile launcher.
class CKProjectileLauncherOwnerInterface {
public:
    virtual ~CKProjectileLauncherOwnerInterface() = default;
    // Null when it has none.
    virtual CKProjectileLauncherInterface* GetProjectileLauncher() = 0;
};
