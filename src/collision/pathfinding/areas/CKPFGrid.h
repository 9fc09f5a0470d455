#pragma once
// The grid of square cells over one navigation area's world box. Column c covers world x
// from min x + c x cell size to min x + (c + 1) x cell size, row r likewise in z; a cell
// covers the box's whole height. The cell size is the level's (PFCellSize.h).
//
// What uses it: the path-finding service (Locate's box tests, IsWalkable's cell reads,
// CanWalkStraight through IsLineClear and IsStripClear, travel requests through
// WorldToCell, CellToWorld, AdjustTarget and SmoothPath, SetAreaBlocked through
// SetBoxBlocked), and puzzles and world devices that block and free the cells under them
// (SetBoxBlocked, SetDiscBlocked, the cell map's SetCellBlocked). Every caller selects its
// mover kind and sets the cell map's mask before a query that reads costs.
//
// Cell units: ((x - min x), (z - min z)) times the inverse cell size, as floats; a
// CVector2's y holds z.
#include <cstdint>

#include "collision/pathfinding/areas/CKPFCellMap.h"
#include "core/math/CAxisAlignedBox.h"
#include "core/math/CVector2.h"
#include "core/math/CVector3.h"

class CKStream;

class CKPFGrid {
public:
    // Line test modes: every tested cell must cost exactly 1, or merely not be blocked.
    enum ELineMode : int { kModeNotBlocked = 0, kModeCostOne = 1 };
    static constexpr int kMaxRings = 100;
    static constexpr uint32_t kMaxSmoothCells = 10000;

    // An empty box, no cells, mask 0xFF.
    CKPFGrid();
    virtual ~CKPFGrid() = default;
    CKPFGrid(const CKPFGrid&) = delete;
    CKPFGrid& operator=(const CKPFGrid&) = delete;

    // The minimum corner, then the maximum corner; nothing for the cells.
    virtual int Save(CKStream* a_pStream);
    // The minimum corner, the maximum corner, then the cell map. Corners that are not
    // finite numbers, or a cell map the map refuses, leave the grid empty. Answers 1.
    virtual int Load(CKStream* a_pStream, const char* a_szRecord = "navigation grid");
    // Frees the cells; the box stays.
    void Release() { m_CellMap.Release(); }

    // Truncated toward zero; a column equal to the column count is the last column,
    // likewise the row. Points outside the box are held to the grid's first and last
    // cells (callers pass points inside the box).
    void WorldToCell(const CVector3* a_pPoint, CKPFCell* a_pCell) const;
    // The cell's centre at the box's minimum height + 0.01.
    void CellToWorld(CKPFCell a_Cell, CVector3* a_pPoint) const;
    bool IsInside(int32_t a_i32Column, int32_t a_i32Row) const {
        return a_i32Column >= 0 && a_i32Column < m_CellMap.m_ui8Columns && a_i32Row >= 0 &&
               a_i32Row < m_CellMap.m_ui8Rows;
    }
    // A world point in cell units.
    CVector2 ToCellUnits(const CVector3* a_pPoint) const;

    // Whether the cells the segment crosses (points in cell units) pass the mode. Two
    // points of the same cell are clear; cells outside the grid count as clear.
    bool IsLineClear(const CVector2* a_pA, const CVector2* a_pB, int a_iMode) const;
    // The same for the strip of half width a_fRadius (world units) around the segment:
    // the cells crossed by its two borders are tested.
    bool IsStripClear(const CVector2* a_pA, const CVector2* a_pB, float a_fRadius, int a_iMode) const;

    // The centre of the point's cell when it is free (at the minimum height + 0.01);
    // otherwise the centre of the nearest free cell of the first of up to 100 rings
    // around it that has one, at the point's own height. False when none has.
    bool FindNearestFreeCell(const CVector3* a_pPoint, CVector3* a_pOut) const;
    // Fits a character of a_fRadius at the point: inside the nearest free cell, kept off
    // the blocked neighbours. False when no free cell lies within 100 rings.
    bool AdjustTarget(const CVector3* a_pPoint, CVector3* a_pTarget, float a_fRadius) const;
    // Thins a cell route into waypoint cells. a_pCells holds a_ui32Count cells, the end
    // cell first and the start cell last, as the cell search gives them; the leg's start
    // and end are world points. Writes the waypoints start side first into a_pOut, which
    // holds a_ui32Count cells (never fewer than 2), and answers their number.
    uint32_t SmoothPath(const CVector3* a_pLegStart, const CVector3* a_pLegEnd, float a_fRadius,
                        const CKPFCell* a_pCells, uint32_t a_ui32Count, CKPFCell* a_pOut) const;

    // Marks (or clears) the blocked bit of every cell under the box from a_pMin to a_pMax,
    // held inside the grid's box. Answers 1.
    int SetBoxBlocked(const CVector3* a_pMin, const CVector3* a_pMax, bool a_bBlocked);
    // Marks the cells under a disc: with a_bFast the filled midpoint circle of cells round
    // the centre cell, else every cell the disc touches. Answers 0 when the disc misses
    // the box, else 1.
    int SetDiscBlocked(const CVector3* a_pCentre, float a_fRadius, bool a_bBlocked, bool a_bFast);

    CAxisAlignedBox m_Box;
    CKPFCellMap m_CellMap;

private:
    bool IsCellClear(int32_t a_i32Column, int32_t a_i32Row, int a_iMode) const;
    // The grid lines of one axis crossed by the segment (ends ordered along that axis).
    bool IsWalkClear(const CVector2* a_pA, const CVector2* a_pB, bool a_bXMajor, int a_iMode) const;
    bool IsFree(int32_t a_i32Column, int32_t a_i32Row) const;
    void MarkCell(int32_t a_i32Column, int32_t a_i32Row, bool a_bBlocked);
};
