/*
 * Defines the shared flat vector constants; both bounds are finite floats.
 */
#include "core/math/CVector2.h"

#include <cfloat>

const CVector2 Vector2Zero = {0.0f, 0.0f};
const CVector2 Vector2Lowest = {-FLT_MAX, -FLT_MAX};
const CVector2 Vector2Highest = {FLT_MAX, FLT_MAX};
