#pragma once
// The path-finding quadtree: it finds the navigation area under a point when Locate has
// no usable hint. It works on absolute cells: column = floor(x / cell size), row =
// floor(z / cell size), so cell 0 starts at world 0 and negative coordinates floor toward
// minus infinity. Branches split a square of cells into four; leaves list the areas
// overlapping theirs. Separate from the collision service's quadtree.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "core/objects/CKObject.h"

class CKPFGraphNode;

class CKQuadTreeNode : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKQuadTreeNode, CKObject)
public:
    // The longest chain of branches a tree may have; a longer one can only be a loop.
    static constexpr uint32_t kMaxDepth = 64;

    bool IsOwnedByLevel() const override { return true; }
    // The index of the area under the cell at that height, -1 when none. a_ppNodes holds
    // the service's a_ui32NodeCount areas; an index past them is never answered.
    virtual int16_t FindNode(int32_t a_i32Column, int32_t a_i32Row, float a_fHeight, CKPFGraphNode* const* a_ppNodes,
                             uint32_t a_ui32NodeCount) const = 0;
};
