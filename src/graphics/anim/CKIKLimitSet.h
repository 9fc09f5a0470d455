#pragma once
// Joint limits of the links of an IK chain, in sets the chain's user switches between.
#include <cstdint>

// Euler limits in degrees; an axis is limited only when its flag is 1.
struct CKIKJointLimit {
    float m_fXMin = 0.0f, m_fXMax = 0.0f;
    float m_fYMin = 0.0f, m_fYMax = 0.0f;
    float m_fZMin = 0.0f, m_fZMax = 0.0f;
    uint8_t m_aui8Limited[3] = {1, 1, 1};
};
static_assert(sizeof(CKIKJointLimit) == 28, "six angles and three flags");

class CKIKLimitSet {
public:
    explicit CKIKLimitSet(uint32_t a_ui32Links);
    virtual ~CKIKLimitSet();
    CKIKLimitSet(const CKIKLimitSet&) = delete;
    CKIKLimitSet& operator=(const CKIKLimitSet&) = delete;

    CKIKJointLimit** m_ppJointLimits;  // one per link, owned
    uint32_t m_ui32LimitCount;
    uint8_t m_ui8FirstLink;
    uint8_t m_ui8LastLink;
    float m_fEffectorOffset;
    float m_afOffset[3];  // kept and saved, not used by the solvers
};
