#pragma once
// A navigation area: a world box with its grid of cells, the transitions leading out of
// it, and the smaller areas nested inside it (raised floors and the like).
//
// What the path-finding service reads: m_Grid (box tests and every cell query), the
// transitions (Locate's neighbours, IsWalkable's doorways, the route search),
// m_ui16NodeIndex (which it sets to the node's place in its array after loading),
// FindNestedNode (Locate's refinement) and FindTransitionTo (GetTransition).
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "collision/pathfinding/areas/CKPFGrid.h"
#include "core/memory/CPtrList.h"
#include "core/objects/CKObject.h"

class CKPFGraphTransition;

class CKPFGraphNode : public CKObject {
    K_DECLARE_CLASS(CKPFGraphNode, CKObject)
public:
    CKPFGraphNode();
    ~CKPFGraphNode() override;

    // Frees the nested list's entries, the transition array and the cell data.
    void Release() override;
    // Codes 4 to 6 answer 1; any other code registers the node for saving.
    int Notify(int a_iCode) override { return NotifyForSaving(this, a_iCode); }
    // The notification of the navigation objects (nodes and transitions).
    static int NotifyForSaving(CKObject* a_pObject, int a_iCode);
    // Kind 0: the grid, the transitions, the nested nodes. A grid over 10000 cells,
    // cells or counts past the stream, references that are no transition or no graph
    // node, or a node nested in itself are refused, and the node keeps nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // The index of the first transition whose target is a_pNode, or -1.
    int32_t FindTransitionTo(const CKPFGraphNode* a_pNode) const;
    // The node's own index, or that of the last nested node (in list order) whose box
    // holds the point; the walk stops at the first nested node whose floor is above it.
    uint16_t FindNestedNode(const CVector3* a_pPoint) const;
    CKPFGraphNode* GetNestedNode(const CPtrList::Node* a_pEntry) const {
        return static_cast<CKPFGraphNode*>(a_pEntry->m_Value);
    }

    CKPFGrid m_Grid;
    CKPFGraphTransition** m_ppTransitions;
    uint16_t m_ui16TransitionCount;
    uint16_t m_ui16NodeIndex;
    CPtrList m_NestedNodes;  // CKPFGraphNode*, in the order opposite to the file

private:
    void FreeLinks();
};
