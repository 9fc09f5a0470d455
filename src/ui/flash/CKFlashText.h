#pragma once
// An element bound to the text strings of a movie whose authored text is the element's
// name: it writes a localised, literal or fallback text into them, sizes and aligns them,
// gives them a font of the 2D manager and recolours them.
#include <cstdint>

#include "ui/flash/CKFlashElementBase.h"

class CKLocText;
class CKLocTextAccessor;

class CKFlashText : public CKFlashElementBase {
    K_DECLARE_CLASS(CKFlashText, CKFlashElementBase)
public:
    // UTF-16 characters a text keeps, the terminator not counted.
    static constexpr uint32_t kMaxTextLength = 349;
    // Bytes of the fallback text formed from the name, the terminator included.
    static constexpr uint32_t kFallbackSize = 260;
    enum EJustification : int32_t { JUSTIFY_LEFT = 0, JUSTIFY_CENTRE = 1, JUSTIFY_RIGHT = 2 };

    ~CKFlashText() override;
    // The base record, then the text accessor, the literal flag, the size, the
    // justification and the font index.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Every kind: a literal text starts empty.
    int AfterLoad(int a_iKind) override;
    int Notify(int a_iCode) override;
    void Release() override;

    void CollectObjects(SFlashObjectList* a_pList) override;
    void Reset() override;
    bool GetScreenPosition(float a_afPosition[2], float a_afSize[2], uint8_t a_aui8Colour[4]) override;
    void RegisterObjects() override;
    void ApplyColour() override;

    // A literal text: the localised text is dropped; the strings are written (and laid
    // out) only when the text differs from what the first one shows.
    void SetText(const char* a_szText);
    void SetTextW(const uint16_t* a_pText);
    // A localised text (null keeps the literal flag); rendered when it changes.
    void SetLocText(CKLocText* a_pText);
    CKLocText* GetLocText() const;
    // Writes the localised text into every string, or the fallback "NO_ID_<name>" unless
    // the text is literal.
    void Render();
    // Keeps the index; unless it is -1, every string takes the 2D manager's font of that
    // index, then the text is rendered and laid out.
    void ApplyFont(int32_t a_i32Font);
    // Every string's height (the size in movie widths) and justification.
    void Layout();
    // The movie binds a string of its scene to the element.
    void AddTextObject(Graphic2d* a_pObject) { m_TextObjects.Append(a_pObject); }

    SFlashObjectList m_TextObjects;
    CKLocTextAccessor* m_pAccessor = nullptr;
    uint8_t m_bLiteral = 0;
    float m_fSize = 0.0f;
    int32_t m_i32Justification = JUSTIFY_LEFT;
    int32_t m_i32Font = -1;

private:
    void SetCurrentText(CKLocText* a_pText);
    // The literal text: written when it differs from the first string's.
    void WriteLiteral(const uint16_t* a_pText, uint32_t a_ui32Length);
    void WriteAll(const uint16_t* a_pText, uint32_t a_ui32Length);
};
