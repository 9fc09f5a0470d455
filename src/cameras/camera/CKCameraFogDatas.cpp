#include "cameras/camera/CKCameraFogDatas.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKCameraFogDatas);

// PLACEHOLDER: bodies to be written.
int CKCameraFogDatas::Load(CKStream*, int) { return 1; }
int CKCameraFogDatas::Save(CKStream*, int) { return 1; }
