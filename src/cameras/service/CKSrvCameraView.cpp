#include "cameras/service/CKSrvCamera.h"

// PLACEHOLDER: bodies to be written.
void CKSrvCamera::UpdateViewPlanes() {}
uint8_t CKSrvCamera::ClassifySphere(const CVector3&, float, uint32_t) { return 2; }
bool CKSrvCamera::GetViewPlane(int32_t, CVector3*, float*) { return false; }
uint32_t CKSrvCamera::ClassifyPoint(float, float, float, float) { return 0; }
void CKSrvCamera::GetPlaneDirection(CVector3* a_pOut, uint32_t) { *a_pOut = CVector3{0.0f, 0.0f, 0.0f}; }
bool CKSrvCamera::IsOccluded(const CVector3&) { return false; }
void CKSrvCamera::GetViewExtents(float, float, float* a_pfHalfWidth, float* a_pfHalfHeight) const {
    *a_pfHalfWidth = *a_pfHalfHeight = 0.0f;
}
float CKSrvCamera::GetAspectFactor() const { return 1.0f; }
