#pragma once
// The way out of the sample arena and the course along it, as grounds and as drawn pieces:
// a doorway through the arena's east wall, a causeway from there to the first streamed
// sector's floor, and bridges over the gaps between the streamed sectors' floors, all at
// y = 0 in the common sector and walled on both sides (free edges) so that nobody falls
// off; openings in the sectors' floors where the causeway and the bridges meet them. On
// the causeway stand a step to walk up and down, a wall to go round, a ledge to jump to,
// hang from, shimmy along and climb onto, and a slope too steep to stand on.
#include <cstdint>
#include <vector>

#include "writers/collision/CollisionRecords.h"
#include "writers/core/KwnWriters.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/level/SampleCollision.h"

namespace testdata {

// The doorway runs through the arena's east wall, from its inner face (x =
// kSampleArenaInner) to its outer face, |z| <= kSampleArenaDoorHalf.
constexpr float kSampleArenaWallOuter = 24.5f;
// The causeway: floor from the doorway to the first streamed sector's west edge, |z| <=
// kSampleCausewayHalf past the wall.
constexpr float kSampleCausewayEnd = 100.0f - kSampleSectorFloorHalf;
constexpr float kSampleCausewayHalf = 4.0f;
// The bridges over the gaps between the streamed sectors' floors (x from, x to), |z| <=
// kSampleBridgeHalf.
constexpr uint32_t kSampleBridgeCount = 2;
constexpr float kSampleBridges[kSampleBridgeCount][2] = {{140.0f, 160.0f}, {240.0f, 260.0f}};
constexpr float kSampleBridgeHalf = kSampleCausewayHalf;
// The side walls drawn along the causeway and the bridges (the grounds' free edges reach
// up without end).
constexpr float kSampleParapetHeight = 1.0f;
constexpr float kSampleParapetThickness = 0.5f;

// A place of the course: a box standing on the causeway's floor, its top at y = top.
struct SampleCourseBox {
    float minX, maxX, minZ, maxZ, top;
};
// The step: a slab across the whole causeway, low enough to walk up and down.
constexpr SampleCourseBox kSampleCourseStep = {28.0f, 31.0f, -4.0f, 4.0f, 0.35f};
// The wall: a block over the south half, too high to step or jump onto: the way goes round
// it to the north.
constexpr SampleCourseBox kSampleCourseWall = {34.0f, 36.0f, -4.0f, 0.0f, 2.5f};
// The ledge: a block on the south side whose flat top is grabbable; one jumps to its north
// edge, hangs from it, shimmies along it and climbs onto the top. The way passes north of
// it, as it passes the wall: along the north side the causeway is clear all the way.
constexpr SampleCourseBox kSampleCourseLedge = {42.0f, 47.0f, -4.0f, -1.0f, 2.4f};
// The slope: from the ledge's east edge (its top) down to the floor at maxX, 55 degrees
// steep (atan(2.4 / 1.68)): too steep to stand on, one slides down it.
constexpr SampleCourseBox kSampleCourseSlope = {47.0f, 48.68f, -4.0f, -1.0f, 2.4f};
static_assert(kSampleCourseSlope.minX == kSampleCourseLedge.maxX && kSampleCourseSlope.top == kSampleCourseLedge.top,
              "the slope runs down from the ledge's top");

// Bit 5 of a ground's second flag byte (its surface flags): a ledge a hero may grab.
constexpr uint16_t kSampleGrabbableGround = 0x20;

// The course's grounds, CGround instances of the common sector after the arena's (0); each
// streamed sector's floor comes after them, SampleSectorGround(k).
enum ESampleCourseGround : uint32_t {
    kSampleCausewayGround = 1,  // the doorway's floor and the causeway's, walls round the blocks
    kSampleStepGround,          // the step's top
    kSampleSlopeGround,
    kSampleLedgeGround,         // the ledge's top, grabbable
    kSampleBridgeGround,        // the first bridge, then the others
    kSampleCourseGroundEnd = kSampleBridgeGround + kSampleBridgeCount
};
constexpr uint32_t kSampleCourseGrounds = kSampleCourseGroundEnd - 1;
constexpr uint16_t SampleSectorGround(int a_iSector) {
    return static_cast<uint16_t>(kSampleCourseGrounds + a_iSector);
}
static_assert(kSampleBridges[kSampleBridgeCount - 1][1] <= kSampleCommonSectorEast,
              "the common sector holds the bridges");

// The course's grounds, in instance order (kSampleCausewayGround first).
std::vector<GroundSpec> SampleCourseGrounds();
// The half width of the opening in streamed sector a_iSector's floor where the causeway or
// a bridge meets its west (or east) edge; 0 where nothing does.
float SampleSectorOpening(int a_iSector, bool a_bEast);
// Draws the causeway, the bridges and the course: appends their nodes under the scene root
// (siblings, the last leading on to a_i32Next) and their geometries; answers the first node.
uint32_t AddSampleCourseScene(LevelFileWriter& a_Level, int32_t a_i32Next);

}  // namespace testdata
