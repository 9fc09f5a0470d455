#pragma once
// What the enemy group, its fight zones and their components ask of one enemy: the enemy
// hook derives from this, and the group keeps its awake enemies as these.
#include <cstdint>

#include "core/math/CVector3.h"

class CKObject;

class CKEnemyGroupMember {
public:
    // Roles 0 to 4 of the fight's role mix; 5 is no role.
    static constexpr uint8_t kNoRole = 5;

    virtual ~CKEnemyGroupMember() = default;
    virtual uint8_t GetRole() const = 0;
    // The squad group the enemy stands in, or null.
    virtual CKObject* GetSquad() const = 0;
    // 0 to 4, the index into the group's per-type tables.
    virtual uint8_t GetEnemyType() const = 0;
    // World space.
    virtual const CVector3& GetPosition() const = 0;
    // The scene node that effects are placed on, or null.
    virtual CKObject* GetEffectNode() const = 0;
    // The rhythm zone's current note (4 when no device plays).
    virtual void OnRhythmNote(int32_t a_i32Note) = 0;
    // Not getting back into guard: free to take the zone target.
    virtual bool IsNotRecovering() = 0;
    // Asks a_pFrom's zone target for this enemy; true when it changed hands.
    virtual bool RequestZoneTarget(CKEnemyGroupMember* a_pFrom) = 0;
    // Whatever struck the enemy last (a hero, another enemy, a projectile), or null.
    virtual CKObject* GetLastAttacker() const = 0;
    // The hero holding the enemy, or null while it is free.
    virtual CKObject* GetHolder() const = 0;
    // The hit kind (1 to 33) of the last hit it took.
    virtual uint8_t GetLastHitKind() const = 0;
};
