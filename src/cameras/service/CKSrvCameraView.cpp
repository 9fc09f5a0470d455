/*
 * Builds six view planes from the camera's output view and answers visibility questions against
 * them. UpdateViewPlanes fills the shared plane array, the near and far depths and the built flag,
 * so it has to run before the queries mean anything; GetViewPlane is the one query that tests the
 * flag. A plane's normal points out of the view, so a positive signed distance means outside.
 * IsOccluded does not use the planes: it casts a ray from the output position against walls and
 * then grounds.
 */
#include <cmath>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/service/CKSrvCamera.h"
#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CKRaySegment.h"
#include "graphics/CDisplay.h"

namespace viewplanes {

constexpr float kDegreesToRadians = 0.01745329f;
constexpr float kNearFromFar = 0.001f;
constexpr uint32_t kPlaneCount = 6;
// Plane order is near, far, two sides, top, bottom. The indices double as bit positions in
// ClassifyPoint's mask, so reordering the planes changes what callers receive.
constexpr uint32_t kNearPlane = 0, kFarPlane = 1, kTopPlane = 4;

// Normal (normalised unless it is zero) and the distance that puts a_Point on the plane.
void SetPlane(CKViewPlane* a_pPlane, CVector3 a_Normal, const CVector3& a_Point) {
    Vector3Normalize(&a_Normal);
    a_pPlane->m_Normal = a_Normal;
    // Chosen so that dot(normal, point) + distance is 0 on the plane. With normal (0, 0, 1)
    // through z = 10 the distance is -10, and a point at z = 12 measures +2.
    a_pPlane->m_fDistance = -Vector3Dot(&a_Normal, &a_Point);
}

}  // namespace viewplanes

float CKSrvCamera::GetAspectFactor() const {
    // The display's own view window is sized from its height-to-width ratio: reading the
    // same value keeps the planes on the edges of what is drawn.
    const float fHeightWidth = m_pDisplay ? m_pDisplay->GetHeightWidthRatio() : 0.0f;
    // The negated comparison also catches NaN, so an unusable ratio falls back to a factor of 1
    // instead of reaching the division.
    if (!(fHeightWidth > 0.0f) || !std::isfinite(fHeightWidth)) return 1.0f;
    return 1.0f / (fHeightWidth * CDisplay::kReferenceAspect);
}

void CKSrvCamera::GetViewExtents(float a_fFieldOfView, float a_fDistance, float* a_pfHalfWidth,
                                 float* a_pfHalfHeight) const {
    // The angle is a full angle in degrees, hence the half. At 90 degrees and distance 10, x is
    // 10: the half height is 7.5 and the half width 10 times the aspect factor. Only the width
    // follows the display's shape.
    const float x = std::tan(a_fFieldOfView * viewplanes::kDegreesToRadians * 0.5f) * a_fDistance;
    *a_pfHalfHeight = 0.75f * x;
    *a_pfHalfWidth = x * GetAspectFactor();
}

void CKSrvCamera::UpdateViewPlanes() {
    namespace vp = viewplanes;
    const CVector3& P = m_Output.m_Position;
    const CVector3& R = m_Output.m_Right;
    const CVector3& A = m_Output.m_At;
    // The up axis is the previous view's: the output's own one carries the shake's roll.
    const CVector3& U = m_Previous.m_Up;
    const float t = std::tan(m_Output.m_fFieldOfView * vp::kDegreesToRadians * 0.5f);
    const float v = 0.75f * t;
    const float h = t * GetAspectFactor();
    const float fFar = m_Output.m_fFarDistance;
    // The near depth is a fixed fraction of the far one: a far distance of 1000 gives a near plane
    // at 1.
    const float n = fFar * vp::kNearFromFar;

    const CVector3 nearAt = A * n;
    vp::SetPlane(&m_aViewPlanes[0], A * -1.0f, P + nearAt);
    vp::SetPlane(&m_aViewPlanes[1], A, P + A * fFar);
    // The four edge planes pass through the camera position itself. Their normals are cross
    // products of one view axis with a ray along the view's edge; the operand order differs
    // between opposite planes so that both normals point outward. The length n drops out when
    // SetPlane normalises.
    vp::SetPlane(&m_aViewPlanes[2], Cross(U, nearAt + R * (n * h)), P);
    vp::SetPlane(&m_aViewPlanes[3], Cross(nearAt + R * (-n * h), U), P);
    vp::SetPlane(&m_aViewPlanes[4], Cross(nearAt + U * (n * v), R), P);
    vp::SetPlane(&m_aViewPlanes[5], Cross(R, nearAt + U * (-n * v)), P);
    m_fViewPlaneNear = n;
    m_fViewPlaneFar = fFar;
    m_ui8ViewPlanesBuilt = 1;
}

// Returns 0 when the sphere is wholly outside one plane, 1 when it crosses a plane and 2 when it
// is inside all tested planes. Planes run from the given last index down to 0, so a last plane of
// 1 tests only far and near; too large an index means all six. With radius 2, a signed distance of
// 3 gives 0 and -1 gives 1.
uint8_t CKSrvCamera::ClassifySphere(const CVector3& a_Centre, float a_fRadius, uint32_t a_ui32LastPlane) {
    const uint32_t ui32Last = a_ui32LastPlane < viewplanes::kPlaneCount ? a_ui32LastPlane : viewplanes::kPlaneCount - 1;
    uint8_t ui8Answer = 2;
    for (uint32_t j = ui32Last + 1; j-- > 0;) {
        const CKViewPlane& plane = m_aViewPlanes[j];
        const float s = Vector3Dot(&plane.m_Normal, &a_Centre) + plane.m_fDistance;
        if (s > a_fRadius) return 0;
        // A sphere touching the plane from inside (s = -r) still counts as inside.
        if (s > -a_fRadius) ui8Answer = 1;
    }
    return ui8Answer;
}

bool CKSrvCamera::GetViewPlane(int32_t a_i32Index, CVector3* a_pNormal, float* a_pfDistance) {
    if (!m_ui8ViewPlanesBuilt || a_i32Index < 0 || a_i32Index >= static_cast<int32_t>(viewplanes::kPlaneCount))
        return false;
    if (a_pNormal) *a_pNormal = m_aViewPlanes[a_i32Index].m_Normal;
    if (a_pfDistance) *a_pfDistance = m_aViewPlanes[a_i32Index].m_fDistance;
    return true;
}

// Bit j is set when the point is outside plane j or within the tolerance of it, and bit j + 6 only
// when it is outside by more than the tolerance. A result of 0 means clearly inside. With a near
// margin of 2 and a tolerance of 0.1, a depth of 1 sets bits 0 and 6, while a depth of 2.05 sets
// bit 0 alone.
uint32_t CKSrvCamera::ClassifyPoint(float a_fX, float a_fY, float a_fZ, float a_fTolerance) {
    const CVector3 point{a_fX, a_fY, a_fZ};
    uint32_t ui32Mask = 0;
    for (uint32_t j = viewplanes::kPlaneCount; j-- > 0;) {
        const CKViewPlane& plane = m_aViewPlanes[j];
        float s = Vector3Dot(&plane.m_Normal, &point) + plane.m_fDistance;
        // The near and far planes are moved to the margins, so that a point is kept off
        // the lens and well inside the far distance.
        if (j == viewplanes::kNearPlane) s += m_fNearPlaneMargin - m_fViewPlaneNear;
        // The built far depth cancels out, leaving depth minus margin: the far margin is a depth
        // measured from the camera, not an inset from the far plane.
        if (j == viewplanes::kFarPlane) s += m_fViewPlaneFar - m_fFarPlaneMargin;
        if (s > a_fTolerance)
            ui32Mask |= (1u << j) | (1u << (j + 6));
        else if (s > -a_fTolerance)
            ui32Mask |= 1u << j;
    }
    return ui32Mask;
}

// Gives a plane's outward direction, flattened to the horizontal for all but the top plane. An
// index out of range, or a normal with no horizontal part, gives a zero vector.
void CKSrvCamera::GetPlaneDirection(CVector3* a_pOut, uint32_t a_ui32Plane) {
    if (a_ui32Plane >= viewplanes::kPlaneCount) {
        *a_pOut = CVector3{0.0f, 0.0f, 0.0f};
        return;
    }
    const CVector3& normal = m_aViewPlanes[a_ui32Plane].m_Normal;
    if (a_ui32Plane == viewplanes::kTopPlane) {
        *a_pOut = normal;
        return;
    }
    CVector3 flat{normal.x, 0.0f, normal.z};
    const float fLength = std::sqrt(flat.x * flat.x + flat.z * flat.z);
    *a_pOut = fLength > 0.0f ? CVector3{flat.x / fLength, 0.0f, flat.z / fLength} : CVector3{0.0f, 0.0f, 0.0f};
}

bool CKSrvCamera::IsOccluded(const CVector3& a_Point) {
    if (!m_pCurrentCamera || !m_pCurrentCamera->m_ui8OcclusionTest) return false;
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    if (!pCollision) return false;
    CKRaySegment segment;
    segment.m_Origin = m_Output.m_Position;
    // The delta spans the whole way to the point, so a hit parameter below 1 lies between camera
    // and point, and a surface at or behind the point does not occlude it.
    Vector3Subtract(&segment.m_Delta, &a_Point, &m_Output.m_Position);
    const uint32_t aui32Masks[2] = {0x1u, IsOverrideActive() ? 0x280u : 0x180u};
    CKWallHit wall;
    wall.m_fT = CKWallHit::kNoContact;
    if (pCollision->RayCastWalls(&segment, 0.0f, &wall, 0, aui32Masks, 1) && wall.m_fT < 1.0f) return true;
    CCollisionHit ground;
    if (pCollision->RayCast(&segment, &ground, CKSrvCollision::kListGrounds, 0, aui32Masks) && ground.m_fDistance < 1.0f)
        return true;
    return false;
}
