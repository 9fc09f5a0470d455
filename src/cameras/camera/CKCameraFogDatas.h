#pragma once
// The fog settings every camera carries: the main pass's colour, fog distance (percent of
// its far clip distance) and density, the second pass's colour and fog distance, the
// far-distance percentage of the second pass's clip range and its density. The camera
// service reads them from the current camera, blended while the view blends.
#include "cameras/CamerasClassIds.h"
#include "core/math/CColor.h"
#include "core/objects/CKObject.h"

class CKCameraFogDatas : public CKObject {
    K_DECLARE_CLASS(CKCameraFogDatas, CKObject)
public:
    // 28 bytes for the level pass (kind 0), written back as read; other kinds read and
    // write nothing. A short record is refused and changes nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Notify(int) override { return 1; }
    int AfterLoad(int) override { return 1; }

    CColor m_Colour1;
    float m_fValue1;
    float m_fValue2;
    CColor m_Colour2;
    float m_fValue3;
    float m_fValue4;  // far distance
    float m_fValue5;
};
