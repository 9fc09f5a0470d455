/*
 * Writes one text into the strings of a movie's scene and gives them size, alignment, font and
 * colour. The movie's bind pass fills the string list, and until then writes reach nothing. Render
 * takes the localised text in the accessor if there is one, leaves a literal text alone, and
 * otherwise forms a fallback from the name. Position and colour rely on the movie's visibility
 * table, so a string that was not registered there counts as hidden.
 */
#include "ui/flash/CKFlashText.h"

#include <cstdio>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/KitMatrix.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/flash/FlashScreen.h"
#include "ui/flash/FlashStrings.h"

K_REGISTER_CLASS(CKFlashText);

namespace {
// Screen units per unit of the element's size.
constexpr float kUnitFactor = 1.0f;

uint8_t ColourByte(float a_fValue) {
    const float f = a_fValue * 255.0f;
    return f <= 0.0f ? 0 : (f >= 255.0f ? 255 : uint8_t(f));
}
}  // namespace

CKFlashText::~CKFlashText() { m_TextObjects.Free(); }

int CKFlashText::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    SBaseRecord base;
    const int iResult = ReadBaseRecord(a_pStream, &base);
    if (iResult != 1) return iResult;
    CKLocTextAccessor* pAccessor = nullptr;
    StreamReadRef(a_pStream, &pAccessor);
    const uint8_t bLiteral = a_pStream->ReadU8();
    const float fSize = a_pStream->ReadF32();
    const int32_t i32Justification = a_pStream->ReadI32();
    const int32_t i32Font = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) {
        DropBaseRecord(base);
        return RefuseRecord(a_pStream, "movie text", "short read or a text accessor of another kind");
    }
    KeepBaseRecord(base);
    m_pAccessor = pAccessor;
    m_bLiteral = bLiteral;
    m_fSize = fSize;
    m_i32Justification = i32Justification;
    m_i32Font = i32Font;
    return 1;
}

int CKFlashText::AfterLoad(int) {
    // This also empties the accessor, whose text Render would otherwise prefer to the literal one.
    if (m_bLiteral) SetText("");
    return 1;
}

int CKFlashText::Notify(int a_iCode) {
    CKFlashElementBase::Notify(a_iCode);
    if (a_iCode == 0 && m_pAccessor) m_pAccessor->Notify(0);
    return 1;
}

void CKFlashText::Release() {
    m_TextObjects.Free();
    CKFlashElementBase::Release();
}

void CKFlashText::CollectObjects(SFlashObjectList* a_pList) {
    if (!m_pMovie || !m_pMovie->IsSectorActive()) return;
    for (uint32_t i = 0; i < m_TextObjects.m_ui32Count; ++i) a_pList->Append(m_TextObjects.m_ppObjects[i]);
}

void CKFlashText::Reset() {
    CKFlashElementBase::Reset();
    // The strings belong to the scene of the movie's player, so they are only forgotten; the array
    // stays for the next bind.
    m_TextObjects.m_ui32Count = 0;
}

bool CKFlashText::GetScreenPosition(float a_afPosition[2], float a_afSize[2], uint8_t a_aui8Colour[4]) {
    if (!m_pMovie || !m_pMovie->IsSectorActive()) return false;
    float fInverseX = 1.0f, fInverseY = 1.0f, fScaleX = 1.0f, fScaleY = 1.0f, afArea[4] = {};
    m_pMovie->GetInverseScale(&fInverseX, &fInverseY);
    m_pMovie->GetView(&fScaleX, &fScaleY, afArea);
    // The first string that is visible and in range gives the answer; one that fails either test
    // passes the question on to the next.
    for (uint32_t i = 0; i < m_TextObjects.m_ui32Count; ++i) {
        Graphic2d* pObject = m_TextObjects.m_ppObjects[i];
        if (!m_pMovie->IsObjectVisible(pObject)) continue;
        KitMatrix world;
        flashscreen::WorldMatrix(pObject, &world);
        const float fSizeX = fInverseX * flashscreen::ScaleX(world), fSizeY = fInverseY * flashscreen::ScaleY(world);
        // With fSizeX 1, a size of 0.06 and a movie of 800 by 600, a centred text shifts by 0.03,
        // which the area width 1.333 turns into 0.04 of the movie's height. A right-aligned text
        // shifts by the full 0.08, a left-aligned one not at all.
        float fShift = fSizeX * kUnitFactor * m_fSize;
        if (m_i32Justification == JUSTIFY_CENTRE)
            fShift *= 0.5f;
        else if (m_i32Justification != JUSTIFY_RIGHT)
            fShift = 0.0f;
        // The shift is in movie widths, the unit of the element's size (the height the layout
        // gives its strings); the string's place is in the 2D view's unit, the movie's height,
        // as an animated object's is. Both reach the screen alike.
        const float fX = flashscreen::ViewToScreenX(world.m_afPos[0] + fShift * afArea[2]), fY = world.m_afPos[1];
        if (!flashscreen::InRange(fX) || !flashscreen::InRange(fY)) continue;
        a_afSize[0] = fSizeX;
        a_afSize[1] = fSizeY;
        a_afPosition[0] = fX;
        a_afPosition[1] = fY;
        for (int c = 0; c < 4; ++c) a_aui8Colour[c] = ColourByte(pObject->m_afColourMul[c] + pObject->m_afColourAdd[c]);
        return true;
    }
    return false;
}

void CKFlashText::RegisterObjects() {
    if (!m_pMovie) return;
    // No parent is known here; the movie fills it in later when it walks its scene.
    for (uint32_t i = 0; i < m_TextObjects.m_ui32Count; ++i) m_pMovie->RegisterObject(m_TextObjects.m_ppObjects[i], nullptr);
}

void CKFlashText::ApplyColour() {
    if (m_afPendingColour[3] == -1.0f) return;
    for (uint32_t i = m_TextObjects.m_ui32Count; m_pMovie && i-- > 0;) {
        Graphic2d* pObject = m_TextObjects.m_ppObjects[i];
        // A hidden string keeps its old multiplier, because the pending colour is used up by this
        // pass.
        if (!m_pMovie->IsObjectVisible(pObject)) continue;
        for (int c = 0; c < 4; ++c) pObject->m_afColourMul[c] = m_afPendingColour[c];
        pObject->m_ui32Flags |= GRAPHIC2D_COLOUR_CHANGED;
    }
    m_afPendingColour[3] = -1.0f;
}

void CKFlashText::SetText(const char* a_szText) {
    uint16_t aui16Wide[kMaxTextLength + 1];
    uint32_t n = 0;
    // Each byte becomes one UTF-16 unit, so the text is read as Latin-1 and not as UTF-8. Null
    // counts as an empty text, and anything past 349 characters is cut.
    for (; a_szText && a_szText[n] && n < kMaxTextLength; ++n) aui16Wide[n] = static_cast<uint8_t>(a_szText[n]);
    aui16Wide[n] = 0;
    SetCurrentText(nullptr);
    m_bLiteral = 1;
    WriteLiteral(aui16Wide, n);
}

void CKFlashText::SetTextW(const uint16_t* a_pText) {
    SetCurrentText(nullptr);
    m_bLiteral = 1;
    WriteLiteral(a_pText, flashstrings::Length(a_pText, kMaxTextLength));
}

void CKFlashText::SetLocText(CKLocText* a_pText) {
    // Null leaves a literal text in place; when the flag is already clear, null makes Render fall
    // back to the name.
    if (a_pText) m_bLiteral = 0;
    if (a_pText == GetLocText()) return;
    SetCurrentText(a_pText);
    Render();
}

CKLocText* CKFlashText::GetLocText() const {
    if (!m_pAccessor) return nullptr;
    // An accessor with an array uses its first entry, or nothing if the array is empty; the single
    // text counts only without an array. SetCurrentText must write by the same choice, or the text
    // set would not be the one read.
    CKObject* pText = m_pAccessor->m_ppTexts ? (m_pAccessor->m_ui32Count ? m_pAccessor->m_ppTexts[0] : nullptr)
                                             : m_pAccessor->m_pSingleText;
    return dynamic_cast<CKLocText*>(pText);
}

void CKFlashText::Render() {
    if (CKLocText* pText = GetLocText()) {
        const uint16_t* pWide = pText->GetText();
        WriteAll(pWide, flashstrings::Length(pWide, kMaxTextLength));
        return;
    }
    // A literal text is kept nowhere but in the strings themselves, so there is nothing to write
    // again.
    if (m_bLiteral) return;
    char szFallback[kFallbackSize];
    // A name "Score" gives "NO_ID_Score". Longer names are cut to fit with the terminator, so the
    // wide buffer of the same length holds the result.
    std::snprintf(szFallback, sizeof(szFallback), "%s_%s", "NO_ID", m_szName ? m_szName : "");
    uint16_t aui16Wide[kFallbackSize];
    uint32_t n = 0;
    for (; szFallback[n]; ++n) aui16Wide[n] = static_cast<uint8_t>(szFallback[n]);
    WriteAll(aui16Wide, n);
}

void CKFlashText::ApplyFont(int32_t a_i32Font) {
    // The index is kept even if no font is found, so a later RefreshTextFonts can try it again.
    m_i32Font = a_i32Font;
    if (a_i32Font == -1) return;
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    const char* szName = p2d ? p2d->GetFontName(a_i32Font) : nullptr;
    // A font the toolkit does not list leaves the strings with the font they have.
    if (Font2d* pFont = szName ? FontFind(szName) : nullptr) {
        for (uint32_t i = 0; i < m_TextObjects.m_ui32Count; ++i) {
            Graphic2d* pObject = m_TextObjects.m_ppObjects[i];
            pObject->m_pFont = pFont;
            pObject->m_ui32Flags &= ~uint32_t(GRAPHIC2D_NO_FONT);
        }
    }
    Render();
    Layout();
}

void CKFlashText::Layout() {
    if (!m_pMovie) return;
    float fScaleX = 1.0f, fScaleY = 1.0f, afArea[4] = {};
    m_pMovie->GetView(&fScaleX, &fScaleY, afArea);
    if (fScaleX == 0.0f) return;
    // The area width over the scale gives back the movie's width: a size of 0.05 in a movie of 800
    // by 600 is 0.05 * 1.333 * 600 = 40 units.
    const float fHeight = m_fSize * afArea[2] / fScaleX;
    for (uint32_t i = 0; i < m_TextObjects.m_ui32Count; ++i) {
        Graphic2d* pObject = m_TextObjects.m_ppObjects[i];
        pObject->m_fHeight = fHeight;
        pObject->m_i32Justification = m_i32Justification;
    }
}

void CKFlashText::SetCurrentText(CKLocText* a_pText) {
    if (!m_pAccessor) return;
    if (m_pAccessor->m_ppTexts) {
        if (m_pAccessor->m_ui32Count) m_pAccessor->m_ppTexts[0] = a_pText;
    } else {
        m_pAccessor->m_pSingleText = a_pText;
    }
}

void CKFlashText::WriteLiteral(const uint16_t* a_pText, uint32_t a_ui32Length) {
    if (m_TextObjects.m_ui32Count == 0) return;
    // The strings are written together, so the first one stands for the rest. An unchanged text
    // skips both the writing and the layout.
    if (flashstrings::Equals(m_TextObjects.m_ppObjects[0], a_pText, a_ui32Length)) return;
    for (uint32_t i = m_TextObjects.m_ui32Count; i-- > 0;) flashstrings::Write(m_TextObjects.m_ppObjects[i], a_pText, a_ui32Length);
    Layout();
}

void CKFlashText::WriteAll(const uint16_t* a_pText, uint32_t a_ui32Length) {
    for (uint32_t i = 0; i < m_TextObjects.m_ui32Count; ++i) flashstrings::Write(m_TextObjects.m_ppObjects[i], a_pText, a_ui32Length);
}
