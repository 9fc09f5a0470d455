#pragma once
// What the camera tests share: a camera service built on the stack (it puts itself in the
// directory of managers), a free camera, and a small collision level whose grounds carry
// the walls.
#include <gtest/gtest.h>

#include "cameras/camera/CKCamera.h"
#include "cameras/service/CKSrvCamera.h"
#include "collision/service/WallWorld.h"

namespace cameratest {

// A free camera with a clearance, and the avoidance's pieces in reach of the tests.
class ClearCamera : public CKCamera {
public:
    float GetClearance() override { return m_fClearance; }
    float m_fClearance = 0.0f;
};

// The camera at (0, 1, 0) looking along +z, its stored view where the avoidance starts.
class CameraWorld : public testing::Test, protected walltest::GroundLevel {
protected:
    void SetUp() override {
        Open();
        if (HasFatalFailure()) return;
        m_Service.m_aCollisionProfiles[0] = CKCameraCollisionProfile{100.0f, 0.5f, 1.0f, 1.0f};
        // The ground queries' masks as the service's filter reset leaves them.
        m_Service.m_aGroundFilters[0] = CKCollisionFilter{1.0f, 1.0f, 1u, 0x80u};
        m_Camera.m_Position = {0.0f, 1.0f, 0.0f};
        m_Camera.m_Target = {0.0f, 1.0f, 10.0f};
    }
    void TearDown() override { Close(); }

    CKSrvCamera m_Service;
    ClearCamera m_Camera;
};

}  // namespace cameratest
