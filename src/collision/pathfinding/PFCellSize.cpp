#include "collision/pathfinding/PFCellSize.h"

#include <cmath>

float g_fPFCellSize = 1.0f;
float g_fPFHalfCellSize = 0.5f;
float g_fPFInvCellSize = 1.0f;

bool SetPFCellSize(float a_fCellSize) {
    // The inverse must stay finite too: the grids multiply by it.
    if (!std::isfinite(a_fCellSize) || !(a_fCellSize > 0.0f) || !std::isfinite(1.0f / a_fCellSize)) return false;
    g_fPFCellSize = a_fCellSize;
    g_fPFHalfCellSize = a_fCellSize * 0.5f;
    g_fPFInvCellSize = 1.0f / a_fCellSize;
    return true;
}
