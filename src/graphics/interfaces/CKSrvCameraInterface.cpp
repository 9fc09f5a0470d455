/*
 * Forwards camera questions from the lower layers to the camera service and substitutes a fixed
 * answer when there is none. The service is looked up afresh on every query and not cached here.
 * The fog values share two helpers that take the getter as a member pointer, while the other
 * queries test the service themselves. LaunchQuake bypasses the service and asks the launcher
 * object.
 */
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
    // A call through a pointer to a virtual member still dispatches virtually, so the service's
    // own override answers.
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
float GetMainFogDistance() { return Ask(&CKSrvCameraInterface::GetMainFogDistance, kDefaultMainFogDistance); }
float GetMainFogDensity() { return Ask(&CKSrvCameraInterface::GetMainFogDensity, kDefaultMainFogDensity); }
float GetSecondFogDistance() { return Ask(&CKSrvCameraInterface::GetSecondFogDistance, kDefaultSecondFogDistance); }
float GetFarDistance() { return Ask(&CKSrvCameraInterface::GetFarDistance, kDefaultFarDistance); }
float GetSecondFogDensity() { return Ask(&CKSrvCameraInterface::GetSecondFogDensity, kDefaultSecondFogDensity); }

const CVector3* GetCameraPosition() {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? pCamera->GetCameraPosition() : nullptr;
}

const CVector3* GetCameraDirection() {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? pCamera->GetCameraDirection() : nullptr;
}

uint8_t ClassifySphere(const CVector3& a_Centre, float a_fRadius, uint32_t a_ui32LastPlane) {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    // The fallback of 2 means fully inside, so a caller that culls by this result drops nothing.
    return pCamera ? pCamera->ClassifySphere(a_Centre, a_fRadius, a_ui32LastPlane) : 2;
}

const CVector3* GetReferencePoint() {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? pCamera->GetReferencePoint() : nullptr;
}

bool GetViewPlane(int32_t a_i32Index, CVector3* a_pNormal, float* a_pfDistance) {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    // The short circuit leaves both outputs unwritten without a service, so read them only after
    // true.
    return pCamera && pCamera->GetViewPlane(a_i32Index, a_pNormal, a_pfDistance);
}

bool LaunchQuake(CKObject* a_pLauncher) {
    // The cast goes from CKObject to a separate interface, so a null launcher or one without that
    // interface gives false.
    CKQuakeLaunchInterface* pLauncher = dynamic_cast<CKQuakeLaunchInterface*>(a_pLauncher);
    return pLauncher && pLauncher->Launch();
}

}  // namespace srv_camera
