#pragma once
// One travel request of the path-finding service: where from, where to, who travels,
// the route of areas once it is found and the waypoint cells of the leg being walked.
// The service owns 20 of them; a requester takes one with StartSearch and gives it back
// with Reset when it arrives or gives up.
#include <cstdint>

#include "collision/pathfinding/areas/CKPFCellMap.h"
#include "collision/pathfinding/PFRecords.h"
#include "core/math/CVector3.h"

class CKPFSearchSlot {
public:
    static constexpr uint32_t kMaxRouteNodes = 200;
    static constexpr uint32_t kMaxLegCells = 500;
    // The mover flags a request carries (kinds, key, blocked cells, closed doors), and
    // the ones Reset clears.
    static constexpr uint32_t kRequestFlags = 0x1FFF;
    static constexpr uint32_t kResetFlags = 0x7FF;

    // Idle.
    CKPFSearchSlot();

    // Frees the slot: idle, status 0, the mover's kinds and key cleared, no route, no
    // cells, both cursors at the start.
    void Reset();
    bool IsIdle() const { return m_ui32Idle != 0; }

    CKPFPosition m_Start;
    CKPFPosition m_Target;
    CKPFMover m_Mover;
    uint32_t m_ui32Idle;
    uint32_t m_ui32Status;  // EPFStatus bits
    uint16_t m_aui16Route[kMaxRouteNodes];  // node indices, start area first
    uint16_t m_ui16RouteLength;
    CKPFCell m_aCells[kMaxLegCells];  // the current leg's waypoints, start side first
    uint32_t m_ui32CellCount;
    uint32_t m_ui32NodeCursor;  // the route index of the current leg
    uint32_t m_ui32CellCursor;
    CVector3 m_LegEnd;
    uint32_t m_ui32CrossingKey;
    CVector3 m_NextLegStart;
    CVector3 m_LastPoint;  // the last point handed out
};
