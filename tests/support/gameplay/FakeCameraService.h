#pragma once
// A camera service with plain answers for the tests of its callers: fog (white, at zero
// distance and density until the test sets it), a camera position and a sphere answer the
// test sets. It records the switches of the followed camera and the second target it is
// given.
#include <vector>

#include "core/math/CColor.h"
#include "core/math/CVector3.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"

namespace testdata {

class FakeCameraService : public CKSrvCameraInterface {
    K_DECLARE_CLASS_WITH(FakeCameraService, CKSrvCameraInterface, CKClassIdentity::Concrete(1, 2001, "FakeCamera"))
public:
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    void GetMainFogColor(CColor* a_pOut) override { *a_pOut = m_MainFogColour; }
    void GetFogColor(CColor* a_pOut) override { *a_pOut = m_FogColour; }
    float GetMainFogDistance() override { return m_fMainFogDistance; }
    float GetMainFogDensity() override { return m_fMainFogDensity; }
    float GetSecondFogDistance() override { return m_fSecondFogDistance; }
    float GetFarDistance() override { return m_fFarDistance; }
    float GetSecondFogDensity() override { return m_fSecondFogDensity; }
    const CVector3* GetCameraPosition() override { return &m_Position; }
    uint8_t ClassifySphere(const CVector3& a_Centre, float a_fRadius, uint32_t) override {
        m_LastSphere = {a_Centre.x, a_Centre.y, a_Centre.z};
        m_fLastRadius = a_fRadius;
        return m_ui8SphereClass;
    }
    CKObject* GetCurrentCamera() override { return m_pCurrentCamera; }
    const CVector3* GetCameraDirection() override { return &m_Direction; }
    void SwitchCamera(CKObject* a_pTarget, float a_fBlendTime, bool a_bImmediate) override {
        m_Switches.push_back({a_pTarget, a_fBlendTime, a_bImmediate});
    }
    void KeepBlendStart(const CVector3*) override { ++m_iBlendStarts; }
    uint32_t GetFlags() override { return m_ui32Flags; }
    void SetFlags(uint32_t a_ui32Mask, bool a_bOn) override {
        m_ui32Flags = a_bOn ? (m_ui32Flags | a_ui32Mask) : (m_ui32Flags & ~a_ui32Mask);
    }
    void SetOverrideTarget(CKObject* a_pTarget) override {
        m_pOverrideTarget = a_pTarget;
        ++m_iOverrideCalls;
    }

    CColor m_MainFogColour = CColor::White;
    CColor m_FogColour = CColor::White;
    float m_fMainFogDistance = 0.0f, m_fMainFogDensity = 0.0f;
    float m_fSecondFogDistance = 0.0f, m_fSecondFogDensity = 0.0f;
    float m_fFarDistance = 0.0f;
    CKObject* m_pCurrentCamera = nullptr;
    struct Switch {
        CKObject* target;
        float blendTime;
        bool immediate;
    };
    CVector3 m_Position{0, 0, 0};
    CVector3 m_Direction{0, 0, 1};
    // What every sphere classifies as (2: inside the view), and the last one asked about.
    uint8_t m_ui8SphereClass = 2;
    CVector3 m_LastSphere{0, 0, 0};
    float m_fLastRadius = -1.0f;
    uint32_t m_ui32Flags = 0;
    std::vector<Switch> m_Switches;
    int m_iBlendStarts = 0;
    CKObject* m_pOverrideTarget = nullptr;
    int m_iOverrideCalls = 0;
};

}  // namespace testdata
