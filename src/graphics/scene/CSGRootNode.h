#pragma once
// The root of a scene (the renderer's two scene roots). It is also the sector renderer
// of the directory: the level hangs each streamed sector's scene root under it as a
// child, and takes it away again.
#include "core/interfaces/CKSectorRendererInterface.h"
#include "graphics/scene/CSGBranch.h"

class CSGRootNode : public CSGBranch, public CKSectorRendererInterface {
    K_DECLARE_CLASS(CSGRootNode, CSGBranch)
public:
    CSGRootNode();
    // Passes the code to each child.
    int Notify(int a_iCode) override;
    int GetSectorIndex() override { return 0; }

    // The scene root must be a scene node; anything else is refused and reported.
    bool IsSectorSceneAttached(CKObject* a_pSceneRoot) const override;
    void AttachSectorScene(CKObject* a_pSceneRoot) override;
    void DetachSectorScene(CKObject* a_pSceneRoot) override;
};
