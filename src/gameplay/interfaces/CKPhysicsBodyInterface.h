#pragma once
// A physics body as the gameplay framework reads it: its flags, motion and frame, the
// contacts it has now and the ring of its recent contact groups (the physics-object hook
// emits particles from them).
#include <cstdint>

#include "core/math/CVector3.h"

class CKPhysicsBodyInterface {
public:
    static constexpr uint32_t kActiveBit = 1u << 27;

    struct Contact {
        CVector3 m_LocalPoint;
        CKPhysicsBodyInterface* m_pOther;  // null against the static world
        CVector3 m_OtherLocalPoint;        // in the other body's frame
    };
    struct GroupPoint {
        CVector3 m_LocalPoint;
        bool m_bIgnored;
    };

    virtual ~CKPhysicsBodyInterface() = default;
    virtual uint32_t GetFlags() = 0;
    virtual const CVector3* GetLinearVelocity() = 0;
    virtual const CVector3* GetAngularVelocity() = 0;
    virtual const CVector3* GetPosition() = 0;
    // A point of the body's frame in world space.
    virtual void LocalToWorld(const CVector3* a_pLocal, CVector3* a_pWorld) = 0;

    virtual uint32_t GetContactCount() = 0;
    virtual const Contact* GetContact(uint32_t a_ui32Index) = 0;
    // The recorded contact groups, a_ui32Group 0 the oldest in the ring.
    virtual uint32_t GetContactGroupCount() = 0;
    virtual uint32_t GetGroupPointCount(uint32_t a_ui32Group) = 0;
    virtual const GroupPoint* GetGroupPoint(uint32_t a_ui32Group, uint32_t a_ui32Point) = 0;

    // The velocity of the body's material at a world point: linear + angular x offset.
    void GetPointVelocity(const CVector3* a_pWorld, CVector3* a_pOut) {
        CVector3 offset, turn;
        Vector3Subtract(&offset, a_pWorld, GetPosition());
        Vector3Cross(&turn, GetAngularVelocity(), &offset);
        Vector3Add(a_pOut, GetLinearVelocity(), &turn);
    }
};
