/*
 * Keeps a camera on the far side of the followed point from an axis point taken from a node, a
 * marker or a path. ReadLine turns the service's followed point and the axis point into a
 * direction, whose angle around y becomes the goal of a braking heading. Activate snaps the
 * heading to that goal, while Update eases toward it, and both hand the result to Place. Update
 * then corrects the placed position against walls and grounds. Without an axis point both return
 * early and the last position and target stay.
 */
#include "cameras/tracks/CKCameraAxisTrack.h"

#include <cmath>

#include "cameras/service/CKSrvCamera.h"
#include "collision/paths/CKSpline4L.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "gameplay/CKHook.h"
#include "gameplay/beacons/CKMarkerBeacon.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKCameraAxisTrack);

namespace {
constexpr const char* kAxisTrackRecord = "axis camera track";

// The node whose position a scene-node axis gives: the object itself or a hook's node.
const CSGMovable* AxisNodeOf(CKObject* a_pObject) {
    if (a_pObject->IsKindOf(CSGMovable::kClassId)) return static_cast<const CSGMovable*>(a_pObject);
    if (a_pObject->IsKindOf(CKHook::kClassId)) return static_cast<const CKHook*>(a_pObject)->GetNode();
    return nullptr;
}
}  // namespace

bool CKCameraAxisTrack::IsAxisObjectOfMode(CKObject* a_pObject, uint32_t a_ui32Mode) {
    // Null passes before the mode is looked at, even for a mode out of range, so Load has to check
    // the mode separately.
    if (!a_pObject) return true;
    switch (a_ui32Mode) {
    case kAxisNode:
        return a_pObject->IsKindOf(CSGMovable::kClassId) || a_pObject->IsKindOf(CKHook::kClassId);
    case kAxisMarker:
        return a_pObject->IsKindOf(CKMarkerBeacon::kClassId);
    case kAxisPath:
        return a_pObject->IsKindOf(CKSpline4L::kClassId);
    default:
        return false;
    }
}

int CKCameraAxisTrack::Notify(int a_iCode) {
    CKCameraBase::Notify(a_iCode);
    // A scene node is notified by its own scene; markers and paths only through us.
    if (m_pAxisObject && (m_ui32AxisMode == kAxisMarker || m_ui32AxisMode == kAxisPath))
        m_pAxisObject->Notify(a_iCode);
    return 1;
}

int CKCameraAxisTrack::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds carry nothing for this class; they succeed without touching the stream, and Save
    // matches.
    if (a_iKind != 0) return 1;
    const int iBase = CKCameraBase::Load(a_pStream, a_iKind);
    if (iBase != 1 || a_pStream->HasReadError()) return iBase;
    // The track's own values go into locals first and are assigned only once all checks have
    // passed, so a refused record leaves this class's fields as they were. The read order must
    // stay in step with Save.
    float afHeights[4];  // aim height, camera height, distance, clearance
    for (float& f : afHeights) f = a_pStream->ReadF32();
    CKObject* pAxis = nullptr;
    StreamReadObjectRef(a_pStream, &pAxis);
    const uint32_t ui32Mode = a_pStream->ReadU32();
    const float fMaxSpeed = a_pStream->ReadF32();
    const float fDeceleration = a_pStream->ReadF32();
    const float fAcceleration = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kAxisTrackRecord, "short read");
    if (ui32Mode >= kAxisModeCount) return RefuseRecord(a_pStream, kAxisTrackRecord, "axis mode %u", ui32Mode);
    // Without a resolver the reference names nothing to look into.
    if (a_pStream->GetReferenceResolver() && !IsAxisObjectOfMode(pAxis, ui32Mode))
        return RefuseRecord(a_pStream, kAxisTrackRecord, "an axis object that axis mode %u cannot read", ui32Mode);
    m_fAimHeight = afHeights[0];
    m_fCameraHeight = afHeights[1];
    m_fDistance = afHeights[2];
    m_fClearance = afHeights[3];
    m_pAxisObject = pAxis;
    m_ui32AxisMode = ui32Mode;
    m_fMaxAngularSpeed = fMaxSpeed;
    m_fDeceleration = fDeceleration;
    m_fAcceleration = fAcceleration;
    return 1;
}

int CKCameraAxisTrack::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCameraBase::Save(a_pStream, a_iKind);
    for (float f : {m_fAimHeight, m_fCameraHeight, m_fDistance, m_fClearance}) a_pStream->WriteF32(f);
    StreamWriteObjectRef(a_pStream, m_pAxisObject);
    a_pStream->WriteU32(m_ui32AxisMode);
    for (float f : {m_fMaxAngularSpeed, m_fDeceleration, m_fAcceleration}) a_pStream->WriteF32(f);
    return 1;
}

bool CKCameraAxisTrack::GetAxisPoint(const CVector3& a_Followed, CVector3* a_pOut) const {
    // The kind is tested again here because the casts below are unchecked and rely on object and
    // mode agreeing.
    if (!m_pAxisObject || !IsAxisObjectOfMode(m_pAxisObject, m_ui32AxisMode)) return false;
    switch (m_ui32AxisMode) {
    case kAxisNode: {
        const CSGMovable* pNode = AxisNodeOf(m_pAxisObject);
        // A hook passes the kind test even when it has no node, so the pointer still needs its own
        // check.
        if (!pNode) return false;
        *a_pOut = pNode->GetWorldMatrix()->m_Pos;
        return true;
    }
    case kAxisMarker: {
        const float* pf = static_cast<const CKMarkerBeacon*>(m_pAxisObject)->m_afFirst;
        *a_pOut = {pf[0], pf[1], pf[2]};
        return true;
    }
    // Only the path mode can arrive here, since modes above it have failed the kind test. The axis
    // point slides along the path as the followed point moves.
    default: {
        const auto* pPath = static_cast<const CKSpline4L*>(m_pAxisObject);
        pPath->Evaluate(a_pOut, pPath->FindNearestParameter(&a_Followed, true), nullptr);
        return true;
    }
    }
}

bool CKCameraAxisTrack::ReadLine(CVector3* a_pFollowed, CVector3* a_pDirection) const {
    CKSrvCamera* pService = GetService();
    CVector3 axis;
    if (!pService || !GetAxisPoint(pService->m_FollowedPoint, &axis)) return false;
    *a_pFollowed = pService->m_FollowedPoint;
    // Followed minus axis: the direction points away from the axis, which is why Place, adding
    // along the heading, ends up beyond the heroes.
    Vector3Subtract(a_pDirection, a_pFollowed, &axis);
    return true;
}

// Current and target angle start equal and both speeds at zero, so the camera begins on the line
// without a swing. The turning limits are copied into the heading only here, so changing the
// track's fields later has no effect until the next activation. The start position passed in is
// ignored.
void CKCameraAxisTrack::Activate(const CVector3*) {
    CVector3 followed, d;
    if (!ReadLine(&followed, &d)) return;
    const float fGoal = d.x == 0.0f && d.z != 0.0f ? 0.0f : d.GetAngleAroundYFromZ();
    m_Heading.m_fDeceleration = m_fDeceleration;
    m_Heading.m_fAcceleration = m_fAcceleration;
    m_Heading.m_fMaxSpeed = m_fMaxAngularSpeed;
    m_Heading.m_fAngle = m_Heading.m_fTargetAngle = fGoal;
    m_Heading.m_fSpeed = m_Heading.m_fEndSpeed = 0.0f;
    Place(followed);
}

void CKCameraAxisTrack::Update(float a_fDt) {
    CVector3 followed, d;
    if (!ReadLine(&followed, &d)) return;
    // Straight along z the heading keeps its goal.
    if (!(d.x == 0.0f && d.z != 0.0f)) m_Heading.m_fTargetAngle = d.GetAngleAroundYFromZ();
    // The heading has to step before Place, which reads its current angle and not the target.
    m_Heading.Update(a_fDt);
    Place(followed);
    // Place has just rebuilt the position from the heading, so wall and ground corrections start
    // from the ideal place at each update and do not pile up. The ground pass comes last and works
    // on the position the wall pass left.
    AvoidWalls(a_fDt, followed, m_Position);
    AvoidGround(m_Target, m_Position);
}

// Heading 0 puts the camera along +z from the followed point and a quarter turn puts it along +x.
// With the followed point at (10, 0, 0), a quarter turn, distance 6 and camera height 2, the
// position is (16, 2, 0). Distance is horizontal only; the heights are added separately to camera
// and aim.
void CKCameraAxisTrack::Place(const CVector3& a_Followed) {
    const float fHeading = m_Heading.m_fAngle;
    m_Position = {a_Followed.x + std::sin(fHeading) * m_fDistance, a_Followed.y + m_fCameraHeight,
                  a_Followed.z + std::cos(fHeading) * m_fDistance};
    m_Target = {a_Followed.x, a_Followed.y + m_fAimHeight, a_Followed.z};
}
