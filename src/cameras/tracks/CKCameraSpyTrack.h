#pragma once
// An overhead camera above the followed node at one of two heights. It glides after the
// node with braking; the player pans it with the camera stick and switches the height
// with two buttons.
#include "cameras/camera/CKCameraBase.h"
#include "core/math/CLinearApproach.h"

// A point that glides toward its goal, braking over the last stretch.
struct CKCameraGlide {
    CVector3 m_Goal{0.0f, 0.0f, 0.0f};
    CVector3 m_Current{0.0f, 0.0f, 0.0f};
    float m_fSpeed = 0.0f;
    float m_fMinSpeed = 0.0f;
    float m_fDeceleration = 0.0f;
    float m_fBrakingZone = 0.0f;  // distance to go below which it brakes

    // From a_From toward a_Goal at a_fSpeed, braking over a_fZonePercent of the way.
    void Start(const CVector3& a_From, const CVector3& a_Goal, float a_fSpeed, float a_fZonePercent);
    // One step; false when the glide stands (no speed, or on its goal).
    bool Step(float a_fDt, float a_fFullSpeed);
};

class CKCameraSpyTrack : public CKCameraBase {
    K_DECLARE_CLASS(CKCameraSpyTrack, CKCameraBase)
public:
    // The game manager's camera actions.
    enum EAction : int {
        kPanUp = 0,
        kPanDown = 1,
        kPanLeft = 2,
        kPanRight = 3,
        kRecentre = 4,
        kHeightB = 5,
        kHeightA = 6,
    };

    // The camera block, then heights A and B, aim speed, camera speed, braking zone and
    // tilt angle (24 bytes).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    void Activate(const CVector3* a_pStart) override;
    void Deactivate() override {}
    void Update(float a_fDt) override;

    // The point above a ground point at a height, turned by the tilt angle.
    CVector3 GetOverheadPoint(const CVector3& a_Ground, float a_fHeight) const;
    // The followed node's position; false without one.
    static bool GetFollowedPosition(CVector3* a_pOut);

    float m_fHeightA = 0.0f;
    float m_fHeightB = 0.0f;
    float m_fAimSpeed = 0.0f;
    float m_fCameraSpeed = 0.0f;   // also the height change and the pan speed
    float m_fBrakingZone = 0.0f;   // percent of the way
    float m_fTiltAngle = 0.0f;     // degrees

    CLinearApproach m_Height{};
    CKCameraGlide m_AimGlide;
    CKCameraGlide m_CameraGlide;
    CVector3 m_LastFollowed{0.0f, 0.0f, 0.0f};
    CVector3 m_LastCameraGoal{0.0f, 0.0f, 0.0f};

private:
    // Actions 5 and 6: toward a height; the glides stop.
    void ChangeHeight(float a_fHeight, float a_fDt);
    // Actions 0 to 3 while the player may steer the camera; false when none is pressed.
    bool Pan(const uint8_t* a_pui8Actions, float a_fDt);
    void Follow(float a_fDt);
};
