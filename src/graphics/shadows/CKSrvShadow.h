#pragma once
// The shadow service: a fixed number of shadow instances handed to the casters that ask
// for one. Casters beyond the instances wait in pending lists; each frame the waiting
// casters that are visible and near take the free instances, class 0 before class 1, and a
// waiting class-0 caster pushes out an active class-1 one. Instances, slots and pending
// records are made once at load and recycled through free lists. The drawn shadows are
// kept as one quad each (matrix, texture cell, colour) and drawn together after the main
// lists.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/objects/CKService.h"
#include "graphics/GraphicsClassIds.h"

class CKShadowCpnt;
class CKShadowInstance;
class CParticleGeometry;
class CSGLeaf;
struct CKShadowCaster;
struct KitCamera;
struct KitTexture;

class CKSrvShadow : public CKService {
    K_DECLARE_CLASS(CKSrvShadow, CKService)
public:
    struct InstanceSlot {
        InstanceSlot* m_pNext;
        CKShadowInstance* m_pInstance;
        CKShadowCpnt* m_pComponent;
        CSGLeaf* m_pNode;
        CKShadowCaster* m_pCaster;
    };
    struct PendingRecord {
        PendingRecord* m_pNext;
        CKShadowCpnt* m_pComponent;
        CSGLeaf* m_pNode;
        CKShadowCaster* m_pCaster;
    };
    // One drawn shadow.
    struct ShadowQuad {
        CMatrix m_Matrix;
        float m_afTexCoords[4];  // two corners, (u, v) each
        CColor m_Color;
    };

    CKSrvShadow();
    ~CKSrvShadow() override;
    // The shadow service of the directory, or null.
    static CKSrvShadow* Get();

    // Bounds of the counts a level file may ask for.
    static constexpr uint32_t kMaxInstances = 1024;
    static constexpr uint32_t kMaxPending = 4096;
    // Flag bits the service sets on the casting nodes' renderables, and those it clears.
    static constexpr uint32_t kCasterRenderableSet = 0x2B;
    static constexpr uint32_t kCasterRenderableClear = 0x14;

    void Release() override;
    // Kind 0: counts, shadow node, particle geometry, texture, cell table, two bytes, lift.
    // Counts past the bounds or a cell table past the record are refused; nothing of a
    // refused record is kept.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return false; }
    void ResetToInitial() override;
    void StopRunning() override;
    void Update(CKTimer* a_pFrame) override;
    int Init() override;
    int Shutdown() override;

    // Force 1 registers again a caster that is already registered; a_pSlot hands it that
    // slot; a_iRecursive marks the renderables of the node's children too.
    void AddCaster(CKShadowCpnt* a_pComponent, CSGLeaf* a_pNode, CKShadowCaster* a_pCaster, int a_iForce = 0,
                   InstanceSlot* a_pSlot = nullptr, int a_iRecursive = 0);
    void RemoveCaster(CKShadowCaster* a_pCaster, CKShadowCpnt* a_pComponent);

    // Draws this frame's shadows as textured quads under the camera.
    void Draw(KitCamera* a_pCamera);
    // The directory's shadow service draws, when there is one.
    static void DrawShadows(KitCamera* a_pCamera);

    bool IsLoaded() const { return m_bTablesBuilt; }
    uint8_t GetCellCount() const { return m_ui8CellCount; }
    const float* GetCell(uint8_t a_ui8Cell) const { return &m_pCells[4 * a_ui8Cell]; }
    float GetLift() const { return m_fLift; }
    KitTexture* GetTexture() const { return m_pTexture; }
    CParticleGeometry* GetParticles() const { return m_pParticles; }
    CSGLeaf* GetShadowNode() const { return m_pShadowNode; }
    uint32_t GetInstanceCount() const { return m_ui32InstanceCount; }
    uint32_t GetPendingCount() const { return m_ui32PendingCount; }
    // The camera position of the last update (the origin without a camera service).
    const CVector3* GetCameraPosition() const { return &m_CameraPosition; }
    // This frame's shadows.
    uint32_t GetDrawnCount() const { return m_ui32Drawn; }
    const ShadowQuad* GetQuads() const { return m_pQuads; }

    // Walks of the lists, for what inspects them.
    InstanceSlot* GetFreeSlots() const { return m_pFreeSlots; }
    InstanceSlot* GetActiveSlots(int a_iClass) const { return m_apActive[a_iClass]; }
    PendingRecord* GetFreePending() const { return m_pFreePending; }
    PendingRecord* GetPending(int a_iClass) const { return m_apPending[a_iClass]; }

    // Whether the node was drawn in the renderer's current frame.
    static bool WasDrawn(const CSGLeaf* a_pNode);
    // The node's world position's distance to the camera of the last update.
    float DistanceToCamera(const CSGLeaf* a_pNode) const;

private:
    void Demote(CSGLeaf* a_pNode, CKShadowCpnt* a_pComponent);
    void UnregisterAll();
    void FreeTables();
    void MarkRenderables(CSGLeaf* a_pNode, bool a_bRecursive);
    bool MayTakeSlot(const PendingRecord* a_pRecord) const;

    uint32_t m_ui32InstanceCount;
    uint32_t m_ui32PendingCount;
    CSGLeaf* m_pShadowNode;
    CParticleGeometry* m_pParticles;
    KitTexture* m_pTexture;
    float* m_pCells;  // 4 floats per cell
    CKShadowInstance** m_pInstances;
    InstanceSlot* m_pSlots;
    InstanceSlot* m_pFreeSlots;
    InstanceSlot* m_apActive[2];
    PendingRecord* m_pPendingRecords;
    PendingRecord* m_pFreePending;
    PendingRecord* m_apPending[2];
    uint8_t m_ui8Loaded;  // cleared after loading
    uint8_t m_ui8CellCount;
    uint8_t m_aui8Unused[2];
    float m_fLift;  // toward the camera
    bool m_bTablesBuilt;
    ShadowQuad* m_pQuads;
    uint32_t m_ui32Drawn;
    CVector3 m_CameraPosition;
};
