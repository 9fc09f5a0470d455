#pragma once
// A level of the special scene nodes: a sector root (of sector a_i32Sector) holding a zone
// node that hides its sector, over an anchor aimed at the zone node; the zone's two shapes
// (a display box, then a sphere of radius 3 at the origin), a background root, and a hot
// spot 4 units up the zone node (on bone a_ui8HotSpotBone, 255 for the node itself).
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

void AddSpecialNodes(LevelFileWriter& a_Level, int32_t a_i32Sector, uint8_t a_ui8HotSpotBone);

}  // namespace testdata
