/*
 * Passes g_pBackgroundCamera, read anew on each call, to CNode::Update; while it is null, this
 * node's renderables skip frustum culling.
 */
#include "graphics/scene/CSGBkgRootNode.h"

#include "core/objects/CKClassRegistry.h"
#include "graphics/CDisplay.h"

K_REGISTER_CLASS(CSGBkgRootNode);

void CSGBkgRootNode::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera*, int a_iDistanceCull,
                            float a_fMaxDistanceSq) {
    CNode::Update(a_ppRenderLists, a_pFrame, g_pBackgroundCamera, a_iDistanceCull, a_fMaxDistanceSq);
}
