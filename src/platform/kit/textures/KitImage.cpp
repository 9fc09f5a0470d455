/*
 * Allocates images with zeroed rows and, for the indexed depths, a palette, and reads single
 * pixels back as four colour bytes. The stride and palette size helpers serve creation, and the
 * palette size also bounds the lookup when a pixel is read.
 */
#include "platform/kit/textures/KitImage.h"

#include <cstring>
#include <new>

uint32_t KitImageStrideOf(uint32_t a_ui32Width, uint32_t a_ui32Depth) {
    // Depth 4 takes a whole byte per pixel, as depth 8 does: a width of 5 gives 5 bytes, padded to
    // 8. At depth 32 it gives 20.
    return ((a_ui32Depth + 7) / 8 * a_ui32Width + 3) & ~3u;
}

KitImage* KitImageCreate(uint32_t a_ui32Width, uint32_t a_ui32Height, uint32_t a_ui32Depth) {
    if (a_ui32Depth != 4 && a_ui32Depth != 8 && a_ui32Depth != 32) return nullptr;
    if (a_ui32Width == 0 || a_ui32Height == 0 || a_ui32Width > kKitImageMaxSide || a_ui32Height > kKitImageMaxSide)
        return nullptr;
    KitImage* pImage = new (std::nothrow) KitImage;
    if (!pImage) return nullptr;
    pImage->m_ui32Width = a_ui32Width;
    pImage->m_ui32Height = a_ui32Height;
    pImage->m_ui32Depth = a_ui32Depth;
    pImage->m_ui32Stride = KitImageStrideOf(a_ui32Width, a_ui32Depth);
    pImage->m_pPixels = new (std::nothrow) uint8_t[size_t(pImage->m_ui32Stride) * a_ui32Height]();
    uint32_t ui32Palette = KitImagePaletteSize(pImage);
    if (ui32Palette) pImage->m_pPalette = new (std::nothrow) uint8_t[ui32Palette]();
    // Both allocations are checked together; KitImageDestroy copes with either one missing, since
    // delete[] ignores null.
    if (!pImage->m_pPixels || (ui32Palette && !pImage->m_pPalette)) {
        KitImageDestroy(pImage);
        return nullptr;
    }
    return pImage;
}

void KitImageDestroy(KitImage* a_pImage) {
    if (!a_pImage) return;
    delete[] a_pImage->m_pPixels;
    delete[] a_pImage->m_pPalette;
    delete a_pImage;
}

uint32_t KitImagePaletteSize(const KitImage* a_pImage) {
    return a_pImage->m_ui32Depth <= 8 ? (1u << a_pImage->m_ui32Depth) * 4 : 0;
}

void KitImageGetRGBA(const KitImage* a_pImage, uint32_t a_ui32X, uint32_t a_ui32Y, uint8_t a_abOut[4]) {
    std::memset(a_abOut, 0, 4);
    if (a_ui32X >= a_pImage->m_ui32Width || a_ui32Y >= a_pImage->m_ui32Height) return;
    const uint8_t* pRow = a_pImage->m_pPixels + size_t(a_ui32Y) * a_pImage->m_ui32Stride;
    if (a_pImage->m_ui32Depth == 32) {
        std::memcpy(a_abOut, pRow + a_ui32X * 4, 4);
        return;
    }
    uint32_t ui32Entry = uint32_t(pRow[a_ui32X]) * 4;
    // At depth 4 the palette has 64 bytes, so index 15 reads bytes 60 to 63 and index 16 leaves
    // the zeros set above.
    if (ui32Entry + 4 <= KitImagePaletteSize(a_pImage)) std::memcpy(a_abOut, a_pImage->m_pPalette + ui32Entry, 4);
}
