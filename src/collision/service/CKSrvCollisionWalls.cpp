// The narrow phase of the wall queries: segments and vertical cylinders cast against the
// gathered wall-edge candidates, and moving a cylinder with sliding. Everything works in
// the horizontal plane (x, z); the heights only decide whether a body overlaps a wall.
#include <algorithm>
#include <cfloat>

#include "collision/grounds/CKRaySegment.h"
#include "collision/service/CKSrvCollision.h"
#include "core/math/CAxisAlignedBox.h"
#include "core/math/CSegment2D.h"
#include "core/runtime/CoreUtilities.h"

// Named inside the anonymous namespace: the library is built in unity batches.
namespace {
namespace wallcast {

constexpr float kGap = CKSrvCollision::kWallGap;
constexpr uint32_t kNoEdge = 0xFFFFFFFFu;

// What part of a candidate a moving body met.
enum class Part : uint8_t { Face, E1, E2 };

// Whether the first pass skips candidates whose line the body starts behind, and which
// point of the candidate stands for that line.
enum class Facing : uint8_t { None, ByE2, ByOrigin };

struct Contact {
    float m_fT = CKWallHit::kNoContact;
    float m_fU = 0.0f;
    uint32_t m_ui32Edge = kNoEdge;
    Part m_Part = Part::Face;
    float m_fY = 0.0f;  // the body's base height at the contact
    float m_fRoomAbove = 0.0f;
    float m_fRoomBelow = 0.0f;

    bool Found() const { return m_ui32Edge != kNoEdge; }
};

float Lerp(float a_fAtE2, float a_fAtE1, float a_fU) { return (1.0f - a_fU) * a_fAtE2 + a_fU * a_fAtE1; }

// A body standing at y with height H against the wall of the candidate at u. A free edge
// reaches up without limit, so it leaves the room above alone.
bool OverlapsVertically(const CKWallEdge& a_Edge, float a_fU, float a_fY, float a_fHeight, float* a_pAbove,
                        float* a_pBelow) {
    const float b = Lerp(a_Edge.m_fBaseE2, a_Edge.m_fBaseE1, a_fU);
    if (!a_Edge.m_ui8HasHeight) {
        if (a_fY + a_fHeight < b) return false;
        *a_pBelow = a_fY - b;
        return true;
    }
    const float h = Lerp(a_Edge.m_fHeightE2, a_Edge.m_fHeightE1, a_fU);
    if (h >= 0.0f) {
        if (a_fY + a_fHeight < b || a_fY > b + h) return false;
        *a_pAbove = b + h - a_fY;
        *a_pBelow = a_fY - b;
    } else {
        if (a_fY + a_fHeight < b + h || a_fY > b) return false;
        *a_pAbove = b - a_fY;
        *a_pBelow = a_fY - (b + h);
    }
    return true;
}

// (x, z) scaled to unit length; a zero vector stays zero.
CVector3 FlatUnit(float a_fX, float a_fZ) {
    const float fLength = FastSqrt(a_fX * a_fX + a_fZ * a_fZ);
    if (fLength == 0.0f) return {0.0f, 0.0f, 0.0f};
    return {a_fX / fLength, 0.0f, a_fZ / fLength};
}

CVector2 EndOf(const CKWallEdge& a_Edge, Part a_Part) {
    return a_Part == Part::E1 ? CVector2{a_Edge.m_fE1X, a_Edge.m_fE1Z} : CVector2{a_Edge.m_fE2X, a_Edge.m_fE2Z};
}

// The body's motion origin + t * delta seen from above.
struct Motion {
    CVector3 m_Origin;
    CVector3 m_Delta;
    float m_fRadius;
    float m_fHeight;
    CSegment2D m_Flat;

    Motion(const CVector3& a_Origin, const CVector3& a_Delta, float a_fRadius, float a_fHeight)
        : m_Origin(a_Origin),
          m_Delta(a_Delta),
          m_fRadius(a_fRadius),
          m_fHeight(a_fHeight),
          m_Flat{{a_Origin.x, a_Origin.z}, {a_Delta.x, a_Delta.z}} {}

    // Takes the contact at t when it is nearer than the best and the body overlaps the
    // wall there vertically.
    bool Take(const CKWallEdge& a_Edge, uint32_t a_ui32Edge, Part a_Part, float a_fT, float a_fU,
              Contact* a_pBest) const {
        if (!(a_fT < a_pBest->m_fT)) return false;
        const float fY = m_Origin.y + a_fT * m_Delta.y;
        float fAbove = 0.0f, fBelow = 0.0f;
        if (!OverlapsVertically(a_Edge, a_fU, fY, m_fHeight, &fAbove, &fBelow)) return false;
        *a_pBest = Contact{a_fT, a_fU, a_ui32Edge, a_Part, fY, fAbove, fBelow};
        return true;
    }

    bool TestFace(const CKWallEdge& a_Edge, uint32_t a_ui32Edge, Contact* a_pBest) const {
        const CSegment2D edge{{a_Edge.m_fOriginX, a_Edge.m_fOriginZ}, {a_Edge.m_fDeltaX, a_Edge.m_fDeltaZ}};
        float t = 0.0f, u = 0.0f;
        return m_Flat.Intersect(&edge, &t, &u) && Take(a_Edge, a_ui32Edge, Part::Face, t, u, a_pBest);
    }

    bool TestEnd(const CKWallEdge& a_Edge, uint32_t a_ui32Edge, Part a_Part, Contact* a_pBest) const {
        const CVector2 centre = EndOf(a_Edge, a_Part);
        float t1 = 0.0f, t2 = 0.0f;
        return m_Flat.IntersectCircle(&centre, m_fRadius, &t1, &t2) > 0 &&
               Take(a_Edge, a_ui32Edge, a_Part, t1, a_Part == Part::E1 ? 1.0f : 0.0f, a_pBest);
    }

    // The nearest contact over the candidates: each candidate's face, else its end e1,
    // else its end e2 (ends only for a body with a radius).
    Contact Nearest(const CKWallEdge* a_pEdges, uint32_t a_ui32Count, bool a_bEnds, Facing a_Facing,
                    uint32_t a_ui32Skip) const {
        Contact best;
        for (uint32_t i = 0; i < a_ui32Count; ++i) {
            if (i == a_ui32Skip) continue;
            const CKWallEdge& edge = a_pEdges[i];
            if (a_Facing != Facing::None) {
                const float fLineX = a_Facing == Facing::ByE2 ? edge.m_fE2X : edge.m_fOriginX;
                const float fLineZ = a_Facing == Facing::ByE2 ? edge.m_fE2Z : edge.m_fOriginZ;
                if ((fLineX - m_Origin.x) * edge.m_fNormalX + (fLineZ - m_Origin.z) * edge.m_fNormalZ > 0.0f)
                    continue;  // the body starts behind this wall
            }
            if (TestFace(edge, i, &best) || !a_bEnds) continue;
            if (!TestEnd(edge, i, Part::E1, &best)) TestEnd(edge, i, Part::E2, &best);
        }
        return best;
    }

    // The wall's normal at the contact: the face's, or from the end to the body's centre.
    CVector3 NormalAt(const CKWallEdge& a_Edge, const Contact& a_Contact, bool a_bEdgeNormal) const {
        if (a_Contact.m_Part == Part::Face)
            return a_bEdgeNormal ? CVector3{a_Edge.m_fNormalX, 0.0f, a_Edge.m_fNormalZ}
                                 : FlatUnit(a_Edge.m_fDeltaZ, -a_Edge.m_fDeltaX);
        const CVector2 end = EndOf(a_Edge, a_Contact.m_Part);
        return FlatUnit(m_Origin.x + a_Contact.m_fT * m_Delta.x - end.x,
                        m_Origin.z + a_Contact.m_fT * m_Delta.z - end.y);
    }
};

void FillWallHit(const CKWallEdge& a_Edge, const Contact& a_Contact, const CVector3& a_Normal, CKWallHit* a_pHit) {
    a_pHit->m_WallOrigin = {a_Edge.m_fOriginX, a_Edge.m_fBaseE2, a_Edge.m_fOriginZ};
    a_pHit->m_WallDelta = {a_Edge.m_fDeltaX, a_Edge.m_fBaseE1 - a_Edge.m_fBaseE2, a_Edge.m_fDeltaZ};
    a_pHit->m_Normal = a_Normal;
    a_pHit->m_fT = a_Contact.m_fT;
    a_pHit->m_fU = a_Contact.m_fU;
    if (a_Edge.m_ui8HasHeight) a_pHit->m_fRoomAbove = a_Contact.m_fRoomAbove;
    a_pHit->m_fRoomBelow = a_Contact.m_fRoomBelow;
    a_pHit->m_ui8Flags =
        static_cast<uint8_t>((a_pHit->m_ui8Flags & ~(CKWallHit::kFlagHasHeight | CKWallHit::kFlagEnd)) |
                             (a_Edge.m_ui8HasHeight ? CKWallHit::kFlagHasHeight : 0) |
                             (a_Contact.m_Part != Part::Face ? CKWallHit::kFlagEnd : 0));
}

// The nearest wall a cast meets (faces, and ends for a cylinder), into the hit.
bool CastAgainst(const CKWallEdge* a_pEdges, uint32_t a_ui32Count, const CKRaySegment* a_pSegment, float a_fRadius,
                 float a_fHeight, bool a_bEnds, CKWallHit* a_pHit) {
    if (!a_pEdges || !a_ui32Count) return false;
    a_pHit->m_fT = CKWallHit::kNoContact;
    const Motion motion(a_pSegment->m_Origin, a_pSegment->m_Delta, a_fRadius, a_fHeight);
    const Contact contact = motion.Nearest(a_pEdges, a_ui32Count, a_bEnds, Facing::None, kNoEdge);
    if (!contact.Found()) return false;
    const CKWallEdge& edge = a_pEdges[contact.m_ui32Edge];
    FillWallHit(edge, contact, motion.NormalAt(edge, contact, false), a_pHit);
    return true;
}

// The wall met, its height flag and the room around the body there.
void RecordWall(const CKWallEdge& a_Edge, const Contact& a_Contact, const CVector3& a_Normal,
                CKMoveResult* a_pResult) {
    a_pResult->m_Normal = a_Normal;
    a_pResult->m_ui8Flags = static_cast<uint8_t>((a_pResult->m_ui8Flags & ~CKMoveResult::kFlagHasHeight) |
                                                 (a_Edge.m_ui8HasHeight ? CKMoveResult::kFlagHasHeight : 0));
    if (a_Edge.m_ui8HasHeight) a_pResult->m_fRoomAbove = a_Contact.m_fRoomAbove;
    a_pResult->m_fRoomBelow = a_Contact.m_fRoomBelow;
}

void ClearContact(CKMoveResult* a_pResult) {
    a_pResult->m_ui8Flags &= static_cast<uint8_t>(~CKMoveResult::kFlagContact);
}

void CopyFirst(const CKMoveResult* a_pResult, CKMoveResult* a_pFirst) {
    if (a_pFirst) *a_pFirst = *a_pResult;
}

// Gathers what a move may meet: the query box holds the start widened sideways
// by the displacement's length, and the end; vertically from the lower to the higher of
// start and end.
void GatherForMove(CKSrvCollision* a_pService, const CKRaySegment* a_pSegment, float a_fRadius, float a_fHeight,
                   const uint32_t* a_pMasks, bool a_bSweep) {
    const CVector3& p0 = a_pSegment->m_Origin;
    const CVector3& d = a_pSegment->m_Delta;
    const CVector3 left{p0.x + d.z, p0.y, p0.z - d.x};
    const CVector3 right{p0.x - d.z, p0.y, p0.z + d.x};
    const CVector3 end{p0.x + d.x, p0.y + d.y, p0.z + d.z};
    CAxisAlignedBox box;
    box.m_Max = {std::max({left.x, right.x, end.x}), std::max(p0.y, end.y), std::max({left.z, right.z, end.z})};
    box.m_Min = {std::min({left.x, right.x, end.x}), std::min(p0.y, end.y), std::min({left.z, right.z, end.z})};
    if (a_bSweep)
        a_pService->GatherWallsOnSweep(a_pSegment, a_fRadius, a_fHeight, 0, a_pMasks, &box, 0);
    else
        a_pService->GatherWallsOnSegment(a_pSegment, a_fHeight, 0, a_pMasks, &box, 0);
}

// After the first wall: slide along it by k, stop at a second wall. The first stop
// (0.002 before the first wall along the motion) is kept for the caller and as the
// fallback when the slide is too short to matter. Only a cylinder (a_pService given)
// tests where it ends for overlaps.
int Slide(CKSrvCollision* a_pService, const CKWallEdge* a_pEdges, uint32_t a_ui32Count, const Motion& a_Motion,
          const Contact& a_First, const CVector3& a_Normal, float a_fK, CKMoveResult* a_pResult,
          CKMoveResult* a_pFirst) {
    const CVector3& p0 = a_Motion.m_Origin;
    const CVector3& d = a_Motion.m_Delta;
    const CVector3 end{p0.x + d.x, p0.y + d.y, p0.z + d.z};
    const float t = a_First.m_fT;
    const CVector3 slide{a_fK * a_Normal.x, 0.0f, a_fK * a_Normal.z};
    const float fLength = FastSqrt(d.x * d.x + d.z * d.z);
    CVector3 stop{-d.x, 0.0f, -d.z};
    if (fLength * t > kGap) {
        const float fScale = (fLength * t - fLength - kGap) / fLength;
        stop = {fScale * d.x, 0.0f, fScale * d.z};
    }
    CKMoveResult first = *a_pResult;
    first.m_Correction = stop;
    first.m_ui8Flags =
        static_cast<uint8_t>((first.m_ui8Flags & ~CKMoveResult::kFlagCorner) | CKMoveResult::kFlagContact);
    if (a_pFirst) *a_pFirst = first;

    const CVector3 start{end.x + stop.x, p0.y + t * d.y, end.z + stop.z};
    const CVector3 target{end.x + slide.x, end.y, end.z + slide.z};
    const Motion along(start, {target.x - start.x, target.y - start.y, target.z - start.z}, a_Motion.m_fRadius,
                       a_Motion.m_fHeight);
    const Contact second =
        along.Nearest(a_pEdges, a_ui32Count, a_pService != nullptr, Facing::None, a_First.m_ui32Edge);
    if (!second.Found()) {
        if (a_pService && a_pService->PushOutCylinder(&target, a_Motion.m_fRadius, a_Motion.m_fHeight, a_pResult)) {
            a_pResult->m_Correction = {slide.x + a_pResult->m_Correction.x, 0.0f, slide.z + a_pResult->m_Correction.z};
            return 3;
        }
        a_pResult->m_Correction = slide;
        a_pResult->m_ui8Flags = static_cast<uint8_t>((a_pResult->m_ui8Flags & ~CKMoveResult::kFlagCorner) |
                                                     CKMoveResult::kFlagContact);
        return 2;
    }
    const CKWallEdge& wall = a_pEdges[second.m_ui32Edge];
    RecordWall(wall, second, along.NormalAt(wall, second, true), a_pResult);
    const float fWx = second.m_fT * along.m_Delta.x, fWz = second.m_fT * along.m_Delta.z;
    const float fSlid = FastSqrt(fWx * fWx + fWz * fWz);
    if (fSlid > kGap) {
        const float fScale = (fSlid - kGap) / fSlid;
        const CVector3 stop2{start.x + fScale * fWx, end.y, start.z + fScale * fWz};
        const CVector3 back{stop2.x - end.x, 0.0f, stop2.z - end.z};
        if (a_pService && a_pService->PushOutCylinder(&stop2, a_Motion.m_fRadius, a_Motion.m_fHeight, a_pResult)) {
            a_pResult->m_Correction = {back.x + a_pResult->m_Correction.x, 0.0f, back.z + a_pResult->m_Correction.z};
            return 3;
        }
        a_pResult->m_Correction = back;
    } else {
        *a_pResult = first;
        if (a_pService && a_pService->PushOutCylinder(&p0, a_Motion.m_fRadius, a_Motion.m_fHeight, a_pResult)) {
            Vector3Subtract(&a_pResult->m_Correction, &a_pResult->m_Correction, &d);
            return 3;
        }
    }
    a_pResult->m_ui8Flags |= CKMoveResult::kFlagCorner | CKMoveResult::kFlagContact;
    return 2;
}

}  // namespace wallcast
}  // namespace

bool CKSrvCollision::RayCastWalls(const CKRaySegment* a_pSegment, float a_fHeight, CKWallHit* a_pHit,
                                  uint8_t a_ui8Cull, const uint32_t* a_pMasks, uint8_t a_ui8Gather) {
    const CVector3& d = a_pSegment->m_Delta;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return false;
    if (a_ui8Gather) GatherWallsOnSegment(a_pSegment, a_fHeight, a_ui8Cull, a_pMasks, nullptr, 0);
    return wallcast::CastAgainst(m_pWallEdges, m_ui32WallEdgeCount, a_pSegment, 0.0f, a_fHeight, false, a_pHit);
}

bool CKSrvCollision::CylinderCastWalls(const CKRaySegment* a_pSegment, float a_fRadius, float a_fHeight,
                                       CKWallHit* a_pHit, uint8_t a_ui8Cull, const uint32_t* a_pMasks,
                                       uint8_t a_ui8Gather) {
    const CVector3& d = a_pSegment->m_Delta;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return false;
    if (a_ui8Gather) GatherWallsOnSweep(a_pSegment, a_fRadius, a_fHeight, a_ui8Cull, a_pMasks, nullptr, 0);
    return wallcast::CastAgainst(m_pWallEdges, m_ui32WallEdgeCount, a_pSegment, a_fRadius, a_fHeight, true, a_pHit);
}

int CKSrvCollision::MoveCylinder(const CKRaySegment* a_pSegment, float a_fRadius, float a_fHeight,
                                 CKMoveResult* a_pResult, CKMoveResult* a_pFirst, const uint32_t* a_pMasks,
                                 uint8_t a_ui8Gather) {
    using namespace wallcast;
    if (a_pFirst) ClearContact(a_pFirst);
    if (a_ui8Gather) GatherForMove(this, a_pSegment, a_fRadius, a_fHeight, a_pMasks, true);
    const CVector3& p0 = a_pSegment->m_Origin;
    const CVector3& d = a_pSegment->m_Delta;
    if (!m_pWallEdges || !m_ui32WallEdgeCount) {
        ClearContact(a_pResult);
        return 0;
    }
    const CVector3 end{p0.x + d.x, p0.y + d.y, p0.z + d.z};
    // Already inside a wall and moving further in: stay at the start, pushed out.
    const auto pushedBackAtStart = [&]() {
        if (!PushOutCylinder(&p0, a_fRadius, a_fHeight, a_pResult)) return false;
        if (Vector3Dot(&d, &a_pResult->m_Correction) >= 0.0f) return false;
        Vector3Subtract(&a_pResult->m_Correction, &a_pResult->m_Correction, &d);
        return true;
    };
    const auto pushedAtEnd = [&]() {
        if (PushOutCylinder(&end, a_fRadius, a_fHeight, a_pResult)) {
            CopyFirst(a_pResult, a_pFirst);
            return 3;
        }
        ClearContact(a_pResult);
        return 0;
    };
    if (pushedBackAtStart()) {
        CopyFirst(a_pResult, a_pFirst);
        return 3;
    }
    if (d.x == 0.0f && d.z == 0.0f) return pushedAtEnd();

    const Motion motion(p0, d, a_fRadius, a_fHeight);
    const Contact first = motion.Nearest(m_pWallEdges, m_ui32WallEdgeCount, true, Facing::ByE2, kNoEdge);
    if (!first.Found()) return pushedAtEnd();
    const CKWallEdge& wall = m_pWallEdges[first.m_ui32Edge];
    const CVector3 normal = motion.NormalAt(wall, first, true);
    RecordWall(wall, first, normal, a_pResult);
    a_pResult->m_fBaseHeight = first.m_fY;
    const float k = (normal.x * d.x + normal.z * d.z) * (first.m_fT - 1.0f) + kGap;
    if (k < 0.0f) {
        // The motion leaves the wall: only an overlap can stop it.
        if (pushedBackAtStart()) {
            CopyFirst(a_pResult, a_pFirst);
            return 3;
        }
        return pushedAtEnd();
    }
    return Slide(this, m_pWallEdges, m_ui32WallEdgeCount, motion, first, normal, k, a_pResult, a_pFirst);
}

bool CKSrvCollision::PushOutCylinder(const CVector3* a_pPosition, float a_fRadius, float a_fHeight,
                                     CKMoveResult* a_pResult) {
    using namespace wallcast;
    a_pResult->m_ui8Flags &= static_cast<uint8_t>(~CKMoveResult::kFlagCorner);
    if (!m_pWallEdges) return false;
    const CVector3& p = *a_pPosition;
    const float fRadiusSquared = a_fRadius * a_fRadius;
    float fBest = -FLT_MAX;
    bool bBestIsFace = false;
    bool bFound = false;
    for (uint32_t i = 0; i < m_ui32WallEdgeCount; ++i) {
        const CKWallEdge& edge = m_pWallEdges[i];
        // How far the centre lies inside the offset line: the radius minus its distance in
        // front of the edge line.
        const float w = (edge.m_fOriginX - p.x) * edge.m_fNormalX + (edge.m_fOriginZ - p.z) * edge.m_fNormalZ;
        if (w < 0.0f || w > a_fRadius) continue;
        float fAbove = 0.0f, fBelow = 0.0f;
        const float fEdgeSquared = edge.m_fDeltaX * edge.m_fDeltaX + edge.m_fDeltaZ * edge.m_fDeltaZ;
        if (!(bBestIsFace && fBest >= w) && fEdgeSquared > 0.0f) {
            const float fAlongX = p.x + w * edge.m_fNormalX - edge.m_fOriginX;
            const float fAlongZ = p.z + w * edge.m_fNormalZ - edge.m_fOriginZ;
            const float u = (fAlongX * edge.m_fDeltaX + fAlongZ * edge.m_fDeltaZ) / fEdgeSquared;
            if (u >= 0.0f && u <= 1.0f && OverlapsVertically(edge, u, p.y, a_fHeight, &fAbove, &fBelow)) {
                const float fPush = w + kGap;
                a_pResult->m_Correction = {fPush * edge.m_fNormalX, 0.0f, fPush * edge.m_fNormalZ};
                RecordWall(edge, Contact{0.0f, u, i, Part::Face, p.y, fAbove, fBelow},
                           {edge.m_fNormalX, 0.0f, edge.m_fNormalZ}, a_pResult);
                a_pResult->m_fBaseHeight = p.y;
                fBest = w;
                bBestIsFace = true;
                bFound = true;
                continue;
            }
        }
        if (bBestIsFace) continue;
        const float fX1 = p.x - edge.m_fE1X, fZ1 = p.z - edge.m_fE1Z;
        const float fX2 = p.x - edge.m_fE2X, fZ2 = p.z - edge.m_fE2Z;
        const float m1 = fX1 * fX1 + fZ1 * fZ1, m2 = fX2 * fX2 + fZ2 * fZ2;
        Part end;
        if (m1 <= fRadiusSquared)
            end = (m2 <= fRadiusSquared && m1 > m2) ? Part::E2 : Part::E1;
        else if (m2 <= fRadiusSquared)
            end = Part::E2;
        else
            continue;
        const float fDistance = FastSqrt(end == Part::E1 ? m1 : m2);
        const float fDepth = a_fRadius - fDistance;
        if (!(fDepth > fBest)) continue;
        const float u = end == Part::E1 ? 1.0f : 0.0f;
        if (!OverlapsVertically(edge, u, p.y, a_fHeight, &fAbove, &fBelow)) continue;
        // A centre right on the end gives no direction: no normal, no push.
        const CVector3 away = end == Part::E1 ? FlatUnit(fX1, fZ1) : FlatUnit(fX2, fZ2);
        const float fPush = fDepth + kGap;
        a_pResult->m_Correction = {fPush * away.x, 0.0f, fPush * away.z};
        RecordWall(edge, Contact{0.0f, u, i, end, p.y, fAbove, fBelow}, away, a_pResult);
        a_pResult->m_fBaseHeight = p.y;
        fBest = fDepth;
        bFound = true;
    }
    if (bFound) a_pResult->m_ui8Flags |= CKMoveResult::kFlagContact;
    return bFound;
}

int CKSrvCollision::SphereCastWalls(const CKRaySegment* a_pSegment, float a_fExtent, CKMoveResult* a_pResult,
                                    CKMoveResult* a_pFirst, const uint32_t* a_pMasks, uint8_t a_ui8Gather) {
    using namespace wallcast;
    if (a_pFirst) ClearContact(a_pFirst);
    if (a_ui8Gather) GatherForMove(this, a_pSegment, 0.0f, a_fExtent, a_pMasks, false);
    const CVector3& p0 = a_pSegment->m_Origin;
    const CVector3& d = a_pSegment->m_Delta;
    if (!m_pWallEdges || !m_ui32WallEdgeCount || (d.x == 0.0f && d.z == 0.0f)) {
        ClearContact(a_pResult);
        return 0;
    }
    // A segment gather leaves the normals to the cast.
    for (uint32_t i = 0; i < m_ui32WallEdgeCount; ++i) {
        CKWallEdge& edge = m_pWallEdges[i];
        const CVector3 normal = FlatUnit(edge.m_fDeltaZ, -edge.m_fDeltaX);
        edge.m_fNormalX = normal.x;
        edge.m_fNormalZ = normal.z;
    }
    const Motion motion(p0, d, 0.0f, a_fExtent);
    const Contact first = motion.Nearest(m_pWallEdges, m_ui32WallEdgeCount, false, Facing::ByOrigin, kNoEdge);
    if (!first.Found()) {
        ClearContact(a_pResult);
        return 0;
    }
    const CKWallEdge& wall = m_pWallEdges[first.m_ui32Edge];
    const CVector3 normal = motion.NormalAt(wall, first, true);
    const float k = (normal.x * d.x + normal.z * d.z) * (first.m_fT - 1.0f) + kGap;
    if (k < 0.0f) {
        ClearContact(a_pResult);
        return 0;
    }
    RecordWall(wall, first, normal, a_pResult);
    a_pResult->m_fBaseHeight = first.m_fY;
    return Slide(nullptr, m_pWallEdges, m_ui32WallEdgeCount, motion, first, normal, k, a_pResult, a_pFirst);
}

bool CKSrvCollision::RayCastWalls(const CVector3* a_pFrom, const CVector3* a_pTo, CVector3* a_pNormal) {
    CKRaySegment segment;
    segment.m_Origin = *a_pFrom;
    Vector3Subtract(&segment.m_Delta, a_pTo, a_pFrom);
    CKWallHit hit;
    if (!RayCastWalls(&segment, 0.0f, &hit, 0, nullptr, 1)) return false;
    *a_pNormal = hit.m_Normal;
    return true;
}
