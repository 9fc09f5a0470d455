#pragma once
// A screen flash (played by CKFlashNode2dFx): a sprite that fades in, holds and fades away,
// moving, growing and spinning in the phases its masks choose, its place shaken by a
// random jitter. Trigger actions play it with the play message; the level potion embeds
// two in its own record and plays them itself.
#include "core/math/CColor.h"
#include "effects/nodes/CKFxData.h"
#include "effects/screen/CKFxTextureRef.h"

struct KitTexture;

class CKFlashFxData : public CKFxData {
    K_DECLARE_CLASS(CKFlashFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 5580;
    static constexpr uint32_t kMaxTextureName = CKFxTextureRef::kMaxName;
    // The phase bits of the masks.
    static constexpr uint8_t kPhaseFadeIn = 0x01, kPhaseHold = 0x02, kPhaseFadeAway = 0x04;
    static constexpr uint8_t kMaxBlendMode = 3;

    ~CKFlashFxData() override { Release(); }

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    // Gives the texture back.
    void Release() override;
    // The play message: a node borrowed for itself, not reserved; answers 0. Others 1.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;

    KitTexture* GetTexture() const { return m_Texture.m_pTexture; }
    const char* GetTextureName() const { return m_Texture.m_szName; }

    float m_f32FadeIn = 0.0f;  // above 0: a fade-in phase
    float m_f32FadeInSpeed = 0.0f;  // alpha units per second
    float m_f32HoldTime = 0.0f;  // seconds; above 0: a hold phase
    float m_f32FadeAway = 0.0f;  // above 0: a fade-away phase
    float m_f32FadeAwaySpeed = 0.0f;
    float m_vStartSize[2] = {};  // fractions of the screen
    float m_vEndSize[2] = {};
    float m_vStartPos[2] = {};
    float m_vEndPos[2] = {};
    float m_vSizeSpeed[2] = {};  // per second, per axis
    CKFxTextureRef m_Texture;
    CColor m_col{255, 255, 255, 255};
    uint8_t m_ui8BlendMode = 0;
    float m_f32PosSpeed = 0.0f;  // screen units per second
    float m_f32SpinSpeed = 0.0f;  // degrees per second
    float m_f32StartAngle = 0.0f;  // degrees
    uint32_t m_ui32Reserved = 0;
    uint8_t m_ui8SpinPhases = 0;
    uint8_t m_ui8SizePhases = 0;
    uint8_t m_ui8MovePhases = 0;
    float m_vJitter[2] = {};

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
