#pragma once
// The free camera of the level data: it looks from a fixed position at a fixed target.
// When it becomes current it can make one straight move (a dolly) given in its own view
// frame, and when it stops being current it goes back to its loaded view, so that every
// activation replays the same move.
#include "cameras/camera/CKCameraBase.h"

class CKCamera : public CKCameraBase {
    K_DECLARE_CLASS(CKCamera, CKCameraBase)
public:
    // The camera block, then roll, move duration and the move's sideways, upward and
    // forward amounts (20 bytes); kind 0 only.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    // Keeps the view it starts from; the start the service offers is not taken.
    void Activate(const CVector3* a_pStart) override;
    // Back to the view kept at activation.
    void Deactivate() override;
    // The move, until its duration is reached; then the camera stays where it ended.
    void Update(float a_fDt) override;
    float GetRoll() override { return m_fLoadedRoll; }
    bool AllowsBeaconFocus() override { return (m_ui32Flags & kFlagFraming) != 0; }
    // Moves the camera and the view it goes back to.
    virtual void SetPosition(const CVector3& a_Position);

    float m_fLoadedRoll = 0.0f;
    CVector3 m_SavedPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_SavedTarget{0.0f, 0.0f, 1.0f};
    float m_fElapsed = 0.0f;
    // 0: no move.
    float m_fMoveDuration = 0.0f;
    float m_fMoveSideways = 0.0f;
    float m_fMoveUpward = 0.0f;
    float m_fMoveForward = 0.0f;
};
