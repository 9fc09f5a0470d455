#include "sample/content/level/SampleNavigation.h"

#include <array>
#include <string>
#include <vector>

#include "collision/CollisionClassIds.h"
#include "writers/core/EngineRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "writers/collision/NavigationRecords.h"
#include "sample/content/level/SampleCollision.h"

namespace testdata {

namespace {

// The cells under a rectangle of half sides a_fHalfX, a_fHalfZ round (x, z), out to whole
// cells.
bool Under(int32_t a_i32Column, int32_t a_i32Row, float x, float z, float a_fHalfX, float a_fHalfZ) {
    return float(a_i32Column + 1) > x - a_fHalfX && float(a_i32Column) < x + a_fHalfX &&
           float(a_i32Row + 1) > z - a_fHalfZ && float(a_i32Row) < z + a_fHalfZ;
}

// The spectators stand along z = 21 from x = -11 to 11, the fountain at (7, -6).
constexpr float kSpectatorsZ = 21.0f;
constexpr float kSpectatorsHalfX = 12.0f;
constexpr float kFountain[2] = {7.0f, -6.0f};
constexpr float kFountainHalf = 1.0f;

// The areas reach below the floor: a point dropped onto the floor sinks into it a little
// and still lies in its area.
constexpr float kSampleNavBottom = -1.0f;

// One area's grid: columns from a_i32FirstColumn, all rows of the arena.
NavGridSpec AreaGrid(int32_t a_i32FirstColumn, int32_t a_i32Columns) {
    NavGridSpec grid;
    grid.min = {float(a_i32FirstColumn) * kSampleNavCellSize, kSampleNavBottom, float(-kSampleNavHalf) * kSampleNavCellSize};
    grid.max = {float(a_i32FirstColumn + a_i32Columns) * kSampleNavCellSize, kSampleNavHeight,
                float(kSampleNavHalf) * kSampleNavCellSize};
    for (int32_t row = -kSampleNavHalf; row < kSampleNavHalf; ++row) {
        std::string cells;
        for (int32_t column = a_i32FirstColumn; column < a_i32FirstColumn + a_i32Columns; ++column)
            cells += char('0' + SampleNavTerrain(column, row));
        grid.rows.push_back(cells);
    }
    return grid;
}

// The door from the area on one side of the seam into the other: its first box is the
// seam's cell column on the leaving side over the middle of the gap, its second box the
// column on the arriving side; the side code says which way the door faces.
NavTransitionSpec Door(bool a_bEastward, int32_t a_i32Target) {
    const float fHalf = kSampleNavDoorHalf, fCell = kSampleNavCellSize;
    const std::array<float, 3> west0{-fCell, kSampleNavBottom, -fHalf}, west1{0.0f, kSampleNavHeight, fHalf};
    const std::array<float, 3> east0{0.0f, kSampleNavBottom, -fHalf}, east1{fCell, kSampleNavHeight, fHalf};
    NavCrossingSpec crossing;
    crossing.firstMin = a_bEastward ? west0 : east0;
    crossing.firstMax = a_bEastward ? west1 : east1;
    crossing.secondMin = a_bEastward ? east0 : west0;
    crossing.secondMax = a_bEastward ? east1 : west1;
    // Any key; side 0 faces +x (its line is the first box's max x), side 1 faces -x.
    crossing.key = 128u | ((a_bEastward ? 0u : 1u) << 8);
    NavTransitionSpec door;
    door.target = a_i32Target;
    // Characters up to a cell across go through.
    door.sizeLimit = kSampleNavCellSize;
    door.crossings = {crossing};
    return door;
}

}  // namespace

uint8_t SampleNavTerrain(int32_t c, int32_t r) {
    const int32_t h = kSampleNavHalf;
    // The ring under the walls' inner faces (the cells reach past them).
    if (c == -h || c == h - 1 || r == -h || r == h - 1) return kSampleNavBlocked;
    // The seam between the areas, open at the door.
    if ((c == -1 || c == 0) && !(r >= kSampleNavDoorFrom && r < kSampleNavDoorTo)) return kSampleNavBlocked;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            if (Under(c, r, sx * kSampleColumnAt, sz * kSampleColumnAt, kSampleColumnHalf, kSampleColumnHalf))
                return kSampleNavBlocked;
    if (Under(c, r, kFountain[0], kFountain[1], kFountainHalf, kFountainHalf)) return kSampleNavBlocked;
    if (Under(c, r, 0.0f, kSpectatorsZ, kSpectatorsHalfX, 1.0f)) return kSampleNavBlocked;
    // The moving platform's slab passes too low to walk under anywhere along its track.
    const float fTrackX = 0.5f * (kSamplePlatformStart[0] + kSamplePlatformEnd[0]);
    const float fTrackHalfX = 0.5f * (kSamplePlatformEnd[0] - kSamplePlatformStart[0]) + kSamplePlatformHalf[0];
    if (Under(c, r, fTrackX, kSamplePlatformStart[2], fTrackHalfX, kSamplePlatformHalf[2])) return kSampleNavBlocked;
    return kSampleNavFloor;
}

void AddSampleNavigation(LevelFileWriter& level) {
    const int32_t west = Ref(class_ids::CKPFGraphNode, kSampleNavWest);
    const int32_t east = Ref(class_ids::CKPFGraphNode, kSampleNavEast);
    NavNodeSpec westNode, eastNode;
    westNode.grid = AreaGrid(-kSampleNavHalf, kSampleNavHalf);
    westNode.transitions = {Ref(class_ids::CKPFGraphTransition, 0)};
    eastNode.grid = AreaGrid(0, kSampleNavHalf);
    eastNode.transitions = {Ref(class_ids::CKPFGraphTransition, 1)};
    ClassOf(level, class_ids::CKPFGraphNode).Created(2, 2).records = {NavNodeRecord(westNode),
                                                                      NavNodeRecord(eastNode)};
    ClassOf(level, class_ids::CKPFGraphTransition).Created(2, 2).records = {NavTransitionRecord(Door(true, east)),
                                                                            NavTransitionRecord(Door(false, west))};
    // The root's quarters: west below and above row 0, then east below and above.
    ClassOf(level, class_ids::CKQuadTreeLeaf).Created(4, 4).records = {
        NavLeafRecord({kSampleNavWest}), NavLeafRecord({kSampleNavWest}), NavLeafRecord({kSampleNavEast}),
        NavLeafRecord({kSampleNavEast})};

    // The service lists the areas in index order and holds the root; it runs after the
    // services listed so far.
    NavServiceSpec service;
    service.nodes = {west, east};
    for (uint32_t i = 0; i < 4; ++i) service.rootChildren[i] = Ref(class_ids::CKQuadTreeLeaf, i);
    service.halfWidth = service.halfDepth = kSampleNavHalf;
    service.cellSize = kSampleNavCellSize;
    ClassOf(level, class_ids::CKSrvPathFinding).Existing(1).records = {NavServiceRecord(service)};
    LevelFileWriter::ClassSpec& services = ClassOf(level, class_ids::CKServiceManager);
    std::vector<int32_t> listed;
    if (!services.records.empty()) listed = ServiceListRefs(services.records[0]);
    listed.push_back(Ref(class_ids::CKSrvPathFinding, 0));
    services.Existing(1).records = {ServiceListRecord(listed)};
}

}  // namespace testdata
