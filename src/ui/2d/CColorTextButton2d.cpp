/*
 * Runs a text box that works as a button, painting its text brush in its own colour or the
 * selected one. The text box supplies the text, layout and drawing, while the button base holds
 * position, visibility and the selected state, which are handed to the text box on each call.
 * Loading either takes the whole record or puts the base fields back.
 */
#include "ui/2d/CColorTextButton2d.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CColorTextButton2d);

CColorTextButton2d::CColorTextButton2d() { m_ui8Kind = KIND_BUTTON; }

CColorTextButton2d::~CColorTextButton2d() = default;

int CColorTextButton2d::Load(CKStream* a_pStream, int a_iKind) {
    // The base load writes straight into this object, so its fields are saved first and put back
    // if the text or colour part fails.
    const SBaseFields before(this);
    const int iBase = CObject2dBase::Load(a_pStream, a_iKind);
    if (iBase != 1) return iBase;
    SRecord record;
    int iResult = ParseRecord(a_pStream, a_iKind, "colour text button", &record);
    const uint32_t ui32Selected = a_pStream->ReadU32();
    // Reported only when the text part was read well, so an earlier failure keeps its own result.
    if (iResult == 1 && a_pStream->HasReadError())
        iResult = RefuseRecord(a_pStream, "colour text button", "short read of the selected colour");
    if (iResult != 1) {
        before.Restore(this);
        return iResult;
    }
    CommitRecord(&record, a_iKind);
    m_ui32SelectedColour = ui32Selected;
    // A button loaded as selected must be painted here, because Select paints nothing on one that
    // is already selected.
    if (IsSelected()) PaintBrush(m_ui32SelectedColour);
    return 1;
}

int CColorTextButton2d::Save(CKStream* a_pStream, int a_iKind) {
    const int iResult = CTextBox2d::Save(a_pStream, a_iKind);
    a_pStream->WriteU32(m_ui32SelectedColour);
    // A write error outweighs the text box's result and answers 0.
    return a_pStream->HasWriteError() ? 0 : iResult;
}

int CColorTextButton2d::Notify(int a_iCode) {
    CTextBox2d::Notify(a_iCode);
    return CButton2dBase::Notify(a_iCode);
}

void CColorTextButton2d::Release() {
    CTextBox2d::Release();
    CButton2dBase::Release();
}

uint32_t CColorTextButton2d::OnNotify(uint32_t a_ui32Code, void* a_pParameter) {
    return CTextBox2d::OnNotify(IsVisible(), a_ui32Code, a_pParameter);
}

void CColorTextButton2d::Show() {
    CButton2dBase::Show();
    ReloadLocText();
}

void CColorTextButton2d::GetRect(SRect* a_pRect) {
    CTextBox2d::GetRect(m_afPosition, m_ui8AnchorX, m_ui8AnchorY, a_pRect);
}

void CColorTextButton2d::Scale(float a_fX, float a_fY) { CTextBox2d::Scale(a_fX, a_fY); }

bool CColorTextButton2d::Draw(CKTimer* a_pFrame) {
    if (!IsVisible()) return false;
    CTextBox2d::Draw(m_afPosition, m_afScale, m_ui8AnchorX, m_ui8AnchorY, m_fRotation, a_pFrame);
    return true;
}

bool CColorTextButton2d::GetPackedColor(uint8_t a_aui8Colour[4]) {
    GetColourBytes(a_aui8Colour);
    return true;
}

void CColorTextButton2d::SetPackedColor(const uint8_t a_aui8Colour[4]) { SetColourBytes(a_aui8Colour); }

void CColorTextButton2d::Select() {
    if (!IsVisible()) return;
    if (!IsSelected()) PaintBrush(m_ui32SelectedColour);
    CButton2dBase::Select();
}

void CColorTextButton2d::Deselect() {
    // Painted without testing the state, unlike in Select; on an unselected button this just
    // repaints its own colour.
    PaintBrush(m_ui32Colour);
    CButton2dBase::Deselect();
}

void CColorTextButton2d::SetSelectedColour(uint32_t a_ui32Colour) {
    m_ui32SelectedColour = a_ui32Colour;
    if (IsSelected()) PaintBrush(a_ui32Colour);
}

void CColorTextButton2d::SetColour(uint32_t a_ui32Colour) {
    // Kept even while selected, so Deselect brings back the latest colour.
    m_ui32Colour = a_ui32Colour;
    if (!IsSelected()) PaintBrush(a_ui32Colour);
}
