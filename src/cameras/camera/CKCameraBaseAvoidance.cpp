// The camera base's wall and ground avoidance. Its state lives in the camera service, so
// that the next camera carries on with the spring and the held height of the last one.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/service/CKSrvCamera.h"
#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/math/CMatrix.h"

namespace {

// Beyond this (horizontally, or in height) from the raised followed point the camera is
// too far for its own sweep to mean anything.
constexpr float kAvoidanceFar = 20.0f;
// The spring's point snaps onto its target within this on each axis, and this squared.
constexpr float kAvoidanceSnapAxis = 0.2f;
// The square of the axis limit, so the snap area is a circle. An offset of 0.15 on both axes
// passes the axis tests, but its 0.045 squared is still too far.
constexpr float kAvoidanceSnapSquared = 0.04f;
// Upper bound of the spring's distance after a step; the lower bound is zero, so the point cannot
// pass through its target.
constexpr float kAvoidanceMaxSpring = 10000.0f;
// How far above the foot of a wall the near-plane rays aim.
constexpr float kAvoidanceFootLift = 0.02f;
// The least room kept between the camera and a ground, and under a ceiling.
constexpr float kAvoidanceMinMargin = 0.01f;
// A camera rising or lowered by less than this still queries from its stored height.
constexpr float kAvoidanceStillDrop = 0.01f;
// Away from a wall met with no ground under the camera.
constexpr float kAvoidanceWallBackOff = 0.1f;
// The no-ground ray starts this far above the followed point.
constexpr float kAvoidanceFollowedLift = 0.1f;

CVector3 AvoidanceRaised(const CVector3& a_Point, float a_fHeight) {
    return {a_Point.x, a_Point.y + a_fHeight, a_Point.z};
}

// The segment holds the whole displacement, not a unit direction, so a hit at fraction t lies at
// origin + delta * t, as the callers compute it.
CKRaySegment AvoidanceSegment(const CVector3& a_From, const CVector3& a_To) {
    CKRaySegment segment{a_From, {}};
    Vector3Subtract(&segment.m_Delta, &a_To, &a_From);
    return segment;
}

// The size value of the service's contact volume (0 without one).
float AvoidanceContactSize(const CKSrvCamera& a_Service) {
    // The cast gives null both for no volume and for a volume of another type, and both then count
    // as size 0.
    const auto* pVolume = dynamic_cast<const CKBoundingVolume*>(a_Service.m_pContactVolume);
    return pVolume ? pVolume->m_fBoundingRadius : 0.0f;
}

// The place the near plane allows on one side of a wall hit by the ray: along the line from
// a_DirectionOrigin to the wall's foot, at the camera's horizontal distance from the raised
// followed point, no higher than the camera. Sets the hold-height bit unless a wall with a
// top leaves the camera above the followed point.
CVector3 AvoidanceNearPlaneCandidate(CKCameraAvoidance& a_Avoidance, const CKRaySegment& a_Ray, const CKWallHit& a_Hit,
                                     const CVector3& a_Raised, const CVector3& a_DirectionOrigin,
                                     const CVector3& a_Followed, float a_fHalfHeight, const CVector3& a_Position) {
    // The hit point is dropped by the room below it to reach the foot, then lifted a little: a hit
    // at height 5 with 2 of room gives 3.02.
    CVector3 foot = a_Ray.m_Origin + a_Ray.m_Delta * a_Hit.m_fT;
    foot.y = foot.y - a_Hit.m_fRoomBelow + kAvoidanceFootLift;
    CVector3 direction;
    Vector3Subtract(&direction, &foot, &a_DirectionOrigin);
    Vector3Normalize(&direction);
    CVector3 candidate = a_Position;
    // Dividing by the horizontal share of the unit direction turns a horizontal distance into one
    // along the slanted line. With direction (0.6, 0.8, 0) and a distance of 3, s is 5 and the
    // candidate lies 3 out and 4 up from the raised point.
    const float fHorizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (fHorizontal > 0.0f) {
        const float s = a_Position.DistanceXZ(&a_Raised) / fHorizontal;
        Vector3AddScaled(&candidate, &a_Raised, &direction, s);
        // The top edge, a half height above the camera, need not go below the foot: a foot at 3.02
        // and a half height of 0.5 stop the descent at 2.52.
        candidate.y = std::max(candidate.y, foot.y - a_fHalfHeight);
    } else {
        // A vertical line has no horizontal share to divide by, so x and z stay the camera's and
        // only the height follows the foot.
        candidate.y = foot.y - a_fHalfHeight;
    }
    // This check may lower the camera but must not raise it; KeepNearPlaneOutOfWalls relies on
    // that when it compares the two candidates.
    candidate.y = std::min(candidate.y, a_Position.y);
    if ((a_Hit.m_ui8Flags & CKWallHit::kFlagHasHeight) && candidate.y <= a_Followed.y) return a_Position;
    // ApplyReferenceAndPush reads this bit on a later call to restore the reference height, and
    // AvoidGround reads it to choose the smaller margin.
    a_Avoidance.m_ui8Bits |= CKCameraAvoidance::kHoldHeight;
    return candidate;
}

}  // namespace

// ---------------------------------------------------------------- walls

void CKCameraBase::AvoidWalls(float a_fDt, const CVector3& a_Followed, CVector3& a_Position) {
    // The steps build on each other: reference and push first, then the spring, the sweep from the
    // reference position and the near-plane check. The final sweep does not move the camera; its
    // correction only sets the spring's target, which the camera follows from the next call on.
    CKSrvCamera* pService = GetService();
    if (!pService) return;
    CKCameraAvoidance& avoidance = pService->m_Avoidance;
    if (!(m_ui32Flags & kFlagWallCollision)) {
        // A later camera with wall collision starts without a spring or a held height.
        pService->m_ui32Flags &= ~(CKSrvCamera::kPushReceived | CKSrvCamera::kPushPrevious);
        avoidance.m_ui8Bits &= static_cast<uint8_t>(
            ~(CKCameraAvoidance::kHoldHeight | CKCameraAvoidance::kSpringActive | CKCameraAvoidance::kCylinderContact));
        return;
    }
    const CKCameraCollisionProfile& profile = SelectedProfile(*pService);
    const CVector3 raised = AvoidanceRaised(a_Followed, profile.m_fHeightOffset);
    const SAvoidanceMasks masks = BaseAvoidanceMasks(*pService);
    // FLT_MAX sets no limit here, so the whole part of the offset that goes against the push is
    // removed.
    ApplyReferenceAndPush(*pService, FLT_MAX, a_Position);

    // Both tests use the stored position, not the one being corrected. The height test is signed:
    // a camera 25 above the raised point is high, one 25 below it is not.
    const bool bFar = m_Position.DistanceXZ(&raised) > kAvoidanceFar;
    const bool bHigh = m_Position.y - raised.y > kAvoidanceFar;
    const bool bRestrained = (m_ui32Flags & kFlagRestraint) != 0;
    bool bSnapped = false;
    // A restrained camera steps an active spring only when it is far or high; an unrestrained one
    // does so on every call.
    if ((avoidance.m_ui8Bits & CKCameraAvoidance::kSpringActive) && (!bRestrained || bFar || bHigh))
        bSnapped = StepAvoidanceSpring(avoidance, profile.m_fStiffness, a_fDt, FLT_MAX, a_Position);
    // A snapped spring has already put the camera on a target that was checked by a sweep.
    // Skipping this step also leaves the hold-height and contact bits as they were, since
    // SweepFromReference is what updates them.
    if (!bSnapped && !bFar) SweepFromReference(*pService, profile, masks.m_aui32Sweep, a_Position);
    // Must come after the sweep from the reference, which clears the hold-height bit that this
    // step may set.
    if (!bRestrained) KeepNearPlaneOutOfWalls(*pService, raised, a_Followed, masks.m_aui32NearPlane, a_Position);

    CVector3 correction;
    const int iResult = SweepProfile(profile, raised, a_Position, masks.m_aui32Final, &correction, nullptr);
    // Results 0 and 1 give no correction to aim at, so the spring is dropped and the next call
    // starts from the position it is given.
    if (iResult < 2) {
        avoidance.m_ui8Bits &= static_cast<uint8_t>(~CKCameraAvoidance::kSpringActive);
        return;
    }
    // An unrestrained camera with a running spring keeps its point and speed so that the motion
    // stays continuous. Otherwise the spring starts at the corrected camera, with the stored
    // horizontal distance from camera to target as its natural distance.
    if (!bFar && (!(avoidance.m_ui8Bits & CKCameraAvoidance::kSpringActive) || bRestrained))
        RestartAvoidanceSpring(avoidance, a_Position, m_Position.DistanceXZ(&m_Target));
    AimAvoidanceSpring(avoidance, profile, raised, a_Position, correction, masks.m_aui32Final);
}

CKCameraBase::SAvoidanceMasks CKCameraBase::BaseAvoidanceMasks(const CKSrvCamera& a_Service) {
    // The two values differ in one bit each way: the override excludes 0x200 instead of 0x100, and
    // 0x88 is excluded in both cases.
    const uint32_t ui32FinalExclude = a_Service.IsOverrideActive() ? 0x288u : 0x188u;
    return SAvoidanceMasks{{1u, 0x80u}, {1u, ui32FinalExclude}, {8u, 0x80u}};
}

const CKCameraCollisionProfile& CKCameraBase::SelectedProfile(const CKSrvCamera& a_Service) const {
    const uint8_t ui8Index = m_ui8CollisionProfile < kCollisionProfileCount ? m_ui8CollisionProfile : 0;
    return a_Service.m_aCollisionProfiles[ui8Index];
}

// Works from coarse to fine: the whole position, then the height, then the push. After a full
// return to the reference the offset is zero, so only the outward part of the push can still move
// the camera.
void CKCameraBase::ApplyReferenceAndPush(CKSrvCamera& a_Service, float a_fMaxBackward, CVector3& a_Position) {
    const CVector3& reference = a_Service.m_ReferencePosition;
    if ((a_Service.m_ui32Flags & CKSrvCamera::kGroundValid) &&
        a_Service.m_aGroundContacts[0].m_i32State == CKGroundContact::STATE_CLIMB)
        a_Position = reference;
    if (a_Service.m_Avoidance.m_ui8Bits & CKCameraAvoidance::kHoldHeight) a_Position.y = reference.y;
    if (!(a_Service.m_ui32Flags & CKSrvCamera::kPushReceived)) return;

    CVector3 direction = a_Service.m_ContactPush;
    // The normalisation returns the former length, which is needed below to know how far the push
    // reaches.
    const float fLength = Vector3Normalize(&direction);
    CVector3 offset;
    Vector3Subtract(&offset, &a_Position, &reference);
    // Negative when the camera moved against the push. With -3 along it and a limit of 1, 1 is
    // added back and -2 remains; with no limit all 3 are added and nothing remains.
    const float fAlong = Vector3Dot(&offset, &direction);
    // Only the part of the offset that goes against the push is taken away.
    if (fAlong < 0.0f) Vector3AddScaledInPlace(&offset, &direction, -std::max(fAlong, -a_fMaxBackward));
    Vector3Add(&a_Position, &reference, &offset);
    // Half the contact size is taken off the push before it moves the camera: a push of 1.5 with a
    // size of 2 moves it out by 0.5, and a push of 1 or less does not.
    const float fOut = fLength - 0.5f * AvoidanceContactSize(a_Service);
    if (fOut > 0.0f) Vector3AddScaledInPlace(&a_Position, &direction, fOut);
}

// Works in one dimension, on the horizontal distance between the spring's point and its target,
// then moves the point along the line joining them. The target must have been set by
// AimAvoidanceSpring.
bool CKCameraBase::StepAvoidanceSpring(CKCameraAvoidance& a_Avoidance, float a_fStiffness, float a_fDt,
                                       float a_fMaxSpeed, CVector3& a_Position) {
    CKCameraAvoidance& s = a_Avoidance;
    const float vx = s.m_fSpringTargetX - s.m_fSpringCurrentX, vz = s.m_fSpringTargetZ - s.m_fSpringCurrentZ;
    const float fLength = std::sqrt(vx * vx + vz * vz);
    // A point already on its target has no direction; zero components avoid the division and leave
    // the point in place.
    const float ux = fLength > 0.0f ? vx / fLength : 0.0f, uz = fLength > 0.0f ? vz / fLength : 0.0f;
    s.m_fCurrentDistance = fLength;
    // Critical damping for a unit mass, which returns without oscillating: a stiffness of 9 gives
    // 6.
    const float fDamping = 2.0f * std::sqrt(std::max(a_fStiffness, 0.0f));
    const float fError = s.m_fRestDistance - s.m_fCurrentDistance;
    // Stays true unless the spring is exactly at its rest distance with no speed. A spring at rest
    // therefore reports no snap, and AvoidWalls goes on to its sweep.
    bool bMoves = true;
    float fAcceleration = 0.0f;
    if (fError != 0.0f)
        fAcceleration = fError * a_fStiffness - fDamping * s.m_fSpeed;
    else if (s.m_fSpeed != 0.0f)
        fAcceleration = -fDamping * s.m_fSpeed;
    else
        bMoves = false;
    bool bSnapped = false;
    if (bMoves) {
        // The speed is updated first and the distance uses the new speed. With stiffness 4, rest
        // distance 0, length 1, no speed and a step of 0.1, the acceleration is -4, the speed -0.4
        // and the distance 0.96.
        const float fSpeed = std::clamp(fAcceleration * a_fDt + s.m_fSpeed, -a_fMaxSpeed, a_fMaxSpeed);
        const float fDistance = std::clamp(fSpeed * a_fDt + s.m_fCurrentDistance, 0.0f, kAvoidanceMaxSpring);
        s.m_fCurrentDistance = fDistance;
        s.m_fSpeed = fSpeed;
        // Moves the point by the change in length along the old direction, 0.04 toward the target
        // in the example above; a growing distance moves it away.
        s.m_fSpringCurrentX += ux * (fLength - fDistance);
        s.m_fSpringCurrentZ += uz * (fLength - fDistance);
        const float dx = s.m_fSpringCurrentX - s.m_fSpringTargetX, dz = s.m_fSpringCurrentZ - s.m_fSpringTargetZ;
        if (std::fabs(dx) <= kAvoidanceSnapAxis && std::fabs(dz) <= kAvoidanceSnapAxis &&
            dx * dx + dz * dz <= kAvoidanceSnapSquared) {
            // Only the point snaps; the speed keeps the value of this step.
            s.m_fSpringCurrentX = s.m_fSpringTargetX;
            s.m_fSpringCurrentZ = s.m_fSpringTargetZ;
            bSnapped = true;
        }
    }
    // Written even when the spring did not move, because the spring's point replaces the caller's
    // x and z. The height is left alone.
    a_Position.x = s.m_fSpringCurrentX;
    a_Position.z = s.m_fSpringCurrentZ;
    return bSnapped;
}

int CKCameraBase::SweepProfile(const CKCameraCollisionProfile& a_Profile, const CVector3& a_From, const CVector3& a_To,
                               const uint32_t* a_pMasks, CVector3* a_pCorrection, CVector3* a_pFirstStop) {
    *a_pCorrection = CVector3{0.0f, 0.0f, 0.0f};
    // Both corrections are cleared before any return, so a caller may read them whatever the
    // answer is.
    if (a_pFirstStop) *a_pFirstStop = CVector3{0.0f, 0.0f, 0.0f};
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    if (!pCollision) return 0;
    const CKRaySegment segment = AvoidanceSegment(a_From, a_To);
    CKMoveResult result{};
    CKMoveResult first{};
    const int iResult = pCollision->MoveCylinder(&segment, a_Profile.m_fRadius, a_Profile.m_fCylinderHeight, &result,
                                                 a_pFirstStop ? &first : nullptr, a_pMasks, 1);
    // On 0 the outputs keep their zeros. The first stop is requested and copied only for callers
    // that passed a place for it.
    if (iResult != 0) {
        *a_pCorrection = result.m_Correction;
        if (a_pFirstStop) *a_pFirstStop = first.m_Correction;
    }
    return iResult;
}

void CKCameraBase::SweepFromReference(CKSrvCamera& a_Service, const CKCameraCollisionProfile& a_Profile,
                                      const uint32_t* a_pMasks, CVector3& a_Position) {
    CKCameraAvoidance& avoidance = a_Service.m_Avoidance;
    CVector3 correction;
    const int iResult =
        SweepProfile(a_Profile, a_Service.m_ReferencePosition, a_Position, a_pMasks, &correction, nullptr);
    if (iResult == 0) {
        avoidance.m_ui8Bits &= static_cast<uint8_t>(~CKCameraAvoidance::kCylinderContact);
    } else {
        // Answer 1 gives up the horizontal move and keeps the new height; higher answers apply the
        // correction on all axes.
        if (iResult == 1) {
            a_Position.x = a_Service.m_ReferencePosition.x;
            a_Position.z = a_Service.m_ReferencePosition.z;
        } else {
            Vector3AddInPlace(&a_Position, &correction);
        }
        avoidance.m_ui8Bits |= CKCameraAvoidance::kCylinderContact;
    }
    // The held height lasts only until this sweep; KeepNearPlaneOutOfWalls has to set the bit
    // again if a wall still requires it.
    avoidance.m_ui8Bits &= static_cast<uint8_t>(~CKCameraAvoidance::kHoldHeight);
}

void CKCameraBase::KeepNearPlaneOutOfWalls(CKSrvCamera& a_Service, const CVector3& a_Raised, const CVector3& a_Followed,
                                           const uint32_t* a_pMasks, CVector3& a_Position) const {
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    if (!pCollision) return;
    float fHalfWidth, fHalfHeight;
    // The half height is taken at distance 1 and serves as the height of the view's top edge above
    // the camera.
    GetViewHalfExtents(1.0f, &fHalfWidth, &fHalfHeight);
    const CVector3 followedTop = AvoidanceRaised(a_Raised, fHalfHeight);
    const CVector3 cameraTop = AvoidanceRaised(a_Position, fHalfHeight);
    const CKRaySegment outward = AvoidanceSegment(followedTop, cameraTop);
    CKWallHit hit{};
    // With no wall on the way out the camera stays as it is, and the ray back is not cast.
    if (!pCollision->RayCastWalls(&outward, 0.0f, &hit, 0, a_pMasks, 1)) return;
    CKCameraAvoidance& avoidance = a_Service.m_Avoidance;
    const CVector3 first =
        AvoidanceNearPlaneCandidate(avoidance, outward, hit, a_Raised, a_Raised, a_Followed, fHalfHeight, a_Position);
    // Starts as the camera itself. If the ray back meets nothing, it cannot be lower than the
    // first candidate, so the first one is used.
    CVector3 second = a_Position;
    // The same line cast backward meets the walls from the camera's side, so it can find another
    // foot than the outward ray.
    const CKRaySegment inward = AvoidanceSegment(cameraTop, followedTop);
    hit = CKWallHit{};
    if (pCollision->RayCastWalls(&inward, 0.0f, &hit, 0, a_pMasks, 1))
        second = AvoidanceNearPlaneCandidate(avoidance, inward, hit, a_Raised, followedTop, a_Followed, fHalfHeight,
                                             a_Position);
    a_Position = second.y < first.y ? second : first;
}

// Sets the starting point and the natural distance but no target: AimAvoidanceSpring must follow
// before the next step. The zero distance is recomputed by StepAvoidanceSpring.
void CKCameraBase::RestartAvoidanceSpring(CKCameraAvoidance& a_Avoidance, const CVector3& a_Position,
                                          float a_fNaturalDistance) {
    a_Avoidance.m_fSpringCurrentX = a_Position.x;
    a_Avoidance.m_fSpringCurrentZ = a_Position.z;
    a_Avoidance.m_fNaturalDistance = a_fNaturalDistance;
    a_Avoidance.m_fSpeed = 0.0f;
    a_Avoidance.m_fCurrentDistance = 0.0f;
}

void CKCameraBase::AimAvoidanceSpring(CKCameraAvoidance& a_Avoidance, const CKCameraCollisionProfile& a_Profile,
                                      const CVector3& a_Raised, const CVector3& a_Position,
                                      const CVector3& a_Correction, const uint32_t* a_pMasks) {
    // A first target, the corrected camera. It gives the direction for the sweep below and remains
    // the target if that sweep answers 1.
    a_Avoidance.m_fSpringTargetX = a_Position.x + a_Correction.x;
    a_Avoidance.m_fSpringTargetZ = a_Position.z + a_Correction.z;
    CVector3 direction{a_Avoidance.m_fSpringTargetX - a_Raised.x, 0.0f, a_Avoidance.m_fSpringTargetZ - a_Raised.z};
    Vector3Normalize(&direction);
    CVector3 natural;
    Vector3AddScaled(&natural, &a_Raised, &direction, a_Avoidance.m_fNaturalDistance);
    // The sweep ends at the camera's own height, so the natural distance is only measured
    // horizontally.
    natural.y = a_Position.y;
    CVector3 correction, firstStop;
    // With the raised point at x 0, the direction along x and a natural distance of 6, a free
    // sweep puts the target at 6; a first-stop correction of -2 puts it at 4.
    const int iResult = SweepProfile(a_Profile, a_Raised, natural, a_pMasks, &correction, &firstStop);
    if (iResult == 0) {
        a_Avoidance.m_fSpringTargetX = natural.x;
        a_Avoidance.m_fSpringTargetZ = natural.z;
    } else if (iResult >= 2) {
        a_Avoidance.m_fSpringTargetX = natural.x + firstStop.x;
        a_Avoidance.m_fSpringTargetZ = natural.z + firstStop.z;
    }
    a_Avoidance.m_ui8Bits |= CKCameraAvoidance::kSpringActive;
}

// ---------------------------------------------------------------- grounds

void CKCameraBase::AvoidGround(CVector3 a_Target, CVector3& a_Position) {
    if (!(m_ui32Flags & kFlagGroundCollision)) return;
    CKSrvCamera* pService = GetService();
    if (!pService) return;
    float fHalfWidth, fHalfHeight;
    GetViewHalfExtents(1.0f, &fHalfWidth, &fHalfHeight);
    // The base clearance is 0, so a camera that does not override it still keeps the minimum
    // margin.
    const float fMargin = std::max(GetClearance(), kAvoidanceMinMargin);
    FindGroundUnder(*pService, a_Position, fHalfHeight);
    const CKGroundContact& contact = pService->m_aGroundContacts[0];
    if (!contact.HasGround() || !contact.m_pGround) {
        AvoidWithoutGround(*pService, AvoidanceRaised(pService->m_FollowedPoint, kAvoidanceFollowedLift), fMargin,
                           a_Position);
        return;
    }
    pService->SetCorrected(true);
    // Ceilings are handled before the contact state is looked at, because the ground branches
    // below would raise the camera onto the surface.
    if (contact.m_pGround->GetGroundFlags() & kGroundCeiling) {
        StayUnderCeiling(*pService, a_Target, fHalfHeight, a_Position);
        return;
    }
    if (contact.m_i32State != CKGroundContact::STATE_CLIMB) {
        // A held height keeps the camera close to the ground it stands on.
        const bool bHeld = (pService->m_Avoidance.m_ui8Bits & CKCameraAvoidance::kHoldHeight) != 0;
        RiseAboveGround(*pService, bHeld ? kAvoidanceMinMargin : fMargin, a_Position);
        return;
    }
    AvoidGroundInside(*pService, a_Target, fHalfHeight, fMargin, a_Position);
}

void CKCameraBase::FindGroundUnder(CKSrvCamera& a_Service, const CVector3& a_Position, float a_fHalfHeight) const {
    CKCollisionFilter& filter = a_Service.m_aGroundFilters[0];
    CVector3 point = a_Position;
    // Negative when the camera goes down from its stored position.
    const float fDrop = a_Position.y - m_Position.y;
    if (fDrop >= -kAvoidanceStillDrop) {
        filter.m_fSnapTolerance = 0.0f;
        // From a stored height of 5 to a new one of 5.3 with a half height of 0.7, the query
        // starts at 5 and climbs 1.0, up to the view's top edge at 6.
        filter.m_fClimbTolerance = fDrop + a_fHalfHeight;
        point.y = m_Position.y;
    } else {
        // Going down from 5 to 4.8 with a half height of 0.7, the query starts at 4.8 and climbs
        // 0.9, so it still reaches 5.7, the top edge at the old height. The snap is 0.5, and
        // becomes 0 once the drop reaches the half height.
        filter.m_fClimbTolerance = a_fHalfHeight - fDrop;
        filter.m_fSnapTolerance = std::max(fDrop + a_fHalfHeight, 0.0f);
    }
    srv_collision::FindGround(&filter, &a_Service.m_aGroundContacts[0], &point, 1);
}

void CKCameraBase::StayUnderCeiling(CKSrvCamera& a_Service, const CVector3& a_Target, float a_fHalfHeight,
                                    CVector3& a_Position) {
    const CKGroundContact& contact = a_Service.m_aGroundContacts[0];
    // The camera is left where it is only when the contact is on or above the surface and the
    // height between target and camera is within the contact's distance.
    if (contact.m_i32State != CKGroundContact::STATE_ON_OR_ABOVE ||
        std::fabs(a_Target.y - a_Position.y) > contact.m_fDistance) {
        CVector3 point;
        contact.GetWorldPoint(&point);
        // A ceiling at 4 with a half height of 0.7 puts the camera at 3.29.
        a_Position.y = point.y - a_fHalfHeight - kAvoidanceMinMargin;
        a_Service.m_ui32Flags |= CKSrvCamera::kHeightKept;
    } else {
        a_Service.m_ui32Flags &= ~CKSrvCamera::kHeightKept;
    }
    // Cleared in both cases, so that ApplyReferenceAndPush does not take a ceiling contact for a
    // ground to climb out of.
    a_Service.m_ui32Flags &= ~CKSrvCamera::kGroundValid;
}

bool CKCameraBase::RiseAboveGround(CKSrvCamera& a_Service, float a_fMargin, CVector3& a_Position) {
    const CKGroundContact& contact = a_Service.m_aGroundContacts[0];
    CVector3 point;
    contact.GetWorldPoint(&point);
    float fHeight = point.y + a_fMargin;
    float fMinimum;
    // The margin is added to the minimum as well. With ground at 2, a minimum of 3 and a margin of
    // 0.5 the limit is 3.5: a camera at 3.2 is raised to it and one at 4 is left alone.
    if (GetGroundMinimumHeight(contact.m_pGround, &fMinimum)) fHeight = std::max(fHeight, fMinimum + a_fMargin);
    if (fHeight < a_Position.y) {
        a_Service.m_ui32Flags &= ~(CKSrvCamera::kHeightKept | CKSrvCamera::kGroundValid);
        return false;
    }
    a_Position.y = fHeight;
    a_Service.m_ui32Flags |= CKSrvCamera::kHeightKept | CKSrvCamera::kGroundValid;
    return true;
}

// Each test that fails to show a usable place under the ceiling falls back to the top of the
// ground; only the path through all of them puts the camera below.
void CKCameraBase::AvoidGroundInside(CKSrvCamera& a_Service, const CVector3& a_Target, float a_fHalfHeight,
                                     float a_fMargin, CVector3& a_Position) {
    const CKGroundContact& contact = a_Service.m_aGroundContacts[0];
    const auto placeOnGround = [&]() {
        PlaceOnGround(contact, a_fMargin, a_Position);
        a_Service.m_ui32Flags |= CKSrvCamera::kHeightKept | CKSrvCamera::kGroundValid;
    };
    CVector3 point;
    contact.GetWorldPoint(&point);
    // Without a valid plane, a ground point no higher than the target settles it: the camera goes
    // on top and no ceiling is searched.
    if (!(a_Service.m_ui32Flags & CKSrvCamera::kPlaneValid) && point.y <= a_Target.y) {
        placeOnGround();
        return;
    }
    // A ceiling just under the ground: the camera may be under it rather than over it.
    const float fBelow = a_fHalfHeight + kAvoidanceMinMargin;
    // A dynamic ground with a matrix may be tilted, so the search below it follows its own up axis
    // instead of the world's.
    CVector3 up{0.0f, 1.0f, 0.0f};
    if (contact.m_pGround->IsDynamicGround() && contact.m_pGround->GetMovingMatrix())
        up = contact.m_pGround->GetMovingMatrix()->m_Up;
    CVector3 query;
    Vector3AddScaled(&query, &point, &up, -fBelow);
    // A copy, so the tolerances of this search do not replace those FindGroundUnder left in the
    // service.
    CKCollisionFilter filter = a_Service.m_aGroundFilters[0];
    filter.m_fSnapTolerance = 0.1f * a_fHalfHeight;
    filter.m_fClimbTolerance = a_fHalfHeight;
    CKGroundContact ceiling;
    srv_collision::FindGround(&filter, &ceiling, &query, 1);
    if (!ceiling.HasGround() || !ceiling.m_pGround || !(ceiling.m_pGround->GetGroundFlags() & kGroundCeiling)) {
        placeOnGround();
        return;
    }
    CVector3 ceilingPoint;
    ceiling.GetWorldPoint(&ceilingPoint);
    // Under a ceiling at 3 with a half height of 0.7 the camera would be at 2.29; with the target
    // at 2.5 it would look up from below, so it goes on the ground instead.
    if (ceiling.m_i32State == CKGroundContact::STATE_ON_OR_ABOVE && ceilingPoint.y - fBelow < a_Target.y) {
        placeOnGround();
        return;
    }
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    // A ground between target and camera hides the place below, which sends the camera on top.
    // Without a collision service this test is passed over.
    const CKRaySegment ray = AvoidanceSegment(a_Target, a_Position);
    CCollisionHit hit;
    hit.Reset();
    const uint32_t aui32Masks[2] = {1u, 0x80u};
    if (pCollision && pCollision->RayCast(&ray, &hit, CKSrvCollision::kListGrounds, 0, aui32Masks)) {
        placeOnGround();
        return;
    }
    // The local contact reference names this same slot, so the ceiling may only replace it once
    // the ground contact is no longer needed; placeOnGround would otherwise use the ceiling.
    a_Service.m_aGroundContacts[0] = ceiling;
    // Takes x and z from the ceiling point too, then lowers only the height.
    a_Position = ceilingPoint;
    a_Position.y -= fBelow;
    a_Service.m_ui32Flags &= ~CKSrvCamera::kGroundValid;
    a_Service.m_ui32Flags |= CKSrvCamera::kHeightKept;
}

void CKCameraBase::AvoidWithoutGround(CKSrvCamera& a_Service, const CVector3& a_Start, float a_fMargin,
                                      CVector3& a_Position) const {
    if (CKSrvCollision* pCollision = CKSrvCollision::Get()) {
        const uint32_t aui32Masks[2] = {1u, 0x80u};
        const CKRaySegment fromFollowed = AvoidanceSegment(a_Start, a_Position);
        const CKRaySegment fromStored = AvoidanceSegment(m_Position, a_Position);
        // Out of a ground met on the way from the followed point, else out of a wall or a
        // ground met since the stored position.
        CCollisionHit hit;
        hit.Reset();
        CKWallHit wallHit{};
        CVector3 point;
        if (pCollision->RayCast(&fromFollowed, &hit, CKSrvCollision::kListGrounds, 0, aui32Masks)) {
            // The hit's distance is used as a fraction of the segment, in the same way as a wall
            // hit's m_fT.
            point = fromFollowed.m_Origin + fromFollowed.m_Delta * hit.m_fDistance;
            const CVector3 normal = HitNormal(hit);
            Vector3AddScaled(&a_Position, &point, &normal, a_fMargin);
        } else if (pCollision->RayCastWalls(&fromStored, 0.0f, &wallHit, 0, aui32Masks, 1)) {
            // Walls use a fixed back-off instead of the caller's margin, which is meant for
            // grounds.
            point = fromStored.m_Origin + fromStored.m_Delta * wallHit.m_fT;
            Vector3AddScaled(&a_Position, &point, &wallHit.m_Normal, kAvoidanceWallBackOff);
        } else {
            // The record was already passed to the first cast, so it is cleared before being used
            // again.
            hit.Reset();
            if (pCollision->RayCast(&fromStored, &hit, CKSrvCollision::kListGrounds, 0, aui32Masks)) {
                point = fromStored.m_Origin + fromStored.m_Delta * hit.m_fDistance;
                const CVector3 normal = HitNormal(hit);
                Vector3AddScaled(&a_Position, &point, &normal, a_fMargin);
            }
        }
    }
    // Set whether or not a ray met something, and also without a collision service.
    a_Service.m_ui32Flags |= CKSrvCamera::kHeightKept | CKSrvCamera::kGroundValid;
    a_Service.SetCorrected(!(m_ui32Flags & kFlagWallCollision));
}

// On a moving ground the whole position goes to the contact point plus the margin along the
// ground's up axis; on a fixed one only the height changes. The minimum height is applied last, so
// it holds in both cases.
void CKCameraBase::PlaceOnGround(const CKGroundContact& a_Contact, float a_fMargin, CVector3& a_Position) {
    CVector3 point;
    a_Contact.GetWorldPoint(&point);
    const CMatrix* pMoving = a_Contact.m_pGround->IsDynamicGround() ? a_Contact.m_pGround->GetMovingMatrix() : nullptr;
    if (pMoving)
        Vector3AddScaled(&a_Position, &point, &pMoving->m_Up, a_fMargin);
    else
        a_Position.y = point.y + a_fMargin;
    float fMinimum;
    if (GetGroundMinimumHeight(a_Contact.m_pGround, &fMinimum))
        a_Position.y = std::max(a_Position.y, fMinimum + a_fMargin);
}

bool CKCameraBase::GetGroundMinimumHeight(const CKGroundObject* a_pGround, float* a_pfHeight) {
    // A ground with a surface height keeps it in its further value.
    const auto* pGround = dynamic_cast<const CGround*>(a_pGround);
    // On false the caller's value is not written, so it must be read only after a true answer.
    if (!pGround || !(pGround->GetGroundFlags() & kGroundHasSurfaceHeight)) return false;
    *a_pfHeight = pGround->m_fFurtherValue;
    return true;
}

CVector3 CKCameraBase::HitNormal(const CCollisionHit& a_Hit) {
    CVector3 normal{0.0f, 0.0f, 0.0f};
    const CCollisionObject* pObject = a_Hit.m_pObject;
    // A missing object, an index outside the triangles or an absent triangle list yields the zero
    // normal; AvoidWithoutGround then puts the camera on the hit point itself, with no margin.
    if (!pObject || a_Hit.m_i32Index < 0 || a_Hit.m_i32Index >= pObject->m_ui16TriangleCount || !pObject->m_pTriangles)
        return normal;
    const CCollisionTriangle& triangle = pObject->m_pTriangles[a_Hit.m_i32Index];
    const CVector3* pVertices = pObject->GetVertices();
    CGround::TriangleNormal(&pVertices[triangle.m_aui16Vertex[0]], &pVertices[triangle.m_aui16Vertex[1]],
                            &pVertices[triangle.m_aui16Vertex[2]], &normal);
    // A moving object's triangles are in its own frame.
    if (const CMatrix* pMatrix = pObject->GetMatrix()) {
        // Transformed in place as a direction, then normalised again because a matrix with scale
        // would change its length, and with it the margin the callers apply.
        pMatrix->TransformVectors(&normal, &normal, 1);
        Vector3Normalize(&normal);
    }
    return normal;
}
