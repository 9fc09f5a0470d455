#pragma once
// An animated instance of a crowd: it animates like any animated node, on a skeleton the
// clone manager lends it (the crowd player's bone hierarchy), and marks its crowd player
// when it is seen instead of queuing renderables.
#include <cstdint>

#include "graphics/GraphicsClassIds.h"
#include "graphics/scene/CAnimatedNode.h"

struct KitTeamPlayer;

class CAnimatedClone : public CAnimatedNode {
    K_DECLARE_CLASS(CAnimatedClone, CAnimatedNode)
public:
    CAnimatedClone();
    ~CAnimatedClone() override;

    // Forgets the lent skeleton and the crowd player, then as an animated node.
    void Release() override;
    // The node's record, the stored animation, the bone children, the kept value and the
    // instance index, the controller, the skeleton mask, the player's record (mode 2) and
    // the speed. No skeleton of its own.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Animates, tests its sphere (kept in the player's sphere) and stamps the player.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void SetInstanceIndex(uint16_t a_ui16Index) override { m_ui16InstanceIndex = a_ui16Index; }
    uint16_t GetInstanceIndex() override { return m_ui16InstanceIndex; }

    // Set by the clone manager: the player's centre and radius, the player, and the bone
    // hierarchy on a_pSkeletonFrame (hung under the node's frame, owned by the manager).
    void SetCrowdPlayer(float* a_pfSphere, KitTeamPlayer* a_pPlayer, KitHAnimHierarchy* a_pHierarchy,
                        KitFrame* a_pSkeletonFrame);
    KitTeamPlayer* GetCrowdPlayer() const { return m_pTeamPlayer; }

    uint16_t m_ui16Value;
    uint16_t m_ui16InstanceIndex;
    float* m_pfSphere;
    KitTeamPlayer* m_pTeamPlayer;

private:
    void ForgetSkeleton();
};
