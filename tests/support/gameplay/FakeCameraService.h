#pragma once
// A camera service with plain answers for the tests of its callers: white fog, zero fog
// distances and densities, and a camera position the test sets.
#include "core/math/CColor.h"
#include "core/math/CVector3.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"

namespace testdata {

class FakeCameraService : public CKSrvCameraInterface {
    K_DECLARE_CLASS_WITH(FakeCameraService, CKSrvCameraInterface, CKClassIdentity::Concrete(1, 2001, "FakeCamera"))
public:
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    void GetMainFogColor(CColor* a_pOut) override { *a_pOut = CColor::White; }
    void GetFogColor(CColor* a_pOut) override { *a_pOut = CColor::White; }
    float GetFogStart() override { return 0; }
    float GetFogDensity() override { return 0; }
    float GetBackgroundFogStart() override { return 0; }
    float GetFarDistance() override { return 0; }
    float GetBackgroundFogDensity() override { return 0; }
    const CVector3* GetCameraPosition() override { return &m_Position; }
    CVector3 m_Position{0, 0, 0};
};

}  // namespace testdata
