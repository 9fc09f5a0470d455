// The path-finding service's routes: the route of areas (FindPath, and the first phase
// of a travel request), the leg searches over one area's cells, and handing the points
// out one by one.
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "collision/pathfinding/CKSrvPathFinding.h"

namespace {

// The graph of areas as the route search sees it, for the service's current mover.
struct ServiceAreas {
    // SearchRoute writes the service's m_CurrentMover just before it builds this view, so the
    // flags and size read here are those of the slot being searched.
    const CKSrvPathFinding& m_Service;

    // Counts the stored transitions unfiltered, so it is an upper bound on the visits
    // ForEachTarget makes, not their exact number.
    uint32_t TransitionCount(const CKPFNodeItem& a_Node) const { return a_Node.m_pNode->m_ui16TransitionCount; }
    template <class TVisit>
    void ForEachTarget(const CKPFNodeItem& a_Node, TVisit&& a_Visit) const {
        const CKPFMover& mover = m_Service.m_CurrentMover;
        const bool bClosedToo = (mover.m_ui32Flags & CKPFMover::kUseClosedTransitions) != 0;
        const CKPFGraphNode* pNode = a_Node.m_pNode;
        for (uint32_t i = 0; i < pNode->m_ui16TransitionCount; ++i) {
            const CKPFGraphTransition* pTransition = pNode->m_ppTransitions[i];
            // The closed-transition flag lifts only the open test; IsPassable must still admit the
            // mover.
            if (!pTransition || (!pTransition->IsOpen() && !bClosedToo) || !pTransition->IsPassable(&mover)) continue;
            CKPFGraphNode* pTarget = pTransition->m_pTarget;
            // Only the level's own nodes: their index names them in the visited map.
            if (!pTarget || m_Service.GetNode(pTarget->m_ui16NodeIndex) != pTarget) continue;
            a_Visit(CKPFNodeItem{pTarget, pTarget->m_ui16NodeIndex});
        }
    }
};

// The centre of a box.
CVector3 BoxCentre(const CAxisAlignedBox& a_Box) {
    return {(a_Box.m_Min.x + a_Box.m_Max.x) * 0.5f, (a_Box.m_Min.y + a_Box.m_Max.y) * 0.5f,
            (a_Box.m_Min.z + a_Box.m_Max.z) * 0.5f};
}

// The bounds are tested first, so IsBlocked is asked only about cells inside the map.
bool IsCellOffGrid(const CKPFGrid& a_Grid, CKPFCell a_Cell) {
    return a_Cell.m_ui8Column >= a_Grid.m_CellMap.m_ui8Columns || a_Cell.m_ui8Row >= a_Grid.m_CellMap.m_ui8Rows ||
           a_Grid.m_CellMap.IsBlocked(a_Cell);
}

}  // namespace

// Positions are copied, so the caller's records need not outlive the call. The slot's cursors and
// counts are cleared because a slot is reused by later requests.
void CKSrvPathFinding::PrepareSlot(CKPFSearchSlot* a_pSlot, const CKPFPosition* a_pFrom, const CKPFPosition* a_pTo,
                                   const CKPFMover* a_pMover) {
    a_pSlot->m_ui32Status = PF_BUSY | PF_NEED_ROUTE_SEARCH;
    a_pSlot->m_ui32Idle = 0;
    a_pSlot->m_Start = *a_pFrom;
    a_pSlot->m_Target = *a_pTo;
    // Only the kRequestFlags bits come from the caller's mover; the slot's other flag bits stay.
    // Height tolerance and climb are not copied.
    a_pSlot->m_Mover.m_ui32Flags = (a_pSlot->m_Mover.m_ui32Flags & ~CKPFSearchSlot::kRequestFlags) |
                                   (a_pMover->m_ui32Flags & CKPFSearchSlot::kRequestFlags);
    a_pSlot->m_Mover.m_fSize = a_pMover->m_fSize;
    a_pSlot->m_ui16RouteLength = 0;
    a_pSlot->m_ui32CellCount = 0;
    a_pSlot->m_ui32NodeCursor = 0;
    a_pSlot->m_ui32CellCursor = 0;
    a_pSlot->m_LastPoint = a_pFrom->m_Point;
}

// Takes the first idle slot and only prepares it, without searching. Answers kNoSlot when none is
// idle.
uint8_t CKSrvPathFinding::StartSearch(const CKPFPosition* a_pFrom, const CKPFPosition* a_pTo,
                                      const CKPFMover* a_pMover) {
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        if (!m_aSlots[i].IsIdle()) continue;
        PrepareSlot(&m_aSlots[i], a_pFrom, a_pTo, a_pMover);
        return static_cast<uint8_t>(i);
    }
    return kNoSlot;
}

// Runs the route search at once in a borrowed slot and reports whether a route exists and how many
// areas it has; no cells are searched.
bool CKSrvPathFinding::FindPath(const CKPFPosition* a_pFrom, const CKPFPosition* a_pTo, const CKPFMover* a_pMover,
                                uint16_t* a_pui16Count) {
    if (a_pFrom->m_i16Node == -1 || a_pTo->m_i16Node == -1) return false;
    const uint8_t ui8Slot = StartSearch(a_pFrom, a_pTo, a_pMover);
    if (ui8Slot == kNoSlot) return false;
    CKPFSearchSlot& slot = m_aSlots[ui8Slot];
    // SearchRoute answers exactly this pair of bits on success, so any other value means failure.
    const bool bFound = SearchRoute(&slot) == (PF_BUSY | PF_NEED_LEG_SEARCH);
    // Must be read before the reset below. On failure the caller's count is left as it was.
    if (bFound && a_pui16Count) *a_pui16Count = slot.m_ui16RouteLength;
    slot.Reset();
    return bFound;
}

// Does one phase per call: first the route of areas, then in a later call the cells of one leg. A
// slot in any other state is left alone.
void CKSrvPathFinding::ContinueSearch(uint32_t a_ui32Slot) {
    CKPFSearchSlot* pSlot = GetSlot(a_ui32Slot);
    if (!pSlot || pSlot->IsIdle()) return;
    if (pSlot->m_ui32Status & PF_NEED_ROUTE_SEARCH) {
        // This tests bit 0 alone, so a mover with kinds 7 also takes this branch, as 7 & 1 = 1.
        if (pSlot->m_Mover.m_ui32Flags & 1) {
            // Kind-1 movers travel from and to the positions exactly as given.
            const bool bStartLost = !IsInsideNode(&pSlot->m_Start);
            // Not returned yet: the target is checked too, and if both are lost the target's
            // status replaces this one.
            if (bStartLost) pSlot->m_ui32Status = PF_FAILED | PF_START_LOST;
            if (!IsInsideNode(&pSlot->m_Target)) {
                pSlot->m_ui32Status = PF_FAILED | PF_TARGET_LOST;
                return;
            }
            if (bStartLost) return;
        } else {
            Locate(&pSlot->m_Start);
            Locate(&pSlot->m_Target);
        }
        pSlot->m_ui32Status = SearchRoute(pSlot);
    } else if (pSlot->m_ui32Status & PF_NEED_LEG_SEARCH) {
        pSlot->m_ui32Status = SearchLeg(pSlot);
    }
}

// Returns the slot's new status rather than storing it; the route itself goes into the slot only
// on success.
uint32_t CKSrvPathFinding::SearchRoute(CKPFSearchSlot* a_pSlot) {
    CKPFGraphNode* pStart = GetNode(a_pSlot->m_Start.m_i16Node);
    if (!pStart) return PF_FAILED | PF_START_LOST;
    CKPFGraphNode* pGoal = GetNode(a_pSlot->m_Target.m_i16Node);
    if (!pGoal) return PF_FAILED | PF_TARGET_LOST;
    // ServiceAreas reads this shared mover during the search, so it must be set first.
    m_CurrentMover.m_ui32Flags = a_pSlot->m_Mover.m_ui32Flags;
    m_CurrentMover.m_fSize = a_pSlot->m_Mover.m_fSize;
    CKPFNodeItem aRoute[CKPFSearchSlot::kMaxRouteNodes];
    const int32_t i32Found = m_NodeSearch.Search(
        ServiceAreas{*this}, CKPFNodeItem{pStart, static_cast<uint32_t>(a_pSlot->m_Start.m_i16Node)},
        CKPFNodeItem{pGoal, static_cast<uint32_t>(a_pSlot->m_Target.m_i16Node)}, aRoute);
    // Zero means no route, a negative result means the search ran out of records, and a positive
    // one is the number of areas.
    if (i32Found == 0) return PF_FAILED;
    if (i32Found < 0) return PF_FAILED | PF_OVERFLOW;
    // With length 3, aRoute {9, 4, 2} from goal 9 back to start 2 is stored as {2, 4, 9}.
    const uint32_t ui32Length =
        i32Found < static_cast<int32_t>(CKPFSearchSlot::kMaxRouteNodes) ? i32Found : CKPFSearchSlot::kMaxRouteNodes;
    // The search writes the goal first; the slot keeps the start first.
    for (uint32_t i = 0; i < ui32Length; ++i)
        a_pSlot->m_aui16Route[i] = static_cast<uint16_t>(aRoute[ui32Length - 1 - i].m_ui32Index);
    a_pSlot->m_ui16RouteLength = static_cast<uint16_t>(ui32Length);
    return PF_BUSY | PF_NEED_LEG_SEARCH;
}

// Finds where the current leg ends and, unless it is the last, where the next one starts.
// SearchLeg relies on m_NextLegStart being left here by the leg before.
bool CKSrvPathFinding::FindLegEnd(CKPFSearchSlot* a_pSlot, const CVector3* a_pLegStart, CVector3* a_pLegEnd) {
    const uint32_t ui32Leg = a_pSlot->m_ui32NodeCursor;
    // In a route of 3 areas the cursor value 2 is the last leg, which ends at the target and
    // crosses nothing.
    if (ui32Leg + 1 >= a_pSlot->m_ui16RouteLength) {
        *a_pLegEnd = a_pSlot->m_Target.m_Point;
        a_pSlot->m_LegEnd = *a_pLegEnd;
        return true;
    }
    const CKPFGraphTransition* pTransition =
        GetTransition(a_pSlot->m_aui16Route[ui32Leg], a_pSlot->m_aui16Route[ui32Leg + 1]);
    if (!pTransition || !pTransition->m_ui32CrossingCount) return false;
    const CKPFCrossing* pCrossing = nullptr;
    if (pTransition->UsesCrossingList()) {
        // The nearest door whose key the mover holds; with none the leg has no end.
        const int32_t i32Crossing = pTransition->ChooseCrossing(a_pSlot->m_Mover.GetKey(), a_pLegStart);
        if (i32Crossing < 0) return false;
        pCrossing = &pTransition->m_pCrossings[i32Crossing];
        *a_pLegEnd = BoxCentre(pCrossing->m_FirstBox);
        a_pSlot->m_NextLegStart = BoxCentre(pCrossing->m_SecondBox);
    } else {
        pCrossing = &pTransition->m_pCrossings[0];
        // The leg ends at the point of the departure box that clamping the leg start gives, so a
        // start already level with the opening keeps its line.
        pCrossing->m_FirstBox.ClampPoint(a_pLegStart, a_pLegEnd);
        CVector3 next = *a_pLegEnd;
        const CAxisAlignedBox& arrival = pCrossing->m_SecondBox;
        // Only the coordinate across the border changes. For side 1, a leg end of (4, 0, 7) and an
        // arrival box with minimum x 5 give a next start of (5, 0, 7).
        switch (pCrossing->GetSide()) {
            case 0: next.x = arrival.m_Max.x; break;
            case 1: next.x = arrival.m_Min.x; break;
            case 2: next.z = arrival.m_Max.z; break;
            default: next.z = arrival.m_Min.z; break;
        }
        a_pSlot->m_NextLegStart = next;
    }
    a_pSlot->m_ui32CrossingKey = pCrossing->GetKey();
    a_pSlot->m_LegEnd = *a_pLegEnd;
    return true;
}

// Searches the cells of the area under the node cursor. Legs must be searched in route order,
// since each after the first starts where the previous one's crossing led.
uint32_t CKSrvPathFinding::SearchLeg(CKPFSearchSlot* a_pSlot) {
    const uint32_t ui32Leg = a_pSlot->m_ui32NodeCursor;
    if (ui32Leg >= a_pSlot->m_ui16RouteLength) return PF_FAILED;
    CKPFGraphNode* pNode = GetNode(a_pSlot->m_aui16Route[ui32Leg]);
    if (!pNode) return PF_FAILED;
    // Held as a copy because FindLegEnd overwrites m_NextLegStart before the start is turned into
    // a cell.
    const CVector3 legStart = ui32Leg == 0 ? a_pSlot->m_Start.m_Point : a_pSlot->m_NextLegStart;
    CVector3 legEnd;
    if (!FindLegEnd(a_pSlot, &legStart, &legEnd)) return PF_FAILED;

    CKPFGrid& grid = pNode->m_Grid;
    // The blocked setting stays in the grid and the step costs are shared by all maps, so both are
    // set for this mover before any cell is tested.
    grid.m_CellMap.SetIgnoreBlocked(!a_pSlot->m_Mover.HonoursBlocked());
    CKPFCellMap::SelectMoverKind(a_pSlot->m_Mover.GetKinds());
    CKPFCell startCell, endCell;
    grid.WorldToCell(&legStart, &startCell);
    grid.WorldToCell(&legEnd, &endCell);
    // Cleared before the checks, so a failed leg does not keep the cells of the previous one.
    a_pSlot->m_ui32CellCount = 0;
    if (IsCellOffGrid(grid, startCell)) return PF_FAILED | PF_START_LOST;
    if (IsCellOffGrid(grid, endCell)) return PF_FAILED | PF_TARGET_LOST;

    const CKPFCellMap& cells = grid.m_CellMap;
    const auto stepCost = [&cells](uint8_t a_ui8Column, uint8_t a_ui8Row) {
        return cells.GetStepCost({a_ui8Column, a_ui8Row});
    };
    CKPFCellItem aPath[CKPFSearchSlot::kMaxLegCells];
    const int32_t i32Found =
        m_CellSearch.Search(cells.m_ui8Columns, cells.m_ui8Rows, stepCost, CKPFCellItem{startCell.m_ui8Column,
                                                                                         startCell.m_ui8Row},
                            CKPFCellItem{endCell.m_ui8Column, endCell.m_ui8Row}, aPath);
    if (i32Found == 0) return PF_FAILED;
    if (i32Found < 0) return PF_FAILED | PF_OVERFLOW;
    CKPFCell aCells[CKPFSearchSlot::kMaxLegCells];
    const uint32_t ui32Count =
        i32Found < static_cast<int32_t>(CKPFSearchSlot::kMaxLegCells) ? i32Found : CKPFSearchSlot::kMaxLegCells;
    // Copied in the order the search wrote them; unlike the route of areas, nothing is reversed
    // here.
    for (uint32_t i = 0; i < ui32Count; ++i) aCells[i] = CKPFCell{aPath[i].m_ui8Column, aPath[i].m_ui8Row};
    a_pSlot->m_ui32CellCount =
        grid.SmoothPath(&legStart, &legEnd, a_pSlot->m_Mover.m_fSize, aCells, ui32Count, a_pSlot->m_aCells);
    a_pSlot->m_ui32CellCursor = 0;
    // Without a busy bit, the next GetNextPoint starts handing out this leg's points.
    return PF_OK;
}

// Hands out the leg's cells, then the leg's end, then asks for the next leg's search, and finishes
// with the target. The point is written only when the status has PF_OK.
uint32_t CKSrvPathFinding::GetNextPoint(uint32_t a_ui32Slot, int16_t* a_pi16Node, CVector3* a_pPoint) {
    CKPFSearchSlot* pSlot = GetSlot(a_ui32Slot);
    if (!pSlot || pSlot->IsIdle()) return PF_FAILED;
    const uint32_t ui32Status = pSlot->m_ui32Status;
    if (ui32Status & (PF_FAILED | PF_BUSY)) return ui32Status;
    // After arrival, further calls repeat the last point.
    if (ui32Status & PF_ARRIVED) {
        *a_pPoint = pSlot->m_LastPoint;
        return ui32Status;
    }
    // The call after a leg's end gives no point; it only queues the search that ContinueSearch
    // will run for the next area.
    if (ui32Status & PF_LEG_END) {
        pSlot->m_ui32Status = PF_BUSY | PF_NEED_LEG_SEARCH;
        return pSlot->m_ui32Status;
    }
    const CKPFGraphNode* pNode = GetNode(pSlot->m_aui16Route[pSlot->m_ui32NodeCursor]);
    if (pSlot->m_ui32CellCursor < pSlot->m_ui32CellCount && pNode) {
        pNode->m_Grid.CellToWorld(pSlot->m_aCells[pSlot->m_ui32CellCursor++], a_pPoint);
    } else if (pSlot->m_ui32NodeCursor + 1 < pSlot->m_ui16RouteLength) {
        *a_pPoint = pSlot->m_LegEnd;
        pSlot->m_ui32Status = PF_OK | PF_LEG_END;
        // Advanced now, so that both the node reported here and the next SearchLeg refer to the
        // area being entered. This is the only branch that writes a_pi16Node.
        ++pSlot->m_ui32NodeCursor;
        pSlot->m_ui32CellCursor = 0;
        *a_pi16Node = static_cast<int16_t>(pSlot->m_aui16Route[pSlot->m_ui32NodeCursor]);
    } else {
        *a_pPoint = pSlot->m_Target.m_Point;
        // The exact target is handed out, not the centre of its cell.
        pSlot->m_ui32Status = PF_OK | PF_ARRIVED;
    }
    pSlot->m_LastPoint = *a_pPoint;
    return pSlot->m_ui32Status;
}
