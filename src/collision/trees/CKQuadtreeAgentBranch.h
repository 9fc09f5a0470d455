#pragma once
// An agent whose box is the union of its children's (linked from the first child along
// the next-sibling links).
#include "collision/trees/CKQuadtreeAgent.h"

class CKQuadtreeAgentBranch : public CKQuadtreeAgent {
    K_DECLARE_CLASS(CKQuadtreeAgentBranch, CKQuadtreeAgent)
public:
    CKQuadtreeAgentBranch();
    // The agent's record, then the first child. A first child that is no agent, or the
    // branch itself, is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // A first child whose parent is another agent is dropped and reported.
    int AfterLoad(int a_iKind) override;
    // Brings dirty children up to date first; the branch's own flag stays as it is.
    void UpdateBounds() override;
    // Links a_pChild (whose parent is this branch) among the children, once.
    void AddChild(CKQuadtreeAgent* a_pChild);
    bool HasChild(const CKQuadtreeAgent* a_pChild) const;

    CKQuadtreeAgent* m_pFirstChild;

protected:
    void UpdateBoundsAt(uint32_t a_ui32Depth) override;
};
