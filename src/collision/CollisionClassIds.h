#pragma once
// The class identities of collision, spatial partitioning and path finding.
#include "gameplay/GameplayClassIds.h"

// clang-format off
// Bounding volumes (scene leaves tested against each other by the contact pass), and the
// level's spatial trees: the BSP tree, the quadtree over a triangle set and the agent
// quadtree of moving walls.
#define K_COLLISION_VOLUME_AND_TREE_CLASS_IDS(X)                     \
    X(CKBoundingVolume,        11,   13, abstract)                  \
    X(CKBoundingBox,           11,   16, abstract)                  \
    X(CKAABB,                  11,   17, concrete)                  \
    X(CKDynamicAABB,           11,    7, concrete)                  \
    X(CKOBB,                   11,   18, concrete)                  \
    X(CKBoundingSphere,        11,   14, concrete)                  \
    X(CKDynamicBoundingSphere, 11,   15, concrete)                  \
    X(CKDynBSphereProjectile,  11,    6, concrete)                  \
    X(CKAACylinder,            11,   24, concrete)                  \
    X(CKBsptree,               12,  476, concrete)                  \
    X(CKBsptreeNode,           12,  475, concrete)                  \
    X(CKQuadtree,              12,  383, concrete)                  \
    X(CKQuadtreeCell,          12,  382, concrete)                  \
    X(CKQuadtreeAgent,         12,  384, abstract)                  \
    X(CKQuadtreeAgentBranch,   12,  377, concrete)                  \
    X(CKQuadtreeAgentLeaf,     12,  378, concrete)

// Collision objects: the triangle meshes that characters stand on, bump into and aim at.
#define K_COLLISION_OBJECT_CLASS_IDS(X)                              \
    X(CCollisionObject,        12,   13, abstract)                  \
    X(CCollisionMesh,          12,   14, concrete)                  \
    X(CGround,                 12,   18, concrete)                  \
    X(CDynamicGround,          12,   19, concrete)                  \
    X(CWall,                   12,   20, concrete)                  \
    X(CDynamicWall,            12,   21, concrete)

// The collision service, the network service that has no network to serve, and the
// path-finding service.
#define K_COLLISION_SERVICE_CLASS_IDS(X)                             \
    X(CKSrvCollision,           1,    2, concrete)                  \
    X(CKSrvNetwork,             1,   24, concrete)                  \
    X(CKSrvPathFinding,         1,    6, concrete)

// Path finding: the areas of the navigation graph, the doors between them, the
// quadtree that finds the area under a point, and the path follower characters carry.
#define K_COLLISION_PATH_FINDING_CLASS_IDS(X)                        \
    X(CKPFGraphNode,           12,   16, concrete)                  \
    X(CKPFGraphTransition,     12,    2, concrete)                  \
    X(CKQuadTreeNode,          12,   91, abstract)                  \
    X(CKQuadTreeBranch,        12,  107, concrete)                  \
    X(CKQuadTreeLeaf,          12,  100, concrete)                  \
    X(CKQuadTreeRoot,          12,   99, concrete)                  \
    X(CKPathFindingCpnt,        6,   35, concrete)

// Paths evaluated by distance (splines and polylines), and the traveller that fires
// flags along one.
#define K_COLLISION_PATH_CLASS_IDS(X)                                \
    X(CKPath,                  12,   28, abstract)                  \
    X(CKSpline4,               12,   11, concrete)                  \
    X(CKLine,                  12,   30, concrete)                  \
    X(CKSpline4L,              12,   31, concrete)                  \
    X(CKFlaggedPath,           12,   23, concrete)

#define K_COLLISION_CLASS_IDS(X) \
    K_COLLISION_VOLUME_AND_TREE_CLASS_IDS(X) \
    K_COLLISION_OBJECT_CLASS_IDS(X) \
    K_COLLISION_SERVICE_CLASS_IDS(X) \
    K_COLLISION_PATH_FINDING_CLASS_IDS(X) \
    K_COLLISION_PATH_CLASS_IDS(X)

#define K_COLLISION_CLASS_IDS_FROM_BELOW(X)
// clang-format on

K_DEFINE_CLASS_TABLE(kCollisionClassTable, K_COLLISION_CLASS_IDS, K_COLLISION_CLASS_IDS_FROM_BELOW);
static_assert(class_ids::SharesOnlyTakenIdentities(kCollisionClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kCollisionClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kCollisionClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kCollisionClassTable, kGameplayClassTable));
