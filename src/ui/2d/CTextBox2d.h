#pragma once
// The word-wrapping, localised text carried by the text object and the coloured text
// button. It takes its text from a localised text or from the game, replaces the text
// variables ("%NAME%") by their numbers and the pad-button codes ("#$key#") by the glyph
// of the bound control, cuts the text into words, lays them out in its box and draws the
// lines that fit, scrolling by itself through longer texts.
//
// Everything lives in fixed arrays: taking a text, the layout and drawing never allocate.
// Limits of those arrays: a text holds at most 399 characters; only the first 75 words
// are laid out and drawn (the rest of the text is kept, and saved, but never shown); only
// the first 10 substituted variables are highlighted (later ones are substituted all the
// same); a pad-button code is refreshed at each draw only when its position and its key
// both fit in a byte (a code at character 256 or later, or with a key above 255, keeps
// the glyph it was given when the text was taken).
#include <cstdint>

#include "ui/2d/CObject2dBase.h"

class CKLocText;
class CKLocTextAccessor;
class CKStream;
class CKTimer;
class CLocManager;
struct Brush2d;
struct Font2d;

class CTextBox2d {
public:
    static constexpr uint32_t kTextCapacity = 400;  // with the terminator
    static constexpr uint32_t kMaxTextLength = kTextCapacity - 1;
    static constexpr uint32_t kMaxWords = 75;
    static constexpr uint32_t kMaxVariables = 10;
    static constexpr float kGlyphPerSize = 0.108f;

    enum EWordFlags : uint8_t {
        WORD_HIDDEN = 1u << 0,  // fitted on no line
        WORD_BREAK = 1u << 1,   // a forced line break follows it
        WORD_GLUE = 1u << 2,    // the next word stays on its line
    };
    enum EAlignX : uint8_t { ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2, ALIGN_JUSTIFY = 5 };
    enum EAlignY : uint8_t { ALIGN_TOP = 0, ALIGN_MIDDLE = 1, ALIGN_BOTTOM = 4, ALIGN_SPREAD = 5, ALIGN_Y_INITIAL = 3 };

    // Parameter of the font-used question (change code 3).
    struct SFontQuery {
        uint32_t m_ui32Result = 0;  // bit 0 set by every object that uses the font
        int32_t m_i32Index = -1;
    };

    CTextBox2d();
    // Auto-size: fits the box to the text on one line, centred both ways.
    virtual void Refresh();
    virtual ~CTextBox2d();
    CTextBox2d(const CTextBox2d&) = delete;
    CTextBox2d& operator=(const CTextBox2d&) = delete;
    // Clear, and forgets the variable source and the localised text.
    virtual void Release();
    // Destroys the brush; empties text, words, font and sizes; alignments back to 0 and 3.
    virtual void Clear();
    // Passed on to the text accessor.
    virtual int Notify(int a_iCode);
    // The text-box record, read after the owner's base record (see ReadTextBox).
    virtual int Load(CKStream* a_pStream, int a_iKind);
    // The same record: the text as a 4-byte length and UTF-16 units, the brush without
    // its texture.
    virtual int Save(CKStream* a_pStream, int a_iKind);
    // A change broadcast by the 2D manager; answers the code.
    virtual uint32_t OnNotify(bool a_bVisible, uint32_t a_ui32Code, void* a_pParameter);
    // Keeps the localised text and takes its current string.
    virtual void SetLocText(CKLocText* a_pText);
    // Narrow text, widened byte by byte.
    virtual void SetText(const char* a_szText);
    // Takes the text and drops the localised one.
    virtual void SetTextW(const uint16_t* a_pText);
    // False when the 2D manager has no font at that index (the index is kept).
    virtual bool SetFont(int32_t a_i32Index);
    // Colours are four bytes red, green, blue, alpha, packed little-endian (red lowest).
    virtual void SetColour(uint32_t a_ui32Colour);
    // The box at a position (screen fractions) with the owner's anchors.
    virtual void GetRect(const float a_afPosition[2], uint8_t a_ui8AnchorX, uint8_t a_ui8AnchorY,
                         CObject2dBase::SRect* a_pRect);
    // Multiplies the box size; auto-size goes off.
    virtual void Scale(float a_fX, float a_fY);
    // Draws the lines in view (only with a font) and steps the automatic scroll.
    virtual void Draw(const float a_afPosition[2], const float a_afScale[2], uint8_t a_ui8AnchorX,
                      uint8_t a_ui8AnchorY, float a_fRotation, CKTimer* a_pFrame);

    void SetTextSize(float a_fSize);
    void SetHighlightColour(uint32_t a_ui32Colour) { m_ui32HighlightColour = a_ui32Colour; }
    void SetLineSpacing(float a_fSpacing);
    void SetAlignment(uint8_t a_ui8AlignX, uint8_t a_ui8AlignY);
    void SetAutoScrollPeriod(float a_fSeconds) { m_fAutoScrollPeriod = a_fSeconds; }
    void SetBoxSize(float a_fWidth, float a_fHeight);
    // The localised text held (the accessor's, or the one given by SetLocText).
    CKLocText* GetLocText() const;
    // Takes the localised text's current string again, when there is one.
    void ReloadLocText();
    // Places the words in the box.
    void Layout();

    const uint16_t* GetText() const { return m_aui16Text; }
    uint32_t GetTextLength() const { return m_ui32TextLength; }
    uint32_t GetWordCount() const { return m_ui32WordCount; }
    uint32_t GetWordLength(uint32_t a_ui32Word) const { return m_aui16WordLengths[a_ui32Word]; }
    uint32_t GetLineCount() const { return m_ui32LineCount; }

    CLocManager* m_pVariableSource = nullptr;
    float m_fBoxWidth = 0.0f;   // screen-height units
    float m_fBoxHeight = 0.0f;
    uint32_t m_ui32LineCapacity = 0;
    uint16_t m_aui16Text[kTextCapacity] = {};
    uint32_t m_ui32WordCount = 0;
    const uint16_t* m_apWords[kMaxWords] = {};
    float m_afWordPositions[kMaxWords][2] = {};  // box units from the top-left corner, y up
    uint16_t m_aui16WordLines[kMaxWords] = {};
    uint8_t m_aui8WordFlags[kMaxWords] = {};
    int32_t m_i32FontIndex = -1;
    Font2d* m_pFont = nullptr;
    float m_fGlyphSize = 0.0f;
    float m_fSpaceWidth = 0.0f;
    Brush2d* m_pBrush = nullptr;
    uint32_t m_ui32Colour = 0xFFFFFFFFu;
    uint32_t m_ui32HighlightColour = 0xFFFFFFFFu;
    uint32_t m_ui32VariableCount = 0;
    const uint16_t* m_apVariables[kMaxVariables] = {};
    float m_fTextSize = 0.0f;
    float m_fLineSpacing = 0.0f;
    uint32_t m_ui32ScrollLine = 0;
    float m_fAutoScrollPeriod = 0.0f;
    float m_fScrollTimer = 0.0f;
    uint8_t m_bAutoSize = 0;
    uint8_t m_ui8AlignX = ALIGN_LEFT;
    uint8_t m_ui8AlignY = ALIGN_Y_INITIAL;
    // Pad-button codes: position x 256 + key.
    uint16_t m_aui16GlyphCodes[kTextCapacity] = {};
    uint32_t m_ui32GlyphCodeCount = 0;
    CKLocTextAccessor* m_pTextAccessor = nullptr;

protected:
    // The text-box record as read, before anything of the box changes.
    struct SRecord {
        CLocManager* m_pVariableSource = nullptr;
        float m_afBox[2] = {};
        bool m_bHasText = false;  // false: the localisation manager's fallback text
        uint16_t m_aui16Text[kTextCapacity] = {};
        Brush2d* m_pBrush = nullptr;  // owned until committed
        int32_t m_i32FontIndex = -1;
        float m_fGlyphSize = 0.0f;
        float m_fSpaceWidth = 0.0f;
        uint32_t m_ui32Colour = 0;
        uint32_t m_ui32HighlightColour = 0;
        float m_fTextSize = 0.0f;
        float m_fLineSpacing = 0.0f;
        uint8_t m_ui8AlignX = 0;
        uint8_t m_ui8AlignY = 0;
        uint8_t m_bAutoSize = 0;
        float m_fAutoScrollPeriod = 0.0f;
        CKLocTextAccessor* m_pTextAccessor = nullptr;
        SRecord() = default;
        SRecord(const SRecord&) = delete;
        SRecord& operator=(const SRecord&) = delete;
        ~SRecord();
    };
    // The owner's base fields, put back when the rest of its record is refused.
    struct SBaseFields {
        explicit SBaseFields(const CObject2dBase* a_pObject);
        void Restore(CObject2dBase* a_pObject) const;
        uint8_t m_aui8Head[4];
        CScene2d* m_pScene;
        CObject2dBase* m_pPrevious;
        CObject2dBase* m_pNext;
        float m_afPosition[2];
        float m_fRotation;
    };
    // Reads the record into a_pRecord: 1, or the refusal's code (the stream is marked and
    // the message names a_szRecord).
    static int ParseRecord(CKStream* a_pStream, int a_iKind, const char* a_szRecord, SRecord* a_pRecord);
    // Takes the record over (its brush too) and lays out its text.
    void CommitRecord(SRecord* a_pRecord, int a_iKind);
    // The colour the brush is given now (the button's selected colour, a highlight).
    void PaintBrush(uint32_t a_ui32Colour);
    // The normal colour as red, green, blue and alpha bytes, and back (fades patch alpha).
    void GetColourBytes(uint8_t a_aui8Colour[4]) const;
    void SetColourBytes(const uint8_t a_aui8Colour[4]);

private:
    // Substitutes, cuts into words and lays out (or refreshes).
    void TakeText(const uint16_t* a_pText);
    void SubstituteVariables(const uint16_t* a_pSource, uint32_t a_ui32Length);
    void SubstitutePadCodes(uint32_t* a_pui32VariableAt);
    void CutWords();
    void RefreshPadGlyphs();
    void HoldLocText(CKLocText* a_pText);
    float WordWidth(uint32_t a_ui32Word) const;

    uint16_t m_aui16WordLengths[kMaxWords] = {};
    float m_afWordWidths[kMaxWords] = {};
    uint32_t m_ui32LineCount = 0;
    uint32_t m_ui32TextLength = 0;
    uint32_t m_ui32BrushColour = 0xFFFFFFFFu;
    // The localised text given while there is no accessor to keep it.
    CKLocText* m_pLocText = nullptr;
};
