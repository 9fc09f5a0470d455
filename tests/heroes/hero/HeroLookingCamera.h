#pragma once
// A camera service whose view looks along the direction the test sets: the far view plane
// faces along the view, which is where the heroes read the camera's forward axis.
#include "support/gameplay/FakeCameraService.h"

namespace herotest {

class LookingCamera : public testdata::FakeCameraService {
public:
    bool GetViewPlane(int32_t a_i32Index, CVector3* a_pNormal, float* a_pfDistance) override {
        if (a_i32Index != 1) return false;
        *a_pNormal = m_Forward;
        *a_pfDistance = 0.0f;
        return true;
    }
    CVector3 m_Forward{0.0f, 0.0f, 1.0f};
};

}  // namespace herotest
