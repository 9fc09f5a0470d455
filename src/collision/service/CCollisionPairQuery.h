#pragma once
// The report of a pair of volumes that touched: both volumes of the pair, and its contact.
#include "collision/service/CCollisionQuery.h"

struct CKCollisionPair;

class CCollisionPairQuery final : public CCollisionContactAnswers<CCollisionPairQuery> {
public:
    CKBoundingVolume* GetVolume() const override;
    CKBoundingVolume* GetOtherVolume() const override;
    bool IsGroupQuery() const override { return false; }
    // The pair's contact record; none (201) when the pair has not touched.
    uint8_t Contact() const;

    CKCollisionPair* m_pPair = nullptr;
};
