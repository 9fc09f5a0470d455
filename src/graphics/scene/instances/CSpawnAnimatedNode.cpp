/*
 * Animates and draws a node with a skeleton instance borrowed from its spawn pool. Update stops
 * unless TestSpawn passes, then takes a pool index, lets the pool animate that instance and draws
 * with the sphere it returns. The borrowed hierarchy must be forgotten before the base class tears
 * down its own.
 */
#include "graphics/scene/instances/CSpawnAnimatedNode.h"

#include "core/objects/CKClassRegistry.h"
#include "graphics/spawn/CKSpawnPool.h"
#include "platform/kit/anim/KitHAnim.h"

K_REGISTER_CLASS(CSpawnAnimatedNode);

CSpawnAnimatedNode::~CSpawnAnimatedNode() { ForgetBorrowedSkeleton(); }

void CSpawnAnimatedNode::ForgetBorrowedSkeleton() {
    // A skeleton of the node's own record hangs on its own root frame; any other is the pool's.
    if (m_pHierarchy && (!m_pSkeletonRoot || m_pHierarchy->m_pParentFrame != m_pSkeletonRoot)) m_pHierarchy = nullptr;
}

void CSpawnAnimatedNode::Release() {
    m_i32PoolAnimationIndex = -1;
    // Must come before the base Release, which would otherwise still find the pool's hierarchy in
    // m_pHierarchy.
    ForgetBorrowedSkeleton();
    CAnimatedNode::Release();
    m_Spawn.DestroyHomeMatrix();
}

int CSpawnAnimatedNode::Save(CKStream*, int) {
    m_i32PoolAnimationIndex = -1;
    SetSkeleton(nullptr, nullptr, false, false);
    return 1;
}

int CSpawnAnimatedNode::Load(CKStream* a_pStream, int a_iKind) {
    const int iNode = CAnimatedNode::Load(a_pStream, a_iKind);
    if (iNode != 1 || a_iKind != 0) return iNode;
    return m_Spawn.Load(a_pStream, "spawn animated node");
}

int CSpawnAnimatedNode::AfterLoad(int a_iKind) {
    CAnimatedNode::AfterLoad(a_iKind);
    if (a_iKind == 0) {
        m_Spawn.AfterLoad(this);
        m_i32PoolAnimationIndex = -1;
    }
    return 1;
}

void CSpawnAnimatedNode::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    if (IsFrozen() || !m_Spawn.TestSpawn(this, a_pFrame)) return;
    m_ui16FrameStamp = CurrentFrameNumber();
    // TestSpawn answers true only when a pool is set, so the pointer needs no test here.
    CKSpawnPool* pPool = m_Spawn.m_pPool;
    // The index is taken once and kept until Release, Save or AfterLoad puts it back to -1.
    if (m_i32PoolAnimationIndex == -1) m_i32PoolAnimationIndex = pPool->NextAnimatedInstance();
    float afSphere[4] = {0, 0, 0, 0};
    const bool bAnimated =
        pPool->AnimateInstance(this, a_ppRenderLists, a_pFrame, m_i32PoolAnimationIndex, afSphere, a_pCamera, 0);
    CSpawnRecord::DrawSpawn(this, a_ppRenderLists, a_pFrame, bAnimated ? afSphere : nullptr, a_pCamera);
}
