/*
 * Drives a plain node from its spawn record. When TestSpawn answers false, Update leaves at once,
 * so neither the renderables nor the children are reached and the frame stamp stays old.
 */
#include "graphics/scene/instances/CSpawnNode.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CSpawnNode);

void CSpawnNode::Release() {
    CNode::Release();
    m_Spawn.DestroyHomeMatrix();
}

int CSpawnNode::Load(CKStream* a_pStream, int a_iKind) {
    const int iNode = CNode::Load(a_pStream, a_iKind);
    if (iNode != 1 || a_iKind != 0) return iNode;
    return m_Spawn.Load(a_pStream, "spawn node");
}

int CSpawnNode::AfterLoad(int a_iKind) {
    CNode::AfterLoad(a_iKind);
    // Runs after the base step, because the record copies the node's modelling matrix as its home.
    if (a_iKind == 0) m_Spawn.AfterLoad(this);
    return 1;
}

void CSpawnNode::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    if (IsFrozen() || !m_Spawn.TestSpawn(this, a_pFrame)) return;
    CSpawnRecord::DrawSpawn(this, a_ppRenderLists, a_pFrame, nullptr, a_pCamera);
    m_ui16FrameStamp = CurrentFrameNumber();
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
        pChild->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
}
