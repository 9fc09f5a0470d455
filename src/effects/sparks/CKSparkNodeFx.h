#pragma once
// The node that plays sparks: a small particle system of its own. It owns a fixed chain of
// sparks from the level, emits them in bursts from a box at the data's placement, bends
// them with an acceleration, slows them with drag, sizes and fades them over their life,
// and writes every live spark into its scene node's particle tank (a matrix stretched
// along its travel and a colour). Nothing is allocated while it plays: the sparks move
// between a free and a live list.
#include <cstdint>

#include "effects/nodes/CKNodeFx.h"

class CKSpark;
class CKSparkFxData;
class CParticleGeometry;
struct CMatrix;
struct KitParticleTank;

class CKSparkNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKSparkNodeFx, CKNodeFx3d)
public:
    // The per-particle arrays the sparks are written into.
    static constexpr uint32_t kTankArrays = 0x8 | 0x2;  // matrices, colours
    // More sparks than any particle tank holds is no count.
    static constexpr int32_t kMaxSparks = 16384;

    ~CKSparkNodeFx() override;
    // Passes the code on and registers for saving.
    int Notify(int a_iCode) override;
    // Kind 0: prepares the tank's atomic (never culled) and takes the chain as the free
    // list, cut where it loops or runs into another node's chain; no spark live.
    int AfterLoad(int a_iKind) override;
    using CKNodeFx::Release;
    // Clears the scene node and the lists, frees the matrix.
    void Release() override;

    // Unfrozen at the data's placement, with its texture and transparency, and a first
    // burst.
    void Start() override;
    // Every live spark back to the free list, frozen, the texture taken off.
    void End() override;
    // Steps the sparks and emits; ends once no spark lives and no more will come.
    void Update(CKTimer* a_pFrame) override;

    const CKSparkFxData* GetSparkData() const;
    KitParticleTank* GetTank() const;

    CKSpark* m_pLive = nullptr;
    CKSpark* m_pFree = nullptr;
    CParticleGeometry* m_pGeometry = nullptr;
    int32_t m_i32SparkCount = 0;
    int32_t m_i32LiveCount = 0;
    float m_fEmitTimeLeft = 0.0f;
    float m_fNextEmission = 0.0f;
    CMatrix* m_pMatrix = nullptr;  // owned; made by Load

protected:
    // Kind 0: the first spark of the chain and the spark count. A count below 0 or past
    // what the node's particle tank holds, a scene node whose first renderable is no tank
    // with matrices and colours, or a first spark of another kind refuses the record.
    int LoadFields(CKStream* a_pStream, int a_iKind) override;
    void SaveFields(CKStream* a_pStream, int a_iKind) override;

private:
    // Moves up to a_i32Count free sparks to the live list and gives each its start; stops
    // at the end of the free list.
    void Emit(int32_t a_i32Count);
    void Spawn(CKSpark* a_pSpark, const CKSparkFxData& a_Data);
    // Moves, ages and draws the live sparks, frees the dead, then emits when it is time.
    void StepSparks(float a_fDt);
    void FreeMatrix();
};
