#include "cameras/service/CKSrvCamera.h"

// PLACEHOLDER: bodies to be written.
bool CKSrvCamera::FindCameraSector(CKCameraSector** a_ppOut, bool, CKCameraSector*) {
    *a_ppOut = nullptr;
    return false;
}
bool CKSrvCamera::AcceptsSector(CKCameraSector*) { return true; }
CKCameraBase* CKSrvCamera::FindSectorCamera(bool) { return nullptr; }
