#pragma once
// The parameters of the post-rendering radial blur as the blur effect node hands them to
// the post-rendering effect: how the blur centre and strength follow the camera (or stay
// constant), the taps of the zoom and the colour of the composite.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

class CBlurData : public CKObject {
    K_DECLARE_CLASS(CBlurData, CKObject)
public:
    static constexpr uint8_t kModeCameraMotion = 1;
    static constexpr uint32_t kMaxBlendMode = 3;
    static constexpr uint32_t kRecordSize = 46;

    CBlurData();

    // Kind 0; a blend mode outside 0 to 3 or a tap count outside 1 to 10 refuses the record
    // and keeps the old values.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream*, int) override { return 1; }

    uint32_t m_ui32BlendMode;
    uint8_t m_ui8Mode;
    float m_fCentreShift;
    float m_fForwardFactor;
    float m_fTurnFactor;
    float m_fForwardDivisor;
    float m_fOpacity;
    float m_fStartInset;
    float m_fInsetStep;
    float m_fTapAlpha;
    float m_fCentreAlpha;
    uint8_t m_ui8TapCount;
    CColor m_Colour;
};
