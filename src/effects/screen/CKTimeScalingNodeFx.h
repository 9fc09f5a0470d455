#pragma once
// The global time-scaling node: it follows its data's curve on the unscaled frame time and
// writes the scale into the engine clock every update; every end puts the clock back to 1.
#include "effects/nodes/CKNodeFx.h"

class CKTimeScalingFxData;

class CKTimeScalingNodeFx : public CKNodeFx3d {
    K_DECLARE_CLASS(CKTimeScalingNodeFx, CKNodeFx3d)
public:
    // Registers for saving whatever the code.
    int Notify(int a_iCode) override;
    // Kind 0: no data.
    int AfterLoad(int a_iKind) override;

    bool IsGlobal() const override { return true; }
    int SetFxData(CKFxDataInterface* a_pData) override { (void)a_pData; return 1; }
    // Re-targets the node: the curve goes on from where it is (only Start restarts it).
    int Play(CKFxDataInterface* a_pData, void* a_pOwner) override;
    void Start() override;
    void Abort() override { End(); }
    void Update(CKTimer* a_pFrame) override;
    void End() override;
    // Ends the node when it plays that data for that key.
    void EndIfPlaying(const CKTimeScalingFxData* a_pData, const void* a_pOwner);

    const CKTimeScalingFxData* GetScalingData() const;

    void* m_pPlayOwner = nullptr;
    float m_f32Elapsed = 0.0f;  // unscaled seconds since Start
    float m_f32Scale = 1.0f;
};
