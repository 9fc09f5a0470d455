#include "cameras/service/CKSrvCamera.h"

// PLACEHOLDER: bodies to be written.
bool CKSrvCamera::StartQuake(uint32_t, CKQuakeCameraLauncher*) { return false; }
bool CKSrvCamera::StartQuakeForKey(CKQuakeCameraLauncher*) { return false; }
uint32_t CKSrvCamera::FindQuakeRow(CKObject*) { return kNoQuakeRow; }
void CKSrvCamera::UpdateQuakes(float) {}
void CKSrvCamera::StopQuakes() {}
