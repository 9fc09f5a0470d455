#include "cameras/camera/CKCameraBase.h"

// PLACEHOLDER: bodies to be written.
void CKCameraBase::AvoidWalls(float, const CVector3&, CVector3&) {}
void CKCameraBase::AvoidGround(CVector3, CVector3&) {}
