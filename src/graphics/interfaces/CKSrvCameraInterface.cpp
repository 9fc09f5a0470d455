#include "graphics/interfaces/CKSrvCameraInterface.h"

#include "core/math/CColor.h"
#include "core/objects/CKYellowPages.h"

CKSrvCameraInterface* GetSrvCameraInterface() {
    return dynamic_cast<CKSrvCameraInterface*>(CKYellowPages::GetSrvCamera());
}

namespace srv_camera {

namespace {
// The service's answer, or the default without a service.
float Ask(float (CKSrvCameraInterface::*a_pfnGet)(), float a_fDefault) {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? (pCamera->*a_pfnGet)() : a_fDefault;
}

void AskColour(void (CKSrvCameraInterface::*a_pfnGet)(CColor*), CColor* a_pOut) {
    if (CKSrvCameraInterface* pCamera = GetSrvCameraInterface())
        (pCamera->*a_pfnGet)(a_pOut);
    else
        *a_pOut = CColor::White;
}
}  // namespace

void GetMainFogColor(CColor* a_pOut) { AskColour(&CKSrvCameraInterface::GetMainFogColor, a_pOut); }
void GetFogColor(CColor* a_pOut) { AskColour(&CKSrvCameraInterface::GetFogColor, a_pOut); }
float GetFogStart() { return Ask(&CKSrvCameraInterface::GetFogStart, kDefaultFogStart); }
float GetFogDensity() { return Ask(&CKSrvCameraInterface::GetFogDensity, kDefaultFogDensity); }
float GetBackgroundFogStart() { return Ask(&CKSrvCameraInterface::GetBackgroundFogStart, kDefaultBackgroundFogStart); }
float GetFarDistance() { return Ask(&CKSrvCameraInterface::GetFarDistance, kDefaultFarDistance); }
float GetBackgroundFogDensity() {
    return Ask(&CKSrvCameraInterface::GetBackgroundFogDensity, kDefaultBackgroundFogDensity);
}

const CVector3* GetCameraPosition() {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? pCamera->GetCameraPosition() : nullptr;
}

int ClassifySphere(const CVector3* a_pCentre, float a_fRadius, int32_t a_i32LastPlane) {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? pCamera->ClassifySphere(a_pCentre, a_fRadius, a_i32LastPlane) : 2;
}

const CVector3* GetReferencePoint() {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? pCamera->GetReferencePoint() : nullptr;
}

bool GetViewPlane(int32_t a_i32Index, CVector3* a_pNormal, float* a_pfDistance) {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera && pCamera->GetViewPlane(a_i32Index, a_pNormal, a_pfDistance);
}

int LaunchQuake(CKObject* a_pLauncher) {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera && a_pLauncher ? pCamera->LaunchQuake(a_pLauncher) : 0;
}

}  // namespace srv_camera
