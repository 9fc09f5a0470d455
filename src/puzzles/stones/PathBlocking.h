#pragma once
// Marks the path-finding cells under a mechanism blocked or free, so that characters route
// round a stone, a block or a gate while it stands there.
struct CVector3;

// The squares of the navigation grid that holds the position, between (x - s, z - s) and
// (x + s, z + s), blocked or freed. Nothing without a path-finding service or when no
// navigation area holds the position.
void SetPathBlockedAround(const CVector3& a_Position, float a_fHalfSize, bool a_bBlocked);
