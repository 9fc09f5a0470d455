/*
 * Implements the state shared by the interface's 2D objects: loading their common fields,
 * converting between screen fractions and pixels, and the single selection among a scene's
 * buttons. Pixel conversions go through the 2D manager found in the directory at each call, so
 * nothing about the screen is cached here. Selection lives in a flag bit of each button, and
 * Select walks the scene to clear it on the others.
 */
#include "ui/2d/CObject2dBase.h"

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "ui/2d/CPicture2d.h"
#include "ui/2d/CScene2d.h"

CObject2dBase::CObject2dBase() = default;

int CObject2dBase::Load(CKStream* a_pStream, int) {
    uint8_t aui8Head[4];
    a_pStream->ReadBytes(aui8Head, 4);
    CScene2d* pScene = nullptr;
    CObject2dBase* pPrevious = nullptr;
    CObject2dBase* pNext = nullptr;
    StreamReadRef(a_pStream, &pScene);
    StreamReadRef(a_pStream, &pPrevious);
    StreamReadRef(a_pStream, &pNext);
    const float fX = a_pStream->ReadF32();
    const float fY = a_pStream->ReadF32();
    const float fRotation = a_pStream->ReadF32();
    // Members are assigned only past this test, so a refused record changes nothing. The scale is
    // not in the record and keeps its value.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "2D object", "short read or a reference of the wrong kind");
    m_ui8Kind = aui8Head[0];
    m_ui8Flags = aui8Head[1];
    m_ui8AnchorX = aui8Head[2];
    m_ui8AnchorY = aui8Head[3];
    m_pScene = pScene;
    m_pPrevious = pPrevious;
    m_pNext = pNext;
    m_afPosition[0] = fX;
    m_afPosition[1] = fY;
    m_fRotation = fRotation;
    return 1;
}

int CObject2dBase::Save(CKStream*, int) { return 1; }

int CObject2dBase::Notify(int a_iCode) {
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

void CObject2dBase::Reset() {
    m_ui8Kind = KIND_NONE;
    m_ui8Flags = 0;
    m_ui8AnchorX = 0;
    m_ui8AnchorY = 0;
    m_afPosition[0] = m_afPosition[1] = 0.0f;
    m_fRotation = 0.0f;
}

uint32_t CObject2dBase::OnNotify(uint32_t a_ui32Code, void*) { return a_ui32Code; }

void CObject2dBase::GetRect(SRect* a_pRect) {
    a_pRect->m_fMinX = a_pRect->m_fMaxX = m_afPosition[0];
    a_pRect->m_fMinY = a_pRect->m_fMaxY = m_afPosition[1];
}

// Fractions count y from the bottom and pixels from the top, so the corners swap vertically: on a
// screen 480 high, a minimum y of 0.25 becomes 360 and a maximum of 0.75 becomes 120. Without a 2D
// manager both corners are (0, 0).
void CObject2dBase::GetPixelRect(SRect* a_pRect) {
    GetRect(a_pRect);
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    float afIn[2] = {a_pRect->m_fMinX, a_pRect->m_fMinY}, afOut[2] = {0.0f, 0.0f};
    if (p2d) p2d->FractionToPixel(afOut, afIn);
    a_pRect->m_fMinX = afOut[0];
    a_pRect->m_fMinY = afOut[1];
    afIn[0] = a_pRect->m_fMaxX;
    afIn[1] = a_pRect->m_fMaxY;
    afOut[0] = afOut[1] = 0.0f;
    if (p2d) p2d->FractionToPixel(afOut, afIn);
    a_pRect->m_fMaxX = afOut[0];
    a_pRect->m_fMaxY = afOut[1];
}

namespace {

// The screen's width and height in pixels; false without a screen.
bool ScreenSize(float a_afSize[2]) {
    a_afSize[0] = a_afSize[1] = 0.0f;
    const float afOne[2] = {1.0f, 0.0f};
    if (CKManager2dInterface* p2d = CKYellowPages::GetManager2d()) p2d->FractionToPixel(a_afSize, afOne);
    // (1, 0) in fractions is the bottom-right pixel corner: the raster's width and height.
    return a_afSize[0] > 0.0f && a_afSize[1] > 0.0f;
}

}  // namespace

void CObject2dBase::SetScreenPosition(float a_fPixelX, float a_fPixelY) {
    float afSize[2];
    // Without a screen the position stays as it was, which also avoids dividing by zero. On 640 by
    // 480, pixel (160, 120) gives (0.25, 0.75).
    if (!ScreenSize(afSize)) return;
    m_afPosition[0] = a_fPixelX / afSize[0];
    m_afPosition[1] = 1.0f - a_fPixelY / afSize[1];
}

void CObject2dBase::GetScreenRect(float a_afMin[2], float a_afMax[2]) {
    float afSize[2];
    ScreenSize(afSize);
    const CPicture2d* pPicture = dynamic_cast<const CPicture2d*>(this);
    for (int i = 0; i < 2; ++i) {
        const float fCentre = m_afPosition[i] * afSize[i];
        // On a screen 640 wide, a picture of width 0.2 at x 0.5 has its centre at 320 and a half
        // width of 64, so it spans 256 to 384. Anchors do not enter.
        const float fHalf = pPicture ? pPicture->m_afSize[i] * afSize[i] * 0.5f : 0.0f;
        a_afMin[i] = fCentre - fHalf;
        a_afMax[i] = fCentre + fHalf;
    }
}

void CButton2dBase::Hide() {
    // Deselecting here means a button hidden this way comes back unselected at the next Show.
    Deselect();
    CObject2dBase::Hide();
}

void CButton2dBase::Select() {
    if (!IsVisible()) return;
    // Set before the scene is looked at, so a button without a scene can still be selected.
    m_ui8Flags |= FLAG_SELECTED;
    if (!m_pScene) return;
    m_pScene->ForEach([this](CObject2dBase* p) {
        if (p != this && p->m_ui8Kind == KIND_BUTTON)
            if (CButton2dBase* pButton = dynamic_cast<CButton2dBase*>(p)) pButton->Deselect();
    });
}

void CButton2dBase::Deselect() { m_ui8Flags &= uint8_t(~FLAG_SELECTED); }
