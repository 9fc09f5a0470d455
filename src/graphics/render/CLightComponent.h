#pragma once
// One light of a scene light or of a light set: a colour whose alpha is its intensity in
// a blend, a direction, and optionally a colour that a key curve animates over a loop.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CColorKeyCurve.h"
#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

class CKTimer;
struct KitFrame;

class CLightComponent : public CKObject {
    K_DECLARE_CLASS(CLightComponent, CKObject)
public:
    static constexpr uint32_t kFlagAnimated = 0x8;     // colour from the key curve
    static constexpr uint32_t kFlagGivesColour = 0x10;  // colour counts in a blend

    struct SColourAnimation {
        float m_fDuration = 1.0f;
        float m_fTime = 0.0f;
        CColorKeyCurve m_Curve;
    };

    CLightComponent();
    ~CLightComponent() override;
    void Release() override;
    int Notify(int a_iCode) override;
    // Only load kind 0 reads. A key count the stream cannot hold refuses the record and
    // leaves the component without animation.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // Animated components only: advances the loop and takes the curve's colour.
    void UpdateColour(CKTimer* a_pFrame);
    // Black (no light) and no direction, as a light set starts every frame.
    void Reset();

    uint32_t m_ui32Flags;
    CColor m_Colour;
    uint32_t m_aui32Values[2];
    KitFrame* m_pFrame;
    SColourAnimation* m_pAnimation;
    CVector3 m_Direction;
};
