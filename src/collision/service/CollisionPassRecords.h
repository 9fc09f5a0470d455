#pragma once
// The records of the volume contact pass, all held by the collision service: the contact
// records the pair tests fill, the pairs and groups the level declares, the listeners
// that receive pair reports and the slots of the projectile spheres.
#include <cstdint>

#include "core/math/CVector3.h"

class CKBoundingVolume;
class CKDynBSphereProjectile;
class CKObject;
class CCollisionQuery;
class CCollisionPairQuery;
class CCollisionGroupQuery;

// What a pair test found. The low four flag bits say which fields are valid.
struct CKCollisionContact {
    static constexpr uint32_t kTime = 0x1;
    static constexpr uint32_t kDepth = 0x2;
    static constexpr uint32_t kNormal = 0x4;
    static constexpr uint32_t kPoint = 0x8;
    static constexpr uint32_t kFieldMask = 0xF;

    uint32_t m_ui32Flags = 0;
    float m_fTime = 0.0f;
    float m_fDepth = 0.0f;
    CVector3 m_Normal{0.0f, 0.0f, 0.0f};  // unit, from the first volume towards the second
    CVector3 m_Point{0.0f, 0.0f, 0.0f};
};

// Two volumes tested against each other. In the active list a group pair (a bounding
// pair that never reports) is followed by its children.
struct CKCollisionPair {
    static constexpr uint8_t kKindMask = 0x03;
    static constexpr uint8_t kKindSingle = 0;
    static constexpr uint8_t kKindGroup = 1;
    static constexpr uint8_t kKindChild = 2;
    static constexpr uint8_t kEnableMask = 0x0C;  // a pair with neither bit is never activated
    static constexpr uint8_t kActive = 0x10;
    static constexpr uint16_t kNoListener = 0xFFFF;
    static constexpr uint8_t kNoContact = 201;

    CKBoundingVolume* m_pFirst;
    CKBoundingVolume* m_pSecond;
    uint16_t m_ui16FirstListener;
    uint16_t m_ui16SecondListener;
    CKCollisionPair* m_pNext;
    // Where the walk goes on when this pair does not touch: the next top-level pair, or
    // for a child the next child.
    CKCollisionPair* m_pSkip;
    // A child's group pair; a top-level pair's previous top-level pair in the active list.
    CKCollisionPair* m_pPrevious;
    uint8_t m_ui8Flags;
    uint8_t m_ui8Spare;
    uint8_t m_ui8Contact;
    uint8_t m_ui8Priority;

    uint8_t Kind() const { return m_ui8Flags & kKindMask; }
    bool IsTopLevel() const { return Kind() != kKindChild; }
    bool IsActive() const { return (m_ui8Flags & kActive) != 0; }
};

// An object that receives the pair reports of the volumes that name it.
struct CKCollisionListener {
    CCollisionPairQuery* m_pReports;
    CKObject* m_pObject;
    CKCollisionListener* m_pNextPending;  // null while not pending
};

// Volumes the projectile spheres are tested against; the first member gates the others
// when there are more than one.
struct CKCollisionGroup {
    static constexpr uint32_t kMaxMembers = 16;

    CCollisionGroupQuery* m_pReports;
    CKBoundingVolume* m_apMembers[kMaxMembers];
    uint8_t m_ui8MemberCount;
};

// A sphere of the pool and the reports it collected.
struct CKCollisionSphereSlot {
    CCollisionGroupQuery* m_pReports;
    CKDynBSphereProjectile* m_pVolume;
};

// The pass's records as the report objects see them, without a pointer back to the
// service: set by the service's Init and Load, cleared by its destructor.
extern CKCollisionContact* g_pCollisionContacts;
extern CKCollisionSphereSlot* g_pCollisionSphereSlots;
extern CKCollisionGroup* g_pCollisionGroups;
