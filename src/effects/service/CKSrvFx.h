#pragma once
// The effect service: the level's pools of effect nodes by node class and variant, its
// global nodes and the particle components it drives. It makes none of them: the level
// record names them, AfterLoad lays the pools out in one array and resets every node to
// idle, and the frame updates the nodes that play, then the components' queued requests.
#include <cstdint>

#include "core/objects/CKAccessor.h"
#include "effects/EffectsClassIds.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

class CKNodeFx;
class CKParticlesCpnt;

// One pool: the nodes of one class that play data of one variant.
struct CKFxVariantEntry {
    uint8_t m_ui8Variant = 0;
    uint8_t m_ui8NodeCount = 0;
    CKFxNodeInterface** m_ppNodes = nullptr;  // null when the count is 0
};

// The pools of one node class.
struct CKFxClassEntry {
    int32_t m_i32ClassId = 0;  // category + 64 x class index
    CKFxVariantEntry* m_pVariants = nullptr;  // null when the count is 0
    uint8_t m_ui8VariantCount = 0;
};

class CKSrvFx : public CKSrvFxInterface {
    K_DECLARE_CLASS(CKSrvFx, CKSrvFxInterface)
public:
    CKSrvFx();
    ~CKSrvFx() override;

    // The directory's effect service, or null.
    static CKSrvFx* GetService();

    // Frees the tables loading built.
    void Release() override;
    // Code 0: registers for saving, then every pooled and global node gets code 0.
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the pool table, the particle components and the global nodes. A count past
    // the record, a pool member that is no effect node of its entry's class, a global that
    // is no effect node or a component that is no particle component refuses the record;
    // the tables are then those of before.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: lays the pools out in one array and makes every node idle and unowned.
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return false; }

    // Every particle component keeps its emitter's settings as its defaults.
    void ResetToInitial() override;
    void PlaceFromState() override { ResetNodesAndRequests(); }
    void StopRunning() override { ResetNodesAndRequests(); }
    // Nodes that play or are reserved.
    void Suspend() override;
    void Unsuspend() override;
    // Nothing while the frame is paused; else the playing pooled nodes, the playing global
    // nodes, then the components' requests.
    void Update(CKTimer* a_pFrame) override;
    void DeactivateIf(int a_iSector) override;
    int Init() override { return 1; }
    int Shutdown() override { return 1; }

    CKFxNodeInterface* const* FindFxNodes(const int32_t& a_i32NodeClassId, uint8_t* a_pui8Count,
                                          uint8_t a_ui8Variant) override;
    CKFxNodeInterface* const* GetGlobalNodes(uint8_t* a_pui8Count) override;
    CKFxNodeInterface* FindGlobalNode(int32_t a_i32NodeClassId) override;
    CKFxNodeInterface* Play(CKFxDataInterface* a_pData, void* a_pOwner) override;

    uint32_t GetNodeCount() const { return m_ui32NodeCount; }
    CKFxNodeInterface* const* GetNodes() const { return m_ppNodes; }

    CKFxClassEntry* m_pClassEntries = nullptr;
    uint8_t m_ui8ClassCount = 0;
    // Every pooled node, class entries in order, then variants, then nodes. Counted in 32
    // bits: the pools of a level may hold more than 255 nodes in all.
    CKFxNodeInterface** m_ppNodes = nullptr;
    uint32_t m_ui32NodeCount = 0;
    CKFxNodeInterface** m_ppGlobalNodes = nullptr;
    uint8_t m_ui8GlobalCount = 0;
    CKParticlesCpnt** m_ppParticleCpnts = nullptr;
    int32_t m_i32ParticleCpntCount = 0;

private:
    // Every node: not reserved, ended when it played, idle; then no queued requests.
    void ResetNodesAndRequests();
    void FreeFlatNodes();
};

// A level object that names one particle component, through which effect nodes emit.
class CKSrvFxParticlesAccessor : public CKAccessor {
    K_DECLARE_CLASS(CKSrvFxParticlesAccessor, CKAccessor)
public:
    bool IsOwnedByLevel() const override { return true; }
    // Kind 0: the component's reference; one that is no particle component is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Code 0 registers for saving.
    int Notify(int a_iCode) override;
    void Release() override { m_pParticlesCpnt = nullptr; }

    // Writes the component to a CKObject* / takes it from one (null, or a particle component).
    void Access(void* a_pTarget) override;
    void Leave(void* a_pTarget) override;

    CKParticlesCpnt* GetParticlesCpnt() const { return m_pParticlesCpnt; }

    CKParticlesCpnt* m_pParticlesCpnt = nullptr;
};
