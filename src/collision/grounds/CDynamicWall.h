#pragma once
// A wall that moves with a scene node: at each synchronisation pass its matrix becomes
// its local matrix carried by the node's world matrix, and its world box (and its agent's
// flat box) follow.
#include "collision/grounds/CWall.h"

class CNode;

class CDynamicWall : public CWall {
    K_DECLARE_CLASS(CDynamicWall, CWall)
public:
    static constexpr uint8_t kFreshStamp = 100;

    CDynamicWall();
    ~CDynamicWall() override;

    // The wall's record, the local box, the owner node, the local matrix. An owner of
    // another kind is refused; a wall without one is kept but never synchronised nor
    // answers a query.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Writes nothing.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Once per pass of its cells, enabled or not: the wall matrix becomes the local
    // matrix carried by the node's, and the world box (and the agent's flat box) follow.
    void SyncTransform(uint8_t a_ui8Stamp) override;
    // Also destroys the local matrix and forgets the node.
    void ReleaseData() override;
    bool RayCast(const CKRaySegment* a_pRay, CCollisionHit* a_pHit, uint8_t a_ui8Cull) override;
    bool QueryCached(CKWallContact* a_pContact, const CVector3* a_pPoint, float a_fLimit) override;
    bool Query(CKWallContact* a_pContact, const CVector3* a_pPoint, float a_fLimit) override;

    CNode* m_pOwner;
    CMatrix* m_pLocal;  // the wall's frame relative to the node
    CAxisAlignedBox m_LocalBox;
    uint8_t m_ui8SyncStamp;
};
