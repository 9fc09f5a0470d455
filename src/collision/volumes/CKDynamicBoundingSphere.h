#pragma once
// A sphere that can keep its last two centres (flag bit 4), so that the contact pass can
// test its movement over the frame as a swept sphere (flag bit 5).
#include "collision/volumes/CKBoundingSphere.h"

class CKDynamicBoundingSphere : public CKBoundingSphere {
    K_DECLARE_CLASS(CKDynamicBoundingSphere, CKBoundingSphere)
public:
    CKDynamicBoundingSphere();
    // The base record only; the motion starts at rest at the frame position.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The leaf's update, then the motion tracking.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    int32_t GetShapeType() const override { return (m_ui8Flags & kFlagSwept) ? SHAPE_SWEPT_SPHERE : SHAPE_SPHERE; }

    CVector3 m_Displacement;  // current centre - previous centre
    CVector3 m_PreviousCentre;
    CVector3 m_CurrentCentre;
};
