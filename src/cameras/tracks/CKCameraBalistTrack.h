#pragma once
// A camera mounted on the followed node, like one behind a thrown or flying object: its
// aim and position are fixed offsets along the node's own axes. It keeps clear of grounds.
#include "cameras/camera/CKCameraBase.h"

class CSGMovable;

class CKCameraBalistTrack : public CKCameraBase {
    K_DECLARE_CLASS(CKCameraBalistTrack, CKCameraBase)
public:
    // The camera block, then the aim's sideways and upward offsets, the camera's forward,
    // sideways and upward offsets and the clearance (24 bytes).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;

    void Activate(const CVector3*) override { Place(); }
    void Deactivate() override {}
    void Update(float a_fDt) override;
    float GetClearance() override { return m_fClearance; }

    // A followed node's frame, by the rule its position is read with: the local frame
    // under a sector root (the one kept current there), the world frame elsewhere. The
    // other tracks that look at the followed node read it here too.
    static const CMatrix* GetFollowedFrame(const CSGMovable* a_pNode);
    void Place();

    float m_fAimSideways = 0.0f;
    float m_fAimUpward = 0.0f;
    float m_fCameraForward = 0.0f;  // negative: behind
    float m_fCameraSideways = 0.0f;
    float m_fCameraUpward = 0.0f;
    float m_fClearance = 0.0f;
};
