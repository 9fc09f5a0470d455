#pragma once
// The report of a pair of volumes that touched: both volumes of the pair, and its contact.
#include "collision/CCollisionQuery.h"

struct CKCollisionPair;

class CCollisionPairQuery final : public CCollisionQuery {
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
    bool IsGroupQuery() const override { return false; }

    CKCollisionPair* m_pPair = nullptr;

private:
    uint8_t Contact() const;
};
