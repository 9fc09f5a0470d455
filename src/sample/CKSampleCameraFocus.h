#pragma once
// The camera service's stand-in for the sample level until the cameras come: it takes the
// switches of the followed object that the hero group asks for (a blend over the time
// given, or a cut), and answers the point the demonstrations' circling camera looks at.
// Everything else it answers as if there were no camera service.
#include "core/math/CVector3.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"

class CKSampleCameraFocus : public CKSrvCameraInterface {
public:
    uint32_t GetClassIndex() const override { return 1006; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }

    void GetMainFogColor(CColor* a_pOut) override;
    void GetFogColor(CColor* a_pOut) override;
    float GetMainFogDistance() override { return srv_camera::kDefaultMainFogDistance; }
    float GetMainFogDensity() override { return srv_camera::kDefaultMainFogDensity; }
    float GetSecondFogDistance() override { return srv_camera::kDefaultSecondFogDistance; }
    float GetFarDistance() override { return srv_camera::kDefaultFarDistance; }
    float GetSecondFogDensity() override { return srv_camera::kDefaultSecondFogDensity; }
    const CVector3* GetCameraPosition() override { return nullptr; }

    CKObject* GetCameraTarget() override { return m_pFollowed; }
    void ActivateCamera(CKObject* a_pTarget, float a_fBlendTime, bool) override { SwitchCamera(a_pTarget, a_fBlendTime, true); }
    void SwitchCamera(CKObject* a_pCamera, float a_fBlendTime, bool a_bFollow) override;
    void KeepBlendStart(const CVector3*) override { m_BlendStart = m_Focus; }

    // Where the view looks while it follows nothing: a blend to the first followed object
    // starts there.
    void SetFocus(const CVector3& a_Focus) {
        m_Focus = a_Focus;
        m_bHasFocus = true;
    }
    // Forgets the followed object: the level starts over.
    void Reset();
    // Moves the focus toward the followed object's world position; answers whether it
    // follows one (the focus is then valid).
    bool Update(float a_fDelta);
    const CVector3& GetFocus() const { return m_Focus; }
    CKObject* GetFollowed() const { return m_pFollowed; }
    // Switches seen, and how many of them were cuts.
    uint32_t GetSwitches() const { return m_ui32Switches; }
    uint32_t GetCuts() const { return m_ui32Cuts; }
    bool IsBlending() const { return m_fBlendTime > 0.0f && m_fBlendClock < m_fBlendTime; }

private:
    bool FollowedPosition(CVector3* a_pOut) const;

    CKObject* m_pFollowed = nullptr;
    CVector3 m_Focus{0.0f, 0.0f, 0.0f};
    CVector3 m_BlendStart{0.0f, 0.0f, 0.0f};
    float m_fBlendTime = 0.0f;
    float m_fBlendClock = 0.0f;
    bool m_bHasFocus = false;
    uint32_t m_ui32Switches = 0;
    uint32_t m_ui32Cuts = 0;
};
