#pragma once
// A picture on screen. With a visibility source it shows and hides with that object. The
// screen filter and the flash sprite steer one as their layer.
#include <cstdint>

#include "effects/interfaces/CKBillboard2dInterface.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/2d/CPicture2d.h"

class CBillboard2d : public CObject2dBase, public CPicture2d, public CKBillboard2dInterface {
    K_DECLARE_CLASS(CBillboard2d, CObject2dBase)
public:
    using CPicture2d::Draw;
    using CPicture2d::GetRect;

    CBillboard2d();

    // The base record and the picture record, then (load kind 0 only) the visibility source.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Notify(int a_iCode) override;
    void Release() override;

    // Code 7: the texture going away (the parameter) leaves the brush.
    uint32_t OnNotify(uint32_t a_ui32Code, void* a_pParameter) override;
    void GetRect(SRect* a_pRect) override;
    void Scale(float a_fX, float a_fY) override;
    // Takes the source's visibility first, then draws the picture when visible.
    bool Draw(CKTimer* a_pFrame) override;
    bool GetPackedColor(uint8_t a_aui8Colour[4]) override;
    void SetPackedColor(const uint8_t a_aui8Colour[4]) override;
    // The picture's size and colour.
    void SetElementSize(float a_fWidth, float a_fHeight) override { CPicture2d::SetSize(a_fWidth, a_fHeight); }
    void SetElementColour(const CColor& a_Colour) override;

    // The effect nodes' view: centred on its position, sized in screen fractions.
    void SetBillboardCentre(float a_fX, float a_fY) override;
    void SetBillboardRotation(float a_fDegrees) override { m_fRotation = a_fDegrees; }
    void SetBrushSize(float a_fWidth, float a_fHeight) override;
    void SetBrushColour(const CColor& a_Colour) override { SetElementColour(a_Colour); }
    CColor GetBrushColour() const override;
    void SetBrushTexture(KitTexture* a_pTexture) override { SetTexture(a_pTexture); }
    KitTexture* GetBrushTexture() const override { return GetTexture(); }
    void SetBrushBlendMode(uint8_t a_ui8Mode) override { m_ui8BlendMode = a_ui8Mode; }
    void RebuildBrush() override { BuildShape(); }

    CObject2dBase* m_pVisibilitySource = nullptr;
};
