#pragma once
// Putting a point on the ground under it, and into the navigation node it then lies in.
#include <cstdint>

#include "graphics/interfaces/CKSrvCollisionInterface.h"

// The filter a drop uses when it is given none: no tolerances, include mask 1, exclude 8.
inline constexpr CKCollisionFilter kDropFilter{0.0f, 0.0f, 1u, 8u};
// A dropped point ends this far below the contact point, inside the surface.
inline constexpr float kDropSink = 0.01f;

// The contact's ground point in world space, or the fallback when the contact holds no ground.
void GetContactPoint(const CKGroundContact* a_pContact, const CVector3* a_pFallback, CVector3* a_pOut);
// One ground query for the position (null filter: kDropFilter). With a surface at or just
// above the point the position becomes the contact point lowered by kDropSink; otherwise
// (above the climb tolerance, or no ground) it stays and the answer is false.
bool DropToGround(CKGroundContact* a_pContact, CVector3* a_pPosition, const CKCollisionFilter* a_pFilter);
// Drops the point from the top of its navigation node's box onto the ground, then locates
// it: on success the point and node hold the ground point and the node found, and
// *a_pbSameNode says whether the node is the one it was. Fails (false) when the node has
// no box, the drop finds no ground or the ground point lies in no node; a failed drop
// leaves point and node as they were.
bool ProbeGroundInPathCell(CKGroundContact* a_pContact, CVector3* a_pPoint, int16_t* a_pi16Node, bool* a_pbSameNode);
