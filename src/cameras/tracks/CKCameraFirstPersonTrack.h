#pragma once
// The eye at the followed point: the player turns and tilts the view with the camera
// stick, the tilt held within 85 degrees of the horizontal.
#include "cameras/camera/CKCameraBase.h"

class CKCameraFirstPersonTrack : public CKCameraBase {
    K_DECLARE_CLASS(CKCameraFirstPersonTrack, CKCameraBase)
public:
    // How far the view tilts from the horizontal, in degrees.
    static constexpr float kMaxTilt = 85.0f;

    // The camera block, then eye height, turn speed and tilt speed (12 bytes).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    // Looks on from where the view came from (a_pStart), else along the current view.
    void Activate(const CVector3* a_pStart) override;
    void Deactivate() override {}
    void Update(float a_fDt) override;
    bool HasGroundCollision() override { return true; }
    bool AllowsViewCorrection() override { return false; }
    bool AllowsBeaconFocus() override { return false; }
    bool LooksAtFocus() override { return false; }

    // The camera stick turns and tilts the look direction.
    void ApplyStick(float a_fDt);

    float m_fEyeHeight = 0.0f;
    float m_fTurnSpeed = 0.0f;  // degrees per second at full deflection; 0: no turning
    float m_fTiltSpeed = 0.0f;  // likewise for the tilt
    CVector3 m_Look{0.0f, 0.0f, 1.0f};
};
