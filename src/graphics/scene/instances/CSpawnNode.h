#pragma once
// A node that stands for the current shake instance of a spawn pool's entry: idle at its
// home matrix until a spawn point enters its activation box, then moved by the pool's
// instance, faded with the camera distance.
#include "graphics/scene/CNode.h"
#include "graphics/scene/instances/CSpawnRecord.h"

class CSpawnNode : public CNode {
    K_DECLARE_CLASS(CSpawnNode, CNode)
public:
    // Also destroys the home matrix.
    void Release() override;
    // The node's record, then the spawn record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    virtual bool QuerySpawnFlag() { return false; }

    CSpawnRecord m_Spawn;
};
