#pragma once
// A picture that is a button: selected, its brush takes the selected colour; deselected,
// its own colour again. Selecting it deselects the other buttons of its scene.
#include <cstdint>

#include "ui/2d/CObject2dBase.h"
#include "ui/2d/CPicture2d.h"

class CBillboardButton2d : public CButton2dBase, public CPicture2d {
    K_DECLARE_CLASS(CBillboardButton2d, CButton2dBase)
public:
    using CPicture2d::Draw;
    using CPicture2d::GetRect;

    CBillboardButton2d();

    // The base record, the picture record and the selected colour.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Notify(int a_iCode) override;
    void Release() override;

    void Select() override;
    void Deselect() override;
    void SetSelectedColour(uint32_t a_ui32Colour) override;
    // Kept as the button's own colour; on the brush only while the button is not selected.
    void SetColour(uint32_t a_ui32Colour) override;

    void GetRect(SRect* a_pRect) override;
    void Scale(float a_fX, float a_fY) override;
    bool Draw(CKTimer* a_pFrame) override;
    bool GetPackedColor(uint8_t a_aui8Colour[4]) override;
    void SetPackedColor(const uint8_t a_aui8Colour[4]) override;

    uint32_t m_ui32SelectedColour = 0xFFFFFFFFu;
};
