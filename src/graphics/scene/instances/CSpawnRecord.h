#pragma once
// What the two spawn node classes share: the pool entry they show, their spheres, the
// home matrix they rest at, the spawn point they follow and the activation box a spawn
// point must enter, with the per-frame tests that place, fade and draw the node.
#include <cstdint>

#include "core/math/CVector3.h"

class CKSpawnPool;
class CKSpawnPoolParams;
class CKStream;
class CKTimer;
class CNode;
class CRenderList;
struct CMatrix;
struct KitCamera;

struct CSpawnRecord {
    CKSpawnPool* m_pPool = nullptr;
    float m_afLocalSphere[4] = {0, 0, 0, 0};
    float m_afWorldSphere[4] = {0, 0, 0, 0};
    int32_t m_i32EntryIndex = 0;
    int32_t m_i32CurrentInstance = -1;
    CMatrix* m_pHomeMatrix = nullptr;  // owned
    int32_t m_i32SpawnPoint = -1;      // the spawn manager's entry followed, -1 none
    uint8_t m_ui8PlacementPending = 0;
    float m_afBoxMax[3] = {0, 0, 0};
    float m_afBoxMin[3] = {0, 0, 0};
    CVector3 m_LastDirection{1, 0, 0};

    ~CSpawnRecord();
    // Kind 0: pool, entry index, world sphere, local sphere, activation box. Answers 1 or
    // the refusal.
    int Load(CKStream* a_pStream, const char* a_szRecord);
    // The node's modelling matrix becomes the home matrix, then the record is reset.
    void AfterLoad(CNode* a_pNode);
    void DestroyHomeMatrix();

    // Whether the node is shown this frame: its entry exists, it is near enough and in
    // view; places it and applies the distance fade to its renderables.
    bool TestSpawn(CNode* a_pNode, CKTimer* a_pFrame);
    // Whether the node should be placed at its spawn point now (may restart the instance).
    bool ChooseSpawnPoint(CKSpawnPoolParams* a_pParams);
    void PlaceSpawn(CNode* a_pNode, CKSpawnPoolParams* a_pParams, CKTimer* a_pFrame);
    // Prepares and queues the node's renderables; with a sphere (node space) their
    // atomics take it first.
    static void DrawSpawn(CNode* a_pNode, CRenderList** a_ppRenderLists, CKTimer* a_pFrame, const float* a_pfSphere,
                          KitCamera* a_pCamera);

    bool IsInBox(const CVector3& a_Point) const;
};
