/*
 * Decides whether two volumes touch and writes the contact. FillPairTestTable lays the public
 * tests out by shape type; each test unpacks its volumes into centres, half extents, axes or
 * sweeps and passes them to the geometric helpers, or does the arithmetic itself. Overlap tests
 * give depth, point or normal as far as they know them, while swept tests give a time within the
 * frame. The swept sphere tests turn to an overlap test when the shapes already meet at the start.
 * No state is kept between calls: a test that answers true sets the contact's flags afresh, and
 * one that answers false leaves the contact untouched.
 */
#include "collision/volumes/CollisionPairTests.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "collision/volumes/CKAACylinder.h"
#include "collision/volumes/CKBoundingBox.h"
#include "collision/volumes/CKDynamicAABB.h"
#include "collision/volumes/CKDynamicBoundingSphere.h"
#include "collision/service/CollisionPassRecords.h"
#include "core/math/CMatrix.h"

namespace {

// Serves both as a distance tolerance, when SweptBoxes looks for the touching face, and as a time
// tolerance just before the frame's start.
constexpr float kTouch = 1e-6f;
// Slightly above 1, so that a contact right at the end of the frame is not lost to rounding. A
// reported time can therefore lie a hair outside 0 to 1.
constexpr float kLastTime = 1.000001f;

// Indexing from x relies on CVector3 holding x, y and z as consecutive floats in that order; the
// per-axis loops below depend on it.
float& At(CVector3& a_V, int i) { return (&a_V.x)[i]; }
float At(const CVector3& a_V, int i) { return (&a_V.x)[i]; }

const CVector3& Centre(const CKBoundingVolume* a_pVolume) { return *a_pVolume->GetCentre(); }
float Radius(const CKBoundingVolume* a_pVolume) { return a_pVolume->m_fBoundingRadius; }
// The cast is unchecked. Only the shape type, through the table, ensures that the volume really is
// a box, so a wrong table entry would read foreign memory here.
const CVector3& HalfExtents(const CKBoundingVolume* a_pVolume) {
    return static_cast<const CKBoundingBox*>(a_pVolume)->m_HalfExtents;
}
// The rows of the frame's world matrix: the box's axes.
void Axes(const CKBoundingVolume* a_pVolume, CVector3 a_aAxes[3]) {
    // The axes are used as they stand, without normalising, so the tests below take them to be
    // unit length and at right angles.
    const CMatrix* pWorld = a_pVolume->GetWorldMatrix();
    a_aAxes[0] = pWorld->m_Right;
    a_aAxes[1] = pWorld->m_Up;
    a_aAxes[2] = pWorld->m_At;
}
const CVector3 kWorldAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// A swept sphere runs from its start (the stored previous centre while it tracks its
// motion, its frame position otherwise) by its displacement.
struct Sweep {
    CVector3 m_Start;
    CVector3 m_Motion;
};
Sweep SweptSphere(const CKBoundingVolume* a_pVolume) {
    const auto* pSphere = static_cast<const CKDynamicBoundingSphere*>(a_pVolume);
    // While tracking, the displacement is the current centre minus the previous one, so the sweep
    // must begin at the previous centre. With x going from 0 to 3 it covers 0 to 3; starting at
    // the current centre would cover 3 to 6.
    const bool bStored = (a_pVolume->m_ui8Flags & CKBoundingVolume::kFlagTrackMotion) != 0;
    return {bStored ? pSphere->m_PreviousCentre : Centre(a_pVolume), pSphere->m_Displacement};
}
const CVector3& BoxMotion(const CKBoundingVolume* a_pVolume) {
    // Valid only for a volume whose shape type is SHAPE_SWEPT_AABB; a plain box has no
    // displacement to read.
    return static_cast<const CKDynamicAABB*>(a_pVolume)->m_Displacement;
}

// The volumes cannot touch when their centres lie the sum of their bounding radii or
// more apart on a world axis.
bool FarApart(const CKBoundingVolume* a_pFirst, const CKBoundingVolume* a_pSecond) {
    // This shortcut holds only if each bounding radius encloses its whole volume around the
    // centre. A radius set too small would drop real contacts before the exact test runs.
    const float fReach = Radius(a_pFirst) + Radius(a_pSecond);
    const CVector3 d = Centre(a_pSecond) - Centre(a_pFirst);
    return std::fabs(d.x) >= fReach || std::fabs(d.y) >= fReach || std::fabs(d.z) >= fReach;
}

// Two spheres that overlap (or, a_bTouchCounts, just touch).
bool SpheresMeet(const CVector3& a_A, float a_fRadiusA, const CVector3& a_B, float a_fRadiusB, bool a_bTouchCounts,
                 CKCollisionContact* a_pContact) {
    const float fReach = a_fRadiusA + a_fRadiusB;
    const CVector3 d = a_B - a_A;
    // A cheap rejection on each axis before the squared distance is needed. Without a_bTouchCounts
    // a gap equal to the reach is already a miss.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(At(d, i)) > fReach || (!a_bTouchCounts && std::fabs(At(d, i)) >= fReach)) return false;
    const float fDistanceSq = Dot(d, d);
    if (a_bTouchCounts ? fDistanceSq > fReach * fReach : fDistanceSq >= fReach * fReach) return false;
    const float fDistance = std::sqrt(fDistanceSq);
    if (fDistance > 0.0f) {
        // The point lies halfway through the overlap. With radii 2 and 1 and centres 2.5 apart,
        // the depth is 0.5 and the point is 1.75 from the first centre, midway between 1.5 and 2.
        a_pContact->m_fDepth = fReach - fDistance;
        a_pContact->m_Normal = d * (1.0f / fDistance);
        a_pContact->m_Point = a_A + a_pContact->m_Normal * (a_fRadiusA - a_pContact->m_fDepth * 0.5f);
        a_pContact->m_ui32Flags = CKCollisionContact::kDepth | CKCollisionContact::kNormal | CKCollisionContact::kPoint;
    } else {
        // The centres coincide, so no direction can be derived. The depth is the full reach and
        // kNormal stays out of the flags.
        a_pContact->m_fDepth = fReach;
        a_pContact->m_Point = a_A;
        a_pContact->m_ui32Flags = CKCollisionContact::kDepth | CKCollisionContact::kPoint;
    }
    return true;
}

// A sphere against a box centred on the origin of the frame the sphere centre is given
// in; the normal and point come back in that frame.
bool BoxMeetsSphere(const CVector3& a_Half, const CVector3& a_Centre, float a_fRadius, CKCollisionContact* a_pContact,
                    CVector3* a_pNormal, CVector3* a_pPoint) {
    CVector3 closest;
    // Clamping the centre to the box on each axis gives the box point nearest to the sphere; a
    // centre inside the box is its own nearest point, which makes the distance 0.
    for (int i = 0; i < 3; ++i) At(closest, i) = std::fmin(std::fmax(At(a_Centre, i), -At(a_Half, i)), At(a_Half, i));
    const CVector3 d = a_Centre - closest;
    const float fDistanceSq = Dot(d, d);
    // Mere touching is not a contact here.
    if (fDistanceSq >= a_fRadius * a_fRadius) return false;
    if (fDistanceSq > 0.0f) {
        const float fDistance = std::sqrt(fDistanceSq);
        // For half extents of 1, a centre at x = 2 and a radius of 1.5, the nearest point is x =
        // 1, the depth 0.5 and the contact point x = 0.75, the middle of the overlap.
        a_pContact->m_fDepth = a_fRadius - fDistance;
        *a_pNormal = d * (1.0f / fDistance);
        *a_pPoint = a_Centre - *a_pNormal * (a_fRadius - a_pContact->m_fDepth * 0.5f);
        a_pContact->m_ui32Flags = CKCollisionContact::kDepth | CKCollisionContact::kNormal | CKCollisionContact::kPoint;
        return true;
    }
    // The centre is inside: out through the nearest face.
    float fNearest = FLT_MAX;
    int iAxis = 0;
    float fSign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float fToMax = At(a_Half, i) - At(a_Centre, i), fToMin = At(a_Centre, i) + At(a_Half, i);
        // The strict comparisons settle ties in favour of the earlier axis, and of the positive
        // face before the negative one. A centre in the very middle of a cube therefore leaves
        // along positive x.
        if (fToMax < fNearest) fNearest = fToMax, iAxis = i, fSign = 1.0f;
        if (fToMin < fNearest) fNearest = fToMin, iAxis = i, fSign = -1.0f;
    }
    // The centre lies exactly on a face, so there is no gap to measure; only the depth is
    // reported.
    if (fNearest <= 0.0f) {
        a_pContact->m_fDepth = a_fRadius;
        a_pContact->m_ui32Flags = CKCollisionContact::kDepth;
        return true;
    }
    *a_pNormal = {0.0f, 0.0f, 0.0f};
    At(*a_pNormal, iAxis) = fSign;
    // The sphere has to travel to the face and then its own radius further. With half extents of
    // 2, a centre at x = 1.5 and a radius of 1, the depth is 0.5 + 1 = 1.5 along positive x.
    a_pContact->m_fDepth = fNearest + a_fRadius;
    a_pContact->m_ui32Flags = CKCollisionContact::kDepth | CKCollisionContact::kNormal;
    return true;
}

// Frame to world and back for an oriented box.
CVector3 ToLocal(const CVector3 a_aAxes[3], const CVector3& a_V) {
    // Dot products undo ToWorld only because the axes are unit length and perpendicular. A scaled
    // frame would distort the distances compared with the radius.
    return {Dot(a_V, a_aAxes[0]), Dot(a_V, a_aAxes[1]), Dot(a_V, a_aAxes[2])};
}
CVector3 ToWorld(const CVector3 a_aAxes[3], const CVector3& a_V) {
    return a_aAxes[0] * a_V.x + a_aAxes[1] * a_V.y + a_aAxes[2] * a_V.z;
}

bool OrientedBoxMeetsSphere(const CVector3& a_BoxCentre, const CVector3 a_aAxes[3], const CVector3& a_Half,
                            const CVector3& a_SphereCentre, float a_fRadius, CKCollisionContact* a_pContact) {
    const CVector3 local = ToLocal(a_aAxes, a_SphereCentre - a_BoxCentre);
    CVector3 normal{0, 0, 0}, point{0, 0, 0};
    if (!BoxMeetsSphere(a_Half, local, a_fRadius, a_pContact, &normal, &point)) return false;
    // The normal is a direction and is only turned, while the point also needs the box centre
    // added. If the helper gave no normal or point, the zero vectors pass through here, so readers
    // must go by the flags.
    a_pContact->m_Normal = ToWorld(a_aAxes, normal);
    a_pContact->m_Point = a_BoxCentre + ToWorld(a_aAxes, point);
    return true;
}

// Separating axes between two boxes: the three face axes of each and their nine cross
// products. Parallel edges give a null cross product, which separates nothing.
bool BoxesOverlap(const CVector3& a_CentreA, const CVector3 a_aAxesA[3], const CVector3& a_HalfA,
                  const CVector3& a_CentreB, const CVector3 a_aAxesB[3], const CVector3& a_HalfB) {
    const CVector3 d = a_CentreB - a_CentreA;
    // Projects both boxes and the centre offset onto the axis. The axis need not be unit length,
    // since both sides of the comparison scale with it. Boxes that just touch are not separated:
    // half widths of 1 and 1 separate at an offset of 3 but not at 2.
    auto separates = [&](const CVector3& a_Axis) {
        float fA = 0.0f, fB = 0.0f;
        for (int i = 0; i < 3; ++i) {
            fA += At(a_HalfA, i) * std::fabs(Dot(a_aAxesA[i], a_Axis));
            fB += At(a_HalfB, i) * std::fabs(Dot(a_aAxesB[i], a_Axis));
        }
        return std::fabs(Dot(d, a_Axis)) > fA + fB;
    };
    for (int i = 0; i < 3; ++i)
        if (separates(a_aAxesA[i]) || separates(a_aAxesB[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The face axes alone miss boxes that pass each other edge to edge, so each edge
            // direction of one is crossed with each of the other.
            const CVector3& a = a_aAxesA[i];
            const CVector3& b = a_aAxesB[j];
            const CVector3 cross{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
            if (separates(cross)) return false;
        }
    return true;
}

// The slab test of a point moving from a_Start by a_Motion through the box [a_Min, a_Max]:
// the entry time (the largest per-axis entry) with its axis, and the exit time. False
// when some axis is never entered.
bool Slabs(const CVector3& a_Start, const CVector3& a_Motion, const CVector3& a_Min, const CVector3& a_Max,
           float a_fEntry, float a_fExit, float* a_pfEntry, float* a_pfExit, int* a_piAxis) {
    // The caller's window sets the starting values: 0 and 1 confine the result to the frame, while
    // the widest float range keeps the raw times, so that a start inside the box shows as a
    // negative entry. Entry may still come out later than exit, which is a miss the caller has to
    // check for.
    float fEntry = a_fEntry, fExit = a_fExit;
    int iAxis = -1;
    for (int i = 0; i < 3; ++i) {
        const float fStart = At(a_Start, i), fMotion = At(a_Motion, i);
        // Without motion on this axis the point stays where it is, so it must already lie strictly
        // between the faces. This also avoids dividing by 0.
        if (fMotion == 0.0f) {
            if (fStart <= At(a_Min, i) || fStart >= At(a_Max, i)) return false;
            continue;
        }
        float fIn = (At(a_Min, i) - fStart) / fMotion, fOut = (At(a_Max, i) - fStart) / fMotion;
        // Negative motion reaches the maximum face first, which reverses the two times.
        if (fIn > fOut) std::swap(fIn, fOut);
        // The point is inside only once it has entered on the last axis. Entries at 0.2 on x and
        // 0.5 on y give 0.5 and the y axis. The axis stays -1 if no entry is later than the
        // starting value.
        if (fIn > fEntry) fEntry = fIn, iAxis = i;
        if (fOut < fExit) fExit = fOut;
    }
    *a_pfEntry = fEntry;
    *a_pfExit = fExit;
    *a_piAxis = iAxis;
    return true;
}

// The first box still, the second moving by the relative motion over the frame.
bool SweptBoxes(const CVector3& a_CentreA, const CVector3& a_HalfA, const CVector3& a_CentreB, const CVector3& a_HalfB,
                const CVector3& a_Relative, CKCollisionContact* a_pContact) {
    // The second box's centre meets the first box grown by the second's half extents.
    const CVector3 grown = a_HalfA + a_HalfB;
    float fEntry = 0.0f, fExit = 0.0f;
    int iAxis = -1;
    // Example on x: grown half extent 2, second centre at -5 and motion 6 give an entry at (-2 +
    // 5) / 6 = 0.5, and the exit at 7 / 6 is cut to 1.
    if (!Slabs(a_CentreB, a_Relative, a_CentreA - grown, a_CentreA + grown, 0.0f, 1.0f, &fEntry, &fExit,
               &iAxis))
        return false;
    // An entry left at 0 means that no face is reached after the start of the frame, and one at 1
    // equals the cut exit; neither counts as a contact.
    if (!(fEntry > 0.0f && fEntry < fExit)) return false;
    a_pContact->m_fTime = fEntry;
    a_pContact->m_ui32Flags = CKCollisionContact::kTime;
    // The offset between the centres at the moment of contact. On the face that was hit it equals
    // the grown half extent: -5 + 6 * 0.5 = -2 in the example, which gives a normal of -1 on x.
    const CVector3 d = a_CentreB + a_Relative * fEntry - a_CentreA;
    for (int i = 0; i < 3; ++i) {
        // The first axis that fits wins, so an exact edge or corner hit takes x before y before z.
        // If no axis fits within the tolerance, the contact carries only its time.
        if (std::fabs(std::fabs(At(d, i)) - At(grown, i)) > kTouch) continue;
        a_pContact->m_Normal = {0.0f, 0.0f, 0.0f};
        At(a_pContact->m_Normal, i) = At(d, i) >= 0.0f ? 1.0f : -1.0f;
        a_pContact->m_ui32Flags |= CKCollisionContact::kNormal;
        break;
    }
    return true;
}

// A sphere swept against a box centred on the frame's origin, in that frame: answers
// -1 when the sphere overlaps the box at the start (the caller falls back on the static
// test), 0 without contact, 1 with the time, the entry axis's normal and the point.
int SweptSphereMeetsBox(const CVector3& a_Half, const CVector3& a_Start, const CVector3& a_Motion, float a_fRadius,
                        CKCollisionContact* a_pContact, CVector3* a_pNormal, CVector3* a_pAt) {
    // Growing the box by the radius reduces the sphere to its moving centre. The grown box keeps
    // square corners, so near an edge it reaches further out than the radius itself.
    const CVector3 grown = a_Half + CVector3{a_fRadius, a_fRadius, a_fRadius};
    float fEntry = 0.0f, fExit = 0.0f;
    int iAxis = -1;
    // The window is left open in both directions because a negative entry has a meaning of its own
    // below.
    if (!Slabs(a_Start, a_Motion, grown * -1.0f, grown, -FLT_MAX, FLT_MAX, &fEntry, &fExit, &iAxis)) return 0;
    // A sphere at rest within the grown box also ends here, its entry still at -FLT_MAX, and so
    // does a box that lies behind the motion. The caller's static test then settles the matter.
    if (fEntry < -kTouch) return -1;
    // The box is reached only after the frame, or the path leaves one slab before it enters
    // another and passes the box by.
    if (fEntry > kLastTime || fEntry > fExit || iAxis < 0) return 0;
    a_pContact->m_fTime = fEntry;
    *a_pNormal = {0.0f, 0.0f, 0.0f};
    // From the box towards the sphere: against the motion on the entry axis.
    At(*a_pNormal, iAxis) = At(a_Motion, iAxis) > 0.0f ? -1.0f : 1.0f;
    *a_pAt = a_Start + a_Motion * fEntry;
    a_pContact->m_ui32Flags = CKCollisionContact::kTime | CKCollisionContact::kNormal | CKCollisionContact::kPoint;
    return 1;
}

// Two swept spheres (a still one has no motion).
bool SweptSpheres(const Sweep& a_A, float a_fRadiusA, const Sweep& a_B, float a_fRadiusB,
                  CKCollisionContact* a_pContact) {
    const float fReach = a_fRadiusA + a_fRadiusB;
    // Each sphere's extent over the frame, per axis.
    for (int i = 0; i < 3; ++i) {
        const float fA0 = At(a_A.m_Start, i), fA1 = fA0 + At(a_A.m_Motion, i);
        const float fB0 = At(a_B.m_Start, i), fB1 = fB0 + At(a_B.m_Motion, i);
        // Spheres whose extents stay apart on one axis cannot meet, which spares the quadratic
        // below.
        if (std::fmin(fB0, fB1) - a_fRadiusB > std::fmax(fA0, fA1) + a_fRadiusA ||
            std::fmin(fA0, fA1) - a_fRadiusA > std::fmax(fB0, fB1) + a_fRadiusB)
            return false;
    }
    // With p the offset at the start and v the relative motion, contact is where the length of p +
    // v * t equals the reach. Squared, this is a * t * t + b * t + c = 0.
    const CVector3 p = a_B.m_Start - a_A.m_Start;
    const CVector3 v = a_B.m_Motion - a_A.m_Motion;
    const float c = Dot(p, p) - fReach * fReach;
    // The spheres meet at the start already. The static test then gives a depth instead of a time,
    // and touching has to count, since c is 0 in that case.
    if (c <= 0.0f) return SpheresMeet(a_A.m_Start, a_fRadiusA, a_B.m_Start, a_fRadiusB, true, a_pContact);
    const float a = Dot(v, v), b = 2.0f * Dot(p, v);
    auto inRange = [](float t) { return t >= -kTouch && t < kLastTime; };
    float t = 0.0f;
    if (a == 0.0f) {
        // Without relative motion b is 0 too, and spheres that began apart stay apart. Otherwise v
        // was so small that its square vanished, and the equation is solved as a linear one.
        if (b == 0.0f) return false;
        t = -c / b;
        if (!inRange(t)) return false;
    } else {
        const float fDiscriminant = b * b - 4.0f * a * c;
        if (fDiscriminant < 0.0f) return false;
        const float fRoot = std::sqrt(fDiscriminant);
        // The smaller root is the first contact. An offset of 5, a motion of -4 and a reach of 3
        // give a = 16, b = -40, c = 16 and a root of 24, so t0 = 16 / 32 = 0.5, where the offset
        // has shrunk to 3.
        const float t0 = (-b - fRoot) / (2.0f * a), t1 = (-b + fRoot) / (2.0f * a);
        if (inRange(t0))
            t = t0;
        else if (inRange(t1))
            t = t1;
        else
            return false;
    }
    a_pContact->m_fTime = t;
    // At time t the centres are exactly the reach apart, so dividing by it yields a unit vector
    // from the first sphere to the second.
    a_pContact->m_Normal = (p + v * t) * (1.0f / fReach);
    a_pContact->m_Point =
        a_A.m_Start + a_A.m_Motion * t + a_pContact->m_Normal * a_fRadiusA;
    a_pContact->m_ui32Flags = CKCollisionContact::kTime | CKCollisionContact::kNormal | CKCollisionContact::kPoint;
    return true;
}

}  // namespace

bool TestSphereSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    // Touching does not count here, unlike in the start overlap case of SweptSpheres.
    return SpheresMeet(Centre(a_pFirst), Radius(a_pFirst), Centre(a_pSecond), Radius(a_pSecond), false, a_pContact);
}

bool TestAABBAABB(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    const CVector3 &a = Centre(a_pFirst), &b = Centre(a_pSecond);
    const CVector3 &ha = HalfExtents(a_pFirst), &hb = HalfExtents(a_pSecond);
    CVector3 middle;
    for (int i = 0; i < 3; ++i) {
        // The shared interval on each axis: 0 to 2 against 1 to 5 leaves 1 to 2, with its middle
        // at 1.5. One empty or zero-width interval means no contact.
        const float fLow = std::fmax(At(a, i) - At(ha, i), At(b, i) - At(hb, i));
        const float fHigh = std::fmin(At(a, i) + At(ha, i), At(b, i) + At(hb, i));
        if (fHigh - fLow <= 0.0f) return false;
        At(middle, i) = (fLow + fHigh) * 0.5f;
    }
    a_pContact->m_Point = middle;
    // Only the point is known; no depth or normal is derived for two plain boxes.
    a_pContact->m_ui32Flags = CKCollisionContact::kPoint;
    return true;
}

bool TestAABBSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    if (FarApart(a_pFirst, a_pSecond)) return false;
    // World axes make the box ignore any rotation of its frame.
    return OrientedBoxMeetsSphere(Centre(a_pFirst), kWorldAxes, HalfExtents(a_pFirst), Centre(a_pSecond),
                                  Radius(a_pSecond), a_pContact);
}

bool TestOBBSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    if (FarApart(a_pFirst, a_pSecond)) return false;
    CVector3 aAxes[3];
    Axes(a_pFirst, aAxes);
    return OrientedBoxMeetsSphere(Centre(a_pFirst), aAxes, HalfExtents(a_pFirst), Centre(a_pSecond), Radius(a_pSecond),
                                  a_pContact);
}

bool TestOBBAABB(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    if (FarApart(a_pFirst, a_pSecond)) return false;
    CVector3 aAxes[3];
    Axes(a_pFirst, aAxes);
    if (!BoxesOverlap(Centre(a_pFirst), aAxes, HalfExtents(a_pFirst), Centre(a_pSecond), kWorldAxes,
                      HalfExtents(a_pSecond)))
        return false;
    // The boxes overlap, but nothing more is known. Clearing the flags keeps bits from an earlier
    // use of the record from being read as results.
    a_pContact->m_ui32Flags = 0;
    return true;
}

bool TestOBBOBB(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    if (FarApart(a_pFirst, a_pSecond)) return false;
    CVector3 aAxesA[3], aAxesB[3];
    Axes(a_pFirst, aAxesA);
    Axes(a_pSecond, aAxesB);
    if (!BoxesOverlap(Centre(a_pFirst), aAxesA, HalfExtents(a_pFirst), Centre(a_pSecond), aAxesB,
                      HalfExtents(a_pSecond)))
        return false;
    a_pContact->m_ui32Flags = 0;
    return true;
}

bool TestCylinderCylinder(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    const auto* pA = static_cast<const CKAACylinder*>(a_pFirst);
    const auto* pB = static_cast<const CKAACylinder*>(a_pSecond);
    const CVector3 d = Centre(a_pSecond) - Centre(a_pFirst);
    // The cylinders stand along world y. Equal limits pass in height and across alike, so touching
    // counts.
    if (std::fabs(d.y) > pA->m_fHalfHeight + pB->m_fHalfHeight) return false;
    const float fReach = pA->m_fRadius + pB->m_fRadius;
    if (std::fabs(d.x) > fReach || std::fabs(d.z) > fReach) return false;
    const float fDistanceSq = d.x * d.x + d.z * d.z;
    if (fDistanceSq > fReach * fReach) return false;
    const float fDistance = std::sqrt(fDistanceSq);
    if (fDistance > 0.0f) {
        // The push is purely horizontal, and the height overlap does not enter the depth. Radii of
        // 1 and 1 with centres 1.5 apart on x give a depth of 0.5 along x.
        a_pContact->m_Normal = {d.x / fDistance, 0.0f, d.z / fDistance};
        a_pContact->m_fDepth = fReach - fDistance;
        a_pContact->m_ui32Flags = CKCollisionContact::kDepth | CKCollisionContact::kNormal;
    } else {
        // On a shared axis no horizontal direction stands out, so only the depth is given.
        a_pContact->m_fDepth = fReach;
        a_pContact->m_ui32Flags = CKCollisionContact::kDepth;
    }
    return true;
}

bool TestCylinderVolume(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    if (FarApart(a_pFirst, a_pSecond)) return false;
    const auto* pCylinder = static_cast<const CKAACylinder*>(a_pFirst);
    const CVector3& centre = Centre(a_pSecond);
    const float r = Radius(a_pSecond);
    const CVector3 d = centre - Centre(a_pFirst);
    const float fAcross = std::sqrt(d.x * d.x + d.z * d.z);
    // Both gaps are signed: positive outside the side or beyond the cap, negative within. They
    // choose between the outside and inside cases below.
    const float fSide = fAcross - pCylinder->m_fRadius;
    const float fCap = std::fabs(d.y) - pCylinder->m_fHalfHeight;
    const float fUp = d.y >= 0.0f ? 1.0f : -1.0f;
    if (fSide > 0.0f || fCap > 0.0f) {
        const float fOutSide = std::fmax(fSide, 0.0f), fOutCap = std::fmax(fCap, 0.0f);
        // The gap to the nearest surface point. A cylinder of radius 1 and half height 2 with a
        // centre 4 across and 6 up has gaps of 3 and 4, so a distance of 5; a radius of 6 then
        // gives a depth of 1 and a normal of 0.6 across, 0.8 up.
        const float fDistance = std::sqrt(fOutSide * fOutSide + fOutCap * fOutCap);
        if (fDistance >= r) return false;
        // Scales the horizontal offset to the length of the side gap. On the axis there is no
        // offset to scale, and 0 avoids the division.
        const float fAcrossScale = fAcross > 0.0f ? fOutSide / fAcross : 0.0f;
        a_pContact->m_Normal = {d.x * fAcrossScale / fDistance, fUp * fOutCap / fDistance, d.z * fAcrossScale / fDistance};
        a_pContact->m_fDepth = r - fDistance;
        a_pContact->m_Point = centre - a_pContact->m_Normal * (r - a_pContact->m_fDepth * 0.5f);
        a_pContact->m_ui32Flags = CKCollisionContact::kDepth | CKCollisionContact::kNormal | CKCollisionContact::kPoint;
        return true;
    }
    // Inside: out by the gaps to the side and to the nearer cap together.
    float fRadialGap = -fSide;
    float fOutX = 0.0f, fOutZ = 0.0f;
    if (fAcross > 0.0f) {
        fOutX = d.x / fAcross;
        fOutZ = d.z / fAcross;
    } else {
        fRadialGap = pCylinder->m_fRadius;
        // On the axis every horizontal direction is equally near, so positive x is chosen.
        fOutX = 1.0f;
    }
    const float fCapGap = -fCap;
    // Gaps of 3 to the side and 4 to the cap give g = 5; with a radius of 1 the depth is 6.
    const float g = std::sqrt(fRadialGap * fRadialGap + fCapGap * fCapGap);
    a_pContact->m_Point = centre;
    if (g <= 0.0f) {
        // On the rim: no direction to give.
        a_pContact->m_fDepth = r;
        a_pContact->m_ui32Flags = CKCollisionContact::kDepth | CKCollisionContact::kPoint;
        return true;
    }
    a_pContact->m_fDepth = g + r;
    a_pContact->m_Normal = {fRadialGap * fOutX / g, fUp * fCapGap / g, fRadialGap * fOutZ / g};
    a_pContact->m_ui32Flags = CKCollisionContact::kDepth | CKCollisionContact::kNormal | CKCollisionContact::kPoint;
    return true;
}

bool TestAABBSweptAABB(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    return SweptBoxes(Centre(a_pFirst), HalfExtents(a_pFirst), Centre(a_pSecond), HalfExtents(a_pSecond),
                      BoxMotion(a_pSecond), a_pContact);
}

bool TestSweptAABBSweptAABB(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    // Taking off the first box's motion lets it stand still, so the time found holds for both
    // boxes moving.
    return SweptBoxes(Centre(a_pFirst), HalfExtents(a_pFirst), Centre(a_pSecond), HalfExtents(a_pSecond),
                      BoxMotion(a_pSecond) - BoxMotion(a_pFirst), a_pContact);
}

bool TestAABBSweptSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    const Sweep sweep = SweptSphere(a_pSecond);
    const CVector3& box = Centre(a_pFirst);
    CVector3 normal, at;
    const int iMet = SweptSphereMeetsBox(HalfExtents(a_pFirst), sweep.m_Start - box, sweep.m_Motion,
                                         Radius(a_pSecond), a_pContact, &normal, &at);
    if (iMet < 0) return TestAABBSphere(a_pFirst, a_pSecond, a_pContact);
    if (iMet == 0) return false;
    a_pContact->m_Normal = normal;
    // Steps back from the sphere's centre at contact to its surface facing the box.
    a_pContact->m_Point = box + at - normal * Radius(a_pSecond);
    return true;
}

bool TestOBBSweptSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    const Sweep sweep = SweptSphere(a_pSecond);
    const CVector3& box = Centre(a_pFirst);
    const CVector3& half = HalfExtents(a_pFirst);
    CVector3 aAxes[3];
    Axes(a_pFirst, aAxes);
    CVector3 normal, at;
    // The start is taken relative to the box centre before it is turned; the motion is a
    // difference already and is only turned.
    const int iMet = SweptSphereMeetsBox(half, ToLocal(aAxes, sweep.m_Start - box), ToLocal(aAxes, sweep.m_Motion),
                                         Radius(a_pSecond), a_pContact, &normal, &at);
    if (iMet < 0) return TestOBBSphere(a_pFirst, a_pSecond, a_pContact);
    if (iMet == 0) return false;
    // Pulls the sphere's centre at contact back onto the box surface, in the box's own frame,
    // before it is turned into the world.
    for (int i = 0; i < 3; ++i) At(at, i) = std::fmin(std::fmax(At(at, i), -At(half, i)), At(half, i));
    a_pContact->m_Normal = ToWorld(aAxes, normal);
    a_pContact->m_Point = box + ToWorld(aAxes, at);
    return true;
}

bool TestSphereSweptSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    // A sphere without motion lets the moving pair's solution serve this case too.
    const Sweep still{Centre(a_pFirst), {0.0f, 0.0f, 0.0f}};
    return SweptSpheres(still, Radius(a_pFirst), SweptSphere(a_pSecond), Radius(a_pSecond), a_pContact);
}

bool TestSweptSphereSweptSphere(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond,
                                CKCollisionContact* a_pContact) {
    return SweptSpheres(SweptSphere(a_pFirst), Radius(a_pFirst), SweptSphere(a_pSecond), Radius(a_pSecond), a_pContact);
}

template <CollisionPairTest Test>
bool SwappedPairTest(CKBoundingVolume* a_pFirst, CKBoundingVolume* a_pSecond, CKCollisionContact* a_pContact) {
    if (!Test(a_pSecond, a_pFirst, a_pContact)) return false;
    // The test saw the volumes exchanged, so its normal runs from second to first. Time, depth and
    // point do not depend on the order. The flags still tell whether the normal counts.
    a_pContact->m_Normal = a_pContact->m_Normal * -1.0f;
    return true;
}

void FillPairTestTable(CollisionPairTest* a_apfnTable) {
    // First shape down, second across: sphere, OBB, swept sphere, AABB, swept AABB,
    // cylinder. A swept box facing a sphere, a swept sphere or an OBB is a plain box;
    // everything facing a cylinder is its bounding sphere.
    const CollisionPairTest aTable[kPairTestCount] = {
        TestSphereSphere, SwappedPairTest<TestOBBSphere>, TestSphereSweptSphere, SwappedPairTest<TestAABBSphere>,
        SwappedPairTest<TestAABBSphere>, SwappedPairTest<TestCylinderVolume>,
        //
        TestOBBSphere, TestOBBOBB, TestOBBSweptSphere, TestOBBAABB, TestOBBAABB, SwappedPairTest<TestCylinderVolume>,
        //
        SwappedPairTest<TestSphereSweptSphere>, SwappedPairTest<TestOBBSweptSphere>, TestSweptSphereSweptSphere,
        SwappedPairTest<TestAABBSweptSphere>, SwappedPairTest<TestAABBSweptSphere>, SwappedPairTest<TestCylinderVolume>,
        //
        TestAABBSphere, SwappedPairTest<TestOBBAABB>, TestAABBSweptSphere, TestAABBAABB, TestAABBSweptAABB,
        SwappedPairTest<TestCylinderVolume>,
        //
        TestAABBSphere, SwappedPairTest<TestOBBAABB>, TestAABBSweptSphere, SwappedPairTest<TestAABBSweptAABB>,
        TestSweptAABBSweptAABB, SwappedPairTest<TestCylinderVolume>,
        //
        TestCylinderVolume, TestCylinderVolume, TestCylinderVolume, TestCylinderVolume, TestCylinderVolume,
        TestCylinderCylinder,
    };
    // Rows and columns must follow EShapeType. A first AABB (3) and a second sphere (0) give 3 * 6
    // + 0 = 18, the start of the fourth row. A new shape needs a larger kShapeTypeCount and both a
    // row and a column, since entries left out would be null pointers.
    for (uint32_t i = 0; i < kPairTestCount; ++i) a_apfnTable[i] = aTable[i];
}
