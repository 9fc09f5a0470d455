#pragma once
// The navigation cell size, shared by every grid of the level and by the path-finding
// service: world units per cell side, with its half and its inverse kept beside it. The
// service reads the size from its level record and calls SetPFCellSize, which recomputes
// the other two; everything else only reads them.

extern float g_fPFCellSize;      // initial 1.0
extern float g_fPFHalfCellSize;  // g_fPFCellSize / 2
extern float g_fPFInvCellSize;   // 1 / g_fPFCellSize

// Sets the size and recomputes the half and the inverse. A size that is not a positive
// finite number leaves all three as they were and answers false.
bool SetPFCellSize(float a_fCellSize);
