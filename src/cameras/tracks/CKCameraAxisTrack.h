#pragma once
// A camera on the line from an axis point through the followed point, beyond the
// followed point at a set horizontal distance and height, so that the view looks back
// past the heroes toward the axis. Its heading turns toward that line with braking; then
// it keeps out of walls and grounds.
#include "cameras/camera/CKCameraBase.h"
#include "core/math/CBrakingAngleApproach.h"

class CKCameraAxisTrack : public CKCameraBase {
    K_DECLARE_CLASS(CKCameraAxisTrack, CKCameraBase)
public:
    // Where the axis point comes from. Nothing moves while there is no axis point.
    static constexpr uint32_t kAxisNode = 0;      // a scene node (or a hook's node): its world position
    static constexpr uint32_t kAxisMarker = 1;    // a marker beacon: the point it carries
    static constexpr uint32_t kAxisPath = 2;      // a resampled path: its point nearest the followed point
    static constexpr uint32_t kAxisModeCount = 3;

    int Notify(int a_iCode) override;
    // The camera block, then aim height, camera height, distance, clearance, the axis
    // object, its mode, and the heading's maximum speed, deceleration and acceleration.
    // An axis mode above 2, or an axis object of another kind than its mode reads,
    // refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    void Activate(const CVector3* a_pStart) override;
    void Deactivate() override {}
    void Update(float a_fDt) override;
    float GetClearance() override { return m_fClearance; }
    bool LooksAtFocus() override { return true; }

    // Whether an object can serve as the axis in a mode (null can in every mode).
    static bool IsAxisObjectOfMode(CKObject* a_pObject, uint32_t a_ui32Mode);
    // False while there is no axis: no object, one of another kind, a hook without a node.
    bool GetAxisPoint(const CVector3& a_Followed, CVector3* a_pOut) const;
    // The followed point and the direction from the axis point to it.
    bool ReadLine(CVector3* a_pFollowed, CVector3* a_pDirection) const;
    void Place(const CVector3& a_Followed);

    float m_fAimHeight = 0.0f;
    float m_fCameraHeight = 0.0f;
    float m_fDistance = 0.0f;
    float m_fClearance = 0.0f;
    float m_fMaxAngularSpeed = 0.0f;
    float m_fDeceleration = 0.0f;
    float m_fAcceleration = 0.0f;
    CKObject* m_pAxisObject = nullptr;
    uint32_t m_ui32AxisMode = kAxisNode;
    CBrakingAngleApproach m_Heading{};
};
