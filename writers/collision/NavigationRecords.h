#pragma once
// Records of the navigation data as level files carry them: an area (graph node) with its
// grid of cells, a transition with its crossings, and the path-finding quadtree's root,
// branches and leaves.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

// A grid drawn as text, one string per row (row 0 first), one character per cell: '0'-'7'
// the terrain value, '#' value 7. Columns are the strings' length.
struct NavGridSpec {
    std::array<float, 3> min{0, 0, 0};
    std::array<float, 3> max{0, 0, 0};
    std::vector<std::string> rows;
    // Written in place of the real sizes when not negative.
    int32_t columns = -1;
    int32_t rowCount = -1;
    // Cells bytes left out at the end (a record cut inside its cells).
    uint32_t missingBytes = 0;
};
// The grid's own bytes: corners, sizes, cells. With max left at its default the box is
// the cells at a cell size of 1 from min, a height of 2.
void WriteNavGrid(ByteWriter& out, const NavGridSpec& spec);

// A count of -1 writes the real number of elements; any other value is written as given.
struct NavNodeSpec {
    NavGridSpec grid;
    std::vector<int32_t> transitions;
    std::vector<int32_t> nested;
    int64_t transitionCount = -1;
    int64_t nestedCount = -1;
};
Record NavNodeRecord(NavNodeSpec spec);

struct NavCrossingSpec {
    std::array<float, 3> firstMin{0, 0, 0};
    std::array<float, 3> firstMax{1, 1, 1};
    std::array<float, 3> secondMin{1, 0, 0};
    std::array<float, 3> secondMax{2, 1, 1};
    uint32_t key = 128;
};

struct NavTransitionSpec {
    uint32_t flags = 6;  // open now and at the start
    int32_t target = kNoRef;
    uint32_t admissionFlags = 1031;
    float sizeLimit = 0.1f;
    float heightTolerance = 0.2f;
    float maxClimb = 1.0f;
    std::vector<NavCrossingSpec> crossings;
    int64_t crossingCount = -1;
};
Record NavTransitionRecord(NavTransitionSpec spec);

Record NavBranchRecord(std::array<int32_t, 4> children, int32_t splitColumn, int32_t splitRow);
Record NavRootRecord(std::array<int32_t, 4> children, int32_t centreColumn, int32_t centreRow, int32_t halfWidth,
                     int32_t halfDepth);
Record NavLeafRecord(std::vector<uint16_t> indices, int64_t count = -1);

// The path-finding service's level record: the node references, the quadtree root and
// the cell size.
struct NavServiceSpec {
    std::vector<int32_t> nodes;
    int64_t nodeCount = -1;
    std::array<int32_t, 4> rootChildren{kNoRef, kNoRef, kNoRef, kNoRef};
    int32_t centreColumn = 0;
    int32_t centreRow = 0;
    int32_t halfWidth = 0;
    int32_t halfDepth = 0;
    float cellSize = 1.0f;
    // Bytes left out at the end (a record cut short).
    uint32_t missingBytes = 0;
};
Record NavServiceRecord(NavServiceSpec spec);

// The path-finding component's level record.
struct PathFindingCpntSpec {
    float arrivalTolerance = 0.04f;
    uint32_t moverFlags = 1031;
    float moverSize = 0.1f;
    float heightTolerance = 0.2f;
    float maxClimb = 1.0f;
    uint32_t flags = 0;
    // Bytes left out at the end (a record cut short).
    uint32_t missingBytes = 0;
};
Record PathFindingCpntRecord(PathFindingCpntSpec spec);

}  // namespace testdata
