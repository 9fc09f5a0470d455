// Shapes, object trees and text widths, drawn and measured through the toolkit in force.
#include <vector>

#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitShape2d.h"
#include "platform/kit/2d/KitToolkit2d.h"

namespace {

// Scenes nested deeper than this are not drawn (files nest at most 32 levels).
constexpr uint32_t kMaxNesting = 64;

// A colour transform: colour x mul + add.
struct Tint {
    float m_afMul[4];
    float m_afAdd[4];
};

// The child's transform applied first, then the parent's.
Tint Inherit(const Tint& a_Parent, const Graphic2d* a_pChild) {
    // Child multiplier 0.5 and offset 10 under parent multiplier 2 and offset 5 give multiplier 1
    // and offset 25: 100 becomes 125, the same as 60 through the parent. Nothing is clamped
    // between levels.
    Tint tint;
    for (int i = 0; i < 4; ++i) {
        tint.m_afMul[i] = a_pChild->m_afColourMul[i] * a_Parent.m_afMul[i];
        tint.m_afAdd[i] = a_pChild->m_afColourAdd[i] * a_Parent.m_afMul[i] + a_Parent.m_afAdd[i];
    }
    return tint;
}

// The default brush of path objects: white, width 0.5.
const Brush2d& WhiteBrush() {
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid.
    static const Brush2d s_Brush = [] {
        Brush2d brush;
        for (Brush2dGroup& group : brush.m_aGroups)
            for (float& fChannel : group.m_afColour) fChannel = 0.0f;
        // Groups 0 and 2 become white in all four channels; the other groups keep the zeros set
        // above.
        for (int i = 0; i < 4; ++i) brush.m_aGroups[0].m_afColour[i] = brush.m_aGroups[2].m_afColour[i] = 255.0f;
        for (uint8_t& ui8Channel : brush.m_aui8Colour) ui8Channel = 255;
        return brush;
    }();
    return s_Brush;
}

// A string object's text as UTF-16 units: two bytes a character (low byte first) with a
// wide font, else one; up to the first zero, within the two zero bytes kept after it.
void TextUnits(const Graphic2d* a_pString, std::vector<uint16_t>* a_pUnits) {
    std::vector<uint16_t>& units = *a_pUnits;
    // Clearing keeps the vector's storage, so a buffer reused from string to string seldom has to
    // grow.
    units.clear();
    const uint8_t* pText = reinterpret_cast<const uint8_t*>(a_pString->m_pText);
    // The length counts two-byte steps, so 3 means 6 bytes plus the 2 zero bytes, 8 in all. The
    // 64-bit sum keeps a large length from wrapping when doubled.
    const uint64_t ui64Bytes = uint64_t(a_pString->m_ui32TextLength) * 2 + 2;
    if (a_pString->m_pFont->m_ui32Flags & FONT2D_WIDE) {
        for (uint64_t i = 0; i + 1 < ui64Bytes; i += 2) {
            // Bytes 0x34, 0x12 become 0x1234.
            uint16_t ui16Unit = uint16_t(pText[i] | pText[i + 1] << 8);
            if (!ui16Unit) break;
            units.push_back(ui16Unit);
        }
    } else {
        // Reading through uint8_t keeps codes 128 to 255 positive instead of sign-extending them.
        for (uint64_t i = 0; i < ui64Bytes && pText[i]; ++i) units.push_back(pText[i]);
    }
}

// Draws one object and, for a scene, its children by recursion. Matrices accumulate on the
// toolkit's stack, while the tint travels down as an argument. Past a successful Push, each path
// must reach the Pop at the end, or later siblings would be drawn with this object's matrix.
void Render(const Graphic2d* a_pObject, const Tint& a_Parent, uint32_t a_ui32Nesting) {
    // A hidden object hides its whole subtree, because its children are reached only from here.
    if (!(a_pObject->m_ui32Flags & GRAPHIC2D_VISIBLE) || a_ui32Nesting > kMaxNesting) return;
    Kit2dToolkit* pToolkit = Kit2dGet();
    if (!pToolkit->Push()) return;
    pToolkit->Apply(&a_pObject->m_Matrix);
    const Tint tint = Inherit(a_Parent, a_pObject);
    switch (a_pObject->m_ui32Kind) {
        case GRAPHIC2D_SCENE:
            for (uint32_t i = 0; i < a_pObject->m_ui32ChildCount && a_pObject->m_pChildren; ++i) {
                // Without an order array the children are drawn in array order.
                uint32_t ui32Child = a_pObject->m_pOrder ? a_pObject->m_pOrder[i].m_ui32Child : i;
                if (ui32Child < a_pObject->m_ui32ChildCount)
                    Render(&a_pObject->m_pChildren[ui32Child], tint, a_ui32Nesting + 1);
            }
            break;
        // Shape2dRender itself copes with a null shape.
        case GRAPHIC2D_SHAPE: Shape2dRender(a_pObject->m_pShape, tint.m_afMul, tint.m_afAdd); break;
        case GRAPHIC2D_PATH:
            if (a_pObject->m_pPath) pToolkit->StrokePath(a_pObject->m_pPath, &WhiteBrush(), tint.m_afMul, tint.m_afAdd);
            break;
        case GRAPHIC2D_STRING:
            if (a_pObject->m_pFont && a_pObject->m_pText && !(a_pObject->m_ui32Flags & GRAPHIC2D_NO_FONT)) {
                // One buffer per thread is enough: it is filled and used up within this case, with
                // no recursive Render in between.
                thread_local std::vector<uint16_t> t_Units;
                TextUnits(a_pObject, &t_Units);
                // Centred and right-aligned strings end where their width says.
                if (a_pObject->m_i32Justification == 1 || a_pObject->m_i32Justification == 2) {
                    // Measured from the same units and height that DrawText gets, so the shift
                    // matches the drawn text.
                    const float fWidth = Font2dGetStringWidthW(a_pObject->m_pFont, t_Units.data(),
                                                               uint32_t(t_Units.size()), a_pObject->m_fHeight);
                    // For a width of 80 the origin moves by -40 when centred and by -80 when
                    // right-aligned; Pop undoes the shift.
                    pToolkit->Translate(a_pObject->m_i32Justification == 1 ? -0.5f * fWidth : -fWidth, 0.0f);
                }
                pToolkit->DrawText(a_pObject->m_pFont, t_Units.data(), uint32_t(t_Units.size()), a_pObject->m_fHeight,
                                   a_pObject->m_pBrush, tint.m_afMul, tint.m_afAdd);
            }
            break;
        default: break;
    }
    pToolkit->Pop();
}

}  // namespace

void Shape2dRender(const Shape2d* a_pShape, const float* a_pColourMul, const float* a_pColourAdd) {
    if (!a_pShape || !a_pShape->m_pNodes) return;
    Kit2dToolkit* pToolkit = Kit2dGet();
    // Nodes are drawn in array order, and one without a path or a brush is skipped.
    for (uint32_t i = 0; i < a_pShape->m_ui32NodeCount; ++i) {
        const Shape2dNode& node = a_pShape->m_pNodes[i];
        if (!node.m_pPath || !node.m_pBrush) continue;
        // The stroke bit decides first; the fill rule bit matters only for filled nodes.
        if (node.m_ui32Word & SHAPE2D_NODE_STROKE)
            pToolkit->StrokePath(node.m_pPath, node.m_pBrush, a_pColourMul, a_pColourAdd);
        else
            pToolkit->FillPath(node.m_pPath, node.m_pBrush, a_pColourMul, a_pColourAdd,
                               (node.m_ui32Word & SHAPE2D_NODE_NON_ZERO) ? KIT2D_FILL_NON_ZERO : KIT2D_FILL_EVEN_ODD);
    }
}

void Graphic2dRender(const Graphic2d* a_pObject) {
    if (!a_pObject) return;
    // The identity tint, so the root's own colour transform passes through Inherit unchanged.
    const Tint none{{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    Render(a_pObject, none, 0);
}

// Advances and spacing are in heights, so the scaling comes last: advances 0.5 and 0.6 with
// spacing 0.1 at height 20 give 1.3 x 20 = 26. The last glyph's spacing counts too, and a
// character without a glyph adds nothing.
float Font2dGetStringWidthW(const Font2d* a_pFont, const uint16_t* a_pText, uint32_t a_ui32Length, float a_fHeight) {
    if (!a_pFont || !a_pText) return 0.0f;
    float fWidth = 0.0f;
    for (uint32_t i = 0; i < a_ui32Length && a_pText[i]; ++i)
        if (const Glyph2d* pGlyph = FontGlyphOf(a_pFont, a_pText[i])) fWidth += pGlyph->m_fAdvance + a_pFont->m_fSpacing;
    return fWidth * a_fHeight;
}
