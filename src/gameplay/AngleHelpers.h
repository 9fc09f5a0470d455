#pragma once
// Angles in the horizontal plane, turning a direction about the vertical axis and points
// along an arc: shared by characters, mechanisms, effects and displays.
#include <cstdint>

#include "core/math/CVector3.h"

// Into [0, 2 pi).
float WrapAngle(float a_fAngle);
// Into [-pi, pi).
float WrapAngleSigned(float a_fAngle);
// Heading of b minus heading of a, in [0, 2 pi).
float HeadingDelta(const CVector3* a_pA, const CVector3* a_pB);
// Turns the direction by the angle from +X toward +Z and makes it horizontal and of unit
// length; the null vector and the angle 0 leave it as it is.
void RotateAboutVertical(CVector3* a_pDirection, float a_fAngle);
// Count points at the radius around the centre (at the centre's height), each one step
// further round from the start direction; the first is already one step away. The last
// direction, when asked, is the start direction turned count times.
void BuildArcPoints(const CVector3* a_pCentre, const CVector3* a_pStartDirection, float a_fStep, float a_fRadius,
                    CVector3* a_pPoints, uint8_t a_ui8Count, CVector3* a_pLastDirection);
