#include "cameras/service/CKSrvCamera.h"

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

K_REGISTER_CLASS(CKSrvCamera);

// PLACEHOLDER: bodies to be written.
CKSrvCamera::CKSrvCamera() {
    m_i32Order = kOrder;
    CKYellowPages::SetSrvCamera(this);
}
CKSrvCamera::~CKSrvCamera() {
    if (CKYellowPages::GetSrvCamera() == this) CKYellowPages::SetSrvCamera(nullptr);
}
CKSrvCamera* CKSrvCamera::GetService() { return dynamic_cast<CKSrvCamera*>(CKYellowPages::GetSrvCamera()); }
int CKSrvCamera::Init() { return 1; }
void CKSrvCamera::Release() {}
int CKSrvCamera::HandleMessage(uint16_t, void*) { return 1; }
int CKSrvCamera::Notify(int) { return 1; }
int CKSrvCamera::Load(CKStream*, int) { return 1; }
int CKSrvCamera::AfterLoad(int) { return 1; }
void CKSrvCamera::Restart(int) {}
void CKSrvCamera::PlaceFromState() {}
void CKSrvCamera::StopRunning() {}
void CKSrvCamera::Suspend() {}
void CKSrvCamera::Unsuspend() {}
void CKSrvCamera::Update(CKTimer*) {}
void CKSrvCamera::DeactivateIf(int) {}
void CKSrvCamera::AfterLevelLoad() {}
void CKSrvCamera::ActivateCamera(CKObject*, float, bool) {}
void CKSrvCamera::SwitchCamera(CKObject*, float, bool) {}
void CKSrvCamera::KeepBlendStart(const CVector3*) {}
void CKSrvCamera::RequestCamera(CKCameraBase*, float, uint8_t, bool) {}
void CKSrvCamera::RequestCamera(CKObject*, float, uint8_t) {}
bool CKSrvCamera::AddHolder(CKObject*) { return false; }
bool CKSrvCamera::RemoveHolder(CKObject*) { return false; }
void CKSrvCamera::SelectCameraSet(int32_t) {}
void CKSrvCamera::UpdateView(float) {}
void CKSrvCamera::ReadTargetPosition() {}
void CKSrvCamera::ResetView() {}
void CKSrvCamera::ApplyCameraPose(CKCameraSector*, CKCameraBase*) {}
void CKSrvCamera::UpdateBasis(CKCameraView*) {}
void CKSrvCamera::ResetFrameTimes() {}
float CKSrvCamera::AverageFrameTime(float a_fDt) { return a_fDt; }
const CKCameraCollisionProfile& CKSrvCamera::GetCollisionProfile(const CKCameraBase*) const { return m_aCollisionProfiles[0]; }
CKObject* CKSrvCamera::GetCameraTarget() { return nullptr; }
CKObject* CKSrvCamera::GetCurrentCamera() { return nullptr; }
