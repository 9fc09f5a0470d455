#pragma once
// The camera service over a small level of the collision service: a floor at height 0
// over x and z from 0 to 8, and a ceiling slab at height 1 over x and z from 4 to 8. The
// current camera keeps to the ground; its field of view of 90 degrees keeps the view 0.75
// clear of it.
#include <cmath>

#include "BlendFixture.h"
#include "collision/service/CollisionWorld.h"
#include "core/math/MathConstants.h"

namespace blendtest {

class BlendGroundFixture : public collisionworld::CollisionWorld {
protected:
    static constexpr uint8_t kCeilingFlag = 0x08;
    // Contact points lie this far above the surface.
    static constexpr float kLift = 0.001f;

    void SetUp() override {
        CollisionWorld::SetUp();
        testdata::GroundSpec ceiling = collisionworld::FlatGround(4, 4, 4, 1.0f);
        ceiling.mesh.extra = kCeilingFlag;
        AddGround(ceiling);
        AddGround(collisionworld::FlatGround(0, 0, 8, 0.0f));
        // Both grounds in one cell; the ceiling, higher, answers first.
        CKSector* pSector = AddSector({{0, -20, 0}, {8, 10, 8}});
        AddCell(pSector, {{0, -20, 0}, {8, 10, 8}}, {m_Objects[0].get(), m_Objects[1].get()});
        BuildLevel();

        m_Camera.m_ui32Flags = CKCameraBase::kFlagGroundCollision;
        m_Camera.m_fFieldOfView = 90.0f;
        m_Service.m_pCurrentCamera = &m_Camera;
        m_Service.m_Desired.m_fFieldOfView = 90.0f;
        m_Service.ResetFilters();
    }

    // The clearance the view keeps: three quarters of the half-angle's tangent.
    static float Clearance() { return 0.75f * std::tan(90.0f * kDegToRad * 0.5f); }

    TestCamera m_Camera;
    CKSrvCamera m_Service;  // in the directory of managers while it lives
};

}  // namespace blendtest
