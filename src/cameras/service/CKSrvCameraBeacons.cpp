#include "cameras/service/CKSrvCamera.h"

// PLACEHOLDER: bodies to be written.
void CKSrvCamera::AddActiveBeacon(CKCameraBeacon*) {}
void CKSrvCamera::UpdateBeaconFocus(float, float, bool) {}
void CKSrvCamera::LookAtPoint(const CVector3&, const CVector3&, CMatrix*, bool) {}
