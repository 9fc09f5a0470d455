/*
 * Maps world positions to the cells of an area's grid and answers geometric questions on them:
 * whether a line or a strip is open, where a mover can stand, and which cells of a route are
 * needed as waypoints. Points come in world units or in cell units counted from the box's minimum
 * corner, where a CVector2's y is the row axis (world z). SmoothPath builds on IsStripClear, which
 * builds on IsWalkClear and IsCellClear; SetBoxBlocked and SetDiscBlocked change the blocked bits
 * these read. Answers depend on the mover kind and mask selected beforehand.
 */
#include "collision/pathfinding/areas/CKPFGrid.h"

#include <cmath>

#include "collision/CollisionLoadErrors.h"
#include "collision/pathfinding/PFCellSize.h"
#include "core/io/CKStream.h"

namespace {

// Cell numbers of points far outside any grid are held here, so that converting them
// stays defined and the walks over them stay short.
constexpr float kGridFarCell = 1048576.0f;

// The negated comparison also catches NaN, which ends up at the low limit. The conversion cuts
// towards zero, so -0.5 becomes cell 0.
int32_t GridTruncCell(float a_f) {
    if (!(a_f > -kGridFarCell)) return -static_cast<int32_t>(kGridFarCell);
    if (a_f > kGridFarCell) return static_cast<int32_t>(kGridFarCell);
    return static_cast<int32_t>(a_f);
}

// Rounds down before converting, so -0.5 becomes -1 and a position just before the grid is not
// taken for its first cell.
int32_t GridFloorCell(float a_f) { return GridTruncCell(std::floor(a_f)); }

float GridClamp(float a_f, float a_fLow, float a_fHigh) { return a_f < a_fLow ? a_fLow : (a_f > a_fHigh ? a_fHigh : a_f); }

CVector2 GridCellCentre(CKPFCell a_Cell) {
    return {static_cast<float>(a_Cell.m_ui8Column) + 0.5f, static_cast<float>(a_Cell.m_ui8Row) + 0.5f};
}

}  // namespace

CKPFGrid::CKPFGrid() : m_Box(CAxisAlignedBox::Empty) {}

int CKPFGrid::Save(CKStream* a_pStream) {
    const float afCorners[6] = {m_Box.m_Min.x, m_Box.m_Min.y, m_Box.m_Min.z, m_Box.m_Max.x, m_Box.m_Max.y, m_Box.m_Max.z};
    for (float f : afCorners) a_pStream->WriteF32(f);
    return 1;
}

int CKPFGrid::Load(CKStream* a_pStream, const char* a_szRecord) {
    m_CellMap.Release();
    float afCorners[6];
    if (!a_pStream->ReadF32s(afCorners, 6)) return 1;
    // Checked before m_Box is written, so a refused record leaves the former box in place; an
    // infinite corner would spoil every cell number worked out from it.
    for (float f : afCorners) {
        if (!std::isfinite(f)) {
            RefuseCollisionRecord(a_pStream, a_szRecord, "a corner of the grid's box is not a finite number");
            return 1;
        }
    }
    m_Box.m_Min = {afCorners[0], afCorners[1], afCorners[2]};
    m_Box.m_Max = {afCorners[3], afCorners[4], afCorners[5]};
    m_CellMap.Load(a_pStream, a_szRecord);
    if (a_pStream->HasReadError()) m_CellMap.Release();
    return 1;
}

// The result is held inside the grid: with 20 columns, 25 becomes 19 and -3 becomes 0. An empty
// map gives cell (0, 0), which does not exist, so callers that go on to read or mark cells check
// CellCount first.
void CKPFGrid::WorldToCell(const CVector3* a_pPoint, CKPFCell* a_pCell) const {
    int32_t i32Column = GridTruncCell((a_pPoint->x - m_Box.m_Min.x) * g_fPFInvCellSize);
    int32_t i32Row = GridTruncCell((a_pPoint->z - m_Box.m_Min.z) * g_fPFInvCellSize);
    const int32_t i32LastColumn = m_CellMap.m_ui8Columns ? m_CellMap.m_ui8Columns - 1 : 0;
    const int32_t i32LastRow = m_CellMap.m_ui8Rows ? m_CellMap.m_ui8Rows - 1 : 0;
    i32Column = i32Column < 0 ? 0 : (i32Column > i32LastColumn ? i32LastColumn : i32Column);
    i32Row = i32Row < 0 ? 0 : (i32Row > i32LastRow ? i32LastRow : i32Row);
    a_pCell->m_ui8Column = static_cast<uint8_t>(i32Column);
    a_pCell->m_ui8Row = static_cast<uint8_t>(i32Row);
}

void CKPFGrid::CellToWorld(CKPFCell a_Cell, CVector3* a_pPoint) const {
    a_pPoint->x = (static_cast<float>(a_Cell.m_ui8Column) + 0.5f) * g_fPFCellSize + m_Box.m_Min.x;
    a_pPoint->y = m_Box.m_Min.y + 0.01f;
    a_pPoint->z = (static_cast<float>(a_Cell.m_ui8Row) + 0.5f) * g_fPFCellSize + m_Box.m_Min.z;
}

// Unlike WorldToCell this keeps fractions and does not clamp. A result of 3.5 lies in the middle
// of column 3, the same scale GridCellCentre uses.
CVector2 CKPFGrid::ToCellUnits(const CVector3* a_pPoint) const {
    return {(a_pPoint->x - m_Box.m_Min.x) * g_fPFInvCellSize, (a_pPoint->z - m_Box.m_Min.z) * g_fPFInvCellSize};
}

// Ground outside the grid counts as clear, so lines may run past its border. kModeCostOne is the
// stricter mode: it also turns down cells that can be entered at a price other than 1.
bool CKPFGrid::IsCellClear(int32_t a_i32Column, int32_t a_i32Row, int a_iMode) const {
    if (!IsInside(a_i32Column, a_i32Row)) return true;
    const uint8_t ui8Cost =
        m_CellMap.GetStepCost({static_cast<uint8_t>(a_i32Column), static_cast<uint8_t>(a_i32Row)});
    return a_iMode == kModeCostOne ? ui8Cost == 1 : !CKPFCellMap::IsBlockedCost(ui8Cost);
}

// The opposite rule to IsCellClear: a cell outside the grid is not free, since the callers look
// for a place to stand. The inside test has to come first, because the cast to a byte would turn
// column 256 into 0.
bool CKPFGrid::IsFree(int32_t a_i32Column, int32_t a_i32Row) const {
    return IsInside(a_i32Column, a_i32Row) &&
           !m_CellMap.IsBlocked({static_cast<uint8_t>(a_i32Column), static_cast<uint8_t>(a_i32Row)});
}

bool CKPFGrid::IsWalkClear(const CVector2* a_pA, const CVector2* a_pB, bool a_bXMajor, int a_iMode) const {
    // Major and minor coordinates of both ends; s is the end with the smaller major one.
    const float fAMajor = a_bXMajor ? a_pA->x : a_pA->y, fAMinor = a_bXMajor ? a_pA->y : a_pA->x;
    const float fBMajor = a_bXMajor ? a_pB->x : a_pB->y, fBMinor = a_bXMajor ? a_pB->y : a_pB->x;
    const bool bAFirst = fAMajor <= fBMajor;
    const float fSMajor = bAFirst ? fAMajor : fBMajor, fSMinor = bAFirst ? fAMinor : fBMinor;
    const float fEMajor = bAFirst ? fBMajor : fAMajor, fEMinor = bAFirst ? fBMinor : fAMinor;
    const float fLength = fEMajor - fSMajor;
    // Avoids dividing by zero. The callers pass the longer axis as the major one, so no length
    // along it means that the ends coincide.
    if (!(fLength > 0.0f)) return true;
    const float fSlope = (fEMinor - fSMinor) / fLength;
    const int32_t i32Count = a_bXMajor ? m_CellMap.m_ui8Columns : m_CellMap.m_ui8Rows;

    float fMajor = static_cast<float>(GridTruncCell(fSMajor) + 1);
    int32_t i32PreviousMinor = GridTruncCell(fSMinor);
    // Grid lines before -1 touch no cell of the grid: start the walk at -1, as if it had
    // come that far.
    if (fMajor < -1.0f) {
        // The minor position at line -2, one before the line the walk resumes at. With a start at
        // major -10, minor 0 and slope 0.5 it is 4, and line -1 then begins at 4.5.
        i32PreviousMinor = GridTruncCell(fSMinor + (-2.0f - fSMajor) * fSlope);
        fMajor = -1.0f;
    }
    float fMinor = fSMinor + (fMajor - fSMajor) * fSlope;
    auto test = [&](int32_t a_i32Major, int32_t a_i32Minor) {
        return a_bXMajor ? IsCellClear(a_i32Major, a_i32Minor, a_iMode) : IsCellClear(a_i32Minor, a_i32Major, a_iMode);
    };
    // Past the last grid line of the grid no cell is tested either.
    while (fMajor < fEMajor && fMajor <= static_cast<float>(i32Count)) {
        const int32_t i32Minor = GridTruncCell(fMinor);
        if (!test(GridTruncCell(fMajor + 0.5f), i32Minor)) return false;
        // This is why the loop still visits the line equal to the cell count: the cell behind it
        // is outside the grid, but the last cell before it may be entered by a change of row or
        // column right here.
        if (i32Minor != i32PreviousMinor) {
            // The line changed rows (columns) before this grid line: the cell it crossed
            // into there.
            if (!test(GridTruncCell(fMajor - 0.5f), i32Minor)) return false;
            i32PreviousMinor = i32Minor;
        }
        fMajor += 1.0f;
        fMinor += fSlope;
    }
    return true;
}

bool CKPFGrid::IsLineClear(const CVector2* a_pA, const CVector2* a_pB, int a_iMode) const {
    const int32_t i32AColumn = GridTruncCell(a_pA->x), i32ARow = GridTruncCell(a_pA->y);
    const int32_t i32BColumn = GridTruncCell(a_pB->x), i32BRow = GridTruncCell(a_pB->y);
    // Movement within one cell is clear without reading the cell, even when that cell is blocked.
    if (i32AColumn == i32BColumn && i32ARow == i32BRow) return true;
    if (!IsCellClear(i32AColumn, i32ARow, a_iMode) || !IsCellClear(i32BColumn, i32BRow, a_iMode)) return false;
    // Taking the longer axis keeps the slope between -1 and 1, so the minor cell changes by at
    // most one per grid line. IsWalkClear relies on that, as it tests a single extra cell for each
    // change.
    const bool bXMajor = std::fabs(a_pB->x - a_pA->x) >= std::fabs(a_pB->y - a_pA->y);
    return IsWalkClear(a_pA, a_pB, bXMajor, a_iMode);
}

bool CKPFGrid::IsStripClear(const CVector2* a_pA, const CVector2* a_pB, float a_fRadius, int a_iMode) const {
    if (GridTruncCell(a_pA->x) == GridTruncCell(a_pB->x) && GridTruncCell(a_pA->y) == GridTruncCell(a_pB->y)) return true;
    const float fDx = a_pB->x - a_pA->x, fDz = a_pB->y - a_pA->y;
    const float fLength = std::sqrt(fDx * fDx + fDz * fDz);
    const float fUx = fLength > 0.0f ? fDx / fLength : fDx;
    const float fUz = fLength > 0.0f ? fDz / fLength : fDz;
    // The radius is in world units and the points are in cell units, hence the scaling. From (1,
    // 1) to (5, 1) with a scaled radius of 0.4 the offset is (0, 0.4), and the borders run at y =
    // 1.4 and y = 0.6.
    const float fScale = a_fRadius * g_fPFInvCellSize;
    const CVector2 offset = {-fUz * fScale, fUx * fScale};
    const CVector2 aBorders[2][2] = {
        {{a_pA->x + offset.x, a_pA->y + offset.y}, {a_pB->x + offset.x, a_pB->y + offset.y}},
        {{a_pA->x - offset.x, a_pA->y - offset.y}, {a_pB->x - offset.x, a_pB->y - offset.y}}};
    for (const auto& border : aBorders)
        for (const CVector2& end : border)
            if (!IsCellClear(GridTruncCell(end.x), GridTruncCell(end.y), a_iMode)) return false;
    // Both borders are parallel to the middle line, so one major axis serves both.
    const bool bXMajor = std::fabs(fDx) >= std::fabs(fDz);
    for (const auto& border : aBorders)
        if (!IsWalkClear(&border[0], &border[1], bXMajor, a_iMode)) return false;
    return true;
}

// Tries the point's own cell, then square rings around it, and stops at the first ring with a free
// cell, taking the one nearest to the point in that ring. A point outside the grid starts from the
// border cell it clamps to. When no ring up to kMaxRings has a free cell the answer is false and
// a_pOut is untouched.
bool CKPFGrid::FindNearestFreeCell(const CVector3* a_pPoint, CVector3* a_pOut) const {
    if (m_CellMap.CellCount() == 0) return false;
    CKPFCell centre;
    WorldToCell(a_pPoint, &centre);
    if (!m_CellMap.IsBlocked(centre)) {
        CellToWorld(centre, a_pOut);
        return true;
    }
    const int32_t i32Column = centre.m_ui8Column, i32Row = centre.m_ui8Row;
    for (int32_t i = 1; i <= kMaxRings; ++i) {
        bool bFound = false;
        float fBest = 0.0f;
        CVector3 best{};
        auto consider = [&](int32_t a_i32Column, int32_t a_i32Row) {
            if (!IsFree(a_i32Column, a_i32Row)) return;
            CVector3 point;
            CellToWorld({static_cast<uint8_t>(a_i32Column), static_cast<uint8_t>(a_i32Row)}, &point);
            // Every candidate has the same height from CellToWorld, so fDy adds the same amount to
            // each and does not affect the choice.
            const float fDx = point.x - a_pPoint->x, fDy = point.y - a_pPoint->y, fDz = point.z - a_pPoint->z;
            const float fDistance = fDx * fDx + fDy * fDy + fDz * fDz;
            if (!bFound || fDistance < fBest) {
                bFound = true;
                fBest = fDistance;
                best = point;
            }
        };
        for (int32_t c = i32Column - i; c <= i32Column + i; ++c) consider(c, i32Row - i);
        for (int32_t c = i32Column - i; c <= i32Column + i; ++c) consider(c, i32Row + i);
        // The columns start and end one row inside the ring, because the two rows above already
        // covered the corners. Ring 2 is two rows of 5 and two columns of 3, 16 cells.
        for (int32_t r = i32Row - i + 1; r <= i32Row + i - 1; ++r) consider(i32Column - i, r);
        for (int32_t r = i32Row - i + 1; r <= i32Row + i - 1; ++r) consider(i32Column + i, r);
        if (bFound) {
            *a_pOut = {best.x, a_pPoint->y, best.z};
            return true;
        }
    }
    return false;
}

bool CKPFGrid::AdjustTarget(const CVector3* a_pPoint, CVector3* a_pTarget, float a_fRadius) const {
    CVector3 free;
    if (!FindNearestFreeCell(a_pPoint, &free)) return false;
    const float fHalf = g_fPFHalfCellSize;
    // Brings the point into the free cell's square. The 0.001 keeps it off the border, where it
    // could count as the neighbouring cell.
    CVector3 target = {GridClamp(a_pPoint->x, free.x - fHalf + 0.001f, free.x + fHalf - 0.001f), free.y,
                       GridClamp(a_pPoint->z, free.z - fHalf + 0.001f, free.z + fHalf - 0.001f)};
    const float fMargin = fHalf - a_fRadius;
    const float fXLow = free.x - fMargin + 0.001f, fXHigh = free.x + fMargin - 0.001f;
    const float fZLow = free.z - fMargin + 0.001f, fZHigh = free.z + fMargin - 0.001f;
    // Tells which edges the mover would reach over. With a half size of 0.5, a radius of 0.2 and
    // the cell's centre at 0, the inner range ends at 0.299, so a target at x = 0.4 gives 1.
    const int32_t i32Sx = target.x < fXLow ? -1 : (target.x > fXHigh ? 1 : 0);
    const int32_t i32Sz = target.z < fZLow ? -1 : (target.z > fZHigh ? 1 : 0);
    const float fXEdge = i32Sx > 0 ? fXHigh : fXLow;
    const float fZEdge = i32Sz > 0 ? fZHigh : fZLow;
    // Taken from the free point, not from a_pPoint, whose own cell may be blocked.
    CKPFCell cell;
    WorldToCell(&free, &cell);
    const int32_t i32Column = cell.m_ui8Column, i32Row = cell.m_ui8Row;

    if (i32Sx == 0 && i32Sz == 0) {
    } else if (i32Sx == 0) {
        // A free neighbour may be overlapped; otherwise the target moves back until the radius
        // fits. IsFree refuses cells outside the grid, so this also keeps the radius inside the
        // grid's border.
        if (!IsFree(i32Column, i32Row + i32Sz)) target.z = fZEdge;
    } else if (i32Sz == 0) {
        if (!IsFree(i32Column + i32Sx, i32Row)) target.x = fXEdge;
    } else {
        // Near a corner three neighbours matter. Once x or z has been pulled back the mover no
        // longer reaches the diagonal cell, so that one is looked at when both side cells are
        // free.
        bool bMovedX = false;
        if (!IsFree(i32Column + i32Sx, i32Row)) {
            target.x = fXEdge;
            bMovedX = true;
        }
        if (!IsFree(i32Column, i32Row + i32Sz)) {
            target.z = fZEdge;
        } else if (!bMovedX && !IsFree(i32Column + i32Sx, i32Row + i32Sz)) {
            // Both sides are open but the diagonal cell is not: keep clear of its corner.
            const bool bInCell = std::fabs(target.x - free.x) <= fHalf && std::fabs(target.z - free.z) <= fHalf;
            if (bInCell) {
                const float fKx = free.x + static_cast<float>(i32Sx) * fHalf;
                const float fKz = free.z + static_cast<float>(i32Sz) * fHalf;
                const float fVx = a_pPoint->x - fKx, fVz = a_pPoint->z - fKz;
                const float fD = std::sqrt(fVx * fVx + fVz * fVz);
                // Exactly on the corner there is no direction to move in, and the scale below
                // would divide by zero.
                if (fD == 0.0f) {
                    target.x = fXEdge;
                } else if (fD >= a_fRadius + 0.001f) {
                    target = *a_pPoint;
                } else {
                    // Stretches the offset from the corner to the radius plus 0.001. With radius
                    // 0.3 and offset (-0.06, -0.08), fD is 0.1 and the scale 3.01, which gives
                    // (-0.1806, -0.2408), a length of 0.301.
                    const float fScale = (a_fRadius + 0.001f) / fD;
                    target = {fKx + fVx * fScale, free.y, fKz + fVz * fScale};
                }
            } else {
                const float fOx = i32Sx > 0 ? target.x - fXHigh : fXLow - target.x;
                const float fOz = i32Sz > 0 ? target.z - fZHigh : fZLow - target.z;
                if (fOx <= fOz)
                    target.x = fXEdge;
                else
                    target.z = fZEdge;
            }
        }
    }
    *a_pTarget = target;
    return true;
}

uint32_t CKPFGrid::SmoothPath(const CVector3* a_pLegStart, const CVector3* a_pLegEnd, float a_fRadius,
                              const CKPFCell* a_pCells, uint32_t a_ui32Count, CKPFCell* a_pOut) const {
    // The route is stored end first: a_pCells[0] is the end cell and the last entry the start
    // cell. Waypoints are written in travel order, and 0 means that the leg needs none. a_pOut
    // needs room for a_ui32Count cells.
    if (a_ui32Count < 2) return 0;
    const CVector2 legStart = ToCellUnits(a_pLegStart);
    const CVector2 legEnd = ToCellUnits(a_pLegEnd);
    const CKPFCell endCell = a_pCells[0];
    const CKPFCell startCell = a_pCells[a_ui32Count - 1];
    // Tries the answers from the fewest waypoints up: none, one of the two centres, both. The
    // stretch between a centre and a leg end in the same cell needs no test, as IsStripClear
    // accepts it anyway.
    if (a_ui32Count == 2) {
        if (IsStripClear(&legStart, &legEnd, a_fRadius, kModeNotBlocked)) return 0;
        const CVector2 endCentre = GridCellCentre(endCell);
        if (IsStripClear(&legStart, &endCentre, a_fRadius, kModeNotBlocked)) {
            a_pOut[0] = endCell;
            return 1;
        }
        const CVector2 startCentre = GridCellCentre(startCell);
        if (IsStripClear(&startCentre, &legEnd, a_fRadius, kModeNotBlocked)) {
            a_pOut[0] = startCell;
            return 1;
        }
        a_pOut[0] = startCell;
        a_pOut[1] = endCell;
        return 2;
    }

    // First pass: the start cell, the cells where the route turns, the end cell. A turn
    // right after a turn is dropped when the corner it cuts is open ground of the same
    // cost; the cell before a straight run is put back when its turn was dropped.
    CKPFCell aList[kMaxSmoothCells];
    uint32_t ui32Listed = 0;
    auto append = [&](CKPFCell a_Cell) {
        if (ui32Listed < kMaxSmoothCells) aList[ui32Listed++] = a_Cell;
    };
    append(startCell);
    bool bPreviousStraight = false;
    bool bCornerDropped = false;
    // Counting down follows the direction of travel. At least three cells are left here, so the
    // index starts at 1 or more and the unsigned counter does not pass zero.
    for (uint32_t i = a_ui32Count - 2; i >= 1; --i) {
        const CKPFCell cell = a_pCells[i], previous = a_pCells[i + 1], next = a_pCells[i - 1];
        const bool bStraight = (cell.m_ui8Column == previous.m_ui8Column && cell.m_ui8Column == next.m_ui8Column) ||
                               (cell.m_ui8Row == previous.m_ui8Row && cell.m_ui8Row == next.m_ui8Row);
        if (bStraight) {
            // The start cell is already listed, so it is not put back. The route (0,0), (1,0),
            // (1,1), (2,1), (3,1), (4,1) on open ground of one cost drops both turns, puts (1,1)
            // back at (2,1), and ends as (0,0), (1,1), (4,1).
            if (i + 1 != a_ui32Count - 1 && !bPreviousStraight && bCornerDropped) append(previous);
        } else if (bPreviousStraight) {
            append(cell);
            bCornerDropped = false;
        } else {
            // The fourth cell of the square formed by the three: for (0,0), (1,0), (1,1) it is
            // (0,1).
            const CKPFCell corner = {cell.m_ui8Column != previous.m_ui8Column ? previous.m_ui8Column : next.m_ui8Column,
                                     cell.m_ui8Row != previous.m_ui8Row ? previous.m_ui8Row : next.m_ui8Row};
            const uint8_t ui8Cost = m_CellMap.GetStepCost(cell);
            if (m_CellMap.GetStepCost(previous) == ui8Cost && m_CellMap.GetStepCost(next) == ui8Cost &&
                !m_CellMap.IsBlocked(corner)) {
                bCornerDropped = true;
            } else {
                append(cell);
                bCornerDropped = false;
            }
        }
        bPreviousStraight = bStraight;
    }
    append(endCell);

    // Second pass: pull the string from the leg start through the listed cells to the
    // leg end; where the strip is blocked the last reachable cell becomes a waypoint.
    uint32_t ui32Waypoints = 0;
    CVector2 anchor = legStart;
    CKPFCell previousCell = aList[0];
    for (uint32_t j = 1; j <= ui32Listed; ++j) {
        const bool bLegEnd = j == ui32Listed;
        const CVector2 candidate = bLegEnd ? legEnd : GridCellCentre(aList[j]);
        // The first pull and the one to the leg end accept ground of cost 1 alone; in between,
        // blocked cells are what stops the strip. Dearer ground near either end therefore brings
        // the first or the last listed cell in as a waypoint.
        const int iMode = (j == 1 || bLegEnd) ? kModeCostOne : kModeNotBlocked;
        if (!IsStripClear(&anchor, &candidate, a_fRadius, iMode)) {
            a_pOut[ui32Waypoints++] = previousCell;
            anchor = GridCellCentre(previousCell);
        }
        // In the last round j is one past the list, so there is no cell to take.
        if (!bLegEnd) previousCell = aList[j];
        if (ui32Waypoints >= a_ui32Count) break;
    }
    return ui32Waypoints;
}

void CKPFGrid::MarkCell(int32_t a_i32Column, int32_t a_i32Row, bool a_bBlocked) {
    if (!IsInside(a_i32Column, a_i32Row)) return;
    m_CellMap.SetCellBlocked({static_cast<uint8_t>(a_i32Column), static_cast<uint8_t>(a_i32Row)}, a_bBlocked);
}

int CKPFGrid::SetBoxBlocked(const CVector3* a_pMin, const CVector3* a_pMax, bool a_bBlocked) {
    CVector3 a = *a_pMin, b = *a_pMax;
    if (!m_Box.ContainsPoint(&a)) m_Box.ClampPoint(a_pMin, &a);
    // Pulls the far corner back so that a box ending exactly on a grid line does not take the next
    // cell: with cells of size 1 counted from 0, a maximum of 3.0 becomes 2.999 and ends in column
    // 2.
    if (m_Box.ContainsPoint(&b))
        b = {b.x - 0.001f, b.y - 0.001f, b.z - 0.001f};
    else
        m_Box.ClampPoint(a_pMax, &b);
    if (m_CellMap.CellCount() == 0) return 1;
    CKPFCell from, to;
    WorldToCell(&a, &from);
    WorldToCell(&b, &to);
    for (int32_t r = from.m_ui8Row; r <= to.m_ui8Row; ++r)
        for (int32_t c = from.m_ui8Column; c <= to.m_ui8Column; ++c) MarkCell(c, r, a_bBlocked);
    return 1;
}

int CKPFGrid::SetDiscBlocked(const CVector3* a_pCentre, float a_fRadius, bool a_bBlocked, bool a_bFast) {
    const CVector3& c = *a_pCentre;
    // Answers 0 and marks nothing when the disc misses the box. In height the centre alone counts,
    // with the floor included and the top excluded.
    if (c.x - a_fRadius >= m_Box.m_Max.x || c.y >= m_Box.m_Max.y || c.z - a_fRadius >= m_Box.m_Max.z ||
        c.x + a_fRadius < m_Box.m_Min.x || c.y < m_Box.m_Min.y || c.z + a_fRadius < m_Box.m_Min.z)
        return 0;
    const float fInv = g_fPFInvCellSize;
    if (a_bFast) {
        const int32_t i32Cx = GridFloorCell((c.x - m_Box.m_Min.x) * fInv);
        const int32_t i32Cz = GridFloorCell((c.z - m_Box.m_Min.z) * fInv);
        // Far beyond any grid: a disc this wide covers every cell it can reach anyway.
        int32_t i32R = GridFloorCell((a_fRadius + g_fPFHalfCellSize) * fInv);
        // The half cell added above rounds the radius to the nearest whole cell: 1.3 cells become
        // 1, 1.6 become 2.
        if (i32R > 65535) i32R = 65535;
        if (i32R < 0) return 1;
        // Clips the span to the grid before looping, so a huge radius costs no extra steps along
        // the row.
        auto run = [&](int32_t a_i32Row, int32_t a_i32From, int32_t a_i32To) {
            if (a_i32Row < 0 || a_i32Row >= m_CellMap.m_ui8Rows) return;
            if (a_i32From < 0) a_i32From = 0;
            if (a_i32To >= m_CellMap.m_ui8Columns) a_i32To = m_CellMap.m_ui8Columns - 1;
            for (int32_t i = a_i32From; i <= a_i32To; ++i) MarkCell(i, a_i32Row, a_bBlocked);
        };
        // The rows of the eight symmetric points, filled between them.
        auto fill = [&](int32_t x, int32_t y) {
            run(i32Cz + y, i32Cx - x, i32Cx + x);
            run(i32Cz - y, i32Cx - x, i32Cx + x);
            run(i32Cz + x, i32Cx - y, i32Cx + y);
            run(i32Cz - x, i32Cx - y, i32Cx + y);
        };
        // Midpoint circle in whole cells: d decides whether y shrinks as x grows. Radius 2 visits
        // (0, 2), (1, 2) and (2, 1), which fills five rows of 3, 5, 5, 5 and 3 cells. Some rows
        // are filled more than once, which sets the same bits again.
        int32_t x = 0, y = i32R, d = 1 - i32R;
        fill(x, y);
        while (x < y) {
            if (d < 0) {
                d += 2 * x + 3;
            } else {
                d += 2 * (x - y) + 5;
                --y;
            }
            ++x;
            fill(x, y);
        }
        return 1;
    }
    // The exact variant counts cells from the world's origin, so the box's corner is turned into a
    // cell number of its own and subtracted when marking. The 0.001 absorbs rounding: a corner at
    // 6.9998 still gives 7.
    const int32_t i32OriginX = GridFloorCell(m_Box.m_Min.x * fInv + 0.001f);
    const int32_t i32OriginZ = GridFloorCell(m_Box.m_Min.z * fInv + 0.001f);
    int32_t i32X0 = GridFloorCell((c.x - a_fRadius) * fInv), i32X1 = GridFloorCell((c.x + a_fRadius) * fInv);
    int32_t i32Z0 = GridFloorCell((c.z - a_fRadius) * fInv), i32Z1 = GridFloorCell((c.z + a_fRadius) * fInv);
    // Only the grid's own cells can be marked.
    if (i32X0 < i32OriginX) i32X0 = i32OriginX;
    if (i32X1 > i32OriginX + m_CellMap.m_ui8Columns - 1) i32X1 = i32OriginX + m_CellMap.m_ui8Columns - 1;
    if (i32Z0 < i32OriginZ) i32Z0 = i32OriginZ;
    if (i32Z1 > i32OriginZ + m_CellMap.m_ui8Rows - 1) i32Z1 = i32OriginZ + m_CellMap.m_ui8Rows - 1;
    const float fCx = c.x * fInv, fCz = c.z * fInv, fR = a_fRadius * fInv;
    for (int32_t j = i32Z0; j <= i32Z1; ++j) {
        for (int32_t i = i32X0; i <= i32X1; ++i) {
            const float fI = static_cast<float>(i), fJ = static_cast<float>(j);
            // Distance from the centre to the nearest side of the cell's square, 0 when the centre
            // lies within its span. For a centre at 2.3, cell 3 is 0.7 away, cell 0 is 1.3 away
            // and cell 2 gives 0. A cell is thus marked as soon as the disc touches it.
            const float fDx = fCx < fI ? fI - fCx : (fCx > fI + 1.0f ? fCx - fI - 1.0f : 0.0f);
            const float fDz = fCz < fJ ? fJ - fCz : (fCz > fJ + 1.0f ? fCz - fJ - 1.0f : 0.0f);
            const bool bCentreIn = fDx == 0.0f && fDz == 0.0f;
            if (bCentreIn || fDx * fDx + fDz * fDz <= fR * fR) MarkCell(i - i32OriginX, j - i32OriginZ, a_bBlocked);
        }
    }
    return 1;
}
