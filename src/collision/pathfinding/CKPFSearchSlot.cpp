/*
 * Builds a slot idle and returns it to idle; Reset leaves positions, leg points and the mover's
 * size as they were, so they mean nothing until the next request fills them.
 */
#include "collision/pathfinding/CKPFSearchSlot.h"

CKPFSearchSlot::CKPFSearchSlot()
    : m_Mover{0, 0.0f, 0.0f, 0.0f},
      m_ui32Idle(1),
      m_ui32Status(0),
      m_aui16Route{},
      m_ui16RouteLength(0),
      m_aCells{},
      m_ui32CellCount(0),
      m_ui32NodeCursor(0),
      m_ui32CellCursor(0),
      m_LegEnd{0.0f, 0.0f, 0.0f},
      m_ui32CrossingKey(0),
      m_NextLegStart{0.0f, 0.0f, 0.0f},
      m_LastPoint{0.0f, 0.0f, 0.0f} {}

void CKPFSearchSlot::Reset() {
    m_ui32Idle = 1;
    m_ui32Status = 0;
    m_Mover.m_ui32Flags &= ~kResetFlags;
    m_ui16RouteLength = 0;
    m_ui32CellCount = 0;
    m_ui32NodeCursor = 0;
    m_ui32CellCursor = 0;
}
