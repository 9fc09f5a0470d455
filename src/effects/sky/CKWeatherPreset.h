#pragma once
// One look of a level's sky: the cloud layer's set, the sky and layer colours, the layer's
// texture drift and which of the sky's parts show.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/objects/CKComponent.h"
#include "effects/EffectsClassIds.h"
#include "effects/sky/CCloudsParams.h"

class CKWeatherPreset : public CKComponent {
    K_DECLARE_CLASS(CKWeatherPreset, CKComponent)
public:
    // m_ui8PresetFlags.
    static constexpr uint8_t kNoSky = 0x1;     // sky node hidden, the screen cleared with the sky colour
    static constexpr uint8_t kNoLayer = 0x2;   // layer node hidden
    static constexpr uint8_t kNoExtra = 0x4;   // extra node hidden
    static constexpr uint8_t kCloudsOn = 0x8;  // the cloud layer shows
    // Bytes of the record.
    static constexpr uint32_t kStreamSize = CCloudsParams::kStreamSize + 4 + 4 + 1 + 8;

    bool IsOwnedByLevel() const override { return true; }
    // Kind 0 only. A record whose cloud set is past the layer's slots or whose values are
    // no numbers is refused with the loading error; the preset keeps what it had.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the record as Load reads it.
    int Save(CKStream* a_pStream, int a_iKind) override;

    bool HasClouds() const { return (m_ui8PresetFlags & kCloudsOn) != 0; }
    // Every value of the other preset (the working preset takes the one shown).
    void CopyLookFrom(const CKWeatherPreset& a_Other) {
        m_Clouds = a_Other.m_Clouds;
        m_SkyColour = a_Other.m_SkyColour;
        m_LayerColour = a_Other.m_LayerColour;
        m_fLayerScrollU = a_Other.m_fLayerScrollU;
        m_fLayerScrollV = a_Other.m_fLayerScrollV;
        m_ui8PresetFlags = a_Other.m_ui8PresetFlags;
    }

    CCloudsParams m_Clouds;
    CColor m_SkyColour{0, 0, 0, 255};
    CColor m_LayerColour{255, 255, 255, 255};
    float m_fLayerScrollU = 0.0f;  // per second
    float m_fLayerScrollV = 0.0f;
    uint8_t m_ui8PresetFlags = 0;
};
