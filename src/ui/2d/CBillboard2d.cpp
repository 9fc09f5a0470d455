/*
 * Draws one picture and lets its visibility follow another object. The class joins the scene
 * object's state to a picture's shape, brush and colour, so loading, notifying and releasing pass
 * through both bases. Effect code reaches the same picture through the billboard interface, whose
 * colour calls end in the picture's own SetColour. The visibility source is only referred to: it
 * is saved as a reference and not released here.
 */
#include "ui/2d/CBillboard2d.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CColor.h"
#include "core/objects/CKClassRegistry.h"
#include "ui/2d/Object2dRecords.h"

K_REGISTER_CLASS(CBillboard2d);

CBillboard2d::CBillboard2d() = default;

int CBillboard2d::Load(CKStream* a_pStream, int a_iKind) {
    CObject2dBase::Load(a_pStream, a_iKind);
    CPicture2d::Load(a_pStream, a_iKind);
    // Only kind 0 carries the source reference, as in Save. An earlier read error also leaves here
    // with 1 and stays set on the stream.
    if (a_iKind != 0 || a_pStream->HasReadError()) return 1;
    // Read into a local, so a failed read keeps the source the billboard had.
    CObject2dBase* pSource = nullptr;
    StreamReadRef(a_pStream, &pSource);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "billboard", "short read or a visibility source of the wrong kind");
    m_pVisibilitySource = pSource;
    return 1;
}

int CBillboard2d::Save(CKStream* a_pStream, int a_iKind) {
    CPicture2d::Save(a_pStream, a_iKind);
    if (a_iKind == 0) StreamWriteObjectRef(a_pStream, m_pVisibilitySource);
    return 1;
}

int CBillboard2d::Notify(int a_iCode) {
    CPicture2d::Notify(a_iCode);
    return CObject2dBase::Notify(a_iCode);
}

void CBillboard2d::Release() {
    CObject2dBase::Release();
    CPicture2d::Release();
}

uint32_t CBillboard2d::OnNotify(uint32_t a_ui32Code, void* a_pParameter) {
    if (a_ui32Code == CHANGE_TEXTURE_GOES && a_pParameter && GetTexture() == a_pParameter) SetTexture(nullptr);
    return a_ui32Code;
}

void CBillboard2d::GetRect(SRect* a_pRect) { GetObjectRect(*this, a_pRect); }

void CBillboard2d::Scale(float a_fX, float a_fY) { CPicture2d::Scale(a_fX, a_fY); }

bool CBillboard2d::Draw(CKTimer*) {
    // With a source set, each Draw overwrites the billboard's own visibility, so a separate Show
    // or Hide lasts only until the next Draw.
    if (m_pVisibilitySource) {
        if (m_pVisibilitySource->IsVisible())
            Show();
        else
            Hide();
    }
    return DrawObject(*this);
}

bool CBillboard2d::GetPackedColor(uint8_t a_aui8Colour[4]) {
    CopyColour(a_aui8Colour);
    return true;
}

void CBillboard2d::SetPackedColor(const uint8_t a_aui8Colour[4]) { SetColour(PackColour(a_aui8Colour)); }

void CBillboard2d::SetElementColour(const CColor& a_Colour) {
    const uint8_t aui8Colour[4] = {a_Colour.r, a_Colour.g, a_Colour.b, a_Colour.a};
    SetPackedColor(aui8Colour);
}

void CBillboard2d::SetBillboardCentre(float a_fX, float a_fY) {
    m_ui8AnchorX = m_ui8AnchorY = 1;
    SetPosition(a_fX, a_fY);
}

void CBillboard2d::SetBrushSize(float a_fWidth, float a_fHeight) {
    // Fractions of the screen's width, not of its height.
    m_bAbsoluteSize = 1;
    SetSize(a_fWidth, a_fHeight);
}

CColor CBillboard2d::GetBrushColour() const {
    uint8_t aui8Colour[4];
    CopyColour(aui8Colour);
    return CColor{aui8Colour[0], aui8Colour[1], aui8Colour[2], aui8Colour[3]};
}
