#pragma once
// A text object: a 2D object that shows a text box. It may hand its text to a partner
// text object: while the redirect condition (another 2D object) is visible, showing this
// object shows the partner with this object's text instead, and texts given to it go to
// the partner while the partner is visible.
#include "ui/2d/CTextBox2d.h"

class CText2d : public CObject2dBase, public CTextBox2d {
    K_DECLARE_CLASS(CText2d, CObject2dBase)
public:
    CText2d();
    ~CText2d() override;

    // The base record, the text-box record, then (kind 0) the partner and the redirect
    // condition. Save writes the text-box record alone.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // After a kind-0 load the partner starts hidden.
    int AfterLoad(int a_iKind) override;
    int Notify(int a_iCode) override;
    void Release() override;

    using CTextBox2d::OnNotify;
    uint32_t OnNotify(uint32_t a_ui32Code, void* a_pParameter) override;
    void Show() override;
    // Hides the partner too.
    void Hide() override;
    using CTextBox2d::GetRect;
    void GetRect(SRect* a_pRect) override;
    void Scale(float a_fX, float a_fY) override;
    using CTextBox2d::Draw;
    bool Draw(CKTimer* a_pFrame) override;
    bool GetPackedColor(uint8_t a_aui8Colour[4]) override;
    void SetPackedColor(const uint8_t a_aui8Colour[4]) override;

    void SetLocText(CKLocText* a_pText) override;
    void SetText(const char* a_szText) override;
    void SetTextW(const uint16_t* a_pText) override;
    // What the sequences give their subtitle object, through the 2D object interface.
    void SetLocalisedText(CKLocText* a_pText) override { SetLocText(a_pText); }
    void SetNarrowText(const char* a_szText) override { SetText(a_szText ? a_szText : ""); }

    CText2d* m_pPartner = nullptr;
    CObject2dBase* m_pRedirect = nullptr;

private:
    // Gives a text to the partner when the partner takes this object's texts now (it has
    // a redirect condition and the partner is visible); false when it does not.
    template <class TGive>
    bool PassToPartner(TGive a_Give);

    // Partners may name each other: each walk along them stops where it started.
    enum EBusy : uint8_t { BUSY_SHOW = 1, BUSY_HIDE = 2, BUSY_TEXT = 4 };
    uint8_t m_ui8Busy = 0;
};
