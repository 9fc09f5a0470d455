#pragma once
// The path-finding cells that mechanisms standing on the grid block while they stand
// there, shared by every grid mechanism.
struct CVector3;

// Locates the path-finding cell that holds the position and sets or clears the blocked
// bit of its grid square; false (nothing changed) when the point lies in no cell.
bool SetPathBlockedAtPosition(const CVector3& a_Position, bool a_bBlocked);
