/*
 * Fills a mover with default values, its size scaled from the half cell size: initially 0.2 x 0.5
 * = 0.1.
 */
#include "collision/pathfinding/PFRecords.h"

#include "collision/pathfinding/PFCellSize.h"

void InitPathFollowParams(CKPFMover* a_pMover) {
    a_pMover->m_ui32Flags = CKPFMover::kDefaultFlags;
    a_pMover->m_fSize = 0.2f * g_fPFHalfCellSize;
    a_pMover->m_fHeightTolerance = 0.2f;
    a_pMover->m_fMaxClimb = 1.0f;
}
