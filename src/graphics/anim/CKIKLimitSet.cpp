/*
 * Allocates one joint limit per link up front and frees them with the set; the stored count bounds
 * the destructor's loop over them.
 */
#include "graphics/anim/CKIKLimitSet.h"

CKIKLimitSet::CKIKLimitSet(uint32_t a_ui32Links)
    : m_ppJointLimits(new CKIKJointLimit*[a_ui32Links]), m_ui32LimitCount(a_ui32Links), m_ui8FirstLink(0),
      m_ui8LastLink(0), m_fEffectorOffset(0.1f), m_afOffset{0, 0, 0} {
    for (uint32_t i = 0; i < a_ui32Links; ++i) m_ppJointLimits[i] = new CKIKJointLimit();
}

CKIKLimitSet::~CKIKLimitSet() {
    for (uint32_t i = 0; i < m_ui32LimitCount; ++i) delete m_ppJointLimits[i];
    delete[] m_ppJointLimits;
}
