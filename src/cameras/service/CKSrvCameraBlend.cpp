#include "cameras/service/CKSrvCamera.h"

// PLACEHOLDER: bodies to be written.
void CKSrvCamera::StartBlendSpeeds(bool) {}
void CKSrvCamera::UpdateBlend(float) {}
void CKSrvCamera::EndBlend() {}
float CKSrvCamera::EaseBlend(uint8_t, float a_fT) { return a_fT; }
void CKSrvCamera::StartFieldOfViewChange(float, uint8_t) {}
void CKSrvCamera::UpdateFieldOfView(float) {}
void CKSrvCamera::StartFogBlend(bool) {}
void CKSrvCamera::UpdateFogBlend(float) {}
void CKSrvCamera::GetMainFogColor(CColor* a_pOut) { *a_pOut = CColor::White; }
void CKSrvCamera::GetFogColor(CColor* a_pOut) { *a_pOut = CColor::White; }
float CKSrvCamera::GetMainFogDistance() { return srv_camera::kDefaultMainFogDistance; }
float CKSrvCamera::GetMainFogDensity() { return srv_camera::kDefaultMainFogDensity; }
float CKSrvCamera::GetSecondFogDistance() { return srv_camera::kDefaultSecondFogDistance; }
float CKSrvCamera::GetFarDistance() { return srv_camera::kDefaultFarDistance; }
float CKSrvCamera::GetSecondFogDensity() { return srv_camera::kDefaultSecondFogDensity; }
