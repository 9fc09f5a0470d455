#pragma once
// Records of the collision classes as level files carry them: bounding volumes (a scene
// leaf's record, then the volume's), the BSP tree and its nodes, the quadtree and its
// cells, the agents of an agent quadtree, and the shared record of collision objects.
#include <array>
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct VolumeSpec {
    // The leaf: an unturned frame at pos.
    std::array<float, 3> pos{0, 0, 0};
    int32_t parent = kNoRef;
    uint32_t leafFlags = 0;
    int32_t nextSibling = kNoRef;
    // The volume.
    uint8_t flags = 1;
    uint8_t kind = 0;
    uint16_t hitFlags = 0;
    float radius = 1.0f;
    int32_t owner = kNoRef;
    // What the class reads after the owner: half extents (boxes), displacement (dynamic
    // box), radius and half height (cylinder); nothing for spheres.
    std::vector<float> shape;
};
Record VolumeRecord(VolumeSpec spec);

Record BsptreeRecord(int32_t root, std::array<uint32_t, 4> values);

// A count of -1 writes the real number of elements; any other value is written as given.
struct BspNodeSpec {
    uint64_t split = 0;
    uint32_t splitValue = 0;
    uint8_t splitByte = 16;
    int32_t first = kNoRef;
    int32_t second = kNoRef;
    std::array<int32_t, 2> pair{kNoRef, kNoRef};
    std::vector<uint32_t> items;
    int64_t itemCount = -1;
};
Record BspNodeRecord(BspNodeSpec spec);

struct QuadtreeSpec {
    int32_t first = kNoRef;
    int32_t second = kNoRef;
    uint32_t value = 0;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<uint16_t, 3>> triangles;
    std::array<uint32_t, 3> values{0, 0, 0};
    uint8_t dirty = 0;
    uint8_t secondDirty = 0;
    int64_t pointCount = -1;
    int64_t triangleCount = -1;
};
Record QuadtreeRecord(QuadtreeSpec spec);

struct QuadtreeCellSpec {
    int32_t first = kNoRef;
    int32_t second = kNoRef;
    std::array<float, 4> rect{0, 0, 0, 0};
    int32_t tree = kNoRef;
    int32_t further = kNoRef;
    std::array<int32_t, 4> children{kNoRef, kNoRef, kNoRef, kNoRef};
    std::vector<uint32_t> items;
    int64_t itemCount = -1;
};
Record QuadtreeCellRecord(QuadtreeCellSpec spec);

struct AgentSpec {
    std::array<float, 2> min{0, 0};  // (x, z)
    std::array<float, 2> max{0, 0};
    uint8_t byte = 0;
    int32_t parent = kNoRef;
    uint32_t value = 0;
    int32_t cell = kNoRef;
    int32_t cached = kNoRef;
    int32_t further = kNoRef;
    uint8_t dirty = 0;
    int32_t firstChild = kNoRef;  // branches only
};
Record AgentLeafRecord(AgentSpec spec);
Record AgentBranchRecord(AgentSpec spec);

// A collision object's shared record. The block size and the counts are written from
// the vertices and triangles unless given (>= 0).
struct CollisionMeshSpec {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<uint16_t, 3>> triangles;
    std::array<float, 6> box{0, 0, 0, 0, 0, 0};  // maximum x, y, z, then minimum
    uint16_t secondFlags = 0;
    uint16_t collisionFlags = 1;
    uint8_t extra = 0;
    int32_t agent = kNoRef;
    int32_t sector = kNoRef;
    int64_t blockSize = -1;
    int64_t triangleCount = -1;
    int64_t vertexCount = -1;
};
// The box is the vertices' own when it is left all zero.
Record CollisionMeshRecord(CollisionMeshSpec spec);

// A ground: the mesh record (whose block size then also holds the edges unless given),
// the free edges (a, b), the height walls (a, b, height at a, height at b), the wall
// reach and the further value.
struct HeightWallSpec {
    uint16_t a = 0, b = 0;
    float heightA = 0, heightB = 0;
};
struct GroundSpec {
    CollisionMeshSpec mesh;
    std::vector<std::array<uint16_t, 2>> freeEdges;
    std::vector<HeightWallSpec> heightWalls;
    float wallReach = 0;
    float furtherValue = 0;
    int64_t freeEdgeCount = -1;
    int64_t heightWallCount = -1;
};
Record GroundRecord(GroundSpec spec);

// A matrix in the kit's 64-byte layout: the rows right, up, at and position, the flag
// word after the first.
struct WallMatrix {
    std::array<std::array<float, 3>, 4> rows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    uint32_t flags = 3;
};

// A wall: the mesh record (vertices in the wall's frame, box in world space), then its
// matrix and the inverse.
struct WallSpec {
    CollisionMeshSpec mesh;
    WallMatrix matrix;
    WallMatrix inverse;
};
Record WallRecord(WallSpec spec);
// The 2 x 2 square of the wall's frame at local height 0, stood upright: local (x, y, z)
// is world (3 + y, 2 - x, z), so the wall stands on the plane x = 3 from y = 0 to 2 and
// z = 0 to 2, facing +x.
WallSpec UprightWall();

// What a moving ground or wall adds to its static record: its box in its own frame
// (maximum corner first), the owner node and a matrix: a ground's inverse, a wall's
// frame on the node.
struct NodeLinkSpec {
    std::array<float, 6> localBox{0, 0, 0, 0, 0, 0};
    int32_t owner = kNoRef;
    WallMatrix matrix;
};
struct DynamicGroundSpec {
    GroundSpec ground;
    NodeLinkSpec link;
};
Record DynamicGroundRecord(DynamicGroundSpec spec);
struct DynamicWallSpec {
    WallSpec wall;
    NodeLinkSpec link;
};
Record DynamicWallRecord(DynamicWallSpec spec);

// The collision service's record of its contact pass. Counts of -1 are written from the
// lists; pair links and list heads are pair indexes, 0xFFFF for none.
struct ContactPairSpec {
    uint8_t flags = 0x04;  // a single pair with its first enable bit
    uint8_t spare = 0;
    int32_t first = kNoRef;
    int32_t second = kNoRef;
    uint16_t firstListener = 0xFFFF;
    uint16_t secondListener = 0xFFFF;
    uint8_t priority = 0;
    uint16_t next = 0xFFFF;
    uint16_t skip = 0xFFFF;
    uint16_t previous = 0xFFFF;
};
struct ContactPassSpec {
    uint8_t usedSlots = 0;
    std::array<int32_t, 50> slots{};  // references to the service's 50 spheres
    std::vector<std::vector<int32_t>> groups;
    std::vector<int32_t> listeners;
    std::vector<ContactPairSpec> pairs;
    uint16_t inactive = 0xFFFF;
    uint16_t active = 0xFFFF;
    int64_t groupCount = -1;
    int64_t listenerCount = -1;
    int64_t pairCount = -1;
};
// The slots name the spheres as the level names the service's (category 11, class 6,
// instances 0 to 49), unless set.
ContactPassSpec PoolContactPass();
Record ContactPassRecord(ContactPassSpec spec);

}  // namespace testdata
