/*
 * Allocates a stream header together with its zeroed image and frees it with its segment and track
 * tables.
 */
#include "platform/audio/StreamHeader.h"

#include <new>

StreamHeader* StreamHeaderCreate(uint32_t a_ui32ImageSize) {
    StreamHeader* pHeader = new (std::nothrow) StreamHeader;
    if (!pHeader) return nullptr;
    // Size 0 still gets a one-byte image, while m_ui32ImageSize stays 0.
    pHeader->m_pImage = new (std::nothrow) uint8_t[a_ui32ImageSize > 0 ? a_ui32ImageSize : 1]();
    if (!pHeader->m_pImage) {
        delete pHeader;
        return nullptr;
    }
    pHeader->m_ui32ImageSize = a_ui32ImageSize;
    return pHeader;
}

void StreamHeaderDestroy(StreamHeader* a_pHeader) {
    if (!a_pHeader) return;
    // The counts are used only when their table exists, so a header whose table allocation failed
    // can be destroyed too. Names are not deleted, as they point into the image.
    if (a_pHeader->m_pSegments) {
        for (uint32_t i = 0; i < a_pHeader->m_ui32SegmentCount; ++i) {
            delete[] a_pHeader->m_pSegments[i].m_pui32LoopStarts;
            delete[] a_pHeader->m_pSegments[i].m_pMarkers;
        }
        delete[] a_pHeader->m_pSegments;
    }
    if (a_pHeader->m_pTracks) {
        for (uint32_t i = 0; i < a_pHeader->m_ui32TrackCount; ++i) AudioFormatClear(&a_pHeader->m_pTracks[i].m_Format);
        delete[] a_pHeader->m_pTracks;
    }
    delete[] a_pHeader->m_pImage;
    delete a_pHeader;
}
