#pragma once
// A screen filter (played by CKFilterNode2dFx): a full-screen layer, coloured and
// optionally textured, that moves from a start colour to an end colour: fades to black,
// tints. It ends by itself on arrival (AutoEnd), or is held by its data until stopped or
// faded away by message.
#include "core/math/CColor.h"
#include "effects/nodes/CKFxData.h"
#include "effects/screen/CKFxTextureRef.h"

struct KitTexture;

class CKFilterFxData : public CKFxData {
    K_DECLARE_CLASS(CKFilterFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 6604;
    static constexpr uint8_t kAutoEnd = 0x02;
    static constexpr uint8_t kMaxBlendMode = 3;
    // Stops the layer the data holds.
    static constexpr uint16_t kMsgStop = 0x1B01;
    // Fades the held layer out over the seconds given (a 32-bit float), then lets it go.
    static constexpr uint16_t kMsgFadeAway = 0x1B1E;

    ~CKFilterFxData() override { Release(); }

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    // Every load forgets the node it held.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;

    bool IsAutoEnd() const { return (m_ui8FilterFlags & kAutoEnd) != 0; }
    KitTexture* GetTexture() const { return m_Texture.m_pTexture; }

    uint32_t m_ui32Reserved = 0;
    float m_f32ColourRate = 0.0f;  // fractions of the full 0..255 range per second
    CKFxTextureRef m_Texture;
    CColor m_colEnd{0, 0, 0, 0};
    CColor m_colStart{0, 0, 0, 0};
    uint8_t m_ui8BlendMode = 1;
    CKFxNodeInterface* m_pNodeFx = nullptr;  // the layer it holds
    uint8_t m_ui8FilterFlags = 0;

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
