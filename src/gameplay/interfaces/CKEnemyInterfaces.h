#pragma once
// gameplay/interfaces: what heroes, puzzles and the gameplay framework call of the enemies,
// which lie above them: the level's enemy group and each enemy's hook. The enemies'
// classes derive from these.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKMessageRecord.h"

class CKEnemyInterface;
class CKGroundObject;
class CKObject;

// Message 0xc32: whatever struck a hero (an enemy, a hazard, a projectile) is asked how:
// the knock-back, the point the hero is pushed away from and the lives it costs.
struct CKHitQuery : CKMessageRecord {
    static const CKMessageRecordType kType;
    static constexpr uint16_t kMessage = 0xc32;
    CKObject* m_pSource;  // the hero who asks
    CKObject* m_pBody;    // the touched body, or null
    // Horizontal speed, vertical speed and push scale of the knock-back; the first two at
    // 0 mean no knock-back.
    CVector3 m_Push{0.0f, 0.0f, 0.0f};
    // The striker's point, which the hero is pushed away from.
    CVector3 m_SourcePoint{0.0f, 0.0f, 0.0f};
    int32_t m_i32FacingMode = 0;
    uint8_t m_ui8LivesLost = 0;
    // 1: the hit counts on a protected hero too.
    uint8_t m_ui8Forced = 0;

    CKHitQuery(CKObject* a_pSource, CKObject* a_pBody)
        : CKMessageRecord{&kType}, m_pSource(a_pSource), m_pBody(a_pBody) {}
};

// The level's enemy group, held by the game manager (GetEnemyGroup).
class CKEnemyGroupInterface {
public:
    virtual ~CKEnemyGroupInterface() = default;
    // A fight zone holds the group and its fight runs.
    virtual bool IsFightActive() = 0;
    // Some awake enemy lies closer than a_fRange to the point, inside the cone of half angle
    // a_fHalfAngle (radians) about the unit axis.
    virtual bool HasMemberInCone(float a_fX, float a_fY, float a_fZ, float a_fAx, float a_fAy, float a_fAz,
                                 float a_fHalfAngle, float a_fRange) {
        (void)a_fX, (void)a_fY, (void)a_fZ, (void)a_fAx, (void)a_fAy, (void)a_fAz, (void)a_fHalfAngle, (void)a_fRange;
        return false;
    }
    // Some awake enemy lies closer than a_fRange to (x, z); y is ignored.
    virtual bool HasMemberNear(float a_fX, float a_fY, float a_fZ, float a_fRange) {
        (void)a_fX, (void)a_fY, (void)a_fZ, (void)a_fRange;
        return false;
    }
    // The heroes knocked out a_i32Count enemies at once: the fight zone accounts them as
    // spent. True when the zone's counter reached its minimum.
    virtual bool CountKnockedOut(int32_t a_i32Count) {
        (void)a_i32Count;
        return false;
    }
    // The member list: the enemies in play now (those asleep stand nowhere).
    virtual uint32_t GetAwakeEnemyCount() { return 0; }
    // Null past the list.
    virtual CKEnemyInterface* GetAwakeEnemy(uint32_t a_ui32Index) {
        (void)a_ui32Index;
        return nullptr;
    }
};

// One enemy as the heroes hold, hit, carry, throw and toss it.
class CKEnemyInterface {
public:
    // Enemy flag bits the heroes test (GetEnemyFlags).
    static constexpr uint32_t ENEMY_THROWN = 1u << 12;
    static constexpr uint32_t ENEMY_TOSSED = 1u << 13;

    virtual ~CKEnemyInterface() = default;
    virtual uint32_t GetEnemyFlags() const = 0;
    // 0 to 4: the enemy's kind (the heroes' searches may leave kind 1 out).
    virtual uint8_t GetEnemyType() const = 0;
    // World space.
    virtual const CVector3& GetPosition() const = 0;
    // Non-zero while the enemy must not be picked as a shot target; enemies that never
    // refuse answer 0.
    virtual uint32_t GetPickBlocking() const { return 0; }
    // A hero may strike it now.
    virtual bool CanBeHit() = 0;
    // Dizzy enough, not a centurion, free, hurt or dizzy: a hero may take hold of it.
    virtual bool CanBeGrabbed() = 0;
    // The hero takes hold (the enemy goes to its held state at its next step) or lets go.
    virtual void AttachHolder(CKObject* a_pHero) = 0;
    virtual void DetachHolder(CKObject* a_pHero) = 0;
    // The holder makes the held enemy struggle.
    virtual void ReactToHolder(CKObject* a_pHero) = 0;
    virtual void StruggleInPlace(bool a_bStart) = 0;
    // While held, the holder drives the animation.
    virtual void SetCarried(bool a_bOn) = 0;
    // Released by a throw at a target, along a direction, or a toss to a catcher.
    virtual void ThrowAt(CKObject* a_pHero, CKObject* a_pTarget) = 0;
    virtual void ThrowAlong(CKObject* a_pHero, float a_fX, float a_fY, float a_fZ) = 0;
    virtual void TossTo(CKObject* a_pHero, CKObject* a_pCatcher) = 0;
    virtual void SetStrikeSphere(bool a_bOn) = 0;
    virtual void BreakHold() = 0;
    // Holder-driven animation of channel a_i32Channel of part row a_i32Row.
    virtual void HolderSetAnimation(int32_t a_i32Slot, float a_fArgument, int32_t a_i32Row, int32_t a_i32Channel) = 0;
    virtual void HolderPlaySlot(int32_t a_i32Slot, int32_t a_i32Mode, float a_fFade, float a_fStart, int32_t a_i32Row,
                                int32_t a_i32Channel) = 0;
    virtual void AddAnimTime(float a_fDelta, int32_t a_i32Row, int32_t a_i32Channel) = 0;
    virtual float HolderGetAnimationTime(int32_t a_i32Row, int32_t a_i32Channel) = 0;
    virtual int32_t GetAnimIndex(int32_t a_i32N) = 0;
    virtual float GetBodyRadius() = 0;
    // The node a carried head attaches to, or null.
    virtual CKObject* GetHeadLink() = 0;
    // Not getting back into guard (the zone target's hand-over asks).
    virtual bool IsNotRecovering() = 0;
    // The ground the enemy stands on (its ground contact's), or null.
    virtual CKGroundObject* GetCollisionState() = 0;
    // Not beaten, not gone: a pressure stone counts its weight.
    virtual bool IsAlive() = 0;

    // -- what the heroes' fight reads besides
    // A body a hero meets head-on (and bounces off); a held, flying or beaten one is not.
    virtual bool IsSolid() { return true; }
    // The hero that threw or tossed it last, null when none did.
    virtual CKObject* GetThrower() const { return nullptr; }
    // A diving hero cannot ride it: it has no point to ride on (GetHeadLink).
    virtual bool RefusesRider() { return false; }
};
