/*
 * Joins a 2D object's place and visibility with a text box, and decides which of two partnered
 * texts takes a show or a new text. Loading reads the base record into the object first and puts
 * its saved fields back if the text part is refused. The busy bits mark a call in progress towards
 * the partner, so partners that name each other do not call round in a ring.
 */
#include "ui/2d/CText2d.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CText2d);

CText2d::CText2d() { m_ui8Kind = KIND_TEXT; }

CText2d::~CText2d() = default;

int CText2d::Load(CKStream* a_pStream, int a_iKind) {
    // Taken before the base load writes into the object; a text record refused later could not be
    // undone without it.
    const SBaseFields before(this);
    const int iBase = CObject2dBase::Load(a_pStream, a_iKind);
    if (iBase != 1) return iBase;
    SRecord record;
    int iResult = ParseRecord(a_pStream, a_iKind, "2D text", &record);
    CText2d* pPartner = nullptr;
    CObject2dBase* pRedirect = nullptr;
    if (iResult == 1 && a_iKind == 0) {
        StreamReadRef(a_pStream, &pPartner);
        StreamReadRef(a_pStream, &pRedirect);
        if (a_pStream->HasReadError())
            iResult = RefuseRecord(a_pStream, "2D text", "short read, or a partner or redirect of the wrong kind");
    }
    if (iResult != 1) {
        before.Restore(this);
        return iResult;
    }
    // Comes after the partner and redirect have been read, because it replaces the brush and the
    // text and has no way back.
    CommitRecord(&record, a_iKind);
    if (a_iKind == 0) {
        m_pPartner = pPartner;
        m_pRedirect = pRedirect;
    }
    return 1;
}

int CText2d::Save(CKStream* a_pStream, int a_iKind) { return CTextBox2d::Save(a_pStream, a_iKind); }

int CText2d::AfterLoad(int a_iKind) {
    if (a_iKind == 0 && m_pPartner && m_pPartner != this) m_pPartner->Hide();
    return CObject2dBase::AfterLoad(a_iKind);
}

int CText2d::Notify(int a_iCode) {
    CTextBox2d::Notify(a_iCode);
    return CObject2dBase::Notify(a_iCode);
}

void CText2d::Release() {
    CTextBox2d::Release();
    m_pPartner = nullptr;
    m_pRedirect = nullptr;
    CObject2dBase::Release();
}

uint32_t CText2d::OnNotify(uint32_t a_ui32Code, void* a_pParameter) {
    return CTextBox2d::OnNotify(IsVisible(), a_ui32Code, a_pParameter);
}

void CText2d::Show() {
    if (IsVisible()) return;
    if (m_pRedirect && m_pPartner && m_pPartner != this && !(m_ui8Busy & BUSY_SHOW)) {
        // The partner already stands in for this object, so neither changes.
        if (m_pPartner->IsVisible()) return;
        if (m_pRedirect->IsVisible()) {
            // A partner that names this object back may call its Show again; with the bit set,
            // that inner call skips the redirect and shows this object itself.
            m_ui8Busy |= BUSY_SHOW;
            // A localised text is handed over as such, so the partner can reload it later; bare
            // characters go only when there is none.
            if (CKLocText* pLocText = GetLocText())
                m_pPartner->SetLocText(pLocText);
            else
                m_pPartner->SetTextW(m_aui16Text);
            m_pPartner->Show();
            m_ui8Busy &= uint8_t(~BUSY_SHOW);
            return;
        }
    }
    CObject2dBase::Show();
    // Text changes are not reloaded while hidden, so the text is fetched again now.
    ReloadLocText();
}

void CText2d::Hide() {
    CObject2dBase::Hide();
    if (m_pPartner && m_pPartner != this && !(m_ui8Busy & BUSY_HIDE)) {
        // A partner naming this object back hides it once more, and the bit ends the ring there.
        m_ui8Busy |= BUSY_HIDE;
        m_pPartner->Hide();
        m_ui8Busy &= uint8_t(~BUSY_HIDE);
    }
}

void CText2d::GetRect(SRect* a_pRect) { CTextBox2d::GetRect(m_afPosition, m_ui8AnchorX, m_ui8AnchorY, a_pRect); }

void CText2d::Scale(float a_fX, float a_fY) { CTextBox2d::Scale(a_fX, a_fY); }

bool CText2d::Draw(CKTimer* a_pFrame) {
    if (!IsVisible()) return false;
    CTextBox2d::Draw(m_afPosition, m_afScale, m_ui8AnchorX, m_ui8AnchorY, m_fRotation, a_pFrame);
    return true;
}

bool CText2d::GetPackedColor(uint8_t a_aui8Colour[4]) {
    GetColourBytes(a_aui8Colour);
    return true;
}

void CText2d::SetPackedColor(const uint8_t a_aui8Colour[4]) { SetColourBytes(a_aui8Colour); }

template <class TGive>
bool CText2d::PassToPartner(TGive a_Give) {
    // Unlike Show, this needs a redirect condition to be set but does not ask whether it is
    // visible.
    if (!m_pRedirect || !m_pPartner || m_pPartner == this || (m_ui8Busy & BUSY_TEXT) || !m_pPartner->IsVisible())
        return false;
    m_ui8Busy |= BUSY_TEXT;
    a_Give(m_pPartner);
    m_ui8Busy &= uint8_t(~BUSY_TEXT);
    return true;
}

void CText2d::SetLocText(CKLocText* a_pText) {
    if (!PassToPartner([&](CText2d* a_pPartner) { a_pPartner->SetLocText(a_pText); })) CTextBox2d::SetLocText(a_pText);
}

void CText2d::SetText(const char* a_szText) {
    if (!PassToPartner([&](CText2d* a_pPartner) { a_pPartner->SetText(a_szText); })) CTextBox2d::SetText(a_szText);
}

void CText2d::SetTextW(const uint16_t* a_pText) {
    if (!PassToPartner([&](CText2d* a_pPartner) { a_pPartner->SetTextW(a_pText); })) CTextBox2d::SetTextW(a_pText);
}
