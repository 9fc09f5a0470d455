/*
 * Turns four corner colours and texture coordinates into base-plus-difference groups, and keeps
 * the byte colour and flags in step with them. Brush2dSetColours fills the colour part and ends in
 * Brush2dSyncColour; code that writes group colours directly must call that itself. Brushes are
 * reference counted, and each owns one reference to its texture.
 */
#include "platform/kit/2d/KitBrush2d.h"

#include <new>

#include "platform/kit/textures/KitTexture.h"

namespace {

// The negated test also sends NaN to 0. Fractions are cut off, so 127.9 gives 127.
uint8_t ChannelByte(float a_fValue) {
    // Out-of-range values from a file must not reach the integer conversion.
    if (!(a_fValue > 0.0f)) return 0;
    if (a_fValue >= 255.0f) return 255;
    return static_cast<uint8_t>(a_fValue);
}

bool ColourZero(const Brush2dGroup& a_Group) {
    for (float fChannel : a_Group.m_afColour)
        if (fChannel != 0.0f) return false;
    return true;
}

bool ColourEqual(const Brush2dGroup& a_A, const Brush2dGroup& a_B) {
    for (int i = 0; i < 4; ++i)
        if (a_A.m_afColour[i] != a_B.m_afColour[i]) return false;
    return true;
}

}  // namespace

Brush2d* Brush2dCreate() {
    Brush2d* pBrush = new (std::nothrow) Brush2d();
    if (!pBrush) return nullptr;
    // White everywhere makes groups A and C 255 and B and D 0, so BRUSH2D_COLOURS_DIFFER starts
    // clear.
    const uint8_t aui8White[4][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    Brush2dSetColours(pBrush, aui8White);
    return pBrush;
}

void Brush2dAddRef(Brush2d* a_pBrush) {
    if (a_pBrush) ++a_pBrush->m_i32RefCount;
}

void Brush2dDestroy(Brush2d* a_pBrush) {
    if (!a_pBrush || --a_pBrush->m_i32RefCount > 0) return;
    if (a_pBrush->m_pTexture) KitTextureDestroy(a_pBrush->m_pTexture);
    delete a_pBrush;
}

// Here i is the channel, not the corner. With red 50 at corner 3 and 200 at corner 2, A holds 50
// and B holds 150, so A + B gives corner 2 back. Differences may be negative, which is why the
// groups are floats.
void Brush2dSetColours(Brush2d* a_pBrush, const uint8_t a_aui8Corners[4][4]) {
    Brush2dGroup* pGroups = a_pBrush->m_aGroups;
    for (int i = 0; i < 4; ++i) {
        float fC0 = a_aui8Corners[0][i], fC1 = a_aui8Corners[1][i];
        float fC2 = a_aui8Corners[2][i], fC3 = a_aui8Corners[3][i];
        pGroups[0].m_afColour[i] = fC3;
        pGroups[1].m_afColour[i] = fC2 - fC3;
        pGroups[2].m_afColour[i] = fC0;
        pGroups[3].m_afColour[i] = fC1 - fC0;
    }
    Brush2dSyncColour(a_pBrush);
}

void Brush2dSetUVs(Brush2d* a_pBrush, const float a_afCorners[4][2]) {
    Brush2dGroup* pGroups = a_pBrush->m_aGroups;
    pGroups[0].m_fU = a_afCorners[3][0];
    pGroups[0].m_fV = a_afCorners[3][1];
    pGroups[1].m_fU = a_afCorners[2][0] - a_afCorners[3][0];
    pGroups[1].m_fV = a_afCorners[2][1] - a_afCorners[3][1];
    pGroups[2].m_fU = a_afCorners[0][0];
    pGroups[2].m_fV = a_afCorners[0][1];
    pGroups[3].m_fU = a_afCorners[1][0] - a_afCorners[0][0];
    pGroups[3].m_fV = a_afCorners[1][1] - a_afCorners[0][1];
    // Four equal pairs would sample a single texel, so the brush counts as textured only if some
    // corner differs from corner 0.
    bool bDiffer = false;
    for (int i = 1; i < 4; ++i)
        bDiffer |= a_afCorners[i][0] != a_afCorners[0][0] || a_afCorners[i][1] != a_afCorners[0][1];
    if (bDiffer)
        a_pBrush->m_ui32Flags |= BRUSH2D_TEXTURED;
    else
        a_pBrush->m_ui32Flags &= ~BRUSH2D_TEXTURED;
}

void Brush2dSetTexture(Brush2d* a_pBrush, KitTexture* a_pTexture) {
    // The old reference goes first, so passing the texture already held needs a second reference
    // from the caller.
    if (a_pBrush->m_pTexture) KitTextureDestroy(a_pBrush->m_pTexture);
    a_pBrush->m_pTexture = a_pTexture;
    // Attaching marks the brush textured even while its four coordinate pairs are still equal.
    if (a_pTexture) a_pBrush->m_ui32Flags |= BRUSH2D_TEXTURED;
}

void Brush2dSyncColour(Brush2d* a_pBrush) {
    const Brush2dGroup* pGroups = a_pBrush->m_aGroups;
    for (int i = 0; i < 4; ++i) a_pBrush->m_aui8Colour[i] = ChannelByte(pGroups[0].m_afColour[i]);
    // Zero B and D mean corner 2 equals 3 and corner 1 equals 0; A equal to C then joins the two
    // edges, so all four corners match.
    bool bUniform = ColourZero(pGroups[1]) && ColourZero(pGroups[3]) && ColourEqual(pGroups[0], pGroups[2]);
    if (bUniform)
        a_pBrush->m_ui32Flags &= ~BRUSH2D_COLOURS_DIFFER;
    else
        a_pBrush->m_ui32Flags |= BRUSH2D_COLOURS_DIFFER;
}
