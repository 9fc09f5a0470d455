#pragma once
// The spawn manager: a renderable the renderer creates, holding the spawn pools of the
// loaded data and the spawn points, objects whose positions and movement directions it
// refreshes every frame for the spawn nodes' activation boxes.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/memory/CKArray.h"
#include "graphics/render/CRendable.h"

class CKSpawnPool;
class CSGMovable;

class CSpawnManager : public CRendable {
    K_DECLARE_CLASS(CSpawnManager, CRendable)
public:
    // Renderable flag bit 8: set by Load, cleared by the first Update after it.
    static constexpr uint32_t kFlagFirstUpdate = 0x100;
    static constexpr uint32_t kMaxListEntries = 65536;
    // The flag-word bit of the first further list's entries that the pre-update visits.
    static constexpr uint32_t kEntryVisited = 0x1;

    struct SpawnPoint {
        CSGMovable* m_pObject;
        CVector3 m_Position;
        CVector3 m_Direction;  // unit, or (0, 0, 0) when it did not move
    };

    CSpawnManager();
    ~CSpawnManager() override;

    // From the renderer's initialisation and shut-down.
    void Init();
    void Shutdown();
    // A loaded sector restarts the looping instances of each pool's entry for it.
    void RestartLoopingInstances(int32_t a_i32Sector);
    // The manager's stop: every shake instance back to rest.
    void ResetInstances();
    // The manager's reset: nothing to do.
    void Reset() {}
    void UpdateSpawnPoints();

    void Release() override;
    int Notify(int a_iCode) override;
    // The renderable record, then pools, two further lists and the spawn points' objects.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return false; }
    bool QueryState() override { return true; }
    // Visits the entries of the first further list whose flag word has bit 0 set and does
    // nothing with them: what they are for is not known. Scene leaves and renderables have a
    // flag word; other entries are passed over. Counts the visits of this frame.
    void PreUpdate(CKTimer* a_pFrame) override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void Draw(CKTimer*) override {}
    void ChooseRenderList() override {}
    // Off in a frame that skips the 3D lists.
    bool IsEnabled() override;

    uint32_t GetPoolCount() const { return m_Pools.Count(); }
    CKSpawnPool* GetPool(uint32_t a_ui32Index) const { return a_ui32Index < m_Pools.Count() ? m_Pools[a_ui32Index] : nullptr; }
    uint32_t GetSpawnPointCount() const { return m_SpawnPoints.Count(); }
    SpawnPoint* GetSpawnPoint(uint32_t a_ui32Index) {
        return a_ui32Index < m_SpawnPoints.Count() ? &m_SpawnPoints[a_ui32Index] : nullptr;
    }
    uint32_t GetVisitedEntryCount() const { return m_ui32VisitedEntries; }
    // The renderer's spawn manager, null without one.
    static CSpawnManager* GetCurrent();

    CKArray<CKSpawnPool*> m_Pools;
    CKArray<SpawnPoint, 2> m_SpawnPoints;
    CKArray<CKObject*, 2> m_FirstList;
    CKArray<CKObject*, 2> m_SecondList;
    uint32_t m_ui32VisitedEntries = 0;
};
