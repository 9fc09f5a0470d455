/*
 * Forwards fog and camera queries to the camera service, looking it up again on every call and
 * caching nothing here. Each srv_camera function therefore chooses between service and fallback on
 * its own.
 */
#include "core/interfaces/CKSrvCameraInterface.h"

#include "core/math/CColor.h"
#include "core/objects/CKYellowPages.h"

CKSrvCameraInterface* GetSrvCameraInterface() {
    // The cast gives null both for a null entry and for an object that does not implement this
    // interface, so either case leads to the fallbacks below.
    return dynamic_cast<CKSrvCameraInterface*>(CKYellowPages::GetSrvCamera());
}

namespace srv_camera {

void GetMainFogColor(CColor* a_pOut) {
    if (CKSrvCameraInterface* pCamera = GetSrvCameraInterface())
        pCamera->GetMainFogColor(a_pOut);
    else
        *a_pOut = CColor::White;
}

void GetFogColor(CColor* a_pOut) {
    if (CKSrvCameraInterface* pCamera = GetSrvCameraInterface())
        pCamera->GetFogColor(a_pOut);
    else
        *a_pOut = CColor::White;
}

float GetFogStart() {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? pCamera->GetFogStart() : kDefaultFogStart;
}

float GetFogDensity() {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? pCamera->GetFogDensity() : kDefaultFogDensity;
}

float GetBackgroundFogStart() {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? pCamera->GetBackgroundFogStart() : kDefaultBackgroundFogStart;
}

float GetFarDistance() {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? pCamera->GetFarDistance() : kDefaultFarDistance;
}

float GetBackgroundFogDensity() {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    return pCamera ? pCamera->GetBackgroundFogDensity() : kDefaultBackgroundFogDensity;
}

const CVector3* GetCameraPosition() {
    CKSrvCameraInterface* pCamera = GetSrvCameraInterface();
    // Unlike the other getters this one has no default value, so callers must test for null before
    // dereferencing.
    return pCamera ? pCamera->GetCameraPosition() : nullptr;
}

}  // namespace srv_camera
