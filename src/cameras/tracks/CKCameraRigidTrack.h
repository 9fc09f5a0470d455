#pragma once
// Two tracks that follow the followed point without smoothing of their own. The rigid
// track keeps a fixed offset from it, in the followed node's heading frame or in world
// axes, and keeps out of walls and grounds; the fixed track stays where it was placed in
// the level and only turns toward the followed point.
#include "cameras/camera/CKCameraBase.h"

class CKCameraRigidTrack : public CKCameraBase {
    K_DECLARE_CLASS(CKCameraRigidTrack, CKCameraBase)
public:
    // Placement modes (flags bits 18-19); 2 and 3 leave the camera where it is.
    static constexpr uint32_t kModeHeading = 0;
    static constexpr uint32_t kModeWorld = 1;

    // The camera block, then offset, aim height and clearance (20 bytes).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    void Activate(const CVector3* a_pStart) override;
    void Deactivate() override {}
    void Update(float a_fDt) override;
    float GetClearance() override { return m_fClearance; }
    bool LooksAtFocus() override { return true; }

    uint32_t GetPlacementMode() const { return (m_ui32Flags & kPlacementModeMask) >> kPlacementModeShift; }
    void Place();

    // Sideways, upward, forward in the heading frame; x, y, z in world axes.
    CVector3 m_Offset{0.0f, 0.0f, 0.0f};
    float m_fAimHeight = 0.0f;
    float m_fClearance = 0.0f;
};

class CKCameraFixTrack : public CKCameraBase {
    K_DECLARE_CLASS(CKCameraFixTrack, CKCameraBase)
public:
    // The camera block, then aim height and roll (8 bytes).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    // Both only aim: the loaded position is never changed.
    void Activate(const CVector3*) override { Aim(); }
    void Deactivate() override {}
    void Update(float) override { Aim(); }
    float GetRoll() override { return m_fFixedRoll; }

    void Aim();

    float m_fAimHeight = 0.0f;
    float m_fFixedRoll = 0.0f;  // degrees
};
