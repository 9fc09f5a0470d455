#pragma once
// The goal of a light puzzle: while light arrives its stage lamps light up one after the
// other with a rising tick; when the ray has held it for its delay it accepts the light,
// shows its lit model, starts its effects and loop and fires its list, until that ray
// leaves (or for good, with the stay-activated flag). Scripts make it refuse light and
// accept it again.
#include <cstdint>

#include "puzzles/light/CKHkLightBase.h"

class CKTimer;
class CParticlesNodeFx;

class CKHkLightReceptacle : public CKHkLightBase {
    K_DECLARE_CLASS(CKHkLightReceptacle, CKHkLightBase)
public:
    enum ESound : uint32_t { SOUND_TICK = 0, SOUND_LOOP = 1 };
    static constexpr uint32_t kGlowFxCount = 3;
    static constexpr float kDefaultStageFade = 1.0f;

    struct SStage {
        CNode* m_pNode;
        float m_fPitch;  // of the tick when the stage first shows
    };

    CKHkLightReceptacle() = default;
    ~CKHkLightReceptacle() override;

    int Load(CKStream* a_pStream, int a_iKind) override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    void BindSounds(void* a_pObject) override;
    void ResetToInitial() override { PlaceFromState(); }
    void PlaceFromState() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(CKTimer* a_pFrame) override;

    // How many stages are lit at the running time: -1 for none, up to the stage count.
    int32_t StageLevel(float a_fNow) const;

    CNode* m_pLitNode = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CKObject* m_pReceptacleVolume = nullptr;
    SStage* m_pStages = nullptr;
    uint8_t m_ui8StageCount = 0;
    uint8_t m_bFadeStages = 0;
    float m_fStageFade = kDefaultStageFade;
    uint8_t m_ui8SwitchStates = 0;
    CParticlesNodeFx* m_pBurstFx = nullptr;
    CParticlesNodeFx* m_pGlowFx[kGlowFxCount] = {};
    float m_fFxHeight = 0.0f;
    uint8_t m_bAccepting = 1;
    CKHkLightBase* m_pLightingRay = nullptr;

private:
    void Activate(CKHkLightBase* a_pRay);
    // The glow effects stop and the loop ends.
    void StopGlow();
    void FreeStages();
    CKSound* Sound(ESound a_eSound) const { return ListSound(m_pSounds, a_eSound); }
};
