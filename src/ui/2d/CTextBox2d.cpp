/*
 * Turns a text into words placed in a box and draws them with a font and a brush. A new text is
 * copied, its variables and then its pad codes are replaced in the box's buffer, the buffer is cut
 * into words, and the layout gives each word a line and a position that drawing uses. Words and
 * highlighted values are pointers into that buffer, so a change of its length needs a new cut.
 * Changes of font, size, spacing, alignment or box repeat the layout alone. Records are parsed
 * into a temporary first and then committed whole.
 */
#include "ui/2d/CTextBox2d.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/loc/CKTrcText.h"
#include "core/loc/CLocManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKGlyphAnimation.h"
#include "devices/input/CKInput.h"
#include "formats/BinStream.h"
#include "formats/KitChildChunk.h"
#include "formats/KitError.h"
#include "formats/2d/TwoDStream.h"
#include "graphics/render/KitChunkStream.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitToolkit2d.h"

namespace textbox_internal {

constexpr uint16_t kSpace = ' ';
constexpr uint16_t kBackslash = '\\';
constexpr uint16_t kPound = 163;
constexpr uint16_t kUnknownGlyph = '?';
// Longest decimal number a pad-button code may carry (fits 32 bits).
constexpr uint32_t kMaxDigits = 9;

// Byte i of the packed colour comes from bits 8i upwards, so 0xFF0000FF paints 255, 0, 0, 255 on
// all four corners.
void PaintColour(Brush2d* a_pBrush, uint32_t a_ui32Colour) {
    uint8_t aui8Corners[4][4];
    for (auto& aui8Corner : aui8Corners)
        for (int i = 0; i < 4; ++i) aui8Corner[i] = static_cast<uint8_t>(a_ui32Colour >> (8 * i));
    Brush2dSetColours(a_pBrush, aui8Corners);
}

// The inverse of the packing in PaintColour: byte 0 returns to the low bits.
uint32_t BrushColour(const Brush2d* a_pBrush) {
    uint32_t ui32Colour = 0;
    for (int i = 0; i < 4; ++i) ui32Colour |= uint32_t(a_pBrush->m_aui8Colour[i]) << (8 * i);
    return ui32Colour;
}

// The class test comes before the static cast, which checks nothing itself; null and objects of
// another class give null.
CKLocText* AsLocText(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(CKLocText::kClassId) ? static_cast<CKLocText*>(a_pObject) : nullptr;
}

float ScreenAspect() {
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    return p2d ? p2d->GetScreenAspect() : 4.0f / 3.0f;
}

// The glyph of the control bound to the command of a text key.
uint16_t KeyGlyph(CKInput* a_pInput, uint32_t a_ui32Key) {
    // Without an input object or a matching command the text shows a question mark.
    const CKGlyphAnimationFrame* pFrame = a_pInput ? a_pInput->FindCommandByKey(a_ui32Key) : nullptr;
    if (!pFrame) return kUnknownGlyph;
    return static_cast<uint16_t>(a_pInput->GetCommandGlyph(pFrame->m_ui32MapNameHash, pFrame->m_i32ActionGroup,
                                                           pFrame->m_i32Command, pFrame->m_bHighlight, false));
}

// A decimal number at *a_pui32At (1 to 9 digits); the position moves past it.
bool ReadNumber(const uint16_t* a_pText, uint32_t a_ui32Length, uint32_t* a_pui32At, uint32_t* a_pui32Value) {
    // Works on copies, so on failure the caller's position and value stay untouched.
    uint32_t ui32At = *a_pui32At, ui32Value = 0, ui32Digits = 0;
    while (ui32At < a_ui32Length && a_pText[ui32At] >= '0' && a_pText[ui32At] <= '9') {
        // A tenth digit refuses the whole number instead of ending it after nine; 999999999 still
        // fits a signed 32-bit value.
        if (++ui32Digits > kMaxDigits) return false;
        ui32Value = ui32Value * 10 + (a_pText[ui32At++] - '0');
    }
    if (!ui32Digits) return false;
    *a_pui32At = ui32At;
    *a_pui32Value = ui32Value;
    return true;
}

// The character after the backslash must lie inside the text, so a backslash at the very end is an
// ordinary character.
bool IsMarker(const uint16_t* a_pText, uint32_t a_ui32Length, uint32_t a_ui32At) {
    return a_pText[a_ui32At] == kBackslash && a_ui32At + 1 < a_ui32Length &&
           (a_pText[a_ui32At + 1] == 'n' || a_pText[a_ui32At + 1] == 'e');
}

// One value that is not a number would spread through the layout: a box width like that fails each
// fit test, and its words would be hidden.
bool AllFinite(std::initializer_list<float> a_Values) {
    for (float f : a_Values)
        if (!std::isfinite(f)) return false;
    return true;
}

// Kit chunks written straight into an engine stream.
bool WriteThrough(void* a_pUser, const void* a_pBuffer, uint32_t a_ui32Count) {
    // A short write counts as a failure.
    return static_cast<CKStream*>(a_pUser)->Write(a_pBuffer, static_cast<int32_t>(a_ui32Count)) ==
           static_cast<int32_t>(a_ui32Count);
}

}  // namespace textbox_internal

using namespace textbox_internal;

CTextBox2d::CTextBox2d() {
    m_pBrush = Brush2dCreate();
    PaintBrush(m_ui32Colour);
}

CTextBox2d::~CTextBox2d() { Brush2dDestroy(m_pBrush); }

// The record owns its brush until CommitRecord takes it and clears this pointer; a refused record
// frees it here.
CTextBox2d::SRecord::~SRecord() { Brush2dDestroy(m_pBrush); }

// The order in the head array (kind, flags, anchor X, anchor Y) is the one Restore reads back by
// index.
CTextBox2d::SBaseFields::SBaseFields(const CObject2dBase* a_pObject)
    : m_aui8Head{a_pObject->m_ui8Kind, a_pObject->m_ui8Flags, a_pObject->m_ui8AnchorX, a_pObject->m_ui8AnchorY},
      m_pScene(a_pObject->m_pScene),
      m_pPrevious(a_pObject->m_pPrevious),
      m_pNext(a_pObject->m_pNext),
      m_afPosition{a_pObject->m_afPosition[0], a_pObject->m_afPosition[1]},
      m_fRotation(a_pObject->m_fRotation) {}

// Writes the links straight into this object, without the setters and without touching the
// neighbours.
void CTextBox2d::SBaseFields::Restore(CObject2dBase* a_pObject) const {
    a_pObject->m_ui8Kind = m_aui8Head[0];
    a_pObject->m_ui8Flags = m_aui8Head[1];
    a_pObject->m_ui8AnchorX = m_aui8Head[2];
    a_pObject->m_ui8AnchorY = m_aui8Head[3];
    a_pObject->m_pScene = m_pScene;
    a_pObject->m_pPrevious = m_pPrevious;
    a_pObject->m_pNext = m_pNext;
    a_pObject->m_afPosition[0] = m_afPosition[0];
    a_pObject->m_afPosition[1] = m_afPosition[1];
    a_pObject->m_fRotation = m_fRotation;
}

// ---------------------------------------------------------------------------------------
// Life and record

void CTextBox2d::Release() {
    // The three pointers below are only forgotten; nothing is destroyed through them.
    Clear();
    m_pVariableSource = nullptr;
    m_pTextAccessor = nullptr;
    m_pLocText = nullptr;
}

// Colours, line spacing, the auto-size flag and the scroll period survive. The word and variable
// counts go to zero with the text because their pointers refer to it. A later PaintBrush makes a
// new brush.
void CTextBox2d::Clear() {
    Brush2dDestroy(m_pBrush);
    m_pBrush = nullptr;
    m_aui16Text[0] = 0;
    m_ui32TextLength = 0;
    m_ui32WordCount = 0;
    m_ui32VariableCount = 0;
    m_ui32GlyphCodeCount = 0;
    m_ui32LineCount = 0;
    m_ui32LineCapacity = 0;
    m_i32FontIndex = -1;
    m_pFont = nullptr;
    m_fBoxWidth = m_fBoxHeight = 0.0f;
    m_fGlyphSize = m_fSpaceWidth = m_fTextSize = 0.0f;
    m_ui32ScrollLine = 0;
    m_fScrollTimer = 0.0f;
    m_ui8AlignX = ALIGN_LEFT;
    m_ui8AlignY = ALIGN_Y_INITIAL;
}

int CTextBox2d::Notify(int a_iCode) {
    if (m_pTextAccessor) m_pTextAccessor->Notify(a_iCode);
    return 1;
}

int CTextBox2d::Load(CKStream* a_pStream, int a_iKind) {
    SRecord record;
    const int iResult = ParseRecord(a_pStream, a_iKind, "text box", &record);
    if (iResult == 1) CommitRecord(&record, a_iKind);
    return iResult;
}

// Reads the fields in the order Save writes them and fills the record alone, so a refusal at any
// point leaves the box unchanged. The result is 1 or whatever RefuseRecord answers.
int CTextBox2d::ParseRecord(CKStream* a_pStream, int a_iKind, const char* a_szRecord, SRecord* a_pRecord) {
    SRecord& r = *a_pRecord;
    StreamReadRef(a_pStream, &r.m_pVariableSource);
    r.m_afBox[0] = a_pStream->ReadF32();
    r.m_afBox[1] = a_pStream->ReadF32();
    a_pStream->ReadU32();  // line capacity: the layout finds it again
    const int32_t i32Length = a_pStream->ReadI32();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, a_szRecord, "short read or a variable source of the wrong kind");
    // A length of -1 means that no text was stored, and CommitRecord then takes the default text;
    // 0 is a stored empty text.
    if (i32Length < -1) return RefuseRecord(a_pStream, a_szRecord, "text length %d", i32Length);
    // The text field holds 399 characters: a longer text is refused before it is read.
    if (i32Length > static_cast<int32_t>(kMaxTextLength))
        return RefuseRecord(a_pStream, a_szRecord, "text of %d characters, at most %u", i32Length, kMaxTextLength);
    if (i32Length >= 0) {
        const uint32_t ui32Length = static_cast<uint32_t>(i32Length);
        // The count is checked in units of two bytes before anything is read; an empty text skips
        // the read.
        if (!a_pStream->CheckCount(ui32Length, 2) || (ui32Length && !a_pStream->ReadU16s(r.m_aui16Text, ui32Length)))
            return RefuseRecord(a_pStream, a_szRecord, "text of %u characters past the end of the record", ui32Length);
        r.m_aui16Text[ui32Length] = 0;
        r.m_bHasText = true;
    }
    a_pStream->ReadI32();  // an older font index, superseded by the one after the brush

    // Cleared so that a message reported below belongs to this brush and not to an earlier
    // failure.
    KitErrorClear();
    {
        // The enclosing block ends the chunk and the kit stream before the plain fields after the
        // brush are read from the same stream.
        KitChunkStream kit(a_pStream);
        if (kit.Get()) {
            KitChildChunk chunk(kit.Get(), CHUNK_BRUSH2D);
            if (chunk.Found()) r.m_pBrush = BrushStreamRead(kit.Get());
            // A brush whose chunk cannot be finished is dropped, since the position of the fields
            // that follow would be in doubt.
            if (r.m_pBrush && !chunk.Finish()) {
                Brush2dDestroy(r.m_pBrush);
                r.m_pBrush = nullptr;
            }
        }
    }
    if (!r.m_pBrush) {
        const char* szWhy = KitLastError().m_szMessage;
        return RefuseRecord(a_pStream, a_szRecord, "no readable brush chunk (%s)", szWhy[0] ? szWhy : "none found");
    }

    r.m_i32FontIndex = a_pStream->ReadI32();
    r.m_fGlyphSize = a_pStream->ReadF32();
    r.m_fSpaceWidth = a_pStream->ReadF32();
    r.m_ui32Colour = a_pStream->ReadU32();
    r.m_ui32HighlightColour = a_pStream->ReadU32();
    r.m_fTextSize = a_pStream->ReadF32();
    r.m_fLineSpacing = a_pStream->ReadF32();
    r.m_ui8AlignX = a_pStream->ReadU8();
    r.m_ui8AlignY = a_pStream->ReadU8();
    r.m_bAutoSize = a_pStream->ReadU8();
    r.m_fAutoScrollPeriod = a_pStream->ReadF32();
    // The accessor is part of kind 0 records only; Save uses the same condition, and the two must
    // agree or later reads shift.
    if (a_iKind == 0) StreamReadRef(a_pStream, &r.m_pTextAccessor);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, a_szRecord, "short read or a text accessor of the wrong kind");
    if (!AllFinite({r.m_afBox[0], r.m_afBox[1], r.m_fGlyphSize, r.m_fSpaceWidth, r.m_fTextSize, r.m_fLineSpacing,
                    r.m_fAutoScrollPeriod}))
        return RefuseRecord(a_pStream, a_szRecord, "a size, spacing or scroll period that is not a number");
    return 1;
}

// Needs a record for which ParseRecord answered 1, because the brush is used without a null test.
void CTextBox2d::CommitRecord(SRecord* a_pRecord, int a_iKind) {
    SRecord& r = *a_pRecord;
    Brush2dDestroy(m_pBrush);
    m_pBrush = r.m_pBrush;
    // Ownership has moved to the box; left set, the record's destructor would destroy the brush in
    // use.
    r.m_pBrush = nullptr;
    // The brush keeps the colour it was stored with until the game paints it.
    m_ui32BrushColour = BrushColour(m_pBrush);
    m_pVariableSource = r.m_pVariableSource;
    m_fBoxWidth = r.m_afBox[0];
    m_fBoxHeight = r.m_afBox[1];
    m_i32FontIndex = r.m_i32FontIndex;
    m_fGlyphSize = r.m_fGlyphSize;
    m_fSpaceWidth = r.m_fSpaceWidth;
    m_ui32Colour = r.m_ui32Colour;
    m_ui32HighlightColour = r.m_ui32HighlightColour;
    m_fTextSize = r.m_fTextSize;
    m_fLineSpacing = r.m_fLineSpacing;
    m_ui8AlignX = r.m_ui8AlignX;
    m_ui8AlignY = r.m_ui8AlignY;
    m_bAutoSize = r.m_bAutoSize;
    m_fAutoScrollPeriod = r.m_fAutoScrollPeriod;
    m_ui32ScrollLine = 0;
    m_fScrollTimer = 0.0f;
    // For other kinds the accessor the box already has stays.
    if (a_iKind == 0) m_pTextAccessor = r.m_pTextAccessor;
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    m_pFont = p2d ? p2d->GetFont(m_i32FontIndex) : nullptr;
    const uint16_t* pText = r.m_aui16Text;
    // No stored text: the localisation manager's default text is used, or an empty text when there
    // is none, as TakeText accepts null.
    if (!r.m_bHasText) {
        CLocManager* pLoc = CLocManager::GetInstance();
        CKTrcText* pFallback = pLoc ? pLoc->GetDefaultText() : nullptr;
        pText = pFallback ? pFallback->GetText() : nullptr;
    }
    // Comes last because substitution needs the variable source and the layout needs the font,
    // sizes and alignment set above. With auto-size on, it also replaces the box size just loaded.
    TakeText(pText);
}

int CTextBox2d::Save(CKStream* a_pStream, int a_iKind) {
    StreamWriteObjectRef(a_pStream, m_pVariableSource);
    a_pStream->WriteF32(m_fBoxWidth);
    a_pStream->WriteF32(m_fBoxHeight);
    a_pStream->WriteU32(m_ui32LineCapacity);
    // The text goes out as it stands after substitution, with numbers and glyphs in place of their
    // codes.
    a_pStream->WriteI32(static_cast<int32_t>(m_ui32TextLength));
    for (uint32_t i = 0; i < m_ui32TextLength; ++i) a_pStream->WriteU16(m_aui16Text[i]);
    // Fills the place of the index that ParseRecord reads and drops; the one that counts follows
    // the brush.
    a_pStream->WriteI32(m_i32FontIndex);

    BinStreamCustom custom;
    custom.m_pfnWrite = &WriteThrough;
    custom.m_pUser = a_pStream;
    BinStream* pKit = BinStreamOpen(BINSTREAM_CUSTOM, BINSTREAM_WRITE, &custom);
    // After Clear there is no brush, yet a record without a brush chunk is refused on loading, so
    // a temporary one is written and destroyed below.
    Brush2d* pBrush = m_pBrush ? m_pBrush : Brush2dCreate();
    bool bWritten = false;
    if (pKit && pBrush) {
        // The texture stays out of the record.
        KitTexture* pTexture = pBrush->m_pTexture;
        // The pointer is taken off the brush just for the write and put back whether or not the
        // write succeeded.
        pBrush->m_pTexture = nullptr;
        bWritten = BrushStreamWrite(pBrush, pKit) != nullptr;
        pBrush->m_pTexture = pTexture;
    }
    if (pBrush != m_pBrush) Brush2dDestroy(pBrush);
    if (pKit) BinStreamClose(pKit, nullptr);
    // Without a brush the record could not be loaded again, so the whole save is marked as failed.
    if (!bWritten) a_pStream->SetWriteError();

    a_pStream->WriteI32(m_i32FontIndex);
    a_pStream->WriteF32(m_fGlyphSize);
    a_pStream->WriteF32(m_fSpaceWidth);
    a_pStream->WriteU32(m_ui32Colour);
    a_pStream->WriteU32(m_ui32HighlightColour);
    a_pStream->WriteF32(m_fTextSize);
    a_pStream->WriteF32(m_fLineSpacing);
    a_pStream->WriteU8(m_ui8AlignX);
    a_pStream->WriteU8(m_ui8AlignY);
    a_pStream->WriteU8(m_bAutoSize);
    a_pStream->WriteF32(m_fAutoScrollPeriod);
    if (a_iKind == 0) StreamWriteObjectRef(a_pStream, m_pTextAccessor);
    return a_pStream->HasWriteError() ? 0 : 1;
}

// ---------------------------------------------------------------------------------------
// Changes

uint32_t CTextBox2d::OnNotify(bool a_bVisible, uint32_t a_ui32Code, void* a_pParameter) {
    switch (a_ui32Code) {
        case CObject2dBase::CHANGE_FONTS_RELOADED: {
            CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
            // The font is looked up again by its index, which the box keeps even while it has no
            // font.
            m_pFont = p2d ? p2d->GetFont(m_i32FontIndex) : nullptr;
            // Sizes derived from the font are worked out again before the layout measures with
            // them.
            m_fGlyphSize = m_fTextSize * kGlyphPerSize;
            m_fSpaceWidth = m_pFont ? Font2dGetStringWidthW(m_pFont, &kSpace, 1, m_fGlyphSize) : 0.0f;
            // A font that arrives lets a text that had none be laid out.
            Layout();
            break;
        }
        case CObject2dBase::CHANGE_VIEW:
            // A hidden box is not laid out again for a change of view.
            if (a_bVisible) Layout();
            break;
        case CObject2dBase::CHANGE_FONT_GOES:
            // The parameter points to the index of the font that goes. Dropping the pointer stops
            // drawing and layout, while the index stays for the next reload.
            if (a_pParameter && *static_cast<const int32_t*>(a_pParameter) == m_i32FontIndex) m_pFont = nullptr;
            break;
        case CObject2dBase::CHANGE_FONT_USED:
            if (a_pParameter) {
                SFontQuery* pQuery = static_cast<SFontQuery*>(a_pParameter);
                // Each box can only add its bit to the shared result, so one query may pass
                // through many boxes.
                if (pQuery->m_i32Index == m_i32FontIndex) pQuery->m_ui32Result |= 1u;
            }
            break;
        case CObject2dBase::CHANGE_TEXTS:
            if (a_bVisible) ReloadLocText();
            break;
        default: break;
    }
    return a_ui32Code;
}

// ---------------------------------------------------------------------------------------
// Texts

CKLocText* CTextBox2d::GetLocText() const {
    // An accessor takes precedence over the box's own pointer, and the first entry of its list
    // over its single text.
    if (!m_pTextAccessor) return m_pLocText;
    const CKLocTextAccessor* pAccessor = m_pTextAccessor;
    if (pAccessor->m_ppTexts && pAccessor->m_ui32Count) return AsLocText(pAccessor->m_ppTexts[0]);
    return AsLocText(pAccessor->m_pSingleText);
}

// Writes to the very place GetLocText reads. With an accessor it is the accessor that changes, and
// m_pLocText is left alone.
void CTextBox2d::HoldLocText(CKLocText* a_pText) {
    if (!m_pTextAccessor) {
        m_pLocText = a_pText;
        return;
    }
    if (m_pTextAccessor->m_ppTexts && m_pTextAccessor->m_ui32Count)
        m_pTextAccessor->m_ppTexts[0] = a_pText;
    else
        m_pTextAccessor->m_pSingleText = a_pText;
}

void CTextBox2d::SetLocText(CKLocText* a_pText) {
    m_ui32WordCount = 0;
    HoldLocText(a_pText);
    TakeText(a_pText ? a_pText->GetText() : nullptr);
}

void CTextBox2d::ReloadLocText() {
    // A box without a localised text keeps the characters it has.
    if (CKLocText* pText = GetLocText()) TakeText(pText->GetText());
}

void CTextBox2d::SetText(const char* a_szText) {
    uint16_t aui16Wide[kTextCapacity];
    char szTooBig[64];
    const size_t uLength = a_szText ? std::strlen(a_szText) : 0;
    if (uLength > kMaxTextLength) {
        // A text that is too long is replaced by a notice and not cut: 450 characters show "-TEXT
        // TOO BIG- max : 399, found : 450".
        std::snprintf(szTooBig, sizeof(szTooBig), "%s max : %d, found : %d", "-TEXT TOO BIG-",
                      static_cast<int>(kMaxTextLength), static_cast<int>(uLength));
        a_szText = szTooBig;
    }
    uint32_t i = 0;
    // The cast to an unsigned byte prevents sign extension: byte 0xA3 becomes 163, the pound sign
    // that pad codes look for, on platforms with signed characters too.
    for (; a_szText && a_szText[i]; ++i) aui16Wide[i] = static_cast<uint8_t>(a_szText[i]);
    aui16Wide[i] = 0;
    // Owners route the narrow text before it gets here.
    CTextBox2d::SetTextW(aui16Wide);
}

void CTextBox2d::SetTextW(const uint16_t* a_pText) {
    TakeText(a_pText);
    // Once plain characters are set, the localised text must be let go, or the next ReloadLocText
    // would overwrite them.
    HoldLocText(nullptr);
}

// The source is copied first because it may point into m_aui16Text, which the substitution
// overwrites as it goes.
void CTextBox2d::TakeText(const uint16_t* a_pText) {
    uint16_t aui16Source[kTextCapacity];
    uint32_t ui32Length = 0;
    const size_t uLength = a_pText ? WStrLen(a_pText) : 0;
    if (uLength > kMaxTextLength) {
        char szTooBig[64];
        std::snprintf(szTooBig, sizeof(szTooBig), "%s max : %d, found : %d", "-TEXT TOO BIG-",
                      static_cast<int>(kMaxTextLength), uLength > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(uLength));
        for (; szTooBig[ui32Length]; ++ui32Length) aui16Source[ui32Length] = static_cast<uint8_t>(szTooBig[ui32Length]);
    } else {
        ui32Length = static_cast<uint32_t>(uLength);
        if (ui32Length) std::memcpy(aui16Source, a_pText, ui32Length * sizeof(uint16_t));
    }
    aui16Source[ui32Length] = 0;

    SubstituteVariables(aui16Source, ui32Length);
    CutWords();
    // Refresh measures the new words and sets the box to them before it lays them out; otherwise
    // the box keeps its size and the words are fitted into it.
    if (m_bAutoSize)
        Refresh();
    else
        Layout();
}

// Replaces each %name% by the number of that variable: with points at 25, "Score %points% now"
// becomes "Score 25 now" and offset 6 is kept for the highlight. A name that is not found
// disappears together with its percent signs.
void CTextBox2d::SubstituteVariables(const uint16_t* a_pSource, uint32_t a_ui32Length) {
    // The box's own variable source goes before the global manager; with neither, no name is
    // found.
    CLocManager* pLoc = m_pVariableSource ? m_pVariableSource : CKYellowPages::GetLocManager();
    uint32_t aui32VariableAt[kMaxVariables];
    uint32_t ui32Variables = 0, ui32Out = 0;
    // The text is cut at 399 characters when numbers make it longer.
    auto put = [&](uint16_t a_ui16Char) {
        if (ui32Out < kMaxTextLength) m_aui16Text[ui32Out++] = a_ui16Char;
    };
    for (uint32_t i = 0; i < a_ui32Length;) {
        if (a_pSource[i] == '%') {
            uint32_t ui32Close = i + 1;
            while (ui32Close < a_ui32Length && a_pSource[ui32Close] != '%') ++ui32Close;
            // A percent sign with no partner further on is copied as an ordinary character.
            if (ui32Close < a_ui32Length) {
                char szName[kTextCapacity];
                uint32_t ui32Name = 0;
                // Variable names are narrow, so a character above 255 becomes a question mark.
                for (uint32_t k = i + 1; k < ui32Close; ++k)
                    szName[ui32Name++] = a_pSource[k] < 0x100 ? static_cast<char>(a_pSource[k]) : '?';
                szName[ui32Name] = 0;
                const int iIndex = pLoc ? pLoc->FindTextVariable(szName) : -1;
                if (iIndex >= 0) {
                    char szValue[16];
                    std::snprintf(szValue, sizeof(szValue), "%d", pLoc->GetTextVariable(iIndex));
                    // Values past the tenth are written but not highlighted.
                    if (ui32Variables < kMaxVariables && ui32Out < kMaxTextLength)
                        aui32VariableAt[ui32Variables++] = ui32Out;
                    for (const char* p = szValue; *p; ++p) put(static_cast<uint8_t>(*p));
                }
                i = ui32Close + 1;
                continue;
            }
        }
        put(a_pSource[i++]);
    }
    m_aui16Text[ui32Out] = 0;
    m_ui32TextLength = ui32Out;
    m_ui32VariableCount = ui32Variables;
    // Pad codes shorten the text, so the values are held as offsets until this has moved them and
    // become pointers only afterwards.
    SubstitutePadCodes(aui32VariableAt);
    for (uint32_t v = 0; v < m_ui32VariableCount; ++v) m_apVariables[v] = m_aui16Text + aui32VariableAt[v];
}

// Works in place: a code has at least four characters, as in "#$5#", and becomes one glyph, so
// writing never overtakes reading. The offsets passed in are moved along with the text.
void CTextBox2d::SubstitutePadCodes(uint32_t* a_pui32VariableAt) {
    CKInput* pInput = CKInput::Get();
    uint16_t* pText = m_aui16Text;
    const uint32_t ui32Length = m_ui32TextLength;
    uint32_t aui32NewAt[kMaxVariables];
    // New offsets are gathered apart, because the loop compares the old ones with input positions
    // and a moved one could match again.
    for (uint32_t v = 0; v < m_ui32VariableCount; ++v) aui32NewAt[v] = a_pui32VariableAt[v];
    m_ui32GlyphCodeCount = 0;
    uint32_t ui32In = 0, ui32Out = 0;
    while (ui32In < ui32Length) {
        uint32_t ui32End = 0;  // one past the code, 0 when there is none here
        uint16_t ui16Glyph = kUnknownGlyph;
        if (pText[ui32In] == '#' && ui32In + 1 < ui32Length) {
            uint32_t ui32At = ui32In + 2, ui32Key = 0;
            if (pText[ui32In + 1] == '$') {
                // "#$12#" is the glyph for key 12: the number starts two characters in, and the
                // code ends just past the closing hash.
                if (ReadNumber(pText, ui32Length, &ui32At, &ui32Key) && ui32At < ui32Length && pText[ui32At] == '#') {
                    ui32End = ui32At + 1;
                    // The glyph found now is kept with its place for RefreshPadGlyphs: output
                    // position 3 and key 12 are packed as 3 * 256 + 12 = 780.
                    ui16Glyph = KeyGlyph(pInput, ui32Key);
                    // Position and key share 16 bits: a code that does not fit keeps this glyph.
                    if (ui32Out <= 0xFF && ui32Key <= 0xFF)
                        m_aui16GlyphCodes[m_ui32GlyphCodeCount++] = static_cast<uint16_t>(ui32Out << 8 | ui32Key);
                }
            } else if (pText[ui32In + 1] == kPound) {
                // The form is "#£_1_20_3_#", which asks for the glyph of 1, 20 and 3. It is looked
                // up once here and not recorded for RefreshPadGlyphs.
                uint32_t aui32Numbers[3];
                bool bCode = true;
                for (uint32_t& ui32Number : aui32Numbers) {
                    // Once one part fails, bCode stays false and the remaining numbers are not
                    // read.
                    bCode = bCode && ui32At < ui32Length && pText[ui32At] == '_';
                    if (bCode) ++ui32At;
                    bCode = bCode && ReadNumber(pText, ui32Length, &ui32At, &ui32Number);
                }
                if (bCode && ui32At + 1 < ui32Length && pText[ui32At] == '_' && pText[ui32At + 1] == '#') {
                    ui32End = ui32At + 2;
                    if (pInput)
                        ui16Glyph = static_cast<uint16_t>(pInput->GetCommandGlyphByMap(
                            static_cast<int32_t>(aui32Numbers[0]), static_cast<int32_t>(aui32Numbers[1]),
                            static_cast<int32_t>(aui32Numbers[2]), 0, false));
                }
            }
        }
        // For a code that is not well formed just the hash is copied, and the scan goes on with
        // the character after it.
        const uint32_t ui32Next = ui32End ? ui32End : ui32In + 1;
        // A value that starts anywhere inside the piece just read, even within a code, now starts
        // where its output stands.
        for (uint32_t v = 0; v < m_ui32VariableCount; ++v)
            if (a_pui32VariableAt[v] >= ui32In && a_pui32VariableAt[v] < ui32Next) aui32NewAt[v] = ui32Out;
        pText[ui32Out++] = ui32End ? ui16Glyph : pText[ui32In];
        ui32In = ui32Next;
    }
    pText[ui32Out] = 0;
    m_ui32TextLength = ui32Out;
    for (uint32_t v = 0; v < m_ui32VariableCount; ++v) a_pui32VariableAt[v] = aui32NewAt[v];
}

// Words are pointers and lengths into the buffer, split at spaces and at the markers \n and \e.
// "Press A\nto go" gives Press, A, to and go, with a line break after A.
void CTextBox2d::CutWords() {
    const uint16_t* pText = m_aui16Text;
    const uint32_t ui32Length = m_ui32TextLength;
    uint32_t ui32Words = 0, i = 0;
    // Words past the 75th stay in the text but are neither laid out nor drawn.
    while (i < ui32Length && ui32Words < kMaxWords) {
        if (pText[i] == kSpace) {
            ++i;
            continue;
        }
        if (IsMarker(pText, ui32Length, i)) {
            // A marker standing alone acts on the word before it.
            if (ui32Words) m_aui8WordFlags[ui32Words - 1] |= pText[i + 1] == 'n' ? WORD_BREAK : WORD_GLUE;
            // A marker before the first word has nothing to act on and is just passed over.
            i += 2;
            continue;
        }
        // This character is neither a space nor a marker, so a word has at least one character and
        // the outer loop moves on.
        const uint32_t ui32Start = i;
        while (i < ui32Length && pText[i] != kSpace && !IsMarker(pText, ui32Length, i)) ++i;
        m_apWords[ui32Words] = pText + ui32Start;
        m_aui16WordLengths[ui32Words] = static_cast<uint16_t>(i - ui32Start);
        // Cleared here, before a marker that follows the word adds to it; flags from the previous
        // text would otherwise remain.
        m_aui8WordFlags[ui32Words] = 0;
        m_aui16WordLines[ui32Words] = 0;
        m_afWordPositions[ui32Words][0] = m_afWordPositions[ui32Words][1] = 0.0f;
        ++ui32Words;
    }
    m_ui32WordCount = ui32Words;
}

// ---------------------------------------------------------------------------------------
// Font, sizes and layout

bool CTextBox2d::SetFont(int32_t a_i32Index) {
    m_pFont = nullptr;
    // The index is kept even if the font is not there yet, so a later font reload can find it. In
    // that case the answer is false and no layout is made.
    m_i32FontIndex = a_i32Index;
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    m_pFont = p2d ? p2d->GetFont(a_i32Index) : nullptr;
    if (!m_pFont) return false;
    m_fGlyphSize = m_fTextSize * kGlyphPerSize;
    Layout();
    return true;
}

void CTextBox2d::SetTextSize(float a_fSize) {
    // Without a font only the size is stored; the glyph size follows from it when a font arrives.
    m_fTextSize = a_fSize;
    if (m_pFont) {
        m_fGlyphSize = a_fSize * kGlyphPerSize;
        m_fSpaceWidth = Font2dGetStringWidthW(m_pFont, &kSpace, 1, m_fGlyphSize);
    }
    if (m_bAutoSize)
        Refresh();
    else
        Layout();
}

void CTextBox2d::SetLineSpacing(float a_fSpacing) {
    m_fLineSpacing = a_fSpacing;
    Layout();
}

void CTextBox2d::SetAlignment(uint8_t a_ui8AlignX, uint8_t a_ui8AlignY) {
    m_ui8AlignX = a_ui8AlignX;
    m_ui8AlignY = a_ui8AlignY;
    Layout();
}

void CTextBox2d::SetBoxSize(float a_fWidth, float a_fHeight) {
    // Auto-size stays as it is: while it is on, the next text measures the box afresh and replaces
    // this size.
    m_fBoxWidth = a_fWidth;
    m_fBoxHeight = a_fHeight;
    Layout();
}

void CTextBox2d::SetColour(uint32_t a_ui32Colour) {
    m_ui32Colour = a_ui32Colour;
    PaintBrush(a_ui32Colour);
}

// Changes the brush and the record of its colour but not m_ui32Colour, which lets Draw paint a
// highlight and then go back.
void CTextBox2d::PaintBrush(uint32_t a_ui32Colour) {
    if (!m_pBrush) m_pBrush = Brush2dCreate();
    if (!m_pBrush) return;
    PaintColour(m_pBrush, a_ui32Colour);
    m_ui32BrushColour = a_ui32Colour;
}

void CTextBox2d::GetColourBytes(uint8_t a_aui8Colour[4]) const {
    for (int i = 0; i < 4; ++i) a_aui8Colour[i] = static_cast<uint8_t>(m_ui32Colour >> (8 * i));
}

void CTextBox2d::SetColourBytes(const uint8_t a_aui8Colour[4]) {
    uint32_t ui32Colour = 0;
    for (int i = 0; i < 4; ++i) ui32Colour |= uint32_t(a_aui8Colour[i]) << (8 * i);
    SetColour(ui32Colour);
}

// The caller must have checked that there is a font; the index must be below the word count.
float CTextBox2d::WordWidth(uint32_t a_ui32Word) const {
    return Font2dGetStringWidthW(m_pFont, m_apWords[a_ui32Word], m_aui16WordLengths[a_ui32Word], m_fGlyphSize);
}

void CTextBox2d::Refresh() {
    if (m_pFont) {
        // The same sum the layout makes, so that the last word ends exactly at the edge.
        const float fSpace = Font2dGetStringWidthW(m_pFont, &kSpace, 1, m_fGlyphSize);
        // Adds one space before the first word and one after each: widths 3 and 2 with a space of
        // 1 give 1 + 3 + 1 + 2 + 1 = 8, and the layout ends its last word at 8 too.
        float fWidth = fSpace;
        for (uint32_t i = 0; i < m_ui32WordCount; ++i) fWidth = fWidth + WordWidth(i) + fSpace;
        m_fBoxWidth = fWidth;
        // One line with a gap above and below: spacing 0.5 and glyph size 2 give 1 + 1 + 2 = 4,
        // from which the layout works out a capacity of one line.
        m_fBoxHeight = 2.0f * m_fLineSpacing * m_fGlyphSize + m_fGlyphSize;
    }
    m_ui8AlignX = ALIGN_CENTRE;
    m_ui8AlignY = ALIGN_MIDDLE;
    Layout();
    m_bAutoSize = 1;
}

void CTextBox2d::Scale(float a_fX, float a_fY) {
    m_fBoxWidth *= a_fX;
    m_fBoxHeight *= a_fY;
    // With auto-size left on, the next text would undo the scaling. The glyph size does not
    // change, so the same words are fitted into a larger or smaller box.
    m_bAutoSize = 0;
    Layout();
}

void CTextBox2d::Layout() {
    // Each layout starts again at the first line, with a full period before the first scroll.
    m_ui32ScrollLine = 0;
    m_fScrollTimer = m_fAutoScrollPeriod;
    m_ui32LineCount = 0;
    // Nothing can be measured without a font. Draw stops on the same condition, so old word
    // positions are not used.
    if (!m_pFont) {
        m_ui32LineCapacity = 0;
        return;
    }
    const float fSpace = Font2dGetStringWidthW(m_pFont, &kSpace, 1, m_fGlyphSize);
    m_fSpaceWidth = fSpace;
    const float fGap = m_fLineSpacing * m_fGlyphSize;
    // The box keeps one gap at the top and one at the bottom.
    const float fUsable = m_fBoxHeight - 2.0f * fGap;
    const float fPitch = fGap + m_fGlyphSize;
    // Lines have one gap fewer between them than their number, hence the gap added back. Height
    // 10, gap 1 and glyph size 2 leave 8 usable, and (1 + 8) / 3 is 3 lines.
    const float fLines = fPitch > 0.0f ? (fGap + fUsable) / fPitch : 0.0f;
    // Rounds to the nearest line, so 2.6 counts as 3, and 0.5 or less as none. The upper limit
    // keeps the conversion in range.
    m_ui32LineCapacity = fLines > 0.5f ? static_cast<uint32_t>(std::lround(std::fmin(fLines, 65535.0f))) : 0;

    const uint32_t ui32Words = m_ui32WordCount;
    // All widths are measured before any word is placed, because a glued word looks ahead at those
    // after it.
    for (uint32_t i = 0; i < ui32Words; ++i) m_afWordWidths[i] = WordWidth(i);

    uint32_t ui32Line = 0, ui32LineFirst = 0;
    float fX = fSpace;
    bool bLineUsed = false;
    // Moves the words of the line [ui32LineFirst, a_ui32End) by the horizontal alignment.
    auto endLine = [&](uint32_t a_ui32End) {
        // fX already includes the space after the last word, so this is the width that is truly
        // left over.
        const float fLeft = m_fBoxWidth - fX;
        const uint32_t ui32Count = a_ui32End - ui32LineFirst;
        for (uint32_t k = 0; k < ui32Count; ++k) {
            float fMove = 0.0f;
            if (m_ui8AlignX == ALIGN_CENTRE) fMove = fLeft * 0.5f;
            if (m_ui8AlignX == ALIGN_RIGHT) fMove = fLeft;
            // The left-over width is shared between the words: with 6 left and three words they
            // move by 0, 3 and 6. A single word stays at the left.
            if (m_ui8AlignX == ALIGN_JUSTIFY && ui32Count > 1) fMove = static_cast<float>(k) * fLeft / float(ui32Count - 1);
            m_afWordPositions[ui32LineFirst + k][0] += fMove;
        }
        ++ui32Line;
        fX = fSpace;
        bLineUsed = false;
    };
    for (uint32_t i = 0; i < ui32Words; ++i) {
        uint8_t& rFlags = m_aui8WordFlags[i];
        rFlags &= uint8_t(~WORD_HIDDEN);
        const float fWidth = m_afWordWidths[i];
        float fGlued = 0.0f;
        // A glued word is placed only where the words tied to it fit as well. The sum runs up to
        // and including the first word without the glue flag.
        if (rFlags & WORD_GLUE) {
            for (uint32_t j = i + 1; j < ui32Words; ++j) {
                fGlued += m_afWordWidths[j] + fSpace;
                if (!(m_aui8WordFlags[j] & WORD_GLUE)) break;
            }
            // A group wider than the box can never stay together, so this word is placed as if it
            // were not glued.
            if (fWidth + fGlued > m_fBoxWidth) fGlued = 0.0f;
        }
        // Runs at most twice for a word: if it does not fit on a used line, that line is ended and
        // the word is tried on an empty one, where it is either placed or hidden.
        for (;;) {
            const float fEnd = fX + fWidth + fSpace;
            // A word ending exactly at the edge fits: an auto-sized box is that wide.
            if (fEnd + fGlued <= m_fBoxWidth) {
                if (!bLineUsed) ui32LineFirst = i;
                m_afWordPositions[i][0] = fX;
                m_afWordPositions[i][1] = -static_cast<float>(ui32Line + 1) * fPitch;
                m_aui16WordLines[i] = static_cast<uint16_t>(ui32Line);
                fX = fEnd;
                bLineUsed = true;
                // The word with the break belongs to the line it ends, hence i + 1; a word that
                // did not fit is left out by passing i.
                if (rFlags & WORD_BREAK) endLine(i + 1);
                break;
            }
            if (bLineUsed) {
                endLine(i);
                continue;
            }
            // Even an empty line is too narrow for this word. It is not drawn but still uses up a
            // line number, so the next word starts on the line below.
            rFlags |= WORD_HIDDEN;
            m_afWordPositions[i][0] = m_afWordPositions[i][1] = 0.0f;
            m_aui16WordLines[i] = static_cast<uint16_t>(ui32Line++);
            break;
        }
    }
    // The last line has neither a break nor a word that overflows it, so it is aligned here.
    if (bLineUsed) endLine(ui32Words);
    m_ui32LineCount = ui32Line;

    // Vertical alignment shares out the height the lines in view leave.
    const uint32_t ui32Shown = ui32Line < m_ui32LineCapacity ? ui32Line : m_ui32LineCapacity;
    if (!ui32Shown) return;
    // With 8 usable, glyph size 2 and gap 1, two lines leave 8 - 4 - 1 = 3: bottom alignment moves
    // them by 3, the middle by 1.5, and spreading moves the second line alone by 3.
    const float fLeft = fUsable - float(ui32Shown) * m_fGlyphSize - float(ui32Shown - 1) * fGap;
    for (uint32_t i = 0; i < ui32Words; ++i) {
        if (m_aui8WordFlags[i] & WORD_HIDDEN) continue;
        float fMove = 0.0f;
        if (m_ui8AlignY == ALIGN_MIDDLE) fMove = fLeft * 0.5f;
        if (m_ui8AlignY == ALIGN_BOTTOM) fMove = fLeft;
        if (m_ui8AlignY == ALIGN_SPREAD && ui32Shown > 1) fMove = float(m_aui16WordLines[i]) * fLeft / float(ui32Shown - 1);
        // Up is positive, so subtracting moves the word down.
        m_afWordPositions[i][1] -= fMove;
    }
}

void CTextBox2d::GetRect(const float a_afPosition[2], uint8_t a_ui8AnchorX, uint8_t a_ui8AnchorY,
                         CObject2dBase::SRect* a_pRect) {
    // The box is measured in screen heights; dividing its width by the aspect gives a fraction of
    // the screen width. A width of 0.8 at an aspect of 1.6 covers 0.5.
    const float fWidth = m_fBoxWidth / ScreenAspect(), fHeight = m_fBoxHeight;
    const float fX = a_afPosition[0], fY = a_afPosition[1];
    a_pRect->m_fMinX = a_ui8AnchorX == 1 ? fX - fWidth * 0.5f : a_ui8AnchorX == 2 ? fX - fWidth : fX;
    a_pRect->m_fMaxX = a_pRect->m_fMinX + fWidth;
    // Y grows upwards: anchor 2 puts the position on the bottom edge, 1 in the middle, and other
    // values on the top edge, with the box hanging below.
    a_pRect->m_fMinY = a_ui8AnchorY == 1 ? fY - fHeight * 0.5f : a_ui8AnchorY == 2 ? fY : fY - fHeight;
    a_pRect->m_fMaxY = a_pRect->m_fMinY + fHeight;
}

// ---------------------------------------------------------------------------------------
// Drawing

void CTextBox2d::RefreshPadGlyphs() {
    // Looks the recorded keys up again on each draw, so a changed glyph shows without a new text.
    // One character replaces one, so the word pointers stay valid; the widths remain those of the
    // last layout.
    if (!m_ui32GlyphCodeCount) return;
    CKInput* pInput = CKInput::Get();
    for (uint32_t i = m_ui32GlyphCodeCount; i-- > 0;) {
        // The high byte is the place in the text and the low byte the key, as SubstitutePadCodes
        // packed them.
        const uint32_t ui32At = m_aui16GlyphCodes[i] >> 8;
        if (ui32At < m_ui32TextLength) m_aui16Text[ui32At] = KeyGlyph(pInput, m_aui16GlyphCodes[i] & 0xFFu);
    }
}

void CTextBox2d::Draw(const float a_afPosition[2], const float a_afScale[2], uint8_t a_ui8AnchorX,
                      uint8_t a_ui8AnchorY, float a_fRotation, CKTimer* a_pFrame) {
    // A scale of zero is stopped here because the position is divided by it next.
    if (!m_pFont || !m_pBrush || a_afScale[0] == 0.0f || a_afScale[1] == 0.0f) return;
    const float fAspect = ScreenAspect();
    // The toolkit scales the translation too, so the position is divided first: 0.6 at scale 2
    // becomes 0.3 and lands on 0.6 again.
    float fX = a_afPosition[0] / a_afScale[0], fY = a_afPosition[1] / a_afScale[1];
    if (a_ui8AnchorX == 1) fX -= m_fBoxWidth * 0.5f / fAspect;
    if (a_ui8AnchorX == 2) fX -= m_fBoxWidth / fAspect;
    // The words hang below the origin, so the anchor moves it up to the top edge of the box.
    if (a_ui8AnchorY == 1) fY += m_fBoxHeight * 0.5f;
    if (a_ui8AnchorY == 2) fY += m_fBoxHeight;
    RefreshPadGlyphs();

    Kit2dToolkit* pKit = Kit2dGet();
    pKit->Push();
    pKit->Scale(a_afScale[0], a_afScale[1]);
    pKit->Translate(fAspect * fX, fY);
    const float fScrolled = float(m_ui32ScrollLine) * (m_fLineSpacing + 1.0f) * m_fGlyphSize;
    // Added in 64 bits so that the sum cannot wrap.
    const uint64_t ui64LastShown = uint64_t(m_ui32ScrollLine) + m_ui32LineCapacity;
    const bool bHighlights = m_ui32HighlightColour != m_ui32Colour;
    uint32_t ui32Variable = 0;
    for (uint32_t i = 0; i < m_ui32WordCount; ++i) {
        const uint32_t ui32Line = m_aui16WordLines[i];
        if ((m_aui8WordFlags[i] & WORD_HIDDEN) || ui32Line < m_ui32ScrollLine || ui32Line >= ui64LastShown) continue;
        bool bHighlight = false;
        if (bHighlights) {
            // Values that start no drawn word are passed over.
            while (ui32Variable < m_ui32VariableCount && m_apVariables[ui32Variable] < m_apWords[i]) ++ui32Variable;
            // Words and values both run in text order, so one index serves for the whole loop. The
            // value has to begin the word, and then the whole word is highlighted: "25," is, "x25"
            // is not.
            if (ui32Variable < m_ui32VariableCount && m_apVariables[ui32Variable] == m_apWords[i]) {
                bHighlight = true;
                ++ui32Variable;
            }
        }
        // The brush's own colour is kept, not m_ui32Colour, because a loaded brush may have a
        // different one until it is painted.
        const uint32_t ui32Normal = m_ui32BrushColour;
        if (bHighlight) PaintBrush(m_ui32HighlightColour);
        pKit->Push();
        pKit->Translate(m_afWordPositions[i][0], m_afWordPositions[i][1] + fScrolled);
        // Applied after the word's own translation, so each word turns about its own place and the
        // box does not turn as one.
        pKit->Rotate(a_fRotation);
        pKit->DrawText(m_pFont, m_apWords[i], m_aui16WordLengths[i], m_fGlyphSize, m_pBrush);
        pKit->Pop();
        if (bHighlight) PaintBrush(ui32Normal);
    }
    pKit->Pop();

    // Without a frame timer no time passes and the text does not scroll.
    m_fScrollTimer -= a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    if (m_fScrollTimer < 0.0f) {
        m_fScrollTimer = m_fAutoScrollPeriod;
        const int64_t i64LastLine = int64_t(m_ui32LineCount) - 1;
        // Steps on while a line remains below the view: five lines with room for three go from 0
        // to 1 and then to 2, where 4 - 3 - 2 is negative and the text rests at its end. Signed
        // arithmetic keeps this right for an empty text, whose last line is -1.
        if (i64LastLine - int64_t(m_ui32LineCapacity) - int64_t(m_ui32ScrollLine) >= 0) ++m_ui32ScrollLine;
    }
}
