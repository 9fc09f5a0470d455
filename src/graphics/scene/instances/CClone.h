#pragma once
// A scene node standing for one instance of a crowd: the clone manager draws the
// instances together, and the node only tells its crowd player whether it was seen this
// frame and whether its sphere needs clipping.
#include <cstdint>

#include "graphics/GraphicsClassIds.h"
#include "graphics/scene/CNode.h"

struct KitTeamPlayer;

class CClone : public CNode {
    K_DECLARE_CLASS(CClone, CNode)
public:
    CClone();
    ~CClone() override;

    // Forgets the crowd player, the renderables and the children.
    void Release() override;
    int Notify(int) override { return 1; }
    int Save(CKStream*, int) override { return 1; }
    // The node's record, then the kept value and the instance index.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // A leaf's: the renderables' atomics stay where they are.
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    // Tests the player's sphere (placed by the node) against the main camera and stamps the
    // player when it is seen; then the children.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void SetInstanceIndex(uint16_t a_ui16Index) override { m_ui16InstanceIndex = a_ui16Index; }
    uint16_t GetInstanceIndex() override { return m_ui16InstanceIndex; }

    // Set by the clone manager: the player's centre and radius, and the player.
    void SetCrowdPlayer(float* a_pfSphere, KitTeamPlayer* a_pPlayer);
    KitTeamPlayer* GetCrowdPlayer() const { return m_pTeamPlayer; }

    uint16_t m_ui16Value;
    uint16_t m_ui16InstanceIndex;
    float* m_pfSphere;
    KitTeamPlayer* m_pTeamPlayer;
};

// Shared by both kinds of clone: a sphere that survives the frustum test and the distance
// cull stamps the node and its crowd player; bit 4 of the player says it crosses a plane.
void MarkCrowdPlayer(CNode* a_pNode, KitTeamPlayer* a_pPlayer, int a_iFrustum, const float* a_pfWorldSphere);
