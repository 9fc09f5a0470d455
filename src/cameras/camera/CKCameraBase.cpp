#include "cameras/camera/CKCameraBase.h"

#include "cameras/service/CKSrvCamera.h"
#include "core/objects/CKYellowPages.h"

// PLACEHOLDER: bodies to be written.
CKCameraBase::CKCameraBase() = default;
int CKCameraBase::Notify(int) { return 1; }
int CKCameraBase::Save(CKStream*, int) { return 1; }
int CKCameraBase::Load(CKStream*, int) { return 1; }
int CKCameraBase::BindQuery(CKQueryBinding*, int) { return 1; }
void CKCameraBase::GetHeightSpring(float* a_pfStiffness, float* a_pfDamping) { *a_pfStiffness = *a_pfDamping = 0.0f; }
void CKCameraBase::GetViewHalfExtents(float, float* a_pfHalfWidth, float* a_pfHalfHeight) const {
    *a_pfHalfWidth = *a_pfHalfHeight = 0.0f;
}
void CKCameraBase::LookAt(const CVector3&, const CVector3&, CMatrix*) {}
uint8_t CKCameraBase::GetFramingPreset() { return m_ui8FramingPreset; }
bool CKCameraBase::IsCurrentCamera() { return false; }
CKSrvCamera* CKCameraBase::GetService() { return CKSrvCamera::GetService(); }
