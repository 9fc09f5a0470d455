#pragma once
// A screen flash (played by CKFlashNode2dFx): a textured sprite that fades in, holds and
// fades away, moving, growing and spinning in the phases its masks choose.
#include "effects/nodes/CKFxData.h"

class CKFlashFxData : public CKFxData {
    K_DECLARE_CLASS(CKFlashFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 5580;
    // Texture names are looked up by at most 31 characters; a name this long names none.
    static constexpr uint32_t kMaxTextureName = 63;

    struct SFields {
        float m_f32FadeIn;
        float m_f32FadeInSpeed;
        float m_f32HoldTime;
        float m_f32FadeAway;
        float m_f32FadeAwaySpeed;
        float m_vStartSize[2];
        float m_vEndSize[2];
        float m_vStartPos[2];
        float m_vEndPos[2];
        float m_vSizeSpeed[2];
        char m_szTexture[kMaxTextureName + 1];  // the texture reference's name
        uint32_t m_col;
        uint8_t m_ui8BlendMode;
        float m_f32PosSpeed;
        float m_f32SpinSpeed;
        float m_f32StartAngle;
        uint32_t m_ui32Reserved;
        uint8_t m_ui8SpinPhases;
        uint8_t m_ui8SizePhases;
        uint8_t m_ui8MovePhases;
        float m_vJitter[2];
    };

    CKFlashFxData();
    ~CKFlashFxData() override { Release(); }

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    void Release() override;

    SFields m_Fields;
    // The named texture with one reference held, when a loaded dictionary has it.
    void* m_pTexture = nullptr;

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
