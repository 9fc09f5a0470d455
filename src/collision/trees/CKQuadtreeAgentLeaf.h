#pragma once
// An agent that stands for one moving object.
#include "collision/trees/CKQuadtreeAgent.h"

class CKQuadtreeAgentLeaf : public CKQuadtreeAgent {
    K_DECLARE_CLASS(CKQuadtreeAgentLeaf, CKQuadtreeAgent)
public:
    void UpdateBounds() override { m_ui8Dirty = 0; }

protected:
    void UpdateBoundsAt(uint32_t) override { UpdateBounds(); }
};
