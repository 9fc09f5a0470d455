#pragma once
// What the graphics side asks of the collision service: the ground under a point. The
// free function answers "no ground" (state 3) when there is no collision service.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKService.h"

struct CMatrix;

// A collision object that a ground query can hit.
class CKGroundObject {
public:
    // Flag byte bit 6: the ground receives no shadow.
    static constexpr uint8_t kFlagNoShadow = 0x40;

    virtual ~CKGroundObject() = default;
    virtual uint8_t GetGroundFlags() const = 0;
    // The ground's matrix when it moves (contact points and normals are local to it),
    // null for a fixed ground.
    virtual const CMatrix* GetMovingMatrix() const = 0;
};

// What a ground query keeps between calls and answers.
struct CKGroundContact {
    static constexpr uint32_t kStateNoGround = 3;

    CKGroundObject* m_pGround = nullptr;
    int32_t m_i32Triangle = -1;  // triangle or cache index
    CVector3 m_Normal{0.0f, 1.0f, 0.0f};
    uint32_t m_ui32State = kStateNoGround;
    CVector3 m_Point{0.0f, 0.0f, 0.0f};
    float m_fHeight = 0.0f;  // above the ground
    uint8_t m_ui8Sector = 0;

    // Forgets the last hit.
    void Reset();
    bool HasGround() const { return m_ui32State != kStateNoGround; }
    // World space: through the ground's matrix for a moving ground, copied otherwise.
    void GetWorldPoint(CVector3* a_pOut) const;
    void GetWorldNormal(CVector3* a_pOut) const;
};

// Which ground a query looks for.
struct CKGroundFilter {
    float m_fValue;
    uint32_t m_aui32Words[3];
};

class CKSrvCollisionInterface : public CKService {
public:
    // Fills one contact per point (points 12 bytes apart).
    virtual void FindGround(const CKGroundFilter* a_pFilter, CKGroundContact* a_pContacts, const CVector3* a_pPoints,
                            int32_t a_i32Count) = 0;
};

// The collision service of the directory of managers, or null.
CKSrvCollisionInterface* GetSrvCollisionInterface();

namespace srv_collision {
// Without a collision service every contact is reset to "no ground".
void FindGround(const CKGroundFilter* a_pFilter, CKGroundContact* a_pContacts, const CVector3* a_pPoints,
                int32_t a_i32Count);
}  // namespace srv_collision
