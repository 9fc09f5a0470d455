/*
 * Turns the struct of an image chunk into a new KitImage: a 16-byte header, then the pixel rows,
 * then the palette if the depth has one. The sizes the header implies are checked against the
 * struct before the image is allocated. Rows are then copied to fit the image's own stride, and
 * what is left of the struct is skipped so the stream ends behind it.
 */
#include "formats/textures/ImageStream.h"

#include "formats/KitFieldReader.h"
#include "platform/kit/textures/KitImage.h"

KitImage* ImageStreamRead(BinStream* a_pStream) {
    uint32_t ui32Size = 0;
    if (!kitfields::FindStruct(a_pStream, &ui32Size)) return nullptr;
    uint8_t abHeader[16];
    if (ui32Size < sizeof(abHeader)) {
        BinStreamFail(a_pStream, KIT_ERR_SHORT_READ, CHUNK_IMAGE, "struct of %u bytes holds no image header", ui32Size);
        return nullptr;
    }
    if (!kitfields::Bytes(a_pStream, abHeader, sizeof(abHeader), CHUNK_IMAGE, "image header")) return nullptr;
    int32_t i32Width = int32_t(kitfields::Le32(abHeader)), i32Height = int32_t(kitfields::Le32(abHeader + 4));
    int32_t i32Depth = int32_t(kitfields::Le32(abHeader + 8)), i32Stride = int32_t(kitfields::Le32(abHeader + 12));
    if (i32Depth != 4 && i32Depth != 8 && i32Depth != 32) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_IMAGE, "depth %d (4, 8 or 32 expected)", i32Depth);
        return nullptr;
    }
    // Refusing a negative stride here lets it be treated as unsigned below.
    if (i32Width <= 0 || i32Height <= 0 || i32Width > int32_t(kKitImageMaxSide) || i32Height > int32_t(kKitImageMaxSide) ||
        i32Stride < 0) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_IMAGE, "image %dx%d with stride %d", i32Width, i32Height,
                      i32Stride);
        return nullptr;
    }
    uint32_t ui32Stored = uint32_t(i32Stride), ui32Height = uint32_t(i32Height);
    // Four bytes per entry: 64 bytes at depth 4, 1024 at depth 8 and none at depth 32.
    uint64_t ui64Palette = i32Depth <= 8 ? (1u << i32Depth) * 4 : 0;
    uint64_t ui64Data = uint64_t(ui32Stored) * ui32Height + ui64Palette;
    // Passing this also means that the 32-bit products and casts below cannot overflow.
    if (ui64Data > ui32Size - sizeof(abHeader)) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_IMAGE, "%llu bytes of pixels and palette in a %u-byte struct",
                      static_cast<unsigned long long>(ui64Data), ui32Size);
        return nullptr;
    }
    KitImage* pImage = KitImageCreate(uint32_t(i32Width), ui32Height, uint32_t(i32Depth));
    if (!pImage) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_IMAGE, "no memory for a %dx%d image", i32Width, i32Height);
        return nullptr;
    }
    bool bRead = true;
    if (ui32Stored == pImage->m_ui32Stride) {
        bRead = kitfields::Bytes(a_pStream, pImage->m_pPixels, ui32Stored * ui32Height, CHUNK_IMAGE, "pixels");
    } else {
        // With an own stride of 16, a stored row of 20 bytes gives 16 and skips 4, while one of 12
        // gives 12 and leaves the row's last 4 bytes unread.
        uint32_t ui32Take = ui32Stored < pImage->m_ui32Stride ? ui32Stored : pImage->m_ui32Stride;
        for (uint32_t y = 0; y < ui32Height && bRead; ++y)
            bRead = kitfields::Bytes(a_pStream, pImage->m_pPixels + size_t(y) * pImage->m_ui32Stride, ui32Take,
                                     CHUNK_IMAGE, "pixel row") &&
                    kitfields::Skip(a_pStream, ui32Stored - ui32Take, CHUNK_IMAGE, "pixel row");
    }
    if (bRead && ui64Palette)
        bRead = kitfields::Bytes(a_pStream, pImage->m_pPalette, uint32_t(ui64Palette), CHUNK_IMAGE, "palette");
    if (bRead) bRead = kitfields::Skip(a_pStream, uint32_t(ui32Size - sizeof(abHeader) - ui64Data), CHUNK_IMAGE,
                                       "the struct's surplus");
    // All read failures after the allocation meet here, so the image is released in one place.
    if (!bRead) {
        KitImageDestroy(pImage);
        return nullptr;
    }
    return pImage;
}
