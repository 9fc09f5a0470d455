#include "effects/overlays/OverlayParams.h"

#include <cstring>

#include "graphics/textures/TextureNames.h"
#include "core/io/CKStream.h"
#include "core/math/CVector3.h"
#include "core/objects/CKMessageRecord.h"
#include "core/saving/CKSavingManager.h"
#include "gameplay/beacons/CKMarkerBeacon.h"
#include "platform/kit/textures/KitTexture.h"

bool OverlayParamPosition(void* a_pParam, CVector3* a_pOut) {
    // Only an object that holds a position is read as one: a scripted parameter slot or
    // another object has nothing there.
    CKObject* pObject = a_pParam ? ObjectParam(a_pParam) : nullptr;
    if (!pObject || !pObject->IsKindOf(CKMarkerBeacon::kClassId)) return false;
    const float* pf = static_cast<const CKMarkerBeacon*>(pObject)->m_afFirst;
    *a_pOut = CVector3{pf[0], pf[1], pf[2]};
    return true;
}

float OverlayParamFloat(const void* a_pParam, float a_fDefault) {
    if (!a_pParam) return a_fDefault;
    float fValue;
    std::memcpy(&fValue, a_pParam, sizeof(fValue));
    return fValue;
}

