#pragma once
// The 2D object of the screen filter and the flash sprite as the effect nodes steer it: a
// picture drawn with a brush over the game, centred on a point in screen fractions. The
// 2D interface's billboard implements it.
#include <cstdint>

#include "core/math/CColor.h"

struct KitTexture;

class CKBillboard2dInterface {
public:
    // The brush's blend modes: source one and destination zero, alpha blending, additive,
    // darkening (source zero, destination inverse source colour).
    enum EBlendMode : uint8_t { BLEND_OPAQUE = 0, BLEND_ALPHA = 1, BLEND_ADD = 2, BLEND_DARKEN = 3 };

    virtual ~CKBillboard2dInterface() = default;
    // The picture's centre: x from the left, y from the bottom, fractions of the screen.
    virtual void SetBillboardCentre(float a_fX, float a_fY) = 0;
    // Degrees, counter-clockwise.
    virtual void SetBillboardRotation(float a_fDegrees) = 0;
    // Width and height as fractions of the screen's width and height.
    virtual void SetBrushSize(float a_fWidth, float a_fHeight) = 0;
    virtual void SetBrushColour(const CColor& a_Colour) = 0;
    virtual CColor GetBrushColour() const = 0;
    // The brush takes a use of the texture; null takes its texture away.
    virtual void SetBrushTexture(KitTexture* a_pTexture) = 0;
    virtual KitTexture* GetBrushTexture() const = 0;
    virtual void SetBrushBlendMode(uint8_t a_ui8Mode) = 0;
    // Lays the brush over the picture's shape again (after its texture changed).
    virtual void RebuildBrush() = 0;
};
