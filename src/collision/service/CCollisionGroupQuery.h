#pragma once
// The report of a projectile sphere that touched a member of a volume group: the sphere,
// the member, and the contact.
#include "collision/service/CCollisionQuery.h"

class CCollisionGroupQuery final : public CCollisionContactAnswers<CCollisionGroupQuery> {
public:
    CKBoundingVolume* GetVolume() const override;
    CKBoundingVolume* GetOtherVolume() const override;
    bool IsGroupQuery() const override { return true; }
    uint8_t Contact() const { return m_ui8Contact; }

    uint8_t m_ui8Contact = 0;
    uint8_t m_ui8Slot = 0;
    uint16_t m_ui16Group = 0;
    uint8_t m_ui8Member = 0;
};
