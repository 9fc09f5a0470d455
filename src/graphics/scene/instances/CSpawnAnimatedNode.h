#pragma once
// A spawn node that also borrows one of its pool's animated skeleton instances: the pool
// binds the instance to the node and animates it at most once a frame, however many
// nodes show it.
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/instances/CSpawnRecord.h"

class CSpawnAnimatedNode : public CAnimatedNode {
    K_DECLARE_CLASS(CSpawnAnimatedNode, CAnimatedNode)
public:
    ~CSpawnAnimatedNode() override;

    // Forgets the borrowed skeleton, then as an animated node, then the home matrix.
    void Release() override;
    // Drops the borrowed skeleton and controller; writes nothing.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // The animated node's record, then the spawn record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    virtual bool QuerySpawnFlag() { return false; }

    CSpawnRecord m_Spawn;
    int32_t m_i32PoolAnimationIndex = -1;  // the pool's animated instance, -1 none

private:
    // The pool's hierarchy is not the node's to destroy.
    void ForgetBorrowedSkeleton();
};
