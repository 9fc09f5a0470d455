#pragma once
// The sample level's navigation data: the arena floor split at x = 0 into a west and an
// east area, each with a grid of unit cells, joined by a door (a transition each way with
// one crossing) in a line of blocked cells along the seam; the cells under the stone
// columns, the fountain, the spectators and the moving platform's track, and the ring of
// cells under the walls, are blocked; the path-finding quadtree's root and leaves find the
// area under a point; and the path-finding service, which holds them, in the service list.
#include <cstdint>

#include "writers/core/KwnWriters.h"

namespace testdata {

// The areas cover |x|, |z| <= kSampleNavHalf (whole cells of size kSampleNavCellSize), from
// the floor's height up kSampleNavHeight; the west area is x <= 0, the east one x >= 0.
constexpr float kSampleNavCellSize = 1.0f;
constexpr int32_t kSampleNavHalf = 24;
constexpr float kSampleNavHeight = 4.0f;
constexpr uint16_t kSampleNavWest = 0;
constexpr uint16_t kSampleNavEast = 1;
// The seam's cells are free for kSampleNavDoorFrom <= z < kSampleNavDoorTo; the door's
// boxes are the seam's cells on either side over the middle of that gap.
constexpr int32_t kSampleNavDoorFrom = -3;
constexpr int32_t kSampleNavDoorTo = 3;
constexpr float kSampleNavDoorHalf = 2.0f;
// The terrain values of the cells: open floor, and blocked.
constexpr uint8_t kSampleNavFloor = 1;
constexpr uint8_t kSampleNavBlocked = 7;

// The terrain value of the absolute cell (floor(x), floor(z)) of the arena.
uint8_t SampleNavTerrain(int32_t a_i32Column, int32_t a_i32Row);
// Adds the navigation objects to a level that BuildSampleLevel filled.
void AddSampleNavigation(LevelFileWriter& a_Level);

}  // namespace testdata
