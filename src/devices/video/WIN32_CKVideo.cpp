/*
 * Creates the rasters that hold the picture and draws them as screen quads, either one quad for
 * the whole picture or one for each tile. Draw takes scale and offset from the layout computed in
 * CKVideo and leaves each quad to DrawQuad. The video's alpha goes into the vertices and is
 * blended over what is already on the screen. Videos in a texture, without a picture or without a
 * first frame draw nothing here, but the base class's Draw still runs.
 */
#include "devices/video/WIN32_CKVideo.h"

#include <algorithm>

#include "core/objects/CKClassRegistry.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CRenderer.h"
#include "platform/Video.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitImmediate.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(WIN32_CKVideo);

// These calls are made here because virtual calls from the base destructor would no longer reach
// this class's overrides. The playback stops before its tiles and file go.
WIN32_CKVideo::~WIN32_CKVideo() {
    Stop();
    FreeTiles();
    Close();
}

void WIN32_CKVideo::Release() {
    FreeTiles();
    CKVideo::Release();
}

KitRaster* WIN32_CKVideo::CreateTexture(uint32_t a_ui32Width, uint32_t a_ui32Height, uint32_t a_ui32Depth) {
    const uint8_t ui8Flags = (m_ui32Flags & kAlphaPlane) ? KIT_RASTER_HAS_ALPHA : 0;
    KitRaster* pRaster =
        KitRasterCreate(a_ui32Width, a_ui32Height, a_ui32Depth, KIT_RASTER_8888, KIT_D3D_A8R8G8B8, ui8Flags, 1);
    if (pRaster && (m_ui32Flags & kAlphaPlane)) {
        // Marks the texture as one that carries alpha until the first frame lands.
        KitRasterLevel* pLevel = KitRasterLevelOf(pRaster, 0, 0);
        // With four bytes to a pixel, bytes 3 and 7 are the alpha of the first two pixels, hence
        // the minimum size of 8.
        if (pLevel && pLevel->m_pPixels && pLevel->m_ui32Size >= 8) pLevel->m_pPixels[3] = pLevel->m_pPixels[7] = 0xAA;
    }
    return pRaster;
}

void WIN32_CKVideo::DrawQuad(KitRaster* a_pRaster, float a_fX, float a_fY, float a_fWidth, float a_fHeight, float a_fU,
                             float a_fV) {
    const CRenderer* pRenderer = CRenderer::GetInstance();
    const CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr;
    const KitCamera* pCamera =
        pDisplay ? ((m_ui32Flags & kLoadingVideo) ? pDisplay->GetMainCamera() : pDisplay->Get2DCamera()) : nullptr;
    const float fNear = pCamera ? KitCameraGetNearClipPlane(pCamera) : 1.0f;
    // The reciprocal depth matches the camera's near plane: a near distance of 0.5 gives 2. A
    // distance of zero or less falls back to 1 and avoids the division.
    const float fRhw = fNear > 0.0f ? 1.0f / fNear : 1.0f;
    const float fZ = KitIm2DGetNearScreenZ();
    const uint8_t ui8Alpha = uint8_t(m_ui32Alpha);
    auto vertex = [&](float a_fPx, float a_fPy, float a_fTu, float a_fTv) {
        KitIm2DVertex v{};
        v.x = a_fPx;
        v.y = a_fPy;
        v.z = fZ;
        v.rhw = fRhw;
        v.rgba[0] = v.rgba[1] = v.rgba[2] = 255;
        v.rgba[3] = ui8Alpha;
        v.u = a_fTu;
        v.v = a_fTv;
        return v;
    };
    // The corners go top left, top right, bottom left, bottom right, the order a strip needs for
    // two triangles to fill the rectangle.
    const KitIm2DVertex aStrip[4] = {
        vertex(a_fX, a_fY, 0.0f, 0.0f),
        vertex(a_fX + a_fWidth, a_fY, a_fU, 0.0f),
        vertex(a_fX, a_fY + a_fHeight, 0.0f, a_fV),
        vertex(a_fX + a_fWidth, a_fY + a_fHeight, a_fU, a_fV),
    };
    CDisplay::SetScreenQuadRaster(a_pRaster);
    KitIm2DRenderPrimitive(KIT_PRIM_TRISTRIP, aStrip, 4);
    ++m_ui32Quads;
}

void WIN32_CKVideo::Draw() {
    if (!(m_ui32Flags & (kInTexture | kNoPicture)) && !(m_ui32StateFlags & kNoFrameYet) && m_ui32TileCount && m_pBink) {
        CDisplay::BeginScreenQuad(nullptr, KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA);
        const float fScaleX = m_afLayout[0], fScaleY = m_afLayout[1];
        if (m_ui32Flags & kSingleTexture) {
            KitRaster* pTile = m_ppTiles[0];
            // The raster may be larger than the picture, so the texture coordinates stop at the
            // picture's edge: a width of 640 in a raster of 1024 gives 0.625.
            DrawQuad(pTile, m_afLayout[2], m_afLayout[3], float(m_pBink->Width()) * fScaleX,
                     float(m_pBink->Height()) * fScaleY, float(m_pBink->Width()) / float(pTile->m_ui32Width),
                     float(m_pBink->Height()) / float(pTile->m_ui32Height));
        } else {
            // Tiles are stored row by row, with a partial column last if there is one. With two
            // full columns and a partial width of 128 there are three columns, so tile 5 is column
            // 2, row 1, at 512, 256 before scale and offset.
            const uint32_t ui32Columns = m_ui32FullColumns + (m_ui32PartialWidth ? 1 : 0);
            for (uint32_t i = 0; i < m_ui32TileCount; ++i) {
                const uint32_t column = i % ui32Columns, row = i / ui32Columns;
                const float fWidth = float(column < m_ui32FullColumns ? kTileSize : m_ui32PartialWidth);
                const float fHeight = float(row < m_ui32FullRows ? kTileSize : m_ui32PartialHeight);
                KitRaster* pTile = m_ppTiles[i];
                DrawQuad(pTile, m_afLayout[2] + float(column * kTileSize) * fScaleX,
                         m_afLayout[3] + float(row * kTileSize) * fScaleY, fWidth * fScaleX, fHeight * fScaleY,
                         fWidth / float(pTile->m_ui32Width), fHeight / float(pTile->m_ui32Height));
            }
        }
        // The tiles may go before the next draw sets another texture.
        CDisplay::SetScreenQuadRaster(nullptr);
        if (CRenderer* pRenderer = CRenderer::GetInstance()) pRenderer->PopRenderStates();
    }
    CKVideo::Draw();
}
