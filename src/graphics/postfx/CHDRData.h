#pragma once
// The parameters of the post-rendering glow as the HDR effect node hands them to the
// post-rendering effect: its blending, strength, colour and whether the reduced frame is
// squared before it is laid over the picture.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/objects/CKComponent.h"
#include "graphics/GraphicsClassIds.h"

class CHDRData : public CKComponent {
    K_DECLARE_CLASS(CHDRData, CKComponent)
public:
    static constexpr uint8_t kModeSquare = 1;
    static constexpr uint32_t kMaxBlendMode = 3;
    static constexpr uint32_t kRecordSize = 13;

    CHDRData();

    // Kind 0; a blend mode outside 0 to 3 refuses the record and keeps the old values.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream*, int) override { return 1; }

    uint32_t m_ui32BlendMode;
    float m_fAlpha;
    uint8_t m_ui8Mode;
    CColor m_Colour;
};
