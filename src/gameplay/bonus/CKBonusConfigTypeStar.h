#pragma once
// A star of arms all around the centre: the bonuses of an entry are shared out over the
// arms and laid along each, from the near distance outwards, with a sideways scatter.
#include "gameplay/bonus/CKBonusConfigType.h"

class CKBonusConfigTypeStar : public CKBonusConfigType {
    K_DECLARE_CLASS(CKBonusConfigTypeStar, CKBonusConfigType)
public:
    // Kind 0: the base word, vertical speed, near and far distances, arm count, lateral
    // spread. A star without arms is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Distribute(const CKBonusData::Entry* a_pEntry, const CVector3* a_pBase, const CVector3* a_pDirection,
                    const CVector3* a_pCentre, bool a_bImmediate, bool a_bRandomPlacement) override;
    bool IsRadial() override { return true; }

    float m_fVerticalSpeed = 0.0f;
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    uint8_t m_ui8ArmCount = 1;
    float m_fSpread = 0.0f;  // full width of the sideways scatter
};
