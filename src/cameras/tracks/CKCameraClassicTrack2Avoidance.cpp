// The classic track's wall and ground avoidance, and where it may stand when it becomes
// current. Its avoidance differs from the base's in its filters, its limits (the presets
// set how far the camera may be), a spring held to the correction speed, a second sweep
// against the camera-only walls and a snap onto the grounds between it and the heroes.
#include <cmath>

#include "cameras/service/CKSrvCamera.h"
#include "cameras/tracks/CKCameraClassicTrack2.h"
#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "graphics/scene/CSGMovable.h"

namespace {
// These bits last from frame to frame in the service's avoidance record. AvoidWalls clears them
// together when wall collision is off, so no old spring, held height or contact comes back once it
// is on again.
constexpr uint8_t kAvoidBits =
    CKCameraAvoidance::kHoldHeight | CKCameraAvoidance::kSpringActive | CKCameraAvoidance::kCylinderContact;
// A ground with this flag is a surface to stay under: AvoidGround puts the camera below it instead
// of on top.
constexpr uint8_t kGroundCeiling = 0x08;

// The delta is the full displacement, not a unit vector, so callers multiply it directly by the
// fraction a cast returns: from x = 0 to x = 10, a hit at 0.25 is at x = 2.5.
CKRaySegment AvoidSegment(const CVector3& a_From, const CVector3& a_To) {
    CKRaySegment segment;
    segment.m_Origin = a_From;
    Vector3Subtract(&segment.m_Delta, &a_To, &a_From);
    return segment;
}

// Moves the profile's cylinder; no collision service is free space.
int AvoidSweep(const CVector3& a_From, const CVector3& a_To, const CKCameraCollisionProfile& a_Profile,
               const uint32_t* a_pMasks, CKMoveResult* a_pResult, CKMoveResult* a_pSecond) {
    *a_pResult = {};
    // Both results are reset before the service is looked up, so a caller that reads them after a
    // 0 answer never sees an earlier sweep's values.
    if (a_pSecond) *a_pSecond = {};
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    if (!pCollision) return 0;
    const CKRaySegment segment = AvoidSegment(a_From, a_To);
    // Callers read the answer so: 0 is a free path, 1 is a contact whose correction they do not
    // use, and 2 or 3 come with a correction to add to the end point.
    return pCollision->MoveCylinder(&segment, a_Profile.m_fRadius, a_Profile.m_fCylinderHeight, a_pResult, a_pSecond,
                                    a_pMasks, 1);
}

bool AvoidRay(const CKRaySegment& a_Segment, const uint32_t* a_pMasks, CCollisionHit* a_pHit) {
    a_pHit->Reset();
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    return pCollision && pCollision->RayCast(&a_Segment, a_pHit, CKSrvCollision::kListGrounds, 0, a_pMasks) != 0;
}

// Unlike AvoidRay this does not reset the hit first, so a_pHit may be read only after a true
// answer.
bool AvoidWallRay(const CKRaySegment& a_Segment, const uint32_t* a_pMasks, CKWallHit* a_pHit) {
    CKSrvCollision* pCollision = CKSrvCollision::Get();
    return pCollision && pCollision->RayCastWalls(&a_Segment, 0.0f, a_pHit, 0, a_pMasks, 1);
}

// The world normal of the triangle a ray hit.
CVector3 AvoidHitNormal(const CCollisionHit& a_Hit) {
    // Straight up stands in when the hit names no object or its index is outside the triangle
    // list; callers can then still push the camera off by a margin.
    CVector3 normal{0.0f, 1.0f, 0.0f};
    const CCollisionObject* pObject = a_Hit.m_pObject;
    if (!pObject || a_Hit.m_i32Index < 0 || a_Hit.m_i32Index >= pObject->m_ui16TriangleCount) return normal;
    const uint16_t* pIndex = pObject->m_pTriangles[a_Hit.m_i32Index].m_aui16Vertex;
    const CVector3* pVertices = pObject->GetVertices();
    CGround::TriangleNormal(&pVertices[pIndex[0]], &pVertices[pIndex[1]], &pVertices[pIndex[2]], &normal);
    // The vertices are in the object's own space, so the normal is turned by its matrix, then made
    // unit again in case the matrix scales.
    if (const CMatrix* pMatrix = pObject->GetMatrix()) {
        pMatrix->TransformVectors(&normal, &normal, 1);
        Vector3Normalize(&normal);
    }
    return normal;
}

const CGround* AvoidHitGround(const CCollisionHit& a_Hit) {
    // The kind test must come before the cast, since a hit may be on a collision object that is
    // not a CGround; callers get null for those.
    return a_Hit.m_pObject && a_Hit.m_pObject->IsKindOf(CGround::kClassId) ? static_cast<const CGround*>(a_Hit.m_pObject)
                                                                            : nullptr;
}

// Where the near plane may stand short of a wall the view ray met: at the wall's base
// (just above it), along the line from a_Origin through that point, as far out
// horizontally as the camera is.
CVector3 AvoidNearPlaneCandidate(const CKRaySegment& a_Ray, const CKWallHit& a_Hit, const CVector3& a_Origin,
                                 const CVector3& a_Position, float a_fHalfHeight) {
    CVector3 hit = a_Ray.m_Origin + a_Ray.m_Delta * a_Hit.m_fT;
    // Taking away the room below drops the hit to the wall's foot: a hit at height 3 with 1.2
    // below it gives 1.82.
    hit.y = hit.y - a_Hit.m_fRoomBelow + 0.02f;
    CVector3 direction;
    Vector3Subtract(&direction, &hit, &a_Origin);
    Vector3Normalize(&direction);
    CVector3 candidate = a_Position;
    const float fFlat = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (fFlat > 0.0f) {
        // The direction is unit in three dimensions, so dividing by its flat length makes the
        // horizontal travel match the camera's. With (0.8, -0.6, 0) and a camera 4 away, the step
        // is 4 / 0.8 = 5, which ends 4 out and 3 down.
        Vector3AddScaled(&candidate, &a_Origin, &direction, DistanceXZ(a_Position, a_Origin) / fFlat);
        // The rays run half a view height above the camera, so at this lowest height the top edge
        // of the view is level with the wall's foot.
        candidate.y = std::fmax(candidate.y, hit.y - a_fHalfHeight);
    } else {
        candidate.y = hit.y - a_fHalfHeight;
    }
    // The candidate may only lower the camera. AvoidWalls counts on this when it keeps the lower
    // of two candidates.
    candidate.y = std::fmin(candidate.y, a_Position.y);
    return candidate;
}
}  // namespace

// Works on a_Position in place, and the order matters: push, spring, sweep from the reference
// position, near plane, sweep out from the heroes, then the snap onto a ground. The last sweep
// sets up the spring that the next call moves, through the service's avoidance record.
void CKCameraClassicTrack2::AvoidWalls(float a_fDt, const CVector3& a_Followed, CVector3& a_Position) {
    CKSrvCamera* pService = GetService();
    if (!pService) return;
    CKCameraAvoidance& avoid = pService->m_Avoidance;
    uint32_t& ui32Service = pService->m_ui32Flags;
    if (!(m_ui32Flags & kFlagWallCollision)) {
        ui32Service &= ~(CKSrvCamera::kPushReceived | CKSrvCamera::kPushPrevious);
        avoid.m_ui8Bits &= static_cast<uint8_t>(~kAvoidBits);
        return;
    }
    const CKCameraCollisionProfile& profile = pService->GetCollisionProfile(this);
    const bool bOverride = pService->IsOverrideActive();
    // While the override is active, the sweeps start from the point StepFollow's side of the track
    // keeps in m_Followed, not from the argument.
    const CVector3 base = bOverride ? m_Followed : a_Followed;
    const CVector3 raised{base.x, base.y + profile.m_fHeightOffset, base.z};
    const uint32_t ui32Exclude = bOverride ? 0x280u : 0x180u;
    // aF2 and aF3 share their second word and differ in the first, so the same sweep can be
    // repeated against another set of walls.
    const uint32_t aF1[2] = {1u, 0x80u}, aF2[2] = {1u, ui32Exclude}, aF3[2] = {8u, ui32Exclude};
    const CVector3& reference = pService->m_ReferencePosition;
    const bool bRestrained = (m_ui32Flags & kFlagRestraint) != 0;

    if ((ui32Service & CKSrvCamera::kGroundValid) &&
        pService->m_aGroundContacts[0].m_i32State == CKGroundContact::STATE_CLIMB)
        a_Position = reference;
    // The near plane step of an earlier call set this bit. It has to be used here, before the
    // sweep below clears it, or the camera would rise back to its framing height for a frame.
    if (avoid.m_ui8Bits & CKCameraAvoidance::kHoldHeight) a_Position.y = reference.y;

    // A push from the camera's contact volume: the camera gives way along it, and the part
    // of its offset against the push goes back slowly.
    if (ui32Service & CKSrvCamera::kPushReceived) {
        CVector3 direction = pService->m_ContactPush;
        const float fLength = Vector3Normalize(&direction);
        CVector3 offset;
        Vector3Subtract(&offset, &a_Position, &reference);
        const float fAgainst = Vector3Dot(&offset, &direction);
        // At most 2 units per second of the opposing part are taken out. With a time step of 0.02
        // and -0.5 against the push, 0.04 is added and -0.46 remains.
        if (fAgainst < 0.0f) Vector3AddScaledInPlace(&offset, &direction, -std::fmax(fAgainst, -2.0f * a_fDt));
        Vector3Add(&a_Position, &reference, &offset);
        float fSize = 0.0f;
        if (pService->m_pContactVolume && pService->m_pContactVolume->IsKindOf(CKBoundingVolume::kClassId))
            fSize = static_cast<CKBoundingVolume*>(pService->m_pContactVolume)->m_fBoundingRadius;
        // Only the push beyond half the volume's bounding radius moves the camera further: a push
        // of 1.5 from a radius of 2 adds 0.5. Without a bounding volume the size is 0 and the
        // whole length counts.
        const float fBeyond = fLength - 0.5f * fSize;
        if (fBeyond > 0.0f) Vector3AddScaledInPlace(&a_Position, &direction, fBeyond);
    }

    const float fMaxDistance = GetMaxDistance(bOverride);
    // Measured from the position the camera already has, not the one asked for. With a maximum of
    // 10, beyond 12 counts as far: the spring then has no speed limit, the reference sweep is
    // skipped and no new spring is started.
    const bool bFar = DistanceXZ(m_Position, raised) > 1.2f * fMaxDistance;

    // The spring that brings the camera back out once the obstacle is passed.
    bool bSkipFirstSweep = false;
    if ((avoid.m_ui8Bits & CKCameraAvoidance::kSpringActive) && (!bRestrained || bFar)) {
        CVector3 toTarget{avoid.m_fSpringTargetX - avoid.m_fSpringCurrentX, 0.0f,
                          avoid.m_fSpringTargetZ - avoid.m_fSpringCurrentZ};
        const float fLength = Vector3Normalize(&toTarget);
        avoid.m_fCurrentDistance = fLength;
        const float k = profile.m_fStiffness;
        // Twice the root of the stiffness is critical damping for a unit mass, the fastest return
        // without oscillation. The fmax keeps a negative stiffness from giving NaN.
        const float b = 2.0f * std::sqrt(std::fmax(k, 0.0f));
        const float e = avoid.m_fRestDistance - avoid.m_fCurrentDistance;
        float fNewDistance = avoid.m_fCurrentDistance;
        if (e != 0.0f || avoid.m_fSpeed != 0.0f) {
            // A negative speed closes the gap. With stiffness 4, rest distance 0, a gap of 2 and
            // no speed, the acceleration is -8; after 0.02 the speed is -0.16 and the gap 1.9968.
            const float a = e != 0.0f ? e * k - b * avoid.m_fSpeed : -b * avoid.m_fSpeed;
            float fSpeed = a * a_fDt + avoid.m_fSpeed;
            if (!bFar) fSpeed = std::fmin(std::fmax(fSpeed, -m_fMaxCorrectionSpeed), m_fMaxCorrectionSpeed);
            // The gap stops at 0, so a long frame cannot carry the camera past the target.
            fNewDistance = std::fmin(std::fmax(fSpeed * a_fDt + avoid.m_fCurrentDistance, 0.0f), 10000.0f);
            avoid.m_fCurrentDistance = fNewDistance;
            avoid.m_fSpeed = fSpeed;
        }
        // The unit direction times the closed part of the gap moves the current point; height is
        // left out, as the spring works in the horizontal plane only.
        avoid.m_fSpringCurrentX += toTarget.x * (fLength - fNewDistance);
        avoid.m_fSpringCurrentZ += toTarget.z * (fLength - fNewDistance);
        const float dx = avoid.m_fSpringCurrentX - avoid.m_fSpringTargetX;
        const float dz = avoid.m_fSpringCurrentZ - avoid.m_fSpringTargetZ;
        // The distance has to be within 0.2 as well as each axis: 0.15 on both gives 0.045, over
        // 0.04, so the spring goes on. Once inside, the camera takes the target, and skipping the
        // sweep keeps the reference position from pulling it off again this frame.
        if (std::fabs(dx) <= 0.2f && std::fabs(dz) <= 0.2f && dx * dx + dz * dz <= 0.04f) {
            avoid.m_fSpringCurrentX = avoid.m_fSpringTargetX;
            avoid.m_fSpringCurrentZ = avoid.m_fSpringTargetZ;
            bSkipFirstSweep = true;
        }
        a_Position.x = avoid.m_fSpringCurrentX;
        a_Position.z = avoid.m_fSpringCurrentZ;
        ui32Service |= CKSrvCamera::kCorrected;
    }

    CKMoveResult result, second;
    if (!bSkipFirstSweep && !bFar) {
        switch (AvoidSweep(reference, a_Position, profile, aF1, &result, nullptr)) {
            case 0:
                avoid.m_ui8Bits &= static_cast<uint8_t>(~CKCameraAvoidance::kCylinderContact);
                break;
            case 1:
                // Only the horizontal move is given up; the new height stays, so the camera can
                // still rise or sink beside the wall.
                a_Position.x = reference.x;
                a_Position.z = reference.z;
                avoid.m_ui8Bits |= CKCameraAvoidance::kCylinderContact;
                break;
            default:
                Vector3AddInPlace(&a_Position, &result.m_Correction);
                avoid.m_ui8Bits |= CKCameraAvoidance::kCylinderContact;
                break;
        }
        // The hold lasts until a reference sweep has run, then the near plane step below has to
        // ask for it again.
        avoid.m_ui8Bits &= static_cast<uint8_t>(~CKCameraAvoidance::kHoldHeight);
    }

    // Keep the near plane out of the walls between the heroes and the camera.
    if (!bRestrained) {
        float fHalfWidth = 0.0f, fHalfHeight = 0.0f;
        GetViewHalfExtents(1.0f, &fHalfWidth, &fHalfHeight);
        const CVector3 from{raised.x, raised.y + fHalfHeight, raised.z};
        const CVector3 to{a_Position.x, a_Position.y + fHalfHeight, a_Position.z};
        const CKRaySegment out = AvoidSegment(from, to);
        CKWallHit hit;
        if (AvoidWallRay(out, aF3, &hit)) {
            CVector3 outward = AvoidNearPlaneCandidate(out, hit, raised, a_Position, fHalfHeight);
            // A candidate at or below the heroes' base is refused when the wall has a height, and
            // a_Position stands in for it. Otherwise the lowered height is kept for the next call.
            if ((hit.m_ui8Flags & CKWallHit::kFlagHasHeight) && !(outward.y > base.y))
                outward = a_Position;
            else
                avoid.m_ui8Bits |= CKCameraAvoidance::kHoldHeight;
            CVector3 inward = a_Position;
            // The same line is cast the other way to find the wall nearest the camera, which the
            // first ray does not report when several stand between.
            const CKRaySegment back = AvoidSegment(to, from);
            if (AvoidWallRay(back, aF3, &hit)) {
                inward = AvoidNearPlaneCandidate(back, hit, from, a_Position, fHalfHeight);
                if ((hit.m_ui8Flags & CKWallHit::kFlagHasHeight) && !(inward.y > base.y))
                    inward = a_Position;
                else
                    avoid.m_ui8Bits |= CKCameraAvoidance::kHoldHeight;
            }
            // Neither candidate is above a_Position, so the lower one wins and a refused one loses
            // to any that really goes down.
            a_Position = inward.y < outward.y ? inward : outward;
        }
    }

    // From the heroes out: the walls, then the camera-only walls unless the ground under
    // the camera already stands above the wall's foot.
    int iResult = AvoidSweep(raised, a_Position, profile, aF2, &result, &second);
    if (iResult == 0 || iResult == 1) {
        iResult = AvoidSweep(raised, a_Position, profile, aF3, &result, &second);
        const CKGroundContact& contact = pService->m_aGroundContacts[0];
        if ((iResult == 2 || iResult == 3) && !(ui32Service & CKSrvCamera::kHeightKept) && contact.m_pGround &&
            contact.HasGround() && (m_ui32Flags & kFlagGroundCollision)) {
            CVector3 ground;
            contact.GetWorldPoint(&ground);
            // Answer 1 drops the contact as if the way were free. The contact read here is what
            // the last ground search left in the service, so the test needs ground collision to be
            // on.
            if (ground.y < result.m_fBaseHeight) iResult = 1;
        }
    }
    if (iResult == 0 || iResult == 1) {
        avoid.m_ui8Bits &= static_cast<uint8_t>(~CKCameraAvoidance::kSpringActive);
    } else {
        // A running spring keeps its current point and speed; seeding it again every frame would
        // hold it at its starting speed. Under restraint it is seeded anew each time.
        if (!bFar && (!(avoid.m_ui8Bits & CKCameraAvoidance::kSpringActive) || bRestrained)) {
            avoid.m_fSpringCurrentX = a_Position.x;
            avoid.m_fSpringCurrentZ = a_Position.z;
            avoid.m_fNaturalDistance = std::fmin(m_fDistance, fMaxDistance);
            avoid.m_fSpeed = 0.0f;
            avoid.m_fCurrentDistance = 0.0f;
        }
        // This sweep does not move a_Position. The correction becomes the spring's target, and the
        // spring step above carries the camera there in later calls, so it glides instead of
        // jumping.
        avoid.m_fSpringTargetX = a_Position.x + result.m_Correction.x;
        avoid.m_fSpringTargetZ = a_Position.z + result.m_Correction.z;
        // Aim the spring at the natural distance along the same bearing, as far as walls allow.
        CVector3 bearing{avoid.m_fSpringTargetX - raised.x, 0.0f, avoid.m_fSpringTargetZ - raised.z};
        Vector3Normalize(&bearing);
        CVector3 natural;
        // With the heroes at (0, 0), a corrected point at (3, 4) and a natural distance of 10, the
        // unit bearing is (0.6, 0.8) and the spot to try is (6, 8).
        Vector3AddScaled(&natural, &raised, &bearing, avoid.m_fNaturalDistance);
        natural.y = a_Position.y;
        CKMoveResult naturalResult, naturalSecond;
        const int iNatural = AvoidSweep(raised, natural, profile, aF2, &naturalResult, &naturalSecond);
        // A free path gives the full natural distance, a correctable one the corrected spot, and
        // answer 1 leaves the nearer target set above.
        if (iNatural == 0) {
            avoid.m_fSpringTargetX = natural.x;
            avoid.m_fSpringTargetZ = natural.z;
        } else if (iNatural != 1) {
            avoid.m_fSpringTargetX = natural.x + naturalSecond.m_Correction.x;
            avoid.m_fSpringTargetZ = natural.z + naturalSecond.m_Correction.z;
        }
        avoid.m_ui8Bits |= CKCameraAvoidance::kSpringActive;
    }

    // Onto a ground that stands between the heroes and the camera.
    if (!(avoid.m_ui8Bits & CKCameraAvoidance::kSpringActive) && !bRestrained) {
        const CVector3 from{raised.x, 0.5f * (pService->m_RawFollowedPoint.y + raised.y), raised.z};
        const CKRaySegment ray = AvoidSegment(from, a_Position);
        CCollisionHit hit;
        if (AvoidRay(ray, aF2, &hit)) {
            const CVector3 point = ray.m_Origin + ray.m_Delta * hit.m_fDistance;
            const CGround* pGround = AvoidHitGround(hit);
            const CKGroundContact& contact = pService->m_aGroundContacts[0];
            bool bTaken;
            if (pGround && (pGround->GetGroundFlags() & kGroundCeiling)) {
                bool bBelowGround = false;
                if (contact.m_pGround && contact.HasGround()) {
                    CVector3 ground;
                    contact.GetWorldPoint(&ground);
                    bBelowGround = point.y <= ground.y;
                }
                // A ceiling is taken only if it is not the ground the camera already touches and
                // the hit is no higher than that ground or the raw followed point.
                bTaken = static_cast<const CKGroundObject*>(pGround) != contact.m_pGround &&
                         (bBelowGround || point.y <= pService->m_RawFollowedPoint.y);
            } else {
                // With the camera at 4 and the raised heroes at 2, a ground hit at 2.5 is taken
                // and one at 1.5 is left alone.
                bTaken = point.y >= a_Position.y || point.y >= raised.y;
            }
            if (bTaken) {
                a_Position = point;
                // The hold flag makes AvoidGround keep the corrected flag, and disarming the timer
                // stops the idle glide from drawing the camera off this spot.
                ui32Service |= CKSrvCamera::kHeightKept | CKSrvCamera::kHold;
                m_fIdleTimer = kDisarmed;
            }
        }
    }
}

// Searches for a ground around the vertical move, then treats four cases in turn: no ground, a
// ceiling, a ground below the camera, and a camera inside a ground. It leaves the contact and
// flags in the service, where AvoidWalls reads them.
void CKCameraClassicTrack2::AvoidGround(CVector3 a_Target, CVector3& a_Position) {
    CKSrvCamera* pService = GetService();
    if (!pService || !(m_ui32Flags & kFlagGroundCollision)) return;
    uint32_t& ui32Service = pService->m_ui32Flags;
    float fHalfWidth = 0.0f, fHalfHeight = 0.0f;
    GetViewHalfExtents(1.0f, &fHalfWidth, &fHalfHeight);
    const float H = fHalfHeight;
    // The camera stands at least half a view height off a surface, so the near plane does not cut
    // into it, or more if the clearance asks: 0.3 and 0.5 give 0.51.
    const float fMargin = std::fmax(H, m_fClearance + 0.01f);
    const uint32_t aF1[2] = {1u, 0x80u};

    // Search the way the camera moved: up to where it came from when it went down.
    CKCollisionFilter& filter = pService->m_aGroundFilters[0];
    CKGroundContact& contact = pService->m_aGroundContacts[0];
    CVector3 query = a_Position;
    const float d = a_Position.y - m_Position.y;
    if (d >= -0.01f) {
        filter.m_fSnapTolerance = 0.0f;
        // Rising from 5 to 5.4 with H = 0.3, the search starts at 5 and climbs 0.7, up to 5.7, so
        // it covers the whole move and the top half of the view.
        filter.m_fClimbTolerance = d + H;
        query.y = m_Position.y;
    } else {
        // Falling from 5 to 4 with H = 0.3, the climb of 1.3 reaches back to 5.3. The snap is
        // above 0 only for drops shorter than H: a fall of 0.1 leaves 0.2.
        filter.m_fClimbTolerance = H - d;
        filter.m_fSnapTolerance = std::fmax(d + H, 0.0f);
    }
    srv_collision::FindGround(&filter, &contact, &query, 1);

    if (!contact.HasGround()) {
        // No ground under the camera: it went through one, or over a wall's top.
        const CVector3 from{m_Followed.x, m_Followed.y + m_fAimHeight, m_Followed.z};
        CCollisionHit hit;
        CKWallHit wallHit;
        const CKRaySegment fromHeroes = AvoidSegment(from, a_Position);
        const CKRaySegment fromLast = AvoidSegment(m_Position, a_Position);
        // The first ray that hits decides. The line from the heroes goes first, because it brings
        // the camera back to their side of the surface; if nothing is hit the position stays.
        if (AvoidRay(fromHeroes, aF1, &hit)) {
            const CVector3 normal = AvoidHitNormal(hit);
            Vector3AddScaled(&a_Position, &fromHeroes.m_Origin, &fromHeroes.m_Delta, hit.m_fDistance);
            Vector3AddScaledInPlace(&a_Position, &normal, fMargin);
        } else if (AvoidWallRay(fromLast, aF1, &wallHit)) {
            a_Position = fromLast.m_Origin + fromLast.m_Delta * wallHit.m_fT;
            Vector3AddScaledInPlace(&a_Position, &wallHit.m_Normal, 0.1f);
        } else if (AvoidRay(fromLast, aF1, &hit)) {
            const CVector3 normal = AvoidHitNormal(hit);
            a_Position = fromLast.m_Origin + fromLast.m_Delta * hit.m_fDistance;
            Vector3AddScaledInPlace(&a_Position, &normal, fMargin);
        }
        ui32Service |= CKSrvCamera::kHeightKept | CKSrvCamera::kGroundValid;
        if (m_ui32Flags & kFlagWallCollision)
            ui32Service |= CKSrvCamera::kCorrected;
        else if (!(ui32Service & CKSrvCamera::kHold))
            ui32Service &= ~CKSrvCamera::kCorrected;
        return;
    }
    // A hold set by the ground snap in AvoidWalls must outlast this pass, so the corrected flag is
    // dropped only without it.
    if (!(ui32Service & CKSrvCamera::kHold)) ui32Service &= ~CKSrvCamera::kCorrected;

    CVector3 point;
    contact.GetWorldPoint(&point);
    const CKGroundObject* pGround = contact.m_pGround;
    const uint8_t ui8GroundFlags = pGround ? pGround->GetGroundFlags() : 0;
    if (ui8GroundFlags & kGroundCeiling) {
        if (contact.m_i32State != CKGroundContact::STATE_ON_OR_ABOVE ||
            std::fabs(a_Target.y - a_Position.y) > contact.m_fDistance) {
            // Under a ceiling at 6 with H = 0.3 the camera goes to 5.69, which leaves the top edge
            // of its view just below the surface.
            a_Position.y = point.y - H - 0.01f;
            ui32Service |= CKSrvCamera::kHeightKept;
        } else {
            ui32Service &= ~CKSrvCamera::kHeightKept;
        }
        // A ceiling is no footing, so the valid flag goes; AvoidWalls then does not act on a climb
        // state from this contact.
        ui32Service &= ~CKSrvCamera::kGroundValid;
        return;
    }

    if (contact.m_i32State != CKGroundContact::STATE_CLIMB) {
        // If AvoidWalls holds the height under a wall, the full margin would lift the camera back
        // into it, so only 0.01 is kept.
        float y = point.y + ((pService->m_Avoidance.m_ui8Bits & CKCameraAvoidance::kHoldHeight) ? 0.01f : fMargin);
        // Heroes down a slope below the camera: keep them in view over its edge.
        if (a_Target.y < point.y - 0.5f) {
            CVector3 normal, toTarget;
            contact.GetWorldNormal(&normal);
            Vector3Subtract(&toTarget, &a_Target, &point);
            // Half the target's depth below the surface plane is added to the height. On level
            // ground at 10 with the target at 6, the dot product is -4 and the camera rises to 12.
            const float fLifted = point.y - 0.5f * Vector3Dot(&toTarget, &normal);
            if (fLifted > y) {
                y = fLifted;
                m_fIdleTimer = kDisarmed;
            }
        }
        // The camera is already higher than it needs to be, so its position stays and both flags
        // are dropped.
        if (y < a_Position.y) {
            ui32Service &= ~(CKSrvCamera::kHeightKept | CKSrvCamera::kGroundValid);
            return;
        }
        a_Position.y = y;
        ui32Service |= CKSrvCamera::kHeightKept | CKSrvCamera::kGroundValid;
        return;
    }

    // Inside a ground: onto it, unless a ceiling just under it is where the view belongs.
    const CMatrix* pMoving = pGround && pGround->IsDynamicGround() ? pGround->GetMovingMatrix() : nullptr;
    const CVector3 up = pMoving ? pMoving->m_Up : CVector3::YAxis;
    const auto placeOnGround = [&]() {
        // On a moving ground the offset follows that ground's own up axis, so x and z may change
        // too; on a fixed one only the height does.
        if (pMoving)
            Vector3AddScaled(&a_Position, &point, &up, fMargin);
        else
            a_Position.y = point.y + fMargin;
        ui32Service |= CKSrvCamera::kHeightKept | CKSrvCamera::kGroundValid;
    };
    // The search for a ceiling is worth making only if the plane flag is set or the ground is
    // higher than the target.
    if (!(ui32Service & CKSrvCamera::kPlaneValid) && !(point.y > a_Target.y)) return placeOnGround();
    // The filter is copied so the service's own one keeps its tolerances for this contact.
    CKCollisionFilter below = filter;
    below.m_fSnapTolerance = 0.1f * H;
    below.m_fClimbTolerance = H;
    CVector3 under;
    // This is where the camera would hang just below the surface, the same H + 0.01 that is used
    // under any ceiling.
    Vector3AddScaled(&under, &point, &up, -(H + 0.01f));
    CKGroundContact ceiling;
    srv_collision::FindGround(&below, &ceiling, &under, 1);
    if (!ceiling.HasGround() || !ceiling.m_pGround || !(ceiling.m_pGround->GetGroundFlags() & kGroundCeiling))
        return placeOnGround();
    CVector3 ceilingPoint;
    ceiling.GetWorldPoint(&ceilingPoint);
    // Hanging below this ceiling would put the camera lower than the target, so it goes on top
    // instead.
    if (ceiling.m_i32State == CKGroundContact::STATE_ON_OR_ABOVE && ceilingPoint.y - (H + 0.01f) < a_Target.y)
        return placeOnGround();
    CCollisionHit hit;
    // A ground between the target and the camera also rules out the place underneath.
    if (AvoidRay(AvoidSegment(a_Target, a_Position), aF1, &hit)) return placeOnGround();
    // The service's contact has to match the side the camera ends on, since AvoidWalls reads its
    // ground and its state.
    contact = ceiling;
    a_Position = ceilingPoint;
    a_Position.y -= H + 0.01f;
    ui32Service &= ~CKSrvCamera::kGroundValid;
    ui32Service |= CKSrvCamera::kHeightKept;
}

void CKCameraClassicTrack2::CheckPlacement(CVector3& a_Position) {
    CKSrvCamera* pService = GetService();
    if (!pService || !(m_ui32Flags & kFlagWallCollision)) return;
    const CKCameraCollisionProfile& profile = pService->GetCollisionProfile(this);
    const uint32_t aF1[2] = {1u, 0x80u};
    const CVector3& raw = pService->m_RawFollowedPoint;
    const CVector3 start{raw.x, raw.y + profile.m_fHeightOffset, raw.z};
    CKMoveResult result;
    const int iResult = AvoidSweep(start, a_Position, profile, aF1, &result, nullptr);
    // Answers 0 and 1 leave the position as asked; only 2 and 3 bring a correction.
    if (iResult != 2 && iResult != 3) return;
    CVector3 corrected;
    Vector3Add(&corrected, &a_Position, &result.m_Correction);
    CVector3 offset;
    Vector3Subtract(&offset, &corrected, &start);
    const float fNearest = Vector3LengthSquared(&offset);
    const float fClose = 0.75f * m_fDistance;
    // The search runs only when no blend is set and the corrected spot is too near. At a distance
    // of 8 the limit is 6, so a spot 5 away (25 < 36) starts it; with a blend the corrected spot
    // is taken as it is.
    if (!(pService->m_fBlendDuration > 0.0f) && fNearest < fClose * fClose)
        FindClearSpot(a_Position, corrected, start, fNearest);
    else
        a_Position = corrected;
}

void CKCameraClassicTrack2::FindClearSpot(CVector3& a_Position, const CVector3& a_Corrected, const CVector3& a_Start,
                                          float a_fNearest) {
    // The service is used unchecked here, so call this only after a check such as
    // CheckPlacement's.
    CKSrvCamera* pService = GetService();
    const CKCameraCollisionProfile& profile = pService->GetCollisionProfile(this);
    const uint32_t aF1[2] = {1u, 0x80u};
    // Straight behind the followed object first, then around it.
    CVector3 behind{0.0f, 0.0f, 1.0f};
    if (pService->m_pFollowed) {
        const CMatrix* pWorld = pService->m_pFollowed->GetWorldMatrix();
        if (pWorld && (pWorld->m_At.x != 0.0f || pWorld->m_At.z != 0.0f))
            behind = {-pWorld->m_At.x * m_fDistance, 0.0f, -pWorld->m_At.z * m_fDistance};
    }
    const float fHeight = m_Followed.y + m_fHeight;
    float fBest = a_fNearest;
    // Reaches are compared squared, and 0.5625 is 0.75 squared. With a distance of 8 and a nearest
    // of 25, the threshold is the larger of 27.5 and 36, so a blocked spot at least 6 away ends
    // the search.
    const float fThreshold = std::fmax(1.1f * a_fNearest, 0.5625f * m_fDistance * m_fDistance);
    bool bClear = false;
    const auto probe = [&](float a_fDegrees) {
        const float c = std::cos(a_fDegrees * kDegToRad), s = std::sin(a_fDegrees * kDegToRad);
        // Turns the offset about the vertical axis around the start; every spot has the same
        // height, that of the framing.
        const CVector3 spot{a_Start.x + behind.x * c - behind.z * s, fHeight, a_Start.z + behind.x * s + behind.z * c};
        const CKRaySegment segment = AvoidSegment(a_Start, spot);
        CVector3 candidate;
        CKWallHit wallHit;
        CCollisionHit hit;
        CKSrvCollision* pCollision = CKSrvCollision::Get();
        if (pCollision && pCollision->CylinderCastWalls(&segment, profile.m_fRadius, profile.m_fCylinderHeight,
                                                        &wallHit, 0, aF1, 1)) {
            candidate = segment.m_Origin + segment.m_Delta * wallHit.m_fT;
        } else if (AvoidRay(segment, aF1, &hit)) {
            candidate = segment.m_Origin + segment.m_Delta * (hit.m_fDistance + 0.1f);
        } else {
            // A spot with neither wall nor ground in the way wins at once, even over a blocked one
            // found earlier.
            a_Position = spot;
            bClear = true;
            return;
        }
        CVector3 offset;
        Vector3Subtract(&offset, &candidate, &a_Start);
        const float fReach = Vector3LengthSquared(&offset);
        // Blocked spots have to beat the best reach so far, so on a tie the earlier angle stays.
        if (fReach > fBest) {
            a_Position = candidate;
            fBest = fReach;
        }
    };
    const auto open = [&]() { return !bClear && fBest < fThreshold; };
    // Angles go 0, 180, 45, -45, 135, 225, then the sides. The tests on a skip a mirrored angle
    // that equals the one just tried, such as 180 - 90.
    for (float a : {0.0f, 45.0f, 90.0f}) {
        if (!open()) break;
        probe(a);
        if (a != 0.0f && open()) probe(-a);
        if (a != 90.0f && open()) probe(180.0f - a);
        if (a != 0.0f && open()) probe(180.0f + a);
    }
    // No probe got further than the plain correction, so that is used; otherwise a probe has
    // already written a_Position.
    if (!bClear && !(fBest > a_fNearest)) a_Position = a_Corrected;
}
