#pragma once
// The parameters of a colour fade as the effect nodes hand them to the fade effect.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/objects/CKComponent.h"
#include "graphics/GraphicsClassIds.h"

class CColorizedScreenData : public CKComponent {
    K_DECLARE_CLASS(CColorizedScreenData, CKComponent)
public:
    // Flag bits.
    static constexpr uint8_t kListBit0 = 0x1;
    static constexpr uint8_t kListBit1 = 0x2;
    static constexpr uint8_t kRunWhileStopped = 0x4;
    static constexpr uint8_t kHold = 0x8;
    static constexpr uint8_t kMaxBlendMode = 3;
    static constexpr uint8_t kMaxFadeMode = 2;
    static constexpr uint32_t kRecordSize = 18;

    CColorizedScreenData();

    // Kind 0; a blend mode or fade mode out of range refuses the record and keeps the old values.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;

    // The list mode of flag bits 0 and 1.
    uint32_t GetListMode() const;

    uint8_t m_ui8Flags;
    CColor m_StartColour;
    CColor m_TargetColour;
    float m_fFadeTime;
    float m_fBackTime;
    uint8_t m_ui8BlendMode;
    uint8_t m_ui8FadeMode;
};
