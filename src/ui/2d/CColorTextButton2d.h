#pragma once
// A button that is a text: selecting it paints its text in the selected colour (and
// deselects the other buttons of its scene); deselecting paints it back.
#include "ui/2d/CTextBox2d.h"

class CColorTextButton2d : public CButton2dBase, public CTextBox2d {
    K_DECLARE_CLASS(CColorTextButton2d, CButton2dBase)
public:
    CColorTextButton2d();
    ~CColorTextButton2d() override;

    // The base record, the text-box record and the selected colour; Save writes the
    // text-box record and the selected colour.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Notify(int a_iCode) override;
    void Release() override;

    using CTextBox2d::OnNotify;
    uint32_t OnNotify(uint32_t a_ui32Code, void* a_pParameter) override;
    void Show() override;
    using CTextBox2d::GetRect;
    void GetRect(SRect* a_pRect) override;
    void Scale(float a_fX, float a_fY) override;
    using CTextBox2d::Draw;
    bool Draw(CKTimer* a_pFrame) override;
    bool GetPackedColor(uint8_t a_aui8Colour[4]) override;
    void SetPackedColor(const uint8_t a_aui8Colour[4]) override;

    void Select() override;
    void Deselect() override;
    void SetSelectedColour(uint32_t a_ui32Colour) override;
    // The normal colour; the brush keeps the selected one while the button is selected.
    void SetColour(uint32_t a_ui32Colour) override;

    uint32_t m_ui32SelectedColour = 0xFFFFFFFFu;
};
