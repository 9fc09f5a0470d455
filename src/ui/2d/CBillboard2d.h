#pragma once
// A picture on screen. With a visibility source it shows and hides with that object.
#include <cstdint>

#include "ui/2d/CObject2dBase.h"
#include "ui/2d/CPicture2d.h"

class CBillboard2d : public CObject2dBase, public CPicture2d {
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

    CObject2dBase* m_pVisibilitySource = nullptr;
};
