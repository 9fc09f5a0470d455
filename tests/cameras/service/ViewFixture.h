#pragma once
// A camera service built on the stack with a current camera and a known view: the camera
// at the origin looking along +Z with a 90-degree field of view (tan of its half is 1) and
// a far distance of 100, in the previous, desired and output records alike.
#include <gtest/gtest.h>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/service/CKSrvCamera.h"

namespace cameratest {

// A camera that stays where the test puts it.
class StandInCamera : public CKCameraBase {
    K_DECLARE_CLASS_WITH(StandInCamera, CKCameraBase, CKClassIdentity::Concrete(7, 2301, "StandInCamera"))
public:
    void Activate(const CVector3*) override {}
    void Deactivate() override {}
    void Update(float) override {}
};

class ViewFixture : public testing::Test {
protected:
    ViewFixture() {
        m_Camera.m_Position = CVector3{0.0f, 0.0f, 0.0f};
        m_Camera.m_Target = CVector3{0.0f, 0.0f, 10.0f};
        m_Camera.m_fFieldOfView = 90.0f;
        m_Camera.m_fFarDistance = 100.0f;
        m_Service.m_pCurrentCamera = &m_Camera;
        SetStraightView(&m_Service.m_Previous);
        SetStraightView(&m_Service.m_Desired);
        SetStraightView(&m_Service.m_Output);
    }

    // The camera's own view: from the origin along +Z.
    static void SetStraightView(CKCameraView* a_pView) {
        *a_pView = CKCameraView{};
        a_pView->m_Target = CVector3{0.0f, 0.0f, 10.0f};
        a_pView->m_fFieldOfView = 90.0f;
        a_pView->m_fFarDistance = 100.0f;
    }

    StandInCamera m_Camera;
    CKSrvCamera m_Service;
};

}  // namespace cameratest
