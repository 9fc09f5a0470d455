#include "cameras/service/CKSrvCamera.h"

// PLACEHOLDER: bodies to be written.
void CKSrvCamera::SetCorrected(bool) {}
void CKSrvCamera::SetConstraintPlane(const CVector3&) {}
void CKSrvCamera::ApplyConstraintPlane(float, CVector3&) {}
void CKSrvCamera::SetOverrideTarget(CKObject*) {}
void CKSrvCamera::StepOverride(float) {}
void CKSrvCamera::SmoothTarget(uint8_t, float) {}
void CKSrvCamera::SmoothPosition(uint8_t, float) {}
void CKSrvCamera::GetFramingPoint(CVector3* a_pOut) { *a_pOut = m_RawFollowedPoint; }
uint32_t CKSrvCamera::FrameTarget(CMatrix*, float, uint8_t, const CVector3&, float) { return 0; }
bool CKSrvCamera::ApplyFraming(uint8_t, const CVector3&, float) { return false; }
void CKSrvCamera::FollowGround(CVector3&, const CVector3&, const CVector3&, const CVector3&, float) {}
void CKSrvCamera::LimitTwist(float) {}
void CKSrvCamera::StartHeldDirection() {}
void CKSrvCamera::CheckHeldDirection() {}
void CKSrvCamera::AccumulateContactPush(void*) {}
void CKSrvCamera::ResetFilters() {}
void CKSrvCamera::ResetMotion() {}
