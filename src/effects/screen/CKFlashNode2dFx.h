#pragma once
// The flash sprite's node: a billboard that goes through up to three phases (fade-in,
// hold, fade-away), growing, spinning and moving in the phases the data's masks choose.
#include <cstdint>

#include "effects/nodes/CKNodeFx.h"
#include "effects/screen/CKColourBlendState.h"

class CKBillboard2dInterface;
class CKFlashFxData;

class CKFlashNode2dFx : public CKNodeFx2d {
    K_DECLARE_CLASS(CKFlashNode2dFx, CKNodeFx2d)
public:
    enum EPhase : uint8_t { PHASE_FADE_IN = 0, PHASE_HOLD = 1, PHASE_FADE_AWAY = 2, PHASE_COUNT = 3, PHASE_NONE = 255 };

    // Reserves itself for the key it was given, places the sprite (with the jitter) and
    // shows it; the first update enters the first phase the data has.
    void Start() override;
    // Drops the reservation, rebuilds the brush and hides the sprite.
    void End() override;
    void Update(CKTimer* a_pFrame) override;
    int AfterLoad(int a_iKind) override;

    const CKFlashFxData* GetFlashData() const;
    CKBillboard2dInterface* GetBillboard() const;
    uint8_t GetPhase() const { return m_ui8Phase; }

    float m_vSize[2] = {};
    float m_vPos[2] = {};
    float m_f32HoldTimer = 0.0f;
    float m_f32Rotation = 0.0f;  // degrees
    float m_vTargetPos[2] = {};
    CKColourBlendState m_ColourState;
    uint8_t m_ui8Phase = PHASE_NONE;

protected:
    bool AcceptsNode(const CKObject* a_pNode) const override;

private:
    // The phase a flash goes to after a_ui8Phase (PHASE_NONE: the flash ends), given
    // which phases the data has.
    static uint8_t PhaseAfter(const CKFlashFxData& a_Data, uint8_t a_ui8Phase);
    void EnterPhase(const CKFlashFxData& a_Data, uint8_t a_ui8Phase);
    // The phase's step; answers the phase to be in next.
    uint8_t UpdatePhase(const CKFlashFxData& a_Data, float a_fDt);
    void Animate(const CKFlashFxData& a_Data, uint8_t a_ui8PhaseBit, float a_fDt);
};
