// The ground under points and ray casts: both search the active sectors only, through
// their collision cells, rejecting sectors, cells and objects by their boxes before any
// triangle work.
#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/service/CKSrvCollision.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKMeshKluster.h"
#include "core/loading/CKSector.h"
#include "core/objects/CKYellowPages.h"

namespace {

// The streamed sector when active, then the common sector.
constexpr int kMaxActiveSectors = 2;

// Fills the array in the level's own order and returns how many entries it wrote; the entries
// after that stay unset, so callers loop up to the count only. The array must have room for
// kMaxActiveSectors, and a null level gives 0.
int GetActiveSectors(CKLevel* a_pLevel, CKSector** a_ppOut) {
    int iCount = 0;
    if (!a_pLevel) return 0;
    for (CKSector* pSector = a_pLevel->GetNextActiveSector(nullptr); pSector && iCount < kMaxActiveSectors;
         pSector = a_pLevel->GetNextActiveSector(pSector))
        a_ppOut[iCount++] = pSector;
    return iCount;
}

// x and z inclusive; the bottom at most a_fClimb above the point, no upper bound.
bool HoldsColumn(const CAxisAlignedBox& a_Box, const CVector3* a_pPoint, float a_fClimb) {
    // With a climb of 0.5 and a point at y = 2, a box whose bottom is at 2.5 passes and one at
    // 2.75 does not, while a bottom far below the point passes however low its top is.
    return a_pPoint->x >= a_Box.m_Min.x && a_pPoint->x <= a_Box.m_Max.x && a_pPoint->z >= a_Box.m_Min.z &&
           a_pPoint->z <= a_Box.m_Max.z && a_Box.m_Min.y - a_pPoint->y <= a_fClimb;
}

// Needs the enabled bit, at least one include bit and no exclude bit. An include mask of 0
// therefore refuses every object, unlike PassesMasks, where a null mask pointer lets everything
// through.
bool PassesFilter(uint16_t a_ui16Flags, const CKCollisionFilter* a_pFilter) {
    return (a_ui16Flags & CCollisionObject::kEnabledBit) && (a_ui16Flags & a_pFilter->m_ui32IncludeMask) &&
           !(a_ui16Flags & a_pFilter->m_ui32ExcludeMask);
}

// The narrowed index is what contacts and hits store; FindGround later passes it back to GetSector
// to see whether the cached sector is still active.
uint8_t SectorNumber(const CKSector* a_pSector) { return static_cast<uint8_t>(a_pSector->m_i16Index); }

// The segment's extent on each axis, worked out once for the many cells a ray query
// looks at: a box it is apart from on an axis is one CAxisAlignedBox::IntersectsSegment
// refuses by that same comparison, so the full test is left for the boxes it overlaps.
struct SegmentExtent {
    CVector3 m_Low, m_High;
    explicit SegmentExtent(const CKRaySegment* a_pSegment) {
        const CVector3& o = a_pSegment->m_Origin;
        const CVector3& d = a_pSegment->m_Delta;
        const CVector3 end = {o.x + d.x, o.y + d.y, o.z + d.z};
        // A negative delta puts the end on the low side: from x = 5 with a delta of -3 the end is
        // 2, so low is 2 and high is 5. A zero delta makes both equal to the origin.
        m_Low = {d.x < 0.0f ? end.x : o.x, d.y < 0.0f ? end.y : o.y, d.z < 0.0f ? end.z : o.z};
        m_High = {d.x < 0.0f ? o.x : end.x, d.y < 0.0f ? o.y : end.y, d.z < 0.0f ? o.z : end.z};
    }
    // The comparisons are strict, so a box that merely touches the extent still goes on to the
    // full test. The segment passed in must be the one the extent was built from.
    bool Crosses(const CAxisAlignedBox& a_Box, const CKRaySegment* a_pSegment) const {
        if (m_High.x < a_Box.m_Min.x || m_Low.x > a_Box.m_Max.x || m_High.z < a_Box.m_Min.z ||
            m_Low.z > a_Box.m_Max.z || m_High.y < a_Box.m_Min.y || m_Low.y > a_Box.m_Max.y)
            return false;
        return a_Box.IntersectsSegment(&a_pSegment->m_Origin, &a_pSegment->m_Delta);
    }
};

}  // namespace

// Contacts and points are parallel arrays, and each contact carries its ground and sector from one
// call to the next. The first ground whose query succeeds is taken, in the order of sectors, cells
// and active lists; no other ground is compared with it. Without a level there are no active
// sectors, so each contact is reset and marked as having no ground.
void CKSrvCollision::FindGround(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContacts,
                                const CVector3* a_pPoints, int32_t a_i32Count) {
    CKLevel* pLevel = CKYellowPages::GetLevel();
    CKSector* apActive[kMaxActiveSectors];
    const int iActive = GetActiveSectors(pLevel, apActive);
    for (int32_t p = 0; p < a_i32Count; ++p) {
        CKGroundContact* pContact = &a_pContacts[p];
        const CVector3* pPoint = &a_pPoints[p];
        // A contact cached in a sector that has gone points into freed data: forget it.
        CKSector* pCached = pLevel ? pLevel->GetSector(pContact->m_ui8Sector) : nullptr;
        // A null sector never matches, because the active array holds only sectors that were
        // found.
        bool bCachedActive = false;
        for (int s = 0; s < iActive; ++s) bCachedActive = bCachedActive || apActive[s] == pCached;
        if (!bCachedActive) pContact->Reset();

        bool bFound = false;
        for (int s = 0; s < iActive && !bFound; ++s) {
            CKSector* pSector = apActive[s];
            // The sector must contain the point itself; the climb tolerance widens only the tests
            // of cells and grounds.
            if (!pSector->m_Box.ContainsPoint(pPoint)) continue;
            for (CKMeshKluster* pCell = pSector->m_pFirstKluster; pCell && !bFound; pCell = pCell->m_pNext) {
                if (!HoldsColumn(pCell->m_Box, pPoint, a_pFilter->m_fClimbTolerance) || !pCell->m_ppActive) continue;
                for (uint16_t i = 0; i < pCell->m_ui16ActiveCount; ++i) {
                    CKObject* pObject = pCell->m_ppActive[i];
                    if (!pObject || !pObject->IsKindOf(CGround::kClassId)) continue;
                    CGround* pGround = static_cast<CGround*>(pObject);
                    if (!HoldsColumn(pGround->m_Box, pPoint, a_pFilter->m_fClimbTolerance) ||
                        !PassesFilter(pGround->m_ui16CollisionFlags, a_pFilter))
                        continue;
                    // The cached query is tried only on the ground the contact already names. If
                    // it fails, the condition is false and the same ground still gets the full
                    // query in the next branch.
                    if (pContact->m_pGround == static_cast<CKGroundObject*>(pGround) &&
                        pGround->QueryCached(a_pFilter, pContact, pPoint)) {
                        bFound = true;
                    } else if (pGround->Query(a_pFilter, pContact, pPoint)) {
                        bFound = true;
                    }
                    if (bFound) {
                        // Recorded so that the next call can tell whether this contact's ground
                        // still belongs to an active sector.
                        pContact->m_ui8Sector = SectorNumber(pSector);
                        break;
                    }
                }
            }
        }
        // Query is relied on to set the state when it succeeds; here only the failure is written.
        if (!bFound) pContact->m_i32State = CKGroundContact::STATE_NO_GROUND;
    }
}

// Tests the lists picked by the mask and returns whether any cast hit. A hit does not stop the
// loops: the remaining objects are still cast against the same hit record. The stamp must come
// from NextQueryStamp and be shared by all cells of one ray, so that an object listed in several
// cells is cast once.
bool CKSrvCollision::RayCastCell(CKMeshKluster* a_pCell, uint16_t a_ui16Stamp, const CKRaySegment* a_pSegment,
                                 CCollisionHit* a_pHit, uint32_t a_ui32ListMask, uint8_t a_ui8Cull,
                                 const uint32_t* a_pMasks) {
    bool bHit = false;
    auto test = [&](CKObject* a_pObject, bool a_bEnabledGround) {
        if (!a_pObject || !a_pObject->IsKindOf(CCollisionObject::kClassId)) return;
        CCollisionObject* pObject = static_cast<CCollisionObject*>(a_pObject);
        if (pObject->m_ui16QueryStamp == a_ui16Stamp) return;
        // Only the grounds are checked for the enabled bit and the masks; objects of the other two
        // lists are cast whatever their flags. A refused ground is left unstamped, which costs a
        // repeated check in another cell but gives the same answer.
        if (a_bEnabledGround && (!pObject->IsEnabled() || !PassesMasks(pObject->m_ui16CollisionFlags, a_pMasks)))
            return;
        // Stamped before the cast, so a miss is not repeated from a neighbouring cell either.
        pObject->m_ui16QueryStamp = a_ui16Stamp;
        if (pObject->RayCast(a_pSegment, a_pHit, a_ui8Cull)) bHit = true;
    };
    if ((a_ui32ListMask & kListGrounds) && a_pCell->m_ppActive)
        for (uint16_t i = 0; i < a_pCell->m_ui16ActiveCount; ++i) test(a_pCell->m_ppActive[i], true);
    if (a_ui32ListMask & kListSecond)
        for (uint16_t i = 0; i < a_pCell->m_aui16Counts[1]; ++i) test(a_pCell->m_apArrays[1][i], false);
    if (a_ui32ListMask & kListThird)
        for (uint16_t i = 0; i < a_pCell->m_aui16Counts[2]; ++i) test(a_pCell->m_apArrays[2][i], false);
    return bHit;
}

// Returns 1 on a hit and 0 otherwise. The work runs in two stages under one stamp: the cell that
// holds the origin, then the other cells the segment crosses. Objects already cast in the first
// stage are skipped in the second.
uint8_t CKSrvCollision::RayCast(const CKRaySegment* a_pSegment, CCollisionHit* a_pHit, uint32_t a_ui32ListMask,
                                uint8_t a_ui8Cull, const uint32_t* a_pMasks) {
    const uint16_t ui16Stamp = NextQueryStamp();
    a_pHit->Reset();
    CKSector* apActive[kMaxActiveSectors];
    const int iActive = GetActiveSectors(CKYellowPages::GetLevel(), apActive);
    const CVector3* pOrigin = &a_pSegment->m_Origin;

    // The origin's own cell first: a hit there ends the query.
    bool bOriginInside = false;
    CKMeshKluster* pOriginCell = nullptr;
    // A sector may contain the origin without any of its cells doing so; the search then goes on
    // to the next active sector.
    for (int s = 0; s < iActive && !pOriginCell; ++s) {
        if (!apActive[s]->m_Box.ContainsPoint(pOrigin)) continue;
        bOriginInside = true;
        for (CKMeshKluster* pCell = apActive[s]->m_pFirstKluster; pCell; pCell = pCell->m_pNext)
            if (pCell->m_Box.ContainsPoint(pOrigin)) {
                pOriginCell = pCell;
                break;
            }
        if (pOriginCell &&
            RayCastCell(pOriginCell, ui16Stamp, a_pSegment, a_pHit, a_ui32ListMask, a_ui8Cull, a_pMasks)) {
            a_pHit->m_ui8Sector = SectorNumber(apActive[s]);
            return 1;
        }
    }
    // An origin outside all active sectors gives no hit, even when the segment runs into one of
    // them.
    if (!bOriginInside) return 0;

    bool bAny = false;
    const SegmentExtent extent(a_pSegment);
    for (int s = 0; s < iActive; ++s) {
        CKSector* pSector = apActive[s];
        if (!extent.Crosses(pSector->m_Box, a_pSegment)) continue;
        bool bSector = false;
        for (CKMeshKluster* pCell = pSector->m_pFirstKluster; pCell; pCell = pCell->m_pNext) {
            // The origin's cell has been cast already without a hit, otherwise the query would
            // have returned above.
            if (pCell == pOriginCell || !extent.Crosses(pCell->m_Box, a_pSegment)) continue;
            if (RayCastCell(pCell, ui16Stamp, a_pSegment, a_pHit, a_ui32ListMask, a_ui8Cull, a_pMasks)) bSector = true;
        }
        if (bSector) {
            // When casts succeed in both sectors, the later one overwrites the number of the
            // earlier.
            a_pHit->m_ui8Sector = SectorNumber(pSector);
            bAny = true;
        }
    }
    return bAny ? 1 : 0;
}
