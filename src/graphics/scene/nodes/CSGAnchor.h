#pragma once
// A leaf that gives the hook it names an anchored update every frame it is reached and
// not frozen. The hook lives above the graphics: it is reached through its interface,
// and a target that is no anchored hook is passed over.
#include "graphics/scene/CSGLeaf.h"

class CSGAnchor : public CSGLeaf {
    K_DECLARE_CLASS(CSGAnchor, CSGLeaf)
public:
    CSGAnchor();
    // The leaf's record; kind 0: the target reference.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Stamps itself, then (unless frozen) the target's anchored update.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;

    CKObject* m_pTarget;
};
