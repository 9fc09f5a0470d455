#pragma once
// A cone in front of a direction: the bonuses of an entry spread evenly over the opening
// angle, each at a random distance between the minimum and the maximum.
#include "gameplay/bonus/CKBonusConfigType.h"

class CKBonusConfigTypeCone : public CKBonusConfigType {
    K_DECLARE_CLASS(CKBonusConfigTypeCone, CKBonusConfigType)
public:
    // Kind 0: the base word, vertical speed, minimum and maximum distances, opening angle
    // in degrees.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Distribute(const CKBonusData::Entry* a_pEntry, const CVector3* a_pBase, const CVector3* a_pDirection,
                    const CVector3* a_pCentre, bool a_bImmediate, bool a_bRandomPlacement) override;
    bool IsRadial() override { return false; }

    float m_fVerticalSpeed = 0.0f;
    float m_fMinimum = 0.0f;
    float m_fMaximum = 0.0f;
    float m_fAngle = 0.0f;  // degrees; 0 throws along the direction itself
};
