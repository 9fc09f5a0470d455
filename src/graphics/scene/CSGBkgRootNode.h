#pragma once
// A node whose subtree is collected with the display's background camera, whatever
// camera the pass hands it.
#include "graphics/scene/CNode.h"

class CSGBkgRootNode : public CNode {
    K_DECLARE_CLASS(CSGBkgRootNode, CNode)
public:
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
};
