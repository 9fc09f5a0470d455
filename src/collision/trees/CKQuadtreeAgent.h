#pragma once
// The agent quadtree of moving objects: leaves carry the flat (x, z) box of an object,
// branches the union of their children's boxes, recomputed on demand. A moving wall
// writes its box into its leaf and marks the path to the root dirty; the marks stop at
// the first ancestor that is dirty already.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "core/math/CVector2.h"
#include "core/objects/CKObject.h"

struct CAxisAlignedBox;
class CKQuadtreeAgentBranch;
class CKQuadtreeCell;

class CKQuadtreeAgent : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKQuadtreeAgent, CKObject)
public:
    // The box of an agent with nothing in it (both corners).
    static constexpr float kEmpty = -3.4028235e38f;
    // Deepest chain of parents an agent tree may have; a longer one can only be a loop.
    static constexpr uint32_t kMaxDepth = 64;

    CKQuadtreeAgent();
    int Notify(int a_iCode) override;
    // Kind 0: the agent's record. A parent that is no branch, the agent itself, or a chain
    // of parents that loops or runs deeper than kMaxDepth is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Links the agent into its parent's children; a chain of parents that loops (seen
    // once every agent is loaded) is cut and reported.
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // Leaves clear their dirty flag; branches recompute their box from their children.
    virtual void UpdateBounds() = 0;

    // Marks the agent and its ancestors dirty, up to the first that is dirty already;
    // past the root, both dirty flags of the tree of the agent's cell.
    void MarkDirty();
    // Takes the x and z extent of a world box and marks the agent dirty.
    void SetBox(const CAxisAlignedBox* a_pBox);
    bool IsEmpty() const { return m_BoxMin.x == kEmpty && m_BoxMin.y == kEmpty; }

    CKQuadtreeAgent* m_pNext;  // next sibling; not in the record
    CVector2 m_BoxMin;         // (x, z)
    CVector2 m_BoxMax;
    uint8_t m_ui8Byte;
    CKQuadtreeAgentBranch* m_pParent;
    uint32_t m_ui32Value;
    CKQuadtreeCell* m_pCell;
    CKObject* m_pCached;  // cleared when the agent becomes dirty
    CKObject* m_pFurther;
    uint8_t m_ui8Dirty;

protected:
    // A refused record keeps none of its links.
    void DropLinks() { m_pParent = nullptr, m_pCell = nullptr, m_pCached = m_pFurther = nullptr; }
    // Depth of the agent below its root, or kMaxDepth + 1 when the chain of parents loops
    // or runs deeper.
    uint32_t Depth() const;
    // The branch's recursion (a_ui32Depth levels down from where it started).
    virtual void UpdateBoundsAt(uint32_t a_ui32Depth) = 0;
    friend class CKQuadtreeAgentBranch;
};
