/*
 * Runs a picture that works as a button by switching its brush between two colours. The picture
 * keeps the button's own colour and this class adds the selected one; the selected state in the
 * button base decides which of them the brush shows. Both colours can be changed at any time, but
 * only the one in use reaches the brush.
 */
#include "ui/2d/CBillboardButton2d.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "ui/2d/Object2dRecords.h"

K_REGISTER_CLASS(CBillboardButton2d);

CBillboardButton2d::CBillboardButton2d() = default;

int CBillboardButton2d::Load(CKStream* a_pStream, int a_iKind) {
    CButton2dBase::Load(a_pStream, a_iKind);
    CPicture2d::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    // Read for every load kind, since Save writes it for every kind.
    const uint32_t ui32Selected = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "picture button", "the record ends early");
    m_ui32SelectedColour = ui32Selected;
    return 1;
}

int CBillboardButton2d::Save(CKStream* a_pStream, int a_iKind) {
    CPicture2d::Save(a_pStream, a_iKind);
    a_pStream->WriteU32(m_ui32SelectedColour);
    return 1;
}

int CBillboardButton2d::Notify(int a_iCode) {
    CPicture2d::Notify(a_iCode);
    return CButton2dBase::Notify(a_iCode);
}

void CBillboardButton2d::Release() {
    CButton2dBase::Release();
    CPicture2d::Release();
}

void CBillboardButton2d::Select() {
    // A hidden button cannot be selected, and its brush stays as it is.
    if (!IsVisible()) return;
    // Tested before the base call, so the brush is painted only when the button was not selected
    // yet.
    if (!IsSelected()) SetBrushColour(m_pBrush, m_ui32SelectedColour);
    CButton2dBase::Select();
}

void CBillboardButton2d::Deselect() {
    if (IsSelected()) SetBrushColour(m_pBrush, GetColour());
    CButton2dBase::Deselect();
}

void CBillboardButton2d::SetSelectedColour(uint32_t a_ui32Colour) {
    m_ui32SelectedColour = a_ui32Colour;
    if (IsSelected()) SetBrushColour(m_pBrush, a_ui32Colour);
}

void CBillboardButton2d::SetColour(uint32_t a_ui32Colour) {
    // Stored even while selected, because Deselect paints the brush from GetColour.
    UnpackColour(a_ui32Colour, m_aui8Colour);
    if (!IsSelected()) SetBrushColour(m_pBrush, a_ui32Colour);
}

void CBillboardButton2d::GetRect(SRect* a_pRect) { GetObjectRect(*this, a_pRect); }

void CBillboardButton2d::Scale(float a_fX, float a_fY) { CPicture2d::Scale(a_fX, a_fY); }

bool CBillboardButton2d::Draw(CKTimer*) { return DrawObject(*this); }

bool CBillboardButton2d::GetPackedColor(uint8_t a_aui8Colour[4]) {
    CopyColour(a_aui8Colour);
    return true;
}

void CBillboardButton2d::SetPackedColor(const uint8_t a_aui8Colour[4]) { SetColour(PackColour(a_aui8Colour)); }
