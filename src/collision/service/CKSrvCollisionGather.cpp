// The query stamp, and the broad phase of the wall casts: the border edges of the grounds
// of the active sectors that a segment or a swept cylinder may meet, gathered into the
// candidate buffer.
#include <algorithm>

#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/service/CKSrvCollision.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKMeshKluster.h"
#include "core/loading/CKSector.h"
#include "core/objects/CKYellowPages.h"

namespace {

// A piece of a long segment starts this far along the last one, so that pieces overlap.
constexpr float kPieceOverlap = 0.999999f;

// Strict in x and z, and the query box's top above the other's bottom: the top of a
// sector or cell is not tested.
bool Overlaps(const CAxisAlignedBox& a_Query, const CAxisAlignedBox& a_Box) {
    return a_Query.m_Max.x > a_Box.m_Min.x && a_Query.m_Min.x < a_Box.m_Max.x && a_Query.m_Max.z > a_Box.m_Min.z &&
           a_Query.m_Min.z < a_Box.m_Max.z && a_Query.m_Max.y > a_Box.m_Min.y;
}

}  // namespace

bool CKSrvCollision::PassesMasks(uint16_t a_ui16Flags, const uint32_t* a_pMasks) {
    return !a_pMasks || ((a_ui16Flags & a_pMasks[0]) && !(a_ui16Flags & a_pMasks[1]));
}

uint16_t CKSrvCollision::NextQueryStamp() {
    if (m_ui16QueryStamp > kLastQueryStamp - 1) {
        m_ui16QueryStamp = 1;
        ResetQueryStamps();
    } else {
        ++m_ui16QueryStamp;
    }
    return m_ui16QueryStamp;
}

void CKSrvCollision::ResetQueryStamps() {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    if (!pLevel) return;
    for (CKSector* pSector = pLevel->GetNextActiveSector(nullptr); pSector;
         pSector = pLevel->GetNextActiveSector(pSector))
        for (CKMeshKluster* pCell = pSector->m_pFirstKluster; pCell; pCell = pCell->m_pNext)
            for (int a = 0; a < 3; ++a)
                for (uint16_t i = 0; i < pCell->m_aui16Counts[a]; ++i)
                    if (CKObject* pObject = pCell->m_apArrays[a][i]; pObject && pObject->IsKindOf(CCollisionObject::kClassId))
                        static_cast<CCollisionObject*>(pObject)->m_ui16QueryStamp = 0;
}

int CKSrvCollision::GatherWallsOnSegment(const CKRaySegment* a_pSegment, float a_fHeight, uint8_t a_ui8Cull,
                                         const uint32_t* a_pMasks, const CAxisAlignedBox* a_pBox, uint8_t a_ui8Depth) {
    GatherPieces(a_pSegment, 0.0f, a_fHeight, a_ui8Cull, a_pMasks, a_pBox, a_ui8Depth, false);
    return 0;
}

// A long sweep is cut like a segment, but its pieces keep the radius and stay sweeps:
// the cylinder casts need the ends, normals and offset edges only a sweep gather fills.
void CKSrvCollision::GatherWallsOnSweep(const CKRaySegment* a_pSegment, float a_fRadius, float a_fHeight,
                                        uint8_t a_ui8Cull, const uint32_t* a_pMasks, const CAxisAlignedBox* a_pBox,
                                        uint8_t a_ui8Depth) {
    GatherPieces(a_pSegment, a_fRadius, a_fHeight, a_ui8Cull, a_pMasks, a_pBox, a_ui8Depth, true);
}

void CKSrvCollision::GatherPieces(const CKRaySegment* a_pSegment, float a_fRadius, float a_fHeight, uint8_t a_ui8Cull,
                                  const uint32_t* a_pMasks, const CAxisAlignedBox* a_pBox, uint8_t a_ui8Depth,
                                  bool a_bSweep) {
    if (a_ui8Depth == 0) m_ui32WallEdgeCount = 0;
    if (a_ui8Depth <= kGatherMaxDepth) {
        const float fLength = Vector3Length(&a_pSegment->m_Delta);
        if (fLength > kGatherSplit) {
            // Pieces get boxes of their own: one box round a long segment takes in walls
            // far from it.
            CKRaySegment piece = *a_pSegment;
            Vector3Scale(&piece.m_Delta, &a_pSegment->m_Delta, kGatherPiece / fLength);
            GatherPieces(&piece, a_fRadius, a_fHeight, a_ui8Cull, a_pMasks, nullptr, a_ui8Depth, a_bSweep);
            CKRaySegment rest;
            Vector3Scale(&rest.m_Delta, &piece.m_Delta, kPieceOverlap);
            Vector3Add(&rest.m_Origin, &a_pSegment->m_Origin, &rest.m_Delta);
            Vector3Subtract(&rest.m_Delta, &a_pSegment->m_Delta, &rest.m_Delta);
            GatherPieces(&rest, a_fRadius, a_fHeight, a_ui8Cull, a_pMasks, nullptr,
                         static_cast<uint8_t>(a_ui8Depth + 1), a_bSweep);
            return;
        }
    }
    GatherWalls(a_pSegment, a_fRadius, a_fHeight, a_ui8Cull, a_pMasks, a_pBox, a_bSweep);
}

void CKSrvCollision::GatherWalls(const CKRaySegment* a_pSegment, float a_fRadius, float a_fHeight, uint8_t a_ui8Cull,
                                 const uint32_t* a_pMasks, const CAxisAlignedBox* a_pBox, bool a_bSweep) {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    if (!pLevel || !m_pWallEdges) return;
    const uint16_t ui16Stamp = NextQueryStamp();
    CAxisAlignedBox box;
    if (a_pBox) {
        box = *a_pBox;
    } else {
        CVector3 end;
        Vector3Add(&end, &a_pSegment->m_Origin, &a_pSegment->m_Delta);
        box.m_Min = {std::min(a_pSegment->m_Origin.x, end.x), std::min(a_pSegment->m_Origin.y, end.y),
                     std::min(a_pSegment->m_Origin.z, end.z)};
        box.m_Max = {std::max(a_pSegment->m_Origin.x, end.x), std::max(a_pSegment->m_Origin.y, end.y),
                     std::max(a_pSegment->m_Origin.z, end.z)};
    }
    box.m_Max.y += a_fHeight;
    if (a_bSweep) {
        box.m_Min.x -= a_fRadius;
        box.m_Min.z -= a_fRadius;
        box.m_Max.x += a_fRadius;
        box.m_Max.z += a_fRadius;
    }
    for (CKSector* pSector = pLevel->GetNextActiveSector(nullptr); pSector;
         pSector = pLevel->GetNextActiveSector(pSector)) {
        if (!Overlaps(box, pSector->m_Box)) continue;
        for (CKMeshKluster* pCell = pSector->m_pFirstKluster; pCell; pCell = pCell->m_pNext) {
            if (!Overlaps(box, pCell->m_Box)) continue;
            for (uint16_t i = 0; i < pCell->m_aui16Counts[0]; ++i) {
                CKObject* pObject = pCell->m_apArrays[0][i];
                if (!pObject || !pObject->IsKindOf(CGround::kClassId)) continue;
                CGround* pGround = static_cast<CGround*>(pObject);
                if (pGround->m_ui16QueryStamp == ui16Stamp) continue;
                const CAxisAlignedBox& ground = pGround->m_Box;
                if (ground.m_Max.x < box.m_Min.x || ground.m_Min.x > box.m_Max.x || ground.m_Max.z < box.m_Min.z ||
                    ground.m_Min.z > box.m_Max.z || ground.m_Min.y + pGround->m_fWallReach > box.m_Max.y)
                    continue;
                if (!pGround->IsEnabled() || !PassesMasks(pGround->m_ui16CollisionFlags, a_pMasks)) continue;
                pGround->m_ui16QueryStamp = ui16Stamp;
                if (a_bSweep)
                    pGround->GatherSweepEdges(m_pWallEdges, &m_ui32WallEdgeCount, a_pSegment, &box, a_fRadius,
                                              a_ui8Cull);
                else
                    pGround->GatherSegmentEdges(m_pWallEdges, &m_ui32WallEdgeCount, a_pSegment, &box, a_ui8Cull);
            }
        }
    }
}
