#pragma once
// The report of a projectile sphere that touched a member of a volume group: the sphere,
// the member, and the contact.
#include "collision/CCollisionQuery.h"

class CCollisionGroupQuery final : public CCollisionQuery {
public:
    CKBoundingVolume* GetVolume() const override;
    CKBoundingVolume* GetOtherVolume() const override;
    bool HasContact() const override;
    bool HasAllContactFlags(uint32_t a_ui32Mask) const override;
    bool HasContactFlags(uint32_t a_ui32Value) const override;
    float GetTime() const override;
    float GetDepth() const override;
    const CVector3* GetNormal() const override;
    const CVector3* GetPoint() const override;
    bool IsGroupQuery() const override { return true; }

    uint8_t m_ui8Contact = 0;
    uint8_t m_ui8Slot = 0;
    uint16_t m_ui16Group = 0;
    uint8_t m_ui8Member = 0;
};
